#include "PulsesCheck.h"

#include "Bind.h"

TFrm_PlsChk *Frm_PlsChk = nullptr;

TFrm_PlsChk::TFrm_PlsChk(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::BelowMain);
    Timer_Check = new tk::TTimer(this, 200, false);
    Timer_Pulses = new tk::TTimer(this, 700, false);
    tk::Bind(Btn_Start, &QPushButton::clicked, this, &TFrm_PlsChk::Btn_StartClick);
    tk::Bind(Timer_Check, &tk::TTimer::Timer, this, &TFrm_PlsChk::Timer_CheckTimer);
}

// The check's steps, with their parameter writes and volume reads, come with the window's own
// exchange step.
void TFrm_PlsChk::Btn_StartClick() {}
void TFrm_PlsChk::Timer_CheckTimer() {}
