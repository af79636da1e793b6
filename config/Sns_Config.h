// The sensor window: resistance thermometers, flow sensor, nominal pressure and the meter's
// initial totals, taken from the user, an archive export or a row of the archive window.
#pragma once
#include "TForm.h"
#include "ui_Sns_Config.h"

class TFrm_SnsCfg : public tk::TForm, public Ui::TFrm_SnsCfg {
    Q_OBJECT
public:
    explicit TFrm_SnsCfg(QWidget *parent = nullptr);
    void FormCreate() override;

    void Btn_ReadSnsConfigClick();
    void Btn_WriteSnsConfigClick();
    void Btn_SetBegClick();
    void Btn_ReadFileClick();
    void Btn_FromLogClick();
    void CmBox_FlowNomChange();

    // Sensor-configuration answer (0x8B).
    void DisplaySP_Msg();

    // The pulse value's valid range, by edition and family: a decoded value outside it is
    // shown as received and highlighted.
    void SetFlowRateRange(double minimum, double maximum);
    // The initial-values half, offered in the factory and the maker's service editions only.
    void SetInitialValuesVisible(bool visible);

private:
    void ResetSensors();
    double flowRateMin_ = 10.0;
    double flowRateMax_ = 100.0;
};

extern TFrm_SnsCfg *Frm_SnsCfg;
