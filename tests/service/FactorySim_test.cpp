// The factory window against the simulated meter: the identity written and read back, the
// measured values in both windows or the technology table, read-then-write of the calibration
// data and coefficients, a late calibration point, the password and the older-layout commands,
// a three-point flow verification, and a status error and silence.
#include "AccessibleTable.h"
#include "../main/EngineFixture.h"

#include <QElapsedTimer>

#include "Application.h"
#include "Colors.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "FlowVerific.h"
#include "Other.h"
#include "RequestStart.h"
#include "SimLine.h"
#include "TechWin.h"

using namespace enginetest;

namespace {

// Fixture that runs the program's windows against a simulated meter on a pseudo serial line. Each
// test builds its meter state and passes it to Start, and Press then drives the exchanges through
// real buttons.
class FactorySim : public ::testing::Test {
protected:
    // Every test must call this first, because the windows only exist from here on. TearDown
    // checks `windows` before closing the port, so a test that never reached Start touches no
    // serial port.
    void Start(sim::MeterState state)
    {
        windows = std::make_unique<testsupport::ProgramWindows>(QStringLiteral("9.21.050"));
        TFrm_HM_Log *m = Frm_HM_Log;
        // With a comma separator, decoded numbers show as "0,0100" and "11,52", which is what
        // these tests expect.
        tk::SetDecimalSeparator(u',');
        // Records each message box's text and answers Ok, so no modal dialog stops the test.
        // ThreePointFlowVerification checks that this list stays empty.
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            boxes.push_back(r.text);
            return int(tk::mrOk);
        });
        // The line is built for the Pvyr protocol, so the window must use the same protocol to
        // understand the simulated meter.
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
        line.AddMeter(state);
        line.Start();
        m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
        m->SerialPort->Open();
        ASSERT_TRUE(m->SerialPort->Connected());
        // The family, firmware version and reference temperatures are set directly, so no
        // identification exchange is needed first. Any family other than Us maps to FamilyMc.
        m->DeviceFamily = state.identity.family == sim::Family::Us ? FamilyUs : FamilyMc;
        m->FwVersion = state.identity.fwVersion;
        m->RefTemp1 = m->RefTemp2 = 51.53;
        w = Frm_Other;
    }
    // Clears the hook and the separator, then closes the port before the simulated line stops and
    // the windows go away. This is the reverse of the order Start set them up.
    void TearDown() override
    {
        tk::SetMessageHook(nullptr);
        tk::SetDecimalSeparator(QChar());
        if (windows)
            Frm_HM_Log->SerialPort->Close();
        line.Stop();
        windows.reset();
    }
    // Presses a button and waits for the exchange's result in status panel 0.
    QString Press(QAbstractButton *button, int ms = 3000)
    {
        // Sets a placeholder first so the wait only ends on a new status. Otherwise an "Ok" left
        // by the previous exchange would end the wait at once.
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
        button->click();
        // On timeout the expectation fails with the button's name, and the helper still returns
        // whatever the panel holds.
        EXPECT_TRUE(WaitUntil([] { return Panel0() != "" && Panel0() != "-"; }, ms)) << button->objectName().toStdString();
        return Panel0();
    }

    std::unique_ptr<testsupport::ProgramWindows> windows;
    // The line is created with the fixture and has no meter until Start adds one.
    sim::SimLine line{sim::Protocol::Pvyr};
    TFrm_Other *w = nullptr;
    QStringList boxes;
};

// The status text of a successful exchange. Press results and Panel0 are compared against it.
const QString Ok = QStringLiteral("Обмен успешно завершен.");

TEST_F(FactorySim, IdentityWrittenIsWhatTheNextIdentificationShows)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    w->Edit_SN->setText(QStringLiteral("87654321"));
    w->Edit_ManCode->setText(QStringLiteral("ABC"));
    w->CmBox_DevType->setCurrentIndex(1);
    w->CmBox_DN->setCurrentIndex(1);
    w->Edit_PCB_SN1->setText(QStringLiteral("31"));
    w->Edit_PCB_SN2->setText(QStringLiteral("07"));
    w->Edit_PCB_SN3->setText(QStringLiteral("1234"));
    EXPECT_EQ(Press(w->Btn_SerialWrite), Ok);
    // Cleared so the check below proves the identification read refilled the serial number.
    w->Edit_SN->clear();
    EXPECT_EQ(Press(Frm_HM_Log->Btn_ReadDevType), Ok);
    TFrm_HM_Log *m = Frm_HM_Log;
    // The serial number is shown grouped as "876 54321". The board number joins the three board
    // groups and the serial number: "31" + "07" + "1234" + "87654321".
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 876 54321   Номер ЭБ: 3107123487654321");
    EXPECT_TRUE(m->Lbl_DevType3->text().startsWith(QStringLiteral("Код производителя: ABC  Тип: \"подающий\"  DN: 20")))
        << m->Lbl_DevType3->text().toStdString();
    EXPECT_EQ(w->Edit_SN->text(), "87654321");
    EXPECT_EQ(w->Edit_PCB_SN3->text(), "1234");
}

