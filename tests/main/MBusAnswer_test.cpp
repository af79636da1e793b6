// M-Bus answers and the modem's text lines through the receive handler, from the far side of
// a pseudo-terminal: long frames and their checks, acknowledgements that move a step list on,
// short replies, the records into the controls that show them, and the outside telegrams of
// many makers, whole and one byte per event.
#include "EngineFixture.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <string>

#include "Application.h"
#include "DevSearch.h"
#include "EI_Config.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "Other.h"
#include "StringGrid.h"
#include "TechWin.h"
#include "Remote.h"
#include "TestData.h"

using namespace enginetest;

namespace {

// The expected status texts. Each test compares Panel0() with them word for word: Ok after a
// decoded answer, Error for a refused or short one, BadCmd for a wrong command code or address,
// and AllSent once a step list reaches StepEnd.
const QString Ok = QStringLiteral("Обмен успешно завершен.");
const QString Error = QStringLiteral("Извините, ошибка обмена.");
const QString BadCmd =
    QStringLiteral("Извините, ошибка обмена. Получен неверный код команды или неверный адрес устройства.");
const QString AllSent = QStringLiteral("Обмен успешно завершен. Все параметры переданы.");

// The handler logs each answer in the modem memo, so counting Log() shows how many entries an
// answer added. Empty lines are dropped.
QStringList Log() { return Frm_Remote->Memo_AT->toPlainText().split('\n', Qt::SkipEmptyParts); }
// An empty memo gives an empty string, so the startsWith and endsWith checks fail on it instead of
// reading past the list.
QString LastLine() { return Log().isEmpty() ? QString() : Log().last(); }

// Writes two upper-case hex digits per byte with no separators, the form Rsp returns and the log
// checks compare with. buf holds the two digits and the terminating NUL.
std::string HexText(const std::vector<std::uint8_t> &bytes)
{
    std::string s;
    char buf[4];
    for (auto b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
    }
    return s;
}

// A RSP_UD from address 1 (or a) with identification 12345678, manufacturer AAA, version 7,
// medium 04.
std::string Rsp(const std::string &records, int c = 0x08, int ci = 0x72, int a = 0x01)
{
    // The fixed part is C, A and CI, then the identification 78 56 34 12 (read back as 12345678),
    // the manufacturer 21 04, version 07 and medium 04. Access number, status and the two
    // signature bytes are zero, so fifteen bytes come before the records.
    std::vector<std::uint8_t> body{std::uint8_t(c), std::uint8_t(a), std::uint8_t(ci), 0x78, 0x56, 0x34, 0x12, 0x21, 0x04,
                                   0x07, 0x04, 0x00, 0x00, 0x00, 0x00};
    const auto rec = Hex(records.c_str());
    body.insert(body.end(), rec.begin(), rec.end());
    // Both length bytes are the body length, from C to the last record. Rsp("") gives L = 0x0F and
    // a 21-byte frame of 42 hex digits, whose checksum sits four digits from the end and whose
    // stop byte sits two from the end.
    std::vector<std::uint8_t> f{0x68, std::uint8_t(body.size()), std::uint8_t(body.size()), 0x68};
    f.insert(f.end(), body.begin(), body.end());
    // The checksum is the body bytes summed modulo 256. The start bytes and the lengths are not
    // part of it, and the stop byte 0x16 follows.
    std::uint8_t sum = 0;
    for (auto b : body)
        sum = std::uint8_t(sum + b);
    f.push_back(sum);
    f.push_back(0x16);
    return HexText(f);
}

class MBusAnswer : public EngineTest {
protected:
    // Every test starts with the M-Bus protocol, a single-frame request and a point as the decimal
    // separator. Expected texts such as "  12.345" rely on that separator.
    void SetUp() override
    {
        EngineTest::SetUp();
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
        tk::SetDecimalSeparator(u'.');
        Frm_HM_Log->RequestKind = ReqSingleFrame;
        Frm_DevSrch->SearchStep = 0;
    }
    void TearDown() override
    {
        // Puts back the default separator so that other suites see the setting unchanged.
        tk::SetDecimalSeparator(QChar());
        EngineTest::TearDown();
    }
    // Sends a REQ_UD2 short frame to address 1: start 10, C 7B, A 01, checksum 7B + 01 = 7C, stop
    // 16.
    void Request() { Send("107B017C16", 0x7B); }
    // Each byte waits for its own event: the loop sleeps until the port's hand-over wakes it,
    // and a ticking timer bounds each wait.
    void AnswerByteByByte(const std::vector<std::uint8_t> &bytes)
    {
        // The 20 ms tick keeps WaitForMoreEvents from sleeping without end. The 30-second limit is
        // started once for the whole list, not once per byte, and is checked again on each wake.
        QTimer tick;
        tick.start(20);
        QElapsedTimer limit;
        limit.start();
        for (std::uint8_t b : bytes) {
            // taken is the fixture's count of bytes the port has handed over. Each byte must raise
            // it before the next one is written, so every byte arrives in its own event.
            const std::int64_t until = taken + 1;
            pty.Write(std::vector<std::uint8_t>{b});
            while (taken < until && limit.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_GE(taken, until) << "byte " << int(b) << " was not taken";
        }
    }
    void ClearPanels()
    {
        // Marks every control the decoder fills with "-" and clears the device type selection.
        // PanelsUntouched can then tell a refused frame from a decoded one.
        for (QLabel *p : {Frm_ExtInt->Pnl_Serial, Frm_ExtInt->Pnl_Man, Frm_ExtInt->Pnl_Type, Frm_ExtInt->Pnl_Version,
                          Frm_ExtInt->Pnl_Q, Frm_ExtInt->Pnl_V, Frm_ExtInt->Pnl_Thot})
            p->setText("-");
        Frm_HM_Log->Lbl_DevType->setText("-");
        Frm_HM_Log->Lbl_DevType1->setText("-");
        Frm_HM_Cfg->CmBox_DevType->setCurrentIndex(-1);
    }
    // True only while every marker set by ClearPanels is still in place.
    bool PanelsUntouched() const
    {
        for (QLabel *p : {Frm_ExtInt->Pnl_Serial, Frm_ExtInt->Pnl_Man, Frm_ExtInt->Pnl_Type, Frm_ExtInt->Pnl_Version,
                          Frm_ExtInt->Pnl_Q, Frm_ExtInt->Pnl_V, Frm_ExtInt->Pnl_Thot})
            if (p->text() != "-")
                return false;
        return Frm_HM_Log->Lbl_DevType->text() == "-" && Frm_HM_Log->Lbl_DevType1->text() == "-"
               && Frm_HM_Cfg->CmBox_DevType->currentIndex() == -1;
    }
};

TEST_F(MBusAnswer, LongFrameHeaderAndChecks)
{
    Frm_HM_Log->FwVersion = 0x510;
    // Two bytes of noise: the frame is whole only with its last byte, and then every record counts.
    const std::string frame = Rsp("0413393000000259D007");
    const std::string noisy = "0000" + frame;
    Request();
    // Everything but the stop byte goes in this event. The frame is not complete yet, so the
    // status keeps its "-".
    Answer(noisy.substr(0, noisy.size() - 2).c_str());
    EXPECT_EQ(Panel0(), "-");
    Answer("16");
    EXPECT_EQ(Panel0(), Ok);
    TFrm_ExtInt *v = Frm_ExtInt;
    EXPECT_EQ(v->Pnl_Serial->text(), "12345678");
    EXPECT_EQ(v->Pnl_Man->text(), "AAA");
    EXPECT_EQ(v->Pnl_Version->text(), "07");
    EXPECT_EQ(v->Pnl_Type->text(), "04");
    EXPECT_EQ(Frm_HM_Cfg->CmBox_DevType->currentIndex(), 0);
    EXPECT_EQ(v->Pnl_V->text(), "  12.345");
    EXPECT_EQ(v->Pnl_Thot->text(), "  20.00");
    EXPECT_EQ(Frm_HM_Log->MBusAnswerAddr, 1);
    EXPECT_TRUE(LastLine().startsWith("Dev -> PC ["));
    // The log line holds the two noise bytes as well, each byte upper-case and followed by a
    // space.
    EXPECT_TRUE(LastLine().endsWith("]:   00 00 " + QString::fromStdString(QByteArray::fromHex(frame.c_str()).toHex(' ').toUpper().toStdString()) + " "));
    // A decoded answer stops the answer time-out.
    EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());

