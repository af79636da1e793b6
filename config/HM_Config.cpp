#include "HM_Config.h"

#include <QStringList>
#include <array>
#include <initializer_list>

#include "Bind.h"
#include "Colors.h"
#include "Controls.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

TFrm_HM_Cfg *Frm_HM_Cfg = nullptr;

namespace {

// The six labels and four controls of the device on one pulse input.
struct PulseDeviceGroup {
    std::array<QWidget *, 6> labels;
    std::array<QWidget *, 4> controls;
};

PulseDeviceGroup PulseDevice(const TFrm_HM_Cfg &w, int channel)
{
    const PulseDeviceGroup devices[] = {
        {{w.Lbl_DeviceP1, w.Lbl_SerialP1, w.Lbl_ManP1, w.Lbl_TypeP1, w.Lbl_InitP1, w.Lbl_InitDimP1},
         {w.Edit_SerialP1, w.Edit_ManP1, w.CmBox_TypeP1, w.SpEdit_InitP1}},
        {{w.Lbl_DeviceP2, w.Lbl_SerialP2, w.Lbl_ManP2, w.Lbl_TypeP2, w.Lbl_InitP2, w.Lbl_InitDimP2},
         {w.Edit_SerialP2, w.Edit_ManP2, w.CmBox_TypeP2, w.SpEdit_InitP2}},
        {{w.Lbl_DeviceP3, w.Lbl_SerialP3, w.Lbl_ManP3, w.Lbl_TypeP3, w.Lbl_InitP3, w.Lbl_InitDimP3},
         {w.Edit_SerialP3, w.Edit_ManP3, w.CmBox_TypeP3, w.SpEdit_InitP3}},
        {{w.Lbl_DeviceP4, w.Lbl_SerialP4, w.Lbl_ManP4, w.Lbl_TypeP4, w.Lbl_InitP4, w.Lbl_InitDimP4},
         {w.Edit_SerialP4, w.Edit_ManP4, w.CmBox_TypeP4, w.SpEdit_InitP4}},
    };
    return devices[channel - 1];
}

} // namespace

TFrm_HM_Cfg::TFrm_HM_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::LeftOnly);
    InitControls();

    tk::Bind(Btn_ReadDevParam, &QPushButton::clicked, this, &TFrm_HM_Cfg::Btn_ReadDevParamClick);
    tk::Bind(Btn_WriteDevParam, &QPushButton::clicked, this, &TFrm_HM_Cfg::Btn_WriteDevParamClick);
    tk::Bind(Btn_ReadExDevParam, &QPushButton::clicked, this, &TFrm_HM_Cfg::Btn_ReadExDevParamClick);
    tk::Bind(Btn_WriteExDevParam, &QPushButton::clicked, this, &TFrm_HM_Cfg::Btn_WriteExDevParamClick);
}

void TFrm_HM_Cfg::FormCreate()
{
    if (Frm_HM_Log->MeterType == 0x0C)
        CmBox_DevType->setCurrentIndex(1);
}

void TFrm_HM_Cfg::Btn_ReadDevParamClick()
{
    // The Modbus register read comes with this window's own step.
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList({StepSelectReadoutRSC, StepReqUD2, StepEnd});
}

void TFrm_HM_Cfg::Btn_ReadExDevParamClick()
{
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList({StepSelectReadoutRED, StepReqUD2, StepEnd});
}

void TFrm_HM_Cfg::Btn_WriteDevParamClick()
{
    if (!AskMeterPassword())
        return;
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR) {
        StartPasswordChain(WriteStepDeviceParams, FirstStepInterval);
    } else if (protocol == TFrm_IrDA_Cfg::ProtocolMBus) {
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
    } else if (protocol == TFrm_IrDA_Cfg::ProtocolModbus) {
        StartPasswordChain(WriteStepDeviceParams, Frm_HM_Log->ModbusSendTO);
    }
}

void TFrm_HM_Cfg::Btn_WriteExDevParamClick()
{
    if (!AskMeterPassword())
        return;
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR)
        StartPasswordChain(WriteStepPulseDevices, FirstStepInterval);
    else if (protocol == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList({StepOpenSession, StepSetDevSerial1, StepSetDevMaker1, StepSetDevMedium1,
                           StepSetDevInitVolume1, StepSetDevSerial2, StepSetDevMaker2, StepSetDevMedium2,
                           StepSetDevInitVolume2, StepCloseSession, StepEnd});
}

