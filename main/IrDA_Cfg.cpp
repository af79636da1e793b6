/*
 * A connection dialog for the main window's serial port. Port and line choices are applied
 * straight to Frm_HM_Log->SerialPort, and the chosen port, protocol and address mode are kept in
 * the main window's CommPortNum, CommProtType and CommAddrType. FormCreate restores them by
 * ticking radio buttons, whose handlers reset menus, clock, values and bus windows. Closing
 * reapplies the line unless the user closed the port with its button. The IR adapter's own info,
 * line and address can also be read and written, and its answers are shown by the Display methods.
 */
#include "IrDA_Cfg.h"

#include <QLineEdit>
#include <QMenu>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <span>

#include "AdapterCommands.h"
#include "BroadcastSet.h"
#include "Bind.h"
#include "Colors.h"
#include "Controls.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Veltar.h"
#include "Other.h"
#include "ProfileFile.h"
#include "PvyrFrame.h"
#include "RTC.h"
#include "RequestStart.h"
#include "vesk_serial.h"

TFrm_IrDA_Cfg *Frm_IrDA_Cfg = nullptr;

namespace {

// Item indexes of the line combo boxes.
constexpr int Baud2400 = 1, Baud9600 = 3, Baud19200 = 4;
// Index 1 of the data-bits combo; ApplyLine takes index 0 as seven bits and any other as eight.
constexpr int DataBits8 = 1;
// Same order as ApplyLine reads the parity combo: 0 none, 1 even, 2 odd.
constexpr int ParityNone = 0, ParityEven = 1;
// ApplyLine takes stop-bits index 1 as two bits and any other as one.
constexpr int StopBits1 = 0;

// Shown in the status bar's port panel when the port is not connected.
const QString NoPortText = QStringLiteral("COM ???");

void SetGroupState(QWidget *group, bool enabled)
{
    group->setEnabled(enabled);
    // The font is greyed as well as the group disabled, so a disabled group also looks disabled.
    tk::SetFontColor(group, enabled ? tk::clBlack : tk::clGray);
}

// The clock window's synchronise button, and its day, report-day, summer-time and UTC
// controls, which only the proprietary protocol carries.
void ShowClockControls(bool extras)
{
    // The synchronise button is shown for every protocol; only the extra controls depend on it.
    Frm_RTC->Btn_RCSyncWrite->setVisible(true);
    for (QWidget *w : std::initializer_list<QWidget *>{
             Frm_RTC->CmBox_Day, Frm_RTC->CmBox_ReportData, Frm_RTC->Lbl_ReportData, Frm_RTC->ChBox_AutoSW,
             Frm_RTC->Lbl_UTC, Frm_RTC->Lbl_UTC1, Frm_RTC->SpEdit_UTC})
        w->setVisible(extras);
}

// The bus-configuration window's modes: M-Bus has neither the list nor the broadcast mode.
void SetBusConfigModes(bool listAndBroadcast)
{
    TFrm_BroadSet *bus = Frm_BroadSet;
    // The primary-address mode is forced first, so a mode that is about to be disabled is never
    // left ticked. The list-read button is disabled whatever the protocol.
    bus->RdBtn_PrimAddr->setChecked(true);
    bus->RdBtn_ListSecAddr->setEnabled(listAndBroadcast);
    bus->RdBtn_BroadAddr->setEnabled(listAndBroadcast);
    bus->Btn_ListRead->setEnabled(false);
}

// The values window's version panel: only M-Bus meters report their version there.
void ShowVersion(bool visible)
{
    Frm_ExtInt->Pnl_Version->setVisible(visible);
    Frm_ExtInt->Lbl_Version->setVisible(visible);
}

// A protocol without hourly and daily archives leaves the values window the current values only.
void OfferCurrentValuesOnly()
{
    TFrm_ExtInt *values = Frm_ExtInt;
    values->RdBtn_CurValue->setChecked(true);
    // Unticked before disabling, so no disabled archive stays selected.
    for (QRadioButton *archive : {values->RdBtn_LastHourValue, values->RdBtn_LastDayValue}) {
        archive->setChecked(false);
        archive->setEnabled(false);
    }
    values->GrBox_MeasValue->setTitle(QStringLiteral(" Текущие измеренные значения "));
}

// The meter's primary address on the main and values windows.
void ShowPrimAddrControls(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{Frm_HM_Log->Lbl_PrimAddr, Frm_HM_Log->SpEdit_PrimAddr,
                                                       Frm_ExtInt->Lbl_PrimAddr, Frm_ExtInt->SpEdit_PrimAddr})
        w->setVisible(visible);
}

} // namespace

