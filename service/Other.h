// The factory calibration and service window: the meter's identity, calibration and
// coefficient controls, and the measured-values decoder that also feeds the current-values
// and technology windows.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "ui_Other.h"

class TFrm_Other : public tk::TForm, public Ui::TFrm_Other {
    Q_OBJECT
public:
    explicit TFrm_Other(QWidget *parent = nullptr);

    void FormCreate() override;

    void Edit_SNChange();
    void SpEdit_AddrChange();
    void Btn_RCalibrClick();
    void Btn_SendLowClick();
    void Btn_SendHighClick();

    // Decoders of the meter's answers, called by the receive handler.
    void DisplayMV();
    void DisplayUS();
    void DisplayCF();
    void DisplayCwD();
    void DisplayFC();
    void DisplayFT();
    void DisplayET();

    // 1 while the technology window polls: measured-value answers also become rows of its table.
    qint32 TechPolling = 0;
};

extern TFrm_Other *Frm_Other;
