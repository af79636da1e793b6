// The pulse-input and interface check: an automatic production test of the meter's two pulse
// inputs and its digital interface.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "TTimer.h"
#include "ui_PulsesCheck.h"

class TFrm_PlsChk : public tk::TForm, public Ui::TFrm_PlsChk {
    Q_OBJECT
public:
    explicit TFrm_PlsChk(QWidget *parent = nullptr);

    void Btn_StartClick();
    void Timer_CheckTimer();

    tk::TTimer *Timer_Check = nullptr;   // the check's next step
    tk::TTimer *Timer_Pulses = nullptr;  // the pulse clock

    // Step 0..7 of the check, 0 while it is not running.
    qint32 CheckStep = 0;
    // Volumes of the two pulse inputs before the pulses, in litres.
    qint32 PulseVolStart1 = 0;
    qint32 PulseVolStart2 = 0;
};

extern TFrm_PlsChk *Frm_PlsChk;
