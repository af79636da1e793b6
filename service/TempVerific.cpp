/*
 * Shows the verification form centred; it binds no handlers of its own.
 */
#include "TempVerific.h"

TFrm_TempVerific *Frm_TempVerific = nullptr;

TFrm_TempVerific::TFrm_TempVerific(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::Centred);
}
