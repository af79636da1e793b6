#include "IrDA_Veltar.h"

#include "Bind.h"
#include "IrDA_Cfg.h"

TFrm_IR_Adapter *Frm_IR_Adapter = nullptr;

TFrm_IR_Adapter::TFrm_IR_Adapter(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::BelowMain);
    tk::Bind(SpEdit_Addr, &QSpinBox::valueChanged, this, &TFrm_IR_Adapter::SpEdit_AddrChange);
}

void TFrm_IR_Adapter::SpEdit_AddrChange()
{
    ShareAdapterAddr(SpEdit_Addr->value());
}

// The answers' decoding comes with the window's own exchange step.
void TFrm_IR_Adapter::DisplayMode() {}
void TFrm_IR_Adapter::DisplayEtPulses() {}
void TFrm_IR_Adapter::DisplayHMPulses() {}
