#include "LoRaWAN_Config.h"

#include "Bind.h"
#include "Exchange.h"
#include "NBFi_Config.h"

TFrm_LoRaWAN_Cfg *Frm_LoRaWAN_Cfg = nullptr;

TFrm_LoRaWAN_Cfg::TFrm_LoRaWAN_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();

    tk::Bind(Btn_WriteID, &QPushButton::clicked, this, &TFrm_LoRaWAN_Cfg::Btn_WriteIDClick);
    tk::Bind(Btn_WriteParam, &QPushButton::clicked, this, &TFrm_LoRaWAN_Cfg::Btn_WriteParamClick);
}

void TFrm_LoRaWAN_Cfg::Btn_WriteIDClick() { StartRadioModuleWrite(WriteStepLoRaWANIds); }
void TFrm_LoRaWAN_Cfg::Btn_WriteParamClick() { StartRadioModuleWrite(WriteStepLoRaWANParams); }

void TFrm_LoRaWAN_Cfg::DisplayID_Msg()
{
    // The identifier answer's decoding comes with this window's own step.
}

void TFrm_LoRaWAN_Cfg::DisplayParam_Msg()
{
    // The parameter answer's decoding comes with this window's own step.
}
