// The temperature and energy verification window.
#pragma once
#include "TForm.h"
#include "ui_TempVerific.h"

class TFrm_TempVerific : public tk::TForm, public Ui::TFrm_TempVerific {
    Q_OBJECT
public:
    explicit TFrm_TempVerific(QWidget *parent = nullptr);
};

extern TFrm_TempVerific *Frm_TempVerific;
