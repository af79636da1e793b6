// The calendar-log window's part of a read: answers laid into the frame buffer as the receive
// handler leaves them, decoded into the tables, and the read moved on; the layout the window
// gets at creation and opening, the read start and stop, and the row selection.
#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "../config/TestWindows.h"
#include "Application.h"
#include "Colors.h"
#include "PvyrFrame.h"
#include "StringGrid.h"
#include "Scale.h"

using namespace testwin;

namespace {

using Bytes = std::vector<quint8>;

// Seconds held in 32 bits; StampRecord writes this value plus an offset big-endian into the first
// four record bytes.
constexpr quint32 March2024 = 1709251200;   // 01.03.2024 00:00:00

// A time-stamped record an hour after `hours`.
Bytes StampRecord(int hours)
{
    Bytes r(32, 0);
    // For example, hours = 3 gives March2024 + 10800, which the hour table shows as "01.03.2024
    // 03:00:00".
    const quint32 t = March2024 + quint32(hours) * 3600;
    r[0] = quint8(t >> 24);
    r[1] = quint8(t >> 16);
    r[2] = quint8(t >> 8);
    r[3] = quint8(t);
    r[6] = 0x10;    // Q 4.096
    r[18] = 60;     // N 60
    return r;
}

// A record of all 0xFF bytes. The tests expect it to take no table row.
Bytes Erased() { return Bytes(32, 0xFF); }

class CalendarRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The separator is fixed to '.', so number texts compare the same on any locale. TearDown
        // sets it back to QChar().
        tk::SetDecimalSeparator(u'.');
        ResetExchange();
    }
    void TearDown() override
    {
        ResetExchange();
        tk::SetDecimalSeparator(QChar());
    }

    // The answer to a block request of the read in progress, as the receive handler hands it
    // over: head (archive code, block number) and records, then the checksum.
    void Deliver(const std::vector<Bytes> &records, int headBytes = 2, int frameStart = 0)
    {
        TFrm_HM_Log *m = Frm_HM_Log;
        // The head is headBytes bytes, all 0x01. Tests vary its length, which decides where the
        // records begin, and not its content.
        Bytes data(std::size_t(headBytes), 0x01);
        for (const Bytes &r : records)
            data.insert(data.end(), r.begin(), r.end());
        // BuildFrame may write at most 300 bytes from frameStart. A zero length stops the test
        // through ASSERT_GT, before any field is touched.
        const std::size_t n = pvyr::BuildFrame(std::span<quint8>(m->FrameBuf + frameStart, 300), 0, 0x90, data);
        ASSERT_GT(n, 0u);
        m->FrameStart = frameStart;
        // RxCount counts from the start of the buffer, so it is frameStart plus the frame's
        // length.
        m->RxCount = frameStart + int(n);
        // The read takes an answer only in this state: a block request sent and an answer started.
        // Retries are set to 2 so a test can see them reset to 0.
        m->RequestKind = ReqArchiveBlockSent;
        m->AnswerStarted = 1;
        m->LogRetries = 2;
        // DisplayMA is called directly, so each Deliver runs synchronously, without a serial line
        // or timers.
        Frm_CalendarLog->DisplayMA();
    }

    void StartHour(int fw)
    {
        Frm_HM_Log->FwVersion = fw;
        Frm_CalendarLog->Btn_HourLogRead->click();
        // The click arms the exchange timer. Disabling it keeps the first block request from being
        // sent during the test, and RequestKind is then set as if the request had gone out.
        Frm_HM_Log->ExTimer->SetEnabled(false);
        Frm_HM_Log->RequestKind = ReqArchiveBlockSent;
    }

    ProgramWindows windows;
};

} // namespace

