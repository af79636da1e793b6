// The interface-settings dialog: protocol and adapter switches and their effects on the other
// windows and menus, the saved choice taken at start-up, and the port it opens.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <termios.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BroadcastSet.h"
#include "Colors.h"
#include "ExtInterface.h"
#include "Forms.h"
#include "Scale.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "IrDA_Veltar.h"
#include "Other.h"
#include "RTC.h"
#include "ProgramFixture.h"
#include "TestSupport.h"
#include "vesk_serial.h"

namespace {

using testsupport::ProgramWindows;

// Makes the Profile subdirectory whatever name is given, so every path the tests pass lies under
// it. ASSERT_TRUE in a void helper returns from this helper only, and the caller carries on
// without the file.
void WriteFile(const QDir &dir, const QString &name, const QByteArray &bytes)
{
    dir.mkpath(QStringLiteral("Profile"));
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds CRLF-separated ini text with Meter, RTC, M-Bus and Modbus sections. The caller's two
// strings are pasted in raw as the bodies of the last two sections.
QByteArray Settings(const char *mbus, const char *modbus)
{
    return QByteArray("[Meter]\r\nType = 0C\r\n\r\n[RTC]\r\nASW_Flag = 0\r\nLogDate = 1\r\n\r\n[M-Bus]\r\n") + mbus
           + "\r\n\r\n[Modbus]\r\n" + modbus;
}

// The three arguments fill PortNum, ProtType and AddrType. An empty port leaves "PortNum = " with
// no value, which the start-up tests use for "no saved port".
QByteArray Session(const char *port, const char *protocol, const char *mode)
{
    return QByteArray("[CommPort]\r\nPortNum = ") + port + "\r\nProtType = " + protocol + "\r\nAddrType = " + mode
           + "\r\n\r\n[RTC]\r\nShift = 0\r\nShiftVal = -3\r\nTimeZone = 360\r\n\r\n[SrchDev]\r\nType = prim\r\n"
             "BegSrAddr = 0\r\nEndSrAddr = 250\r\nSrchDir = lsd\r\nSetAddr = 1\r\nBegStAddr = 1\r\n\r\n[SetDev]\r\n"
             "BegAddr = 0\r\nEndAddr = 250\r\nPlsWght = 0\r\nCmd = \r\n\r\n[Common]\r\nSaveDir = cur";
}

// Holds combo-box indices, not baud rates or bit counts, so expected rows must follow each list's
// item order. The defaulted == compares all four fields.
struct Line {
    int baud, dataBits, parity, stopBits;
    bool operator==(const Line &) const = default;
};

// Reads the current index of each of the four line combos in the dialog. A box with nothing
// selected reports -1.
Line DialogLine()
{
    const TFrm_IrDA_Cfg *d = Frm_IrDA_Cfg;
    return {d->CmBox_BaudRate->currentIndex(), d->CmBox_DataBits->currentIndex(), d->CmBox_Parity->currentIndex(),
            d->CmBox_StopBits->currentIndex()};
}

// Lets gtest print a mismatching Line as readable fields in failure messages.
void PrintTo(const Line &l, std::ostream *os)
{
    *os << "baud " << l.baud << " data " << l.dataBits << " parity " << l.parity << " stop " << l.stopBits;
}

// A menu switched on; a menu the edition hides keeps its item greyed, whatever its own state.
bool MenuOn(QMenu *menu)
{
    // For a menu whose action is hidden, only menu->isEnabled() decides the result.
    return menu->isEnabled() && (menu->menuAction()->isEnabled() || !menu->menuAction()->isVisible());
}

// One row per protocol radio button, giving the state expected in the dialog, the menus and the
// other windows after that button is clicked.
struct ProtocolCase {
    const char *name;
    // A pointer to member picks the button on whichever dialog exists when the test body runs. The
    // forms only exist once ProgramWindows is built, after the table is made.
    QRadioButton *TFrm_IrDA_Cfg::*button;
    int protocolIndex;
    Line line;                 // with the settings set in the test
    bool addrGroup;            // address group and its radio buttons enabled
    // logs covers ItemLog and ItemAlarmLog; pswChange covers ItemPswChange; bus covers the
    // Interface and Debug menus plus the search and set-parameter items; poverka covers the
    // Poverka menu through MenuOn.
    bool logs, pswChange, bus, poverka;
    bool clockExtras;          // the clock window's day, report-day, summer-time and UTC controls
    bool versionPanel;         // the current-values window's version
    bool archiveValues;        // its last-hour and last-day buttons enabled
    bool meterAddrShown;       // in edition 1
    bool broadListMode;        // the bus-configuration window's list and broadcast modes
    int meterAddr;             // with "тестовый (254)" ticked before the click
    // Expected text of the main window's CommProtType after the click.
    const char *saved;
};

class ProtocolButtons : public testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolButtons, SwitchLineMenusAndOtherWindows)
{
    const ProtocolCase &c = GetParam();
    ProgramWindows windows;
    TFrm_HM_Log *main = Frm_HM_Log;
    // The M-Bus and Modbus values are chosen to differ, so the expected line shows which
    // protocol's settings were loaded. For example, the MBus row expects {2,1,2,1}: 4800 at baud
    // index 2, parity 2, and stop bits 2 at index 1. The Modbus row expects {0,1,1,0} from 1200,
    // parity 1 and one stop bit.
    main->MBusAddr = 17;
    main->MBusBR = 4800;
    main->MBusParity = 2;
    main->MBusStopBits = 2;
    main->ModbusAddr = 33;
    main->ModbusBR = 1200;
    main->ModbusParity = 1;
    main->ModbusStopBits = 1;
    // Start from another protocol, so every switch has work to do.
    QRadioButton *other = c.protocolIndex == 1 ? Frm_IrDA_Cfg->RdBtn_ModBus : Frm_IrDA_Cfg->RdBtn_MBus;
    other->setChecked(true);
    // Test mode is ticked and MeterAddr zeroed, so a changed MeterAddr shows that the click
    // reapplied the address mode. The bus rows expect 254, and the proprietary row expects 0 left
    // untouched.
    Frm_IrDA_Cfg->RdBtn_TestAddr->setChecked(true);
    main->MeterAddr = 0;

