/*
 * Sets up the meter-configuration window and keeps the pulse-channel controls consistent. Each
 * channel's mode box decides whether its weight box is enabled, which weight list it holds, and
 * whether the device on that input is editable. PM_Set and PW_Set turn a meter's mode and weight
 * codes into items through PulseModeItem and WeightItem. The mode-box handlers go the other way,
 * from an item back to the same lists. Per-channel widget groups come from small tables indexed by
 * channel 1..4.
 */
#include "HM_Config.h"

#include <QStringList>
#include <algorithm>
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
    // The table is rebuilt from the window's widgets on each call; channel must be 1..4, and
    // SetPulseDevice and SetPulseChannels34Visible call it only with such channels.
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
    // The ranges are taken once at construction, before any received limit is shown, so
    // ResetLimitRanges has the layout's ranges to return to.
    flowMinRange_ = RangeOf(FlSpEdit_FlowMin);
    flowMaxRange_ = RangeOf(FlSpEdit_FlowMax);
    tInMinRange_ = RangeOf(SpEdit_TInMin);
    tInMaxRange_ = RangeOf(SpEdit_TInMax);
    tOutMinRange_ = RangeOf(SpEdit_TOutMin);
    tOutMaxRange_ = RangeOf(SpEdit_TOutMax);

    tk::Bind(Btn_ReadDevParam, &QPushButton::clicked, this, &TFrm_HM_Cfg::Btn_ReadDevParamClick);
    tk::Bind(Btn_WriteDevParam, &QPushButton::clicked, this, &TFrm_HM_Cfg::Btn_WriteDevParamClick);
    tk::Bind(Btn_ReadExDevParam, &QPushButton::clicked, this, &TFrm_HM_Cfg::Btn_ReadExDevParamClick);
    tk::Bind(Btn_WriteExDevParam, &QPushButton::clicked, this, &TFrm_HM_Cfg::Btn_WriteExDevParamClick);
    tk::Bind(CmBox_Pulses1Mode, &QComboBox::activated, this, &TFrm_HM_Cfg::CmBox_Pulses1ModeChange);
    tk::Bind(CmBox_Pulses2Mode, &QComboBox::activated, this, &TFrm_HM_Cfg::CmBox_Pulses2ModeChange);
    tk::Bind(CmBox_Pulses3Mode, &QComboBox::activated, this, &TFrm_HM_Cfg::CmBox_Pulses3ModeChange);
    tk::Bind(CmBox_Pulses4Mode, &QComboBox::activated, this, &TFrm_HM_Cfg::CmBox_Pulses4ModeChange);
}

void TFrm_HM_Cfg::FormCreate()
{
    // Meter type 0x0C selects item 1 of the type box and any other type item 0; channels 1 and 2
    // start at mode item 0 with weight item 1.
    CmBox_DevType->setCurrentIndex(Frm_HM_Log->MeterType == 0x0C ? 1 : 0);
    CmBox_Pulses1Mode->setCurrentIndex(0);
    CmBox_Pulses2Mode->setCurrentIndex(0);
    CmBox_P1Value->setCurrentIndex(1);
    CmBox_P2Value->setCurrentIndex(1);
}

TFrm_HM_Cfg::DeviceRow TFrm_HM_Cfg::PulseDeviceRow(int Channel) const
{
    const DeviceRow rows[] = {{Edit_SerialP1, Edit_ManP1, CmBox_TypeP1, SpEdit_InitP1},
                              {Edit_SerialP2, Edit_ManP2, CmBox_TypeP2, SpEdit_InitP2},
                              {Edit_SerialP3, Edit_ManP3, CmBox_TypeP3, SpEdit_InitP3},
                              {Edit_SerialP4, Edit_ManP4, CmBox_TypeP4, SpEdit_InitP4}};
    // The channel is clamped, so 0 or less gives input 1's row and 5 or more gives input 4's.
    return rows[std::clamp(Channel, 1, 4) - 1];
}

bool TFrm_HM_Cfg::PulseChannelBoxes(int Channel, QComboBox *&mode, QComboBox *&weight) const
{
    if (Channel == 1) {
        mode = CmBox_Pulses1Mode;
        weight = CmBox_P1Value;
    } else if (Channel == 2) {
        mode = CmBox_Pulses2Mode;
        weight = CmBox_P2Value;
    } else if (Channel == 3) {
        mode = CmBox_Pulses3Mode;
        weight = CmBox_P3Value;
    } else if (Channel == 4) {
        mode = CmBox_Pulses4Mode;
        weight = CmBox_P4Value;
    } else {
        return false;
    }
    return true;
}

// For example, code 2 selects item 4 with the list 1 l, 10 l, 100 l; an unknown code gives item 0
// and leaves weights untouched.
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
    // Only channels 1 and 2 take a code; 3 and 4 return before any box is touched.
    if (Channel > 2 || !PulseChannelBoxes(Channel, mode, weight))
        return;
    QStringList weights;
    const int modeItem = PulseModeItem(Mode, weights);
    mode->setCurrentIndex(modeItem);
    // Item 0 disables the weight box but keeps its previous list.
    if (modeItem == 0) {
        weight->setEnabled(false);
        return;
    }
    tk::FillCombo(weight, weights);
    weight->setEnabled(true);
    // Only item 4 (code 2) opens the device on the input; the other items leave its controls as
    // they were.
    if (modeItem != 4)
        return;
    OpenPulseDevice(Channel);
}

