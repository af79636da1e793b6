/*
 * Runs an automatic check of a heat meter's two pulse inputs and its interface port, and also
 * gives manual control of the pulse lines. Btn_StartClick reads the device parameters.
 * ParamsAnswered then switches the inputs on in the configuration window and starts a
 * password-guarded settings write. From there Timer_Check steps CheckStep through 1, 3, 4, 5, 2, 6
 * and 7. The steps read the start volumes, toggle DTR and then RTS on the pulses port, switch the
 * inputs off again, read the volumes again, compare them and finally poll the interface port.
 * MeasuredValuesAnswered and OnInterfaceRxChar re-arm Timer_Check when answers arrive, while
 * Abort, ExTOTimerTimer and a failed comparison set CheckStep to 0.
 */
#include "PulsesCheck.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Bind.h"
#include "Colors.h"
#include "Controls.h"
#include "Convert.h"
#include "Dialogs.h"
#include "Exchange.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "HM_Log_Main.h"
#include "HM_Log_Main_pVYR.h"
#include "InterfacePoll.h"
#include "IrDA_Cfg.h"
#include "ModbusAnswer.h"
#include "Other.h"
#include "Password.h"
#include "PvyrFrame.h"
#include "RequestStart.h"
#include "ValueFormat.h"
#include "ValuesRequest.h"
#include "vesk_serial.h"

TFrm_PlsChk *Frm_PlsChk = nullptr;

namespace {

// The largest block read from the interface port in one receive event.
constexpr int ReadChunk = 256;
constexpr int InterfaceTimeout = 2000;
// Each pulse takes two Timer_Pulses ticks, a raise and a lower, so 4 pulses need 7 ticks and 6
// pulses need 11 ticks, ending with the line raised.
constexpr int PulsesInput1 = 4, PulsesInput2 = 6;
constexpr int ModeInput = 4;        // "Имп. вход" of family 0
constexpr int ModeOn = 1;           // "Включен" of family 1
constexpr int WeightTenLitres = 1;  // "10 л"

// ModeInput is the last of these five items; ModeOn and WeightTenLitres are item 1 of the lists
// below.
const QStringList ModesFamily0{QStringLiteral("Выключен"), QStringLiteral("Имп. выход Q"),
                               QStringLiteral("Имп. выход V"), QStringLiteral("Имп. выход M"),
                               QStringLiteral("Имп. вход")};
const QStringList ModesFamily1{QStringLiteral("Выключен"), QStringLiteral("Включен")};
const QStringList InputWeights{QStringLiteral("1 л"), QStringLiteral("10 л"), QStringLiteral("100 л")};

// A pulse volume shown on the current-values window, in litres; none when the panel shows no
// number (the answer did not carry it).
std::optional<qint32> PanelLitres(const QLabel *panel)
{
    const QString text = panel->text().trimmed();
    // An empty panel or a NoData text fails here before any parsing.
    if (text.isEmpty() || !(text[0].isDigit() || text[0] == u'-' || text[0] == u'+'))
        return std::nullopt;
    double litres = 0;
    try {
        // The displayed number is scaled by 1000 and rounded; for example, "  12.345" gives 12345.
        litres = std::round(SIStrToFloat(panel->text()) * 1000.0);
    } catch (const tk::EConvertError &) {
        return std::nullopt;
    }
    // The negated comparison also rejects NaN, because any comparison with NaN is false.
    if (!(std::abs(litres) <= double(std::numeric_limits<qint32>::max())))
        return std::nullopt;
    return qint32(litres);
}

void OpenPort(TveskSerial *port, const QString &name, TBaudRate rate, TStopBits stopBits, TParityBits parity)
{
    // The new settings are applied to a closed port and then opened, so they take effect on Open.
    port->SetPort(name);
    if (port->Connected())
        port->Close();
    port->SetBaudRate(rate);
    port->SetDataBits(dbEight);
    port->SetStopBits(stopBits);
    port->Parity()->SetBits(parity);
    port->Open();
}

// A path typed into an editable port box counts as a choice once the user confirms it.
void BindPortBox(QComboBox *box, TFrm_PlsChk *w, void (TFrm_PlsChk::*change)())
{
    // activated covers a pick from the list. The modified flag lets only a typed, changed path
    // reopen the port, and resetting it stops each later loss of focus from reopening it again.
    tk::Bind(box, &QComboBox::activated, w, change);
    tk::Bind(box->lineEdit(), &QLineEdit::editingFinished, w, [box, change](TFrm_PlsChk *window) {
        if (box->lineEdit()->isModified()) {
            box->lineEdit()->setModified(false);
            (window->*change)();
        }
    });
}

} // namespace

