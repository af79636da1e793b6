/*
 * Runs the flow test window: its button starts and stops the meter's measurement stream, and the
 * table receives the records that the main window's stream reader hands to AddRows. A start resets
 * the table row, the partial-record buffer and the stream state, then turns on the reader's timer.
 * A stop ends the run first and then sends the stop request. Saving exports the filled rows.
 */
#include "FlowTest.h"

#include <QTextStream>

#include "AdapterCommands.h"
#include "BenchExport.h"
#include "BenchRequests.h"
#include "Bind.h"
#include "FileExchange.h"
#include "Convert.h"
#include "HM_Log_Main.h"
#include "Other.h"
#include "PvyrFrame.h"
#include "RequestStart.h"
#include "StringGrid.h"

TFrm_Flow *Frm_Flow = nullptr;

namespace {

const char *const FlowColumns[flow::Columns] = {"U 1", "Diff 1P", "Diff 1N", "U 2", "Diff 2P",
                                                "Diff 2N", "Count", "State", "Pulses", "Seconds"};
// The button's caption holds the test's state: a click starts a run only while the button shows
// this text, and EndRun puts it back.
const QString StartCaption = QStringLiteral("Start flow test");
// The reader sees the start's answer at its first tick, a second after the start.
constexpr int StartAnswerTimeout = 2000;

// Frames the request with the meter's address into the main window's FrameBuf and TxLen, then
// sends it, waiting timeout milliseconds for the answer.
void SendFlowFrame(const pvyr::Request &request, int timeout = AnswerTimeout)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->TxLen = int(pvyr::BuildFrame(m->FrameBuf, m->PvyrAddressByte(), request.cmd, request.data));
    SendSingleFrame(request.cmd, timeout);
}

} // namespace

TFrm_Flow::TFrm_Flow(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::Centred);
    tk::Bind(Btn_FlowTest, &QPushButton::clicked, this, &TFrm_Flow::Btn_FlowTestClick);
    tk::Bind(Btn_BR_Write, &QPushButton::clicked, this, &TFrm_Flow::Btn_BR_WriteClick);
    tk::Bind(Btn_Save, &QPushButton::clicked, this, &TFrm_Flow::Btn_SaveClick);
}

void TFrm_Flow::FormCreate()
{
    StrGrid_FlowTest->SetFixedRows(1);
    for (int col = 0; col < flow::Columns; ++col)
        StrGrid_FlowTest->SetCells(col, 0, QString::fromLatin1(FlowColumns[col]));
}

void TFrm_Flow::Btn_FlowTestClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    ShowExchangeStatus(QString());
    m->RequestKind = ReqSingleFrame;
    if (Btn_FlowTest->text() == StartCaption) {
        const auto start = bench::FlowTestStart(tk::StrToInt64(Edit_MaxIndex->text()), SpEdit_ADCPeriod->value());
        if (!start) {
            Frm_Other->ShowRefused(QStringLiteral("Max index"));
            return;
        }
        // The start goes with its purge; from then on the port's bytes are the reader's.
        SendFlowFrame(*start, StartAnswerTimeout);
        FlowTestActive = 1;
        FlowRow = 1;
        StreamBuf.clear();
        Stream = {};
        Stream.newerLayout = m->FwVersion > flow::NewerLayoutAbove;
        Btn_FlowTest->setText(QStringLiteral("Stop flow test"));
        Pnl_VolFlowTest->setText(QStringLiteral("Flow test is execute"));
        m->Timer_ADC_Test->SetEnabled(true);
        m->FlowTestIdleTicks = 0;
    } else {
        // EndRun clears FlowTestActive and stops the reader timer before the stop goes out, so the
        // reader no longer takes the port's bytes when the stop's answer arrives.
        EndRun();
        SendFlowFrame(bench::FlowTestStop());
        StopAnswerDue = 1;
    }
    m->FlowTestWrap = 0;
}

void TFrm_Flow::EndRun()
{
    FlowTestActive = 0;
    Btn_FlowTest->setText(StartCaption);
    Pnl_VolFlowTest->setText(QStringLiteral("Flow test is not execute"));
    Frm_HM_Log->Timer_ADC_Test->SetEnabled(false);
    StreamBuf.clear();
}

void TFrm_Flow::Btn_BR_WriteClick()
{
    ShowExchangeStatus(QString());
    SendFlowFrame(bench::WriteServiceBaud(CmBox_BR_Special->currentIndex()));
}

// Row 0 is the header, so each record first grows the table to FlowRow + 1 rows, and columns
// without a value are not written. With FlowRow 1 and two records, rows 1 and 2 fill and FlowRow
// ends at 3.
void TFrm_Flow::AddRows(const flow::Scan &scan)
{
    tk::StringGrid *grid = StrGrid_FlowTest;
    for (const flow::Row &row : scan.rows) {
        grid->SetRowCount(FlowRow + 1);
        for (int col = 0; col < flow::Columns; ++col)
            if (row[col])
                grid->SetCells(col, FlowRow, *row[col]);
        Pnl_IndexFlowTest->setText(QString::number(FlowRow));
        ++FlowRow;
    }
}

void TFrm_Flow::Btn_SaveClick()
{
    const bool reduced = ChBox_File->isChecked();
    const bool shift = ChBox_Shift->isChecked();
    tk::StringGrid *grid = StrGrid_FlowTest;
    // FlowRow is the next free row: after three records it is 4, and rows 1 to 3 are exported.
    const int last = FlowRow - 1;
    SaveTableFile(QString(), [=](const QString &chosen, int) {
        // The dialog has no filter: the name alone chooses the separator.
        const archive::ExportTarget target = archive::ExportTargetOf(chosen, 1);
        const QString text = bench::FlowTestExportText(
            1, last, [grid](int col, int row) { return grid->Cells(col, row); }, reduced, shift, target.separator);
        return SaveTarget{target.fileName, text.toUtf8()};
    });
}
