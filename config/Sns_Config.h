// The sensor window: resistance thermometers, flow sensor, nominal pressure and the meter's
// initial totals.
#pragma once
#include "TForm.h"
#include "ui_Sns_Config.h"

class TFrm_SnsCfg : public tk::TForm, public Ui::TFrm_SnsCfg {
    Q_OBJECT
public:
    explicit TFrm_SnsCfg(QWidget *parent = nullptr);

    // Sensor-configuration answer (0x8B).
    void DisplaySP_Msg();
};

extern TFrm_SnsCfg *Frm_SnsCfg;