TFrm_IrDA_Cfg::TFrm_IrDA_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();

    // activated is emitted only for a user's choice, not for setCurrentIndex, so FormCreate
    // filling the list opens no port.
    tk::Bind(CmBox_Port, &QComboBox::activated, this, &TFrm_IrDA_Cfg::CmBox_PortChange);
    // A device path typed into the box counts as a choice once the user confirms it.
    tk::Bind(CmBox_Port->lineEdit(), &QLineEdit::editingFinished, this, &TFrm_IrDA_Cfg::CmBox_PortTyped);
    tk::Bind(CmBox_BaudRate, &QComboBox::activated, this, &TFrm_IrDA_Cfg::CmBox_BaudRateChange);
    tk::Bind(CmBox_DataBits, &QComboBox::activated, this, &TFrm_IrDA_Cfg::CmBox_DataBitsChange);
    tk::Bind(CmBox_Parity, &QComboBox::activated, this, &TFrm_IrDA_Cfg::CmBox_ParityChange);
    tk::Bind(CmBox_StopBits, &QComboBox::activated, this, &TFrm_IrDA_Cfg::CmBox_StopBitsChange);
    tk::Bind(Btn_PortRefresh, &QPushButton::clicked, this, &TFrm_IrDA_Cfg::Btn_PortRefreshClick);
    tk::Bind(Btn_PortClose, &QPushButton::clicked, this, &TFrm_IrDA_Cfg::Btn_PortCloseClick);
    tk::Bind(Btn_Ok, &QPushButton::clicked, this, &TFrm_IrDA_Cfg::Btn_OkClick);
    tk::Bind(ChBox_IrDA, &QCheckBox::toggled, this, &TFrm_IrDA_Cfg::ChBox_IrDAChange);

    // Toggled runs for the button that is cleared too; each handler acts only for its own tick.
    tk::Bind(RdBtn_pVYR, &QRadioButton::toggled, this, &TFrm_IrDA_Cfg::RdBtn_pVYRClick);
    tk::Bind(RdBtn_MBus, &QRadioButton::toggled, this, &TFrm_IrDA_Cfg::RdBtn_MBusClick);
    tk::Bind(RdBtn_ModBus, &QRadioButton::toggled, this, &TFrm_IrDA_Cfg::RdBtn_ModBusClick);
    tk::Bind(RdBtn_PrimaryAddr, &QRadioButton::toggled, this, &TFrm_IrDA_Cfg::RdBtn_PrimaryAddrClick);
    tk::Bind(RdBtn_TestAddr, &QRadioButton::toggled, this, &TFrm_IrDA_Cfg::RdBtn_TestAddrClick);
    tk::Bind(RdBtn_BroadcastAddr, &QRadioButton::toggled, this, &TFrm_IrDA_Cfg::RdBtn_BroadcastAddrClick);
    // valueChanged also fires on setValue whenever the value changes, so the protocol handlers'
    // setValue calls run these handlers too.
    tk::Bind(SpEdit_PrimAddr, &QSpinBox::valueChanged, this, &TFrm_IrDA_Cfg::SpEdit_PrimAddrChange);
    tk::Bind(SpEdit_Addr, &QSpinBox::valueChanged, this, &TFrm_IrDA_Cfg::SpEdit_AddrChange);

    tk::Bind(Btn_Read, &QPushButton::clicked, this, &TFrm_IrDA_Cfg::Btn_ReadClick);
    tk::Bind(Btn_BR_Read, &QPushButton::clicked, this, &TFrm_IrDA_Cfg::Btn_BR_ReadClick);
    tk::Bind(Btn_Set, &QPushButton::clicked, this, &TFrm_IrDA_Cfg::Btn_SetClick);
    tk::Bind(Btn_AddrRead, &QPushButton::clicked, this, &TFrm_IrDA_Cfg::Btn_AddrReadClick);
    tk::Bind(Btn_AddrSet, &QPushButton::clicked, this, &TFrm_IrDA_Cfg::Btn_AddrSetClick);
}

