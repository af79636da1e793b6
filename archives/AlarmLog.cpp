#include "AlarmLog.h"

#include "Bind.h"
#include "CalendarLog.h"
#include "Exchange.h"

TFrm_AlarmLog *Frm_AlarmLog = nullptr;

namespace {
} // namespace

TFrm_AlarmLog::TFrm_AlarmLog(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    StrGrid_Error->SetDefaultColWidth(70);

    tk::Bind(Btn_ErrorLogRead, &QPushButton::clicked, this, &TFrm_AlarmLog::Btn_ErrorLogReadClick);
    tk::Bind(Btn_Clear, &QPushButton::clicked, this, &TFrm_AlarmLog::Btn_ClearClick);
}

// The block-reading state lives in the calendar-log window for all three logs.
void TFrm_AlarmLog::Btn_ErrorLogReadClick() { Frm_CalendarLog->StartLogRead(LogEvents); }
void TFrm_AlarmLog::Btn_ClearClick() { TFrm_CalendarLog::ClearMeterLog(LogEvents); }
