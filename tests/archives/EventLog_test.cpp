// The event-log and radio-packet windows: their layout at creation and opening, a read's start
// and stop, answers of every event and packet layout laid into the frame buffer as the receive
// handler leaves them, and long reads that run past the tables' rows and are saved whole.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>
#include <vector>

#include "AccessibleTable.h"
#include "../config/TestWindows.h"
#include "Colors.h"
#include "LogRecords.h"
#include "PvyrFrame.h"
#include "Scale.h"
#include "StringGrid.h"
#include "ValueFormat.h"

using namespace testwin;

namespace {

using Bytes = std::vector<quint8>;

constexpr std::int64_t March2024 = 1709251200;   // 01.03.2024 00:00:00

class LogWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The decimal point is fixed to '.' so that expected values such as "1234.567" come out
        // the same on every system. TearDown undoes this and also removes the file dialog hook
        // that Save installs, so a later test's dialog does not quietly answer with this test's
        // folder.
        tk::SetDecimalSeparator(u'.');
        ResetExchange();
    }
    void TearDown() override
    {
        ResetExchange();
        tk::SetDecimalSeparator(QChar());
        tk::SetFileDialogHook(nullptr);
    }

    // The answer to a block request of the read in progress, as the receive handler hands it
    // over: archive code, two-byte block number and records, then the checksum.
    void Deliver(const std::vector<Bytes> &records)
    {
        // The frame is laid out exactly as the receive handler would leave it. The bytes start at
        // offset 0 of FrameBuf, RxCount holds their length, the request is marked as sent and the
        // answer as started. Only then does DisplayMA decode it.
        TFrm_HM_Log *m = Frm_HM_Log;
        Bytes data{0x40, 0x00, 0x01};
        for (const Bytes &r : records)
            data.insert(data.end(), r.begin(), r.end());
        // The frame is built into the window's 300-byte FrameBuf. A zero length means no frame was
        // built. ASSERT_GT then returns from Deliver only, not from the calling test.
        const std::size_t n = pvyr::BuildFrame(std::span<quint8>(m->FrameBuf, 300), 0, 0x90, data);
        ASSERT_GT(n, 0u);
        m->FrameStart = 0;
        m->RxCount = int(n);
        m->RequestKind = ReqArchiveBlockSent;
        m->AnswerStarted = 1;
        // The calendar window's DisplayMA is called for every answer, including those of the event
        // and radio-packet reads started in the other windows.
        Frm_CalendarLog->DisplayMA();
    }

    // The exchange timer is switched off right after the click. From then on only Deliver moves
    // the read forward, one block per call.
    void Start(QPushButton *read, int family, int fw)
    {
        Frm_HM_Log->DeviceFamily = family;
        Frm_HM_Log->FwVersion = fw;
        read->click();
        Frm_HM_Log->ExTimer->SetEnabled(false);
    }

    // Saves with the dialog answered: the file's lines, header included.
    QStringList Save(QPushButton *save)
    {
        // Every file dialog opened during the save is answered with log.csv in the temporary
        // folder and the value 1.
        tk::SetFileDialogHook([this](const tk::FileDialogRequest &) -> std::optional<tk::FileDialogResult> {
            return tk::FileDialogResult{folder.filePath(QStringLiteral("log.csv")), 1};
        });
        // The old file is removed first, so a file left by an earlier save cannot pass as this
        // save's output.
        QFile::remove(folder.filePath(QStringLiteral("log.csv")));
        save->click();
        QFile f(folder.filePath(QStringLiteral("log.csv")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The saved file is Cp1251 text. After conversion it is split on CRLF, so a final CRLF
        // leaves an empty last element. That element is the trailing +1 in the line counts checked
        // below.
        return Cp1251ToUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    }

    ProgramWindows windows;
    QTemporaryDir folder;
};

// Times are hours after March2024, so Event(2) reads 01.03.2024 02:00:00. The record is encoded
// for the Us family at firmware 0x120, the same settings the event test gives the window.
sim::Bytes Event(std::int64_t hours, std::uint8_t code = 0x10)
{
    sim::EventRecord e;
    e.time = March2024 + hours * 3600;
    e.event = {0x00, code, 0x00, 0x06};
    return e.Encode(sim::Family::Us, 0x120);
}

sim::Bytes Packet(std::int64_t hours, std::array<std::uint8_t, 8> packet)
{
    sim::RadioPacket p;
    p.time = March2024 + hours * 3600;
    p.packet = packet;
    // The packet number is only the low byte of the hour. In the 300-block radio read it wraps:
    // hour 601 gives number 89.
    p.number = std::uint8_t(hours);
    return p.Encode();
}

} // namespace