    (Frm_IrDA_Cfg->*c.button)->setChecked(true);

    // Whatever the protocol, the click leaves the adapter box clear and the adapter-address spins
    // of all three windows disabled.
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, c.protocolIndex);
    EXPECT_EQ(DialogLine(), c.line);
    EXPECT_FALSE(Frm_IrDA_Cfg->ChBox_IrDA->isChecked());
    EXPECT_FALSE(main->SpEdit_Addr->isEnabled());
    EXPECT_FALSE(Frm_Other->SpEdit_Addr->isEnabled());
    EXPECT_FALSE(Frm_IR_Adapter->SpEdit_Addr->isEnabled());
    EXPECT_EQ(Frm_IrDA_Cfg->GrBox_DevAddr->isEnabled(), c.addrGroup);
    EXPECT_EQ(Frm_IrDA_Cfg->RdBtn_BroadcastAddr->isEnabled(), c.addrGroup);
    // The group's font colour is tracked as well as its enabled state: black when the group is on,
    // gray when it is off.
    EXPECT_EQ(tk::FontColor(Frm_IrDA_Cfg->GrBox_DevAddr), c.addrGroup ? tk::clBlack : tk::clGray);

    EXPECT_EQ(main->ItemLog->isEnabled(), c.logs);
    EXPECT_EQ(main->ItemAlarmLog->isEnabled(), c.logs);
    EXPECT_EQ(main->ItemPswChange->isEnabled(), c.pswChange);
    EXPECT_EQ(MenuOn(main->ItemInterface), c.bus);
    EXPECT_EQ(MenuOn(main->ItemDebug), c.bus);
    EXPECT_EQ(main->ItemIntSearch->isEnabled(), c.bus);
    EXPECT_EQ(main->ItemSetParam->isEnabled(), c.bus);
    EXPECT_EQ(MenuOn(main->ItemPoverka), c.poverka);

    // The clock window's sync-write button stays shown for every protocol.
    EXPECT_FALSE(Frm_RTC->Btn_RCSyncWrite->isHidden());
    // The object name streamed into the message tells which widget failed.
    for (QWidget *w : {(QWidget *)Frm_RTC->CmBox_Day, (QWidget *)Frm_RTC->CmBox_ReportData,
                       (QWidget *)Frm_RTC->Lbl_ReportData, (QWidget *)Frm_RTC->ChBox_AutoSW,
                       (QWidget *)Frm_RTC->Lbl_UTC, (QWidget *)Frm_RTC->Lbl_UTC1, (QWidget *)Frm_RTC->SpEdit_UTC})
        EXPECT_EQ(!w->isHidden(), c.clockExtras) << w->objectName().toStdString();

    EXPECT_EQ(!Frm_ExtInt->Pnl_Version->isHidden(), c.versionPanel);
    EXPECT_EQ(!Frm_ExtInt->Lbl_Version->isHidden(), c.versionPanel);
    EXPECT_EQ(Frm_ExtInt->RdBtn_LastHourValue->isEnabled(), c.archiveValues);
    EXPECT_EQ(Frm_ExtInt->RdBtn_LastDayValue->isEnabled(), c.archiveValues);
    // When the archive buttons are disabled, the current-values choice must be selected and the
    // group title set to match it.
    if (!c.archiveValues) {
        EXPECT_TRUE(Frm_ExtInt->RdBtn_CurValue->isChecked());
        EXPECT_EQ(Frm_ExtInt->GrBox_MeasValue->title().toStdString(), " Текущие измеренные значения ");
    }
    for (QWidget *w : {(QWidget *)main->Lbl_PrimAddr, (QWidget *)main->SpEdit_PrimAddr,
                       (QWidget *)Frm_ExtInt->Lbl_PrimAddr, (QWidget *)Frm_ExtInt->SpEdit_PrimAddr})
        EXPECT_EQ(!w->isHidden(), c.meterAddrShown) << w->objectName().toStdString();

