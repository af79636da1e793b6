/*
 * Runs the calendar-log window: four twelve-column tables for the hour, day, month and year
 * archives, laid out at creation with their notes and clear buttons. A read button empties its
 * table to the log's row count and calls StartLogRead, which resets the block state in the main
 * window and in this window before the first block request. The abort buttons only set LogStop.
 * Clearing asks for the meter password and, under ProtocolPVYR only, starts the password chain
 * with the clear-logs write step. Clicking a data row records which log and which row are
 * selected.
 */
#include "CalendarLog.h"

#include <algorithm>
#include <iterator>

#include "Bind.h"
#include "Colors.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"
#include "Scale.h"
#include "StringGrid.h"

TFrm_CalendarLog *Frm_CalendarLog = nullptr;

namespace {

// Data rows of the four tables, row 0 being the captions.
constexpr int HourRows = 1665, DayRows = 769, MonthRows = 385, YearRows = 257;

const QString HourNote =
    QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на начало указанного часа.");
const QString DayNote =
    QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на конец указанной даты.");
const QString MonthNote =
    QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на конец указанного месяца.");
const QString YearNote =
    QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на конец указанного года.");

} // namespace

TFrm_CalendarLog::TFrm_CalendarLog(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    // Columns 1 and 2 keep this default width, because LayOutTableColumns sets widths only for
    // columns 0, 3 to 10 and 11.
    for (tk::StringGrid *grid : {StrGrid_Hour, StrGrid_Day, StrGrid_Month, StrGrid_Year})
        grid->SetDefaultColWidth(70);

    tk::Bind(Btn_HourLogRead, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_HourLogReadClick);
    tk::Bind(Btn_DayLogRead, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_DayLogReadClick);
    tk::Bind(Btn_MonthLogRead, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_MonthLogReadClick);
    tk::Bind(Btn_YearLogRead, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_YearLogReadClick);
    tk::Bind(Btn_HourAbort, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_HourAbortClick);
    tk::Bind(Btn_DayAbort, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_DayAbortClick);
    tk::Bind(Btn_MonthAbort, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_MonthAbortClick);
    tk::Bind(Btn_YearAbort, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_YearAbortClick);
    tk::Bind(Btn_HourSave, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_HourSaveClick);
    tk::Bind(Btn_DaySave, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_DaySaveClick);
    tk::Bind(Btn_MonthSave, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_MonthSaveClick);
    tk::Bind(Btn_YearSave, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_YearSaveClick);
    tk::Bind(Btn_HourClear, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_HourClearClick);
    tk::Bind(Btn_DayClear, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_DayClearClick);
    tk::Bind(Btn_MonthClear, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_MonthClearClick);
    tk::Bind(Btn_YearClear, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_YearClearClick);
    tk::Bind(Btn_ClearLogs, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_ClearLogsClick);
    // Only three tables react to clicks; the year table has no selection handler, so SelectedLog
    // never names it.
    tk::Bind(StrGrid_Hour, &tk::StringGrid::cellClicked, this, &TFrm_CalendarLog::StrGrid_HourClick);
    tk::Bind(StrGrid_Day, &tk::StringGrid::cellClicked, this, &TFrm_CalendarLog::StrGrid_DayClick);
    tk::Bind(StrGrid_Month, &tk::StringGrid::cellClicked, this, &TFrm_CalendarLog::StrGrid_MonthClick);
}

void TFrm_CalendarLog::FormCreate()
{
    tk::StringGrid *const grids[] = {StrGrid_Hour, StrGrid_Day, StrGrid_Month, StrGrid_Year};
    for (tk::StringGrid *grid : grids) {
        // The column count must be set before LayOutTableColumns, which writes captions up to
        // column 11.
        grid->SetColCount(12);
        // The tables are 1030 scaled pixels wide and sit inside a page control that is 10 wider.
        grid->setFixedWidth(tk::Scaled(1030));
    }
    PageCtrl_Log->setFixedWidth(tk::Scaled(1040));
    SetClientWidth(1042);
    LayOutTableColumns();
    PageCtrl_Log->setCurrentIndex(0);
    for (QCheckBox *box : {ChBox_HLSD, ChBox_DLSD, ChBox_MLSD, ChBox_YLSD}) {
        box->setVisible(false);
        box->setChecked(false);
    }
    Lbl_HourLog_Note->setText(HourNote);
    Lbl_DayLog_Note->setText(DayNote);
    Lbl_MonthLog_Note->setText(MonthNote);
    Lbl_YearLog_Note->setText(YearNote);
    // The edition is read once, at creation; the clear buttons are not shown or hidden again
    // afterwards.
    const bool service = ServiceEdition(Frm_HM_Log->EditionCode);
    for (QPushButton *clear : {Btn_HourClear, Btn_DayClear, Btn_MonthClear, Btn_YearClear, Btn_ClearLogs})
        clear->setVisible(service);
}

