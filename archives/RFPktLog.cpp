/*
 * Runs the radio-packet log window. A six-column packet table is laid out at creation, and its
 * clear button is shown only for service editions. Reading goes through the calendar-log window's
 * shared block reader, whose DisplayMA_McPL writes the decoded packets into this table. Stop sets
 * the main window's LogStop flag, and clear calls ClearMeterLog with LogRadioPackets. Save exports
 * all six columns through SaveLogExport. Activation grays the main window's Lbl_WP label, and
 * closing turns it black.
 */
#include "RFPktLog.h"

#include "ArchiveExport.h"
#include "Bind.h"
#include "CalendarLog.h"
#include "Colors.h"
#include "Exchange.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "StringGrid.h"

TFrm_RFPktLog *Frm_RFPktLog = nullptr;

namespace {
// A read start empties the table to this size, so 640 packets fill rows 1 to 640 before
// NextRecordRow grows it.
constexpr int PacketRows = 641;   // the captions and 640 packets
constexpr int DecodedColumn = 4;  // the packet's values, "; " between them
} // namespace

TFrm_RFPktLog::TFrm_RFPktLog(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();

    tk::Bind(Btn_RFPktLogRead, &QPushButton::clicked, this, &TFrm_RFPktLog::Btn_RFPktLogReadClick);
    tk::Bind(Btn_RFPktAbort, &QPushButton::clicked, this, &TFrm_RFPktLog::Btn_RFPktAbortClick);
    tk::Bind(Btn_RFPktSave, &QPushButton::clicked, this, &TFrm_RFPktLog::Btn_RFPktSaveClick);
    tk::Bind(Btn_Clear, &QPushButton::clicked, this, &TFrm_RFPktLog::Btn_ClearClick);
}

void TFrm_RFPktLog::FormCreate()
{
    const QString captions[] = {QStringLiteral("            Дата"), QStringLiteral(" Номер"),
                                QStringLiteral("         Пакет"),   QStringLiteral(" Тип"),
                                QStringLiteral(" Расшифровка пакета"), QStringLiteral(" ")};
    const int widths[] = {110, 50, 110, 40, 380, 30};
    // The column count is set before the loop writes captions and widths into columns 0 to 5.
    StrGrid_RFPkt->SetColCount(6);
    for (int col = 0; col < 6; ++col) {
        StrGrid_RFPkt->SetCells(col, 0, captions[col]);
        StrGrid_RFPkt->SetColWidths(col, widths[col]);
    }
    // The edition is checked once, at creation, with the same rule as the other log windows.
    Btn_Clear->setVisible(TFrm_CalendarLog::ServiceEdition(Frm_HM_Log->EditionCode));
}

void TFrm_RFPktLog::FormActivate() { tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clGray); }
void TFrm_RFPktLog::FormClose() { tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clBlack); }

// The block-reading state lives in the calendar-log window for all three logs.
void TFrm_RFPktLog::Btn_RFPktLogReadClick()
{
    Frm_CalendarLog->StartTableRead(LogRadioPackets, StrGrid_RFPkt, Gauge_RFPktLog, PacketRows);
}

// LogStop is shared by every log window, so this stops whichever block read is in progress.
void TFrm_RFPktLog::Btn_RFPktAbortClick() { Frm_HM_Log->LogStop = 1; }

void TFrm_RFPktLog::Btn_ClearClick() { TFrm_CalendarLog::ClearMeterLog(LogRadioPackets); }

void TFrm_RFPktLog::Btn_RFPktSaveClick()
{
    tk::StringGrid *grid = StrGrid_RFPkt;
    TFrm_CalendarLog::SaveLogExport(
        [](QChar sep) {
            return archive::LogHeaderText(QStringLiteral("Журнал RF-пакетов счетчика тепла "),
                                          Frm_HM_Log->Lbl_DevType->text(), Frm_ExtInt->Pnl_Serial->text(),
                                          TFrm_CalendarLog::ExportTime(), sep);
        },
        [grid](QChar sep) {
            // Unlike the event log, the exported column list here is fixed. The row composer
            // captures only the grid pointer, by value, so it does not rely on this function's
            // locals.
            return archive::TableRowsText(grid->RowCount(), {0, 1, 2, 3, 4, 5}, DecodedColumn,
                                          [grid](int col, int row) { return grid->Cells(col, row); }, sep);
        });
}
