// The clock window: the meter's real-time clock and clock options, and the clock options the
// program keeps between runs (hour shift against the PC, UTC offset).
#pragma once
#include <QDateTime>

#include "PvyrRequests.h"
#include "TForm.h"
#include "ui_RTC.h"

class TFrm_RTC : public tk::TForm, public Ui::TFrm_RTC {
    Q_OBJECT
public:
    explicit TFrm_RTC(QWidget *parent = nullptr);
    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;

    void ChBox_TimeZoneChange();
    void SpEdit_TimeZoneChange();
    void SpEdit_UTCChange();

    void Btn_RCReadClick();
    void Btn_RCWriteClick();
    void Btn_RCSyncWriteClick();

    // Clock answer (0x85), read from the main window's frame buffer.
    void DisplayRTC_Msg();

    // Puts the PC's date, time and weekday (shifted by the hour offset when that is ticked)
    // into the date, time and weekday controls; the second form takes a reading already made
    // (PcClock.h), so one write carries one instant.
    void SetCurRTC();
    void SetCurRTC(const QDateTime &pcWallClock);

    // The date, time, weekday and summer-time switch as the controls hold them.
    pvyr::ClockInput ClockInput() const;

private:
    bool NewerMeter() const;
    // The typed date and time pass the checks, each failing one shown in its own box.
    bool CheckInputs();
    void WriteClock(bool pcTime);
    // The newer meters' writes without a session, as single frames; pcWallClock is the reading
    // the controls were filled from, invalid for typed values.
    void WriteClockDirect(const QDateTime &pcWallClock);
};

extern TFrm_RTC *Frm_RTC;