TEST_F(CalendarRead, RecordsStartWhereTheFirmwareHasThem)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    const struct {
        int fw;
        int head;
        const char *date;
    } cases[] = {
        {0x799, 2, "05.03 05:00"},
        {0x79A, 2, "01.03.2024 01:00:00"},
        {0x999, 2, "01.03.2024 01:00:00"},
        {0x99A, 3, "01.03.2024 01:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fw);
        StartHour(c.fw);
        Bytes record = StampRecord(1);
        // Firmware up to 0x799 expects the short text "05.03 05:00". For that case the first two
        // stamp bytes are replaced.
        if (c.fw <= 0x799) {
            record[0] = 0x0C;
            record[1] = 0xA5;
        }
        // Two stamped records enclose two erased ones. Rows 1 and 2 get the dates and row 3 stays
        // empty, so erased records take no row. A head of 3 bytes is used only for 0x99A.
        Deliver({record, Erased(), Erased(), record}, c.head);
        EXPECT_EQ(log->StrGrid_Hour->Cells(0, 1), c.date);
        EXPECT_EQ(log->StrGrid_Hour->Cells(0, 2), c.date);
        EXPECT_EQ(log->StrGrid_Hour->Cells(0, 3), "");
        EXPECT_EQ(log->LogRowCount, 2);
        EXPECT_EQ(Frm_HM_Log->LogRetries, 0);
        EXPECT_EQ(Frm_HM_Log->AnswerStarted, 0);
        // The two-byte head moves the frame start on by one.
        EXPECT_EQ(Frm_HM_Log->FrameStart, c.head - 2);
        // After one block the read moves from block 1 to block 2, marks the request as due and
        // arms the 500 ms timer.
        EXPECT_EQ(Frm_HM_Log->LogBlock, 2);
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqArchiveBlockDue);
        EXPECT_EQ(Frm_HM_Log->ExTimer->Interval(), 500);
        EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Обмен успешно завершен.  /2");
        // Two of the hour log's 416 blocks is 0.48 %, which the integer gauge shows as 0.
        EXPECT_EQ(log->Gauge_HourLog->value(), 0);   // 0.48 %
    }
}

TEST_F(CalendarRead, EveryLogFillsItsOwnTableAndEndsAtItsLimit)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    const struct {
        QPushButton *read;
        tk::StringGrid *grid;
        QProgressBar *gauge;
        int limit;
    } cases[] = {
        {log->Btn_HourLogRead, log->StrGrid_Hour, log->Gauge_HourLog, 416},
        {log->Btn_DayLogRead, log->StrGrid_Day, log->Gauge_DayLog, 160},
        {log->Btn_MonthLogRead, log->StrGrid_Month, log->Gauge_MonthLog, 96},
        {log->Btn_YearLogRead, log->StrGrid_Year, log->Gauge_YearLog, 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        c.read->click();
        Frm_HM_Log->ExTimer->SetEnabled(false);
        // LogBlock is one below the limit (for the hour log, 415), so this answer is the last
        // block. The read ends with the gauge at 100, the "read in full" text, the request left as
        // sent and the timer off.
        Frm_HM_Log->LogBlock = c.limit - 1;
        Deliver({StampRecord(0), StampRecord(1), StampRecord(2), StampRecord(3)});
        // The table is empty after the click, so StampRecord(3), the fourth record, lands on row
        // 4.
        EXPECT_EQ(c.grid->Cells(0, 4), "01.03.2024 03:00:00");
        EXPECT_EQ(c.gauge->value(), 100);
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Содержимое журнала полностью считано.");
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqArchiveBlockSent);
        EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    }
}

