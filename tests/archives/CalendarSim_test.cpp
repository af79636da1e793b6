// The calendar-log window reading the simulated meter's archives over a pseudo-terminal: the
// blocks asked in their order and pace, the texts the user sees, the rows, stops, faults, a
// late answer after a new read, and clearing a log under password.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <set>

#include "AccessibleTable.h"
#include "../config/TestWindows.h"
#include "Application.h"
#include "Password.h"
#include "LogRecords.h"
#include "SimLine.h"
#include "StringGrid.h"

using namespace testwin;
using namespace std::chrono_literals;
using testsupport::WaitUntil;

namespace {

// The receive handler's success text. It also shows between blocks, which the watch timer catches.
const QString Ok = QStringLiteral("Обмен успешно завершен.");
const QString Stopped = QStringLiteral("Процесс чтения журнала прерван пользователем.");

QString Panel0() { return Frm_HM_Log->StatusBar->PanelText(0); }

// What a wait for an outcome may take on a loaded machine; it ends as soon as the outcome shows.
constexpr int WaitLimit = 30000;

// Four time-stamped records of the hour (or any) log, the first at `hour` hours after 01.03.2024.
sim::Bytes Records(int hour, int count = 4)
{
    sim::Bytes block;
    // There are always four records. Those with an index at or past `count` are all 0xFF, so
    // Records(8, 1) is one record followed by three erased ones.
    for (int i = 0; i < 4; ++i) {
        sim::McRecord r;
        // Each record is one hour after the one before; Records(4) stamps 04:00 to 07:00.
        r.time = 1709251200 + std::int64_t(hour + i) * 3600;
        // q is 1000 plus the hour, so a row can be told by its value; hour 15 gives 1015, shown as
        // "1.015".
        r.q = 1000 + std::uint32_t(hour + i);
        r.normal = 60;
        // Every archive is encoded with the hour layout of firmware 0x901, the firmware SetUp
        // gives both sides.
        const sim::Bytes one = i < count ? r.Encode(sim::Archives::kHour, 0x901) : sim::Bytes(32, 0xFF);
        block.insert(block.end(), one.begin(), one.end());
    }
    return block;
}

class CalendarSim : public ::testing::Test {
protected:
    // With version 9.21.051 the layout tests find the service buttons hidden. The subclasses pass
    // other versions.
    explicit CalendarSim(const QString &version = QStringLiteral("9.21.051")) : windows(version) {}

    void SetUp() override
    {
        tk::SetDecimalSeparator(u'.');
        ResetExchange();
        // The program is told Mc at 0x901, which matches the meter added next.
        Frm_HM_Log->DeviceFamily = FamilyMc;
        Frm_HM_Log->FwVersion = 0x901;
        line.AddMeter(sim::MeterState::Of(sim::Family::Mc));
        line.Start();
        // The program's port opens the pseudo-terminal end that line.Start created. The ASSERT
        // stops the test if the port cannot connect.
        Frm_HM_Log->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
        Frm_HM_Log->SerialPort->Open();
        ASSERT_TRUE(Frm_HM_Log->SerialPort->Connected());
        // Every text panel 0 shows, in order, as the user would have seen it.
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (texts.empty() || texts.back() != Panel0())
                texts.push_back(Panel0());
        });
        // Polling every 5 ms catches texts that show only briefly, such as Ok between blocks. A
        // text is recorded only when it differs from the last one.
        watch.start(5);
    }
    void TearDown() override
    {
        watch.stop();
        ResetExchange();
        Frm_HM_Log->ExTOTimer->SetEnabled(false);
        Frm_HM_Log->SerialPort->Close();
        line.Stop();
        tk::SetDecimalSeparator(QChar());
    }

    // Block numbers asked, in order.
    std::vector<int> Blocks() const
    {
        std::vector<int> blocks;
        for (const auto &r : line.Requests())
            if (r.bytes.size() >= 7 && r.bytes[3] == 0x10)
                blocks.push_back(r.bytes.size() == 8 ? r.bytes[5] << 8 | r.bytes[6] : r.bytes[5]);
        return blocks;
    }
    // The pause before each request from the one before. The meter stamps a request when it
    // has read it, which a busy machine may delay by a few milliseconds.
    static constexpr std::chrono::milliseconds StampJitter{50};
    // Each request is compared with the one before it. `from` lets a caller leave out the first
    // gaps.
    void ExpectPausesAtLeast(std::chrono::milliseconds pause, std::size_t from = 1) const
    {
        const auto requests = line.Requests();
        for (std::size_t i = from; i < requests.size(); ++i)
            EXPECT_GE(requests[i].at - requests[i - 1].at, pause - StampJitter) << "request " << i;
    }
    bool Seen(const QString &text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }

    ProgramWindows windows;
    // The line speaks the Pvyr protocol; Requests and Writes record each request and answer with
    // its time.
    sim::SimLine line{sim::Protocol::Pvyr};
    QTimer watch;
    std::vector<QString> texts;
};

} // namespace

