// The meter-configuration window: flow and temperature limits, report day, averaging, pulse
// channels and the devices on the pulse inputs.
#pragma once
#include <optional>

#include "ReceivedValue.h"
#include "TForm.h"
#include "ui_HM_Config.h"

class TFrm_HM_Cfg : public tk::TForm, public Ui::TFrm_HM_Cfg {
    Q_OBJECT
public:
    explicit TFrm_HM_Cfg(QWidget *parent = nullptr);
    void FormCreate() override;

    void Btn_ReadDevParamClick();
    void Btn_WriteDevParamClick();
    void Btn_ReadExDevParamClick();
    void Btn_WriteExDevParamClick();
    void CmBox_Pulses1ModeChange();
    void CmBox_Pulses2ModeChange();
    void CmBox_Pulses3ModeChange();
    void CmBox_Pulses4ModeChange();

    // Meter-parameter answer (0x82) and pulse-input-devices answer (0x9C).
    void DisplaySC_Msg();
    void DisplayED_Msg();

    // The parameter controls as they stand before a read: the layout's values, report day at
    // the end of the month; shared with the identification's reset.
    void ResetParams();

    // Flow (m3/h) and temperature limits as a meter gave them, none when not carried: a value
    // outside the range the user may type is shown as received and highlighted, so a write
    // sends it back unchanged.
    struct Limits {
        std::optional<double> flowMin{}, flowMax{};
        std::optional<int> tInMin{}, tInMax{}, tOutMin{}, tOutMax{};
    };
    void ShowLimits(const Limits &limits);

    // Sets the mode of pulse channel 1 or 2 from the meter's mode code, with the weight list
    // that belongs to the mode.
    void PM_Set(int Mode, int Channel);
    // The mode item a meter's mode code selects (0 for an unknown code) and the weight list of
    // that mode; every reader of a mode code goes by this one table.
    static int PulseModeItem(int Mode, QStringList &weights);
    // The weight item of a weight number for a channel in mode item modeItem (family 0's items;
    // a pulse input of either family is item 4); a number without an item keeps the default.
    static int WeightItem(int modeItem, int Weight);
    // Selects the weight item of pulse channel 1 or 2 for a weight number, by the channel's mode.
    void PW_Set(int Weight, int Channel);

    // The labels and controls of the device on pulse input 1..4, usable (black, enabled) or
    // greyed together; a usable one also enables the device read and write buttons.
    void SetPulseDevice(int Channel, bool usable);
    // Everything of pulse channels 3 and 4, which only the Us family has.
    void SetPulseChannels34Visible(bool visible);

    // The edits of the device on pulse input 1..4.
    struct DeviceRow {
        QLineEdit *serial;
        QLineEdit *maker;
        QComboBox *medium;
        QDoubleSpinBox *initial;
    };
    DeviceRow PulseDeviceRow(int Channel) const;

private:
    // The limit spins back to the ranges the user may type and their own colour.
    void ResetLimitRanges();
    // The layout's ranges of the limit spins.
    SpinRange<double> flowMinRange_{}, flowMaxRange_{};
    SpinRange<int> tInMinRange_{}, tInMaxRange_{}, tOutMinRange_{}, tOutMaxRange_{};

    // The mode and weight boxes of pulse channel 1 to 4; false for any other channel.
    bool PulseChannelBoxes(int Channel, QComboBox *&mode, QComboBox *&weight) const;
    // A channel switched on as a pulse input: its device row usable, its start value in
    // hundredths.
    void OpenPulseDevice(int Channel);
    void PulsesModeChange(int Channel);
};

extern TFrm_HM_Cfg *Frm_HM_Cfg;
