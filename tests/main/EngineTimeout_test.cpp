// Silence after a request: the report, archive retries and skips, the pulse check's end,
// broadcasts that run to their end, the next device of a bus-wide run and the search's
// time-out lines; and the step timer's own sends.
#include "EngineFixture.h"

#include <QRegularExpression>

#include <functional>

#include "BroadcastSet.h"
#include "CalendarLog.h"
#include "DevSearch.h"
#include "ExtInterface.h"
#include "PulsesCheck.h"
#include "Remote.h"
#include "RequestStart.h"
#include "StringGrid.h"

using namespace enginetest;

namespace {

// Silent is the report for a request whose time-out expired. BroadcastSent ends a broadcast write
// that ran through to its end.
const QString Silent = QStringLiteral("Извините, ошибка обмена. Устройство не отвечает.");
const QString BroadcastSent = QStringLiteral("Широковещательная команда записи успешно передана.");

// Expire calls the time-out handler directly, so no test waits for the timer itself.
class Timeout : public EngineTest {
protected:
    // A request whose time-out the test then fires at once.
    void SendAny(int cmd)
    {
        Send("5A0005077C", cmd);
    }
    void Expire() { Frm_HM_Log->ExTOTimerTimer(); }
    void SetStepList(std::initializer_list<int> steps)
    {
        // The steps are copied from the start of StepList and the index is reset, so the list runs
        // from its first step.
        std::copy(steps.begin(), steps.end(), Frm_HM_Log->StepList);
        Frm_HM_Log->StepIndex = 0;
    }
};

// A time-out in the middle of the chain turns off both timers and leaves the kind where it was, so
// the chain does not go on.
TEST_F(Timeout, SilenceIsReportedAndTheChainStops)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->RequestKind = ReqOpenSession;
    SendAny(CmdPasswordSession);
    m->ExTimer->SetEnabled(true);
    Expire();
    EXPECT_EQ(Panel0(), Silent);
    EXPECT_FALSE(m->ExTimer->Enabled());
    EXPECT_FALSE(m->ExTOTimer->Enabled());
    EXPECT_EQ(m->RequestKind, ReqOpenSession);
}

TEST_F(Timeout, AnAnswerThatStopsHalfWayEndsLikeSilence)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The answer declares 8 bytes but only 3 arrive before the 300 ms time-out.
    Send("5A0005077C", 0x07, 300);
    Answer("5A0008");
    EXPECT_TRUE(m->ExTOTimer->Enabled());
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Silent; }, 3000));
    // What is left of it later is not taken for an answer.
    Answer("8700000000");
    EXPECT_EQ(Panel0(), Silent);
}

// A request still waiting for its answer when another starts: its time-out would fall in the new
// request's pause and switch the step timer off before the new frame went out.
TEST_F(Timeout, EveryRequestStarterStopsTheEarlierTimeOut)
{
    // Each starter is called while an earlier request's time-out is still armed. It must turn that
    // time-out off and arm the step timer, and the test turns the step timer off again before the
    // next case.
    const std::pair<const char *, std::function<void()>> starters[] = {
        {"read chain", [] { StartReadChain(ReadSelClock); }},
        {"read chain going on", [] { ContinueReadChain(ReadSelClock); }},
        {"password chain", [] { StartPasswordChain(WriteStepClock, NextStepInterval); }},
        {"step list", [] { StartStepList({StepOpenSession, StepEnd}); }},
        {"M-Bus step list", [] { StartMBusStepList({StepOpenSession, StepEnd}); }},
        {"archive block", [] { StartArchiveBlock(ArchiveRepeatInterval); }},
    };
    TFrm_HM_Log *m = Frm_HM_Log;
    for (const auto &[name, start] : starters) {
        SCOPED_TRACE(name);
        SendAny(CmdReadIdentification);
        ASSERT_TRUE(m->ExTOTimer->Enabled());
        start();
        EXPECT_FALSE(m->ExTOTimer->Enabled());
        EXPECT_TRUE(m->ExTimer->Enabled());
        m->ExTimer->SetEnabled(false);
    }
    // A single frame goes out at once with a time-out of its own.
    SendAny(CmdReadIdentification);
    m->TxLen = int(pvyr::BuildFrame(m->FrameBuf, 0, CmdReadClock, {}));
    SendSingleFrame(CmdReadClock, ClearLogsTimeout);
    EXPECT_EQ(pty.Read(std::size_t(m->TxLen), 2000).size(), std::size_t(m->TxLen));
    EXPECT_TRUE(m->ExTOTimer->Enabled());
    EXPECT_EQ(m->ExTOTimer->Interval(), ClearLogsTimeout);
}