TEST_F(CalendarSim, AnEmptyHourLogIsProbedAtThreeBlocks)
{
    Frm_CalendarLog->Btn_HourLogRead->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Журнал пуст. Чтение журнала завершено."; }, WaitLimit)) << Panel0().toStdString();
    // An empty hour log is asked only at blocks 1, 32 and 64, at least 500 ms apart.
    EXPECT_EQ(Blocks(), (std::vector<int>{1, 32, 64}));
    ExpectPausesAtLeast(500ms);
    EXPECT_EQ(Frm_CalendarLog->Gauge_HourLog->value(), 100);
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 0);
    // WaitUntil returning false shows that no fourth request came within 700 ms, longer than the
    // 500 ms pace.
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 3; }, 700));
}

TEST_F(CalendarSim, RecordsThenEmptyBlocksEndTheLogAndARowCanBeChosen)
{
    line.WithState([](sim::MeterState &s) {
        // Blocks 1 to 3 hold Records(4), Records(8) and Records(12), so hours 4 to 15 fill 12
        // rows.
        for (int b = 1; b <= 3; ++b)
            s.archives.blocks[sim::Archives::kHour][b] = Records(4 * b);
    });
    Frm_CalendarLog->Btn_HourLogRead->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Последующие записи журнала пусты. Чтение журнала завершено."; }, WaitLimit))
        << Panel0().toStdString();
    // Block 4 is empty, so blocks 32 and 64 are probed before the "later records empty" end.
    EXPECT_EQ(Blocks(), (std::vector<int>{1, 2, 3, 4, 32, 64}));
    EXPECT_TRUE(Seen(Ok));   // what the panel shows while blocks come in
    tk::StringGrid *grid = Frm_CalendarLog->StrGrid_Hour;
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 12);
    // AccessibleCell takes the row before the column, unlike Cells(col, row). (1, 0) is row 1's
    // date, the first record of Records(4).
    EXPECT_EQ(testsupport::AccessibleCell(grid, 1, 0), "01.03.2024 04:00:00");
    // Row 12 holds hour 15, whose q of 1015 shows as "1.015".
    EXPECT_EQ(testsupport::AccessibleCell(grid, 12, 1), "1.015");
    EXPECT_EQ(grid->Cells(7, 12), "0");
    EXPECT_EQ(grid->Cells(0, 13), "");
    EXPECT_EQ(Frm_CalendarLog->Gauge_HourLog->value(), 100);

    // The click goes to column 1, row 5.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 5).center());
    EXPECT_EQ(Frm_CalendarLog->SelectedRow, 5);
    EXPECT_EQ(Frm_CalendarLog->Lbl_HourSelect->text(), "Выбрана строка 5 из часового журнала");
}

TEST_F(CalendarSim, AFullYearLogIsReadToItsLastBlock)
{
    // With `endless` set, every year block is answered with records, so the read runs to the
    // limit.
    line.WithState([](sim::MeterState &s) { s.archives.endless = true; });
    Frm_CalendarLog->Btn_YearLogRead->click();
    // The pace is checked elsewhere: here each due block is asked at once.
    const auto hurry = [] {
        TFrm_HM_Log *m = Frm_HM_Log;
        if (m->RequestKind == ReqArchiveBlockDue && m->ExTimer->Enabled())
            m->ExTimerTimer();
        return Frm_CalendarLog->Gauge_YearLog->value() == 100 && m->RequestKind == ReqArchiveBlockSent
               && !m->ExTOTimer->Enabled();
    };
    ASSERT_TRUE(WaitUntil(hurry, 30000)) << Panel0().toStdString();
    const auto blocks = Blocks();
    // 63 blocks, 1 to 63, give 63 × 4 = 252 rows. The table keeps 257 rows, so row 253 stays
    // empty.
    ASSERT_EQ(blocks.size(), 63u);
    EXPECT_EQ(blocks.front(), 1);
    EXPECT_EQ(blocks.back(), 63);
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 252);
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Year->RowCount(), 257);
    EXPECT_NE(Frm_CalendarLog->StrGrid_Year->Cells(0, 252), "");
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Year->Cells(0, 253), "");
    // The last block's "read in full" gives way to the receive handler's success text.
    EXPECT_EQ(Panel0(), Ok);
}

