/*
 * Window for sending settings to meters, either the clock, pulse modes and weights or both, over
 * M-Bus or Modbus, addressed by a primary address range, by a list of serial numbers read from a
 * file, or by broadcast. Its controls write straight into fields of the main form (begin and end
 * address, the comma-separated command words, pulse weight), and FormCreate loads those back into
 * the controls. Start checks the inputs with StartRefusal, resets the progress bar and the result
 * table with PrepareTable, builds a list of steps from the ticked options and hands it with the
 * first device to the main form's M-Bus or Modbus step runner. Abort only sets a flag.
 */
#include "BroadcastSet.h"

#include <initializer_list>
#include <vector>

#include "Bind.h"
#include "DeviceList.h"
#include "Dialogs.h"
#include "FileExchange.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "Progress.h"
#include "RequestStart.h"
#include "StringGrid.h"

// Starts null.
TFrm_BroadSet *Frm_BroadSet = nullptr;

namespace {
// Words kept in the main form's command text, joined by the separator, e.g. "rtc, pls".
const QString CmdClock = QStringLiteral("rtc");
const QString CmdPulses = QStringLiteral("pls");
const QString CmdSeparator = QStringLiteral(", ");
const QString AddressHeading = QStringLiteral("Адрес");
const QString SerialHeading = QStringLiteral("Зав.№");
// First-column widths for the address heading and the serial-number heading.
constexpr int AddressWidth = 45;
constexpr int SerialWidth = 65;
} // namespace

TFrm_BroadSet::TFrm_BroadSet(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    StrGrid_BroadAddr->SetDefaultColWidth(65);

    tk::Bind(RdBtn_PrimAddr, &QRadioButton::toggled, this, &TFrm_BroadSet::RdBtn_PrimAddrClick);
    tk::Bind(RdBtn_ListSecAddr, &QRadioButton::toggled, this, &TFrm_BroadSet::RdBtn_ListSecAddrClick);
    tk::Bind(RdBtn_BroadAddr, &QRadioButton::toggled, this, &TFrm_BroadSet::RdBtn_BroadAddrClick);
    tk::Bind(Btn_ListRead, &QPushButton::clicked, this, &TFrm_BroadSet::Btn_ListReadClick);
    tk::Bind(SpEdit_AddrSt, &QSpinBox::valueChanged, this, &TFrm_BroadSet::SpEdit_AddrStChange);
    tk::Bind(SpEdit_AddrFin, &QSpinBox::valueChanged, this, &TFrm_BroadSet::SpEdit_AddrFinChange);
    tk::Bind(ChBox_RET_Set, &QCheckBox::toggled, this, &TFrm_BroadSet::ChBox_RET_SetChange);
    tk::Bind(ChBox_PulsesSet, &QCheckBox::toggled, this, &TFrm_BroadSet::ChBox_PulsesSetChange);
    tk::Bind(CmBox_PValue, &QComboBox::activated, this, &TFrm_BroadSet::CmBox_PValueChange);
    tk::Bind(Btn_Start, &QPushButton::clicked, this, &TFrm_BroadSet::Btn_StartClick);
    tk::Bind(Btn_Abort, &QPushButton::clicked, this, &TFrm_BroadSet::Btn_AbortClick);
}

void TFrm_BroadSet::FormCreate()
{
    // Setting the boxes below fires their change handlers, which write the same values back; with
    // a word already present, KeepCmdWord leaves the text unchanged.
    StrGrid_BroadAddr->SetCells(0, 0, AddressHeading);
    StrGrid_BroadAddr->SetCells(1, 0, QStringLiteral("Результат"));
    StrGrid_BroadAddr->SetColWidths(0, AddressWidth);
    Btn_ListRead->setEnabled(false);
    SpEdit_AddrSt->setValue(Frm_HM_Log->SetBegAddr);
    SpEdit_AddrFin->setValue(Frm_HM_Log->SetEndAddr);
    ChBox_PulsesSet->setChecked(Frm_HM_Log->SetCmd.contains(CmdPulses));
    ChBox_RET_Set->setChecked(Frm_HM_Log->SetCmd.contains(CmdClock));
    CmBox_PValue->setCurrentIndex(Frm_HM_Log->SetPlsWght);
}