quint8 TFrm_IrDA_Cfg::AddressByte() const
{
    // The adapter address goes into frames only while the adapter box is ticked; otherwise 0.
    return ChBox_IrDA->isChecked() ? quint8(SpEdit_Addr->value()) : quint8(0);
}

void TFrm_IrDA_Cfg::FormCreate()
{
    TveskSerial *port = Frm_HM_Log->SerialPort;
    CmBox_Port->clear();
    QStringList names;
    // The index returned is made current; Btn_PortRefreshClick treats a negative one as no port.
    const int current = port->FillPortList(names);
    CmBox_Port->addItems(names);
    CmBox_Port->setCurrentIndex(current);
    Frm_HM_Log->StatusBar->SetPanelText(1, port->Port());

    GrBox_IrDA->setVisible(true);
    ChBox_IrDA->setChecked(false);
    // Each opening starts with the port counted as open, so closing the dialog applies the line
    // unless the user closes it again.
    PortClosedByUser = 0;
    Btn_PortClose->setText(QStringLiteral("Закрыть порт"));
    Lbl_ComPort->clear();
    // Any positive edition code hides the IR adapter group.
    if (Frm_HM_Log->EditionCode > 0) {
        GrBox_IrDA->setVisible(false);
        // Never below what the remaining groups need (SetClientSize), so that no caption is cut.
        SetClientSize(350, 410);
    }

    // A typed path (a pseudo-terminal, /dev/serial/by-id/...) is never in the system's list;
    // it is still the port the user chose, so the box shows it and the dialog applies it.
    const QString &savedPort = Frm_HM_Log->CommPortNum;
    if (!savedPort.isEmpty()) {
        // An exact, case-sensitive match, so a saved path selects only an item it equals character
        // for character.
        const int saved = CmBox_Port->findText(savedPort, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (saved >= 0)
            CmBox_Port->setCurrentIndex(saved);
        else
            CmBox_Port->setEditText(savedPort);
    }

    // Ticking runs the click handlers, so a saved bus protocol takes effect here, without
    // opening the port.
    const QString &protocol = Frm_HM_Log->CommProtType;
    // An empty or unknown saved value ticks nothing. A button that is already ticked emits no
    // toggled, so its handler does not run again.
    if (protocol == QLatin1String("pVYR"))
        RdBtn_pVYR->setChecked(true);
    else if (protocol == QLatin1String("mbus"))
        RdBtn_MBus->setChecked(true);
    else if (protocol == QLatin1String("mdbs"))
        RdBtn_ModBus->setChecked(true);

    const QString &mode = Frm_HM_Log->CommAddrType;
    // Done after the protocol, so the address modes M-Bus and Modbus enable are in place when a
    // mode sets MeterAddr.
    if (mode == QLatin1String("prim"))
        RdBtn_PrimaryAddr->setChecked(true);
    else if (mode == QLatin1String("test"))
        RdBtn_TestAddr->setChecked(true);
    else if (mode == QLatin1String("brdc"))
        RdBtn_BroadcastAddr->setChecked(true);
}

void TFrm_IrDA_Cfg::FormActivate()
{
    Lbl_ComPort->clear();
    // Greyed while the dialog is active; FormClose turns it black again.
    tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clGray);
}

void TFrm_IrDA_Cfg::FormClose()
{
    // 1 means the user closed the port with the button; the dialog then closes leaving it closed.
    if (PortClosedByUser != 1)
        ApplyLine();
    ShowPortState();
    tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clBlack);
}