// The first four time-outs report the retry count 0 to 3 and schedule the same block again after
// 1500 ms. The fifth moves on to block 13 after 2500 ms, resets the count and adds 8 rows.
TEST_F(Timeout, ArchiveBlockIsSentFiveTimesThenSkipped)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->LogKind = LogDay;
    m->LogBlock = 12;
    m->LogRetries = 0;
    Frm_CalendarLog->LogRowCount = 0;
    const QString noLink = QStringLiteral("Извините, ошибка связи. Теплосчетчик не отвечает.  ");
    for (int n = 0; n < 4; ++n) {
        m->RequestKind = ReqArchiveBlockSent;
        SendAny(CmdReadArchiveBlock);
        Expire();
        EXPECT_EQ(Panel0(), noLink + QString::number(n));
        EXPECT_EQ(m->RequestKind, ReqArchiveBlockDue);
        EXPECT_EQ(m->ExTimer->Interval(), 1500);
        EXPECT_TRUE(m->ExTimer->Enabled());
    }
    m->RequestKind = ReqArchiveBlockSent;
    SendAny(CmdReadArchiveBlock);
    Expire();
    EXPECT_EQ(Panel0(), "Переход на следующий блок 13.");
    EXPECT_EQ(m->ExTimer->Interval(), 2500);
    EXPECT_EQ(m->LogRetries, 0);
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 8);

    // At block 159 with four retries done, the fifth time-out ends the repeats and arms no timer.
    m->LogBlock = 159;
    m->LogRetries = 4;
    m->RequestKind = ReqArchiveBlockSent;
    SendAny(CmdReadArchiveBlock);
    Expire();
    EXPECT_EQ(Panel0(), noLink + "4  Окончание повторных запросов.");
    EXPECT_FALSE(m->ExTimer->Enabled());
}

// The adapter read leaves the kind as an archive request, yet its silence neither counts as a
// retry nor schedules one.
TEST_F(Timeout, OnlyTheArchiveRequestsSilenceCountsAsARetry)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->RequestKind = ReqArchiveBlockSent;
    m->LogRetries = 2;
    SendAny(CmdAdapterReadInfo);   // an adapter read leaves the kind as it was
    Expire();
    EXPECT_EQ(Panel0(), Silent);
    EXPECT_EQ(m->LogRetries, 2);
    EXPECT_FALSE(m->ExTimer->Enabled());
}

// A silent meter ends the pulse check at any step. It clears CheckStep and stops both of its
// timers.
TEST_F(Timeout, PulseCheckStopsWhenTheMeterIsSilent)
{
    TFrm_PlsChk *check = Frm_PlsChk;
    check->CheckStep = 4;
    check->Timer_Check->SetEnabled(true);
    check->Timer_Pulses->SetEnabled(true);
    SendAny(CmdRMV);
    Expire();
    EXPECT_EQ(check->Lbl_Satus->text(), "Устройство не отвечает. Проверка прервана.");
    EXPECT_EQ(check->CheckStep, 0);
    EXPECT_FALSE(check->Timer_Check->Enabled());
    EXPECT_FALSE(check->Timer_Pulses->Enabled());
}

