// The archive answer of the calendar-log window: the choice of the record decoder, the Mc
// family's 32-byte records, and the block-advance step every decoder ends with.
#include "CalendarLog.h"

#include <QProgressBar>

#include <algorithm>
#include <span>

#include "HM_Log_Main.h"
#include "McArchiveRecords.h"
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

void TFrm_CalendarLog::DecodeMcBlock(int logKind, tk::StringGrid *grid, QProgressBar *gauge)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const auto layout = archive::SelectLayout(logKind, FamilyMc, m->FwVersion);
    if (!layout)
        return;
    // The answer as far as it came, to its checksum: no byte of an earlier answer left in the
    // buffer is ever read.
    const int frame = std::clamp(m->FrameStart, 0, TFrm_HM_Log::FrameBufSize);
    const int held = std::clamp(m->RxCount, frame, TFrm_HM_Log::FrameBufSize);
    const auto answer = archive::AnswerBytes(std::span<const quint8>(m->FrameBuf + frame, std::size_t(held - frame)));
    if (layout->twoByteHead)
        ++m->FrameStart;
    const archive::McBlock block = archive::DecodeMcBlock(answer, logKind, m->FwVersion, m->EditionCode);
    for (const auto &cells : block.rows) {
        const int row = NextRecordRow(grid);
        for (const archive::Cell &cell : cells)
            grid->SetCells(cell.col, row, cell.text);
        ++LogRowCount;
    }
    AdvanceBlock(block.empty, *layout, gauge);
}

void TFrm_CalendarLog::DisplayMA_McHL() { DecodeMcBlock(LogHour, StrGrid_Hour, Gauge_HourLog); }
void TFrm_CalendarLog::DisplayMA_McDL() { DecodeMcBlock(LogDay, StrGrid_Day, Gauge_DayLog); }
void TFrm_CalendarLog::DisplayMA_McML() { DecodeMcBlock(LogMonth, StrGrid_Month, Gauge_MonthLog); }
void TFrm_CalendarLog::DisplayMA_McYL() { DecodeMcBlock(LogYear, StrGrid_Year, Gauge_YearLog); }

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

// The layouts of the event log, of the newer Mc meters, of the Us family and of the radio
// packets come with their own records; until then their answers add no row and end the read,
// as an answer without a layout does.
void TFrm_CalendarLog::DisplayMA_McEL() {}
void TFrm_CalendarLog::DisplayMA_NwMcHL() {}
void TFrm_CalendarLog::DisplayMA_NwMcDL() {}
void TFrm_CalendarLog::DisplayMA_NwMcML() {}
void TFrm_CalendarLog::DisplayMA_NwMcYL() {}
void TFrm_CalendarLog::DisplayMA_NwMcEL() {}
void TFrm_CalendarLog::DisplayMA_SFUsHL() {}
void TFrm_CalendarLog::DisplayMA_SFUsDL() {}
void TFrm_CalendarLog::DisplayMA_SFUsML() {}
void TFrm_CalendarLog::DisplayMA_SFUsYL() {}
void TFrm_CalendarLog::DisplayMA_SFUsEL() {}
void TFrm_CalendarLog::DisplayMA_UsHL() {}
void TFrm_CalendarLog::DisplayMA_UsDL() {}
void TFrm_CalendarLog::DisplayMA_UsML() {}
void TFrm_CalendarLog::DisplayMA_UsYL() {}
void TFrm_CalendarLog::DisplayMA_UsEL() {}
void TFrm_CalendarLog::DisplayMA_McPL() {}