TEST_F(FactorySim, MeasuredValuesFillBothWindowsOrBecomeATableRow)
{
    sim::MeterState s = sim::MeterState::Of(sim::Family::Us);
    // An Us meter with firmware 0x300, so measured values decode in that family's layout.
    s.identity.fwVersion = 0x300;
    auto &b = s.factory.measured;
    b[11] = 0x64;                    // energy 0.0100
    b[17] = 0xFA;                    // volume 0.250
    // 0x1420 is 5152, which shows as 51.52. Minus the 40.00 below, this gives the "11,52"
    // difference in Pnl_DT.
    b[18] = 0x14, b[19] = 0x20;      // 51.52
    b[20] = 0x0F, b[21] = 0xA0;      // 40.00
    b[23] = 0x06;                    // flow: short circuit
    b[44] = 0x07;                    // pulse input 1: 0.007
    b[69] = 0x09;                    // pulse input 4: 0.009
    b[70] = 0x01;                    // GJ
    Start(s);
    EXPECT_EQ(Press(w->Btn_RMV), Ok);
    // The factory window shows the same values without padding. The current-values window pads
    // them with two spaces.
    EXPECT_EQ(w->Pnl_Q->text(), "0,0100");
    EXPECT_EQ(w->Lbl_Gcal->text(), "GJ");
    EXPECT_EQ(w->Pnl_V->text(), "0,250");
    EXPECT_EQ(w->Pnl_DT->text(), "11,52");
    EXPECT_EQ(w->Pnl_VEr->text(), "КЗ");
    TFrm_ExtInt *cur = Frm_ExtInt;
    EXPECT_EQ(cur->Lbl_Q->text(), "Q, ГДж");
    EXPECT_EQ(cur->Pnl_Q->text(), "  0,0100");
    EXPECT_EQ(cur->Pnl_Thot->text(), "  51,52");
    EXPECT_EQ(cur->Pnl_Pulses1->text(), "  0,007");
    EXPECT_EQ(cur->Pnl_Pulses4->text(), "  0,009");

    // Polling: the read chain's answer becomes a row and ends the chain.
    Frm_TechWin->Btn_Start->click();
    ASSERT_EQ(w->TechPolling, 1);
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    // A marker text: if it survives, the polled answer did not touch the current-values window.
    cur->Pnl_Q->setText(QStringLiteral("kept"));
    Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
    StartReadChain(ReadSelMeasuredValues);
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Ok; }, 3000));
    // Ending as ReqIdle shows the row-producing answer closed the read chain.
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
    EXPECT_EQ(cur->Pnl_Q->text(), "kept");
    EXPECT_EQ(grid->RowCount(), 3);
    // AccessibleCell takes row then column. Row 0 is the header, whose Q column names the unit in
    // Latin letters ("Q, GJ").
    EXPECT_EQ(testsupport::AccessibleCell(grid, 1, 1), "0,0100");
    EXPECT_EQ(testsupport::AccessibleCell(grid, 0, 1), "Q, GJ");
    EXPECT_EQ(Frm_TechWin->Lbl_Count->text(), "Count: 1");
}

TEST_F(FactorySim, ReadCalibrationThenWriteSendsTheMetersOwnValuesBack)
{
    sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
    const std::uint8_t calibration[] = {0xFF, 0xCE, 0x00, 0xE6, 0x00, 0x0F, 0x42, 0x40, 0x00, 0x0F, 0x41, 0xDC};
    // The first two words are the inlet and outlet temperature shifts. 0x00E6 is 230, which shows
    // as "2,30" in Pnl_Shift_Tout.
    std::copy(std::begin(calibration), std::end(calibration), s.factory.calibration.begin() + 18);
    const std::uint8_t coefficients[] = {0x00, 0x0F, 0x42, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF,
                                         0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xA1, 0x20};
    std::copy(std::begin(coefficients), std::end(coefficients), s.factory.coefficients.begin());
    Start(s);
    EXPECT_EQ(Press(w->Btn_RCF), Ok);
    EXPECT_EQ(w->Pnl_Shift_Tout->text(), "2,30");
    EXPECT_EQ(Press(w->Btn_WriteShiftT), Ok);
    EXPECT_EQ(Press(w->Btn_KRead), Ok);
    // The fourth coefficient word is 0x80000001, which is -2147483647. Divided by 1 000 000 that
    // gives "-2147,483647".
    EXPECT_EQ(w->Edit_KMid->text(), "-2147,483647");
    EXPECT_EQ(Press(w->Btn_KWrite), Ok);
    // The last frame the simulator recorded for each write command must equal the bytes it
    // answered with. This shows decoding and re-encoding lose nothing, even at the 32-bit
    // extremes.
    const sim::MeterState after = line.State();
    EXPECT_EQ(after.writes.last.at(0x36), sim::Bytes(std::begin(calibration), std::end(calibration)));
    EXPECT_EQ(after.writes.last.at(0x3D), sim::Bytes(std::begin(coefficients), std::end(coefficients)));
}

