// The meter's eFuse service command.
#pragma once
#include "TForm.h"
#include "ui_eFuse.h"

class TFrm_eFuse_Blw : public tk::TForm, public Ui::TFrm_eFuse_Blw {
    Q_OBJECT
public:
    explicit TFrm_eFuse_Blw(QWidget *parent = nullptr);

    // Decoder of the eFuse answer, called by the receive handler.
    void DisplayEFuse();
};

extern TFrm_eFuse_Blw *Frm_eFuse_Blw;
