// Every table whose column widths the program sets, laid out as its window lays it out: the
// caption of each column and the values the meter's records show there fit their column whole at
// the default font, once the program's widths are scaled to it.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTimer>

#include <functional>
#include <vector>

#include "../config/TestWindows.h"
#include "EventRecords.h"
#include "StringGrid.h"
#include "TechWin.h"

using namespace testwin;

namespace {

// A column and the texts that must fit in it.
struct Samples {
    int col;
    QStringList texts;
};

// One table: a name for the trace, an action that lays the table out as its window does, a getter
// called only after that action, and the sample values.
struct GridCase {
    const char *name;
    std::function<void()> open;                 // lays the table out as the program does
    std::function<tk::StringGrid *()> grid;
    std::vector<Samples> values;
};

// Opens a modal window through its menu handler and closes it at once.
void OpenModal(tk::TForm *window, void (TFrm_HM_Log::*item)())
{
    // Queued with zero delay on the window, the cancel runs once the modal loop has started, so
    // the menu handler returns instead of waiting for the user. With the window as context, the
    // call is dropped if the window is gone.
    QTimer::singleShot(0, window, [window] { window->SetModalResult(tk::mrCancel); });
    (Frm_HM_Log->*item)();
}

std::function<void()> OpenLog(int edition, qint32 family, qint32 fw)
{
    // Captured by value because the action runs later. The edition, family and firmware are set
    // before opening because the log lays out its columns from them.
    return [=] {
        Frm_HM_Log->EditionCode = edition;
        Frm_HM_Log->DeviceFamily = family;
        Frm_HM_Log->FwVersion = fw;
        OpenModal(Frm_CalendarLog, &TFrm_HM_Log::ItemLogClick);
    };
}

std::function<void()> OpenEvents(int edition, qint32 family, qint32 fw)
{
    // Sets the same three values for the events window before it opens.
    return [=] {
        Frm_HM_Log->EditionCode = edition;
        Frm_HM_Log->DeviceFamily = family;
        Frm_HM_Log->FwVersion = fw;
        OpenModal(Frm_AlarmLog, &TFrm_HM_Log::ItemAlarmLogClick);
    };
}

// Dates and times as the archives write them (DD.MM.YYYY, the time left out at midnight), and
// values from the meter's records at the ends of their ranges.
const QString HourTime = QStringLiteral("10.12.2026 22:00:00");
const QString Day = QStringLiteral("10.12.2026");
const QStringList Energies{QStringLiteral("16384.002"), QStringLiteral("4294967.296")};
const QStringList Volumes{QStringLiteral("167772.16"), QStringLiteral("1048576.2"), QStringLiteral("4294967.296")};
const QStringList Temperatures{QStringLiteral("-327.67"), QStringLiteral("655.35")};
// The counters include the largest value, a negative one and the two-dash placeholder.
const QStringList Counters{QStringLiteral("65535"), QStringLiteral("-65475"), QStringLiteral("--")};

// The first `columns` columns of an archive table.
std::vector<Samples> CalendarValues(const QString &time, int columns = 12)
{
    // Columns 0 to 11 of an archive table: time, energy, two volumes, two temperatures, five
    // counters, and 799 in the last column.
    std::vector<Samples> values{{0, {time}},       {1, Energies},     {2, Volumes},  {3, Volumes},
                                {4, Temperatures}, {5, Temperatures}, {6, Counters}, {7, Counters},
                                {8, Counters},     {9, Counters},     {10, Counters}, {11, {QStringLiteral("799")}}};
    // resize keeps only the first columns, as the eight-column year log needs.
    values.resize(std::size_t(columns));
    return values;
}

tk::StringGrid *Hour() { return Frm_CalendarLog->StrGrid_Hour; }
tk::StringGrid *DayGrid() { return Frm_CalendarLog->StrGrid_Day; }
tk::StringGrid *Year() { return Frm_CalendarLog->StrGrid_Year; }
tk::StringGrid *Events() { return Frm_AlarmLog->StrGrid_Error; }

} // namespace

