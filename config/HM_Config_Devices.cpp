// The devices on the pulse inputs: read and write in the proprietary protocol and M-Bus (a
// Modbus meter reports them with its interface block and takes no write of them), and the
// proprietary answer shown.
#include "HM_Config.h"

#include <span>

#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "HM_Log_Main_pVYR.h"
#include "IrDA_Cfg.h"
#include "MeterParams.h"
#include "RequestStart.h"

namespace {
bool HasPulseDeviceRequests(int protocol)
{
    return protocol == TFrm_IrDA_Cfg::ProtocolPVYR || protocol == TFrm_IrDA_Cfg::ProtocolMBus;
}
} // namespace

void TFrm_HM_Cfg::Btn_ReadExDevParamClick()
{
    Frm_HM_Log->StatusBar->SetPanelText(0, QString());
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (!HasPulseDeviceRequests(protocol))
        RefuseForInterface();
    else if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR)
        SendPvyrFrame({CmdReadPulseDevices, {}, AnswerTimeout});
    else
        StartMBusStepList({StepSelectReadoutRED, StepReqUD2, StepEnd});
}

void TFrm_HM_Cfg::Btn_WriteExDevParamClick()
{
    Frm_HM_Log->StatusBar->SetPanelText(0, QString());
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (!HasPulseDeviceRequests(protocol)) {
        RefuseForInterface();
        return;
    }
    // Every row that goes out is shown as it will be sent and checked before the password.
    const int rows = Frm_HM_Log->DeviceFamily == FamilyUs ? 4 : 2;
    for (int channel = 1; channel <= rows; ++channel) {
        const DeviceRow row = PulseDeviceRow(channel);
        const pvyr::PulseDeviceText text = pvyr::CheckPulseDeviceText(row.serial->text(), row.maker->text());
        row.serial->setText(text.serial);
        row.maker->setText(text.maker);
        if (!text.error.isEmpty()) {
            tk::MessageDlg(text.error, tk::MsgDlgType::Error, tk::mbOK);
            return;
        }
    }
    if (!AskMeterPassword())
        return;
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR)
        StartPasswordChain(WriteStepPulseDevices, FirstStepInterval);
    else
        StartMBusStepList({StepOpenSession, StepSetDevSerial1, StepSetDevMaker1, StepSetDevMedium1,
                           StepSetDevInitVolume1, StepSetDevSerial2, StepSetDevMaker2, StepSetDevMedium2,
                           StepSetDevInitVolume2, StepCloseSession, StepEnd});
}

void TFrm_HM_Cfg::DisplayED_Msg()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const std::span<const quint8> answer(m->FrameBuf + m->FrameStart, std::size_t(m->RxCount - m->FrameStart));
    const std::vector<pvyr::PulseDeviceReading> devices = pvyr::DecodePulseDevices(answer, IdentifiedMeter());
    for (std::size_t n = 0; n < devices.size(); ++n) {
        const DeviceRow row = PulseDeviceRow(int(n) + 1);
        row.serial->setText(devices[n].serial);
        row.maker->setText(devices[n].maker);
        row.medium->setCurrentIndex(devices[n].mediumIndex);
        row.initial->setValue(devices[n].initialValue);
    }
    // The devices end the read chain that opened the window.
    if (m->RequestKind == ReqReadChain)
        m->RequestKind = ReqIdle;
}
