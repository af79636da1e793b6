// The technology window: its poll in each protocol, the period and indicator timers, clearing,
// the export of every row, and a poll against the simulated meter.
#include "../main/EngineFixture.h"

#include <QFile>

#include "Application.h"
#include "Colors.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "Other.h"
#include "SimLine.h"
#include "StringGrid.h"
#include "TechWin.h"

using namespace enginetest;

namespace {

class TechWindow : public ::testing::Test {
protected:
    // Meter address 1 is the byte that appears after the start byte in the M-Bus frames and as the
    // first byte of the Modbus frame below.
    void SetUp() override
    {
        windows = std::make_unique<testsupport::ProgramWindows>(QStringLiteral("9.21.050"));
        w = Frm_TechWin;
        Frm_HM_Log->MeterAddr = 1;
    }
    void TearDown() override
    {
        // The measurement timer and the file dialog hook are cleared before the windows are
        // destroyed.
        w->Timer_Meas->SetEnabled(false);
        tk::SetFileDialogHook(nullptr);
        windows.reset();
    }
    // Returns the last request the program built: FrameBuf up to TxLen.
    static std::vector<std::uint8_t> Sent()
    {
        const TFrm_HM_Log *m = Frm_HM_Log;
        return {m->FrameBuf, m->FrameBuf + m->TxLen};
    }
    std::unique_ptr<testsupport::ProgramWindows> windows;
    TFrm_TechWin *w = nullptr;
};

TEST_F(TechWindow, PollInEachProtocol)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
    w->Btn_Start->click();
    // A PVYR poll is one frame with command 0x04; its answer is awaited for 2000 ms.
    EXPECT_EQ(Sent(), Hex("5A 00 05 04 9E"));
    EXPECT_EQ(m->ExpectedCmd, 0x04);
    EXPECT_EQ(m->RequestKind, ReqSingleFrame);
    EXPECT_EQ(Frm_Other->TechPolling, 1);
    EXPECT_TRUE(m->ExTOTimer->Enabled());
    EXPECT_EQ(m->ExTOTimer->Interval(), 2000);

    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    Frm_ExtInt->MBusCField = 0x53;
    // The short M-Bus frames alternate their C field between 7B and 5B. The checksum is C plus the
    // address: 7B + 01 = 7C. ExpectedCmd always follows the C field just sent.
    for (const char *frame : {"10 7B 01 7C 16", "10 5B 01 5C 16", "10 7B 01 7C 16"}) {
        w->Timer_MeasTimer();
        EXPECT_EQ(Sent(), Hex(frame));
        EXPECT_EQ(m->ExpectedCmd, Sent()[1]);
    }

    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
    w->Timer_MeasTimer();
    // Function 0x03 reads 16 registers starting at 0x1000; 40 C6 is the frame's CRC.
    EXPECT_EQ(Sent(), Hex("01 03 10 00 00 10 40 C6"));
    EXPECT_EQ(m->MbRegAddr, 0x1000);
    EXPECT_EQ(m->MbRegCount, 16);

    // The modem's text lines have no poll: nothing is built or armed.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    // TxLen and the time-out timer are reset first, so a leftover from the Modbus poll cannot
    // pass. The blink handler turns the send lamp white, and it must stay white because nothing is
    // sent.
    m->ExTOTimer->SetEnabled(false);
    m->TxLen = 0;
    w->Timer_BlinkTimer();
    w->Timer_MeasTimer();
    EXPECT_EQ(m->TxLen, 0);
    EXPECT_FALSE(m->ExTOTimer->Enabled());
    EXPECT_EQ(tk::Color(w->Shape_Send), tk::clWhite);
}

TEST_F(TechWindow, PeriodIndicatorAndStop)
{
    const struct {
        int item;
        int interval;
    } cases[] = {{0, 1000}, {7, 60000}, {10, 600000}, {-1, 600000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        w->CmBox_MeasPeriod->setCurrentIndex(c.item);
        w->Btn_StartClick();
        EXPECT_EQ(w->Btn_Start->text(), "Stop");
        EXPECT_EQ(w->Timer_Meas->Interval(), c.interval);
        EXPECT_TRUE(w->Timer_Meas->Enabled());
        EXPECT_EQ(tk::Color(w->Shape_Send), tk::clLime);
        EXPECT_TRUE(w->Timer_Blink->Enabled());
        // One blink tick puts the lamp back to white and switches the blink timer off.
        w->Timer_BlinkTimer();
        EXPECT_EQ(tk::Color(w->Shape_Send), tk::clWhite);
        EXPECT_FALSE(w->Timer_Blink->Enabled());
        // The second click stops the poll. TechPolling stays 1 after the stop.
        w->Btn_StartClick();
        EXPECT_EQ(w->Btn_Start->text(), "Start");
        EXPECT_FALSE(w->Timer_Meas->Enabled());
        EXPECT_EQ(Panel0(), "Опрос теплосчетчика прерван пользователем");
        EXPECT_EQ(Frm_Other->TechPolling, 1);
    }
}

TEST_F(TechWindow, ClearKeepsTheCaptionsAndTheCount)
{
    tk::StringGrid *grid = w->StrGrid_Meas;
    grid->SetRowCount(5);
    for (int row = 1; row < 5; ++row)
        grid->SetCells(3, row, QStringLiteral("x"));
    w->Lbl_Count->setText(QStringLiteral("Count: 3"));
    // Clearing leaves the caption row and one blank row but does not reset the count label.
    w->Btn_Clear->click();
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(3, 1), "");
    EXPECT_EQ(grid->Cells(3, 0), "V, cub.m");
    EXPECT_EQ(w->Lbl_Count->text(), "Count: 3");
}