    // The broadcast-window checks apply to the bus protocols only. Primary address is ticked there
    // and list reading is off; the list and broadcast modes are enabled only where the row says
    // so.
    if (c.protocolIndex != 0) {
        EXPECT_TRUE(Frm_BroadSet->RdBtn_PrimAddr->isChecked());
        EXPECT_EQ(Frm_BroadSet->RdBtn_ListSecAddr->isEnabled(), c.broadListMode);
        EXPECT_EQ(Frm_BroadSet->RdBtn_BroadAddr->isEnabled(), c.broadListMode);
        EXPECT_FALSE(Frm_BroadSet->Btn_ListRead->isEnabled());
    }
    EXPECT_EQ(main->MeterAddr, c.meterAddr);
    EXPECT_EQ(main->CommProtType.toStdString(), c.saved);
}

// Fields follow ProtocolCase order. For example, the proprietary row expects the line {4,1,0,0},
// logs and password change on, bus menus off, clock extras on and MeterAddr still 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolButtons,
    testing::Values(
        // The proprietary line is fixed; the bus lines come from the settings set above.
        ProtocolCase{"Proprietary", &TFrm_IrDA_Cfg::RdBtn_pVYR, 0, {4, 1, 0, 0}, false, true, true, false, false,
                     true, false, false, false, false, 0, "pVYR"},
        ProtocolCase{"MBus", &TFrm_IrDA_Cfg::RdBtn_MBus, 1, {2, 1, 2, 1}, true, false, true, true, true, false,
                     true, false, true, false, 254, "mbus"},
        ProtocolCase{"Modbus", &TFrm_IrDA_Cfg::RdBtn_ModBus, 2, {0, 1, 1, 0}, true, false, false, true, false,
                     false, false, true, true, true, 254, "mdbs"}),
    [](const testing::TestParamInfo<ProtocolCase> &info) { return std::string(info.param.name); });

// Neither 19200 for M-Bus nor 115200 for Modbus is accepted as the dialog's rate. The box shows
// 2400 and 9600 respectively instead.
TEST(ProtocolButtons, BusRateTheListDoesNotOfferKeepsTheProtocolsOwnDefault)
{
    ProgramWindows windows;
    Frm_HM_Log->MBusBR = 19200;
    Frm_HM_Log->ModbusBR = 115200;
    Frm_IrDA_Cfg->RdBtn_MBus->setChecked(true);
    EXPECT_EQ(Frm_IrDA_Cfg->CmBox_BaudRate->currentText().toStdString(), "2400");
    Frm_IrDA_Cfg->RdBtn_ModBus->setChecked(true);
    EXPECT_EQ(Frm_IrDA_Cfg->CmBox_BaudRate->currentText().toStdString(), "9600");
}

// The cleared fields give the expected state after the adapter box is ticked and then cleared
// again.
struct AdapterCase {
    const char *name;
    QRadioButton *TFrm_IrDA_Cfg::*button;
    Line clearedLine;
    int clearedProtocol;
    bool clearedLogs;
    bool clearedAddrGroup;
};

class AdapterBox : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterBox, TickedForcesTheProprietaryLineAndClearedRestoresTheProtocol)
{
    const AdapterCase &c = GetParam();
    // Edition 9.21.050 is the one that shows the adapter group; NonZeroEditionsHideTheAdapterGroup
    // checks this.
    ProgramWindows windows(QStringLiteral("9.21.050"));
    (Frm_IrDA_Cfg->*c.button)->setChecked(true);
    // Broadcast mode and a zero MeterAddr are set up first. Ticking the box must leave MeterAddr
    // at 0, and clearing it reapplies 255 only when M-Bus comes back.
    Frm_IrDA_Cfg->RdBtn_BroadcastAddr->setChecked(true);
    Frm_HM_Log->MeterAddr = 0;