TEST_F(CalendarSim, FiveSilentAttemptsSkipTheBlockAndLeaveEightRows)
{
    line.WithState([](sim::MeterState &s) {
        s.archives.blocks[sim::Archives::kDay][1] = Records(0);
        s.archives.blocks[sim::Archives::kDay][2] = Records(4);   // never heard
        s.archives.blocks[sim::Archives::kDay][3] = Records(8, 1);
        // Block 2 is silent for five attempts.
        s.archives.faults[{sim::Archives::kDay, 2}] = {sim::BlockFault::Silence, 5};
    });
    Frm_CalendarLog->Btn_DayLogRead->click();
    // 13 rows are expected: block 1 fills rows 1 to 4, the skipped block 2 leaves rows 5 to 12
    // empty, and block 3's one record lands on row 13.
    ASSERT_TRUE(WaitUntil([] { return Frm_CalendarLog->LogRowCount >= 13; }, 60000)) << Panel0().toStdString();
    const auto blocks = Blocks();
    ASSERT_GE(blocks.size(), 7u);
    // Block 2 is asked five times, then the read moves on to block 3.
    EXPECT_EQ(std::vector<int>(blocks.begin(), blocks.begin() + 7), (std::vector<int>{1, 2, 2, 2, 2, 2, 3}));
    // The fifth time-out's text ("... 4") gives way to the skip's in the same handler.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Seen("Извините, ошибка связи. Теплосчетчик не отвечает.  " + QString::number(i))) << i;
    EXPECT_TRUE(Seen("Переход на следующий блок 3."));
    const auto requests = line.Requests();
    // Requests 1 to 5 are the five asks of block 2, so each gap checked in this loop lies between
    // two of them.
    for (std::size_t i = 2; i <= 5; ++i)
        EXPECT_GE(requests[i].at - requests[i - 1].at, 2500ms - StampJitter) << i;   // time-out 1000 + repeat 1500
    EXPECT_GE(requests[6].at - requests[5].at, 3500ms - StampJitter);                // time-out 1000 + skip 2500
    tk::StringGrid *grid = Frm_CalendarLog->StrGrid_Day;
    EXPECT_EQ(grid->Cells(0, 4), "01.03.2024 03:00:00");
    EXPECT_EQ(grid->Cells(0, 5), "");
    EXPECT_EQ(grid->Cells(0, 12), "");
    // Records(8, 1) stamps hour 8 on row 13.
    EXPECT_EQ(grid->Cells(0, 13), "01.03.2024 08:00:00");
}

