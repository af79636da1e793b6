// The adapter, eFuse and flow-test windows against the simulated meter and adapter: the frames
// they send, what the answers show, the values they refuse, and the flow test's stream read
// tick by tick and once in real time.
#include "AccessibleTable.h"
#include "../main/EngineFixture.h"

#include <QFile>
#include <QTest>

#include "Application.h"
#include "Dialogs.h"
#include "FlowTest.h"
#include "IrDA_Veltar.h"
#include "SimLine.h"
#include "StringGrid.h"
#include "eFuse.h"

using namespace enginetest;

namespace {

// Joins two byte sequences; a is taken by value, so the result is a fresh sequence.
sim::Bytes operator+(sim::Bytes a, const sim::Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Status-bar text of a successful exchange, which Press returns on success.
const QString Ok = QStringLiteral("Обмен успешно завершен.");

class BenchSim : public ::testing::Test {
protected:
    void Start(sim::MeterState state, std::optional<sim::AdapterState> adapter = std::nullopt)
    {
        windows = std::make_unique<testsupport::ProgramWindows>(QStringLiteral("9.21.050"));
        TFrm_HM_Log *m = Frm_HM_Log;
        // Comma as decimal separator for the numbers the windows show and save; TearDown resets
        // it.
        tk::SetDecimalSeparator(u',');
        // Each message box's text is recorded and answered with boxAnswer, Yes unless a test
        // changes it.
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            boxes.push_back(r.text);
            return boxAnswer;
        });
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
        // Nothing the start-up began is still under way.
        m->ExTimer->SetEnabled(false);
        m->ExTOTimer->SetEnabled(false);
        m->RequestKind = ReqIdle;
        // With an adapter state the meter is placed behind a simulated adapter; otherwise it sits
        // on the line alone.
        if (adapter) {
            this->adapter = &line.AddAdapter(*adapter);
            line.AddMeterBehind(*this->adapter, state);
        } else {
            line.AddMeter(state);
        }
        line.Start();
        // The program's own port is opened on the simulated line's slave device.
        m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
        m->SerialPort->Open();
        ASSERT_TRUE(m->SerialPort->Connected());
        // The program is given the meter's firmware version instead of reading it.
        m->FwVersion = state.identity.fwVersion;
    }
    void TearDown() override
    {
        tk::SetMessageHook(nullptr);
        tk::SetDecimalSeparator(QChar());
        // Only when Start made the windows is there a port to close; the line stops before the
        // windows go.
        if (windows)
            Frm_HM_Log->SerialPort->Close();
        line.Stop();
        windows.reset();
    }
    QString Press(QAbstractButton *button, int ms = 3000)
    {
        // Panel 0 is set to a dash first, so the wait can tell the status this click produces from
        // an older one.
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
        button->click();
        // Waits up to ms for a status that is neither empty nor the dash, and names the button if
        // none comes.
        EXPECT_TRUE(WaitUntil([] { return Panel0() != "" && Panel0() != "-"; }, ms)) << button->objectName().toStdString();
        return Panel0();
    }
    sim::Bytes LastRequest() const
    {
        const auto requests = line.Requests();
        // Empty when no request has been sent yet.
        return requests.empty() ? sim::Bytes{} : requests.back().bytes;
    }
    // The data bytes of the last request.
    sim::Bytes LastData() const
    {
        const sim::Bytes frame = LastRequest();
        // Drops the first four bytes and the last one: for 5A 07 07 6D 01 00 A6 it gives 01 00,
        // and a frame under 5 bytes gives nothing.
        return frame.size() < 5 ? sim::Bytes{} : sim::Bytes(frame.begin() + 4, frame.end() - 1);
    }

    std::unique_ptr<testsupport::ProgramWindows> windows;
    sim::SimLine line{sim::Protocol::Pvyr};
    sim::SimAdapter *adapter = nullptr;
    QStringList boxes;
    int boxAnswer = tk::mrYes;
};

// ---- Adapter ----

