/*
 * Configures the meter's NB-Fi radio module in four groups (data protocol, radio, stack and
 * identifiers), and supplies the radio-module helpers that the LoRaWAN window shares. Each read
 * sends one proprietary command, and the matching Display handler decodes RadioModuleAnswer into
 * the controls. During a read chain the handlers run data protocol, identifiers, radio, then
 * stack, which sets RequestKind back to ReqIdle. Writes go through StartRadioModuleWrite, which
 * asks for the password and starts a write chain. The modem ID combo belongs to Keys, whose loaded
 * entries fill the key field.
 */
#include "NBFi_Config.h"

#include <algorithm>
#include <initializer_list>

#include "Bind.h"
#include "HM_Log_Main.h"
#include "IdentAnswer.h"
#include "IrDA_Cfg.h"
#include "Other.h"
#include "RadioAnswers.h"
#include "RequestStart.h"
#include "ValueFormat.h"

TFrm_NBFi_Cfg *Frm_NBFi_Cfg = nullptr;

// Radio modules are reached only through the proprietary protocol. The status is cleared first,
// and any other protocol gets the refusal and false.
bool RadioModuleProtocol()
{
    ShowExchangeStatus(QString());
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR)
        return true;
    RefuseForInterface();
    return false;
}

void SendRadioModuleRead(int cmd)
{
    if (!RadioModuleProtocol())
        return;
    // The command code is narrowed to one byte and sent with no data.
    SendPvyrFrame(pvyr::Request{std::uint8_t(cmd), {}, AnswerTimeout});
}

// Returns true only when the chain has started, so the identifier writes know whether a write is
// under way. A refused protocol or a declined password returns false before anything is sent.
bool StartRadioModuleWrite(int step)
{
    if (!RadioModuleProtocol() || !AskMeterPassword())
        return false;
    StartPasswordChain(step, FirstStepInterval);
    return true;
}

ident::IdentAnswer RadioModuleAnswer()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    // The length is clamped at zero, so an RxCount below FrameStart yields an empty answer rather
    // than a negative length.
    return ident::IdentAnswer(m->FrameBuf + m->FrameStart, std::max(0, m->RxCount - m->FrameStart));
}

namespace {

void SetChecked(std::initializer_list<QCheckBox *> boxes, bool checked)
{
    for (QCheckBox *box : boxes)
        box->setChecked(checked);
}

// Minutes as days, or as hours below one day, one decimal.
QString DaysOrHours(int minutes)
{
    // A day is 1440 minutes, so 720 gives 0.5 days and is shown as 12 hours, while 1440 shows as 1
    // day and 43200 as 30 days.
    const double days = minutes / 1440.0;
    if (days < 1)
        return QStringLiteral("(часов - ") + FloatToFixedStr(days * 24, 1) + u')';
    return QStringLiteral("(дней - ") + FloatToFixedStr(days, 1) + u')';
}

} // namespace

void SelectAnswerItem(QComboBox *box, int index)
{
    // An index from the answer that is negative or past the last item leaves the box's selection
    // unchanged.
    if (index >= 0 && index < box->count())
        box->setCurrentIndex(index);
}

TFrm_NBFi_Cfg::TFrm_NBFi_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    Keys.Attach(CmBox_MdmID);

    tk::Bind(Btn_ReadExInt, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_ReadExIntClick);
    tk::Bind(Btn_ReadRF, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_ReadRFClick);
    tk::Bind(Btn_ReadNBFi, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_ReadNBFiClick);
    tk::Bind(Btn_ReadID, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_ReadIDClick);
    tk::Bind(Btn_WriteExInt, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_WriteExIntClick);
    tk::Bind(Btn_WriteRF, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_WriteRFClick);
    tk::Bind(Btn_WriteNBFi, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_WriteNBFiClick);
    tk::Bind(Btn_WriteID, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_WriteIDClick);
    tk::Bind(Btn_SetByDefault, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_SetByDefaultClick);
    tk::Bind(Btn_FileRead, &QPushButton::clicked, this, &TFrm_NBFi_Cfg::Btn_FileReadClick);
    tk::Bind(CmBox_MdmID, &QComboBox::activated, this, &TFrm_NBFi_Cfg::CmBox_MdmIDChange);
    tk::Bind(ChBox_W5, &QCheckBox::toggled, this, &TFrm_NBFi_Cfg::ChBox_W5Change);
    tk::Bind(ChBox_W7, &QCheckBox::toggled, this, &TFrm_NBFi_Cfg::ChBox_W7Change);
    tk::Bind(SpEdit_NBFi_UsrPktInt, &QSpinBox::valueChanged, this, &TFrm_NBFi_Cfg::SpEdit_NBFi_UsrPktIntChange);
    tk::Bind(SpEdit_NBFi_HrbtInt, &QSpinBox::valueChanged, this, &TFrm_NBFi_Cfg::SpEdit_NBFi_HrbtIntChange);
    tk::Bind(SpEdit_NBFi_InfoInt, &QSpinBox::valueChanged, this, &TFrm_NBFi_Cfg::SpEdit_NBFi_InfoIntChange);
}

