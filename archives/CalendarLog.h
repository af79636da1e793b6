// The calendar-log window: the meter's hour, day, month and year archives, one tab each.
// It also holds the block-reading state that the exchange engine shares with the event-log
// and radio-packet windows.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "ui_CalendarLog.h"

class TFrm_CalendarLog : public tk::TForm, public Ui::TFrm_CalendarLog {
    Q_OBJECT
public:
    explicit TFrm_CalendarLog(QWidget *parent = nullptr);

    void Btn_HourLogReadClick();
    void Btn_DayLogReadClick();
    void Btn_MonthLogReadClick();
    void Btn_YearLogReadClick();

    void Btn_HourClearClick();
    void Btn_DayClearClick();
    void Btn_MonthClearClick();
    void Btn_YearClearClick();
    void Btn_ClearLogsClick();

    // Archive-block answer (0x90), read from the main window's frame buffer.
    void DisplayMA();

    static constexpr int BlockGroupCount = 25;
    quint8 EmptyBlockFlags[BlockGroupCount] = {};   // per block group: its first block was empty
    quint8 LogEndReached = 0;
    qint32 SkippedPages = 0;
    qint32 LogRowCount = 0;
    qint32 SelectedLog = 0;
    qint32 SelectedRow = 0;

    // Starts a block read of a log (shared with the event-log and radio-packet windows).
    void StartLogRead(int logKind);
    // Asks for the password and, in the proprietary protocol, clears a log in the meter.
    static void ClearMeterLog(int logKind);
};

extern TFrm_CalendarLog *Frm_CalendarLog;
