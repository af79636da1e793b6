// The technology window: the meter's current values polled at a fixed period, one table row
// per answer.
#pragma once
#include "TForm.h"
#include "TTimer.h"
#include "ui_TechWin.h"

class TFrm_TechWin : public tk::TForm, public Ui::TFrm_TechWin {
    Q_OBJECT
public:
    explicit TFrm_TechWin(QWidget *parent = nullptr);

    void FormCreate() override;

    void Btn_StartClick();
    void Btn_ClearClick();
    void Btn_SaveClick();
    void Timer_MeasTimer();
    void Timer_BlinkTimer();

    tk::TTimer *Timer_Meas = nullptr;    // the poll period
    tk::TTimer *Timer_Blink = nullptr;   // switches the request indicator off

private:
    // One read of the current values in the interface's protocol.
    void PollRequest();
};

extern TFrm_TechWin *Frm_TechWin;
