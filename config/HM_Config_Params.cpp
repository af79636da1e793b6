// The meter-configuration window's parameters: read and write by protocol, and the proprietary
// answer shown.
#include "HM_Config.h"

#include <span>

#include "Controls.h"
#include "HM_Log_Main.h"
#include "HM_Log_Main_pVYR.h"
#include "IrDA_Cfg.h"
#include "MeterParams.h"
#include "ModbusAnswer.h"
#include "ModbusRequests.h"
#include "RequestStart.h"

// Each of the six limit spins goes to ResetReceived with its own stored range pair. ResetParams
// calls this before setting the defaults, and DisplaySC_Msg calls it before ShowLimits, so a limit
// missing from the answer is left in its reset state.
void TFrm_HM_Cfg::ResetLimitRanges()
{
    ResetReceived(FlSpEdit_FlowMin, flowMinRange_.lo, flowMinRange_.hi);
    ResetReceived(FlSpEdit_FlowMax, flowMaxRange_.lo, flowMaxRange_.hi);
    ResetReceived(SpEdit_TInMin, tInMinRange_.lo, tInMinRange_.hi);
    ResetReceived(SpEdit_TInMax, tInMaxRange_.lo, tInMaxRange_.hi);
    ResetReceived(SpEdit_TOutMin, tOutMinRange_.lo, tOutMinRange_.hi);
    ResetReceived(SpEdit_TOutMax, tOutMaxRange_.lo, tOutMaxRange_.hi);
}

// Only the limits the answer carried are shown. An empty optional skips its spin, which keeps what
// ResetLimitRanges left; a present value goes to ShowReceived with that spin's range.
void TFrm_HM_Cfg::ShowLimits(const Limits &l)
{
    const auto show = [](auto *spin, const auto &value, const auto &range) {
        if (value)
            ShowReceived(spin, *value, range.lo, range.hi);
    };
    show(FlSpEdit_FlowMin, l.flowMin, flowMinRange_);
    show(FlSpEdit_FlowMax, l.flowMax, flowMaxRange_);
    show(SpEdit_TInMin, l.tInMin, tInMinRange_);
    show(SpEdit_TInMax, l.tInMax, tInMaxRange_);
    show(SpEdit_TOutMin, l.tOutMin, tOutMinRange_);
    show(SpEdit_TOutMax, l.tOutMax, tOutMaxRange_);
}

void TFrm_HM_Cfg::ResetParams()
{
    ResetLimitRanges();
    // These defaults stay on screen until an answer replaces them, for example 0.008 and 3.5 for
    // the flow limits.
    FlSpEdit_FlowMin->setValue(0.008);
    FlSpEdit_FlowMax->setValue(3.5);
    SpEdit_TInMin->setValue(30);
    SpEdit_TInMax->setValue(120);
    SpEdit_TOutMin->setValue(20);
    SpEdit_TOutMax->setValue(120);
    CmBox_ReportData->setCurrentIndex(0);
    CmBox_AverageT->setCurrentIndex(1);
    CmBox_Pulses1Mode->setCurrentIndex(0);
    CmBox_Pulses2Mode->setCurrentIndex(0);
    CmBox_P1Value->setCurrentIndex(1);
    CmBox_P2Value->setCurrentIndex(1);
}

void TFrm_HM_Cfg::Btn_ReadDevParamClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->StatusBar->SetPanelText(0, QString());
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol == TFrm_IrDA_Cfg::ProtocolTextLines) {
        RefuseForInterface();
        return;
    }
    // The window is reset before the request goes out. All four pulse-device rows are closed
    // whatever the family, and the device read and write buttons are disabled here.
    ResetParams();
    for (int channel = 1; channel <= 4; ++channel)
        SetPulseDevice(channel, false);
    Btn_ReadExDevParam->setEnabled(false);
    Btn_WriteExDevParam->setEnabled(false);
    switch (protocol) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        SendPvyrFrame({CmdReadDeviceParams, {}, AnswerTimeout});
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        StartMBusStepList({StepSelectReadoutRSC, StepReqUD2, StepEnd});
        break;
    // Modbus: firmware above 0x799, for example 0x800, reads 14 registers from the interface
    // block; 0x799 and below read 13 registers from the parameter block.
    default:
        // Newer meters keep no limits in the interface block, only the channels.
        SendModbusRegisters(m->FwVersion > 0x799 ? mb::ReadRegisters(mb::MbInterfaceFirst, 14)
                                                 : mb::ReadRegisters(mb::MbParamFirst, 13));
        break;
    }
}