void TFrm_CalendarLog::LayOutTableColumns()
{
    const QString common[] = {QStringLiteral("                Дата"), QStringLiteral("    Q, Гкал"),
                              QStringLiteral("   V, куб.м"),          QStringLiteral("   M, кг"),
                              QStringLiteral("  Tвх, град.С"),        QStringLiteral(" Tвых, град.С")};
    const QString hourTimes[] = {QStringLiteral("tшт., мин."), QStringLiteral("tншт., мин."),
                                 QStringLiteral("tGmin, мин."), QStringLiteral("tGmax, мин."),
                                 QStringLiteral("tdTmin, мин.")};
    const QString dayTimes[] = {QStringLiteral("tшт., ч."), QStringLiteral("tншт., ч."), QStringLiteral("tGmin, ч."),
                                QStringLiteral("tGmax, ч."), QStringLiteral("tdTmin, ч.")};
    // Every table gets the six common captions, five time captions (the hour table's own set, the
    // day set for the other three), and the block caption in column 11.
    for (tk::StringGrid *grid : {StrGrid_Hour, StrGrid_Day, StrGrid_Month, StrGrid_Year}) {
        for (int col = 0; col < 6; ++col)
            grid->SetCells(col, 0, common[col]);
        for (int i = 0; i < 5; ++i)
            grid->SetCells(6 + i, 0, grid == StrGrid_Hour ? hourTimes[i] : dayTimes[i]);
        grid->SetCells(11, 0, QStringLiteral("Блок"));
        grid->SetColWidths(0, 120);
        for (int col = 3; col <= 10; ++col)
            grid->SetColWidths(col, 80);
        grid->SetColWidths(11, 40);
    }
}

void TFrm_CalendarLog::FormActivate()
{
    tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clGray);
}

void TFrm_CalendarLog::FormClose()
{
    tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clBlack);
}

void TFrm_CalendarLog::StartLogRead(int logKind)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The answer time-out of the request this read replaces would otherwise switch off the
    // read's first tick.
    m->ExTOTimer->SetEnabled(false);
    // No retries have been made yet, the read begins at block 1, and any stop left over from an
    // earlier read is cleared.
    m->LogRetries = 0;
    m->LogBlock = 1;
    m->LogStop = 0;
    LogEndReached = 0;
    // A new read must not inherit the row position or the empty-group marks of the last one,
    // or it would write past its rows or stop at once.
    LogRowCount = 0;
    std::fill(std::begin(EmptyBlockFlags), std::end(EmptyBlockFlags), quint8(0));
    // DisplayMA selects its layout from LogKind, so it must name this log before the first block
    // request goes out.
    m->LogKind = logKind;
    StartArchiveBlock(NextStepInterval);
}

void TFrm_CalendarLog::EmptyTable(tk::StringGrid *grid, int rows)
{
    // Dropping the data rows and adding them back empties every cell at once, whatever a
    // layout with more columns or a longer read left there.
    grid->SetRowCount(grid->FixedRows());
    grid->SetRowCount(rows);
}

void TFrm_CalendarLog::ClearMeterLog(int logKind)
{
    // Nothing is sent if the password is refused, or if the protocol is anything other than
    // ProtocolPVYR.
    if (!AskMeterPassword())
        return;
    if (Frm_IrDA_Cfg->ProtocolIndex != TFrm_IrDA_Cfg::ProtocolPVYR)
        return;
    // As in StartLogRead, the answer time-out of any pending request is switched off before the
    // chain starts.
    Frm_HM_Log->ExTOTimer->SetEnabled(false);
    // LogKind carries the log to clear, and Btn_ClearLogsClick passes LogAll.
    Frm_HM_Log->LogKind = logKind;
    StartPasswordChain(WriteStepClearLogs, FirstStepInterval);
}

