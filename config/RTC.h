// The clock window: the meter's real-time clock and clock options, and the clock options the
// program keeps between runs (hour shift against the PC, UTC offset).
#pragma once
#include "TForm.h"
#include "ui_RTC.h"

class TFrm_RTC : public tk::TForm, public Ui::TFrm_RTC {
    Q_OBJECT
public:
    explicit TFrm_RTC(QWidget *parent = nullptr);
    void FormCreate() override;

    void ChBox_TimeZoneChange();
    void SpEdit_TimeZoneChange();
    void SpEdit_UTCChange();

    void Btn_RCReadClick();
    void Btn_RCWriteClick();
    void Btn_RCSyncWriteClick();

    // Clock answer (0x85), read from the main window's frame buffer.
    void DisplayRTC_Msg();

    // Puts the PC's date, time and weekday (shifted by the hour offset when that is ticked)
    // into the date, time and weekday controls.
    void SetCurRTC();

private:
    bool NewerMeter() const;
    void WriteClock(bool pcTime);
};

extern TFrm_RTC *Frm_RTC;