    // A second length byte that differs is not looked at.
    std::string other = Rsp("041339300000");
    // Digits 4 and 5 are the third byte, the second length byte. The frame is still taken, so only
    // the first length byte sets its size.
    other.replace(4, 2, "01");
    Request();
    Answer(other.c_str());
    EXPECT_EQ(Panel0(), Ok);

    // Each case gives a frame, its status text and the text the log line ends with after the
    // spaced bytes. The replace calls put 00 over the checksum and 17 over the stop byte.
    struct Case {
        std::string frame;
        QString text, suffix;
    } cases[] = {
        {Rsp("", 0x08, 0x78), BadCmd, "   -   CMD error - mbPREQ"},
        {Rsp("", 0x28), BadCmd, "   -   CMD error - mbPREQ"},
        {Rsp("").replace(Rsp("").size() - 4, 2, "00"), "Извините, ошибка обмена. Ошибка контрольной суммы сообщения.",
         "   -   CRC error - mbPREQ"},
        {Rsp("").replace(Rsp("").size() - 2, 2, "17"), "Извините, ошибка обмена. Неверный синхробайт сообщения.",
         "   -   SYN error - mbPREQ"},
        // Records that do not walk to the checksum byte, and a header without room: refused whole.
        {Rsp("0413393000"), Error, ""},
        {Rsp("84" "80808080808080808080" "00" "13" "39300000"), Error, ""},   // eleven DIFEs
        {"68080868080172785634122" "1B016", Error, ""},
    };
    Frm_DevSrch->SearchStep = 5;
    // The last case carries a correct checksum (08+01+72+78+56+34+12+21 = 1B0, kept as B0). It is
    // refused only because its eight-byte body has no room for the fifteen-byte header. In the
    // DIFE case, DIF 84 is followed by ten 80 extensions and a closing 00.
    for (const Case &c : cases) {
        ClearPanels();
        Request();
        Answer(c.frame.c_str());
        EXPECT_EQ(Panel0(), c.text) << c.frame;
        // The bytes are logged even when the frame is refused, so the line is rebuilt from the
        // same hex for comparison.
        const QString spaced = QString::fromLatin1(QByteArray::fromHex(c.frame.c_str()).toHex(' ').toUpper());
        EXPECT_TRUE(LastLine().endsWith("]:   " + spaced + " " + c.suffix)) << c.frame << " " << LastLine().toStdString();
        // No refused or command-error frame fills any control.
        EXPECT_TRUE(PanelsUntouched()) << c.frame;
    }
}

// While the factory window polls, each valid answer adds a row to the technology table.
TEST_F(MBusAnswer, TechnologyPollingAddsARow)
{
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    // The row count is taken before polling, because the answer must add exactly one row.
    const int rows = grid->RowCount();
    Frm_Other->TechPolling = 1;
    Request();
    // The records are 1234567 shown with four decimals, volume 12345, and two temperatures of 2000
    // and 1000 hundredths (D007 and E803). They land in columns 1, 3, 5 and 7.
    Answer(Rsp("04FB0C87D61200 041339300000 0259D007 025DE803").c_str());
    // Cleared right after each answer so that no later answer adds rows.
    Frm_Other->TechPolling = 0;
    ASSERT_EQ(grid->RowCount(), rows + 1);
    // After the grid grows by one, the filled row is at index rows - 1 and row 0 keeps the column
    // titles. The count label then reads rows - 1.
    const int r = rows - 1;
    EXPECT_FALSE(grid->Cells(0, r).isEmpty());
    EXPECT_EQ(grid->Cells(1, 0), "Q, Гкал");
    EXPECT_EQ(grid->Cells(1, r), "  123.4567");
    EXPECT_EQ(grid->Cells(3, r), "  12.345");
    EXPECT_EQ(grid->Cells(5, r), "  20.00");
    EXPECT_EQ(grid->Cells(7, r), "  10.00");
    EXPECT_EQ(Frm_TechWin->Lbl_Count->text(), "Count: " + QString::number(rows - 1));
    // A frame that is refused adds none.
    Frm_Other->TechPolling = 1;
    Request();
    // The record is two value bytes short, so the frame is refused and the grid keeps its size.
    Answer(Rsp("0413393000").c_str());
    Frm_Other->TechPolling = 0;
    EXPECT_EQ(grid->RowCount(), rows + 1);
}

TEST_F(MBusAnswer, RecordsIntoTheirControls)
{
    Frm_HM_Log->EditionCode = EditionBrandService;
    TFrm_ExtInt *v = Frm_ExtInt;
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    // Channel 1 is put on pulse mode index 4 before the cases. The meter's own mode record can
    // then be seen to leave index 4, while the record with DIFE 40 moves it to 3.
    c->PM_Set(2, 1);
    c->CmBox_Pulses1Mode->setCurrentIndex(4);
    // Examples: 4413D2040000 has storage 1 in its DIF and shows 1234 as "  1.234". 0259FFFF is the
    // signed 16-bit -1, shown as "  -0.01". 84 40 14 10270000 carries DIFE 40, so 10000
    // thousandths go to input 1 as 10.000. 040501000000 changes the unit, and 1 is shown as "
    // 0.0001".
    struct Case {
        const char *records;
        std::function<bool()> shown;
    } cases[] = {
        {"041339300000", [v] { return v->Pnl_V->text() == "  12.345"; }},
        {"4413D2040000", [v] { return v->Pnl_V->text() == "  1.234"; }},
        {"0259FFFF", [v] { return v->Pnl_Thot->text() == "  -0.01"; }},
        {"025DE803", [v] { return v->Pnl_Tcool->text() == "  10.00"; }},
        {"02611400", [v] { return v->Pnl_dT->text() == "  0.20"; }},
        {"041B10270000", [v] { return v->Pnl_M->text() == "  10.000"; }},
        {"84401410270000",
         [v, c] { return c->SpEdit_InitP1->value() == 10.0 && v->Pnl_Pulses1->text() == "10.000"; }},
        {"8480401420A10700",
         [v, c] { return c->SpEdit_InitP2->value() == 500.0 && v->Pnl_Pulses2->text() == "500.000"; }},
        {"04FB0C87D61200", [v] { return v->Pnl_Q->text() == "  123.4567" && v->Lbl_Q->text() == "Q, Гкал"; }},
        {"04FB0C87D61200 040501000000", [v] { return v->Pnl_Q->text() == "  0.0001" && v->Lbl_Q->text() == "Q, МВт*ч"; }},
        {"040D01000000", [v] { return v->Lbl_Q->text() == "Q, ГДж"; }},
        // A mode record of the meter itself changes no channel.
        {"017C02444D05", [c] { return c->CmBox_Pulses1Mode->currentIndex() == 4; }},
        {"81407C02444D09", [c] { return c->CmBox_Pulses1Mode->currentIndex() == 3; }},
        {"047C024C5003000500",
         [e] {
             return e->ChBox_Q->isChecked() && e->ChBox_Qh->isChecked() && e->ChBox_VP1->isChecked()
                    && e->ChBox_VP2->isChecked() && !e->ChBox_VhP1->isChecked() && !e->ChBox_VhP2->isChecked()
                    && !e->ChBox_V->isChecked() && !e->ChBox_Qly->isChecked();
         }},
        {"02FD0C1510",
         [] {
             return Frm_HM_Log->Lbl_DevType->text() == "Теплосчетчик: ZKP-T" && Frm_HM_Log->DevTypeCode == 0x1015
                    && Frm_HM_Log->ItemHMcfg->isEnabled();
         }},
        {"02FD0C2510", [] { return Frm_HM_Log->Lbl_DevType->text() == "Теплосчетчик: \"Велтар\""; }},
        {"02FD0C0020", [] { return Frm_HM_Log->Lbl_DevType->text() == "Теплосчетчик не обнаружен"; }},
        {"0CFD0E12050000", [] { return Frm_HM_Log->FwVersion == 0x512; }},
        {"0CFD0E01090001 0B7C057443706D43563412",
         [] {
             return Frm_HM_Log->FwVersion == 0x901
                    && Frm_HM_Log->Lbl_DevType1->text() == "Версия ПО: 01.00.09.01.234";
         }},
        {"03FD17000101", [v] { return v->Pnl_Magnet->text() == "Есть" && v->Pnl_ThotEr->text() == "Min"; }},
        {"017A05", [e] { return e->SpEdit_PrimAddr->value() == 5 && Frm_HM_Log->MBusAnswerAddr == 5; }},
        {"81407A09 8180407A0B", [e] { return e->SpEdit_PrimAddrP1->value() == 9 && e->SpEdit_PrimAddrP2->value() == 11; }},
        {"8C407878563412", [c] { return c->Edit_SerialP1->text() == "12345678"; }},
        {"828040FD0A2104", [c] { return c->Edit_ManP2->text() == "AAA"; }},
        {"8140FD0906 818040FD0916", [c] { return c->CmBox_TypeP1->currentIndex() == 1 && c->CmBox_TypeP2->currentIndex() == 0; }},
        {"017C025242BD", [e] { return e->CmBox_BaudRate->currentIndex() == 3; }},
        {"017C02524201", [e] { return e->CmBox_BaudRate->currentIndex() == 1; }},
        {"0A7C024E441500",
         [] { return Frm_HM_Log->Lbl_DevType3->text() == "Код производителя: AAA  Тип: \"обратный\"  DN: 0015"; }},
        {"0A7C036E4D466400", [c] { return qAbs(c->FlSpEdit_FlowMin->value() - 0.1) < 1e-9; }},   // 0x0064 thousandths
        {"097C046E4D495428", [c] { return c->SpEdit_TInMin->value() == 40; }},   // 0x28
        {"097C0474447052 1C", [c] { return c->CmBox_ReportData->currentIndex() == 28; }},
        {"02FD0D0000", [] { return Frm_HM_Log->Lbl_DevType2->text() == "Зав. номер: 12345678"; }},
        // The standard lengths keep the walk in place for the record behind them.
        {"0513000020410713010203040506070808130D1303414243 0DFD11C3123456 0E13010203040506 2F 041339300000",
         [v] { return v->Pnl_V->text() == "  12.345"; }},
        {"041339300000 0F 0413FFFFFFFF", [v] { return v->Pnl_V->text() == "  12.345"; }},
    };
    // Pnl_V is cleared for every case, so a volume it shows comes from this frame. In the last
    // case the record after 0F must not replace the 12.345 decoded before it.
    for (const Case &k : cases) {
        v->Pnl_V->clear();
        Request();
        // Spaces in the case text are only for reading and are stripped before the frame is built.
        Answer(Rsp(QString::fromLatin1(k.records).remove(' ').toStdString()).c_str());
        EXPECT_EQ(Panel0(), Ok) << k.records;
        EXPECT_TRUE(k.shown()) << k.records;
    }
}

TEST_F(MBusAnswer, AcknowledgementsMoveTheListOn)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // Four steps and StepEnd are copied to the front of StepList, and the walk starts at index 0.
    const int list[] = {StepOpenSession, StepSetDateTime, StepSetClockOptions, StepCloseSession, StepEnd};
    std::copy(std::begin(list), std::end(list), m->StepList);
    m->StepIndex = 0;
    for (int step = 0; step < 4; ++step) {
        // RequestKind is set again before each request, because an acknowledgement moves the list
        // on only for a protected write.
        m->RequestKind = ReqProtectedWrite;
        Request();
        Answer("E5");
        EXPECT_TRUE(LastLine().endsWith("]:   E5 "));
        EXPECT_FALSE(m->ExTOTimer->Enabled());
        if (step < 3) {
            // After steps 0 to 2 the status shows the index of the step just acknowledged. ExTimer
            // is armed with MBusSendTO to send the next telegram, and is stopped by hand so that
            // nothing is sent between iterations.
            EXPECT_EQ(Panel0(), "Обмен успешно завершен. " + QString::number(step));
            EXPECT_TRUE(m->ExTimer->Enabled());
            EXPECT_EQ(m->ExTimer->Interval(), m->MBusSendTO);
            m->ExTimer->SetEnabled(false);
        } else {
            // The fourth acknowledgement reaches StepEnd, so the status shows AllSent and no timer
            // is armed.
            EXPECT_EQ(Panel0(), AllSent);
            EXPECT_FALSE(m->ExTimer->Enabled());
        }
    }
    // A list without its end is never read past.
    std::fill(std::begin(m->StepList), std::end(m->StepList), StepSetMenu);
    m->StepIndex = TFrm_HM_Log::StepListSize - 1;
    Request();
    Answer("E5");
    EXPECT_EQ(Panel0(), AllSent);
    EXPECT_FALSE(m->ExTimer->Enabled());
    // Another kind shows no step number and moves nothing.
    m->RequestKind = ReqSingleFrame;
    m->StepIndex = 2;
    Request();
    Answer("E5");
    EXPECT_EQ(Panel0(), Ok);
    EXPECT_EQ(m->StepIndex, 2);
    EXPECT_FALSE(m->ExTimer->Enabled());
}