    Frm_IrDA_Cfg->ChBox_IrDA->setChecked(true);
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, 0);
    EXPECT_EQ(DialogLine(), (Line{4, 1, 0, 0}));
    // The second baud box, CmBox_BaudRateSet, is also forced to index 4.
    EXPECT_EQ(Frm_IrDA_Cfg->CmBox_BaudRateSet->currentIndex(), 4);
    EXPECT_FALSE(Frm_IrDA_Cfg->GrBox_DevAddr->isEnabled());
    EXPECT_TRUE(Frm_HM_Log->ItemLog->isEnabled());
    EXPECT_TRUE(Frm_HM_Log->ItemAlarmLog->isEnabled());
    // The protocol button stays ticked even though ProtocolIndex reads 0 while the adapter is on.
    EXPECT_TRUE((Frm_IrDA_Cfg->*c.button)->isChecked());
    for (QSpinBox *spin : {Frm_HM_Log->SpEdit_Addr, Frm_Other->SpEdit_Addr, Frm_IR_Adapter->SpEdit_Addr})
        EXPECT_TRUE(spin->isEnabled()) << spin->window()->objectName().toStdString();
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 0);

    Frm_IrDA_Cfg->ChBox_IrDA->setChecked(false);
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, c.clearedProtocol);
    EXPECT_EQ(DialogLine(), c.clearedLine);
    EXPECT_EQ(Frm_IrDA_Cfg->GrBox_DevAddr->isEnabled(), c.clearedAddrGroup);
    EXPECT_EQ(Frm_HM_Log->ItemLog->isEnabled(), c.clearedLogs);
    EXPECT_EQ(Frm_HM_Log->ItemAlarmLog->isEnabled(), c.clearedLogs);
    for (QSpinBox *spin : {Frm_HM_Log->SpEdit_Addr, Frm_Other->SpEdit_Addr, Frm_IR_Adapter->SpEdit_Addr})
        EXPECT_FALSE(spin->isEnabled()) << spin->window()->objectName().toStdString();
    // For M-Bus, clearing the box reapplies broadcast mode as 255; the other protocols leave
    // MeterAddr at 0.
    EXPECT_EQ(Frm_HM_Log->MeterAddr, c.clearedProtocol == 1 ? 255 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AdapterBox,
    testing::Values(AdapterCase{"Proprietary", &TFrm_IrDA_Cfg::RdBtn_pVYR, {4, 1, 0, 0}, 0, true, false},
                    AdapterCase{"MBus", &TFrm_IrDA_Cfg::RdBtn_MBus, {1, 1, 1, 0}, 1, false, true},
                    AdapterCase{"Modbus", &TFrm_IrDA_Cfg::RdBtn_ModBus, {3, 1, 0, 0}, 2, false, true}),
    [](const testing::TestParamInfo<AdapterCase> &info) { return std::string(info.param.name); });

// M-Bus is given 4800 and parity 2, yet the expected line is {1,1,1,0}, the same as the AdapterBox
// M-Bus row, and not these settings.
TEST(AdapterBox, ProtocolButtonClearsItAndTakesTheFixedLine)
{
    ProgramWindows windows(QStringLiteral("9.21.050"));
    Frm_HM_Log->MBusBR = 4800;
    Frm_HM_Log->MBusParity = 2;
    Frm_IrDA_Cfg->ChBox_IrDA->setChecked(true);
    Frm_IrDA_Cfg->RdBtn_MBus->setChecked(true);
    EXPECT_FALSE(Frm_IrDA_Cfg->ChBox_IrDA->isChecked());
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, 1);
    EXPECT_EQ(DialogLine(), (Line{1, 1, 1, 0}));
}

// AddressByte reports 0 while the adapter box is clear, and the spin's value once the box is
// ticked.
TEST(AdapterBox, AddressByteFollowsTheBox)
{
    ProgramWindows windows(QStringLiteral("9.21.050"));
    Frm_IrDA_Cfg->SpEdit_Addr->setValue(7);
    EXPECT_EQ(Frm_IrDA_Cfg->AddressByte(), 0);
    Frm_IrDA_Cfg->ChBox_IrDA->setChecked(true);
    EXPECT_EQ(Frm_IrDA_Cfg->AddressByte(), 7);
}

struct StartupCase {
    const char *name;
    const char *version;
    const char *protocol;
    const char *mode;
    int protocolIndex;
    QRadioButton *TFrm_IrDA_Cfg::*ticked;
    Line line;
    int meterAddr;
    bool busMenus;
};

class SavedSession : public testing::TestWithParam<StartupCase> {};

