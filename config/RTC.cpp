#include "RTC.h"

#include <span>

#include "Application.h"
#include "Bind.h"
#include "Colors.h"
#include "HM_Log_Main.h"
#include "HM_Log_Main_pVYR.h"
#include "IrDA_Cfg.h"
#include "MeterClock.h"
#include "ModbusAnswer.h"
#include "ModbusRequests.h"
#include "PcClock.h"
#include "RequestStart.h"

TFrm_RTC *Frm_RTC = nullptr;

namespace {
// The report day is drawn magenta when it lies beyond the shortest month.
constexpr std::uint32_t LateReportDayColor = 0xFF00FF;
} // namespace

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

void TFrm_RTC::FormActivate()
{
    tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clGray);
}

void TFrm_RTC::FormClose()
{
    tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clBlack);
}

void TFrm_RTC::ChBox_TimeZoneChange()
{
    const bool ticked = ChBox_TimeZone->isChecked();
    SpEdit_TimeZone->setEnabled(ticked);
    Frm_HM_Log->RtcShift = ticked ? 1 : 0;
}

void TFrm_RTC::SpEdit_TimeZoneChange() { Frm_HM_Log->RtcShiftVal = SpEdit_TimeZone->value(); }

void TFrm_RTC::SpEdit_UTCChange() { Frm_HM_Log->RtcTimeZone = SpEdit_UTC->value(); }

void TFrm_RTC::SetCurRTC() { SetCurRTC(PcWallClock()); }

void TFrm_RTC::SetCurRTC(const QDateTime &pcWallClock)
{
    // The shift moves the wall-clock reading by whole hours, as adding a fraction of a day
    // does, whatever daylight-saving change lies in between.
    QDateTime shown = pcWallClock;
    if (ChBox_TimeZone->isChecked())
        shown = shown.addSecs(qint64(SpEdit_TimeZone->value()) * 3600);
    Edit_Data->setText(tk::DateToStr(shown.date()));
    Edit_Clock->setText(tk::TimeToStr(shown.time()));
    CmBox_Day->setCurrentIndex(shown.date().dayOfWeek() - 1);   // Monday is item 0
}

bool TFrm_RTC::NewerMeter() const { return pvyr::NewerMeter(IdentifiedMeter()); }

void TFrm_RTC::Btn_RCReadClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->StatusBar->SetPanelText(0, QString());
    switch (Frm_IrDA_Cfg->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        SendPvyrFrame({CmdReadClock, {}, AnswerTimeout});
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        // The answer's records fill none of this window's controls.
        StartMBusStepList({StepSelectReadoutRRC, StepReqUD2, StepEnd});
        break;
    case TFrm_IrDA_Cfg::ProtocolModbus: {
        // Newer meters keep their clock in the current values, older ones in a block of fields.
        const qint32 fw = m->FwVersion;
        const mb::RegisterRequest read = NewerMeter() ? mb::ReadRegisters(mb::MbCurrentFirst, 4)
                                         : fw <= 0x519 ? mb::ReadRegisters(mb::MbClockFirst, 8)
                                                       : mb::ReadRegisters(mb::MbClockNewerFirst, 8);
        SendModbusRegisters(read);
        break;
    }
    default:
        RefuseForInterface();
        break;
    }
}

void TFrm_RTC::DisplayRTC_Msg()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const std::span<const quint8> answer(m->FrameBuf + m->FrameStart, std::size_t(m->RxCount - m->FrameStart));
    if (const auto clock = pvyr::DecodeClock(answer, IdentifiedMeter())) {
        Edit_Clock->setText(clock->time);
        Edit_Data->setText(clock->date);
        // A value without an item leaves its control as it was: a cleared list would go out as 0xFF.
        if (clock->weekdayIndex)
            CmBox_Day->setCurrentIndex(*clock->weekdayIndex);
        ChBox_AutoSW->setChecked(clock->summerTime);
        if (clock->reportDay) {
            CmBox_ReportData->setCurrentIndex(*clock->reportDay);
            if (*clock->reportDay > 28)
                tk::SetColor(CmBox_ReportData, LateReportDayColor);
            else
                tk::ResetColor(CmBox_ReportData);
        }
        if (clock->utcOffset)
            SpEdit_UTC->setValue(*clock->utcOffset);
    }
    // The clock read ends the chain that opened the window.
    if (m->RequestKind == ReqReadChain)
        m->RequestKind = ReqIdle;
}