TFrm_PlsChk::TFrm_PlsChk(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::BelowMain);
    tk::SetColor(Shape, tk::clYellow);
    // Both timers start disabled; Timer_Check's interval is later replaced by FirstStepInterval.
    Timer_Check = new tk::TTimer(this, 200, false);
    Timer_Pulses = new tk::TTimer(this, 700, false);
    // On in the layout: its first tick finds the check idle and only stops it.
    ExTOTimer = new tk::TTimer(this, 1000, true);
    BindPortBox(CmBox_PulsesPort, this, &TFrm_PlsChk::CmBox_PulsesPortChange);
    BindPortBox(CmBox_IntPort, this, &TFrm_PlsChk::CmBox_IntPortChange);
    tk::Bind(Btn_PortRefresh, &QPushButton::clicked, this, &TFrm_PlsChk::Btn_PortRefreshClick);
    tk::Bind(Btn_PortClose, &QPushButton::clicked, this, &TFrm_PlsChk::Btn_PortCloseClick);
    tk::Bind(Btn_Start, &QPushButton::clicked, this, &TFrm_PlsChk::Btn_StartClick);
    tk::Bind(Btn_Pulses1, &QPushButton::clicked, this, &TFrm_PlsChk::Btn_Pulses1Click);
    tk::Bind(Btn_Pulses2, &QPushButton::clicked, this, &TFrm_PlsChk::Btn_Pulses2Click);
    tk::Bind(Btn_StopPulses, &QPushButton::clicked, this, &TFrm_PlsChk::Btn_StopPulsesClick);
    tk::Bind(Timer_Check, &tk::TTimer::Timer, this, &TFrm_PlsChk::Timer_CheckTimer);
    tk::Bind(Timer_Pulses, &tk::TTimer::Timer, this, &TFrm_PlsChk::Timer_PulsesTimer);
    tk::Bind(ExTOTimer, &tk::TTimer::Timer, this, &TFrm_PlsChk::ExTOTimerTimer);
}

void TFrm_PlsChk::FormCreate()
{
    // The ports exist only from here on, so FormCreate must run before any handler that uses them.
    PulsesPort = new TveskSerial(this);
    IntPort = new TveskSerial(this);
    // Only the interface port gets a receive handler; the code here uses the pulses port only for
    // its DTR and RTS lines.
    IntPort->OnRxChar = [this](QObject *Sender) { tk::Guarded([&] { OnInterfaceRxChar(Sender); }); };
    FillPortLists();
}

void TFrm_PlsChk::FillPortLists()
{
    for (auto [box, port] : {std::pair{CmBox_PulsesPort, PulsesPort}, {CmBox_IntPort, IntPort}}) {
        box->clear();
        QStringList names;
        // FillPortList returns the index of the current port, or -1 when there is none, in which
        // case the edit text is emptied.
        const int current = port->FillPortList(names);
        box->addItems(names);
        box->setCurrentIndex(current);
        box->setEditText(current >= 0 ? box->itemText(current) : QString());
    }
}

void TFrm_PlsChk::CmBox_PulsesPortChange()
{
    OpenPort(PulsesPort, CmBox_PulsesPort->currentText(), br115200, sbOneStopBit, prNone);
}