// Adds or removes one word in the command text. Adding to "" gives "rtc", then adding "pls" gives
// "rtc, pls"; a word already found is not added twice. Removing "rtc" from "rtc, pls" (pos 0,
// separator after it) leaves "pls"; removing "pls" (pos 5, separator before it at 3) removes 5
// characters from 3, leaving "rtc". Only the first occurrence is removed.
void TFrm_BroadSet::KeepCmdWord(QString &cmd, const QString &word, bool present)
{
    const qsizetype pos = cmd.indexOf(word);
    if (present) {
        if (pos < 0)
            cmd += cmd.isEmpty() ? word : CmdSeparator + word;
        return;
    }
    if (pos < 0)
        return;
    if (pos == 0) {
        // First word: it goes with the separator after it.
        const bool followed = cmd.mid(word.size(), CmdSeparator.size()) == CmdSeparator;
        cmd.remove(0, word.size() + (followed ? CmdSeparator.size() : 0));
    } else {
        const bool preceded = pos >= CmdSeparator.size() &&
                              cmd.mid(pos - CmdSeparator.size(), CmdSeparator.size()) == CmdSeparator;
        const qsizetype from = preceded ? pos - CmdSeparator.size() : pos;
        // The length covers the preceding separator when there is one, as well as the word.
        cmd.remove(from, pos + word.size() - from);
    }
}

// Both spin boxes store straight into the main form, so its range follows every change.
void TFrm_BroadSet::SpEdit_AddrStChange() { Frm_HM_Log->SetBegAddr = SpEdit_AddrSt->value(); }
void TFrm_BroadSet::SpEdit_AddrFinChange() { Frm_HM_Log->SetEndAddr = SpEdit_AddrFin->value(); }

void TFrm_BroadSet::ChBox_RET_SetChange()
{
    KeepCmdWord(Frm_HM_Log->SetCmd, CmdClock, ChBox_RET_Set->isChecked());
}

void TFrm_BroadSet::ChBox_PulsesSetChange()
{
    KeepCmdWord(Frm_HM_Log->SetCmd, CmdPulses, ChBox_PulsesSet->isChecked());
}

// The combo index itself is stored as the pulse weight.
void TFrm_BroadSet::CmBox_PValueChange() { Frm_HM_Log->SetPlsWght = CmBox_PValue->currentIndex(); }

// Drops every row but the header and renames the first column for the chosen addressing.
void TFrm_BroadSet::CutTableToHeader(const QString &heading, int width)
{
    tk::StringGrid *grid = StrGrid_BroadAddr;
    grid->SetRowCount(1);
    grid->SetCells(0, 0, heading);
    grid->SetColWidths(0, width);
}

void TFrm_BroadSet::RdBtn_PrimAddrClick()
{
    // toggled also fires when the button is unchecked, so only the newly checked button
    // reconfigures the form; the same holds for the other two handlers.
    if (!RdBtn_PrimAddr->isChecked())
        return;
    SpEdit_AddrSt->setEnabled(true);
    SpEdit_AddrFin->setEnabled(true);
    Btn_ListRead->setEnabled(false);
    CutTableToHeader(AddressHeading, AddressWidth);
}

void TFrm_BroadSet::RdBtn_ListSecAddrClick()
{
    if (!RdBtn_ListSecAddr->isChecked())
        return;
    SpEdit_AddrSt->setEnabled(false);
    SpEdit_AddrFin->setEnabled(false);
    Btn_ListRead->setEnabled(true);
    CutTableToHeader(SerialHeading, SerialWidth);
}

void TFrm_BroadSet::RdBtn_BroadAddrClick()
{
    if (!RdBtn_BroadAddr->isChecked())
        return;
    SpEdit_AddrSt->setEnabled(false);
    SpEdit_AddrFin->setEnabled(false);
    Btn_ListRead->setEnabled(false);
    CutTableToHeader(AddressHeading, AddressWidth);
}

// Reads a list of serial numbers from a chosen file into the table, one row each below the header.
// When nothing is returned from the dialog the table and file name stay as they were; when the
// file is chosen but not read, the table is already cut to its header.
void TFrm_BroadSet::Btn_ListReadClick()
{
    ShowExchangeStatus(QString());
    const auto read = OpenListFile(
        QStringLiteral("Все файлы (*.*)|*.*|Файлы конфигурации для \"Тарсис\" (*.trs)|*.trs"), devlist::ListFileBufSize);
    if (!read)
        return;
    ListFileName = read->fileName;
    tk::StringGrid *grid = StrGrid_BroadAddr;
    grid->SetRowCount(1);
    if (!read->bytes) {
        ShowExchangeStatus(QStringLiteral("Файл ") + ListFileName + QStringLiteral(" не считан."));
        return;
    }
    ListFileBuf = *read->bytes;
    for (const devlist::ListEntry &e : devlist::ReadListText(ListFileBuf)) {
        grid->SetRowCount(grid->RowCount() + 1);
        grid->SetCells(0, grid->RowCount() - 1, e.serial);
    }
    ShowExchangeStatus(QStringLiteral("Файл ") + ListFileName + QStringLiteral(" считан."));
}

