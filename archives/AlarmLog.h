// The event-log window: the meter's event log, read block by block like the archives.
#pragma once
#include "TForm.h"
#include "ui_AlarmLog.h"

class TFrm_AlarmLog : public tk::TForm, public Ui::TFrm_AlarmLog {
    Q_OBJECT
public:
    explicit TFrm_AlarmLog(QWidget *parent = nullptr);

    void Btn_ErrorLogReadClick();
    void Btn_ClearClick();
};

extern TFrm_AlarmLog *Frm_AlarmLog;
