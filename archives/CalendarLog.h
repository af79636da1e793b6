// The calendar-log window: the meter's hour, day, month and year archives, one tab each.
// It also holds the block-reading state that the exchange engine shares with the event-log
// and radio-packet windows, the record decoders of every log, the block-advance step they end
// with, and the saving steps every log export goes through.
#pragma once
#include <QtGlobal>

#include <functional>

#include "ArchiveLayouts.h"
#include "TForm.h"
#include "ui_CalendarLog.h"

class QProgressBar;
namespace tk { class StringGrid; }

class TFrm_CalendarLog : public tk::TForm, public Ui::TFrm_CalendarLog {
    Q_OBJECT
public:
    explicit TFrm_CalendarLog(QWidget *parent = nullptr);

    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;

    void Btn_HourLogReadClick();
    void Btn_DayLogReadClick();
    void Btn_MonthLogReadClick();
    void Btn_YearLogReadClick();

    void Btn_HourAbortClick();
    void Btn_DayAbortClick();
    void Btn_MonthAbortClick();
    void Btn_YearAbortClick();

    void Btn_HourSaveClick();
    void Btn_DaySaveClick();
    void Btn_MonthSaveClick();
    void Btn_YearSaveClick();

    void Btn_HourClearClick();
    void Btn_DayClearClick();
    void Btn_MonthClearClick();
    void Btn_YearClearClick();
    void Btn_ClearLogsClick();

    void StrGrid_HourClick();
    void StrGrid_DayClick();
    void StrGrid_MonthClick();

    // Archive-block answer (0x90), read from the main window's frame buffer: the record
    // decoder of the identified meter's layout.
    void DisplayMA();
    void DisplayMA_McHL();
    void DisplayMA_McDL();
    void DisplayMA_McML();
    void DisplayMA_McYL();
    // The layouts of the event log, the newer Mc meters, the Us family and the radio packets.
    void DisplayMA_McEL();
    void DisplayMA_NwMcHL();
    void DisplayMA_NwMcDL();
    void DisplayMA_NwMcML();
    void DisplayMA_NwMcYL();
    void DisplayMA_NwMcEL();
    void DisplayMA_SFUsHL();
    void DisplayMA_SFUsDL();
    void DisplayMA_SFUsML();
    void DisplayMA_SFUsYL();
    void DisplayMA_SFUsEL();
    void DisplayMA_UsHL();
    void DisplayMA_UsDL();
    void DisplayMA_UsML();
    void DisplayMA_UsYL();
    void DisplayMA_UsEL();
    void DisplayMA_McPL();

    // The end of every record decoder: the next block, the end of the log or its last block.
    // empty is the number of empty records of the answer.
    void AdvanceBlock(int empty, const archive::Layout &layout, QProgressBar *gauge);
    // The table row for record LogRowCount + 1; a table that is full grows by it.
    int NextRecordRow(tk::StringGrid *grid);

    // The captions of row 0 and the column widths the four tables get at creation; an opening
    // that widens a table puts back what a narrower layout dropped.
    void LayOutTableColumns();

    // The saving steps of every log export: the dialog, the name and separator rule, the
    // overwrite question, one checked write in code page 1251 and its report. header and rows
    // compose the text for the chosen separator.
    static void SaveLogExport(const std::function<QString(QChar sep)> &header,
                              const std::function<QString(QChar sep)> &rows);

    static constexpr int BlockGroupCount = archive::EmptyGroupFlags;
    quint8 EmptyBlockFlags[BlockGroupCount] = {};   // per block group: its first block was empty
    quint8 LogEndReached = 0;
    qint32 LogRowCount = 0;
    qint32 SelectedLog = 0;
    qint32 SelectedRow = 0;

    // Starts a block read of a log (shared with the event-log and radio-packet windows).
    void StartLogRead(int logKind);
    // A read button of any log window: panel 0 and the gauge cleared, every data cell of the
    // table emptied (an earlier read may have filled columns this meter's layout leaves alone),
    // then the block read.
    void StartTableRead(int logKind, tk::StringGrid *grid, QProgressBar *gauge, int rows);
    // The editions whose log windows clear logs in the meter: factory, maker and brand service.
    static bool ServiceEdition(int editionCode);
    // The save time of every log export: the regional date, a blank and the time.
    static QString ExportTime();
    // Asks for the password and, in the proprietary protocol, clears a log in the meter.
    static void ClearMeterLog(int logKind);

private:
    // A read start empties a table: back to its layout's rows, every data cell blank.
    static void EmptyTable(tk::StringGrid *grid, int rows);
    // The records of the answer in the identified meter's layout, into the table, then the next block.
    void ShowRecordBlock(tk::StringGrid *grid, QProgressBar *gauge);
    void SaveArchive(tk::StringGrid *grid, const QString &title, const QString &serialLabel);
    void SelectRow(int log, tk::StringGrid *grid, QLabel *label, const QString &suffix);
};

extern TFrm_CalendarLog *Frm_CalendarLog;