// An acknowledgement and a long frame each complete the answer: bytes that come after them in
// later events neither turn the acknowledgement into a two-byte error nor decode the frame again.
// A long frame names the meter that sends it: another meter's is no answer to this request, whose
// time-out runs on and whose own frame is still taken; at the test address any meter answers.
TEST_F(MBusAnswer, LongFrameOfAnotherMeterIsNotTheAnswer)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    ClearPanels();
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    Request();
    const int lines = Log().size();
    // This frame is from address 2, but the request went to address 1. It adds no log line,
    // RxCount 0 shows its bytes were not kept, and the time-out keeps running.
    Answer(Rsp("041339300000", 0x08, 0x72, 0x02).c_str());
    EXPECT_EQ(Panel0(), "-");
    EXPECT_TRUE(PanelsUntouched());
    EXPECT_EQ(Log().size(), lines);
    EXPECT_EQ(m->RxCount, 0);
    EXPECT_TRUE(m->ExTOTimer->Enabled());
    // The address-3 frame and the address-1 frame arrive in one event. The logged bytes equal the
    // address-1 frame alone, so the other frame's bytes are dropped before it.
    Answer((Rsp("041339300000", 0x08, 0x72, 0x03) + Rsp("041339300000")).c_str());
    EXPECT_EQ(Panel0(), Ok);
    EXPECT_EQ(m->MBusAnswerAddr, 1);
    EXPECT_EQ(LastLine().section("]:   ", 1).remove(' '), QString::fromStdString(Rsp("041339300000")));

    // REQ_UD2 to the test address FE, checksum 7B + FE = 179 kept as 79. A frame from address 2 is
    // then taken, and MBusAnswerAddr records 2.
    Send("107BFE7916", 0x7B);
    Answer(Rsp("041339300000", 0x08, 0x72, 0x02).c_str());
    EXPECT_EQ(Panel0(), Ok);
    EXPECT_EQ(m->MBusAnswerAddr, 2);
}