// No answer comes to the broadcast address: each time-out moves the list on as an
// acknowledgement would, and only the end of it reports the write as sent.
TEST_F(Timeout, BroadcastStepListRunsToItsEnd)
{
    // The list holds three steps before StepEnd. Each of the first two time-outs advances
    // StepIndex by one and schedules the next step after 300 ms. The third time-out reaches the
    // end.
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    m->MeterAddr = BroadcastAddress;
    m->RequestKind = ReqProtectedWrite;
    SetStepList({StepOpenSession, StepSetDateTime, StepCloseSession, StepEnd});
    for (int step = 1; step <= 2; ++step) {
        SendAny(0x53);
        Expire();
        EXPECT_EQ(Panel0(), Silent);
        EXPECT_EQ(m->StepIndex, step);
        EXPECT_TRUE(m->ExTimer->Enabled());
        EXPECT_EQ(m->ExTimer->Interval(), 300);
    }
    SendAny(0x53);
    Expire();
    EXPECT_EQ(Panel0(), BroadcastSent);
    EXPECT_FALSE(m->ExTimer->Enabled());
}

// In Modbus the chain advances from the open to the write and from the write to the close, each
// after 500 ms. Silence after the close reports the write as sent.
TEST_F(Timeout, BroadcastPasswordChainInModbusRunsToItsEnd)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
    m->MeterAddr = BroadcastAddress;
    m->RequestKind = ReqOpenSession;
    const qint32 next[] = {ReqProtectedWrite, ReqCloseSession};
    for (qint32 kind : next) {
        SendAny(ModbusWriteRegisters);
        Expire();
        EXPECT_EQ(m->RequestKind, kind);
        EXPECT_EQ(m->ExTimer->Interval(), 500);
        EXPECT_TRUE(m->ExTimer->Enabled());
    }
    SendAny(ModbusWriteRegisters);
    Expire();
    EXPECT_EQ(Panel0(), BroadcastSent);
    // A broadcast read is no write.
    m->RequestKind = ReqSingleFrame;
    SendAny(0x03);
    Expire();
    EXPECT_EQ(Panel0(), Silent);
}

// The port is closed, so the frame never goes out. The time-out is armed anyway and ends in the
// plain silence report.
TEST_F(Timeout, BroadcastNotWrittenIsNotReportedAsSent)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    m->MeterAddr = BroadcastAddress;
    m->RequestKind = ReqSingleFrame;
    m->SerialPort->Close();
    m->TxLen = 5;
    m->SendFrame(0x53, 1000);
    EXPECT_TRUE(m->ExTOTimer->Enabled());
    Expire();
    EXPECT_EQ(Panel0(), Silent);
}

// The range runs from address 1 to 3. At device 2, 2 × 100 / 3 is rounded down to 66. The run
// marks the row as failed, resets the step list and MBusCField for the next address, and schedules
// it after 300 ms.
TEST_F(Timeout, MBusBusRunMovesToTheNextAddress)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_BroadSet *run = Frm_BroadSet;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    run->RdBtn_PrimAddr->setChecked(true);
    run->SpEdit_AddrSt->setValue(1);
    run->SpEdit_AddrFin->setValue(3);
    run->AbortRequested = 0;
    run->StrGrid_BroadAddr->SetRowCount(2);
    m->RequestKind = ReqBusConfig;
    SetStepList({StepOpenSession, StepCloseSession, StepEnd});

    run->CurDevice = 2;
    m->StepIndex = 1;
    Frm_ExtInt->MBusCField = 0x73;
    SendAny(0x53);
    Expire();
    EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Не удалось передать параметры счетчику с адресом 2.");
    EXPECT_EQ(run->PrBar_Set->value(), 66);
    EXPECT_EQ(run->StrGrid_BroadAddr->Cells(1, 2), "Ошибка");
    EXPECT_EQ(run->CurDevice, 3);
    EXPECT_EQ(m->StepIndex, 0);
    EXPECT_EQ(Frm_ExtInt->MBusCField, 0x53);
    EXPECT_TRUE(m->ExTimer->Enabled());
    EXPECT_EQ(m->ExTimer->Interval(), 300);

    // Device 3 is the last one, so its failure fills in its row and ends the run with the text for
    // the whole range.
    SendAny(0x53);
    Expire();
    EXPECT_EQ(run->StrGrid_BroadAddr->Cells(0, 3), "3");
    EXPECT_EQ(run->StrGrid_BroadAddr->Cells(1, 3), "Ошибка");
    EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Не удалось передать параметры всем счетчикам в указанном диапазоне "
                        "адресов.");
    EXPECT_EQ(m->RequestKind, ReqIdle);
}