TEST_F(CalendarSim, StopWhileDueWhileAwaitedAndDuringARepeat)
{
    // While due: the block still goes out, then the read ends.
    Frm_CalendarLog->Btn_MonthLogRead->click();
    // The stop comes right after the click, while block 1 is still due and not yet sent.
    Frm_CalendarLog->Btn_MonthAbort->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Stopped; }, WaitLimit)) << Panel0().toStdString();
    // The stop text follows the send at once; the meter hears the block, and its empty answer
    // is taken, a moment later.
    ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() == 1 && Frm_HM_Log->LogBlock == 32; }, WaitLimit));
    EXPECT_EQ(Blocks(), (std::vector<int>{1}));
    EXPECT_EQ(Panel0(), Stopped);
    // An ended read leaves the gauge at 100.
    EXPECT_EQ(Frm_CalendarLog->Gauge_MonthLog->value(), 100);

    // While awaited: the answer's rows are still added.
    line.ClearRecords();
    line.WithState([](sim::MeterState &s) {
        s.archives.blocks[sim::Archives::kMonth][1] = Records(0, 2);
        // The Late fault delays block 1's answer, so the stop lands while that answer is awaited.
        s.archives.faults[{sim::Archives::kMonth, 1}] = {sim::BlockFault::Late, 1, 3, 48, 300};
    });
    Frm_CalendarLog->Btn_MonthLogRead->click();
    ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() == 1; }, WaitLimit));
    Frm_CalendarLog->Btn_MonthAbort->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Stopped; }, WaitLimit)) << Panel0().toStdString();
    // Records(0, 2) gives two rows, taken even though the stop came first.
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 2);
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 700));

    // During a repeat wait: the repeat is sent and ends the read.
    line.ClearRecords();
    line.WithState([](sim::MeterState &s) {
        // Block 1 is never answered, so the read goes into repeat waits.
        s.archives.faults[{sim::Archives::kMonth, 1}] = {sim::BlockFault::Silence, -1};
    });
    Frm_CalendarLog->Btn_MonthLogRead->click();
    // After the first time-out text, ending in "0", the read is waiting to repeat.
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Извините, ошибка связи. Теплосчетчик не отвечает.  0"; }, WaitLimit));
    Frm_CalendarLog->Btn_MonthAbort->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Stopped; }, WaitLimit)) << Panel0().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() == 2; }, WaitLimit));
    EXPECT_EQ(Blocks(), (std::vector<int>{1, 1}));
    // The repeat still goes out, both requests are for block 1, and nothing follows for 1.5 s.
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 2; }, 1500));
}

TEST_F(CalendarSim, AMeterWithoutALayoutIsAskedOnce)
{
    // Meter and program agree on Us at 0x113, which has no layout: one answer, Ok, and no rows.
    line.WithState([](sim::MeterState &s) {
        s.identity.family = sim::Family::Us;
        s.identity.fwVersion = 0x113;
    });
    Frm_HM_Log->DeviceFamily = FamilyUs;
    Frm_HM_Log->FwVersion = 0x113;
    Frm_CalendarLog->Btn_HourLogRead->click();
    // Writes().size() == 1 means the meter answered once.
    ASSERT_TRUE(WaitUntil([&] { return line.Writes().size() == 1 && Panel0() == Ok; }, WaitLimit)) << Panel0().toStdString();
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 1000));
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 0);
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Hour->Cells(0, 1), "");
}

TEST_F(CalendarSim, ALateAnswerAfterANewReadStartIsNotTaken)
{
    line.WithState([](sim::MeterState &s) {
        s.archives.blocks[sim::Archives::kHour][1] = Records(0);
        // The hour log's block 1 is answered late.
        s.archives.faults[{sim::Archives::kHour, 1}] = {sim::BlockFault::Late, 1, 3, 48, 250};
        s.archives.blocks[sim::Archives::kDay][1] = Records(100, 1);
    });
    Frm_CalendarLog->Btn_HourLogRead->click();
    ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() == 1; }, WaitLimit));
    // A day read starts while the hour answer is still awaited.
    Frm_CalendarLog->Btn_DayLogRead->click();
    ASSERT_TRUE(WaitUntil([&] { return line.Writes().size() >= 2; }, WaitLimit));
    // Wait until the day read has taken its one block-1 row and moved to block 32.
    ASSERT_TRUE(WaitUntil([] { return Frm_CalendarLog->LogRowCount == 1 && Frm_HM_Log->LogBlock == 32; }, WaitLimit));
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Hour->Cells(0, 1), "");
    // Records(100, 1) is 100 hours after 01.03 00:00, that is 4 days and 4 hours, so "05.03.2024
    // 04:00:00".
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Day->Cells(0, 1), "05.03.2024 04:00:00");
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Day->Cells(0, 2), "");
    const auto blocks = Blocks();
    EXPECT_EQ(std::vector<int>(blocks.begin(), blocks.begin() + 2), (std::vector<int>{1, 1}));
    // The second request is the day read's block 1, not a repeat of the hour block.
    EXPECT_EQ(line.Requests()[1].bytes[4], 0x20);   // the day log's block 1
}