class AdapterSim : public BenchSim {
protected:
    void SetUp() override
    {
        sim::AdapterState a;
        // The same address 7 on the simulated adapter and in the configuration window.
        a.address = 7;
        Start(sim::MeterState::Of(sim::Family::Mc), a);
        Frm_IrDA_Cfg->SpEdit_Addr->setValue(7);   // the adapter box stays unticked
        w = Frm_IR_Adapter;
    }
    TFrm_IR_Adapter *w = nullptr;
};

TEST_F(AdapterSim, ModeWrittenIsWhatTheNextReadShows)
{
    EXPECT_FALSE(Frm_IrDA_Cfg->ChBox_IrDA->isChecked());
    EXPECT_EQ(w->SpEdit_Addr->value(), 7);
    w->ChBox_PulsesMode->setChecked(true);
    w->CmBox_PulsesVal->setCurrentIndex(3);
    EXPECT_EQ(Press(w->Btn_Write), Ok);
    // Writing sends one frame, leaves command mode off and pulse mode on, and stores 100000, the
    // value of item 3.
    EXPECT_EQ(LastRequest(), Hex("5A 07 0D 64 00 01 000186A0 0000 21"));
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqSingleFrame);
    const sim::AdapterState s = adapter->State();
    EXPECT_FALSE(s.commandMode);
    EXPECT_TRUE(s.pulsesMode);
    EXPECT_EQ(s.pulseValueCode, 100000u);

    // Each value of the list is selected by the value read, so read-then-write sends it back.
    for (const auto &[code, item] : {std::pair{10000u, 0}, {17020u, 1}, {33020u, 2}, {100000u, 3}}) {
        // Each pass sets the adapter's value and command mode, clears the selection so only the
        // read can choose the item, then writes back and expects the same code stored.
        adapter->WithState([code](sim::AdapterState &a) { a.pulseValueCode = code, a.commandMode = true; });
        w->CmBox_PulsesVal->setCurrentIndex(-1);
        EXPECT_EQ(Press(w->Btn_Read), Ok);
        EXPECT_EQ(w->CmBox_PulsesVal->currentIndex(), item);
        EXPECT_TRUE(w->ChBox_Mode->isChecked());
        EXPECT_TRUE(w->ChBox_PulsesMode->isChecked());
        EXPECT_EQ(Press(w->Btn_Write), Ok);
        EXPECT_EQ(adapter->State().pulseValueCode, code);
    }
}

TEST_F(AdapterSim, AValueNoItemShowsIsShownAsTextAndNotWrittenBack)
{
    // 12345 matches no list item, so the box shows the number as text; writing it is refused with
    // a message, sends nothing, and the adapter keeps 12345.
    adapter->WithState([](sim::AdapterState &a) { a.pulseValueCode = 12345; });
    EXPECT_EQ(Press(w->Btn_Read), Ok);
    EXPECT_EQ(w->CmBox_PulsesVal->currentText(), "12,345");
    const std::size_t sent = line.RequestCount();
    w->Btn_Write->click();
    EXPECT_EQ(boxes, QStringList{"Pulses value is out of range"});
    EXPECT_EQ(line.RequestCount(), sent);
    EXPECT_EQ(adapter->State().pulseValueCode, 12345u);
}