void TFrm_IrDA_Cfg::ApplyLine()
{
    TveskSerial *port = Frm_HM_Log->SerialPort;
    // The port is named and closed before the settings change, and opened only after all of them
    // are set.
    port->SetPort(CmBox_Port->currentText());
    if (port->Connected())
        port->Close();

    static const TBaudRate rates[] = {br1200, br2400, br4800, br9600, br19200, br38400, br57600, br115200};
    TBaudRate rate = br9600;
    const int baud = CmBox_BaudRate->currentIndex();
    // Example: index 4 picks br19200. An index outside the table, such as -1 from an empty combo,
    // leaves 9600.
    if (baud >= 0 && baud < int(std::size(rates)))
        rate = rates[baud];
    port->SetBaudRate(rate);
    port->SetDataBits(CmBox_DataBits->currentIndex() == 0 ? dbSeven : dbEight);
    port->SetStopBits(CmBox_StopBits->currentIndex() == 1 ? sbTwoStopBits : sbOneStopBit);
    TParityBits parity = prNone;
    if (CmBox_Parity->currentIndex() == 1)
        parity = prEven;
    else if (CmBox_Parity->currentIndex() == 2)
        parity = prOdd;
    port->Parity()->SetBits(parity);
    // Whether this succeeded is not checked here; callers read Connected() afterwards.
    port->Open();
}

void TFrm_IrDA_Cfg::ShowPortState()
{
    TveskSerial *port = Frm_HM_Log->SerialPort;
    Frm_HM_Log->StatusBar->SetPanelText(1, port->Connected() ? port->Port() : NoPortText);
}

void TFrm_IrDA_Cfg::CmBox_PortChange()
{
    // Clears the edit's modified flag, so the editingFinished that follows a list choice does not
    // run this handler a second time through CmBox_PortTyped.
    CmBox_Port->lineEdit()->setModified(false);
    ApplyLine();
    ShowPortState();
    // The saved name is what FormCreate restores on the next opening.
    Frm_HM_Log->CommPortNum = CmBox_Port->currentText();
}

void TFrm_IrDA_Cfg::CmBox_PortTyped()
{
    // A device path typed into the box, confirmed by Enter or by leaving the box. Only typing
    // counts: the focus merely passing through must not open a port or replace the saved one.
    if (CmBox_Port->lineEdit()->isModified())
        CmBox_PortChange();
}

void TFrm_IrDA_Cfg::CmBox_BaudRateChange()
{
    // Each line change reopens the port at once with the new settings.
    ApplyLine();
    ShowPortState();
}

void TFrm_IrDA_Cfg::CmBox_DataBitsChange()
{
    ApplyLine();
    ShowPortState();
}

void TFrm_IrDA_Cfg::CmBox_ParityChange()
{
    ApplyLine();
    ShowPortState();
}

void TFrm_IrDA_Cfg::CmBox_StopBitsChange()
{
    ApplyLine();
    ShowPortState();
}

void TFrm_IrDA_Cfg::Btn_PortRefreshClick()
{
    TveskSerial *port = Frm_HM_Log->SerialPort;
    CmBox_Port->clear();
    QStringList names;
    const int current = port->FillPortList(names);
    CmBox_Port->addItems(names);
    CmBox_Port->setCurrentIndex(current);
    Frm_HM_Log->StatusBar->SetPanelText(1, port->Port());
    // Only the list and edit text change; the open port stays as it was until a port is chosen.
    CmBox_Port->setEditText(current >= 0 ? CmBox_Port->itemText(current) : QString());
}

void TFrm_IrDA_Cfg::Btn_PortCloseClick()
{
    TveskSerial *port = Frm_HM_Log->SerialPort;
    if (PortClosedByUser == 0) {
        // The box's port is set first, so the label below names the port that was closed.
        port->SetPort(CmBox_Port->currentText());
        if (port->Connected())
            port->Close();
        PortClosedByUser = 1;
        Btn_PortClose->setText(QStringLiteral("Открыть порт"));
        Lbl_ComPort->setText(QStringLiteral("Порт ") + port->Port() + QStringLiteral(" закрыт"));
    } else {
        // Reopening runs the full ApplyLine, so the line settings currently in the combos take
        // effect.
        ApplyLine();
        PortClosedByUser = 0;
        Btn_PortClose->setText(QStringLiteral("Закрыть порт"));
        // A port that failed to open is not reported as open.
        Lbl_ComPort->setText(QStringLiteral("Порт ") + port->Port()
                             + (port->Connected() ? QStringLiteral(" открыт") : QStringLiteral(" не открыт")));
    }
    ShowPortState();
}

