// The meter-configuration window: flow and temperature limits, report day, averaging, pulse
// channels and the devices on the pulse inputs.
#pragma once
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

    // Meter-parameter answer (0x82) and pulse-input-devices answer (0x9C).
    void DisplaySC_Msg();
    void DisplayED_Msg();

    // Sets the mode of pulse channel 1 or 2 from the meter's mode code, with the weight list
    // that belongs to the mode.
    void PM_Set(int Mode, int Channel);
    // The mode item a meter's mode code selects (0 for an unknown code) and the weight list of
    // that mode; every reader of a mode code goes by this one table.
    static int PulseModeItem(int Mode, QStringList &weights);
    // Selects the weight item of pulse channel 1 or 2 for a weight number, by the channel's mode.
    void PW_Set(int Weight, int Channel);

    // The labels and controls of the device on pulse input 1..4, usable (black, enabled) or
    // greyed together; a usable one also enables the device read and write buttons.
    void SetPulseDevice(int Channel, bool usable);
    // Everything of pulse channels 3 and 4, which only the Us family has.
    void SetPulseChannels34Visible(bool visible);

private:
    // The mode and weight boxes of pulse channel 1 or 2; false for any other channel.
    bool PulseChannelBoxes(int Channel, QComboBox *&mode, QComboBox *&weight) const;
};

extern TFrm_HM_Cfg *Frm_HM_Cfg;