TEST_F(CalendarRead, RecordsPastTheLastRowGrowTheTableAndAReadStartRestoresIt)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    StartHour(0x901);
    // With 1662 rows used, the four records go to rows 1663 to 1666. That is past the 1664 data
    // rows of the 1665-row table, so the table grows to 1667 rows.
    log->LogRowCount = 1662;
    Deliver({StampRecord(0), StampRecord(1), StampRecord(2), StampRecord(3)});
    EXPECT_EQ(log->LogRowCount, 1666);
    EXPECT_EQ(log->StrGrid_Hour->RowCount(), 1667);
    EXPECT_EQ(log->StrGrid_Hour->Cells(0, 1666), "01.03.2024 03:00:00");
    // A skip's eight empty rows past the end: the next record still gets its own row.
    log->LogRowCount += 8;
    // Rows 1667 to 1674 are skipped, StampRecord(4) lands on row 1675 and the table has 1676 rows;
    // the three erased records add none.
    Deliver({StampRecord(4), Erased(), Erased(), Erased()});
    EXPECT_EQ(log->StrGrid_Hour->RowCount(), 1676);
    EXPECT_EQ(log->StrGrid_Hour->Cells(0, 1675), "01.03.2024 04:00:00");

    // A new read start shrinks the table back to 1665 rows, empties the grown rows and writes the
    // caption row again.
    log->Btn_HourLogRead->click();
    EXPECT_EQ(log->StrGrid_Hour->RowCount(), 1665);
    EXPECT_EQ(log->StrGrid_Hour->Cells(0, 1664), "");
    EXPECT_EQ(log->StrGrid_Hour->Cells(0, 0), "                Дата");
}

TEST_F(CalendarRead, AReadStartEmptiesEveryCellAndResetsTheRead)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    TFrm_HM_Log *m = Frm_HM_Log;
    // Rows 1, 400 and 768 include the last row of the 769-row day table.
    for (int col = 0; col < log->StrGrid_Day->ColCount(); ++col)
        for (int row : {1, 400, 768})
            log->StrGrid_Day->SetCells(col, row, QStringLiteral("old"));
    log->Gauge_DayLog->setValue(55);
    // The click must stop this time-out timer while it arms the exchange timer.
    m->ExTOTimer->SetInterval(1000);
    m->ExTOTimer->SetEnabled(true);   // the request this read replaces
    m->StatusBar->SetPanelText(0, QStringLiteral("old text"));
    log->Btn_DayLogRead->click();
    for (int col = 0; col < log->StrGrid_Day->ColCount(); ++col)
        for (int row : {1, 400, 768})
            EXPECT_EQ(log->StrGrid_Day->Cells(col, row), "") << col << " " << row;
    // The caption row is refilled while the data cells are emptied.
    EXPECT_EQ(log->StrGrid_Day->Cells(11, 0), "Блок");
    EXPECT_EQ(log->Gauge_DayLog->value(), 0);
    EXPECT_EQ(m->StatusBar->PanelText(0), "");
    EXPECT_FALSE(m->ExTOTimer->Enabled());
    EXPECT_TRUE(m->ExTimer->Enabled());
    EXPECT_EQ(m->LogKind, LogDay);
}

TEST_F(CalendarRead, AnAnswerThatArrivesAfterANewReadStartedIsNotTaken)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    StartHour(0x901);
    // The second click puts LogBlock back to 1. RequestKind "due" means no block request is
    // awaited, so any frame now in the buffer belongs to nobody.
    log->Btn_HourLogRead->click();   // a new read: its first block is due
    Frm_HM_Log->RequestKind = ReqArchiveBlockDue;
    // The head is 0x50, 0x01. A complete frame that arrives while nothing is awaited must leave
    // the rows, the block number and the retries as they were.
    Bytes data{0x50, 0x01};
    const Bytes record = StampRecord(0);
    for (int i = 0; i < 4; ++i)
        data.insert(data.end(), record.begin(), record.end());
    Frm_HM_Log->RxCount = int(pvyr::BuildFrame(Frm_HM_Log->FrameBuf, 0, 0x90, data));
    Frm_HM_Log->FrameStart = 0;
    Frm_HM_Log->LogRetries = 1;
    log->DisplayMA();
    EXPECT_EQ(log->StrGrid_Hour->Cells(0, 1), "");
    EXPECT_EQ(log->LogRowCount, 0);
    EXPECT_EQ(Frm_HM_Log->LogBlock, 1);
    EXPECT_EQ(Frm_HM_Log->LogRetries, 1);
}

