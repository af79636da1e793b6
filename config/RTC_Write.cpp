// The clock window's writes: the typed date and time checked first, then, by protocol, the
// newer meters' writes without a session or the older meters' password chain.
#include "RTC.h"

#include "Convert.h"
#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "MeterClock.h"
#include "ModbusRequests.h"
#include "PcClock.h"
#include "RequestStart.h"

pvyr::ClockInput TFrm_RTC::ClockInput() const
{
    return {Edit_Clock->text(), Edit_Data->text(), CmBox_Day->currentIndex(), ChBox_AutoSW->isChecked()};
}

bool TFrm_RTC::CheckInputs()
{
    const pvyr::ClockInputCheck check = pvyr::CheckClockInput(Edit_Data->text(), Edit_Clock->text());
    for (const QString &message : check.messages)
        tk::MessageDlg(message, tk::MsgDlgType::Error, tk::mbOK);
    if (!check.conversionError.isEmpty())
        throw tk::EConvertError(check.conversionError.toStdString());
    return check.Passed();
}

void TFrm_RTC::Btn_RCWriteClick()
{
    Frm_HM_Log->StatusBar->SetPanelText(0, QString());
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolTextLines) {
        RefuseForInterface();
        return;
    }
    if (CheckInputs())
        WriteClock(false);
}

void TFrm_RTC::Btn_RCSyncWriteClick()
{
    Frm_HM_Log->StatusBar->SetPanelText(0, QString());
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolTextLines) {
        RefuseForInterface();
        return;
    }
    WriteClock(true);
}

// The M-Bus date-and-time step always carries the PC time: its builder takes it afresh. The
// options step sends the summer-time switch of the box, which holds the settings file's default
// where the protocol hides it.
void TFrm_RTC::WriteClock(bool pcTime)
{
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (NewerMeter()) {
        QDateTime reading;
        if (pcTime) {
            reading = PcWallClock();
            SetCurRTC(reading);
        }
        if (protocol == TFrm_IrDA_Cfg::ProtocolMBus)
            StartMBusStepList({StepSetDateTime, StepSetClockOptions, StepEnd});
        else
            WriteClockDirect(reading);
        return;
    }
    if (!AskMeterPassword())
        return;
    if (pcTime)
        SetCurRTC();
    switch (protocol) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        StartPasswordChain(WriteStepClock, FirstStepInterval);
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        StartMBusStepList({StepOpenSession, StepSetDateTime, StepSetClockOptions, StepCloseSession, StepEnd});
        break;
    case TFrm_IrDA_Cfg::ProtocolModbus:
        StartPasswordChain(WriteStepClock, Frm_HM_Log->ModbusSendTO);
        break;
    default:
        break;
    }
}

void TFrm_RTC::WriteClockDirect(const QDateTime &pcWallClock)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR) {
        SendPvyrFrame(pvyr::WriteClock(ClockInput(), pvyr::ClockOptions{CmBox_ReportData->currentIndex(),
                                                                        SpEdit_UTC->value()}));
    } else if (!pcWallClock.isValid()) {
        // The report day and switch are the settings file's defaults or the last read's; the
        // weekday box is hidden and may hold another date's, so the date gives its own.
        SendModbusRegisters(mb::WriteClockDirect(mb::WithTypedWeekday(ClockInput()), CmBox_ReportData->currentIndex()));
    } else {
        // The meter counts the wall clock as UTC; only the factory edition sends it shifted.
        QDateTime sent = pcWallClock;
        if (m->EditionCode == EditionFactory && ChBox_TimeZone->isChecked())
            sent = sent.addSecs(qint64(SpEdit_TimeZone->value()) * 3600);
        SendModbusRegisters(mb::WriteClockSeconds(quint32(sent.toSecsSinceEpoch())));
    }
}