// Address ranges from 0 to 0 and a list with only its head row all have to end at 100 and return
// to idle.
TEST_F(Timeout, BusRunProgressNeverDividesByZero)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_BroadSet *run = Frm_BroadSet;
    run->AbortRequested = 0;
    const struct {
        const char *name;
        int protocol;
        QRadioButton *mode;
    } cases[] = {
        {"M-Bus range ending at 0", TFrm_IrDA_Cfg::ProtocolMBus, run->RdBtn_PrimAddr},
        {"Modbus range ending at 0", TFrm_IrDA_Cfg::ProtocolModbus, run->RdBtn_PrimAddr},
        {"Modbus empty list", TFrm_IrDA_Cfg::ProtocolModbus, run->RdBtn_ListSecAddr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
        c.mode->setChecked(true);
        run->SpEdit_AddrSt->setValue(0);
        run->SpEdit_AddrFin->setValue(0);
        run->StrGrid_BroadAddr->SetRowCount(1);
        run->PrBar_Set->setValue(0);
        // In list mode CurDevice starts at 1, the first row after the head. With a row count of 1
        // there is no such row.
        run->CurDevice = c.mode == run->RdBtn_ListSecAddr ? 1 : 0;
        m->RequestKind = ReqBusConfig;
        SendAny(0x53);
        Expire();
        EXPECT_EQ(run->PrBar_Set->value(), 100);
        EXPECT_EQ(m->RequestKind, ReqIdle);
    }
}

// With an abort requested, the failed row is marked and counted, and the run then ends at 100 even
// though later rows are left.
TEST_F(Timeout, ModbusBusRunByListMarksTheRowAndStopsOnAbort)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_BroadSet *run = Frm_BroadSet;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
    run->RdBtn_ListSecAddr->setChecked(true);
    run->StrGrid_BroadAddr->SetRowCount(4);
    run->StrGrid_BroadAddr->SetCells(0, 1, QStringLiteral("00A1B2C3"));
    run->CurDevice = 1;
    run->AbortRequested = 1;
    m->RequestKind = ReqBusConfig;
    SendAny(ModbusWriteRegisters);
    Expire();
    EXPECT_EQ(run->StrGrid_BroadAddr->Cells(1, 1), "Ошибка");
    EXPECT_EQ(run->CurDevice, 2);
    EXPECT_EQ(run->CurDevFailed, 1);
    EXPECT_EQ(run->PrBar_Set->value(), 100);
    EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Не удалось передать параметры всем счетчикам с указанными зав.№.");
    EXPECT_EQ(m->RequestKind, ReqIdle);
    EXPECT_FALSE(m->ExTimer->Enabled());
}

// The broadcast run goes through its step list once. The first time-out only advances the list,
// and the second reaches the end and reports the write as sent.
TEST_F(Timeout, BroadcastBusRunGoesThroughItsListOnce)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_BroadSet *run = Frm_BroadSet;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
    run->RdBtn_BroadAddr->setChecked(true);
    run->CurDevice = BroadcastAddress;
    m->RequestKind = ReqBusConfig;
    SetStepList({StepSetDateTime, StepSelectReadoutRRC, StepEnd});
    SendAny(ModbusWriteRegisters);
    Expire();
    EXPECT_EQ(m->StepIndex, 1);
    EXPECT_EQ(m->RequestKind, ReqBusConfig);
    SendAny(0x03);
    Expire();
    EXPECT_EQ(Panel0(), BroadcastSent);
    EXPECT_EQ(run->PrBar_Set->value(), 100);
    EXPECT_EQ(m->RequestKind, ReqIdle);
}

