/*
 * Polls the meter's current values and keeps the answers in a table. Start turns the button into
 * Stop, sets the main window's request kind and technology-polling flag, sends one read at once
 * and then one on each tick of Timer_Meas, whose interval follows the chosen period. Each request
 * that is actually sent lights the send indicator, and Timer_Blink sets it back to white on its
 * next tick. Clear and Save work on the table; Save hands the whole grid to the bench technology
 * export.
 */
#include "TechWin.h"

#include <QRegularExpression>

#include <iterator>

#include "BenchExport.h"
#include "Bind.h"
#include "Colors.h"
#include "ExtInterface.h"
#include "FileExchange.h"
#include "HM_Log_Main.h"
#include "Other.h"
#include "StringGrid.h"

TFrm_TechWin *Frm_TechWin = nullptr;

namespace {

// A table column: its width as given to SetColWidths, and its caption as UTF-8 text.
struct Column {
    int width;
    const char *caption;
};

// Columns 6 and 8 carry a double-quote character after the letter T.
const Column MeasColumns[] = {
    {120, "Time"},        {80, "Q, Gcal"},        {80, "Q, Mcal/h"},
    {80, "V, cub.m"},     {80, "V, cub.m/h"},     {70, "Tdir, deg.C"},
    {110, "T\"dir, deg.C"}, {70, "Trev, deg.C"},  {150, "T\"rev, deg.C"},
    {60, "Flags"},        {60, "Flags Rst"},      {80, "MCU T, deg.C"},
    {140, "U (C/M/R), V -- C, %"},                {130, "PW, D, Av, Ind, Thrs"},
};

// Interval of each item of the period list, in ms.
constexpr int PeriodMs[] = {1000, 2000, 5000, 10000, 15000, 20000, 30000, 60000, 120000, 300000, 600000};

// Each poll reads CurrentValuesCount values starting at CurrentValuesFirst; PollTimeout is the
// answer time-out in ms handed to SendFrame.
constexpr quint16 CurrentValuesFirst = 0x1000;
constexpr quint16 CurrentValuesCount = 16;
constexpr int PollTimeout = 2000;

// The serial number's digits of the identification line "Зав. номер: 876 54321 ...".
QString SerialDigits(const QString &line)
{
    // Compiled once. The capture takes the digits and spaces after "номер: ", then the spaces are
    // dropped: "876 54321 ..." gives "87654321". A line without the pattern gives an empty string.
    static const QRegularExpression serial(QStringLiteral("номер: ([0-9 ]+)"));
    const QRegularExpressionMatch match = serial.match(line);
    return match.hasMatch() ? match.captured(1).remove(u' ') : QString();
}

} // namespace

TFrm_TechWin::TFrm_TechWin(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::BelowMain);
    StrGrid_Meas->SetDefaultColWidth(80);
    StrGrid_Meas->SetDefaultRowHeight(17);
    tk::SetColor(Shape_Send, tk::clWhite);
    Timer_Meas = new tk::TTimer(this, 1000, false);
    Timer_Blink = new tk::TTimer(this, 1000, false);
    tk::Bind(Btn_Start, &QPushButton::clicked, this, &TFrm_TechWin::Btn_StartClick);
    tk::Bind(Btn_Clear, &QPushButton::clicked, this, &TFrm_TechWin::Btn_ClearClick);
    tk::Bind(Btn_Save, &QPushButton::clicked, this, &TFrm_TechWin::Btn_SaveClick);
    tk::Bind(Timer_Meas, &tk::TTimer::Timer, this, &TFrm_TechWin::Timer_MeasTimer);
    tk::Bind(Timer_Blink, &tk::TTimer::Timer, this, &TFrm_TechWin::Timer_BlinkTimer);
}

void TFrm_TechWin::FormCreate()
{
    // Row 0 holds the captions; each of the 14 columns gets its width and caption in table order.
    for (int col = 0; col < int(std::size(MeasColumns)); ++col) {
        StrGrid_Meas->SetColWidths(col, MeasColumns[col].width);
        StrGrid_Meas->SetCells(col, 0, QString::fromUtf8(MeasColumns[col].caption));
    }
}

void TFrm_TechWin::PollRequest()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The builder's result becomes SendFrame's first argument; zero means nothing was built, so
    // the indicator stays white and nothing is sent.
    const int expected = Frm_ExtInt->BuildValuesRead(CurrentValuesFirst, CurrentValuesCount);
    if (!expected)
        return;   // the modem terminal's text lines have no poll
    tk::SetColor(Shape_Send, tk::clLime);
    // Timer_Blink's next tick turns the indicator white again and switches that timer off.
    Timer_Blink->SetEnabled(true);
    m->SendFrame(expected, PollTimeout);
}

void TFrm_TechWin::Btn_StartClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The button's caption holds the run state: "Start" means idle.
    if (Btn_Start->text() == QLatin1String("Start")) {
        Btn_Start->setText(QStringLiteral("Stop"));
        ShowExchangeStatus(QString());
        // The main window is set to single-frame requests and technology polling before the first
        // request goes out.
        m->RequestKind = ReqSingleFrame;
        Frm_Other->TechPolling = 1;
        PollRequest();
        // An index outside the period list, such as -1 with nothing chosen, keeps the previous
        // interval; index 2, for example, gives 5000 ms.
        const int item = CmBox_MeasPeriod->currentIndex();
        if (item >= 0 && item < int(std::size(PeriodMs)))
            Timer_Meas->SetInterval(PeriodMs[item]);
        Timer_Meas->SetEnabled(true);
    } else {
        // Stopping only halts the timer; the request kind and the polling flag set on start are
        // left as they are.
        Timer_Meas->SetEnabled(false);
        Btn_Start->setText(QStringLiteral("Start"));
        ShowExchangeStatus(QStringLiteral("Опрос теплосчетчика прерван пользователем"));
    }
}

void TFrm_TechWin::Timer_MeasTimer()
{
    PollRequest();
}

void TFrm_TechWin::Timer_BlinkTimer()
{
    tk::SetColor(Shape_Send, tk::clWhite);
    Timer_Blink->SetEnabled(false);
}

void TFrm_TechWin::Btn_ClearClick()
{
    // Two rows remain: the captions and one data row, whose cells are then emptied.
    StrGrid_Meas->SetRowCount(2);
    for (int col = 0; col < int(std::size(MeasColumns)); ++col)
        StrGrid_Meas->SetCells(col, 1, QString());
}

void TFrm_TechWin::Btn_SaveClick()
{
    tk::StringGrid *grid = StrGrid_Meas;
    // The lambda runs with the file name and filter index the user picked; the bench export
    // derives the target file from them and builds the text from every grid row, encoded as UTF-8.
    // The serial digits from the identification label go along as the third argument.
    SaveTableFile(
        QString(),
        [grid](const QString &chosen, int filterIndex) {
            const archive::ExportTarget target = bench::TechnologyExportTarget(chosen, filterIndex);
            return SaveTarget{target.fileName,
                              bench::TechnologyExportText(grid->RowCount(), [grid](int col, int row) {
                                  return grid->Cells(col, row);
                              }).toUtf8()};
        },
        SerialDigits(Frm_HM_Log->Lbl_DevType2->text()));
}
