#include "IrDA_Veltar.h"

#include "Bind.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "Other.h"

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
    // Each adapter-address spin edit copies its change to the others; an equal value stops it.
    const int addr = SpEdit_Addr->value();
    Frm_HM_Log->SpEdit_Addr->setValue(addr);
    Frm_IrDA_Cfg->SpEdit_Addr->setValue(addr);
    Frm_Other->SpEdit_Addr->setValue(addr);
}

// The answers' decoding comes with the window's own exchange step.
void TFrm_IR_Adapter::DisplayMode() {}
void TFrm_IR_Adapter::DisplayEtPulses() {}
void TFrm_IR_Adapter::DisplayHMPulses() {}