void TFrm_HM_Cfg::OpenPulseDevice(int Channel)
{
    // A pulse input: the device on that input becomes editable.
    SetPulseDevice(Channel, true);
    PulseDeviceRow(Channel).initial->setSingleStep(0.01);
}

void TFrm_HM_Cfg::SetPulseDevice(int Channel, bool usable)
{
    // The check is needed here because PulseDevice indexes its table without one.
    if (Channel < 1 || Channel > 4)
        return;
    const PulseDeviceGroup device = PulseDevice(*this, Channel);
    for (QWidget *label : device.labels)
        tk::SetFontColor(label, usable ? tk::clBlack : tk::clGray);
    for (QWidget *control : device.controls)
        control->setEnabled(usable);
    // Greying a device leaves the buttons as they are; PulsesModeChange disables them itself.
    if (usable) {
        Btn_ReadExDevParam->setEnabled(true);
        Btn_WriteExDevParam->setEnabled(true);
    }
}

void TFrm_HM_Cfg::SetPulseChannels34Visible(bool visible)
{
    // Only visibility changes; enabled state and colours stay, so showing the controls again
    // restores their previous look.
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

int TFrm_HM_Cfg::WeightItem(int modeItem, int Weight)
{
    switch (modeItem) {
    case 1:
        // For example, mode item 1 with weight 100 gives item 2. Mode item 4 with weight 10 gives
        // 0, with 1000 gives 2, and with anything else 1, which is the middle 10 l entry.
        return Weight == 10 ? 1 : Weight == 100 ? 2 : Weight == 1000 ? 3 : 0;
    case 2:
    case 3:
        return Weight == 1000 ? 1 : Weight == 10000 ? 2 : 0;
    case 4:
        return Weight == 10 ? 0 : Weight == 1000 ? 2 : 1;
    default:
        return 0;
    }
}

void TFrm_HM_Cfg::PW_Set(int Weight, int Channel)
{
    QComboBox *mode = nullptr;
    QComboBox *weight = nullptr;
    // The item depends on the mode box's current item, so PM_Set must run first for the same
    // channel.
    if (Channel > 2 || !PulseChannelBoxes(Channel, mode, weight))
        return;
    weight->setCurrentIndex(WeightItem(mode->currentIndex(), Weight));
}

void TFrm_HM_Cfg::CmBox_Pulses1ModeChange() { PulsesModeChange(1); }
void TFrm_HM_Cfg::CmBox_Pulses2ModeChange() { PulsesModeChange(2); }
void TFrm_HM_Cfg::CmBox_Pulses3ModeChange() { PulsesModeChange(3); }
void TFrm_HM_Cfg::CmBox_Pulses4ModeChange() { PulsesModeChange(4); }

void TFrm_HM_Cfg::PulsesModeChange(int Channel)
{
    QComboBox *mode = nullptr;
    QComboBox *weight = nullptr;
    if (!PulseChannelBoxes(Channel, mode, weight))
        return;
    // Every change first greys the device and disables its buttons; they are enabled again below
    // only while a channel is a pulse input.
    SetPulseDevice(Channel, false);
    Btn_ReadExDevParam->setEnabled(false);
    Btn_WriteExDevParam->setEnabled(false);
    weight->setEnabled(true);
    const int item = mode->currentIndex();
    if (Channel <= 2 && Frm_HM_Log->DeviceFamily != FamilyUs) {
        // Maps a mode item back to the meter's code so that PulseModeItem supplies the list. For
        // example, item 2 is code 5, which gives 10 l, 100 l, 1 куб.м; item 4 is code 2, whose
        // weight starts at its second entry.
        constexpr int codes[] = {0, 1, 5, 9, 2};
        QStringList weights;
        PulseModeItem(item >= 0 && item < 5 ? codes[item] : 0, weights);
        if (item == 0) {
            weight->setEnabled(false);
        } else {
            tk::FillCombo(weight, weights);
            weight->setCurrentIndex(item == 4 ? 1 : 0);
        }
        if (item == 4)
            OpenPulseDevice(Channel);
        // Either input makes the device buttons usable.
        if (CmBox_Pulses1Mode->currentIndex() == 4 || CmBox_Pulses2Mode->currentIndex() == 4) {
            Btn_ReadExDevParam->setEnabled(true);
            Btn_WriteExDevParam->setEnabled(true);
        }
        return;
    }
    // Here (the Us family, or channels 3 and 4) only item 1 makes a pulse input; any other item
    // disables the weight box and leaves the device greyed.
    if (item != 1) {
        weight->setEnabled(false);
        return;
    }
    // Channels 3 and 4 keep the list they have.
    if (Channel <= 2) {
        tk::FillCombo(weight, {"1 л", "10 л", "100 л"});
        weight->setCurrentIndex(1);
    }
    // OpenPulseDevice, through SetPulseDevice, enables the device read and write buttons again.
    OpenPulseDevice(Channel);
}