TEST_P(SavedSession, ChoiceTakesEffectAtStartWithoutOpeningThePort)
{
    const StartupCase &c = GetParam();
    // The lambda writes the profile files into the directory it is given, and the assertions rely
    // on them being read at start. M-Bus is saved as address 12 with 9600 and O2; Modbus as 21
    // with 4800 and E1.
    ProgramWindows windows(QString::fromLatin1(c.version), [&](const QDir &dir) {
        WriteFile(dir, QStringLiteral("Profile/settings.cnf"),
                  Settings("Addr = 12\r\nBR = 9600\r\nCadr = O2\r\nSendTO = 300\r\nSendRpt = 1",
                           "Addr = 21\r\nBR = 4800\r\nCadr = E1\r\nSendTO = 500\r\nSendRpt = 1"));
        WriteFile(dir, QStringLiteral("Profile/session.save"), Session("", c.protocol, c.mode));
    });
    // Traced example: MBusPrimary expects {3,1,2,1}, that is 9600 at index 3, odd parity at 2 and
    // two stop bits at 1. It also expects MeterAddr 12, the saved M-Bus address.
    EXPECT_TRUE((Frm_IrDA_Cfg->*c.ticked)->isChecked());
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, c.protocolIndex);
    EXPECT_EQ(DialogLine(), c.line);
    EXPECT_EQ(Frm_HM_Log->MeterAddr, c.meterAddr);
    EXPECT_EQ(MenuOn(Frm_HM_Log->ItemInterface), c.busMenus);
    EXPECT_EQ(MenuOn(Frm_HM_Log->ItemDebug), c.busMenus);
    EXPECT_EQ(Frm_HM_Log->ItemIntSearch->isEnabled(), c.busMenus);
    // Items that the edition hides stay hidden whatever the protocol enables.
    EXPECT_FALSE(Frm_HM_Log->ItemPoverka->menuAction()->isVisible());
    // Start-up applies the saved choice but must not open the port.
    EXPECT_FALSE(Frm_HM_Log->SerialPort->Connected());
}

// The test and broadcast modes give 254 and 255 whatever the saved address. The proprietary row
// keeps the bus menus off.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedSession,
    testing::Values(
        StartupCase{"MBusPrimary", "9.21.051", "mbus", "prim", 1, &TFrm_IrDA_Cfg::RdBtn_MBus, {3, 1, 2, 1}, 12, true},
        StartupCase{"ModbusTest", "9.21.055", "mdbs", "test", 2, &TFrm_IrDA_Cfg::RdBtn_ModBus, {2, 1, 1, 0}, 254,
                    true},
        StartupCase{"ProprietaryBroadcast", "9.21.051", "pVYR", "brdc", 0, &TFrm_IrDA_Cfg::RdBtn_pVYR,
                    {4, 1, 0, 0}, 255, false}),
    [](const testing::TestParamInfo<StartupCase> &info) { return std::string(info.param.name); });

// A serial-port list of the test's own, so that no test depends on the machine's ports.
class FakePorts {
public:
    // Each name becomes a directory with a device subdirectory inside the temporary root, and the
    // program's port listing is pointed at that root.
    explicit FakePorts(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            Add(name);
        SetPortListRoot(dir_.path().toStdString());
    }
    // Restores the system listing root. FakePorts is declared before ProgramWindows in the tests,
    // so this destructor runs after the windows are gone.
    ~FakePorts() { SetPortListRoot("/sys/class/tty"); }
    // A port added after construction appears only when the list is next read, for example by the
    // refresh button.
    void Add(const char *name)
    {
        QDir(dir_.path()).mkpath(QString::fromLatin1(name) + QStringLiteral("/device"));
    }

private:
    // QTemporaryDir removes the directory tree when it is destroyed.
    QTemporaryDir dir_;
};

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

struct SavedPortCase {
    const char *saved;
    const char *selected;
};

class SavedPort : public testing::TestWithParam<SavedPortCase> {};

TEST_P(SavedPort, SelectedWhenTheSystemHasItElseShownAsTyped)
{
    const SavedPortCase &c = GetParam();
    // The names are given unsorted; the box is expected to list them sorted.
    FakePorts ports{"ttyUSB0", "ttyS1", "ttyACM3"};
    ProgramWindows windows(QStringLiteral("9.21.051"), [&](const QDir &dir) {
        WriteFile(dir, QStringLiteral("Profile/session.save"), Session(c.saved, "pVYR", "prim"));
    });
    const QComboBox *box = Frm_IrDA_Cfg->CmBox_Port;
    EXPECT_EQ(Items(box), (QStringList{"ttyACM3", "ttyS1", "ttyUSB0"}));
    // The saved name is selected if listed and otherwise shown as typed. An empty saved name falls
    // back to ttyACM3, the first sorted entry.
    EXPECT_EQ(box->currentText().toStdString(), c.selected);
    // Nothing is open yet: the panel names the component's own port.
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1).toStdString(), "ttyACM3");
    EXPECT_FALSE(Frm_HM_Log->SerialPort->Connected());
}

INSTANTIATE_TEST_SUITE_P(Table, SavedPort,
                         testing::Values(SavedPortCase{"ttyS1", "ttyS1"}, SavedPortCase{"ttyUSB0", "ttyUSB0"},
                                         // A name the system does not list is the user's own.
                                         SavedPortCase{"COM7", "COM7"}, SavedPortCase{"", "ttyACM3"},
                                         // Names are compared as they are written.
                                         SavedPortCase{"ttys1", "ttys1"}),
                         [](const testing::TestParamInfo<SavedPortCase> &info) {
                             // gtest needs a non-empty, distinct name for each row, so the empty
                             // saved name is shown as "none", giving "Saved_none".
                             return std::string("Saved_") + (*info.param.saved ? info.param.saved : "none");
                         });

