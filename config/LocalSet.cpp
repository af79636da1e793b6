#include "LocalSet.h"

TFrm_LocalSet *Frm_LocalSet = nullptr;

TFrm_LocalSet::TFrm_LocalSet(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
}