TEST(LogWindowLayout, CreationGivesCaptionsWidthsAndTheServiceEditionsAClearButton)
{
    // Only the version string changes between passes. The Clear buttons are expected on .050, .052
    // and .056, but not on .051 or .055.
    for (const auto &[version, service] : {std::pair{"9.21.051", false}, std::pair{"9.21.050", true},
                                          std::pair{"9.21.052", true}, std::pair{"9.21.056", true},
                                          std::pair{"9.21.055", false}}) {
        // Each pass builds its own set of windows from that version, so the layout is checked as
        // creation leaves it.
        ProgramWindows windows(QString::fromLatin1(version));
        SCOPED_TRACE(version);
        tk::StringGrid *events = Frm_AlarmLog->StrGrid_Error;
        const QString eventCaptions[] = {"            Дата", "      Ошибка",  "  V, куб.м/ч",
                                         "  Tвх, град.С",    " Tвых, град.С", "Блок"};
        const int eventWidths[] = {105, 385, 70, 80, 80, 40};
        ASSERT_EQ(events->ColCount(), 6);
        for (int col = 0; col < 6; ++col) {
            EXPECT_EQ(events->Cells(col, 0), eventCaptions[col]);
            EXPECT_EQ(events->ColWidths(col), tk::Scaled(eventWidths[col]));
        }
        tk::StringGrid *packets = Frm_RFPktLog->StrGrid_RFPkt;
        const QString packetCaptions[] = {"            Дата", " Номер", "         Пакет",
                                          " Тип",             " Расшифровка пакета", " "};
        const int packetWidths[] = {110, 50, 110, 40, 380, 30};
        for (int col = 0; col < 6; ++col) {
            EXPECT_EQ(packets->Cells(col, 0), packetCaptions[col]);
            EXPECT_EQ(packets->ColWidths(col), tk::Scaled(packetWidths[col]));
        }
        EXPECT_TRUE(Frm_AlarmLog->ChBox_ELSD->isHidden());
        EXPECT_FALSE(Frm_AlarmLog->ChBox_ELSD->isChecked());
        EXPECT_EQ(Frm_AlarmLog->ChBox_ELSD->text(), "сортировать по дате");
        for (QPushButton *b : {Frm_AlarmLog->Btn_ErrorAbort, Frm_RFPktLog->Btn_RFPktAbort})
            EXPECT_EQ(b->text(), "Остановить");
        for (QPushButton *b : {Frm_AlarmLog->Btn_ErrorSave, Frm_RFPktLog->Btn_RFPktSave})
            EXPECT_EQ(b->text(), "Сохранить");
        // Each window's Clear button is visible exactly when the version is a service one.
        EXPECT_EQ(!Frm_AlarmLog->Btn_Clear->isHidden(), service);
        EXPECT_EQ(!Frm_RFPktLog->Btn_Clear->isHidden(), service);
    }
}