void TFrm_PlsChk::CmBox_IntPortChange()
{
    // RS-485 opens at 9600 with two stop bits and M-Bus at 2400 with even parity; with neither
    // radio button checked the port is left as it was.
    if (RdBtn_RS485->isChecked())
        OpenPort(IntPort, CmBox_IntPort->currentText(), br9600, sbTwoStopBits, prNone);
    else if (RdBtn_MBus->isChecked())
        OpenPort(IntPort, CmBox_IntPort->currentText(), br2400, sbOneStopBit, prEven);
}

void TFrm_PlsChk::Btn_PortRefreshClick()
{
    FillPortLists();
}

void TFrm_PlsChk::Btn_PortCloseClick()
{
    for (TveskSerial *port : {PulsesPort, IntPort})
        if (port->Connected())
            port->Close();
}

void TFrm_PlsChk::SetStep(const QString &text, int progress, std::uint32_t colour)
{
    Lbl_Satus->setText(text);
    ProgressBar->setValue(progress);
    tk::SetColor(Shape, colour);
}

void TFrm_PlsChk::Btn_StartClick()
{
    // The hooks that move the check on run only for proprietary answers.
    if (Frm_IrDA_Cfg->ProtocolIndex != TFrm_IrDA_Cfg::ProtocolPVYR) {
        const QString refused = QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно");
        ShowExchangeStatus(refused);
        tk::MessageDlg(refused, tk::MsgDlgType::Information, tk::mbOK);
        return;
    }
    // All three timers stop, so nothing left from an earlier run can step this one.
    Timer_Check->SetEnabled(false);
    Timer_Pulses->SetEnabled(false);
    // The interface's time-out belongs to the polls at the end; a tick left from the layout's
    // start must not end this run.
    ExTOTimer->SetEnabled(false);
    // Step 1 is what Timer_Check's first tick runs. ParamsRead stays 0 until ParamsAnswered sees
    // the parameter answer.
    CheckStep = 1;
    ParamsRead = 0;
    SetStep(QStringLiteral("Производится включение импульсных входов счетчика тепла"), 0, tk::clYellow);
    // The volume reads must fill the values window, not the technology table.
    Frm_Other->TechPolling = 0;
    // Both writes carry the meter's own limits: they are read first.
    TFrm_HM_Log *m = Frm_HM_Log;
    ShowExchangeStatus(QString());
    // The read uses the interface's address byte, unlike the measured-values request below.
    m->TxLen = int(pvyr::BuildFrame(m->FrameBuf, m->PvyrAddressByte(), CmdReadDeviceParams, {}));
    SendSingleFrame(CmdReadDeviceParams, AnswerTimeout);
}

void TFrm_PlsChk::ParamsAnswered()
{
    ParamsRead = 1;
    SetPulseChannels(true);
    StartParamsWrite();
}

void TFrm_PlsChk::SetPulseChannels(bool on)
{
    TFrm_HM_Cfg *cfg = Frm_HM_Cfg;
    const bool family1 = Frm_HM_Log->DeviceFamily == FamilyUs;
    // Switching off only returns each mode to item 0 and leaves the weight lists untouched.
    // Switching on refills both lists for the meter's family and selects pulse input and 10 l.
    for (auto [mode, weight] : {std::pair{cfg->CmBox_Pulses1Mode, cfg->CmBox_P1Value},
                                {cfg->CmBox_Pulses2Mode, cfg->CmBox_P2Value}}) {
        if (!on) {
            mode->setCurrentIndex(0);
            continue;
        }
        tk::FillCombo(mode, family1 ? ModesFamily1 : ModesFamily0);
        mode->setCurrentIndex(family1 ? ModeOn : ModeInput);
        tk::FillCombo(weight, InputWeights);
        weight->setCurrentIndex(WeightTenLitres);
        weight->setEnabled(true);
    }
}

