// The archive answer of the calendar-log window: the choice of the record decoder, the records
// of every layout into their tables, and the block-advance step every decoder ends with.
#include "CalendarLog.h"

#include <QProgressBar>

#include <algorithm>
#include <span>

#include "AlarmLog.h"
#include "HM_Log_Main.h"
#include "RFPktLog.h"
#include "RecordBlocks.h"
#include "RequestStart.h"
#include "StringGrid.h"

using archive::Decoder;

void TFrm_CalendarLog::DisplayMA()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // An answer that arrives once a new read has started belongs to the read it replaced: it
    // is neither written into the new read's table nor counted as its block.
    if (m->RequestKind != ReqArchiveBlockSent)
        return;
    // The block is taken: it is not retried.
    m->LogRetries = 0;
    m->AnswerStarted = 0;
    const auto layout = archive::SelectLayout(m->LogKind, m->DeviceFamily, m->FwVersion);
    if (!layout)
        return;   // no layout: no row, and the read ends here
    switch (layout->decoder) {
    case Decoder::McHL: DisplayMA_McHL(); break;
    case Decoder::McDL: DisplayMA_McDL(); break;
    case Decoder::McML: DisplayMA_McML(); break;
    case Decoder::McYL: DisplayMA_McYL(); break;
    case Decoder::McEL: DisplayMA_McEL(); break;
    case Decoder::NwMcHL: DisplayMA_NwMcHL(); break;
    case Decoder::NwMcDL: DisplayMA_NwMcDL(); break;
    case Decoder::NwMcML: DisplayMA_NwMcML(); break;
    case Decoder::NwMcYL: DisplayMA_NwMcYL(); break;
    case Decoder::NwMcEL: DisplayMA_NwMcEL(); break;
    case Decoder::SFUsHL: DisplayMA_SFUsHL(); break;
    case Decoder::SFUsDL: DisplayMA_SFUsDL(); break;
    case Decoder::SFUsML: DisplayMA_SFUsML(); break;
    case Decoder::SFUsYL: DisplayMA_SFUsYL(); break;
    case Decoder::SFUsEL: DisplayMA_SFUsEL(); break;
    case Decoder::UsHL: DisplayMA_UsHL(); break;
    case Decoder::UsDL: DisplayMA_UsDL(); break;
    case Decoder::UsML: DisplayMA_UsML(); break;
    case Decoder::UsYL: DisplayMA_UsYL(); break;
    case Decoder::UsEL: DisplayMA_UsEL(); break;
    case Decoder::McPL: DisplayMA_McPL(); break;
    }
}

int TFrm_CalendarLog::NextRecordRow(tk::StringGrid *grid)
{
    const int row = LogRowCount + 1;
    // More records than rows (or rows left by skipped blocks): the table grows rather than a
    // record being dropped.
    if (row >= grid->RowCount())
        grid->SetRowCount(row + 1);
    return row;
}

void TFrm_CalendarLog::ShowRecordBlock(tk::StringGrid *grid, QProgressBar *gauge)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const auto layout = archive::SelectLayout(m->LogKind, m->DeviceFamily, m->FwVersion);
    if (!layout)
        return;
    // The answer as far as it came, to its checksum: no byte of an earlier answer left in the
    // buffer is ever read.
    const int frame = std::clamp(m->FrameStart, 0, TFrm_HM_Log::FrameBufSize);
    const int held = std::clamp(m->RxCount, frame, TFrm_HM_Log::FrameBufSize);
    const auto answer = archive::AnswerBytes(std::span<const quint8>(m->FrameBuf + frame, std::size_t(held - frame)));
    if (layout->twoByteHead)
        ++m->FrameStart;
    const archive::RecordBlock block = archive::DecodeBlock(answer, *layout, m->FwVersion, m->EditionCode);
    for (const auto &cells : block.rows) {
        const int row = NextRecordRow(grid);
        // A cell of a column the table's layout does not have is left out.
        for (const archive::Cell &cell : cells)
            grid->SetCells(cell.col, row, cell.text);
        ++LogRowCount;
    }
    AdvanceBlock(block.empty, *layout, gauge);
}

