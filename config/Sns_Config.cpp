#include "Sns_Config.h"

TFrm_SnsCfg *Frm_SnsCfg = nullptr;

TFrm_SnsCfg::TFrm_SnsCfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
}

void TFrm_SnsCfg::DisplaySP_Msg()
{
    // The sensor answer's decoding comes with this window's own step.
}
