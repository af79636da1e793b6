// The program-settings window: shows and saves settings.cnf; the step intervals and tries
// act at once.
#pragma once
#include "TForm.h"
#include "ui_SoftConfig.h"

class TFrm_SoftCfg : public tk::TForm, public Ui::TFrm_SoftCfg {
    Q_OBJECT
public:
    explicit TFrm_SoftCfg(QWidget *parent = nullptr);
    void FormCreate() override;

    void Btn_SaveClick();
    void SpEdit_MBus_SendTOChange();
    void SpEdit_Modbus_SendTOChange();
    void SpEdit_MBus_SendRptChange();
    void SpEdit_Modbus_SendRptChange();
};

extern TFrm_SoftCfg *Frm_SoftCfg;