TEST_F(AdapterSim, CountersReadAndCleared)
{
    adapter->WithState([](sim::AdapterState &a) {
        // Extremes: the largest 32-bit count and a negative volume, which must come through as
        // 4294967295 and -1,500.
        a.meterPulses = 4294967295u;
        a.meterMicrolitres = -1500000;
        a.refPulses1 = 4294967295u;
        a.refPulses2 = 12;
    });
    EXPECT_EQ(Press(w->Btn_HMP_Read), Ok);
    EXPECT_EQ(w->Pnl_HM_Pulses->text(), "4294967295");
    EXPECT_EQ(w->Pnl_HM_Value->text(), "-1,500");
    EXPECT_EQ(Press(w->Btn_EtP_Read), Ok);
    EXPECT_EQ(w->Pnl_Et04_Pulses->text(), "4294967295");
    EXPECT_EQ(w->Pnl_Et15_Pulses->text(), "12");

    // Set to idle beforehand so the final check shows reads and clears leave it unchanged.
    Frm_HM_Log->RequestKind = ReqIdle;
    EXPECT_EQ(Press(w->Btn_HMcnt_Clear), Ok);
    EXPECT_EQ(LastRequest(), Hex("5A 07 07 6D 01 00 A6"));
    // Clearing the meter's counter leaves the reference counters untouched; the second clear
    // zeroes only the second reference counter.
    EXPECT_EQ(adapter->State().meterPulses, 0u);
    EXPECT_EQ(adapter->State().refPulses1, 4294967295u);
    EXPECT_EQ(Press(w->Btn_ETcnt_Clear), Ok);
    EXPECT_EQ(LastData(), Hex("00 01"));
    EXPECT_EQ(adapter->State().refPulses2, 0u);
    // Reads and clears leave the exchange's kind as it was.
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
}

TEST_F(AdapterSim, SerialNumberWrittenIsWhatTheInformationShows)
{
    w->Edit_SN->setText(QStringLiteral("100"));
    EXPECT_EQ(Press(w->Btn_SN_Write), Ok);
    // 100 goes out as the four bytes 00 00 00 64, and the configuration window's read shows it
    // grouped as 00 000 100.
    EXPECT_EQ(LastData(), Hex("00000064"));
    EXPECT_EQ(Press(Frm_IrDA_Cfg->Btn_Read), Ok);
    EXPECT_EQ(Frm_IrDA_Cfg->Pnl_SerialNum->text(), "00 000 100");

    const std::size_t sent = line.RequestCount();
    // Nine digits, a negative number and a value beyond 32 bits are each refused with a message
    // and no frame.
    for (const char *refused : {"100000000", "-1", "4294967396"}) {
        w->Edit_SN->setText(QString::fromLatin1(refused));
        w->Btn_SN_Write->click();
    }
    EXPECT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes.value(0), "Serial is out of range");
    EXPECT_EQ(line.RequestCount(), sent);
}

// ---- eFuse ----

class EFuseSim : public BenchSim {
protected:
    void SetUp() override
    {
        sim::MeterState s = sim::MeterState::Of(sim::Family::Us);
        // The value the meter holds, which every successful read must show whatever password was
        // sent.
        s.bench.efuse.value = 0xCAFE0001;
        Start(s);
        w = Frm_eFuse_Blw;
    }
    TFrm_eFuse_Blw *w = nullptr;
};

TEST_F(EFuseSim, ReadAndBlowAfterTheUsersYes)
{
    // A lower-case password is accepted and sent as the bytes 01 23 AB CD.
    w->Edit_Psw->setText(QStringLiteral("0123abcd"));
    EXPECT_EQ(Press(w->Btn_Read), Ok);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(w->Pnl_eFuse->text(), "CAFE0001");
    // The last byte is taken from the request itself, so only the bytes before it are checked.
    EXPECT_EQ(LastRequest(), Hex("5A 00 0A 4E 01 0123ABCD") + std::vector<std::uint8_t>{LastRequest().back()});

    // Blowing asks first; with the default Yes it is sent, the panel shows the new value, and the
    // meter records it as the second operation after the read.
    EXPECT_EQ(Press(w->Btn_Blown), Ok);
    EXPECT_EQ(boxes, QStringList{"Blown eFuse with value 0123ABCD?"});
    EXPECT_EQ(w->Pnl_eFuse->text(), "0123ABCD");
    const auto ops = line.State().bench.efuse.operations;
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1], std::make_pair(std::uint8_t(2), 0x0123ABCDu));
}