void TFrm_HM_Cfg::DisplaySC_Msg()
{
    // The parameter answer's decoding comes with this window's own step.
}

void TFrm_HM_Cfg::DisplayED_Msg()
{
    // The pulse-device answer's decoding comes with this window's own step.
}

bool TFrm_HM_Cfg::PulseChannelBoxes(int Channel, QComboBox *&mode, QComboBox *&weight) const
{
    if (Channel == 1) {
        mode = CmBox_Pulses1Mode;
        weight = CmBox_P1Value;
    } else if (Channel == 2) {
        mode = CmBox_Pulses2Mode;
        weight = CmBox_P2Value;
    } else {
        return false;
    }
    return true;
}

int TFrm_HM_Cfg::PulseModeItem(int Mode, QStringList &weights)
{
    switch (Mode) {
    case 9: weights = {"10 кг", "100 кг", "1 т"}; return 3;
    case 5: weights = {"10 л", "100 л", "1 куб.м"}; return 2;
    case 2: weights = {"1 л", "10 л", "100 л"}; return 4;
    case 1: weights = {"0,0001 ед.", "0,001 ед.", "0,01 ед.", "0,1 ед."}; return 1;
    default: return 0;
    }
}

void TFrm_HM_Cfg::PM_Set(int Mode, int Channel)
{
    QComboBox *mode = nullptr;
    QComboBox *weight = nullptr;
    if (!PulseChannelBoxes(Channel, mode, weight))
        return;
    QStringList weights;
    const int modeItem = PulseModeItem(Mode, weights);
    mode->setCurrentIndex(modeItem);
    if (modeItem == 0) {
        weight->setEnabled(false);
        return;
    }
    tk::FillCombo(weight, weights);
    weight->setEnabled(true);
    if (modeItem != 4)
        return;
    // A pulse input: the device on that input becomes editable.
    SetPulseDevice(Channel, true);
    (Channel == 1 ? SpEdit_InitP1 : SpEdit_InitP2)->setSingleStep(0.01);
}

void TFrm_HM_Cfg::SetPulseDevice(int Channel, bool usable)
{
    if (Channel < 1 || Channel > 4)
        return;
    const PulseDeviceGroup device = PulseDevice(*this, Channel);
    for (QWidget *label : device.labels)
        tk::SetFontColor(label, usable ? tk::clBlack : tk::clGray);
    for (QWidget *control : device.controls)
        control->setEnabled(usable);
    if (usable) {
        Btn_ReadExDevParam->setEnabled(true);
        Btn_WriteExDevParam->setEnabled(true);
    }
}

void TFrm_HM_Cfg::SetPulseChannels34Visible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{Lbl_Pulses3Mode, CmBox_Pulses3Mode, Lbl_P3Value, CmBox_P3Value,
                                                       Lbl_Pulses4Mode, CmBox_Pulses4Mode, Lbl_P4Value, CmBox_P4Value})
        w->setVisible(visible);
    for (int channel : {3, 4}) {
        const PulseDeviceGroup device = PulseDevice(*this, channel);
        for (QWidget *label : device.labels)
            label->setVisible(visible);
        for (QWidget *control : device.controls)
            control->setVisible(visible);
    }
}

void TFrm_HM_Cfg::PW_Set(int Weight, int Channel)
{
    QComboBox *mode = nullptr;
    QComboBox *weight = nullptr;
    if (!PulseChannelBoxes(Channel, mode, weight))
        return;
    weight->setCurrentIndex(0);
    switch (mode->currentIndex()) {
    case 1:
        if (Weight == 10) weight->setCurrentIndex(1);
        else if (Weight == 100) weight->setCurrentIndex(2);
        else if (Weight == 1000) weight->setCurrentIndex(3);
        break;
    case 2:
    case 3:
        if (Weight == 1000) weight->setCurrentIndex(1);
        else if (Weight == 10000) weight->setCurrentIndex(2);
        break;
    case 4:
        weight->setCurrentIndex(1);
        if (Weight == 10) weight->setCurrentIndex(0);
        else if (Weight == 1000) weight->setCurrentIndex(2);
        break;
    default:
        break;
    }
}
