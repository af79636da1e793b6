// The device-search window: finds the meters on one M-Bus or Modbus line and lists them.
// Its search state is shared with the exchange engine, which advances it as answers arrive.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "TTimer.h"
#include "ui_DevSearch.h"

class TFrm_DevSrch : public tk::TForm, public Ui::TFrm_DevSrch {
    Q_OBJECT
public:
    explicit TFrm_DevSrch(QWidget *parent = nullptr);
    void FormCreate() override;

    void RdBtn_PrimAddrChange();
    void RdBtn_AllSecAddrChange();
    void RdBtn_ListSecAddrChange();
    void ChBox_LSBChange();
    void ChBox_SetPrimAddrChange();
    void SpEdit_AddrMinChange();
    void SpEdit_AddrMaxChange();
    void SpEdit_AddrChange();
    void Btn_SaveListClick();
    void WaitTimerTimer();

    tk::TTimer *WaitTimer = nullptr;   // the search's own step timer

    qint32 SearchStep = 0;       // M-Bus 0..6, Modbus 7..10; the single-command window uses 2..4
    qint32 SearchPos = 0;        // probed address, or the list row being worked on
    qint32 NoAnswerCount = 0;
    qint32 NextAssignAddr = 0;
    qint32 FoundCount = 0;
    quint8 ProbeAnswered = 0;
};

extern TFrm_DevSrch *Frm_DevSrch;