void TFrm_IrDA_Cfg::Btn_OkClick()
{
    Close();
    // Only the proprietary protocol starts the identification read chain on OK.
    if (ProtocolIndex == ProtocolPVYR) {
        StartReadChain(ReadSelIdentification);
    }
}

void TFrm_IrDA_Cfg::SetLine(int baudIndex, int parityIndex, int stopBitsIndex)
{
    CmBox_BaudRate->setCurrentIndex(baudIndex);
    // Every protocol preset uses eight data bits.
    CmBox_DataBits->setCurrentIndex(DataBits8);
    CmBox_Parity->setCurrentIndex(parityIndex);
    CmBox_StopBits->setCurrentIndex(stopBitsIndex);
}

void TFrm_IrDA_Cfg::SetDevAddrGroup(bool enabled)
{
    SetGroupState(GrBox_DevAddr, enabled);
}

void TFrm_IrDA_Cfg::SetMeterAddrByMode()
{
    // Test mode uses 254 and broadcast 255; with no mode ticked MeterAddr is left as it is.
    if (RdBtn_PrimaryAddr->isChecked())
        Frm_HM_Log->MeterAddr = SpEdit_PrimAddr->value();
    else if (RdBtn_TestAddr->isChecked())
        Frm_HM_Log->MeterAddr = 254;
    else if (RdBtn_BroadcastAddr->isChecked())
        Frm_HM_Log->MeterAddr = 255;
}

void TFrm_IrDA_Cfg::SetAddrModesEnabled(bool enabled)
{
    // A brace list of pointers lets the three modes be switched in one loop.
    for (QRadioButton *mode : {RdBtn_PrimaryAddr, RdBtn_TestAddr, RdBtn_BroadcastAddr})
        mode->setEnabled(enabled);
}

void TFrm_IrDA_Cfg::SetMeterAddrSpinsEnabled(bool enabled)
{
    SpEdit_PrimAddr->setEnabled(enabled);
    Frm_ExtInt->SpEdit_PrimAddr->setEnabled(enabled);
    Frm_HM_Log->SpEdit_PrimAddr->setEnabled(enabled);
}

void TFrm_IrDA_Cfg::SetAdapterAddrSpinsEnabled(bool enabled)
{
    Frm_HM_Log->SpEdit_Addr->setEnabled(enabled);
    Frm_Other->SpEdit_Addr->setEnabled(enabled);
    Frm_IR_Adapter->SpEdit_Addr->setEnabled(enabled);
}

void TFrm_IrDA_Cfg::RdBtn_pVYRClick()
{
    if (!RdBtn_pVYR->isChecked())
        return;
    TFrm_HM_Log *main = Frm_HM_Log;
    // The proprietary line is fixed at 19200, no parity, one stop bit, whatever was saved for the
    // other buses.
    SetLine(Baud19200, ParityNone, StopBits1);
    SetDevAddrGroup(false);

    main->ItemLog->setEnabled(true);
    main->ItemAlarmLog->setEnabled(true);
    main->ItemPswChange->setEnabled(true);
    tk::SetMenuEnabled(main->ItemInterface, false);
    tk::SetMenuEnabled(main->ItemDebug, false);
    main->ItemIntSearch->setEnabled(false);
    main->ItemSetParam->setEnabled(false);
    tk::SetMenuEnabled(main->ItemPoverka, false);

    SetAddrModesEnabled(false);
    ProtocolIndex = ProtocolPVYR;
    // If the box was ticked, its handler runs its unticked branch, which sets the line again for
    // the protocol now ticked.
    ChBox_IrDA->setChecked(false);

    ShowClockControls(true);

    ShowVersion(false);
    OfferCurrentValuesOnly();

    const int edition = main->EditionCode;
    // These three editions also lose the primary-address controls; other editions leave them as
    // they were.
    if (edition == EditionBrandUser || edition == EditionBrandVerification
        || edition == EditionMakerUser) {
        ShowPrimAddrControls(false);
    }
    main->CommProtType = QStringLiteral("pVYR");
}