TEST_F(CalendarSim, AShortAnswerGivesTheRecordsItHolds)
{
    line.WithState([](sim::MeterState &s) {
        s.archives.blocks[sim::Archives::kHour][1] = Records(0);
        // The Short fault cuts block 1's answer.
        s.archives.faults[{sim::Archives::kHour, 1}] = {sim::BlockFault::Short, 1, 3, 48};
    });
    Frm_CalendarLog->Btn_HourLogRead->click();
    ASSERT_TRUE(WaitUntil([] { return Frm_HM_Log->LogBlock == 2; }, WaitLimit)) << Panel0().toStdString();
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 1);
    // The one row taken shows the date alone.
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Hour->Cells(0, 1), "01.03.2024");
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Hour->Cells(0, 2), "");
    // The stop ends the read before TearDown.
    Frm_CalendarLog->Btn_HourAbort->click();
}

namespace {
class CalendarSimService : public CalendarSim {
protected:
    CalendarSimService() : CalendarSim(QStringLiteral("9.21.052")) {}
    // A password chain takes a few seconds; the limit is for a line that never ends it.
    static constexpr int ChainLimit = 30000;
};
} // namespace

TEST_F(CalendarSimService, ClearingALogRunsThePasswordChain)
{
    line.WithState([](sim::MeterState &s) {
        s.archives.blocks[sim::Archives::kYear][1] = Records(0);
        s.archives.blocks[sim::Archives::kHour][1] = Records(0);
        // Meter and program both use firmware 0x1102.
        s.identity.fwVersion = 0x1102;
    });
    Frm_HM_Log->FwVersion = 0x1102;
    ASSERT_FALSE(Frm_CalendarLog->Btn_YearClear->isHidden());
    // The callback types "8627" into the dialog before it is accepted.
    auto shown = AnswerPassword(tk::mrOk, [] { Frm_Password->Edit_Psw->setText(QStringLiteral("8627")); });
    Frm_CalendarLog->Btn_YearClear->click();
    ASSERT_TRUE(*shown);
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Парольная сессия успешно закрыта."; }, ChainLimit)) << Panel0().toStdString();
    const auto requests = line.Requests();
    // Three requests in order: open session (byte 3 is 0x40), clear, close session (0x40).
    ASSERT_EQ(requests.size(), 3u);
    // The clear is "5A 00 06 33 13" followed by whatever byte 5 the program sent; only that byte
    // is left free.
    EXPECT_EQ(sim::HexText(requests[1].bytes), "5A 00 06 33 13 " + sim::HexText(sim::Bytes{requests[1].bytes[5]}));
    EXPECT_EQ(requests[0].bytes[3], 0x40);
    EXPECT_EQ(requests[2].bytes[3], 0x40);
    // From when the meter began each answer: the program cannot have had it earlier.
    const auto answers = line.Writes();
    // Each next request must come at least 495 ms after the meter began the previous answer.
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_GE(requests[i].at - answers[i - 1].begun, 495ms) << i;
    EXPECT_TRUE(Seen("Парольная сессия успешно открыта."));
    const auto state = line.State();
    // Only the year log is gone; the hour log is kept.
    EXPECT_EQ(state.archives.blocks.count(sim::Archives::kYear), 0u);
    EXPECT_EQ(state.archives.blocks.count(sim::Archives::kHour), 1u);
    // The tables are not touched by a clear.
    EXPECT_EQ(Frm_HM_Log->LogKind, LogYear);
}

TEST_F(CalendarSimService, ClearingWaitsTwoSecondsForItsAnswer)
{
    // The meter is silent only for command 0x33, so the session opens and the clear goes
    // unanswered.
    line.Faults().ForCommand(0x33, sim::Fault::Silence);
    auto shown = AnswerPassword(tk::mrOk, [] { Frm_Password->Edit_Psw->setText(QStringLiteral("8627")); });
    Frm_CalendarLog->Btn_ClearLogs->click();
    ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() == 2; }, ChainLimit));
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Извините, ошибка обмена. Устройство не отвечает."; }, ChainLimit))
        << Panel0().toStdString();
    // Measured from when the meter heard the clear, so a late look at the line cannot shorten it.
    EXPECT_GE(sim::SimLine::Clock::now() - line.Requests()[1].at, 1900ms);
    EXPECT_EQ(line.Requests()[1].bytes[4], 0x03);   // an older meter clears every log at once
}

