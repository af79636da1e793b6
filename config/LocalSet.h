// The single-command window: a reset to one address, and the setting of one meter's primary
// address by its serial number.
#pragma once
#include "TForm.h"
#include "ui_LocalSet.h"

class TFrm_LocalSet : public tk::TForm, public Ui::TFrm_LocalSet {
    Q_OBJECT
public:
    explicit TFrm_LocalSet(QWidget *parent = nullptr);
    ~TFrm_LocalSet() override;

    void ChBox_LogChange();
};

extern TFrm_LocalSet *Frm_LocalSet;
