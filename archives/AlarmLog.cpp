/*
 * Runs the event-log window. At creation it lays out a six-column table and shows the clear button
 * only for service editions. The read button hands the table, gauge and row count to the
 * calendar-log window, which owns the block-reading state and whose event decoders write records
 * into this window's StrGrid_Error as answers arrive. Stopping only sets the main window's LogStop
 * flag, while clearing and saving go through the calendar-log window's static helpers. While the
 * window is active, the main window's Lbl_WP label turns gray, and it turns black again on close.
 */
#include "AlarmLog.h"

#include "ArchiveExport.h"
#include "Bind.h"
#include "CalendarLog.h"
#include "Colors.h"
#include "Exchange.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "StringGrid.h"

TFrm_AlarmLog *Frm_AlarmLog = nullptr;

namespace {
// StartTableRead empties the table back to this many rows, so the 512 events fill rows 1 to 512; a
// longer read grows the table one row per record.
constexpr int EventRows = 513;   // the captions and 512 events
} // namespace

TFrm_AlarmLog::TFrm_AlarmLog(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    StrGrid_Error->SetDefaultColWidth(70);

    tk::Bind(Btn_ErrorLogRead, &QPushButton::clicked, this, &TFrm_AlarmLog::Btn_ErrorLogReadClick);
    tk::Bind(Btn_ErrorAbort, &QPushButton::clicked, this, &TFrm_AlarmLog::Btn_ErrorAbortClick);
    tk::Bind(Btn_ErrorSave, &QPushButton::clicked, this, &TFrm_AlarmLog::Btn_ErrorSaveClick);
    tk::Bind(Btn_Clear, &QPushButton::clicked, this, &TFrm_AlarmLog::Btn_ClearClick);
}

void TFrm_AlarmLog::FormCreate()
{
    StrGrid_Error->SetColCount(6);
    LayOutTableColumns();
    ChBox_ELSD->setVisible(false);
    ChBox_ELSD->setChecked(false);
    Btn_Clear->setVisible(TFrm_CalendarLog::ServiceEdition(Frm_HM_Log->EditionCode));
}

void TFrm_AlarmLog::LayOutTableColumns()
{
    const QString captions[] = {QStringLiteral("            Дата"),  QStringLiteral("      Ошибка"),
                                QStringLiteral("  V, куб.м/ч"),      QStringLiteral("  Tвх, град.С"),
                                QStringLiteral(" Tвых, град.С"),     QStringLiteral("Блок")};
    const int widths[] = {105, 385, 70, 80, 80, 40};
    // The captions and widths arrays are indexed by the same col, so both must keep six entries in
    // the same column order.
    for (int col = 0; col < 6; ++col) {
        StrGrid_Error->SetCells(col, 0, captions[col]);
        StrGrid_Error->SetColWidths(col, widths[col]);
    }
}

void TFrm_AlarmLog::FormActivate() { tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clGray); }
void TFrm_AlarmLog::FormClose() { tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clBlack); }

// The block-reading state lives in the calendar-log window for all three logs.
void TFrm_AlarmLog::Btn_ErrorLogReadClick()
{
    Frm_CalendarLog->StartTableRead(LogEvents, StrGrid_Error, Gauge_ErrorLog, EventRows);
}

// LogStop is the main window's single flag, so this stops whichever block read is running, not
// only an event-log read.
void TFrm_AlarmLog::Btn_ErrorAbortClick() { Frm_HM_Log->LogStop = 1; }

void TFrm_AlarmLog::Btn_ClearClick() { TFrm_CalendarLog::ClearMeterLog(LogEvents); }

void TFrm_AlarmLog::Btn_ErrorSaveClick()
{
    tk::StringGrid *grid = StrGrid_Error;
    // The exported column list depends on the meter's firmware version and edition. It is computed
    // once, before the save dialog opens, and the row composer uses it by reference.
    const auto columns = archive::EventExportColumns(Frm_HM_Log->FwVersion, Frm_HM_Log->EditionCode);
    TFrm_CalendarLog::SaveLogExport(
        [](QChar sep) {
            return archive::LogHeaderText(QStringLiteral("Журнал событий счетчика тепла "),
                                          Frm_HM_Log->Lbl_DevType->text(), Frm_ExtInt->Pnl_Serial->text(),
                                          TFrm_CalendarLog::ExportTime(), sep);
        },
        [&](QChar sep) {
            return archive::TableRowsText(grid->RowCount(), columns, 1,
                                          [grid](int col, int row) { return grid->Cells(col, row); }, sep);
        });
}
