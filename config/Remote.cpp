#include "Remote.h"

#include "Bind.h"
#include "IrDA_Cfg.h"

TFrm_Remote *Frm_Remote = nullptr;

TFrm_Remote::TFrm_Remote(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();

    tk::Bind(Btn_AT, &QPushButton::clicked, this, &TFrm_Remote::Btn_ATClick);
}

void TFrm_Remote::Btn_ATClick()
{
    // The modem answers in text lines, so the receive handler must read lines from now on,
    // until the interface-settings window chooses a protocol again.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    // Sending the command comes with this window's own step.
}