void TFrm_IrDA_Cfg::RdBtn_MBusClick()
{
    if (!RdBtn_MBus->isChecked())
        return;
    TFrm_HM_Log *main = Frm_HM_Log;
    // If this changes the value, SpEdit_PrimAddrChange copies it to the other windows and to
    // MeterAddr; SetMeterAddrByMode below then replaces it for test and broadcast modes.
    SpEdit_PrimAddr->setValue(main->MBusAddr);
    // Stop bits are stored as a count, so subtracting 1 gives the combo index: 1 becomes 0, 2
    // becomes 1.
    SetLine(BaudIndexOf(main->MBusBR, Baud2400), main->MBusParity, main->MBusStopBits - 1);
    SetDevAddrGroup(true);

    for (QAction *item : {main->ItemIntSearch, main->ItemSetParam, main->ItemPswChange})
        item->setEnabled(true);
    tk::SetMenuEnabled(main->ItemInterface, true);
    tk::SetMenuEnabled(main->ItemDebug, true);
    tk::SetMenuEnabled(main->ItemPoverka, true);
    main->ItemLog->setEnabled(false);
    main->ItemAlarmLog->setEnabled(false);

    SetAddrModesEnabled(true);
    SetMeterAddrByMode();
    ProtocolIndex = ProtocolMBus;
    ChBox_IrDA->setChecked(false);

    ShowClockControls(false);

    ShowVersion(true);
    OfferCurrentValuesOnly();

    ShowPrimAddrControls(true);

    // M-Bus gets only the primary-address mode; Modbus below gets all three.
    SetBusConfigModes(false);

    main->CommProtType = QStringLiteral("mbus");
}

void TFrm_IrDA_Cfg::RdBtn_ModBusClick()
{
    if (!RdBtn_ModBus->isChecked())
        return;
    TFrm_HM_Log *main = Frm_HM_Log;
    SpEdit_PrimAddr->setValue(main->ModbusAddr);
    SetLine(BaudIndexOf(main->ModbusBR, Baud9600), main->ModbusParity, main->ModbusStopBits - 1);
    SetDevAddrGroup(true);

    main->ItemIntSearch->setEnabled(true);
    main->ItemSetParam->setEnabled(true);
    tk::SetMenuEnabled(main->ItemInterface, true);
    tk::SetMenuEnabled(main->ItemDebug, true);
    main->ItemLog->setEnabled(false);
    main->ItemAlarmLog->setEnabled(false);
    main->ItemPswChange->setEnabled(false);
    tk::SetMenuEnabled(main->ItemPoverka, false);

    SetAddrModesEnabled(true);
    SetMeterAddrByMode();
    ProtocolIndex = ProtocolModbus;
    ChBox_IrDA->setChecked(false);

    ShowClockControls(false);

    ShowVersion(false);
    // Modbus offers hourly and daily values again, undoing OfferCurrentValuesOnly from another
    // protocol without changing the current selection.
    Frm_ExtInt->RdBtn_LastHourValue->setEnabled(true);
    Frm_ExtInt->RdBtn_LastDayValue->setEnabled(true);

    ShowPrimAddrControls(true);

    SetBusConfigModes(true);

    main->CommProtType = QStringLiteral("mdbs");
}

