// The LoRaWAN radio-module window: identifiers and operating parameters of the meter's
// LoRaWAN module, and the DevEUI list whose entries go into the meters.
#pragma once
#include "RadioKeyList.h"
#include "TForm.h"
#include "ui_LoRaWAN_Config.h"

class TFrm_LoRaWAN_Cfg : public tk::TForm, public Ui::TFrm_LoRaWAN_Cfg {
    Q_OBJECT
public:
    explicit TFrm_LoRaWAN_Cfg(QWidget *parent = nullptr);

    void Btn_ReadIDClick();
    void Btn_ReadParamClick();
    void Btn_WriteIDClick();
    void Btn_WriteParamClick();
    void Btn_SetByDefaultClick();
    void Btn_FileReadClick();

    // LoRaWAN answers: identifiers (0x91) and parameters (0x92).
    void DisplayID_Msg();
    void DisplayParam_Msg();

    // The meter took the identifier write: the list entry written is marked.
    void IdentifiersAccepted() { Keys.WriteAccepted(); }

    RadioKeyList Keys{KeyListFormat::DevEuis};
};

extern TFrm_LoRaWAN_Cfg *Frm_LoRaWAN_Cfg;
