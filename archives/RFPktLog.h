// The radio-packet log window: the packets a meter's radio module has sent, read block by block
// like the archives, stopped, cleared in the meter and saved as a text file.
#pragma once
#include "TForm.h"
#include "ui_RFPktLog.h"

class TFrm_RFPktLog : public tk::TForm, public Ui::TFrm_RFPktLog {
    Q_OBJECT
public:
    explicit TFrm_RFPktLog(QWidget *parent = nullptr);

    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;

    void Btn_RFPktLogReadClick();
    void Btn_RFPktAbortClick();
    void Btn_RFPktSaveClick();
    void Btn_ClearClick();
};

extern TFrm_RFPktLog *Frm_RFPktLog;