TEST_F(MBusAnswer, BytesAfterACompletedAnswerChangeNothing)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const int list[] = {StepSetDateTime, StepSetClockOptions, StepEnd};
    std::copy(std::begin(list), std::end(list), m->StepList);
    m->StepIndex = 0;
    m->RequestKind = ReqProtectedWrite;
    Request();
    // The first acknowledgement moves StepIndex from 0 to 1 and logs one line, which the count
    // taken next includes.
    Answer("E5");
    const int lines = Log().size();
    // A second E5 and two zero bytes after the completed answer add no line and move StepIndex no
    // further.
    Answer("E5");
    Answer("0000");
    EXPECT_EQ(Panel0(), "Обмен успешно завершен. 0");
    EXPECT_EQ(m->StepIndex, 1);
    EXPECT_TRUE(m->ExTimer->Enabled());
    EXPECT_EQ(Log().size(), lines);
    m->ExTimer->SetEnabled(false);

    m->RequestKind = ReqSingleFrame;
    Request();
    Answer(Rsp("041339300000").c_str());
    ASSERT_EQ(Panel0(), Ok);
    const int afterFrame = Log().size();
    // The marker shows whether the repeated frame below is decoded again.
    Frm_ExtInt->Pnl_V->setText("-");
    Answer(Rsp("041339300000").c_str());
    EXPECT_EQ(Frm_ExtInt->Pnl_V->text(), "-");
    EXPECT_EQ(Log().size(), afterFrame);
    EXPECT_FALSE(m->ExTOTimer->Enabled());
}