bool TFrm_CalendarLog::ServiceEdition(int edition)
{
    // Any other edition code, zero included, makes FormCreate hide every clear button.
    return edition == EditionFactory || edition == EditionMakerService || edition == EditionBrandService;
}

void TFrm_CalendarLog::StartTableRead(int logKind, tk::StringGrid *grid, QProgressBar *gauge, int rows)
{
    ShowExchangeStatus(QString());
    gauge->setValue(0);
    // The table is emptied before StartLogRead resets LogRowCount to 0, so the first answer's
    // records land in blank rows from row 1 on.
    EmptyTable(grid, rows);
    StartLogRead(logKind);
}

// For example, an hour read empties StrGrid_Hour to 1665 rows and then starts the read with
// LogHour.
void TFrm_CalendarLog::Btn_HourLogReadClick() { StartTableRead(LogHour, StrGrid_Hour, Gauge_HourLog, HourRows); }
void TFrm_CalendarLog::Btn_DayLogReadClick() { StartTableRead(LogDay, StrGrid_Day, Gauge_DayLog, DayRows); }
void TFrm_CalendarLog::Btn_MonthLogReadClick() { StartTableRead(LogMonth, StrGrid_Month, Gauge_MonthLog, MonthRows); }
void TFrm_CalendarLog::Btn_YearLogReadClick() { StartTableRead(LogYear, StrGrid_Year, Gauge_YearLog, YearRows); }

// A stop is only a flag: the read ends at the next step that looks at it.
void TFrm_CalendarLog::Btn_HourAbortClick() { Frm_HM_Log->LogStop = 1; }
void TFrm_CalendarLog::Btn_DayAbortClick() { Frm_HM_Log->LogStop = 1; }
void TFrm_CalendarLog::Btn_MonthAbortClick() { Frm_HM_Log->LogStop = 1; }
void TFrm_CalendarLog::Btn_YearAbortClick() { Frm_HM_Log->LogStop = 1; }

void TFrm_CalendarLog::Btn_HourClearClick() { ClearMeterLog(LogHour); }
void TFrm_CalendarLog::Btn_DayClearClick() { ClearMeterLog(LogDay); }
void TFrm_CalendarLog::Btn_MonthClearClick() { ClearMeterLog(LogMonth); }
void TFrm_CalendarLog::Btn_YearClearClick() { ClearMeterLog(LogYear); }
// Passes LogAll instead of a single log kind.
void TFrm_CalendarLog::Btn_ClearLogsClick() { ClearMeterLog(LogAll); }

void TFrm_CalendarLog::SelectRow(int log, tk::StringGrid *grid, QLabel *label, const QString &suffix)
{
    // The grid's current row decides the selection; the clicked cell is not passed to this method.
    const int row = grid->Row();
    // A click on a fixed caption row leaves the previous selection and label text unchanged.
    if (row < grid->FixedRows())
        return;
    // The log number is 0 for hour, 1 for day and 2 for month, as passed by the three click
    // handlers.
    SelectedLog = log;
    SelectedRow = row;
    // For example, a click on row 5 of the day table shows the text with 5 followed by the day-log
    // suffix.
    label->setText(QStringLiteral("Выбрана строка ") + QString::number(row) + suffix);
}

void TFrm_CalendarLog::StrGrid_HourClick() { SelectRow(0, StrGrid_Hour, Lbl_HourSelect, QStringLiteral(" из часового журнала")); }
void TFrm_CalendarLog::StrGrid_DayClick() { SelectRow(1, StrGrid_Day, Lbl_DaySelect, QStringLiteral(" из суточного журнала")); }
void TFrm_CalendarLog::StrGrid_MonthClick() { SelectRow(2, StrGrid_Month, Lbl_MonthSelect, QStringLiteral(" из месячного журнала")); }
