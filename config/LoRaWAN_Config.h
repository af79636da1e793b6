// The LoRaWAN radio-module window: identifiers and operating parameters of the meter's
// LoRaWAN module.
#pragma once
#include "TForm.h"
#include "ui_LoRaWAN_Config.h"

class TFrm_LoRaWAN_Cfg : public tk::TForm, public Ui::TFrm_LoRaWAN_Cfg {
    Q_OBJECT
public:
    explicit TFrm_LoRaWAN_Cfg(QWidget *parent = nullptr);

    void Btn_WriteIDClick();
    void Btn_WriteParamClick();

    // LoRaWAN answers: identifiers (0x91) and parameters (0x92).
    void DisplayID_Msg();
    void DisplayParam_Msg();
};

extern TFrm_LoRaWAN_Cfg *Frm_LoRaWAN_Cfg;