TEST(LogWindowLayout, ActivationGreysTheWorkplaceAndClosingRestoresIt)
{
    ProgramWindows windows;
    for (tk::TForm *window : std::initializer_list<tk::TForm *>{Frm_AlarmLog, Frm_RFPktLog}) {
        // The colour starts as black. If the poll never sees the window active, the gray check
        // below fails instead of passing by accident.
        std::uint32_t whileShown = tk::clBlack;
        QTimer poll;
        // The click blocks inside the window's modal loop. This 1 ms poll runs within that loop
        // and waits until the window is active. It then samples the workplace label's colour and
        // closes the window with Cancel, which lets the click return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!window->isActiveWindow())
                return;
            poll.stop();
            whileShown = tk::FontColor(Frm_HM_Log->Lbl_WP);
            window->SetModalResult(tk::mrCancel);
        });
        poll.start(1);
        if (window == Frm_AlarmLog)
            Frm_HM_Log->ItemAlarmLogClick();
        else
            Frm_HM_Log->ItemRFLogClick();
        EXPECT_EQ(whileShown, tk::clGray);
        // Once the window has closed, the label is black again.
        EXPECT_EQ(tk::FontColor(Frm_HM_Log->Lbl_WP), tk::clBlack);
    }
}

// The start empties every cell of every data row, also those of columns this meter's records
// never write (a factory Mc meter at 0x901 writes columns 2 to 4 and 6, which the older rule
// left full), and the rows an earlier long read added.
TEST_F(LogWindows, AReadStartEmptiesEveryCellAndStopOnlySetsTheFlag)
{
    const struct {
        QPushButton *read, *stop;
        tk::StringGrid *grid;
        QProgressBar *gauge;
        int rows, logKind;
    } cases[] = {
        {Frm_AlarmLog->Btn_ErrorLogRead, Frm_AlarmLog->Btn_ErrorAbort, Frm_AlarmLog->StrGrid_Error,
         Frm_AlarmLog->Gauge_ErrorLog, 513, LogEvents},
        {Frm_RFPktLog->Btn_RFPktLogRead, Frm_RFPktLog->Btn_RFPktAbort, Frm_RFPktLog->StrGrid_RFPkt,
         Frm_RFPktLog->Gauge_RFPktLog, 641, LogRadioPackets},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.logKind);
        // The grid is grown 40 rows past its standard size. Every column is filled at the first
        // data row, the last standard row and the last added row. This shows the start both trims
        // the grid back and clears every cell.
        c.grid->SetRowCount(c.rows + 40);
        for (int col = 0; col < c.grid->ColCount(); ++col)
            for (int row : {1, c.rows - 1, c.rows + 39})
                c.grid->SetCells(col, row, QStringLiteral("old"));
        c.gauge->setValue(70);
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("old text"));
        Frm_HM_Log->EditionCode = EditionFactory;
        Start(c.read, FamilyMc, 0x901);
        EXPECT_EQ(c.grid->RowCount(), c.rows);
        for (int col = 0; col < c.grid->ColCount(); ++col)
            for (int row : {1, c.rows - 1})
                EXPECT_EQ(c.grid->Cells(col, row), "") << col << " " << row;
        EXPECT_EQ(c.grid->Cells(0, 0), "            Дата");
        EXPECT_EQ(c.gauge->value(), 0);
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "");
        EXPECT_EQ(Frm_HM_Log->LogKind, c.logKind);
        // The start only queues the first block request. Sending it is left to the exchange timer,
        // which Start has disabled.
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqArchiveBlockDue);

        // The timer is re-enabled before the stop, to show that the stop leaves it running and
        // only sets LogStop.
        Frm_HM_Log->ExTimer->SetEnabled(true);
        c.stop->click();
        EXPECT_EQ(Frm_HM_Log->LogStop, 1);
        EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());
        // The exchange is reset between cases, so the radio case does not start with the event
        // read still in progress.
        ResetExchange();
    }
}

