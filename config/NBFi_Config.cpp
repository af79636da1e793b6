#include "NBFi_Config.h"

#include "Bind.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

TFrm_NBFi_Cfg *Frm_NBFi_Cfg = nullptr;

void StartRadioModuleWrite(int step)
{
    if (!AskMeterPassword())
        return;
    // The radio modules are configured in the proprietary protocol only.
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR)
        StartPasswordChain(step, FirstStepInterval);
}

TFrm_NBFi_Cfg::TFrm_NBFi_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();

    tk::Bind(Btn_WriteExInt, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_WriteExIntClick);
    tk::Bind(Btn_WriteRF, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_WriteRFClick);
    tk::Bind(Btn_WriteNBFi, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_WriteNBFiClick);
    tk::Bind(Btn_WriteID, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_WriteIDClick);
}

void TFrm_NBFi_Cfg::Btn_WriteExIntClick() { StartRadioModuleWrite(WriteStepNBFiDataProtocol); }
void TFrm_NBFi_Cfg::Btn_WriteRFClick() { StartRadioModuleWrite(WriteStepNBFiRadio); }
void TFrm_NBFi_Cfg::Btn_WriteNBFiClick() { StartRadioModuleWrite(WriteStepNBFiStack); }
void TFrm_NBFi_Cfg::Btn_WriteIDClick() { StartRadioModuleWrite(WriteStepNBFiIds); }

void TFrm_NBFi_Cfg::DisplayAL_Msg()
{
    // The data-protocol answer's decoding comes with this window's own step.
}

void TFrm_NBFi_Cfg::DisplayID_Msg()
{
    // The identifier answer's decoding comes with this window's own step.
}

void TFrm_NBFi_Cfg::DisplayRF_Msg()
{
    // The radio-channel answer's decoding comes with this window's own step.
}

void TFrm_NBFi_Cfg::DisplayNB_Msg()
{
    // The stack answer's decoding comes with this window's own step.
}