void TFrm_NBFi_Cfg::FormCreate()
{
    // The W5 and W7 boxes run their handlers as they change, so this order decides the enabled
    // state of the dependent boxes. The interval labels are then filled from the spins' current
    // values by calling their handlers directly.
    ChBox_W5->setChecked(true);
    ChBox_Daily->setChecked(false);
    ChBox_Weekly->setChecked(true);
    ChBox_Month->setChecked(false);
    ChBox_W7->setChecked(false);
    ChBox_Q->setChecked(true);
    SetChecked({ChBox_V, ChBox_M, ChBox_Tin, ChBox_Tout, ChBox_Flags}, false);
    SpEdit_NBFi_UsrPktIntChange();
    SpEdit_NBFi_HrbtIntChange();
    SpEdit_NBFi_InfoIntChange();
    CmBox_MdmID->setEditText(QString());
}

void TFrm_NBFi_Cfg::Btn_ReadExIntClick() { SendRadioModuleRead(CmdReadNBFiDataProtocol); }
void TFrm_NBFi_Cfg::Btn_ReadRFClick() { SendRadioModuleRead(CmdReadNBFiRadio); }
void TFrm_NBFi_Cfg::Btn_ReadNBFiClick() { SendRadioModuleRead(CmdReadNBFiStack); }
void TFrm_NBFi_Cfg::Btn_ReadIDClick() { SendRadioModuleRead(CmdReadNBFiIds); }

void TFrm_NBFi_Cfg::Btn_WriteExIntClick() { StartRadioModuleWrite(WriteStepNBFiDataProtocol); }
void TFrm_NBFi_Cfg::Btn_WriteRFClick() { StartRadioModuleWrite(WriteStepNBFiRadio); }
void TFrm_NBFi_Cfg::Btn_WriteNBFiClick() { StartRadioModuleWrite(WriteStepNBFiStack); }

void TFrm_NBFi_Cfg::Btn_WriteIDClick()
{
    // The serial is the one shown now: the entry is marked with it once the meter takes the write.
    Keys.ExpectWrite(StartRadioModuleWrite(WriteStepNBFiIds), Frm_Other->Edit_SN->text());
}

void TFrm_NBFi_Cfg::Btn_SetByDefaultClick()
{
    ShowExchangeStatus(QString());
    SetChecked({ChBox_W5, ChBox_Daily, ChBox_Weekly}, true);
    SetChecked({ChBox_Month, ChBox_W7}, false);
    ChBox_Q->setChecked(true);
    SetChecked({ChBox_V, ChBox_M, ChBox_Tin, ChBox_Tout, ChBox_Flags}, false);
    // 1440 minutes is one day. The heartbeat interval 43200 is also in minutes (30 days by
    // DaysOrHours), while the info interval 2592000 is in seconds, 30 days by its label.
    SpEdit_NBFi_UsrPktInt->setValue(1440);
    CmBox_UL_Ch->setCurrentIndex(1);
    CmBox_DL_Ch->setCurrentIndex(0);
    CmBox_Band->setCurrentIndex(1);
    SpEdit_Tx_Pwr->setValue(15);
    SpEdit_RF_Pwr->setValue(15);
    CmBox_NBFi_Mode->setCurrentIndex(0);
    CmBox_NBFi_HdSh->setCurrentIndex(0);
    CmBox_NBFi_MAC->setCurrentIndex(1);
    SpEdit_NBFi_RetNum->setValue(1);
    SpEdit_NBFi_PldLen->setValue(8);
    SpEdit_NBFi_HrbtNum->setValue(255);
    SpEdit_NBFi_HrbtInt->setValue(43200);
    SpEdit_NBFi_InfoInt->setValue(2592000);
    Edit_BrdID->setText(QStringLiteral("FF0000"));
    CmBox_MdmID->setEditText(QString());
    Edit_Key->clear();
}

void TFrm_NBFi_Cfg::Btn_FileReadClick()
{
    ShowExchangeStatus(QString());
    // Load is checked before Loaded, and the first entry's key is shown only when the list has
    // entries.
    if (Keys.Load() && Keys.Loaded())
        Edit_Key->setText(QString::fromLatin1(Keys.KeyList.front().Key));
}

void TFrm_NBFi_Cfg::CmBox_MdmIDChange(int index)
{
    // When EntryOfItem finds no entry for the item, the key field is left as it was.
    if (const KeyListEntry *entry = Keys.EntryOfItem(index))
        Edit_Key->setText(QString::fromLatin1(entry->Key));
}

void TFrm_NBFi_Cfg::ChBox_W5Change()
{
    // W5 and W7 exclude each other: ticking one unticks the other, and each enables only its own
    // group of content boxes.
    const bool on = ChBox_W5->isChecked();
    if (on)
        ChBox_W7->setChecked(false);
    for (QWidget *w : {ChBox_Daily, ChBox_Weekly, ChBox_Month})
        w->setEnabled(on);
}

