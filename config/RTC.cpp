#include "RTC.h"

#include <QDateTime>

#include "Application.h"
#include "Bind.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

TFrm_RTC *Frm_RTC = nullptr;

TFrm_RTC::TFrm_RTC(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();

    tk::Bind(ChBox_TimeZone, &QCheckBox::toggled, this, &TFrm_RTC::ChBox_TimeZoneChange);
    tk::Bind(SpEdit_TimeZone, &QSpinBox::valueChanged, this, &TFrm_RTC::SpEdit_TimeZoneChange);
    tk::Bind(SpEdit_UTC, &QSpinBox::valueChanged, this, &TFrm_RTC::SpEdit_UTCChange);
    tk::Bind(Btn_RCRead, &QPushButton::clicked, this, &TFrm_RTC::Btn_RCReadClick);
    tk::Bind(Btn_RCWrite, &QPushButton::clicked, this, &TFrm_RTC::Btn_RCWriteClick);
    tk::Bind(Btn_RCSyncWrite, &QPushButton::clicked, this, &TFrm_RTC::Btn_RCSyncWriteClick);
}

void TFrm_RTC::FormCreate()
{
    // Unticking the box runs its handler, which clears the saved shift: take it first.
    const bool shift = Frm_HM_Log->RtcShift == 1;
    ChBox_TimeZone->setChecked(false);
    SpEdit_TimeZone->setEnabled(false);
    ChBox_AutoSW->setChecked(Frm_HM_Log->RtcAswFlag == 1);
    CmBox_ReportData->setCurrentIndex(Frm_HM_Log->RtcLogDate);
    if (shift)
        ChBox_TimeZone->setChecked(true);
    SpEdit_TimeZone->setValue(Frm_HM_Log->RtcShiftVal);
    SpEdit_UTC->setValue(Frm_HM_Log->RtcTimeZone);
}

void TFrm_RTC::ChBox_TimeZoneChange()
{
    const bool ticked = ChBox_TimeZone->isChecked();
    SpEdit_TimeZone->setEnabled(ticked);
    Frm_HM_Log->RtcShift = ticked ? 1 : 0;
}

void TFrm_RTC::SpEdit_TimeZoneChange() { Frm_HM_Log->RtcShiftVal = SpEdit_TimeZone->value(); }

void TFrm_RTC::SpEdit_UTCChange() { Frm_HM_Log->RtcTimeZone = SpEdit_UTC->value(); }

void TFrm_RTC::SetCurRTC()
{
    const QDateTime local = QDateTime::currentDateTime();
    // The shift moves the wall-clock reading by whole hours, as adding a fraction of a day
    // does, whatever daylight-saving change lies in between.
    QDateTime shown(local.date(), local.time(), Qt::UTC);
    if (ChBox_TimeZone->isChecked())
        shown = shown.addSecs(qint64(SpEdit_TimeZone->value()) * 3600);
    Edit_Data->setText(tk::DateToStr(shown.date()));
    Edit_Clock->setText(tk::TimeToStr(shown.time()));
    CmBox_Day->setCurrentIndex(shown.date().dayOfWeek() - 1);   // Monday is item 0
}

bool TFrm_RTC::NewerMeter() const
{
    return Frm_HM_Log->FwVersion > 0x799 || Frm_HM_Log->DeviceFamily == 1;
}

// Both write buttons share the M-Bus lists and the password chain of the older meters; the
// M-Bus date-and-time step always carries the PC time, as its builder takes it afresh.
void TFrm_RTC::WriteClock(bool pcTime)
{
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol == TFrm_IrDA_Cfg::ProtocolMBus) {
        if (NewerMeter()) {
            StartMBusStepList({StepSetDateTime, StepSetClockOptions, StepEnd});
        } else if (AskMeterPassword()) {
            StartMBusStepList({StepOpenSession, StepSetDateTime, StepSetClockOptions, StepCloseSession, StepEnd});
        }
        return;
    }
    if (protocol != TFrm_IrDA_Cfg::ProtocolPVYR && protocol != TFrm_IrDA_Cfg::ProtocolModbus)
        return;
    if (NewerMeter())
        return;   // the direct clock write of the newer meters comes with this window's own step
    if (!AskMeterPassword())
        return;
    if (pcTime)
        SetCurRTC();
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR)
        StartPasswordChain(WriteStepClock, FirstStepInterval);
    else
        StartPasswordChain(WriteStepClock, Frm_HM_Log->ModbusSendTO);
}

void TFrm_RTC::Btn_RCReadClick()
{
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList({StepSelectReadoutRRC, StepReqUD2, StepEnd});
}

void TFrm_RTC::Btn_RCWriteClick() { WriteClock(false); }

void TFrm_RTC::Btn_RCSyncWriteClick() { WriteClock(true); }

void TFrm_RTC::DisplayRTC_Msg()
{
    // The clock answer's decoding comes with this window's own step.
}