void TFrm_PlsChk::StartParamsWrite()
{
    // The default password goes into both the edit and PswText before the guarded write begins.
    Frm_Password->Edit_Psw->setText(DefaultMeterPassword);
    Frm_Password->PswText = DefaultMeterPassword;
    // A write that cannot be built would stop the chain half-way with the check waiting.
    try {
        // A conversion error raised by the trial build aborts the check before the password chain
        // starts.
        MeterSettingsWrite(WriteStepDeviceParams, BuildMode::Trial);
    } catch (const tk::EConvertError &) {
        Abort();
        return;
    }
    // The same write serves both switching on (from ParamsAnswered) and switching off (step 5);
    // SetPulseChannels decides which by setting the combo boxes just before.
    StartPasswordChain(WriteStepDeviceParams, FirstStepInterval);
}

void TFrm_PlsChk::SendMeasuredValuesRequest()
{
    // Address byte 0 even where the interface settings give one, unlike the parameter read.
    const values::Request request = values::MeasuredValuesRequest(values::Line::Pvyr, {.pvyrAddress = 0});
    Frm_HM_Log->PutFrame(request.frame);
    // The answer is awaited under the request's expected command code.
    SendSingleFrame(request.expectedCmd, MeasuredValuesTimeout);
}

void TFrm_PlsChk::SendInterfacePoll()
{
    const std::vector<std::uint8_t> poll = mb::InterfacePollRequest();
    // With the port closed nothing is written, but the time-out below is still armed, so the check
    // ends after 2 s with the no-answer message.
    if (IntPort->Connected())
        IntPort->Write(poll.data(), int(poll.size()));
    // The count restarts so the answer is collected from the start of the frame buffer.
    IntRxCount = 0;
    // Off first: enabling a running timer would not restart it.
    ExTOTimer->SetEnabled(false);
    ExTOTimer->SetInterval(InterfaceTimeout);
    ExTOTimer->SetEnabled(true);
}

void TFrm_PlsChk::MeasuredValuesAnswered()
{
    // At step 3 the start volumes are read from the current-values panels that DisplayMV has just
    // filled. A NoData panel aborts the check.
    if (CheckStep == 3) {
        const auto v1 = PanelLitres(Frm_ExtInt->Pnl_Pulses1);
        const auto v2 = PanelLitres(Frm_ExtInt->Pnl_Pulses2);
        if (!v1 || !v2) {
            Abort();
            return;
        }
        PulseVolStart1 = *v1;
        PulseVolStart2 = *v2;
    }
    // Only the two volume reads re-arm the step timer; answers at any other step change nothing
    // here.
    if (CheckStep == 3 || CheckStep == 6) {
        Timer_Check->SetInterval(FirstStepInterval);
        Timer_Check->SetEnabled(true);
    }
}