// A time-out during the search or the address setting writes a received-frame line into Memo_AT.
// The line ends with the name of the step, or with nothing for a step that has no name.
TEST_F(Timeout, SearchAndAddressSettingLogTheirStep)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    const struct {
        qint32 kind;
        int step;
        const char *tail;
    } cases[] = {
        {ReqBusSearch, 0, "TO - mbPSRC"}, {ReqBusSearch, 6, "TO - mbPRRD"}, {ReqSetAddress, 3, "TO - mbPSET"},
        {ReqSetAddress, 5, ""},
    };
    // The head matches a time of two-digit fields with three-digit milliseconds, followed by three
    // spaces.
    const QRegularExpression head(QStringLiteral("^Dev -> PC \\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\]:   "));
    for (const auto &c : cases) {
        Frm_Remote->Memo_AT->clear();
        m->MeterAddr = 1;
        m->RequestKind = c.kind;
        Frm_DevSrch->SearchStep = c.step;
        SendAny(0x5B);
        Expire();
        const QString line = Frm_Remote->Memo_AT->toPlainText();
        EXPECT_TRUE(head.match(line).hasMatch()) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("]:   ") + c.tail)) << line.toStdString();
    }
}

// In the port search, the step timer sends the 5-byte identification probe. With the adapter box
// checked, the spin box's address 7 goes into the probe's second byte; without it that byte is 00.
TEST_F(Timeout, StepTimerSendsTheProbeOfThePortSearch)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const struct {
        bool adapter;
        const char *probe;
    } cases[] = {{false, "5A000501A1"}, {true, "5A070501DB"}};
    for (const auto &c : cases) {
        Frm_IrDA_Cfg->ChBox_IrDA->setChecked(c.adapter);
        Frm_IrDA_Cfg->SpEdit_Addr->setValue(7);
        m->RequestKind = ReqPortSearch;
        m->ExTimerTimer();
        EXPECT_EQ(pty.Read(5, 2000), Hex(c.probe));
        EXPECT_EQ(m->ExpectedCmd, CmdReadIdentification);
        EXPECT_TRUE(m->ExTOTimer->Enabled());
        EXPECT_EQ(m->ExTOTimer->Interval(), 1000);
    }
    // The box is unchecked again, so later tests start with the default.
    Frm_IrDA_Cfg->ChBox_IrDA->setChecked(false);
}

TEST_F(Timeout, StepTimerSendsNothingItCannotBuild)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The modem terminal's text lines.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    m->RequestKind = ReqPortSearch;
    // With the text-line protocol no probe is built, and the empty read at the end shows that
    // nothing was sent.
    m->ExTimerTimer();
    // An archive read with no meter identified has no block layout.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
    m->DeviceFamily = FamilyUnknown;
    m->RequestKind = ReqArchiveBlockDue;
    m->ExTimer->SetEnabled(true);
    // With an unknown family the archive block cannot be built. The read ends with the "not found"
    // text and the kind back at idle.
    m->ExTimerTimer();
    EXPECT_EQ(Panel0(), "Теплосчетчик не обнаружен");
    EXPECT_EQ(m->RequestKind, ReqIdle);
    EXPECT_FALSE(m->ExTimer->Enabled());
    EXPECT_FALSE(m->ExTOTimer->Enabled());
    EXPECT_TRUE(pty.ReadAvailable().empty());
}

TEST_F(Timeout, ARequestOnAClosedPortEndsInTheTimeOutReport)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->SerialPort->Close();
    m->RequestKind = ReqPortSearch;
    m->ExTimerTimer();
    // The port is closed, so FrameWritten stays 0, yet the time-out is armed so that the request
    // still ends in its report.
    EXPECT_TRUE(m->ExTOTimer->Enabled());
    EXPECT_EQ(m->FrameWritten, 0);
    EXPECT_TRUE(pty.ReadAvailable().empty());
}

} // namespace