TEST_F(EFuseSim, ANoOrAValueNotOfEightHexDigitsSendsNothing)
{
    // Every question is answered No, so the three actions ask and then send nothing.
    boxAnswer = tk::mrNo;
    w->Edit_Psw->setText(QStringLiteral("0123ABCD"));
    w->Pnl_eFuse->setText(QStringLiteral("old"));
    for (QPushButton *b : {w->Btn_Blown, w->Btn_reBlown, w->Btn_reStore})
        b->click();
    EXPECT_EQ(boxes, (QStringList{"Blown eFuse with value 0123ABCD?", "reBlown eFuse with value 0123ABCD?",
                                  "reStore eFuse with value 0123ABCD?"}));
    boxes.clear();
    // Blowing, re-blowing and restoring cannot be undone: a value that is not exactly eight hex
    // digits is refused before the question.
    int refusals = 0;
    // 4 values times 3 buttons give 12 refusals, each with the same message and no question.
    for (const char *bad : {"0123ABC", "0123ABCDE", "0123ABCG", ""}) {
        w->Edit_Psw->setText(QString::fromLatin1(bad));
        for (QPushButton *b : {w->Btn_Blown, w->Btn_reBlown, w->Btn_reStore}) {
            b->click();
            ++refusals;
        }
    }
    EXPECT_EQ(boxes.size(), refusals);
    boxes.removeDuplicates();
    EXPECT_EQ(boxes, QStringList{"Password must be 8 hex digits"});
    EXPECT_EQ(line.RequestCount(), 0u);
    // The panel was set to old and only these clicks touched it, so a declined or refused action
    // leaves it empty.
    EXPECT_EQ(w->Pnl_eFuse->text(), "");
}

TEST_F(EFuseSim, AReadOfAnyValueIsSentAndShowsTheAnswer)
{
    // A read needs no valid password: each value is sent as the data column shows, the meter
    // records what it received, and the panel still shows the meter's value.
    const struct {
        const char *value;
        const char *data;
        std::uint32_t received;
    } cases[] = {
        {"", "01 00000000", 0},
        {"0123ABC", "01 00000000", 0},
        {"0A1B2C3D99", "01 0A1B2C3D", 0x0A1B2C3D},
        {"0123ABCG", "01 0123ABC0", 0x0123ABC0},
    };
    std::vector<std::pair<std::uint8_t, std::uint32_t>> sent;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        w->Edit_Psw->setText(QString::fromLatin1(c.value));
        w->Pnl_eFuse->setText(QStringLiteral("old"));
        EXPECT_EQ(Press(w->Btn_Read), Ok);
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_EQ(LastData(), Hex(c.data));
        EXPECT_EQ(w->Pnl_eFuse->text(), "CAFE0001");
        // Operation 1 with the value the meter received, compared with its whole record at the
        // end.
        sent.emplace_back(std::uint8_t(1), c.received);
    }
    EXPECT_EQ(line.State().bench.efuse.operations, sent);
}

TEST_F(EFuseSim, ErrorAndUnknownAnswers)
{
    w->Edit_Psw->setText(QStringLiteral("00000000"));
    // With an error code set, the panel shows it as Error 5.
    line.WithState([](sim::MeterState &s) { s.bench.efuse.errorCode = 5; });
    EXPECT_EQ(Press(w->Btn_Read), Ok);
    EXPECT_EQ(w->Pnl_eFuse->text(), "Error 5");
    line.Meter().WithHandlers([](sim::HandlerTables &t) {
        // Replaces the meter's handler for this command with one whose answer starts with 9, which
        // the window shows as Unknown command.
        t.pvyr[0x4E].handle = [](sim::MeterState &, const sim::pvyr::Request &r) {
            const std::uint8_t a[] = {9, 0, 0, 0, 0};
            return sim::pvyr::Answer(r, a);
        };
    });
    EXPECT_EQ(Press(w->Btn_Read), Ok);
    EXPECT_EQ(w->Pnl_eFuse->text(), "Unknown command");
    // A status answer leaves the panel empty.
    line.Meter().WithHandlers([](sim::HandlerTables &t) { t.pvyr.erase(0x4E); });
    // Without a handler the meter gives a status answer, and Press returns the exchange-error
    // text.
    EXPECT_EQ(Press(w->Btn_Read), "Извините, ошибка обмена. Теплосчетчик получил сообщение с неверным кодом команды.");
    EXPECT_EQ(w->Pnl_eFuse->text(), "");
}

