#include "FlowVerific.h"

TFrm_FlowVerific *Frm_FlowVerific = nullptr;

TFrm_FlowVerific::TFrm_FlowVerific(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
}