TEST_F(MBusAnswer, NewPrimaryAddressFollowsTheAddressMode)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The same address step runs once at the test address and once at primary address 1.
    for (bool testMode : {true, false}) {
        Frm_IrDA_Cfg->SpEdit_PrimAddr->setValue(1);
        (testMode ? Frm_IrDA_Cfg->RdBtn_TestAddr : Frm_IrDA_Cfg->RdBtn_PrimaryAddr)->setChecked(true);
        const qint32 before = m->MeterAddr;
        // StepSetPrimaryAddress writes the value 33 set here. After its acknowledgement the
        // primary address control takes 33 in both modes. MeterAddr follows only in primary mode,
        // and in test mode it keeps TestAddress.
        Frm_EI_Cfg->SpEdit_PrimAddr->setValue(33);
        m->StepList[0] = StepSetPrimaryAddress;
        m->StepList[1] = StepSetMenu;
        m->StepList[2] = StepEnd;
        m->StepIndex = 0;
        m->RequestKind = ReqProtectedWrite;
        Request();
        Answer("E5");
        // Stopped so that the queued StepSetMenu telegram is not sent before the next iteration.
        m->ExTimer->SetEnabled(false);
        EXPECT_EQ(Frm_IrDA_Cfg->SpEdit_PrimAddr->value(), 33);
        EXPECT_EQ(m->MeterAddr, testMode ? before : 33);
        EXPECT_EQ(before, testMode ? TestAddress : 1);
    }
}