TEST_F(CalendarRead, ARecordCutByTheChecksumIsNotReadAndNoOldByteShows)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    StartHour(0x901);
    // A full answer first leaves its records in the buffer ...
    Deliver({StampRecord(0), StampRecord(1), StampRecord(2), StampRecord(3)});
    // Shrinking to one row and growing back empties the data rows without a read start, so the
    // first frame's bytes stay in FrameBuf behind the new one.
    log->StrGrid_Hour->SetRowCount(1);
    log->StrGrid_Hour->SetRowCount(1665);
    log->LogRowCount = 0;
    Frm_HM_Log->LogBlock = 2;
    // ... then one with a record and a half: the half record counts as empty.
    Bytes half = StampRecord(7);
    // The record is cut to 16 bytes, half of its 32.
    half.resize(16);
    Deliver({StampRecord(5), half});
    EXPECT_EQ(log->StrGrid_Hour->Cells(0, 1), "01.03.2024 05:00:00");
    EXPECT_EQ(log->StrGrid_Hour->Cells(0, 2), "");
    EXPECT_EQ(log->LogRowCount, 1);
    EXPECT_EQ(Frm_HM_Log->LogBlock, 3);

    // A head-only answer at a group start is an empty block.
    Frm_HM_Log->LogBlock = 32;
    Deliver({});
    EXPECT_EQ(log->LogRowCount, 1);
    // An empty block at 32 adds no rows, flags EmptyBlockFlags[1] and moves the read on to block
    // 64.
    EXPECT_EQ(Frm_HM_Log->LogBlock, 64);
    EXPECT_EQ(log->EmptyBlockFlags[1], 1);
}

TEST_F(CalendarRead, AnswersWithoutALayoutAddNothingAndEndTheRead)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    // A Us meter at 0x113 and an unknown family have no record layout, so even an answer with a
    // 3-byte head adds nothing.
    for (const auto &[family, fw] : {std::pair{FamilyUs, 0x113}, std::pair{FamilyUnknown, 0x901}}) {
        StartHour(0x901);
        Frm_HM_Log->DeviceFamily = family;
        Frm_HM_Log->FwVersion = fw;
        Deliver({StampRecord(0), StampRecord(1)}, 3);
        EXPECT_EQ(log->LogRowCount, 0);
        EXPECT_EQ(log->StrGrid_Hour->Cells(0, 1), "");
        EXPECT_EQ(Frm_HM_Log->LogBlock, 1);
        // The read ends where it began: block 1, request left as sent, timer off.
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqArchiveBlockSent);
        EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    }
}

TEST_F(CalendarRead, StopOnlySetsTheFlag)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    for (QPushButton *stop : {log->Btn_HourAbort, log->Btn_DayAbort, log->Btn_MonthAbort, log->Btn_YearAbort}) {
        StartHour(0x901);
        // Request due and timer running, as between two blocks.
        Frm_HM_Log->RequestKind = ReqArchiveBlockDue;
        Frm_HM_Log->ExTimer->SetEnabled(true);
        stop->click();
        EXPECT_EQ(Frm_HM_Log->LogStop, 1);
        // A stop changes neither the request nor the timer; it only sets LogStop, which the next
        // answer acts on.
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqArchiveBlockDue);
        EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());
        // The answer awaited still adds its rows; nothing further is asked.
        Deliver({StampRecord(0), Erased(), Erased(), Erased()});
        EXPECT_EQ(log->LogRowCount, 1);
        // After that answer the request stays "sent" and no further block is armed.
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqArchiveBlockSent);
    }
}