TEST_F(TechWindow, ExportHoldsEveryRowInUtf8)
{
    tk::StringGrid *grid = w->StrGrid_Meas;
    const QString dir = windows->Dir().absolutePath();
    Frm_HM_Log->Lbl_DevType2->setText(QStringLiteral("Зав. номер: 876 54321   Номер ЭБ: 3107123487654321"));
    QString chosen;
    // No filter is offered, and the proposed file name is 87654321, taken from the device text set
    // above. The hook answers with the chosen name inside the test directory.
    tk::SetFileDialogHook([&](const tk::FileDialogRequest &r) -> std::optional<tk::FileDialogResult> {
        EXPECT_TRUE(r.filter.isEmpty());
        EXPECT_EQ(r.fileName, "87654321");
        return tk::FileDialogResult{dir + u'/' + chosen, 1};
    });
    // The chosen name and the file read back can differ: "many" is saved as "many.csv", while
    // "meas.csv.bak" is kept as given.
    const auto save = [&](const char *name, const char *file) {
        chosen = QString::fromLatin1(name);
        w->Btn_Save->click();
        QFile f(dir + u'/' + QString::fromLatin1(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        return f.readAll();
    };

    grid->SetRowCount(5);
    for (int row = 1; row <= 3; ++row)
        for (int col = 0; col < 14; ++col)
            grid->SetCells(col, row, QStringLiteral("%1.%2").arg(row).arg(col));
    grid->SetCells(1, 1, QStringLiteral("Гкал"));
    const QByteArray three = save("meas.csv.bak", "meas.csv.bak");
    const QList<QByteArray> lines = three.split('\n');
    // The grid has 5 rows but only 4 lines are written: the captions plus rows 1 to 3. The grid's
    // last row is not exported.
    ASSERT_EQ(lines.size(), 5);   // four lines and the empty rest after the last CR LF
    for (int i = 0; i < 4; ++i) {
        // Each of the 14 cells is followed by ';', so every line ends ";\r\n". "Гкал" is compared
        // as its UTF-8 bytes.
        EXPECT_EQ(lines[i].count(';'), 14);
        EXPECT_TRUE(lines[i].endsWith(";\r"));
    }
    EXPECT_TRUE(lines[0].startsWith("Time;Q, Gcal;"));
    EXPECT_EQ(lines[1], "1.0;Гкал;1.2;1.3;1.4;1.5;1.6;1.7;1.8;1.9;1.10;1.11;1.12;1.13;\r");
    EXPECT_EQ(Panel0(), "Данные сохранены в файл " + dir + "/meas.csv.bak");

    // No cap on the rows.
    grid->SetRowCount(2102);
    for (int row = 1; row <= 2100; ++row)
        grid->SetCells(0, row, QString::number(row));
    const QByteArray many = save("many", "many.csv");
    EXPECT_EQ(many.count("\r\n"), 2101);
    EXPECT_TRUE(many.endsWith("2100;;;;;;;;;;;;;;\r\n"));
}

TEST(TechSim, PollsTheMeterUntilStopped)
{
    sim::SimLine line(sim::Protocol::Pvyr);
    testsupport::ProgramWindows windows(QStringLiteral("9.21.050"));
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
    line.AddMeter(sim::MeterState::Of(sim::Family::Mc));
    line.Start();
    m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
    m->SerialPort->Open();
    ASSERT_TRUE(m->SerialPort->Connected());
    TFrm_TechWin *w = Frm_TechWin;
    // Item 0 is the 1000 ms period, so two polls fit well within the 5 s wait.
    w->CmBox_MeasPeriod->setCurrentIndex(0);
    w->Btn_Start->click();
    EXPECT_TRUE(WaitUntil([w] { return w->Lbl_Count->text() == "Count: 2"; }, 5000));
    w->Btn_Start->click();
    // After the stop, either the answer already on its way completes or the stop message is shown.
    EXPECT_TRUE(WaitUntil([] { return Panel0() == "Обмен успешно завершен." || Panel0().startsWith("Опрос"); }, 3000));
    // Heading, the two polled rows and the trailing blank row.
    EXPECT_EQ(w->StrGrid_Meas->RowCount(), 4);
    m->SerialPort->Close();
    line.Stop();
}

} // namespace