TEST_F(MBusAnswer, ShortRepliesAreErrorsThatLeaveTheAnswerOpen)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const int lines = Log().size();
    Request();
    // A single byte already shows Error, but it is not logged on its own.
    Answer("00");
    EXPECT_EQ(Panel0(), Error);
    EXPECT_EQ(Log().size(), lines);
    // The second byte completes a two-byte reply, which is logged with the Len2 error suffix.
    Answer("11");
    EXPECT_EQ(Panel0(), Error);
    EXPECT_TRUE(LastLine().endsWith("]:   00 11    -   Len2 error - mbPSRC"));
    // Further bytes add no line; the count stays one above where it started.
    Answer("2233");
    EXPECT_EQ(Log().size(), lines + 1);
    // Nothing more comes: the answer time-out ends the request and keeps the error shown.
    m->RequestKind = ReqProtectedWrite;
    ASSERT_TRUE(WaitUntil([m] { return !m->ExTOTimer->Enabled(); }, 3000));
    EXPECT_EQ(Panel0(), Error);
    EXPECT_FALSE(m->ExTimer->Enabled());
}

TEST_F(MBusAnswer, FactoryEditionCountsTheBytesOfAnUnfinishedFrame)
{
    Frm_HM_Log->EditionCode = EditionFactory;
    Frm_HM_Log->StatusBar->SetPanelText(0, "X");
    // There are two six-byte records, so the body is 27 bytes and the frame 33.
    const std::string frame = Rsp("041339300000041339300000");
    Request();
    // The first 24 digits are 12 bytes, and the factory edition appends " 12" to the status text.
    Answer(frame.substr(0, 24).c_str());
    EXPECT_EQ(Panel0(), "X 12");
    // Eight more bytes follow, and the running total 20 is appended after the earlier count.
    Answer(frame.substr(24, 16).c_str());
    EXPECT_EQ(Panel0(), "X 12 20");
}