TEST_F(CalendarSimService, AWrongPasswordSendsNoClear)
{
    line.WithState([](sim::MeterState &s) { s.archives.blocks[sim::Archives::kHour][1] = Records(0); });
    // "1111" is refused by the meter.
    auto shown = AnswerPassword(tk::mrOk, [] { Frm_Password->Edit_Psw->setText(QStringLiteral("1111")); });
    Frm_CalendarLog->Btn_HourClear->click();
    ASSERT_TRUE(WaitUntil(
        [] { return Panel0() == "Извините, ошибка обмена. Передан неверный пароль, выполнение команды невозможно."; },
        ChainLimit))
        << Panel0().toStdString();
    // No clear follows: no second request within 800 ms, and the hour log stays.
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 800));
    EXPECT_EQ(line.Requests()[0].bytes[3], 0x40);
    EXPECT_EQ(line.State().archives.blocks.count(sim::Archives::kHour), 1u);
}

namespace {

constexpr std::int64_t SampleTime = 1709251200 + 10 * 3600;   // 01.03.2024 10:00:00

// The simulated meter as another family and firmware, holding its sample logs.
void BecomeMeter(sim::SimLine &line, int family, int fw)
{
    line.WithState([&](sim::MeterState &s) {
        s.identity.family = family == FamilyUs ? sim::Family::Us : sim::Family::Mc;
        s.identity.fwVersion = std::uint16_t(fw);
        // The old blocks are dropped, and AddSampleRecords fills the sample logs stamped from
        // SampleTime.
        s.archives.blocks.clear();
        sim::AddSampleRecords(s, SampleTime);
    });
    // The program is told the same family and firmware, so its read picks the matching layout.
    Frm_HM_Log->DeviceFamily = family;
    Frm_HM_Log->FwVersion = fw;
}

// Each due block asked at once: the pace is checked elsewhere.
bool Hurry()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    if (m->RequestKind == ReqArchiveBlockDue && m->ExTimer->Enabled())
        m->ExTimerTimer();
    // Returns true once the read is over: block sent and both timers off.
    return m->RequestKind == ReqArchiveBlockSent && !m->ExTOTimer->Enabled() && !m->ExTimer->Enabled();
}

const QString LogEnded = QStringLiteral("Последующие записи журнала пусты. Чтение журнала завершено.");

} // namespace

TEST_F(CalendarSim, EventLogsOfEveryGenerationAreReadAtTheirPace)
{
    const QString alarm = QStringLiteral("Авария: бат. магн. ");
    const struct {
        int family, fw;
        std::vector<int> blocks;
        std::size_t requestLength;
        QString first, second, third;
    } cases[] = {
        // Up to 0x515 the log ends at its block limit, 64, before a second empty group.
        {FamilyMc, 0x510, {1, 2, 32}, 7, "01.03.2024 05:35", "V - Мин; Tвх - КЗ; Tвых - Ok; dT - Ошб; Магн.поле - есть",
         "V - Макс; Tвх - Ok; Tвых - Обр (I); dT - Мин; Магн.поле - было"},
        {FamilyMc, 0x901, {1, 2, 32, 64}, 7, "01.03.2024 05:35:00", "V - Мин; Tвх - КЗ; Tвых - Ok; dT - Ошб; Магн.поле - есть",
         "V - Макс; Tвх - Ok; Tвых - Обр (I); dT - Мин; Магн.поле - было"},
        {FamilyMc, 0x1000, {1, 2, 32, 64}, 8, "01.03.2024 05:35:00", alarm, "Изменение по инт.: парам. имп.вх. "},
        {FamilyMc, 0x1501, {1, 2, 3, 64, 128}, 8, "01.03.2024 05:35:00", alarm, "Изменение по инт.: парам. имп.вх. "},
        {FamilyUs, 0x110, {1, 2, 32, 64}, 8, "01.03.2024 05:35:00", alarm, "Изменение по ИК.инт."},
        {FamilyUs, 0x120, {1, 2, 3, 64, 128}, 8, "01.03.2024 05:35:00", alarm, "Изменение по инт.: парам. имп.вх. "},
    };
    tk::StringGrid *grid = Frm_AlarmLog->StrGrid_Error;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << std::hex << c.fw);
        BecomeMeter(line, c.family, c.fw);
        line.ClearRecords();
        texts.clear();
        Frm_AlarmLog->Btn_ErrorLogRead->click();
        // The read counts as ended when the gauge is 100 and neither timer runs.
        const auto ended = [] {
            TFrm_HM_Log *m = Frm_HM_Log;
            return Frm_AlarmLog->Gauge_ErrorLog->value() == 100 && !m->ExTimer->Enabled() && !m->ExTOTimer->Enabled();
        };
        ASSERT_TRUE(WaitUntil(ended, WaitLimit)) << Panel0().toStdString();
        // The three-block cases end at the block limit with Ok; the others end with LogEnded.
        EXPECT_EQ(Panel0(), c.blocks.size() == 3 ? Ok : LogEnded);
        EXPECT_EQ(Blocks(), c.blocks);
        // Requests are 7 or 8 bytes long by generation, which is why Blocks reads both widths.
        EXPECT_EQ(line.Requests()[0].bytes.size(), c.requestLength);
        EXPECT_EQ(line.Requests()[0].bytes[4], 0x40);
        ExpectPausesAtLeast(500ms);
        // Each generation's sample events give four rows, counted by the calendar window's
        // LogRowCount.
        EXPECT_EQ(Frm_CalendarLog->LogRowCount, 4);
        EXPECT_EQ(grid->Cells(0, 1), c.first);
        EXPECT_EQ(grid->Cells(1, 2), c.second);
        EXPECT_EQ(grid->Cells(1, 3), c.third);
        EXPECT_EQ(grid->Cells(0, 5), "");
    }
}

