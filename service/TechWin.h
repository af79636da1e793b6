// The technology window: the meter's current values polled at a fixed period, one table row
// per answer.
#pragma once
#include "TForm.h"
#include "ui_TechWin.h"

class TFrm_TechWin : public tk::TForm, public Ui::TFrm_TechWin {
    Q_OBJECT
public:
    explicit TFrm_TechWin(QWidget *parent = nullptr);

    void FormCreate() override;

    void Btn_StartClick();
};

extern TFrm_TechWin *Frm_TechWin;
