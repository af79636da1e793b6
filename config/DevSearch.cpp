/*
 * Builds the device-search window and keeps its controls in step with the search settings held by
 * the main window (the Srch… fields of Frm_HM_Log). The constructor binds each control to a
 * handler. Each mode handler enables the controls its mode uses, and each value handler writes its
 * value into the matching session field. FormCreate fills the table header and then restores the
 * controls from those fields, so the handlers run in turn and write their fields back. While the
 * log box is ticked, the exchange log is shown as this window's child.
 */
#include "DevSearch.h"

#include "Bind.h"
#include "HM_Log_Main.h"
#include "Remote.h"
#include "StringGrid.h"

TFrm_DevSrch *Frm_DevSrch = nullptr;

TFrm_DevSrch::TFrm_DevSrch(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    StrGrid_Dev->SetDefaultColWidth(110);
    // The 1000 ms interval is only a start value: Btn_SearchClick and every send path set the
    // interval before enabling the timer.
    WaitTimer = new tk::TTimer(this, 1000, false);

    tk::Bind(RdBtn_PrimAddr, &QRadioButton::toggled, this, &TFrm_DevSrch::RdBtn_PrimAddrChange);
    tk::Bind(RdBtn_AllSecAddr, &QRadioButton::toggled, this, &TFrm_DevSrch::RdBtn_AllSecAddrChange);
    tk::Bind(RdBtn_ListSecAddr, &QRadioButton::toggled, this, &TFrm_DevSrch::RdBtn_ListSecAddrChange);
    tk::Bind(ChBox_LSB, &QCheckBox::toggled, this, &TFrm_DevSrch::ChBox_LSBChange);
    tk::Bind(ChBox_SetPrimAddr, &QCheckBox::toggled, this, &TFrm_DevSrch::ChBox_SetPrimAddrChange);
    tk::Bind(SpEdit_AddrMin, &QSpinBox::valueChanged, this, &TFrm_DevSrch::SpEdit_AddrMinChange);
    tk::Bind(SpEdit_AddrMax, &QSpinBox::valueChanged, this, &TFrm_DevSrch::SpEdit_AddrMaxChange);
    tk::Bind(SpEdit_Addr, &QSpinBox::valueChanged, this, &TFrm_DevSrch::SpEdit_AddrChange);
    tk::Bind(Btn_SaveList, &QPushButton::clicked, this, &TFrm_DevSrch::Btn_SaveListClick);
    tk::Bind(Btn_ListRead, &QPushButton::clicked, this, &TFrm_DevSrch::Btn_ListReadClick);
    tk::Bind(Btn_Search, &QPushButton::clicked, this, &TFrm_DevSrch::Btn_SearchClick);
    tk::Bind(ChBox_Log, &QCheckBox::toggled, this, &TFrm_DevSrch::ChBox_LogChange);
    tk::Bind(WaitTimer, &tk::TTimer::Timer, this, &TFrm_DevSrch::WaitTimerTimer);
}

TFrm_DevSrch::~TFrm_DevSrch()
{
    // The log window may be this window's child while it shows: it is handed back, not deleted.
    if (Frm_Remote)
        Frm_Remote->HideExchangeLog();
}

void TFrm_DevSrch::FormCreate()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    tk::StringGrid *grid = StrGrid_Dev;
    // There are six columns, index 0 to 5: primary address, serial number, model, manufacturer
    // code, version and device type. The answer steps and the list code write to the same indices.
    const int widths[] = {110, 110, 200, 120, 50, 85};
    const char *const headers[] = {" Первичный адрес", " Серийный номер", "                   Модель прибора",
                                   " Код производителя", " Версия", " Тип прибора"};
    for (int col = 0; col < 6; ++col) {
        grid->SetColWidths(col, widths[col]);
        grid->SetCells(col, 0, QString::fromUtf8(headers[col]));
    }
    // The edition picks the heat-meter model name, and the other model edits start empty. The
    // model column is later filled from these edits according to device type.
    const bool maker = m->EditionCode == EditionFactory || m->EditionCode == EditionMakerUser
                       || m->EditionCode == EditionMakerService;
    Edit_HM->setText(maker ? QStringLiteral("Велтар MBus") : QStringLiteral("ZKP-T MBus"));
    for (QLineEdit *edit : {Edit_WM, Edit_EM, Edit_GM, Edit_PM})
        edit->clear();
    // The wildcard secondary mode is set by hand, with its enable states, because setChecked on a
    // button that is already ticked emits no toggled signal, so its handler would not run. A
    // stored type that matches none of the words below keeps this mode.
    RdBtn_AllSecAddr->setChecked(true);
    ChBox_AddEmptyAddr->setChecked(false);
    ChBox_AddEmptyAddr->setEnabled(false);
    SpEdit_AddrMin->setEnabled(false);
    SpEdit_AddrMax->setEnabled(false);
    ChBox_LSB->setEnabled(true);
    ChBox_SetPrimAddr->setEnabled(true);
    SpEdit_Addr->setEnabled(true);
    Btn_ListRead->setEnabled(false);

    if (m->SrchType == QLatin1String("prim"))
        RdBtn_PrimAddr->setChecked(true);
    else if (m->SrchType == QLatin1String("scnd"))
        RdBtn_AllSecAddr->setChecked(true);
    else if (m->SrchType == QLatin1String("lscd"))
        RdBtn_ListSecAddr->setChecked(true);
    // Each step below runs its change handler, which writes the session field back; the
    // fields are read as they stand at each step, as the handlers leave them.
    SpEdit_AddrMin->setValue(Frm_HM_Log->SrchBegAddr);
    // setValue clamps to the spin box's range and fires the handler only on a change, so the
    // stored field takes the clamped value.
    SpEdit_AddrMax->setValue(Frm_HM_Log->SrchEndAddr);
    // Only "lsd" and "msd" act; any other word leaves the box as it is.
    if (Frm_HM_Log->SrchDigitOrder == QLatin1String("lsd"))
        ChBox_LSB->setChecked(true);
    else if (Frm_HM_Log->SrchDigitOrder == QLatin1String("msd"))
        ChBox_LSB->setChecked(false);
    if (Frm_HM_Log->SrchSetAddr == 1)
        ChBox_SetPrimAddr->setChecked(true);
    else if (Frm_HM_Log->SrchSetAddr == 0)
        ChBox_SetPrimAddr->setChecked(false);
    SpEdit_Addr->setValue(Frm_HM_Log->SrchBegStAddr);
}

