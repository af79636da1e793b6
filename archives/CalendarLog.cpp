#include "CalendarLog.h"

#include <algorithm>
#include <iterator>

#include "Bind.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

TFrm_CalendarLog *Frm_CalendarLog = nullptr;

namespace {
// Log kinds of the block reads and of the clear command.
} // namespace

TFrm_CalendarLog::TFrm_CalendarLog(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    for (tk::StringGrid *grid : {StrGrid_Hour, StrGrid_Day, StrGrid_Month, StrGrid_Year})
        grid->SetDefaultColWidth(70);

    tk::Bind(Btn_HourLogRead, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_HourLogReadClick);
    tk::Bind(Btn_DayLogRead, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_DayLogReadClick);
    tk::Bind(Btn_MonthLogRead, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_MonthLogReadClick);
    tk::Bind(Btn_YearLogRead, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_YearLogReadClick);
    tk::Bind(Btn_HourClear, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_HourClearClick);
    tk::Bind(Btn_DayClear, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_DayClearClick);
    tk::Bind(Btn_MonthClear, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_MonthClearClick);
    tk::Bind(Btn_YearClear, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_YearClearClick);
    tk::Bind(Btn_ClearLogs, &QPushButton::clicked, this, &TFrm_CalendarLog::Btn_ClearLogsClick);
}

void TFrm_CalendarLog::StartLogRead(int logKind)
{
    Frm_HM_Log->LogRetries = 0;
    Frm_HM_Log->LogBlock = 1;
    Frm_HM_Log->LogStop = 0;
    LogEndReached = 0;
    // A new read must not inherit the row position or the empty-group marks of the last one,
    // or it would write past its rows or stop at once.
    LogRowCount = 0;
    SkippedPages = 0;
    std::fill(std::begin(EmptyBlockFlags), std::end(EmptyBlockFlags), quint8(0));
    Frm_HM_Log->LogKind = logKind;
    StartArchiveBlock(NextStepInterval);
}

void TFrm_CalendarLog::ClearMeterLog(int logKind)
{
    if (!AskMeterPassword())
        return;
    if (Frm_IrDA_Cfg->ProtocolIndex != TFrm_IrDA_Cfg::ProtocolPVYR)
        return;
    Frm_HM_Log->LogKind = logKind;
    StartPasswordChain(WriteStepClearLogs, FirstStepInterval);
}

void TFrm_CalendarLog::Btn_HourLogReadClick() { StartLogRead(LogHour); }
void TFrm_CalendarLog::Btn_DayLogReadClick() { StartLogRead(LogDay); }
void TFrm_CalendarLog::Btn_MonthLogReadClick() { StartLogRead(LogMonth); }
void TFrm_CalendarLog::Btn_YearLogReadClick() { StartLogRead(LogYear); }

void TFrm_CalendarLog::Btn_HourClearClick() { ClearMeterLog(LogHour); }
void TFrm_CalendarLog::Btn_DayClearClick() { ClearMeterLog(LogDay); }
void TFrm_CalendarLog::Btn_MonthClearClick() { ClearMeterLog(LogMonth); }
void TFrm_CalendarLog::Btn_YearClearClick() { ClearMeterLog(LogYear); }
void TFrm_CalendarLog::Btn_ClearLogsClick() { ClearMeterLog(LogAll); }

void TFrm_CalendarLog::DisplayMA()
{
    // The block is taken: it is not retried.
    Frm_HM_Log->LogRetries = 0;
    Frm_HM_Log->AnswerStarted = 0;
    // The block's record decoding comes with this window's own step.
}