void TFrm_NBFi_Cfg::ChBox_W7Change()
{
    const bool on = ChBox_W7->isChecked();
    if (on)
        ChBox_W5->setChecked(false);
    ChBox_Q->setEnabled(false);   // energy is always in the message
    for (QWidget *w : {ChBox_V, ChBox_M, ChBox_Tin, ChBox_Tout, ChBox_Flags})
        w->setEnabled(on);
}

void TFrm_NBFi_Cfg::SpEdit_NBFi_UsrPktIntChange()
{
    Lbl_NBFi_UsrPktInt_Val->setText(QStringLiteral("мин., ") + DaysOrHours(SpEdit_NBFi_UsrPktInt->value()));
}

void TFrm_NBFi_Cfg::SpEdit_NBFi_HrbtIntChange()
{
    Lbl_NBFi_HrbtInt_Val->setText(DaysOrHours(SpEdit_NBFi_HrbtInt->value()));
}

void TFrm_NBFi_Cfg::SpEdit_NBFi_InfoIntChange()
{
    // The info interval is in seconds: 2592000 / 86400 gives 30.0 days.
    Lbl_NBFi_InfInt_Val->setText(QStringLiteral("(дней - ") + FloatToFixedStr(SpEdit_NBFi_InfoInt->value() / 86400.0, 1) +
                                 u')');
}

void TFrm_NBFi_Cfg::DisplayAL_Msg()
{
    if (const auto p = pvyr::DecodeNBFiDataProtocol(RadioModuleAnswer())) {
        // Cleared, then ticked by its bit: the format boxes' handlers follow every change, so
        // "Water 7", applied last, wins over "Water 5".
        const std::pair<QCheckBox *, bool> boxes[] = {
            {ChBox_W5, p->w5}, {ChBox_Daily, p->daily}, {ChBox_Weekly, p->weekly}, {ChBox_Month, p->month},
            {ChBox_W7, p->w7}, {ChBox_Q, p->q},         {ChBox_V, p->v},           {ChBox_M, p->m},
            {ChBox_Tin, p->tin}, {ChBox_Tout, p->tout}, {ChBox_Flags, p->flags}};
        for (const auto &[box, set] : boxes) {
            box->setChecked(false);
            if (set)
                box->setChecked(true);
        }
        // Setting the interval fires its valueChanged handler, which refreshes the label.
        SpEdit_NBFi_UsrPktInt->setValue(p->userPacketInterval);
    }
    if (Frm_HM_Log->RequestKind == ReqReadChain)
        ContinueReadChain(ReadSelNBFiIds);
}

void TFrm_NBFi_Cfg::DisplayID_Msg()
{
    if (const auto ids = pvyr::DecodeNBFiIds(RadioModuleAnswer())) {
        Edit_BrdID->setText(ids->broadcastId);
        Keys.ShowReadIdentifier(ids->modemId);
        Edit_Key->setText(ids->key);
    }
    if (Frm_HM_Log->RequestKind == ReqReadChain)
        ContinueReadChain(ReadSelNBFiRadio);
}

void TFrm_NBFi_Cfg::DisplayRF_Msg()
{
    if (const auto r = pvyr::DecodeNBFiRadio(RadioModuleAnswer())) {
        SelectAnswerItem(CmBox_UL_Ch, r->uplinkIndex);
        SelectAnswerItem(CmBox_DL_Ch, r->downlinkIndex);
        SelectAnswerItem(CmBox_Band, r->bandIndex);
        SpEdit_Tx_Pwr->setValue(r->txPower);
        SpEdit_RF_Pwr->setValue(r->rfPower);
    }
    if (Frm_HM_Log->RequestKind == ReqReadChain)
        ContinueReadChain(ReadSelNBFiStack);
}

void TFrm_NBFi_Cfg::DisplayNB_Msg()
{
    if (const auto s = pvyr::DecodeNBFiStack(RadioModuleAnswer())) {
        SelectAnswerItem(CmBox_NBFi_Mode, s->modeIndex);
        SelectAnswerItem(CmBox_NBFi_HdSh, s->handshakeIndex);
        SelectAnswerItem(CmBox_NBFi_MAC, s->ackIndex);
        SpEdit_NBFi_RetNum->setValue(s->retries);
        SpEdit_NBFi_PldLen->setValue(s->payloadLength);
        SpEdit_NBFi_HrbtNum->setValue(s->heartbeats);
        // The intervals are clamped to the spin maximum as 64-bit values before the int cast, so a
        // large reading fills the spin at its maximum instead of overflowing.
        SpEdit_NBFi_HrbtInt->setValue(int(std::min<qint64>(s->heartbeatInterval, SpEdit_NBFi_HrbtInt->maximum())));
        SpEdit_NBFi_InfoInt->setValue(int(std::min<qint64>(s->infoInterval, SpEdit_NBFi_InfoInt->maximum())));
    }
    if (Frm_HM_Log->RequestKind == ReqReadChain)
        Frm_HM_Log->RequestKind = ReqIdle;   // the chain's last read
}