void TFrm_PlsChk::Timer_CheckTimer()
{
    Timer_Check->SetEnabled(false);
    // The steps run 1, 3, 4, 5, 2, 6, 7; step 2 follows 5 and comes after the inputs are switched
    // off again.
    switch (CheckStep) {
    case 1:
        SetStep(QStringLiteral("Чтение текущих объемов по импульсным входам"), 10, tk::clBlue);
        SendMeasuredValuesRequest();
        // The step is set after the request goes out, and MeasuredValuesAnswered needs 3 to record
        // the start volumes.
        CheckStep = 3;
        break;
    case 3:
        SetStep(QStringLiteral("Формирование импульсов на входе 1 счетчика тепла"), 20, tk::clYellow);
        PulsesLeft = PulsesInput1;
        DtrLevel = 1;
        // Timer_Pulses now takes over; its last pulse re-arms Timer_Check, which then runs step 4.
        Timer_Pulses->SetEnabled(true);
        CheckStep = 4;
        break;
    case 4:
        SetStep(QStringLiteral("Формирование импульсов на входе 2 счетчика тепла"), 35, tk::clBlue);
        PulsesLeft = PulsesInput2;
        RtsLevel = 1;
        Timer_Pulses->SetEnabled(true);
        CheckStep = 5;
        break;
    case 5:
        // Step 2 is set before the write starts, so an abort inside StartParamsWrite, which sets
        // 0, is the last word.
        CheckStep = 2;
        SetStep(QStringLiteral("Производится выключение импульсных входов счетчика тепла"), 70, tk::clYellow);
        SetPulseChannels(false);
        StartParamsWrite();
        break;
    case 2:
        SetStep(QStringLiteral("Проверка текущих объемов по импульсным входам"), 80, tk::clBlue);
        SendMeasuredValuesRequest();
        CheckStep = 6;
        break;
    case 6:
        ProgressBar->setValue(90);
        CompareVolumes();
        break;
    case 7:
        ProgressBar->setValue(90);
        // The first poll comes from CompareVolumes with three retries left, so the check turns
        // green only after four polls each answered validly.
        if (IntRetries < 1) {
            ProgressBar->setValue(100);
            tk::SetColor(Shape, tk::clGreen);
            CheckStep = 0;
        } else {
            // The bar was just set to 90, so it shows 93 on every retry.
            ProgressBar->setValue(ProgressBar->value() + 3);
            SendInterfacePoll();
            --IntRetries;
        }
        break;
    default:
        ProgressBar->setValue(90);
        break;
    }
}

void TFrm_PlsChk::CompareVolumes()
{
    const auto v1 = PanelLitres(Frm_ExtInt->Pnl_Pulses1);
    const auto v2 = PanelLitres(Frm_ExtInt->Pnl_Pulses2);
    if (!v1 || !v2) {
        Abort();
        return;
    }
    const auto failed = [this](int input, qint32 start, qint32 now) {
        Lbl_Satus->setText(QStringLiteral("Ошибка объема по импульсному входу %1 (%2 / %3)").arg(input).arg(start).arg(now));
        ProgressBar->setValue(100);
        tk::SetColor(Shape, tk::clRed);
        CheckStep = 0;
    };
    // An input works when the pulses it was given were counted.
    if (*v1 <= PulseVolStart1) {
        failed(1, PulseVolStart1, *v1);
    } else if (*v2 <= PulseVolStart2) {
        failed(2, PulseVolStart2, *v2);
    } else {
        Lbl_Satus->setText(QStringLiteral("Проверка импульсных входов успешно завершена (%1 / %2 - %3 / %4)")
                               .arg(PulseVolStart1)
                               .arg(*v1)
                               .arg(PulseVolStart2)
                               .arg(*v2));
        SendInterfacePoll();
        CheckStep = 7;
        // This is the first interface poll; three more follow as each valid answer re-arms the
        // step timer.
        IntRetries = 3;
    }
}

void TFrm_PlsChk::Abort()
{
    // ExTOTimer keeps running; its next tick finds step 0 and only stops itself.
    Lbl_Satus->setText(QStringLiteral("Проверка прервана."));
    tk::SetColor(Shape, tk::clRed);
    ProgressBar->setValue(100);
    CheckStep = 0;
    Timer_Check->SetEnabled(false);
    Timer_Pulses->SetEnabled(false);
}

