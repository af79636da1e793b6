/*
 * A terminal window that sends chosen AT commands to a modem, or hand-typed hex frames in the
 * framing picked in the interface-settings window, through the main window's frame buffer. AT
 * commands switch the interface to text-line receiving. FormClose restores the protocol of the
 * checked radio button. The same window can also serve as a read-only exchange log, shown with its
 * sending controls hidden and made a child window of another form.
 */
#include "Remote.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "Bind.h"
#include "Controls.h"
#include "DevSearch.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "LocalSet.h"
#include "Scale.h"
#include "TerminalFrames.h"

TFrm_Remote *Frm_Remote = nullptr;

namespace {

// The modem dials out to this number; digits only, after the "+".
const QString DialOutNumber = QStringLiteral("79001234567");

struct AtCommandItem {
    QString command;
    QString explanation;
};

// The box items are filled from this list in the same order in FormCreate, so box index i has
// explanation i.
const std::vector<AtCommandItem> &AtCommands()
{
    static const std::vector<AtCommandItem> items = {
        {QStringLiteral("AT"), QStringLiteral("Check modem")},
        {QStringLiteral("AT+IPR?"), QStringLiteral("Check baud rate")},
        {QStringLiteral("AT+IFC?"), QStringLiteral("Check flow control")},
        {QStringLiteral("AT+ICF?"), QStringLiteral("Check frame format")},
        {QStringLiteral("AT+CBST?"), QStringLiteral("Check CSD format")},
        {QStringLiteral("AT+CSNS?"), QStringLiteral("Check numbering scheme")},
        {QStringLiteral("AT+COPS?"), QStringLiteral("Check mobile operator")},
        {QStringLiteral("AT+CREG?"), QStringLiteral("Check mobile network registration")},
        {QStringLiteral("ATD+") + DialOutNumber, QStringLiteral("Call +") + DialOutNumber},
        {QStringLiteral("ATH"), QStringLiteral("Disconnect")},
        {QStringLiteral("+++"), QStringLiteral("To command mode")},
    };
    return items;
}

// Passed to SendFrame as the answer time-out for every terminal send.
constexpr int TerminalTimeout = 4000;
constexpr int LogMemoHeight = 435;

// The bytes go out of the main window's frame buffer, with the answer time-out of the terminal.
void SendTerminalBytes(const std::vector<quint8> &bytes)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->PutFrame(bytes);
    // The expected answer command is whatever the main window holds at the time of sending; this
    // function leaves it unchanged.
    m->SendFrame(m->ExpectedCmd, TerminalTimeout);
}

} // namespace

TFrm_Remote::TFrm_Remote(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();

    tk::Bind(CmBox_AT, &QComboBox::activated, this, &TFrm_Remote::CmBox_ATChange);
    tk::Bind(Btn_AT, &QPushButton::clicked, this, &TFrm_Remote::Btn_ATClick);
    tk::Bind(Btn_Send, &QPushButton::clicked, this, &TFrm_Remote::Btn_SendClick);
    tk::Bind(Btn_MemoClear, &QPushButton::clicked, this, &TFrm_Remote::Btn_MemoClearClick);
}

void TFrm_Remote::FormCreate()
{
    Memo_AT->clear();
    QStringList commands;
    for (const AtCommandItem &item : AtCommands())
        commands << item.command;
    tk::FillCombo(CmBox_AT, commands);
}

void TFrm_Remote::FormActivate()
{
    CmBox_AT->setCurrentIndex(0);
    Lbl_AT->setText(AtCommands().front().explanation);
}

void TFrm_Remote::CmBox_ATChange()
{
    Lbl_AT->clear();
    const int index = CmBox_AT->currentIndex();
    // Guards against no selection (-1) and against an index past the list when typed text matches
    // no command.
    if (index >= 0 && index < int(AtCommands().size()))
        Lbl_AT->setText(AtCommands()[std::size_t(index)].explanation);
}