void TFrm_CalendarLog::DisplayMA_McHL() { ShowRecordBlock(StrGrid_Hour, Gauge_HourLog); }
void TFrm_CalendarLog::DisplayMA_McDL() { ShowRecordBlock(StrGrid_Day, Gauge_DayLog); }
void TFrm_CalendarLog::DisplayMA_McML() { ShowRecordBlock(StrGrid_Month, Gauge_MonthLog); }
void TFrm_CalendarLog::DisplayMA_McYL() { ShowRecordBlock(StrGrid_Year, Gauge_YearLog); }
void TFrm_CalendarLog::DisplayMA_NwMcHL() { ShowRecordBlock(StrGrid_Hour, Gauge_HourLog); }
void TFrm_CalendarLog::DisplayMA_NwMcDL() { ShowRecordBlock(StrGrid_Day, Gauge_DayLog); }
void TFrm_CalendarLog::DisplayMA_NwMcML() { ShowRecordBlock(StrGrid_Month, Gauge_MonthLog); }
void TFrm_CalendarLog::DisplayMA_NwMcYL() { ShowRecordBlock(StrGrid_Year, Gauge_YearLog); }
void TFrm_CalendarLog::DisplayMA_SFUsHL() { ShowRecordBlock(StrGrid_Hour, Gauge_HourLog); }
void TFrm_CalendarLog::DisplayMA_SFUsDL() { ShowRecordBlock(StrGrid_Day, Gauge_DayLog); }
void TFrm_CalendarLog::DisplayMA_SFUsML() { ShowRecordBlock(StrGrid_Month, Gauge_MonthLog); }
void TFrm_CalendarLog::DisplayMA_SFUsYL() { ShowRecordBlock(StrGrid_Year, Gauge_YearLog); }
void TFrm_CalendarLog::DisplayMA_UsHL() { ShowRecordBlock(StrGrid_Hour, Gauge_HourLog); }
void TFrm_CalendarLog::DisplayMA_UsDL() { ShowRecordBlock(StrGrid_Day, Gauge_DayLog); }
void TFrm_CalendarLog::DisplayMA_UsML() { ShowRecordBlock(StrGrid_Month, Gauge_MonthLog); }
void TFrm_CalendarLog::DisplayMA_UsYL() { ShowRecordBlock(StrGrid_Year, Gauge_YearLog); }

// The event records of every generation go into the event-log window's table.
void TFrm_CalendarLog::DisplayMA_McEL() { ShowRecordBlock(Frm_AlarmLog->StrGrid_Error, Frm_AlarmLog->Gauge_ErrorLog); }
void TFrm_CalendarLog::DisplayMA_NwMcEL() { ShowRecordBlock(Frm_AlarmLog->StrGrid_Error, Frm_AlarmLog->Gauge_ErrorLog); }
void TFrm_CalendarLog::DisplayMA_SFUsEL() { ShowRecordBlock(Frm_AlarmLog->StrGrid_Error, Frm_AlarmLog->Gauge_ErrorLog); }
void TFrm_CalendarLog::DisplayMA_UsEL() { ShowRecordBlock(Frm_AlarmLog->StrGrid_Error, Frm_AlarmLog->Gauge_ErrorLog); }
void TFrm_CalendarLog::DisplayMA_McPL() { ShowRecordBlock(Frm_RFPktLog->StrGrid_RFPkt, Frm_RFPktLog->Gauge_RFPktLog); }

void TFrm_CalendarLog::AdvanceBlock(int empty, const archive::Layout &layout, QProgressBar *gauge)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    archive::BlockState state{m->LogBlock, m->LogStop, LogEndReached, std::span<quint8, BlockGroupCount>(EmptyBlockFlags)};
    const archive::BlockAdvance next = archive::AdvanceBlock(state, empty, layout);
    m->LogBlock = state.block;
    m->LogStop = state.stop;
    LogEndReached = state.endReached;
    switch (next.next) {
    case archive::BlockNext::Request:
        gauge->setValue(next.gauge);
        ShowExchangeStatus(QStringLiteral("Обмен успешно завершен.  /") + QString::number(m->LogBlock));
        StartArchiveBlock(NextStepInterval);
        break;
    case archive::BlockNext::Complete:
        gauge->setValue(100);
        ShowExchangeStatus(QStringLiteral("Содержимое журнала полностью считано."));
        break;
    case archive::BlockNext::Stopped:
        break;   // the receive handler's end check reports it
    }
}
