// The remote-access window: the modem terminal, and the program's exchange log (Memo_AT),
// to which the exchange engine adds a line per telegram whether or not the window is shown.
#pragma once
#include "TForm.h"
#include "ui_Remote.h"

class TFrm_Remote : public tk::TForm, public Ui::TFrm_Remote {
    Q_OBJECT
public:
    explicit TFrm_Remote(QWidget *parent = nullptr);

    void Btn_ATClick();
};

extern TFrm_Remote *Frm_Remote;