// ---- Flow test ----

class FlowSim : public BenchSim {
protected:
    // Builds an Mc meter with the given firmware version, lets the caller adjust its stream before
    // the line starts, then opens the windows.
    void StartFlow(qint32 fw, const std::function<void(sim::FlowStreamState &)> &stream = {})
    {
        sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
        s.identity.fwVersion = fw;
        if (stream)
            stream(s.bench.stream);
        Start(s);
        w = Frm_Flow;
    }
    // The test calls the reader's ticks itself.
    static void Tick() { Frm_HM_Log->Timer_ADC_TestTimer(); }
    static bool Queued(int bytes)
    {
        // True once at least bytes are queued in the port, waiting at most 3 seconds.
        return WaitUntil([bytes] { return Frm_HM_Log->SerialPort->InputCount() >= bytes; }, 3000);
    }
    static sim::Bytes OlderRecord(unsigned counter)
    {
        // A 10-byte record starting 5A A5: counter bits 14-15, 12-13, 10-11 and 8-9 go into the
        // top two bits of bytes 2, 4, 6 and 7, and the low 8 bits into byte 8; 0xFFF0 gives C0 in
        // each of the four and F0 in byte 8.
        return {0x5A, 0xA5, std::uint8_t((counter >> 14 & 3) << 6), 0, std::uint8_t((counter >> 12 & 3) << 6), 0,
                std::uint8_t((counter >> 10 & 3) << 6), std::uint8_t((counter >> 8 & 3) << 6), std::uint8_t(counter), 0};
    }
    // Takes column then row, the order SetCells uses, and hands them to AccessibleCell the other
    // way round.
    QString Cell(int col, int row) const { return testsupport::AccessibleCell(w->StrGrid_FlowTest, row, col); }
    TFrm_Flow *w = nullptr;
};

TEST_F(FlowSim, StartRefusesAMaximumIndexTheFrameCannotCarry)
{
    StartFlow(0x901);
    // Both values are refused with a message before anything is sent, and the test stays inactive.
    for (const char *index : {"70000", "-1"}) {
        w->Edit_MaxIndex->setText(QString::fromLatin1(index));
        w->Btn_FlowTest->click();
    }
    EXPECT_EQ(boxes, (QStringList{"Max index is out of range", "Max index is out of range"}));
    EXPECT_EQ(line.RequestCount(), 0u);
    EXPECT_EQ(w->FlowTestActive, 0);
    EXPECT_EQ(w->Btn_FlowTest->text(), "Start flow test");
}

