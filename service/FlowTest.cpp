#include "FlowTest.h"

TFrm_Flow *Frm_Flow = nullptr;

TFrm_Flow::TFrm_Flow(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::Centred);
}
