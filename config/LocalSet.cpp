/*
 * Sends single M-Bus commands: an SND_NKE to the broadcast, test, secondary or chosen primary
 * address, and the timer-driven assignment of a primary address by serial number. Btn_SetAddrClick
 * arms WaitTimer. Each tick sends the current step's frame through SendLoggedFrame and re-arms the
 * timer for MBusSendTO, while AssignAcknowledged moves SearchStep on between ticks. AssignFailed,
 * or the final acknowledgement, stops the timer and sets RequestKind back to ReqIdle. The
 * exchange-log window is shown and hidden through Frm_Remote as the log box changes.
 */
#include "LocalSet.h"

#include <QTime>

#include <algorithm>
#include <optional>

#include "Bind.h"
#include "BusSearch.h"
#include "DevSearch.h"
#include "Dialogs.h"
#include "Exchange.h"
#include "ExchangeTexts.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "MBusTelegrams.h"
#include "Remote.h"
#include "RequestStart.h"

TFrm_LocalSet *Frm_LocalSet = nullptr;

namespace {

constexpr quint8 SndNkeC = 0x40;
constexpr qint32 SelectC = 0x53;

// The frame goes out with the step's name and bytes in the exchange log, as the search's do.
void SendLoggedFrame(const mbus::Bytes &frame)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->PutFrame(frame);
    m->AddExchangeLogLine(SentFrameLine(QTime::currentTime(), {m->FrameBuf, std::size_t(m->TxLen)}));
    m->SendFrame(m->FrameBuf[1], mbus::SearchAnswerTimeout(m->MBusSendTO));
}

} // namespace

TFrm_LocalSet::TFrm_LocalSet(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    WaitTimer = new tk::TTimer(this, 1000, false);

    tk::Bind(RdBtn_Broad, &QRadioButton::toggled, this, &TFrm_LocalSet::RdBtn_BroadClick);
    tk::Bind(RdBtn_Test, &QRadioButton::toggled, this, &TFrm_LocalSet::RdBtn_TestClick);
    tk::Bind(RdBtn_Select, &QRadioButton::toggled, this, &TFrm_LocalSet::RdBtn_SelectClick);
    tk::Bind(RdBtn_Prim, &QRadioButton::toggled, this, &TFrm_LocalSet::RdBtn_PrimClick);
    tk::Bind(Btn_SND_NKE, &QPushButton::clicked, this, &TFrm_LocalSet::Btn_SND_NKEClick);
    tk::Bind(Btn_SetAddr, &QPushButton::clicked, this, &TFrm_LocalSet::Btn_SetAddrClick);
    tk::Bind(WaitTimer, &tk::TTimer::Timer, this, &TFrm_LocalSet::WaitTimerTimer);
    tk::Bind(ChBox_Log, &QCheckBox::toggled, this, &TFrm_LocalSet::ChBox_LogChange);
}

TFrm_LocalSet::~TFrm_LocalSet()
{
    // The log window may be this window's child while it shows: it is handed back, not deleted.
    if (Frm_Remote)
        Frm_Remote->HideExchangeLog();
}

void TFrm_LocalSet::FormCreate() { RdBtn_Broad->setChecked(true); }

// Unticking the log box already hides the log through ChBox_LogChange; the explicit call also
// covers a box that was never ticked, since setChecked(false) on it emits no toggled.
void TFrm_LocalSet::FormClose()
{
    ChBox_Log->setChecked(false);
    Frm_Remote->HideExchangeLog();
}

// toggled fires both for the button being left and for the one being chosen. Each handler acts
// only when its own button is now checked, and only the primary choice enables the address spin.
void TFrm_LocalSet::RdBtn_BroadClick()
{
    if (RdBtn_Broad->isChecked())
        SpEdit_PrimReset->setEnabled(false);
}

void TFrm_LocalSet::RdBtn_TestClick()
{
    if (RdBtn_Test->isChecked())
        SpEdit_PrimReset->setEnabled(false);
}

void TFrm_LocalSet::RdBtn_SelectClick()
{
    if (RdBtn_Select->isChecked())
        SpEdit_PrimReset->setEnabled(false);
}

void TFrm_LocalSet::RdBtn_PrimClick()
{
    if (RdBtn_Prim->isChecked())
        SpEdit_PrimReset->setEnabled(true);
}

bool TFrm_LocalSet::MBusChosen()
{
    ShowExchangeStatus(QString());
    // RequestKind becomes ReqSingleFrame whichever way the check goes; Btn_SetAddrClick then
    // overwrites it with ReqSetAddress.
    Frm_HM_Log->RequestKind = ReqSingleFrame;
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
        return true;
    RefuseForInterface();
    tk::MessageDlg(QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно."),
                   tk::MsgDlgType::Information, tk::mbOK);
    return false;
}

void TFrm_LocalSet::Btn_SND_NKEClick()
{
    if (!MBusChosen())
        return;
    // The address is broadcast unless another radio button is checked; the primary address is the
    // spin's value narrowed to one byte.
    quint8 address = BroadcastAddress;
    if (RdBtn_Test->isChecked())
        address = TestAddress;
    else if (RdBtn_Select->isChecked())
        address = mbus::SecondaryAddress;
    else if (RdBtn_Prim->isChecked())
        address = quint8(SpEdit_PrimReset->value());
    Frm_ExtInt->MBusCField = SndNkeC;
    const mbus::Bytes frame = mbus::ShortFrame(SndNkeC, address);
    Frm_HM_Log->PutFrame(frame);
    SendSingleFrame(SndNkeC, AnswerTimeout);
}