void TFrm_PlsChk::OnInterfaceRxChar(QObject *)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    quint8 local[ReadChunk];
    // Bytes are read before the step test, so ones arriving outside step 7 are drained and
    // discarded.
    const int n = IntPort->Read(local, ReadChunk);
    // The frame buffer is the main port's; the interface may use it only while it is polled.
    if (CheckStep != 7)
        return;
    // Nothing is stored past the frame buffer; what does not fit is dropped.
    const int take = std::clamp(n, 0, TFrm_HM_Log::FrameBufSize - IntRxCount);
    std::copy_n(local, take, m->FrameBuf + IntRxCount);
    IntRxCount += take;
    // A reply of two bytes or fewer is kept while the handler waits for more.
    if (IntRxCount <= 2)
        return;
    const mb::PollCheck c = mb::CheckInterfacePoll(std::span<const quint8>(m->FrameBuf, std::size_t(IntRxCount)));
    // The status shows the length byte from the reply next to the number of bytes actually
    // buffered.
    const QString counts = QStringLiteral("(Pk-%1/Bf-%2)").arg(c.lengthByte).arg(IntRxCount);
    switch (c.kind) {
    case mb::PollCheck::Waiting:
        break;
    case mb::PollCheck::BadChecksum:
        Lbl_Satus->setText(QStringLiteral("Ошибка контрольной суммы сообщения ") + counts);
        break;
    case mb::PollCheck::Exception:
        // An exception code with no text leaves the status as it was.
        if (const QString text = mb::ExceptionStatusText(c.exceptionCode); !text.isEmpty())
            Lbl_Satus->setText(text);
        break;
    case mb::PollCheck::Valid:
        Lbl_Satus->setText(QStringLiteral("Обмен успешно завершен ") + counts);
        // Only the poll the check is waiting for moves it on.
        if (CheckStep == 7)
            Timer_Check->SetEnabled(true);
        break;
    }
}

void TFrm_PlsChk::Timer_PulsesTimer()
{
    Timer_Pulses->SetEnabled(false);
    // Manual toggling inverts the line on every 700 ms tick, giving a square wave that runs until
    // Btn_StopPulsesClick.
    if (RtsToggle) {
        PulsesPort->SetRTS(!RtsLevel);
        RtsLevel = !RtsLevel;
    }
    if (DtrToggle) {
        PulsesPort->SetDTR(!DtrLevel);
        DtrLevel = !DtrLevel;
    }
    // A pulse step raises its line on one tick and lowers it on the next; the raisings count.
    const auto pulse = [this](quint8 &level, bool dtr) {
        if (dtr)
            PulsesPort->SetDTR(level != 0);
        else
            PulsesPort->SetRTS(level != 0);
        if (level) {
            level = 0;
            --PulsesLeft;
        } else {
            level = 1;
        }
    };
    if (CheckStep == 4)
        pulse(DtrLevel, true);
    if (CheckStep == 5)
        pulse(RtsLevel, false);
    // Outside steps 4 and 5 the timer keeps running for manual toggling. At those steps it stops
    // when PulsesLeft reaches 0 and hands over to Timer_Check.
    if ((CheckStep != 4 && CheckStep != 5) || PulsesLeft > 0)
        Timer_Pulses->SetEnabled(true);
    else
        Timer_Check->SetEnabled(true);
}

void TFrm_PlsChk::Btn_Pulses1Click()
{
    PulsesPort->SetDTR(true);
    DtrToggle = 1;
    // The stored level starts at 1, so the first tick lowers the line that was just raised.
    DtrLevel = 1;
    Timer_Pulses->SetEnabled(true);
}

void TFrm_PlsChk::Btn_Pulses2Click()
{
    PulsesPort->SetRTS(true);
    RtsToggle = 1;
    RtsLevel = 1;
    Timer_Pulses->SetEnabled(true);
}

void TFrm_PlsChk::Btn_StopPulsesClick()
{
    // Both lines are left raised and both toggles are switched off, so a later check starts from
    // the same state.
    PulsesPort->SetRTS(true);
    PulsesPort->SetDTR(true);
    RtsToggle = 0;
    DtrToggle = 0;
    RtsLevel = 1;
    DtrLevel = 1;
    Timer_Pulses->SetEnabled(false);
}

void TFrm_PlsChk::ExTOTimerTimer()
{
    ExTOTimer->SetEnabled(false);
    // An idle check only stops the timer, which also covers the first tick after the window opens.
    if (CheckStep == 0)
        return;
    Lbl_Satus->setText(QStringLiteral("Устройство не отвечает. Проверка прервана."));
    CheckStep = 0;
    Timer_Check->SetEnabled(false);
    Timer_Pulses->SetEnabled(false);
}