TEST(CalendarLayout, CreationGivesCaptionsWidthsAndServiceButtons)
{
    // Service buttons are shown for 050, 052 and 056 and hidden for 051 and 055.
    for (const auto &[version, service] : {std::pair{"9.21.051", false}, std::pair{"9.21.050", true},
                                          std::pair{"9.21.052", true}, std::pair{"9.21.056", true},
                                          std::pair{"9.21.055", false}}) {
        ProgramWindows windows(QString::fromLatin1(version));
        TFrm_CalendarLog *log = Frm_CalendarLog;
        SCOPED_TRACE(version);
        EXPECT_EQ(log->StrGrid_Hour->Cells(0, 0), "                Дата");
        EXPECT_EQ(log->StrGrid_Month->Cells(1, 0), "    Q, Гкал");
        EXPECT_EQ(log->StrGrid_Year->Cells(5, 0), " Tвых, град.С");
        EXPECT_EQ(log->StrGrid_Hour->Cells(7, 0), "tншт., мин.");
        EXPECT_EQ(log->StrGrid_Day->Cells(10, 0), "tdTmin, ч.");
        EXPECT_EQ(log->StrGrid_Year->Cells(11, 0), "Блок");
        EXPECT_EQ(log->StrGrid_Hour->ColCount(), 12);
        // Widths pass through tk::Scaled, so the expectations follow the display scaling.
        EXPECT_EQ(log->StrGrid_Day->ColWidths(0), tk::Scaled(120));
        EXPECT_EQ(log->StrGrid_Day->ColWidths(1), tk::Scaled(70));
        EXPECT_EQ(log->StrGrid_Day->ColWidths(3), tk::Scaled(80));
        EXPECT_EQ(log->StrGrid_Day->ColWidths(11), tk::Scaled(40));
        EXPECT_EQ(log->Btn_HourAbort->text(), "Остановить");
        EXPECT_EQ(log->Btn_YearSave->text(), "Сохранить");
        EXPECT_TRUE(log->ChBox_HLSD->isHidden());
        EXPECT_FALSE(log->ChBox_YLSD->isChecked());
        EXPECT_EQ(log->ChBox_DLSD->text(), "сортировать по дате");
        EXPECT_EQ(log->PageCtrl_Log->currentIndex(), 0);
        EXPECT_EQ(log->Lbl_YearLog_Note->text(),
                  "Примечание. Значение энергии и расхода - нарастающим итогом на конец указанного года.");
        for (QPushButton *b : {log->Btn_HourClear, log->Btn_YearClear, log->Btn_ClearLogs})
            EXPECT_EQ(!b->isHidden(), service) << b->objectName().toStdString();
    }
}

TEST(CalendarLayout, ActivationGreysTheWorkplaceAndClosingRestoresIt)
{
    ProgramWindows windows;
    // The value starts black, so the gray check fails if the poll never saw the window active.
    std::uint32_t whileShown = tk::clBlack;
    QTimer poll;
    // ItemLogClick shows the window modally and returns only after it closes. The sample is
    // therefore taken by a 1 ms timer that runs inside that modal loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Frm_CalendarLog->isActiveWindow())
            return;
        poll.stop();
        whileShown = tk::FontColor(Frm_HM_Log->Lbl_WP);
        // mrCancel closes the window, which lets ItemLogClick return.
        Frm_CalendarLog->SetModalResult(tk::mrCancel);
    });
    poll.start(1);
    Frm_HM_Log->ItemLogClick();
    EXPECT_EQ(whileShown, tk::clGray);
    EXPECT_EQ(tk::FontColor(Frm_HM_Log->Lbl_WP), tk::clBlack);
}

TEST(CalendarLayout, AWiderOpeningShowsTheCaptionsANarrowOneDropped)
{
    ProgramWindows windows;
    // A 0x901 opening comes first and a 0x700 opening after it. After both, the day table still
    // has 12 columns and its captions.
    for (int fw : {0x901, 0x700}) {
        Frm_HM_Log->FwVersion = fw;
        // The single shot is queued before the modal call, so it runs inside its loop and closes
        // the window at once.
        QTimer::singleShot(0, [] { Frm_CalendarLog->SetModalResult(tk::mrCancel); });
        Frm_HM_Log->ItemLogClick();
    }
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Day->ColCount(), 12);
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Day->Cells(9, 0), "tGmax, ч.");
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Hour->Cells(11, 0), "Блок");
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Day->ColWidths(10), tk::Scaled(80));
    EXPECT_EQ(Frm_CalendarLog->StrGrid_Day->ColWidths(11), tk::Scaled(40));
}