TEST_F(FlowSim, RecordsSplitAcrossTicksAndTheEndAfterFourEmptyTicks)
{
    StartFlow(0x5DC);
    TFrm_HM_Log *m = Frm_HM_Log;
    w->Edit_MaxIndex->setText(QStringLiteral("0"));
    w->SpEdit_ADCPeriod->setValue(3);
    w->Btn_FlowTest->click();
    // The timer is stopped so the test's own Tick calls are the only reads.
    m->Timer_ADC_Test->SetEnabled(false);
    ASSERT_TRUE(WaitUntil([this] { return line.RequestCount() == 1; }, 3000));
    // The start frame is 10 bytes long.
    EXPECT_EQ(LastData(), Hex("21 0000 0062"));
    EXPECT_EQ(LastRequest().size(), 10u);
    EXPECT_EQ(w->FlowTestActive, 1);
    EXPECT_EQ(w->Btn_FlowTest->text(), "Stop flow test");
    EXPECT_EQ(w->Pnl_VolFlowTest->text(), "Flow test is execute");

    // The start's status answer, which the receive handler leaves alone, is read by the tick.
    ASSERT_TRUE(Queued(6));
    // Panel 0 is still empty after 50 ms, since the receive handler leaves the answer for the
    // tick.
    QTest::qWait(50);
    EXPECT_EQ(Panel0(), "");
    Tick();
    EXPECT_EQ(Panel0(), Ok);
    EXPECT_FALSE(m->ExTOTimer->Enabled());

    // 25 bytes: two rows; the third record's end comes with the next tick.
    const sim::Bytes records = OlderRecord(0xFFF0) + OlderRecord(0xFFFB) + OlderRecord(0x0002);
    // Two full records and half of the third: FlowRow 3 means rows 1 and 2 are filled, and the
    // index shows 2 until the other 5 bytes arrive.
    line.Send(sim::Bytes(records.begin(), records.begin() + 25));
    ASSERT_TRUE(Queued(25));
    Tick();
    EXPECT_EQ(w->FlowRow, 3);
    EXPECT_EQ(w->Pnl_IndexFlowTest->text(), "2");
    line.Send(sim::Bytes(records.begin() + 25, records.end()));
    ASSERT_TRUE(Queued(5));
    Tick();
    EXPECT_EQ(w->FlowRow, 4);
    // 0x0002 follows 0xFFFB, so FlowTestWrap of 0x10000 is added: 0x10002 is 65538, after 65520
    // and 65531.
    EXPECT_EQ(Cell(9, 1), "65,520");
    EXPECT_EQ(Cell(9, 2), "65,531");
    EXPECT_EQ(Cell(9, 3), "65,538");
    EXPECT_EQ(m->FlowTestWrap, 0x10000);

    // Data between empty ticks starts their count afresh; the fourth in a row ends the test.
    Tick(), Tick(), Tick();
    // Three empty ticks, then a record: the count starts again, so three more empty ticks keep the
    // test running and the fourth ends it.
    line.Send(OlderRecord(0x0010));
    ASSERT_TRUE(Queued(10));
    Tick();
    EXPECT_EQ(w->FlowRow, 5);
    Tick(), Tick(), Tick();
    EXPECT_EQ(w->FlowTestActive, 1);
    Tick();
    EXPECT_EQ(w->FlowTestActive, 0);
    EXPECT_EQ(w->Btn_FlowTest->text(), "Start flow test");
    EXPECT_EQ(w->Pnl_VolFlowTest->text(), "Flow test is not execute");
    EXPECT_FALSE(m->Timer_ADC_Test->Enabled());

    // The port is the exchange's again.
    EXPECT_EQ(Press(m->Btn_ReadDevType), Ok);
}

TEST_F(FlowSim, StopIsAnsweredThoughRecordsAreStillOnTheirWay)
{
    // The meter sends 3 more records after the stop, and the stop's answer must still be found
    // among them.
    StartFlow(0x901, [](sim::FlowStreamState &f) { f.tailOnStop = 3; });
    w->Btn_FlowTest->click();
    ASSERT_TRUE(WaitUntil([this] { return w->FlowRow > 3; }, 5000));
    EXPECT_EQ(Press(w->Btn_FlowTest), Ok);
    EXPECT_EQ(LastData(), Hex("02 00000000"));
    EXPECT_FALSE(line.State().bench.stream.running);
    EXPECT_EQ(w->FlowTestActive, 0);
    // A following exchange succeeds, so the trailing records leave the port usable.
    EXPECT_EQ(Press(w->Btn_BR_Write), Ok);
}

TEST_F(FlowSim, BaudRateOfTheStream)
{
    StartFlow(0x901);
    // 57600 is selected at the start; writing item 3 sets the meter's service rate to 3 in a
    // single-frame exchange.
    EXPECT_EQ(w->CmBox_BR_Special->currentText(), "57600");
    w->CmBox_BR_Special->setCurrentIndex(3);
    EXPECT_EQ(Press(w->Btn_BR_Write), Ok);
    EXPECT_EQ(LastRequest(), Hex("5A 00 09 4D 04 50 00 03 04"));
    EXPECT_EQ(line.State().bench.stream.serviceBaud, 3);
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqSingleFrame);
}