// 287 blocks of two events bring 574 events to a table of 512 rows: the table grows, every
// event is kept, and all of them are saved.
TEST_F(LogWindows, AFullEventLogOutgrowsTheTableAndIsSavedWhole)
{
    Frm_HM_Log->DeviceFamily = FamilyUs;
    Frm_HM_Log->FwVersion = 0x120;
    // This zero-delay shot fires inside the window's modal loop and closes it. ItemAlarmLogClick
    // then returns with the window set up for Us at 0x120.
    QTimer::singleShot(0, [] { Frm_AlarmLog->SetModalResult(tk::mrCancel); });
    Frm_HM_Log->ItemAlarmLogClick();   // two columns in this edition
    Start(Frm_AlarmLog->Btn_ErrorLogRead, FamilyUs, 0x120);
    // Block b holds events at hours 2b and 2b+1. Block 1 therefore gives 02:00 and 03:00, and
    // block 287 gives hours 574 and 575, for 574 events in all.
    for (int block = 1; block <= 287; ++block)
        Deliver({Event(2 * block), Event(2 * block + 1, 0x20)});
    tk::StringGrid *grid = Frm_AlarmLog->StrGrid_Error;
    // 574 events exceed the 512 data rows that the start leaves (513 rows with the caption row),
    // so the table had to grow.
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 574);
    EXPECT_EQ(Frm_AlarmLog->Gauge_ErrorLog->value(), 100);
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Содержимое журнала полностью считано.");
    EXPECT_EQ(testsupport::AccessibleCell(grid, 1, 0), "01.03.2024 02:00:00");
    EXPECT_EQ(testsupport::AccessibleCell(grid, 1, 1), "Старт");
    EXPECT_EQ(testsupport::AccessibleCell(grid, 574, 1), "Авария: бат. магн. ");
    EXPECT_EQ(testsupport::AccessibleColumnCount(grid), 2);   // outside the factory edition: time and event only

    const QStringList lines = Save(Frm_AlarmLog->Btn_ErrorSave);
    // The file holds three lines before the caption line, then one line per event, then the empty
    // element after the final CRLF.
    ASSERT_EQ(lines.size(), 3 + 1 + 574 + 1);
    // Outside the factory edition the caption line keeps the date caption, the quoted event
    // caption and four empty fields.
    EXPECT_EQ(lines[3].toStdString(), "            Дата;\"      Ошибка\";;;;");
    EXPECT_TRUE(lines[3 + 574].startsWith(testsupport::AccessibleCell(grid, 574, 0) + ";\"Авария: бат. магн. \";")) << lines[3 + 574].toStdString();
}

TEST_F(LogWindows, ThreeHundredRadioBlocksGiveSixHundredRowsAllSaved)
{
    Start(Frm_RFPktLog->Btn_RFPktLogRead, FamilyMc, 0x1102);
    // Each block adds two packets, so 300 blocks give 600 rows. Row 600 is the second packet of
    // block 300.
    for (int block = 1; block <= 300; ++block)
        Deliver({Packet(2 * block, {0x10, 0x27}), Packet(2 * block + 1, {0xEE, 0x00, 0x12, 0x34, 0x56, 0x78})});
    tk::StringGrid *grid = Frm_RFPktLog->StrGrid_RFPkt;
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 600);
    // The block counter starts at 1 and rises by one per answered block, so it ends at 301.
    EXPECT_EQ(Frm_HM_Log->LogBlock, 301);
    EXPECT_EQ(testsupport::AccessibleCell(grid, 1, 3), "W5D");
    EXPECT_EQ(testsupport::AccessibleCell(grid, 1, 4), "Q = 5.000 Gcal; ");
    EXPECT_EQ(testsupport::AccessibleCell(grid, 600, 2), "EE0012345678");
    EXPECT_EQ(testsupport::AccessibleCell(grid, 600, 4), "Ser.# 12345678");
    const QStringList lines = Save(Frm_RFPktLog->Btn_RFPktSave);
    ASSERT_EQ(lines.size(), 3 + 1 + 600 + 1);
    // The first data line ends with the type, the quoted decoding and two empty fields.
    EXPECT_TRUE(lines[4].endsWith(";W5D;\"Q = 5.000 Gcal; \";;")) << lines[4].toStdString();
}