// Returns the first reason not to start, checked in this order, or an empty string when the run
// may start. Fewer than 2 rows means the list holds only its header.
QString TFrm_BroadSet::StartRefusal(int protocol) const
{
    const bool mbus = protocol == TFrm_IrDA_Cfg::ProtocolMBus;
    // The M-Bus telegrams have no addressing by serial number.
    if (RdBtn_ListSecAddr->isChecked() && mbus)
        return QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно.");
    if (RdBtn_ListSecAddr->isChecked() && StrGrid_BroadAddr->RowCount() < 2)
        return QStringLiteral("Список заводских номеров пуст.");
    if (RdBtn_PrimAddr->isChecked() && SpEdit_AddrSt->value() > SpEdit_AddrFin->value())
        return QStringLiteral("Неверно задан диапазон адресов.");
    // A Modbus run has no step of its own besides the options'.
    if (!mbus && !ChBox_RET_Set->isChecked() && !ChBox_PulsesSet->isChecked())
        return QStringLiteral("Не выбраны параметры для передачи.");
    return {};
}

// List mode keeps the serial numbers and blanks only the result column; broadcast keeps just the
// header; a primary range gets one row per address plus the header, e.g. 5 to 9 gives 9 − 5 + 2 =
// 6 rows.
void TFrm_BroadSet::PrepareTable()
{
    tk::StringGrid *grid = StrGrid_BroadAddr;
    if (RdBtn_ListSecAddr->isChecked()) {
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
            grid->SetCells(1, r, QString());
    } else if (RdBtn_BroadAddr->isChecked()) {
        grid->SetRowCount(1);
    } else {
        grid->SetRowCount(1);
        grid->SetRowCount(SpEdit_AddrFin->value() - SpEdit_AddrSt->value() + 2);
    }
}

void TFrm_BroadSet::Btn_StartClick()
{
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    const bool mbus = protocol == TFrm_IrDA_Cfg::ProtocolMBus;
    // Any protocol other than M-Bus or Modbus makes the button do nothing.
    if (!mbus && protocol != TFrm_IrDA_Cfg::ProtocolModbus)
        return;
    if (const QString refusal = StartRefusal(protocol); !refusal.isEmpty()) {
        // List mode over M-Bus also calls RefuseForInterface before the message is shown.
        if (RdBtn_ListSecAddr->isChecked() && mbus)
            RefuseForInterface();
        tk::MessageDlg(refusal, tk::MsgDlgType::Information, tk::mbOK);
        return;
    }
    // Progress and failure counters are reset and the table is prepared before the password
    // prompt, so a cancelled prompt still leaves them reset.
    tk::SetProgress(PrBar_Set, 0);
    CurDevFailed = 0;
    RunFailed = 0;
    PrepareTable();

    std::vector<int> steps;
    // One by one: GCC 12 at -O3 takes a vector insert of a short list for an overflow.
    const auto add = [&steps](std::initializer_list<int> more) {
        for (const int step : more)
            steps.push_back(step);
    };
    // With both options ticked, M-Bus runs eight steps (open session, date and time, four pulse
    // steps, close session, end); Modbus with the clock only runs date and time, readout, end.
    if (mbus) {
        // The run's password is typed for it, in every edition.
        if (!AskMeterPassword(false))
            return;
        steps.push_back(StepOpenSession);
        if (ChBox_RET_Set->isChecked())
            steps.push_back(StepSetDateTime);
        if (ChBox_PulsesSet->isChecked())
            add({StepSetPulseMode1, StepSetPulseMode2, StepSetPulseWeight1, StepSetPulseWeight2});
        add({StepCloseSession, StepEnd});
    } else {
        if (ChBox_RET_Set->isChecked())
            add({StepSetDateTime, StepSelectReadoutRRC});   // write, then read back
        if (ChBox_PulsesSet->isChecked())
            add({StepSetPulseMode1, StepSetPulseMode2});
        steps.push_back(StepEnd);
    }
    // List mode starts at 1, the first row below the header; a primary range starts at its lower
    // address.
    if (RdBtn_ListSecAddr->isChecked())
        CurDevice = 1;
    else if (RdBtn_BroadAddr->isChecked())
        CurDevice = BroadcastAddress;
    else
        CurDevice = SpEdit_AddrSt->value();
    // Cleared before each run, so an earlier abort does not stop this one.
    AbortRequested = 0;
    if (mbus)
        StartMBusStepList(steps, ReqBusConfig);
    else
        StartStepList(steps, ReqBusConfig);
}

// Only sets the flag; Btn_StartClick clears it again at the start of the next run.
void TFrm_BroadSet::Btn_AbortClick() { AbortRequested = 1; }