// One run in real time: the meter streams 20 records, one of them split by a pause longer than
// a tick, ends, and the reader gives the port back after its fourth empty tick.
TEST_F(FlowSim, AStreamInRealTime)
{
    StartFlow(0x5DD, [](sim::FlowStreamState &f) {
        // Every record carries the same data, so the sampled rows must show the same cells
        // wherever the pause fell.
        f.data = {0xC1, 0x02, 0x7F, 0x04, 0x85, 0x86, 0x80, 0x87};
        f.splitRecord = 5;
    });
    w->Edit_MaxIndex->setText(QStringLiteral("20"));
    w->SpEdit_ADCPeriod->setValue(50);
    w->Btn_FlowTest->click();
    ASSERT_TRUE(WaitUntil([this] { return w->FlowTestActive == 0; }, 15000));
    EXPECT_EQ(Panel0(), Ok);
    // 20 records fill rows 1 to 20, so the next row is 21.
    EXPECT_EQ(w->FlowRow, 21);
    for (int row : {1, 6, 20}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(0, row), "258");
        EXPECT_EQ(Cell(7, row), "13");
        EXPECT_EQ(Cell(6, row), "");
    }
    EXPECT_EQ(Press(Frm_HM_Log->Btn_ReadDevType), Ok);
}

TEST_F(FlowSim, ExportForms)
{
    StartFlow(0x901);
    tk::StringGrid *grid = w->StrGrid_FlowTest;
    grid->SetRowCount(3);
    // Two rows of ten columns, written from row 1 on.
    const char *rows[2][10] = {{"100", "5", "7", "200", "6", "8", "", "1", "2", "1,500"},
                               {"101", "0", "0", "201", "0", "0", "3", "13", "0", ""}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 10; ++c)
            grid->SetCells(c, r + 1, QString::fromLatin1(rows[r][c]));
    // Rows 1 and 2 hold data, so FlowRow 3 is the next free row.
    w->FlowRow = 3;
    const QString dir = windows->Dir().absolutePath();
    QString chosen;
    // The dialog must come up with no filter and no file name; the answer names chosen in the
    // windows' directory.
    tk::SetFileDialogHook([&](const tk::FileDialogRequest &r) -> std::optional<tk::FileDialogResult> {
        EXPECT_TRUE(r.filter.isEmpty());
        EXPECT_TRUE(r.fileName.isEmpty());
        return tk::FileDialogResult{dir + u'/' + chosen, 1};
    });
    const auto save = [&](const char *name, bool reduced, bool shift) {
        chosen = QString::fromLatin1(name);
        w->ChBox_File->setChecked(reduced);
        w->ChBox_Shift->setChecked(shift);
        w->Btn_SaveClick();
        // A name without a dot is saved with .csv added.
        QFile file(dir + u'/' + chosen + (chosen.contains(QLatin1String(".")) ? QString() : QStringLiteral(".csv")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    // Full form: all ten columns separated by semicolons, each line ended by CR LF; the shift box
    // changes nothing here.
    EXPECT_EQ(save("full", false, true), "100;5;7;200;6;8;;1;2;1,500\r\n101;0;0;201;0;0;3;13;0;\r\n");
    EXPECT_EQ(Panel0(), "Данные сохранены в файл " + dir + "/full.csv");
    // The reduced form keeps columns 0, 1, 3, 4, 7, 8 and 9.
    EXPECT_EQ(save("reduced.csv", true, false), "100;5;200;6;1;2;1,500\r\n101;0;201;0;13;0;\r\n");
    // With shift, kept columns 1, 4 and 8 gain 470, 480 and 500: 5 becomes 475, 6 becomes 486, 2
    // becomes 502.
    EXPECT_EQ(save("shifted.csv", true, true), "100;475;200;486;1;502;1,500\r\n101;470;201;480;13;500;\r\n");
    // A .txt name gives tabs instead of semicolons.
    EXPECT_EQ(save("tab.txt", true, false), "100\t5\t200\t6\t1\t2\t1,500\r\n101\t0\t201\t0\t13\t0\t\r\n");
    // With FlowRow 1 no row holds data, so the file is empty.
    w->FlowRow = 1;
    EXPECT_EQ(save("empty.csv", false, false), "");
    tk::SetFileDialogHook(nullptr);
}

} // namespace