void TFrm_Remote::Btn_ATClick()
{
    ShowExchangeStatus(QString());
    // The modem answers in text lines, so the receive handler must read lines from now on,
    // until the interface-settings window chooses a protocol again.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    const QString text = CmBox_AT->currentText();
    const auto bytes = terminal::AtCommand(text);
    if (!bytes)
        return;
    SendTerminalBytes(*bytes);
    Frm_HM_Log->AddExchangeLogLine(QStringLiteral("PC->M:  ") + text);
}

void TFrm_Remote::Btn_SendClick()
{
    ShowExchangeStatus(QString());
    const TFrm_IrDA_Cfg *i = Frm_IrDA_Cfg;
    // The radio buttons choose the framing; the terminal's text mode stays as it is.
    const terminal::Framing framing = i->RdBtn_MBus->isChecked()     ? terminal::Framing::MBus
                                      : i->RdBtn_ModBus->isChecked() ? terminal::Framing::Modbus
                                                                     : terminal::Framing::Pvyr;
    // Nothing is sent or logged when the typed text does not convert to a frame.
    const auto frame = terminal::FrameFromHex(CmBox_Send->currentText(), framing);
    if (!frame)
        return;
    // The checksum bytes are appended to the edit text, so the log line and the history item show
    // the frame as it was sent.
    if (ChBox_CRC->isChecked())
        CmBox_Send->setEditText(CmBox_Send->currentText() + frame->appended);
    const QString text = CmBox_Send->currentText();
    // Only M-Bus frames are logged at this point.
    if (framing == terminal::Framing::MBus)
        Frm_HM_Log->AddExchangeLogLine(text);
    // The answer is judged against this frame, not against the last read another window made.
    if (framing == terminal::Framing::Modbus) {
        // These overwrite the main window's register address and count. A Modbus answer is
        // therefore checked against the registers this frame asked for.
        Frm_HM_Log->MbRegAddr = frame->readFirst;
        Frm_HM_Log->MbRegCount = frame->readRegisters;
    }
    SendTerminalBytes(frame->bytes);
    // The exact, case-sensitive match keeps the history free of duplicates while still adding
    // variants that differ only in letter case.
    if (CmBox_Send->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        tk::AddComboItem(CmBox_Send, text);
}

void TFrm_Remote::Btn_MemoClearClick() { Memo_AT->clear(); }

void TFrm_Remote::FormClose()
{
    // Logging is switched off in the search and local-settings windows when the terminal closes.
    Frm_DevSrch->ChBox_Log->setChecked(false);
    Frm_LocalSet->ChBox_Log->setChecked(false);
    // Back to the chosen protocol: the other windows send nothing in the terminal's text mode.
    TFrm_IrDA_Cfg *i = Frm_IrDA_Cfg;
    // If no radio button is checked, the text-line mode stays in force.
    if (i->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolTextLines) {
        if (i->RdBtn_MBus->isChecked())
            i->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
        else if (i->RdBtn_ModBus->isChecked())
            i->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
        else if (i->RdBtn_pVYR->isChecked())
            i->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
    }
}

void TFrm_Remote::ShowExchangeLog(QWidget *owner)
{
    setWindowTitle(QStringLiteral("Обмен с прибором учета"));
    for (QWidget *w : std::initializer_list<QWidget *>{CmBox_AT, CmBox_Send, Btn_AT, Btn_Send, Lbl_AT, ChBox_CRC})
        w->setVisible(false);
    Memo_AT->setFixedHeight(tk::Scaled(LogMemoHeight));
    // The owner is recorded only when the window is actually reparented to it, so HideExchangeLog
    // undoes only a reparenting this function did. The Qt::Window flag keeps the window a separate
    // top-level window while it is a child of the owner.
    if (owner && parentWidget() != owner) {
        logOwner_ = owner;
        setParent(owner, windowFlags() | Qt::Window);
    }
    Show();
}

void TFrm_Remote::HideExchangeLog()
{
    hide();
    // The window is detached only if it is still the owner's child. Either way, the recorded owner
    // is forgotten.
    if (logOwner_ && parentWidget() == logOwner_)
        setParent(nullptr, windowFlags() | Qt::Window);
    logOwner_ = nullptr;
}