TEST_F(CalendarSim, WideArchivesOfUsAndNewerMcMeters)
{
    BecomeMeter(line, FamilyUs, 0x118);
    Frm_CalendarLog->Btn_HourLogRead->click();
    // A Us meter at 0x118 reads its hour log, hurried.
    ASSERT_TRUE(WaitUntil(Hurry, 30000)) << Panel0().toStdString();
    EXPECT_EQ(Panel0(), LogEnded);
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 72);
    tk::StringGrid *hour = Frm_CalendarLog->StrGrid_Hour;
    EXPECT_EQ(hour->Cells(0, 72), "01.03.2024 10:00:00");
    EXPECT_EQ(hour->Cells(1, 1), "10000.000");
    EXPECT_EQ(hour->Cells(2, 1), "2500.000");
    EXPECT_EQ(hour->Cells(6, 1), "60");
    EXPECT_EQ(hour->Cells(7, 1), "0");
    const auto blocks = Blocks();
    // 39 requests: blocks 1 to 37 in order, then probes at 64 and 128.
    ASSERT_EQ(blocks.size(), 39u);
    EXPECT_EQ(blocks[36], 37);
    EXPECT_EQ(blocks[37], 64);
    EXPECT_EQ(blocks[38], 128);

    line.ClearRecords();
    BecomeMeter(line, FamilyMc, 0x1501);
    Frm_CalendarLog->Btn_MonthLogRead->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == LogEnded; }, WaitLimit)) << Panel0().toStdString();
    EXPECT_EQ(Blocks(), (std::vector<int>{1, 2, 64, 128}));
    ExpectPausesAtLeast(500ms);
    tk::StringGrid *month = Frm_CalendarLog->StrGrid_Month;
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 1);
    EXPECT_EQ(month->Cells(0, 1), "01.03.2024");
    EXPECT_EQ(month->Cells(2, 1), "2500.00");
    // 29 × 24 − 24 × 30 is −24.
    EXPECT_EQ(month->Cells(7, 1), QString::number(29 * 24 - 24 * 30));
}

namespace {
class CalendarSimMaker : public CalendarSim {
protected:
    CalendarSimMaker() : CalendarSim(QStringLiteral("9.21.056")) {}
    void SetUp() override
    {
        CalendarSim::SetUp();
        Frm_HM_Log->EditionCode = EditionMakerService;   // the exchange's reset chose another
    }
};
} // namespace