void TFrm_LocalSet::Btn_SetAddrClick()
{
    if (!MBusChosen())
        return;
    // Four hex pairs or nothing: a shorter text would select another meter.
    if (!mbus::SelectionFrame(Edit_Serial->text())) {
        tk::MessageDlg(QStringLiteral("Неверный формат серийного номера."), tk::MsgDlgType::Warning, tk::mbOK);
        return;
    }
    TFrm_HM_Log *m = Frm_HM_Log;
    ShowExchangeStatus(
        QStringLiteral("Производится присвоение первичного адреса по вторичному адресу счетчика. Ожидайте ..."));
    // An earlier request's time-out must not fall on the first step.
    m->ExTOTimer->SetEnabled(false);
    // SentStep at -1 makes the first tick count as a new step, and the 100 ms interval starts the
    // selection almost at once.
    m->RequestKind = ReqSetAddress;
    Frm_DevSrch->SearchStep = TFrm_DevSrch::StepSelect;
    SentStep = -1;
    StepSends = 0;
    WaitTimer->SetInterval(100);
    WaitTimer->SetEnabled(true);
}

void TFrm_LocalSet::WaitTimerTimer()
{
    WaitTimer->SetEnabled(false);
    TFrm_HM_Log *m = Frm_HM_Log;
    const qint32 step = Frm_DevSrch->SearchStep;
    // A step fails when it was already the last step sent and has gone out max(1, MBusSendRpt)
    // times. With MBusSendRpt at 3, the fourth tick on an unacknowledged step fails; a setting of
    // 0 is treated as 1.
    if (m->RequestKind == ReqSetAddress && step == SentStep && StepSends >= std::max(1, m->MBusSendRpt)) {
        AssignFailed();
        return;
    }
    const QString name = step == TFrm_DevSrch::StepSelect       ? QStringLiteral("mbSSRC")
                         : step == TFrm_DevSrch::StepSetAddress ? QStringLiteral("mbPSET")
                         : step == TFrm_DevSrch::StepDeselect   ? QStringLiteral("mbSNKE")
                                                                : QString();
    if (!name.isEmpty())
        m->AddExchangeLogLine(SentFrameLine(QTime::currentTime(), {}) + QStringLiteral("Send CMD - ") + name);
    // Once the setting has ended, a late tick sends nothing.
    if (m->RequestKind != ReqSetAddress)
        return;
    TFrm_ExtInt *v = Frm_ExtInt;
    const quint8 address = quint8(SpEdit_PrimSet->value());
    std::optional<mbus::Bytes> frame;
    switch (step) {
    case TFrm_DevSrch::StepSelect:
        v->MBusCField = SelectC;
        frame = mbus::SelectionFrame(Edit_Serial->text());
        break;
    case TFrm_DevSrch::StepSetAddress: {
        // The C field of the set-address frame is derived from the previous one, which the
        // selection step left at SelectC.
        v->MBusCField = TFrm_ExtInt::NextSndUDCField(v->MBusCField);
        mbus::StepInputs in;
        in.primaryAddress = address;
        frame = mbus::LongFrame(quint8(v->MBusCField), mbus::SecondaryAddress,
                                *mbus::StepData(StepSetPrimaryAddress, in));
        break;
    }
    case TFrm_DevSrch::StepDeselect:
        v->MBusCField = SndNkeC;
        frame = mbus::ShortFrame(SndNkeC, address);
        break;
    default:
        break;
    }
    // The serial number edited into no number since the start: nothing more can be selected.
    if (!frame) {
        AssignFailed();
        return;
    }
    // The send counter restarts only when the step has changed since the last send.
    if (step != SentStep) {
        SentStep = step;
        StepSends = 0;
    }
    ++StepSends;
    SendLoggedFrame(*frame);
    // Every step is sent again when its answer does not come, the SND_NKE too.
    WaitTimer->SetInterval(m->MBusSendTO);
    WaitTimer->SetEnabled(true);
}

// Only the step changes here. The still-running WaitTimer sends the new step on its next tick,
// where the changed step resets StepSends. After the SND_NKE is acknowledged, the timer stops and
// the setting is done.
void TFrm_LocalSet::AssignAcknowledged()
{
    qint32 &step = Frm_DevSrch->SearchStep;
    if (step == TFrm_DevSrch::StepSelect) {
        step = TFrm_DevSrch::StepSetAddress;
    } else if (step == TFrm_DevSrch::StepSetAddress) {
        step = TFrm_DevSrch::StepDeselect;
    } else if (step == TFrm_DevSrch::StepDeselect) {
        WaitTimer->SetEnabled(false);
        Frm_HM_Log->RequestKind = ReqIdle;
    }
}

void TFrm_LocalSet::AssignFailed()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    WaitTimer->SetEnabled(false);
    m->ExTOTimer->SetEnabled(false);
    ShowExchangeStatus(QStringLiteral("Извините, ошибка обмена. Не удалось установить первичный адрес счетчику ")
                       + Edit_Serial->text() + QStringLiteral("."));
    m->RequestKind = ReqIdle;
}

void TFrm_LocalSet::ChBox_LogChange()
{
    // ShowExchangeLog is given this window, and it is called only while the log window is hidden.
    if (!ChBox_Log->isChecked())
        Frm_Remote->HideExchangeLog();
    else if (!Frm_Remote->isVisible())
        Frm_Remote->ShowExchangeLog(this);
}
