// The Modbus interface-module window: the meter's Modbus address and line settings.
#pragma once
#include "PvyrRequests.h"
#include "TForm.h"
#include "ui_ModBus_Cfg.h"

class TFrm_ModBus_Cfg : public tk::TForm, public Ui::TFrm_ModBus_Cfg {
    Q_OBJECT
public:
    explicit TFrm_ModBus_Cfg(QWidget *parent = nullptr);
    void FormCreate() override;

    void Btn_ReadExIntClick();
    void Btn_WriteExIntClick();

    // The module's address and line as the window shows them.
    pvyr::ModuleLine Line() const;
};

extern TFrm_ModBus_Cfg *Frm_ModBus_Cfg;