TEST_F(CalendarSimMaker, RadioPacketsOfEveryKindAndAUsMeterWithoutThem)
{
    // The radio log's menu item is visible under this edition.
    ASSERT_TRUE(Frm_HM_Log->ItemRFLog->isVisible());
    BecomeMeter(line, FamilyMc, 0x1102);
    Frm_RFPktLog->Btn_RFPktLogRead->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == LogEnded; }, WaitLimit)) << Panel0().toStdString();
    // Blocks 1 to 4 are read, then 32 and 64 are probed.
    EXPECT_EQ(Blocks(), (std::vector<int>{1, 2, 3, 4, 32, 64}));
    // Byte 4 of the first request is 0x70 for the radio log.
    EXPECT_EQ(line.Requests()[0].bytes[4], 0x70);
    ExpectPausesAtLeast(500ms);
    tk::StringGrid *grid = Frm_RFPktLog->StrGrid_RFPkt;
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 5);
    const char *kinds[] = {"W5S", "W5D", "W5M", "W5W", "W5A"};
    // The five rows hold one packet kind each, in order.
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(grid->Cells(3, row), kinds[row - 1]) << row;
    EXPECT_EQ(grid->Cells(0, 1), "01.03.2024 06:00:00");
    EXPECT_EQ(grid->Cells(1, 1), "200");
    EXPECT_EQ(grid->Cells(4, 1), "Ser.# 12345678");
    EXPECT_EQ(grid->Cells(4, 5), "Magn; Q = 123.456 Gcal; T = 21 C; U = 2.22 V");
    EXPECT_EQ(Frm_RFPktLog->Gauge_RFPktLog->value(), 100);

    line.ClearRecords();
    BecomeMeter(line, FamilyUs, 0x120);
    Frm_RFPktLog->Btn_RFPktLogRead->click();
    // A Us meter at 0x120 has no radio layout: one request, answered, Ok, and no rows.
    ASSERT_TRUE(WaitUntil([&] { return line.Writes().size() == 1 && Panel0() == Ok; }, WaitLimit)) << Panel0().toStdString();
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 1000));
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 0);
    EXPECT_EQ(grid->Cells(0, 1), "");
}

TEST_F(CalendarSimMaker, EventAndRadioLogsAreStoppedAndCleared)
{
    BecomeMeter(line, FamilyMc, 0x1102);
    const struct {
        QPushButton *read, *stop, *clear;
        std::uint8_t code, mask;
    } cases[] = {
        {Frm_AlarmLog->Btn_ErrorLogRead, Frm_AlarmLog->Btn_ErrorAbort, Frm_AlarmLog->Btn_Clear, sim::Archives::kEvents, 0x0B},
        {Frm_RFPktLog->Btn_RFPktLogRead, Frm_RFPktLog->Btn_RFPktAbort, Frm_RFPktLog->Btn_Clear, sim::Archives::kRadio, 0x07},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.code));
        line.ClearRecords();
        // The first block's answer is still awaited when the stop comes.
        line.WithState([&](sim::MeterState &s) { s.archives.faults[{c.code, 1}] = {sim::BlockFault::Late, 1, 3, 48, 300}; });
        c.read->click();
        ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() == 1; }, WaitLimit));
        c.stop->click();
        ASSERT_TRUE(WaitUntil([] { return Panel0() == Stopped; }, WaitLimit)) << Panel0().toStdString();
        // The awaited first block still adds at least one row.
        EXPECT_GE(Frm_CalendarLog->LogRowCount, 1);
        EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 700));

        ASSERT_FALSE(c.clear->isHidden());
        line.ClearRecords();
        auto shown = AnswerPassword(tk::mrOk);   // this edition fills in the meter's password
        c.clear->click();
        ASSERT_TRUE(*shown);
        ASSERT_TRUE(WaitUntil([] { return Panel0() == "Парольная сессия успешно закрыта."; }, WaitLimit)) << Panel0().toStdString();
        // Three requests: open session, clear, close session.
        ASSERT_EQ(line.Requests().size(), 3u);
        EXPECT_EQ(line.Requests()[1].bytes[3], 0x33);
        // The events clear sends 0x0B and the radio clear sends 0x07.
        EXPECT_EQ(line.Requests()[1].bytes[4], c.mask);
        EXPECT_EQ(line.State().archives.blocks.count(c.code), 0u);
    }
    // Both clears leave the hour log as it was.
    EXPECT_EQ(line.State().archives.blocks.count(sim::Archives::kHour), 1u);
}
