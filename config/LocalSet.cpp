#include "LocalSet.h"

#include "Bind.h"
#include "Remote.h"

TFrm_LocalSet *Frm_LocalSet = nullptr;

TFrm_LocalSet::TFrm_LocalSet(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();

    tk::Bind(ChBox_Log, &QCheckBox::toggled, this, &TFrm_LocalSet::ChBox_LogChange);
}

TFrm_LocalSet::~TFrm_LocalSet()
{
    // The log window may be this window's child while it shows: it is handed back, not deleted.
    if (Frm_Remote)
        Frm_Remote->HideExchangeLog();
}

void TFrm_LocalSet::ChBox_LogChange()
{
    if (!ChBox_Log->isChecked())
        Frm_Remote->HideExchangeLog();
    else if (!Frm_Remote->isVisible())
        Frm_Remote->ShowExchangeLog(this);
}