void TFrm_IrDA_Cfg::ChBox_IrDAChange()
{
    TFrm_HM_Log *main = Frm_HM_Log;
    // The ticked branch sets the proprietary line and ProtocolIndex but leaves the protocol
    // buttons and CommProtType untouched.
    if (ChBox_IrDA->isChecked()) {
        CmBox_BaudRateSet->setCurrentIndex(Baud19200);
        SetLine(Baud19200, ParityNone, StopBits1);
        SetDevAddrGroup(false);
        main->ItemLog->setEnabled(true);
        main->ItemAlarmLog->setEnabled(true);
        ProtocolIndex = ProtocolPVYR;
        SetAdapterAddrSpinsEnabled(true);
        return;
    }
    // Unticked, the line follows the protocol button, with fixed presets rather than the saved
    // M-Bus or Modbus settings.
    SetAdapterAddrSpinsEnabled(false);
    if (RdBtn_pVYR->isChecked()) {
        SetLine(Baud19200, ParityNone, StopBits1);
        SetDevAddrGroup(false);
        main->ItemLog->setEnabled(true);
        main->ItemAlarmLog->setEnabled(true);
        ProtocolIndex = ProtocolPVYR;
    } else if (RdBtn_MBus->isChecked()) {
        SetLine(Baud2400, ParityEven, StopBits1);
        SetDevAddrGroup(true);
        main->ItemLog->setEnabled(false);
        main->ItemAlarmLog->setEnabled(false);
        SetMeterAddrByMode();
        ProtocolIndex = ProtocolMBus;
    } else if (RdBtn_ModBus->isChecked()) {
        SetLine(Baud9600, ParityNone, StopBits1);
        SetDevAddrGroup(true);
        main->ItemLog->setEnabled(false);
        main->ItemAlarmLog->setEnabled(false);
        ProtocolIndex = ProtocolModbus;
    }
}

void TFrm_IrDA_Cfg::RdBtn_PrimaryAddrClick()
{
    if (!RdBtn_PrimaryAddr->isChecked())
        return;
    // Only primary mode lets the address spins be edited; test and broadcast use fixed addresses.
    SetMeterAddrSpinsEnabled(true);
    Frm_HM_Log->MeterAddr = SpEdit_PrimAddr->value();
    Frm_HM_Log->CommAddrType = QStringLiteral("prim");
}

void TFrm_IrDA_Cfg::RdBtn_TestAddrClick()
{
    if (!RdBtn_TestAddr->isChecked())
        return;
    SetMeterAddrSpinsEnabled(false);
    Frm_HM_Log->MeterAddr = 254;
    Frm_HM_Log->CommAddrType = QStringLiteral("test");
}

void TFrm_IrDA_Cfg::RdBtn_BroadcastAddrClick()
{
    if (!RdBtn_BroadcastAddr->isChecked())
        return;
    SetMeterAddrSpinsEnabled(false);
    Frm_HM_Log->MeterAddr = 255;
    Frm_HM_Log->CommAddrType = QStringLiteral("brdc");
}

void TFrm_IrDA_Cfg::SpEdit_PrimAddrChange()
{
    const int value = SpEdit_PrimAddr->value();
    // The main and values windows' spins follow this one, and MeterAddr follows whatever mode is
    // ticked.
    Frm_HM_Log->SpEdit_PrimAddr->setValue(value);
    Frm_ExtInt->SpEdit_PrimAddr->setValue(value);
    Frm_HM_Log->MeterAddr = value;
}

void TFrm_IrDA_Cfg::SpEdit_AddrChange()
{
    // Goes through ShareAdapterAddr, so all four adapter-address spins stay equal.
    ShareAdapterAddr(SpEdit_Addr->value());
}

// Includes this dialog's own spin, so a call from another window also updates it.
void ShareAdapterAddr(int addr)
{
    // A spin edit that already shows the value runs no handler, so the copies end there.
    for (QSpinBox *spin :
         {Frm_IrDA_Cfg->SpEdit_Addr, Frm_HM_Log->SpEdit_Addr, Frm_Other->SpEdit_Addr, Frm_IR_Adapter->SpEdit_Addr})
        spin->setValue(addr);
}

