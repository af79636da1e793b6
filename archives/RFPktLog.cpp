#include "RFPktLog.h"

#include "Bind.h"
#include "CalendarLog.h"
#include "Exchange.h"

TFrm_RFPktLog *Frm_RFPktLog = nullptr;

namespace {
} // namespace

TFrm_RFPktLog::TFrm_RFPktLog(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();

    tk::Bind(Btn_RFPktLogRead, &QPushButton::clicked, this, &TFrm_RFPktLog::Btn_RFPktLogReadClick);
    tk::Bind(Btn_Clear, &QPushButton::clicked, this, &TFrm_RFPktLog::Btn_ClearClick);
}

void TFrm_RFPktLog::Btn_RFPktLogReadClick() { Frm_CalendarLog->StartLogRead(LogRadioPackets); }
void TFrm_RFPktLog::Btn_ClearClick() { TFrm_CalendarLog::ClearMeterLog(LogRadioPackets); }