TEST_F(FactorySim, CalibrationPointAnsweredLateTurnsItsShapeGreen)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    // The simulator delays its calibration answer by 3 s, so Press gets an 8 s wait. The
    // elapsed-time check proves the window waited rather than failing early.
    line.WithState([](sim::MeterState &s) { s.factory.calibrationDelayMs = 3000; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Press(w->Btn_SendHigh, 8000), "Калибровка успешно завершена.");
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_EQ(tk::Color(w->Shape_High), tk::clGreen);
    EXPECT_EQ(tk::Color(w->Shape_Low), tk::clWhite);
    // A nonzero result makes the next calibration point fail, so the low shape turns red.
    line.WithState([](sim::MeterState &s) {
        s.factory.calibrationResult = 1;
        s.factory.calibrationDelayMs = 0;
    });
    EXPECT_EQ(Press(w->Btn_SendLow), "Не удалось провести калибровку.");
    EXPECT_EQ(tk::Color(w->Shape_Low), tk::clRed);
}

TEST_F(FactorySim, PasswordAndTheOlderLayoutCommands)
{
    sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
    s.session.password = 1234;
    Start(s);
    EXPECT_EQ(Press(w->Btn_RPS), Ok);
    EXPECT_EQ(w->Pnl_Psw->text(), "1234");
    EXPECT_EQ(Press(w->Btn_SDP), Ok);
    EXPECT_EQ(Press(w->Btn_RPS), Ok);
    // After the reset command, the simulator reports a different password from the 1234 it started
    // with.
    EXPECT_EQ(w->Pnl_Psw->text(), "8627");
    // Each press sends the spin value plus one, wrapping 5 to 0, so 2 gives pattern 3.
    w->SpEdit_SIT->setValue(2);
    EXPECT_EQ(Press(w->Btn_SIT), Ok);
    EXPECT_EQ(line.State().factory.displayPattern, 3);
    // The coefficient edits keep the layout's texts. These carry a comma, which parses with this
    // fixture's separator, so the write goes out.
    EXPECT_EQ(Press(w->Btn_CwDWrite), Ok);
    EXPECT_EQ(line.State().factory.thermometerWritten,
              sim::Hex("0F4240FA 05F967F8 F61C8DF4 0F4240FA 05F967F8 F61C8DF4"));
}

TEST_F(FactorySim, ThreePointFlowVerification)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    TFrm_FlowVerific *v = Frm_FlowVerific;
    const struct {
        QPushButton *start;
        QLabel *meter;
        QLineEdit *reference;
        std::uint32_t poured;
        const char *typed, *shown;
    } points[] = {
        {v->Btn_Start1, v->Pnl_Cnt1, v->Edit_EtCnt1, 10250, "10,000", "10,250"},
        {v->Btn_Start2, v->Pnl_Cnt2, v->Edit_EtCnt2, 9950, "10,000", "9,950"},
        {v->Btn_Start3, v->Pnl_Cnt3, v->Edit_EtCnt3, 5000, "5", "5,000"},
    };
    // Each point is pressed twice. The first press starts pouring ("Пролив"). The second stops it
    // and shows litres divided by 1000, so 10250 shows as "10,250".
    for (const auto &p : points) {
        EXPECT_EQ(Press(p.start), Ok);
        EXPECT_EQ(p.meter->text(), "Пролив");
        EXPECT_TRUE(line.State().factory.flowTestRunning);
        line.WithState([&](sim::MeterState &s) { s.factory.pouredLitres = p.poured; });
        EXPECT_EQ(Press(p.start), Ok);
        EXPECT_EQ(p.meter->text(), p.shown);
        EXPECT_EQ(p.start->text(), "Старт");
        p.reference->setText(QString::fromLatin1(p.typed));
    }
    // Error is (meter - reference) / reference × 100: (10.250 - 10) / 10 × 100 = 2.500, and 9.950
    // gives -0.500.
    v->Btn_Calc->click();
    EXPECT_EQ(v->Pnl_Err1->text(), "2,500");
    EXPECT_EQ(v->Pnl_Err2->text(), "-0,500");
    EXPECT_EQ(v->Pnl_Err3->text(), "0,000");
    // No point had a zero reference, so no message box was raised.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FactorySim, StatusErrorAndSilence)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    // Replaces the simulator's answer to command 0x3D with status 11. The window turns that status
    // into the out-of-range text.
    line.Meter().WithHandlers([](sim::HandlerTables &t) {
        t.pvyr[0x3D].handle = [](sim::MeterState &, const sim::pvyr::Request &r) { return sim::pvyr::Status(r, 11); };
    });
    EXPECT_EQ(Press(w->Btn_KWrite), "Извините, ошибка обмена. Выход параметров за допустимые границы.");
    // The meter stays silent once for command 0x06. The press had already cleared the offset
    // panel, so it stays empty after the timeout.
    line.Faults().ForCommand(0x06, sim::Fault::Silence, 1);
    w->Pnl_RTC_Offset->setText(QStringLiteral("old"));
    EXPECT_EQ(Press(w->Btn_RCF), "Извините, ошибка обмена. Устройство не отвечает.");
    EXPECT_EQ(w->Pnl_RTC_Offset->text(), "");
}

} // namespace
