// The test bench's infrared adapter: its mode, its pulse counters and its serial number.
#pragma once
#include "TForm.h"
#include "ui_IrDA_Veltar.h"

class TFrm_IR_Adapter : public tk::TForm, public Ui::TFrm_IR_Adapter {
    Q_OBJECT
public:
    explicit TFrm_IR_Adapter(QWidget *parent = nullptr);

    void SpEdit_AddrChange();
    void Btn_ReadClick();
    void Btn_WriteClick();
    void Btn_HMP_ReadClick();
    void Btn_EtP_ReadClick();
    void Btn_HMcnt_ClearClick();
    void Btn_ETcnt_ClearClick();
    void Btn_SN_WriteClick();

    // Decoders of the adapter's answers, called by the receive handler.
    void DisplayMode();
    void DisplayEtPulses();
    void DisplayHMPulses();
};

extern TFrm_IR_Adapter *Frm_IR_Adapter;