TEST_F(MBusAnswer, TextLines)
{
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    // Each case feeds its events in order. Blank CR LF pairs log nothing, and a line split over
    // events is logged once. In the last case the CR ending the first event closes "OK", and the
    // LF that opens the second event stays in front of "RING".
    struct Case {
        std::vector<const char *> events;
        QString logged;   // what the memo gains
    } cases[] = {
        {{"0D0A4F4B0D0A"}, "M->PC:  OK"},
        {{"0D0A4F", "4B0D0A"}, "M->PC:  OK"},
        {{"0D0A4F4B", "0D0A52494E470D0A"}, "M->PC:  RING"},
        {{"0D0A0D0A"}, ""},
        {{"4F4B0D", "0A52494E470D0A"}, "M->PC:  OK\nM->PC:  \nRING"},
    };
    for (const Case &c : cases) {
        Frm_Remote->Memo_AT->clear();
        // Cleared between cases so that no leftover bytes join the next case's first line.
        Frm_HM_Log->TextLineBuf.clear();
        for (const char *e : c.events)
            Answer(e);
        EXPECT_EQ(Frm_Remote->Memo_AT->toPlainText(), c.logged) << c.events[0];
        // Text lines leave no bytes counted for frame decoding.
        EXPECT_EQ(Frm_HM_Log->RxCount, 0);
    }
    // A line without CR is cut when it reaches the frame buffer's size.
    Frm_Remote->Memo_AT->clear();
    std::string longLine;
    // FrameBufSize + 3 letter A bytes are fed 256 bytes per event. The memo gets exactly
    // FrameBufSize of them, and the other three wait in TextLineBuf.
    for (int i = 0; i < TFrm_HM_Log::FrameBufSize + 3; ++i)
        longLine += "41";
    for (std::size_t at = 0; at < longLine.size(); at += 512)
        Answer(longLine.substr(at, 512).c_str());
    EXPECT_EQ(Frm_Remote->Memo_AT->toPlainText(), "M->PC:  " + QString(TFrm_HM_Log::FrameBufSize, 'A'));
    EXPECT_EQ(Frm_HM_Log->TextLineBuf, "AAA");
}

// The modem's lines take the bytes held, an unfinished frame's start with them: a proprietary
// answer read afterwards starts within what is held.
TEST_F(MBusAnswer, TextLinesLeaveNoFrameStartBeyondTheBytesHeld)
{
    Request();
    // Four noise bytes come before the start byte 68, so the unfinished frame starts at index 4.
    Answer("AABBCCDD6820206808017278");
    EXPECT_EQ(Frm_HM_Log->FrameStart, 4);
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    // The line "OK" with CR LF takes the held bytes, the frame's start among them, and resets both
    // RxCount and FrameStart to 0.
    Answer("4F4B0D0A");
    EXPECT_EQ(Frm_HM_Log->RxCount, 0);
    EXPECT_EQ(Frm_HM_Log->FrameStart, 0);
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    // These three bytes are counted from 0, giving RxCount 3. The answer is not complete, so the
    // status keeps its "-".
    Answer("5A0006");
    EXPECT_EQ(Frm_HM_Log->RxCount, 3);
    EXPECT_EQ(Panel0(), "-") << "an unfinished answer waits";
}

// The outside telegrams, whole and one byte per event.
struct Outcome {
    // The kinds match the cases of the switch in Run. Taken is decoded, Command is a command
    // error, Refused is logged and refused, Short is an error with no line of its own, and Waiting
    // gives no result while the time-out runs.
    enum { Taken, Command, Refused, Short, Waiting } kind;
};

class OutsideTelegrams : public MBusAnswer, public ::testing::WithParamInterface<bool> {
protected:
    // The file count is checked first, so a file missing from the test data is reported. Any file
    // not named in notTaken must be Taken. A key may be the bare file name or the path below
    // folder, and the path wins when both are listed.
    void Run(const char *folder, std::size_t count, const std::map<std::string, int> &notTaken)
    {
        SKIP_WITHOUT_TEST_DATA();
        const bool perByte = GetParam();
        const auto files = testsupport::HexFilesIn(QString::fromLatin1(folder));
        EXPECT_EQ(files.size(), count);
        for (const auto &file : files) {
            const std::string name = file.name.toStdString();
            // With no '/' in the name, rfind gives npos, and npos + 1 wraps to 0, so the whole
            // name is the stem.
            const std::string stem = name.substr(name.rfind('/') + 1);
            // The part after folder and its slash, which keys such as
            // "gombus/snd_ud_secondary_write" match.
            const std::string sub = name.substr(std::string(folder).size() + 1);
            int kind = Outcome::Taken;
            for (const std::string &key : {stem, sub})
                if (notTaken.count(key))
                    kind = notTaken.at(key);
            ClearPanels();
            Frm_HM_Log->StatusBar->SetPanelText(0, "-");
            // At the test address, where any meter answers with its own address.
            Send("107BFE7916", 0x7B);
            const int lines = Log().size();
            if (perByte) {
                AnswerByteByByte(file.bytes);
            } else {
                // In whole mode all bytes go in one write, and the test waits until taken has
                // counted every one.
                const std::int64_t until = taken + std::int64_t(file.bytes.size());
                pty.Write(file.bytes);
                ASSERT_TRUE(WaitUntil([&] { return taken >= until; }, 5000));
            }
            // One byte per event, the second byte logs itself as a two-byte reply.
            const int len2 = perByte && file.bytes.size() >= 2 ? 1 : 0;
            const QString hex = QString::fromStdString(HexText(file.bytes));
            switch (kind) {
            case Outcome::Taken:
                EXPECT_EQ(Panel0(), Ok) << name;
                // A taken telegram adds one line plus len2, and the line holds exactly the file's
                // bytes. The serial is eight digits and the manufacturer three letters.
                EXPECT_EQ(Log().size(), lines + 1 + len2) << name;
                EXPECT_EQ(LastLine().section("]:   ", 1).remove(' '), hex) << name;
                EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text().size(), 8) << name;
                EXPECT_EQ(Frm_ExtInt->Pnl_Man->text().size(), 3) << name;
                break;
            case Outcome::Command:
                EXPECT_EQ(Panel0(), BadCmd) << name;
                EXPECT_TRUE(LastLine().endsWith("   -   CMD error - mbPSRC")) << name;
                EXPECT_TRUE(PanelsUntouched()) << name;
                break;
            case Outcome::Refused:
                EXPECT_EQ(Panel0(), Error) << name;
                EXPECT_EQ(Log().size(), lines + 1 + len2) << name;
                EXPECT_EQ(LastLine().section("]:   ", 1).remove(' '), hex) << name;
                EXPECT_TRUE(PanelsUntouched()) << name;
                break;
            case Outcome::Short:
                EXPECT_EQ(Panel0(), Error) << name;
                // A short reply adds no line beyond the two-byte entry of the per-byte mode.
                EXPECT_EQ(Log().size(), lines + len2) << name;
                EXPECT_TRUE(PanelsUntouched()) << name;
                break;
            case Outcome::Waiting:
                // The frame never completes, so the answer time-out is still running when the
                // check is made.
                EXPECT_TRUE(Frm_HM_Log->ExTOTimer->Enabled()) << name;
                EXPECT_TRUE(PanelsUntouched()) << name;
                break;
            }
        }
    }
};