TEST(SavedPort, RefreshListsNewPortsAndKeepsTheComponentsPort)
{
    FakePorts ports{"ttyS1"};
    ProgramWindows windows;
    // The new port is added after the windows are built, so only the refresh click can list it.
    ports.Add("ttyACM0");
    Frm_IrDA_Cfg->Btn_PortRefresh->click();
    EXPECT_EQ(Items(Frm_IrDA_Cfg->CmBox_Port), (QStringList{"ttyACM0", "ttyS1"}));
    EXPECT_EQ(Frm_IrDA_Cfg->CmBox_Port->currentText().toStdString(), "ttyS1");
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1).toStdString(), "ttyS1");

    // A port that is no longer listed leaves the box without a text.
    Frm_HM_Log->SerialPort->SetPort(QStringLiteral("ttyUSB9"));
    Frm_IrDA_Cfg->Btn_PortRefresh->click();
    // After refresh, the component's port ttyUSB9 matches no listed name, so nothing is selected.
    EXPECT_EQ(Frm_IrDA_Cfg->CmBox_Port->currentIndex(), -1);
    EXPECT_TRUE(Frm_IrDA_Cfg->CmBox_Port->currentText().isEmpty());
}

TEST(SavedSession, NonZeroEditionsHideTheAdapterGroup)
{
    {
        // The inner braces destroy the first ProgramWindows before the second edition is built in
        // the same test.
        ProgramWindows windows(QStringLiteral("9.21.051"));
        EXPECT_TRUE(Frm_IrDA_Cfg->GrBox_IrDA->isHidden());
        // The dialog is sized to the scaled 350 by 410, or its minimum size hint where that is
        // larger.
        EXPECT_EQ(Frm_IrDA_Cfg->width(), std::max(tk::Scaled(350), Frm_IrDA_Cfg->minimumSizeHint().width()));
        EXPECT_EQ(Frm_IrDA_Cfg->height(), std::max(tk::Scaled(410), Frm_IrDA_Cfg->minimumSizeHint().height()));
    }
    ProgramWindows windows(QStringLiteral("9.21.050"));
    EXPECT_FALSE(Frm_IrDA_Cfg->GrBox_IrDA->isHidden());
    EXPECT_FALSE(Frm_IrDA_Cfg->ChBox_IrDA->isChecked());
}

// Types into the editable combo's line edit. selectAll makes the typed text replace any earlier
// entry, and Return commits it as a user would.
void TypePort(const QString &path)
{
    QLineEdit *edit = Frm_IrDA_Cfg->CmBox_Port->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, path);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Four combo indices, the enums the component should receive, and the termios speed and CSTOPB
// flag expected on the device.
struct LineCase {
    int baudIndex, dataBitsIndex, parityIndex, stopBitsIndex;
    TBaudRate rate;
    TDataBits dataBits;
    TParityBits parity;
    TStopBits stopBits;
    speed_t speed;
    tcflag_t stop;
};

// The line the component was given and, as far as a pseudo-terminal keeps it (speed and stop
// bits; it forces 8 data bits without parity), what the device itself was set to.
void ExpectLine(int masterFd, const LineCase &c)
{
    const TveskSerial *port = Frm_HM_Log->SerialPort;
    EXPECT_EQ(port->BaudRate(), c.rate);
    EXPECT_EQ(port->DataBits(), c.dataBits);
    EXPECT_EQ(port->Parity()->Bits(), c.parity);
    EXPECT_EQ(port->StopBits(), c.stopBits);
    termios t{};
    // ASSERT_EQ returns from ExpectLine only; the calling loop goes on.
    ASSERT_EQ(tcgetattr(masterFd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    // Masking leaves either 0 or CSTOPB, matching the row's stop field.
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop);
}

TEST(Port, TypedDevicePathOpensAndPanelFollows)
{
    // The pseudo-terminal's slave path stands in for a serial device that really opens.
    testsupport::PtyPair pty;
    const QString path = QString::fromStdString(pty.SlavePath());
    ProgramWindows windows;
    TypePort(path);
    EXPECT_TRUE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1), path);
    // The typed path is also kept in CommPortNum, which the saved session takes its port from.
    EXPECT_EQ(Frm_HM_Log->CommPortNum, path);

    // Closed by its button, the port stays closed when the dialog closes.
    Frm_IrDA_Cfg->Btn_PortClose->click();
    EXPECT_FALSE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1).toStdString(), "COM ???");
    EXPECT_EQ(Frm_IrDA_Cfg->Btn_PortClose->text().toStdString(), "Открыть порт");
    EXPECT_EQ(Frm_IrDA_Cfg->Lbl_ComPort->text(), QStringLiteral("Порт ") + path + QStringLiteral(" закрыт"));
    // FormClose must not reopen a port the user closed with the button.
    Frm_IrDA_Cfg->FormClose();
    EXPECT_FALSE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1).toStdString(), "COM ???");

    // A line change opens it again, though the button still offers to open it.
    Frm_IrDA_Cfg->CmBox_Parity->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is raised by hand to run the dialog's
    // line-change handling.
    emit Frm_IrDA_Cfg->CmBox_Parity->activated(1);
    EXPECT_TRUE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1), path);
    EXPECT_EQ(Frm_IrDA_Cfg->Btn_PortClose->text().toStdString(), "Открыть порт");

    Frm_IrDA_Cfg->Btn_PortClose->click();   // opens
    EXPECT_TRUE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(Frm_IrDA_Cfg->Btn_PortClose->text().toStdString(), "Закрыть порт");
    EXPECT_EQ(Frm_IrDA_Cfg->Lbl_ComPort->text(), QStringLiteral("Порт ") + path + QStringLiteral(" открыт"));
    // Closes the port before the pseudo-terminal, declared earlier, is destroyed.
    Frm_HM_Log->SerialPort->Close();
}