TEST(ColumnFit, CaptionsAndValuesFitTheirScaledColumns)
{
    ProgramWindows windows;
    // The decimal point is set to '.' so the formatted values look like the samples; it is reset
    // at the end.
    tk::SetDecimalSeparator(u'.');
    // Event texts come from the archive's own text functions, so real texts are measured rather
    // than copies of them.
    const QStringList eventTexts{archive::EventCodeText(0x20, 0x06), archive::EventCodeText(0x82, 0x18),
                                 archive::OlderUsEventText(8, 0x03, 0)};
    const QStringList eventTimes{HourTime, QStringLiteral("10.03.2023 07:05")};
    // The cases vary edition, family and firmware because each of these changes the columns a log
    // shows.
    const GridCase cases[] = {
        {"hour log, older meter", OpenLog(EditionMakerUser, FamilyMc, 0x700), Hour, CalendarValues(HourTime)},
        {"day log, older meter", OpenLog(EditionMakerUser, FamilyMc, 0x700), DayGrid, CalendarValues(Day)},
        {"hour log, service edition", OpenLog(EditionMakerService, FamilyMc, 0x700), Hour,
         {{0, {HourTime}}, {14, {QStringLiteral("6553.5")}}, {15, {QStringLiteral("655.35")}},
          {16, {QStringLiteral("655.35")}}, {17, {QStringLiteral("655.35")}}}},
        {"year log, newer meter", OpenLog(EditionBrandUser, FamilyUs, 0x120), Year, CalendarValues(Day, 8)},
        {"hour log, factory edition", OpenLog(EditionFactory, FamilyMc, 0x1501), Hour, CalendarValues(HourTime)},
        {"events, six columns", OpenEvents(EditionMakerUser, FamilyMc, 0x700), Events,
         {{0, eventTimes}, {1, eventTexts}, {2, Volumes}, {3, Temperatures}, {4, Temperatures}}},
        {"events, factory edition", OpenEvents(EditionFactory, FamilyUs, 0x120), Events,
         {{0, eventTimes}, {1, eventTexts}, {2, Volumes}, {3, Temperatures}, {4, Temperatures}}},
        {"radio packets", [] { OpenModal(Frm_RFPktLog, &TFrm_HM_Log::ItemRFLogClick); },
         [] { return Frm_RFPktLog->StrGrid_RFPkt; },
         {{0, {HourTime}},
          {1, {QStringLiteral("255")}},
          {2, {QStringLiteral("EE0012345678"), QStringLiteral("0102030405060708")}},
          {3, {QStringLiteral("W5S"), QStringLiteral("W5M")}},
          {4, {QStringLiteral("Q = 123.456 Gcal; UL total = 5"), QStringLiteral("Ser.# 12345678")}}}},
        {"bus search", [] {}, [] { return Frm_DevSrch->StrGrid_Dev; },
         {{0, {QStringLiteral("250")}}, {1, {QStringLiteral("12345678")}}, {3, {QStringLiteral("ZQK")}},
          {5, {QStringLiteral("04 or 0C")}}}},
        {"bus-wide configuration by address", [] { Frm_BroadSet->RdBtn_PrimAddr->setChecked(true); },
         [] { return Frm_BroadSet->StrGrid_BroadAddr; },
         {{0, {QStringLiteral("250")}}, {1, {QStringLiteral("Удачно"), QStringLiteral("Ошибка")}}}},
        {"bus-wide configuration by serial number", [] { Frm_BroadSet->RdBtn_ListSecAddr->setChecked(true); },
         [] { return Frm_BroadSet->StrGrid_BroadAddr; },
         {{0, {QStringLiteral("00A1B2C3")}}, {1, {QStringLiteral("Удачно"), QStringLiteral("Ошибка")}}}},
        {"technology values", [] {}, [] { return Frm_TechWin->StrGrid_Meas; },
         {{0, {HourTime}}, {1, {QStringLiteral("7.4565")}}}},
    };
    // Tables with an empty open action are laid out when their window is created.
    for (const GridCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is opened before its grid is fetched and measured, since opening sets its
        // columns.
        c.open();
        tk::StringGrid *grid = c.grid();
        // Captions are measured in row 0's font and values in the first non-fixed row's font, each
        // against TextWidth for its column.
        const QFontMetrics heading(grid->CellFont(0));
        const QFontMetrics data(grid->CellFont(grid->FixedRows()));
        for (int col = 0; col < grid->ColCount(); ++col) {
            const QString caption = grid->Cells(col, 0);
            EXPECT_LE(heading.horizontalAdvance(caption), grid->TextWidth(col))
                << "column " << col << " \"" << caption.toStdString() << "\"";
        }
        for (const Samples &s : c.values) {
            // The ASSERT stops the whole test if a sample names a column the table lacks.
            ASSERT_LT(s.col, grid->ColCount());
            for (const QString &text : s.texts)
                EXPECT_LE(data.horizontalAdvance(text), grid->TextWidth(s.col))
                    << "column " << s.col << " \"" << text.toStdString() << "\"";
        }
    }
    // Puts the separator back to QChar() so later tests do not inherit the point.
    tk::SetDecimalSeparator(QChar());
}
