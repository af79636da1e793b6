// The radio-packet log window: the packets a meter's radio module has sent.
#pragma once
#include "TForm.h"
#include "ui_RFPktLog.h"

class TFrm_RFPktLog : public tk::TForm, public Ui::TFrm_RFPktLog {
    Q_OBJECT
public:
    explicit TFrm_RFPktLog(QWidget *parent = nullptr);

    void Btn_RFPktLogReadClick();
    void Btn_ClearClick();
};

extern TFrm_RFPktLog *Frm_RFPktLog;