namespace {

// Upper-case hexadecimal, at least digits long.
QString Hex(unsigned value, int digits)
{
    // The width is a minimum: Hex(0x1A, 2) gives "1A" and Hex(5, 1) gives "5", but a wider value
    // is not cut.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void TFrm_IrDA_Cfg::Btn_ReadClick()
{
    // Cleared first, so values from an earlier adapter never stay on screen if no fitting answer
    // arrives.
    Pnl_Version->clear();
    Pnl_SerialNum->clear();
    SendAdapterRead(quint8(SpEdit_Addr->value()), CmdAdapterReadInfo);
}

void TFrm_IrDA_Cfg::Btn_BR_ReadClick()
{
    SendAdapterRead(quint8(SpEdit_Addr->value()), CmdAdapterReadLine);
}

void TFrm_IrDA_Cfg::Btn_SetClick()
{
    // Combo indexes become the adapter's codes: baud index plus 1, data-bits index plus 7 (0 gives
    // 7, 1 gives 8), parity as is, stop-bits index plus 1. DisplayIM does the reverse.
    SendAdapterWrite(quint8(SpEdit_Addr->value()),
                     {CmdAdapterWriteLine,
                      {quint8(CmBox_BaudRateSet->currentIndex() + 1), quint8(CmBox_DataBits_Set->currentIndex() + 7),
                       quint8(CmBox_Parity_Set->currentIndex()), quint8(CmBox_StopBits_Set->currentIndex() + 1)}});
}

void TFrm_IrDA_Cfg::Btn_AddrReadClick()
{
    // Sent to AnyAdapterAddress rather than the spin's value, so the address can be read without
    // knowing it.
    SendAdapterRead(AnyAdapterAddress, CmdAdapterReadAddress);
}

void TFrm_IrDA_Cfg::Btn_AddrSetClick()
{
    // The new address also goes to AnyAdapterAddress, so it can be set whatever the adapter's
    // current one is.
    SendAdapterWrite(AnyAdapterAddress, {CmdAdapterWriteAddress, {quint8(SpEdit_Addr->value())}});
}

void TFrm_IrDA_Cfg::DisplayHC()
{
    // If the check fails, the panels stay as Btn_ReadClick cleared them.
    if (!AnswerHolds(22))
        return;
    // Bytes 4 and 5 form one 16-bit number in four hex digits: 0x12 and 0x34 give "1234". Byte 6
    // is shown in decimal and the rest as hex pieces.
    Pnl_Version->setText(Hex(AnswerByte(4) * 256 + AnswerByte(5), 4) + QStringLiteral(" / ")
                         + QString::number(AnswerByte(6)) + QLatin1Char('.') + Hex(AnswerByte(7), 2)
                         + QLatin1Char('.') + Hex(AnswerByte(8), 2) + Hex(AnswerByte(9), 2) + QLatin1Char('.')
                         + Hex(AnswerByte(10), 1) + Hex(AnswerByte(11), 2));
    // The serial is big-endian in bytes 19 to 22: 00 01 E2 40 gives 123456.
    const quint32 serial = quint32(AnswerByte(19)) << 24 | AnswerByte(20) << 16 | AnswerByte(21) << 8 | AnswerByte(22);
    Pnl_SerialNum->setText(TFrm_HM_Log::SN_Format(serial));
}

void TFrm_IrDA_Cfg::DisplayIM()
{
    if (!AnswerHolds(7))
        return;
    const unsigned baud = AnswerByte(4);
    // Adapter baud codes 1 to 7 map to indexes 0 to 6, and any other code to index 6.
    CmBox_BaudRateSet->setCurrentIndex(baud >= 1 && baud <= 7 ? int(baud) - 1 : 6);
    // Any data-bits code other than 7 is shown as eight bits.
    CmBox_DataBits_Set->setCurrentIndex(AnswerByte(5) == 7 ? 0 : 1);
    const unsigned parity = AnswerByte(6);
    // Codes 1 and 2 match their indexes; any other code is shown as no parity.
    CmBox_Parity_Set->setCurrentIndex(parity == 1 || parity == 2 ? int(parity) : 0);
    CmBox_StopBits_Set->setCurrentIndex(AnswerByte(7) == 2 ? 1 : 0);
}

void TFrm_IrDA_Cfg::DisplayNA()
{
    // An answer that fails the check leaves the address spin unchanged.
    if (!AnswerHolds(4))
        return;
    // Through the spin edit's own change handler, so the other windows' copies follow.
    SpEdit_Addr->setValue(int(AnswerByte(4)));
}
