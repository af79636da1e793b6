// The single-command window: a reset (SND_NKE) to one address, and the setting of one meter's
// primary address by its serial number.
//
// The address setting is a three-step machine on the window's own timer (select by secondary
// address, set the primary address, SND_NKE to it), its step kept in the device-search window's
// SearchStep; the engine's receive handler calls the answer steps below while RequestKind is
// ReqSetAddress. Each step goes out at most MBusSendRpt times; then the setting has failed.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "TTimer.h"
#include "ui_LocalSet.h"

class TFrm_LocalSet : public tk::TForm, public Ui::TFrm_LocalSet {
    Q_OBJECT
public:
    explicit TFrm_LocalSet(QWidget *parent = nullptr);
    ~TFrm_LocalSet() override;
    void FormCreate() override;
    void FormClose() override;

    void RdBtn_BroadClick();
    void RdBtn_TestClick();
    void RdBtn_SelectClick();
    void RdBtn_PrimClick();
    void Btn_SND_NKEClick();
    void Btn_SetAddrClick();
    void WaitTimerTimer();
    void ChBox_LogChange();

    // ---- Answer steps of the address setting, called by the receive handler ----
    // 0xE5: the next step, or the setting done after the SND_NKE.
    void AssignAcknowledged();
    // Any other short answer, or a step unanswered MBusSendRpt times: the setting has failed.
    void AssignFailed();

    tk::TTimer *WaitTimer = nullptr;

private:
    // Both commands exist in M-Bus only; false after the refusal has been shown.
    bool MBusChosen();
    qint32 SentStep = -1;   // the step whose frame went out last
    int StepSends = 0;      // how often it went out
};

extern TFrm_LocalSet *Frm_LocalSet;
