// Flow verification: the meter's volume of a pour against a reference flow meter, at two to
// five points.
#pragma once
#include "TForm.h"
#include "ui_FlowVerific.h"

class TFrm_FlowVerific : public tk::TForm, public Ui::TFrm_FlowVerific {
    Q_OBJECT
public:
    explicit TFrm_FlowVerific(QWidget *parent = nullptr);
};

extern TFrm_FlowVerific *Frm_FlowVerific;
