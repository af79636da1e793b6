#include "eFuse.h"

TFrm_eFuse_Blw *Frm_eFuse_Blw = nullptr;

TFrm_eFuse_Blw::TFrm_eFuse_Blw(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
}

// The answer's decoding comes with the window's own exchange step.
void TFrm_eFuse_Blw::DisplayEFuse() {}
