// The NB-Fi radio-module window: data protocol, radio channel, stack settings and identifiers
// of the meter's NB-Fi module.
#pragma once
#include "TForm.h"
#include "ui_NBFi_Config.h"

class TFrm_NBFi_Cfg : public tk::TForm, public Ui::TFrm_NBFi_Cfg {
    Q_OBJECT
public:
    explicit TFrm_NBFi_Cfg(QWidget *parent = nullptr);

    void Btn_WriteExIntClick();
    void Btn_WriteRFClick();
    void Btn_WriteNBFiClick();
    void Btn_WriteIDClick();

    // NB-Fi answers: data protocol (0x94), identifiers (0x95), radio (0x98), stack (0x99).
    void DisplayAL_Msg();
    void DisplayID_Msg();
    void DisplayRF_Msg();
    void DisplayNB_Msg();
};

extern TFrm_NBFi_Cfg *Frm_NBFi_Cfg;

// The protected write of a radio-module setting: the password prompt, then in the
// proprietary protocol the password chain with the write of the given step.
void StartRadioModuleWrite(int step);