// The three mode handlers run when their button is ticked and when it is cleared, and set
// their own mode whatever their state: the handler of the newly ticked button runs last.
void TFrm_DevSrch::RdBtn_PrimAddrChange()
{
    SpEdit_AddrMin->setEnabled(true);
    SpEdit_AddrMax->setEnabled(true);
    ChBox_AddEmptyAddr->setEnabled(true);
    ChBox_LSB->setEnabled(false);
    Btn_ListRead->setEnabled(false);
    SpEdit_Addr->setEnabled(false);
    // Clearing the box runs ChBox_SetPrimAddrChange when the box was ticked, so SrchSetAddr
    // becomes 0 in this mode.
    ChBox_SetPrimAddr->setChecked(false);
    ChBox_SetPrimAddr->setEnabled(false);
    Frm_HM_Log->SrchType = QStringLiteral("prim");
}

void TFrm_DevSrch::RdBtn_AllSecAddrChange()
{
    SpEdit_AddrMin->setEnabled(false);
    SpEdit_AddrMax->setEnabled(false);
    ChBox_AddEmptyAddr->setEnabled(false);
    // Only this mode lets the digit order be chosen, because the wildcard search builds its first
    // mask from it.
    ChBox_LSB->setEnabled(true);
    Btn_ListRead->setEnabled(false);
    SpEdit_Addr->setEnabled(true);
    ChBox_SetPrimAddr->setEnabled(true);
    Frm_HM_Log->SrchType = QStringLiteral("scnd");
}

void TFrm_DevSrch::RdBtn_ListSecAddrChange()
{
    SpEdit_AddrMin->setEnabled(false);
    SpEdit_AddrMax->setEnabled(false);
    ChBox_AddEmptyAddr->setEnabled(false);
    // The list gives full serial numbers, so digit order has no use here; reading a list is
    // offered only in this mode.
    ChBox_LSB->setEnabled(false);
    Btn_ListRead->setEnabled(true);
    SpEdit_Addr->setEnabled(true);
    ChBox_SetPrimAddr->setEnabled(true);
    Frm_HM_Log->SrchType = QStringLiteral("lscd");
}

void TFrm_DevSrch::ChBox_LSBChange()
{
    Frm_HM_Log->SrchDigitOrder = ChBox_LSB->isChecked() ? QStringLiteral("lsd") : QStringLiteral("msd");
}

void TFrm_DevSrch::ChBox_SetPrimAddrChange() { Frm_HM_Log->SrchSetAddr = ChBox_SetPrimAddr->isChecked() ? 1 : 0; }

void TFrm_DevSrch::SpEdit_AddrMinChange() { Frm_HM_Log->SrchBegAddr = SpEdit_AddrMin->value(); }
void TFrm_DevSrch::SpEdit_AddrMaxChange() { Frm_HM_Log->SrchEndAddr = SpEdit_AddrMax->value(); }
void TFrm_DevSrch::SpEdit_AddrChange() { Frm_HM_Log->SrchBegStAddr = SpEdit_Addr->value(); }

void TFrm_DevSrch::ChBox_LogChange()
{
    // Unticking hides the log. Ticking shows the log as this window's child only when the log
    // window is not already visible, so a log open elsewhere stays where it is.
    if (!ChBox_Log->isChecked())
        Frm_Remote->HideExchangeLog();
    else if (!Frm_Remote->isVisible())
        Frm_Remote->ShowExchangeLog(this);
}

void TFrm_DevSrch::FormClose()
{
    // Unticking first runs ChBox_LogChange, which hides the log; the direct call also hides it
    // when the box was already clear.
    ChBox_Log->setChecked(false);
    Frm_Remote->HideExchangeLog();
}