TEST_P(OutsideTelegrams, TestFrames)
{
    // Of the 76 files, the three named here are command errors and every other file must be taken.
    Run("mbus-frames/test-frames", 76,
        {{"EDC", Outcome::Command}, {"manual_frame2", Outcome::Command}, {"sen_pollusonic_2", Outcome::Command}});
}

TEST_P(OutsideTelegrams, ErrorFrames)
{
    std::map<std::string, int> expected;
    // Nine command errors, ten refused frames and one short reply make up the 20 files counted.
    for (const char *name : {"application_busy", "buffer_too_long", "too_many_difes", "too_many_readouts",
                             "too_many_records", "too_many_vifes", "premature_end_of_record", "unimplemented_ci",
                             "unspecified_error"})
        expected[name] = Outcome::Command;
    for (const char *name : {"too_short_header", "premature_end_of_data1", "premature_end_of_data2",
                             "premature_end_of_dif1", "premature_end_of_dif2", "premature_end_of_vif1",
                             "premature_end_of_var_vif1", "too_long_var_vif", "too_many_dife", "too_many_vife"})
        expected[name] = Outcome::Refused;
    expected["error"] = Outcome::Short;
    Run("mbus-frames/error-frames", 20, expected);
}

TEST_P(OutsideTelegrams, UnsupportedFrames)
{
    // Six of the seven files are named, so exactly one must be taken.
    Run("mbus-frames/unsupported-frames", 7,
        {{"invalid_length", Outcome::Short}, {"invalid_length2", Outcome::Command}, {"manual_frame4", Outcome::Command},
         {"manual_frame5", Outcome::Command}, {"manual_frame6", Outcome::Command}, {"manual_frame1", Outcome::Waiting}});
}

TEST_P(OutsideTelegrams, MoreFrames)
{
    Run("mbus-frames-more", 60,
        {{"gombus/snd_ud_secondary_write", Outcome::Command}, {"m-bus-parser/ci76_lsb_frame", Outcome::Command},
         {"pymeterbus/ci76_unknown_pl", Outcome::Command}, {"pymeterbus/ci78_issue10", Outcome::Command},
         {"pymeterbus/rsp_ud_without_header", Outcome::Short}});
}

// Each suite runs twice: false is named Whole and true ByteByByte.
INSTANTIATE_TEST_SUITE_P(WholeAndByteByByte, OutsideTelegrams, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "ByteByByte" : "Whole"; });

TEST_F(MBusAnswer, AFrameThatNeverCompletesEndsWithTheTimeOut)
{
    SKIP_WITHOUT_TEST_DATA();
    // Only manual_frame1 is sent, the file expected to be Waiting above; every other file is
    // skipped.
    for (const auto &file : testsupport::HexFilesIn("mbus-frames/unsupported-frames")) {
        if (!file.name.endsWith("manual_frame1"))
            continue;
        Request();
        pty.Write(file.bytes);
        // Within three seconds the time-out ends the request with the no-answer error text.
        ASSERT_TRUE(WaitUntil([] { return Panel0() == "Извините, ошибка обмена. Устройство не отвечает."; }, 3000));
    }
}

} // namespace