TEST(Port, TypedPathIsKeptAcrossARestart)
{
    FakePorts ports{"ttyVS9"};   // listed first, and never to be opened instead
    testsupport::PtyPair pty;
    const QString path = QString::fromStdString(pty.SlavePath());
    ProgramWindows windows;
    TypePort(path);
    ASSERT_TRUE(Frm_HM_Log->SerialPort->Connected());
    // The main window is shown and closed before the forms are rebuilt, and the typed path is
    // expected to survive the rebuild.
    Frm_HM_Log->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm_HM_Log));
    Frm_HM_Log->close();

    // Destroying and recreating the forms inside one ProgramWindows acts as the program's restart.
    DestroyForms();
    CreateForms();
    EXPECT_EQ(Frm_IrDA_Cfg->CmBox_Port->currentText(), path);
    EXPECT_FALSE(Frm_HM_Log->SerialPort->Connected());
    // Closing the dialog opens the restored path, not ttyVS9 from the fake list.
    Frm_IrDA_Cfg->FormClose();
    EXPECT_TRUE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(Frm_HM_Log->SerialPort->Port(), path);
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1), path);
    Frm_HM_Log->SerialPort->Close();
}

TEST(Port, LineChoicesReachTheDevice)
{
    testsupport::PtyPair pty;
    ProgramWindows windows;
    TypePort(QString::fromStdString(pty.SlavePath()));
    ASSERT_TRUE(Frm_HM_Log->SerialPort->Connected());
    // Example: row {0,0,1,1} selects 1200, seven bits, even parity and two stop bits, and expects
    // B1200 with CSTOPB set. The last row, with no baud selected, expects 9600.
    const LineCase cases[] = {
        {4, 1, 0, 0, br19200, dbEight, prNone, sbOneStopBit, B19200, 0},
        {0, 0, 1, 1, br1200, dbSeven, prEven, sbTwoStopBits, B1200, CSTOPB},
        {3, 1, 2, 0, br9600, dbEight, prOdd, sbOneStopBit, B9600, 0},
        {6, 1, 0, 1, br57600, dbEight, prNone, sbTwoStopBits, B57600, CSTOPB},
        {-1, 1, 0, 0, br9600, dbEight, prNone, sbOneStopBit, B9600, 0},
    };
    for (const LineCase &c : cases) {
        TFrm_IrDA_Cfg *d = Frm_IrDA_Cfg;
        d->CmBox_BaudRate->setCurrentIndex(c.baudIndex);
        d->CmBox_DataBits->setCurrentIndex(c.dataBitsIndex);
        d->CmBox_Parity->setCurrentIndex(c.parityIndex);
        d->CmBox_StopBits->setCurrentIndex(c.stopBitsIndex);
        // Only the stop-bits box signals activated, yet the expectations show all four boxes
        // applied together.
        emit d->CmBox_StopBits->activated(c.stopBitsIndex);
        // ASSERT stops the whole test at the first row that leaves the port closed.
        ASSERT_TRUE(Frm_HM_Log->SerialPort->Connected());
        ExpectLine(pty.MasterFd(), c);
    }
    Frm_HM_Log->SerialPort->Close();
}

TEST(Port, FailedOpenShowsUnknownPort)
{
    ProgramWindows windows;
    // A path under the working directory that the test does not create, so opening it fails.
    const QString missing = QDir::current().filePath(QStringLiteral("no-such-tty"));
    TypePort(missing);
    EXPECT_FALSE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1).toStdString(), "COM ???");
}