void TFrm_HM_Cfg::Btn_WriteDevParamClick()
{
    // The status bar is cleared only on the refusal path. The password is asked once, before any
    // protocol branch, and a declined password sends nothing.
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol == TFrm_IrDA_Cfg::ProtocolTextLines) {
        Frm_HM_Log->StatusBar->SetPanelText(0, QString());
        RefuseForInterface();
        return;
    }
    if (!AskMeterPassword())
        return;
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR) {
        StartPasswordChain(WriteStepDeviceParams, FirstStepInterval);
    } else if (protocol == TFrm_IrDA_Cfg::ProtocolMBus) {
        // The M-Bus list grows with firmware: above 0x509 the position step is added, and above
        // 0x511 averaging and report day are added too. So 0x510 gets position but not averaging.
        // Closing the session and the end mark always come last.
        std::vector<int> steps = {StepOpenSession, StepSetPulseMode1, StepSetPulseMode2, StepSetPulseWeight1,
                                  StepSetPulseWeight2, StepSetTInMin, StepSetTInMax};
        if (Frm_HM_Log->FwVersion > 0x509)
            steps.push_back(StepSetPosition);
        if (Frm_HM_Log->FwVersion > 0x511) {
            steps.push_back(StepSetAveraging);
            steps.push_back(StepSetReportDay);
        }
        steps.push_back(StepCloseSession);
        steps.push_back(StepEnd);
        StartMBusStepList(steps);
    } else {
        // Modbus runs the same write chain as the proprietary protocol, but paced by the Modbus
        // send time-out instead of FirstStepInterval.
        StartPasswordChain(WriteStepDeviceParams, Frm_HM_Log->ModbusSendTO);
    }
}

void TFrm_HM_Cfg::DisplaySC_Msg()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The answer is the received bytes from FrameStart up to RxCount.
    const std::span<const quint8> answer(m->FrameBuf + m->FrameStart, std::size_t(m->RxCount - m->FrameStart));
    const pvyr::Meter meter = IdentifiedMeter();
    const pvyr::DeviceParamsReading r = pvyr::DecodeDeviceParams(answer, meter);
    // The decoder gives flows in thousandths, so 3500 becomes 3.5; an absent value stays absent.
    const auto flow = [](const auto &thousandths) {
        return thousandths ? std::optional<double>(*thousandths / 1000.0) : std::nullopt;
    };
    ResetLimitRanges();
    ShowLimits({flow(r.flowMin), flow(r.flowMax), r.tInMin, r.tInMax, r.tOutMin, r.tOutMax});
    // A value without an item leaves its list as it was: a cleared one would go out as 0xFF.
    const auto select = [](QComboBox *box, const std::optional<int> &value) {
        if (value && *value < box->count())
            box->setCurrentIndex(*value);
    };
    select(CmBox_ReportData, r.reportDay);
    select(CmBox_AverageT, r.averaging);
    select(CmBox_EnergyDim, r.energyUnit);
    // Position 4 selects the first item; any other position selects the second.
    if (r.position)
        CmBox_DevType->setCurrentIndex(*r.position == 4 ? 0 : 1);

    if (meter.family == FamilyUs) {
        for (int channel = 1; channel <= 4; ++channel) {
            QComboBox *mode = nullptr;
            QComboBox *weight = nullptr;
            PulseChannelBoxes(channel, mode, weight);
            // A channel without a mode in the answer is left untouched. One with a mode is first
            // set to item 0 with its weight disabled and its device closed. Only mode 1 then
            // switches to item 1, refills the weight list, enables it and opens the device.
            if (!r.mode[channel - 1])
                continue;
            mode->setCurrentIndex(0);
            weight->setEnabled(false);
            SetPulseDevice(channel, false);
            if (*r.mode[channel - 1] != 1)
                continue;
            mode->setCurrentIndex(1);
            tk::FillCombo(weight, {"1 л", "10 л", "100 л"});
            weight->setEnabled(true);
            // A weight missing from the answer is taken as 100.
            weight->setCurrentIndex(WeightItem(4, r.weight[channel - 1].value_or(100)));
            OpenPulseDevice(channel);
        }
    } else {
        // Other families have two channels, and mode and weight are each applied only when
        // present, independently of each other.
        for (int channel = 1; channel <= 2; ++channel) {
            if (r.mode[channel - 1]) {
                SetPulseDevice(channel, false);
                PM_Set(*r.mode[channel - 1], channel);
            }
            if (r.weight[channel - 1])
                PW_Set(*r.weight[channel - 1], channel);
        }
    }
    // The read chain goes on with the devices on the pulse inputs.
    if (m->RequestKind == ReqReadChain)
        ContinueReadChain(ReadSelPulseDevices);
}