// Decoders fill the windows' tables by the meter's layout; a column the table does not have
// (a newer Mc meter in editions 2 and 6 has 8) is left out without changing the layout.
TEST_F(LogWindows, ArchiveAndEventAnswersOfTheWideLayoutsFillTheirTables)
{
    // Both service editions have the 8-column monthly table, so the wide record's further columns
    // are left out in each.
    for (int edition : {EditionBrandService, EditionMakerService}) {
        SCOPED_TRACE(edition);
        Frm_HM_Log->EditionCode = edition;
        Frm_HM_Log->DeviceFamily = FamilyMc;
        Frm_HM_Log->FwVersion = 0x1501;
        QTimer::singleShot(0, [] { Frm_CalendarLog->SetModalResult(tk::mrCancel); });
        Frm_HM_Log->ItemLogClick();
        Start(Frm_CalendarLog->Btn_MonthLogRead, FamilyMc, 0x1501);
        sim::WideRecord r;
        r.time = March2024;
        r.q = 1234567;
        r.v = 1234567;
        r.gMin = 5;
        r.service = {300, 350, 340, 360};
        // The second record is all 0xFF. LogRowCount staying at 1 shows that such a record adds no
        // row.
        Deliver({r.Encode(), sim::Bytes(64, 0xFF)});
        tk::StringGrid *month = Frm_CalendarLog->StrGrid_Month;
        EXPECT_EQ(month->ColCount(), 8);
        EXPECT_EQ(month->Cells(0, 1), "01.03.2024");
        // The same raw value 1234567 is shown with three decimals in column 1 and two in column 2.
        EXPECT_EQ(month->Cells(1, 1), "1234.567");
        EXPECT_EQ(month->Cells(2, 1), "1234.57");
        EXPECT_EQ(month->Cells(7, 1), std::to_string(29 * 24).c_str());
        EXPECT_EQ(Frm_CalendarLog->LogRowCount, 1);
        EXPECT_EQ(Frm_HM_Log->LogBlock, 2);
        // After one block, LogBlock moves on to 2, and FrameStart is left at 1 by the decoding.
        EXPECT_EQ(Frm_HM_Log->FrameStart, 1);
    }
    // The factory edition shows them.
    Frm_HM_Log->EditionCode = EditionFactory;
    QTimer::singleShot(0, [] { Frm_CalendarLog->SetModalResult(tk::mrCancel); });
    Frm_HM_Log->ItemLogClick();
    // The hour read uses the factory edition's wider hourly table. Row 2 is checked, filled by the
    // second of two identical records.
    Start(Frm_CalendarLog->Btn_HourLogRead, FamilyMc, 0x1501);
    sim::WideRecord r;
    r.time = March2024;
    r.normal = 45;
    r.service = {300, 350, 340, 360};
    Deliver({r.Encode(), r.Encode()});
    tk::StringGrid *hour = Frm_CalendarLog->StrGrid_Hour;
    // Columns 7 to 17 exist only in this edition's hourly table. They are filled from the same
    // record's normal and service fields.
    EXPECT_EQ(hour->Cells(7, 2), "15");
    EXPECT_EQ(hour->Cells(8, 2), "0");
    EXPECT_EQ(hour->Cells(14, 2), "30.0");
    EXPECT_EQ(hour->Cells(17, 2), "3.60");

    // A Us event answer in the factory edition: its counter record.
    QTimer::singleShot(0, [] { Frm_AlarmLog->SetModalResult(tk::mrCancel); });
    Frm_HM_Log->DeviceFamily = FamilyUs;
    Frm_HM_Log->FwVersion = 0x120;
    Frm_HM_Log->ItemAlarmLogClick();
    Start(Frm_AlarmLog->Btn_ErrorLogRead, FamilyUs, 0x120);
    sim::EventRecord e;
    e.time = March2024;
    e.event = {0x01, 0x10, 0x00, 0x00};
    e.counterByte = 7;
    e.counters = {1, 2, 3, 4};
    // The all-0xFF record comes first, but the counter record still lands in row 1. Its counter
    // byte and four counters are joined with " / ".
    Deliver({sim::Bytes(64, 0xFF), e.Encode(sim::Family::Us, 0x120)});
    EXPECT_EQ(testsupport::AccessibleCell(Frm_AlarmLog->StrGrid_Error, 1, 1), "7 / 1 / 2 / 3 / 4");
    EXPECT_EQ(testsupport::AccessibleCell(Frm_AlarmLog->StrGrid_Error, 1, 7), "01100000");
}
