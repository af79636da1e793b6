// The event-log window: the meter's event log, read block by block like the archives, stopped,
// cleared in the meter and saved as a text file.
#pragma once
#include "TForm.h"
#include "ui_AlarmLog.h"

class TFrm_AlarmLog : public tk::TForm, public Ui::TFrm_AlarmLog {
    Q_OBJECT
public:
    explicit TFrm_AlarmLog(QWidget *parent = nullptr);

    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;

    void Btn_ErrorLogReadClick();
    void Btn_ErrorAbortClick();
    void Btn_ErrorSaveClick();
    void Btn_ClearClick();

    // The captions and widths of the six columns every layout keeps: an opening that cut the
    // table to two columns dropped them with their cells.
    void LayOutTableColumns();
};

extern TFrm_AlarmLog *Frm_AlarmLog;