TEST(CalendarLayout, ClickingADataRowSelectsIt)
{
    ProgramWindows windows;
    TFrm_CalendarLog *log = Frm_CalendarLog;
    // The window is shown so the grids have geometry for CellRect and for mouse clicks.
    log->show();
    const struct {
        tk::StringGrid *grid;
        QLabel *label;
        int log;
        const char *text;
    } cases[] = {
        {log->StrGrid_Hour, log->Lbl_HourSelect, 0, "Выбрана строка 3 из часового журнала"},
        {log->StrGrid_Day, log->Lbl_DaySelect, 1, "Выбрана строка 3 из суточного журнала"},
        {log->StrGrid_Month, log->Lbl_MonthSelect, 2, "Выбрана строка 3 из месячного журнала"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &c = cases[i];
        log->PageCtrl_Log->setCurrentIndex(i);
        // qWait(1) lets the page change take effect before the cell rectangle is read.
        QTest::qWait(1);
        // The click goes to column 2, row 3; row 3 is the value checked in SelectedRow and in the
        // label text.
        const QRect cell = c.grid->CellRect(2, 3);
        QTest::mouseClick(c.grid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(log->SelectedLog, c.log);
        EXPECT_EQ(log->SelectedRow, 3);
        EXPECT_EQ(c.label->text(), c.text);
    }
    // The caption row selects nothing.
    const QRect heading = log->StrGrid_Month->CellRect(2, 0);
    QTest::mouseClick(log->StrGrid_Month->viewport(), Qt::LeftButton, {}, heading.center());
    // SelectedRow keeps the month case's 3.
    EXPECT_EQ(log->SelectedRow, 3);
    log->hide();
}

// An older Us meter silent from hour block 415 ends there instead of retrying every block to
// the family's 800.
TEST_F(CalendarRead, AGivenUpBlockNeverSkipsPastTheLayoutsLimit)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const struct {
        int family, fw, block;
        bool goesOn;
    } cases[] = {
        {FamilyUs, 0x111, 415, false},
        {FamilyUs, 0x111, 414, true},
        {FamilyUs, 0x200, 415, true},
        {FamilyMc, 0x1501, 415, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        ResetExchange();
        m->DeviceFamily = c.family;
        m->FwVersion = c.fw;
        m->LogKind = LogHour;
        m->LogBlock = c.block;
        // Four retries are already made. Whether the call with true arms the timer again or ends
        // the read depends on family, firmware and block.
        m->LogRetries = 4;
        m->RequestKind = ReqArchiveBlockSent;
        m->StatusBar->SetPanelText(0, QStringLiteral("silent"));
        m->ArchiveBlockRetry(true);
        EXPECT_EQ(m->ExTimer->Enabled(), c.goesOn);
        // endsWith is used because the ending text is appended to what panel 0 already held
        // ("silent").
        EXPECT_EQ(m->StatusBar->PanelText(0).endsWith("  Окончание повторных запросов."), !c.goesOn);
    }
}

TEST_F(CalendarRead, AClearStopsTheTimeOutOfTheRequestItReplaces)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // A running time-out timer belongs to the request the clear replaces; an accepted password
    // must stop it and arm the exchange timer for the session request.
    m->ExTOTimer->SetInterval(1000);
    m->ExTOTimer->SetEnabled(true);
    auto shown = AnswerPassword(tk::mrOk);
    Frm_CalendarLog->Btn_HourClear->click();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(m->ExTOTimer->Enabled());
    EXPECT_TRUE(m->ExTimer->Enabled());
    EXPECT_EQ(m->RequestKind, ReqOpenSession);
}