TEST(OkButton, StartsIdentificationInTheProprietaryProtocolOnly)
{
    for (QRadioButton *TFrm_IrDA_Cfg::*button :
         {&TFrm_IrDA_Cfg::RdBtn_pVYR, &TFrm_IrDA_Cfg::RdBtn_MBus, &TFrm_IrDA_Cfg::RdBtn_ModBus}) {
        // The ProgramWindows sits inside the loop body, so each button starts from freshly built
        // forms.
        ProgramWindows windows;
        TFrm_IrDA_Cfg *dialog = Frm_IrDA_Cfg;
        (dialog->*button)->setChecked(true);
        // The dialog's port is one that cannot open, so closing it sends nothing anywhere.
        dialog->CmBox_Port->setEditText(QDir::current().filePath(QStringLiteral("no-such-tty")));
        // Reset so that only the Ok click can set RequestKind.
        Frm_HM_Log->RequestKind = 0;
        // The zero-delay timer fires once events are processed after ShowModal starts, clicking Ok
        // while the dialog is shown modally.
        QTimer::singleShot(0, dialog, [dialog] { dialog->Btn_Ok->click(); });
        dialog->ShowModal();
        const bool proprietary = button == &TFrm_IrDA_Cfg::RdBtn_pVYR;
        EXPECT_FALSE(dialog->isVisible());
        // The proprietary protocol sets RequestKind 11, ReadAllSelector 0 and starts ExTimer with
        // interval 200. The bus protocols leave RequestKind 0 and the timer stopped.
        EXPECT_EQ(Frm_HM_Log->RequestKind, proprietary ? 11 : 0);
        EXPECT_EQ(Frm_HM_Log->ExTimer->Enabled(), proprietary);
        if (proprietary) {
            EXPECT_EQ(Frm_HM_Log->ReadAllSelector, 0);
            EXPECT_EQ(Frm_HM_Log->ExTimer->Interval(), 200);
        }
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1).toStdString(), "COM ???");
    }
}

TEST(AddressModes, MeterAddressFollowsModeAndSpinEdits)
{
    ProgramWindows windows;
    TFrm_IrDA_Cfg *dialog = Frm_IrDA_Cfg;
    dialog->RdBtn_MBus->setChecked(true);
    dialog->RdBtn_PrimaryAddr->setChecked(true);
    // In primary mode the spin value goes to MeterAddr and to the main and current-values windows'
    // spins.
    dialog->SpEdit_PrimAddr->setValue(42);
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 42);
    EXPECT_EQ(Frm_HM_Log->SpEdit_PrimAddr->value(), 42);
    EXPECT_EQ(Frm_ExtInt->SpEdit_PrimAddr->value(), 42);

    // Test and broadcast modes force 254 and 255 and disable all three primary-address spins.
    dialog->RdBtn_TestAddr->setChecked(true);
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 254);
    EXPECT_EQ(Frm_HM_Log->CommAddrType.toStdString(), "test");
    for (QSpinBox *spin : {dialog->SpEdit_PrimAddr, Frm_HM_Log->SpEdit_PrimAddr, Frm_ExtInt->SpEdit_PrimAddr})
        EXPECT_FALSE(spin->isEnabled());
    dialog->RdBtn_BroadcastAddr->setChecked(true);
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 255);
    EXPECT_EQ(Frm_HM_Log->CommAddrType.toStdString(), "brdc");
    // Returning to primary mode takes 42 back from the spin, which kept it through the other
    // modes.
    dialog->RdBtn_PrimaryAddr->setChecked(true);
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 42);
    EXPECT_EQ(Frm_HM_Log->CommAddrType.toStdString(), "prim");

    // The main window's meter address goes back into the dialog and the current-values window.
    Frm_HM_Log->SpEdit_PrimAddr->setValue(7);
    EXPECT_EQ(dialog->SpEdit_PrimAddr->value(), 7);
    EXPECT_EQ(Frm_ExtInt->SpEdit_PrimAddr->value(), 7);
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 7);
}

TEST(AddressModes, AdapterAddressIsKeptEqualInFourWindows)
{
    ProgramWindows windows(QStringLiteral("9.21.050"));
    const std::vector<QSpinBox *> spins{Frm_IrDA_Cfg->SpEdit_Addr, Frm_HM_Log->SpEdit_Addr, Frm_Other->SpEdit_Addr,
                                        Frm_IR_Adapter->SpEdit_Addr};
    // Each step changes a different window's spin to a new value: 9, 59, 109 and 159. A missed
    // copy in any direction shows as a stale value.
    int value = 9;
    for (QSpinBox *changed : spins) {
        changed->setValue(value);
        for (QSpinBox *spin : spins)
            EXPECT_EQ(spin->value(), value) << "from " << changed->window()->objectName().toStdString() << " to "
                                            << spin->window()->objectName().toStdString();
        value += 50;
    }
}

} // namespace
