// The question which digital interface the meter has, asked before the interface-module
// window opens while the meter's module is not known.
#pragma once
#include "TForm.h"
#include "ui_InterfSelect.h"

class TFrm_InterfSel : public tk::TForm, public Ui::TFrm_InterfSel {
    Q_OBJECT
public:
    explicit TFrm_InterfSel(QWidget *parent = nullptr);

    void Btn_MBusClick();
    void Btn_RS485Click();

protected:
    void showEvent(QShowEvent *e) override;
};

extern TFrm_InterfSel *Frm_InterfSel;
