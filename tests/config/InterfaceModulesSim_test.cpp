// The interface-module windows against the simulated meter: the record read by the menu's chain
// and written back in a session in the maker's protocol; the Modbus module read and written by
// older meters in a session, by newer ones directly, and by a broadcast that moves no address.
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include <QTimer>

#include <chrono>

#include "SimLine.h"
#include "TestWindows.h"

using namespace enginetest;
using namespace std::chrono_literals;

namespace {

// The texts that the exchanges leave in the status panel: Done ends with a period, a Modbus read's
// text has none, and a write in a password session ends with SessionClosed.
const QString Done = QStringLiteral("Обмен успешно завершен.");
const QString ReadDone = QStringLiteral("Обмен успешно завершен");   // a Modbus read says it so
const QString SessionClosed = QStringLiteral("Парольная сессия успешно закрыта.");

// Builds a simulated meter of the given family with the given firmware number, with the board byte
// set per family.
sim::MeterState ModbusModuleMeter(sim::Family family, std::uint16_t fw)
{
    sim::MeterState s = sim::MeterState::Of(family);
    s.identity.fwVersion = fw;
    s.identity.board[1] = family == sim::Family::Us ? 0x46 : 0x16;   // modification code 46 or 16
    return s;
}

// Takes the byte at offset at of each recorded request, or 0 for a request shorter than that, so a
// whole exchange can be compared as one list of command bytes.
std::vector<std::uint8_t> Commands(const std::vector<sim::SimLine::Record> &records, std::size_t at)
{
    std::vector<std::uint8_t> commands;
    for (const auto &r : records)
        commands.push_back(r.bytes.size() > at ? r.bytes[at] : 0);
    return commands;
}

// Polls the status panel until it shows the text or ms milliseconds pass; the default wait is 6000
// ms.
bool Shows(const QString &text, int ms = 6000)
{
    return WaitUntil([&] { return Panel0() == text; }, ms);
}

// The panel is set to "-" before the click, so that Shows cannot match a status left from an
// earlier exchange.
void Click(QPushButton *button)
{
    ShowExchangeStatus("-");
    button->click();
}

// AnswerPassword answers the password dialog with OK after it fills in the password. The flag it
// returns tells whether the dialog was shown at all, and that is required here.
void WriteWithPassword(QPushButton *button)
{
    ShowExchangeStatus("-");
    auto shown = testwin::AnswerPassword(tk::mrOk, [] { Frm_Password->Edit_Psw->setText("8627"); });
    button->click();
    EXPECT_TRUE(*shown);
}

// Sets the Modbus window's address and its combo indexes, in the order that ModbusLineShown reads
// them back.
void SetModbusLine(int address, int baud, int parity, int stopBits)
{
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    b->SpEdit_Addr->setValue(address);
    b->CmBox_BaudRate->setCurrentIndex(baud);
    b->CmBox_Parity->setCurrentIndex(parity);
    b->CmBox_StopBits->setCurrentIndex(stopBits);
}

// Returns the four values in the same order as SetModbusLine's arguments, so a write and its
// read-back can be compared directly.
std::array<int, 4> ModbusLineShown()
{
    const TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    return {b->SpEdit_Addr->value(), b->CmBox_BaudRate->currentIndex(), b->CmBox_Parity->currentIndex(),
            b->CmBox_StopBits->currentIndex()};
}

// The two fixtures differ only in the protocol that the simulated line speaks.
class PvyrModules : public SimLineTest {
protected:
    PvyrModules() : SimLineTest(sim::Protocol::Pvyr) {}
};

class ModbusModules : public SimLineTest {
protected:
    ModbusModules() : SimLineTest(sim::Protocol::Modbus) {}
    // Starts the line in Modbus and sets the fields that the program would otherwise learn from
    // identification: family, firmware, modification code 0x16 and address 1.
    void Begin(const sim::MeterState &s, qint32 family)
    {
        Start(s, TFrm_IrDA_Cfg::ProtocolModbus);
        Frm_HM_Log->DeviceFamily = family;
        Frm_HM_Log->FwVersion = s.identity.fwVersion;
        Frm_HM_Log->ModCode = 0x16;
        Frm_HM_Log->MeterAddr = 1;
    }
    // The tests move the meter address, so it is put back to 1 before the base fixture tears down.
    void TearDown() override
    {
        Frm_HM_Log->MeterAddr = 1;
        SimLineTest::TearDown();
    }
};

} // namespace

// A device-type read comes first, so that the program knows the meter's modification code before
// the interface menu item runs.
TEST_F(PvyrModules, MenuReadsTheRecordWhichASessionWritesAndAReadGivesBack)
{
    Start(sim::MeterState::Of(sim::Family::Mc), TFrm_IrDA_Cfg::ProtocolPVYR);
    line.WithState([](sim::MeterState &s) { s.identity.fwVersion = 0x799; });
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    Click(Frm_HM_Log->Btn_ReadDevType);
    ASSERT_TRUE(Shows(Done));
    ASSERT_EQ(Frm_HM_Log->ModCode, 10);   // an M-Bus module

    // The menu's read chain fills the window; it closes once the chain has ended.
    line.ClearRecords();
    ShowExchangeStatus("-");
    // trigger() opens the window modally and returns only when it closes. The timer checks every
    // 10 ms and closes the window with Cancel once the read chain is idle and reports Done, or
    // after 8 s, so the test cannot hang.
    QTimer closer;
    const auto deadline = std::chrono::steady_clock::now() + 8s;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const bool ended = Frm_HM_Log->RequestKind == ReqIdle && Panel0() == Done;
        if (e->isVisible() && (ended || std::chrono::steady_clock::now() > deadline))
            e->SetModalResult(tk::mrCancel);
    });
    closer.start(10);
    Frm_HM_Log->ItemIntCfg->trigger();
    closer.stop();
    // The menu's chain reads the record with exactly one request.
    EXPECT_EQ(Commands(line.Requests(), 3), (std::vector<std::uint8_t>{0x1B}));
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
    EXPECT_EQ(e->SpEdit_PrimAddr->value(), 1);
    EXPECT_EQ(e->CmBox_BaudRate->currentText(), "2400");
    EXPECT_TRUE(e->ChBox_Vh->isChecked());
    EXPECT_FALSE(e->ChBox_M->isChecked());
    EXPECT_FALSE(e->ChBox_dT->isChecked());

    // New values in every field before the write, so that the read-back below can only show what
    // the meter stored.
    e->SpEdit_PrimAddr->setValue(5);
    e->CmBox_BaudRate->setCurrentIndex(3);
    e->CmBox_Parity->setCurrentIndex(1);
    e->CmBox_StopBits->setCurrentIndex(1);
    for (QCheckBox *box : {e->ChBox_dT, e->ChBox_Qly, e->ChBox_Tout, e->ChBox_VP2})
        box->setChecked(true);
    for (QCheckBox *box : {e->ChBox_Vh, e->ChBox_VP1})
        box->setChecked(false);
    line.ClearRecords();
    WriteWithPassword(e->Btn_WriteExInt);
    ASSERT_TRUE(Shows(SessionClosed)) << Panel0().toStdString();
    // The write in the session goes out as three requests; the middle one carries the same command
    // byte that the newer meter's direct write uses.
    EXPECT_EQ(Commands(line.Requests(), 3), (std::vector<std::uint8_t>{0x40, 0x2B, 0x40}));
    EXPECT_EQ(line.State().address, 5);
    EXPECT_EQ(line.State().mbus.baudCode, 0xBD);

    // Read back over other values: the window shows what it wrote.
    e->SpEdit_PrimAddr->setValue(9);
    e->CmBox_BaudRate->setCurrentIndex(0);
    e->CmBox_Parity->setCurrentIndex(0);
    e->CmBox_StopBits->setCurrentIndex(0);
    for (QCheckBox *box : {e->ChBox_dT, e->ChBox_Qly, e->ChBox_Tout, e->ChBox_VP2})
        box->setChecked(false);
    Click(e->Btn_ReadExInt);
    ASSERT_TRUE(Shows(Done));
    EXPECT_EQ(e->SpEdit_PrimAddr->value(), 5);
    EXPECT_EQ(e->CmBox_BaudRate->currentText(), "9600");
    EXPECT_EQ(e->CmBox_Parity->currentText(), "чет");
    EXPECT_EQ(e->CmBox_StopBits->currentText(), "2");
    for (QCheckBox *box : {e->ChBox_dT, e->ChBox_Qly, e->ChBox_Tout, e->ChBox_VP2, e->ChBox_Q})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    for (QCheckBox *box : {e->ChBox_Vh, e->ChBox_VP1, e->ChBox_M})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
}

// A newer firmware number with the Modbus module's modification code makes the write a single
// request, with no password session.
TEST_F(PvyrModules, NewerMeterTakesTheModbusLineDirectly)
{
    Start(ModbusModuleMeter(sim::Family::Mc, 0x903), TFrm_IrDA_Cfg::ProtocolPVYR);
    Frm_HM_Log->FwVersion = 0x903;
    Frm_HM_Log->ModCode = 0x16;
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    Click(b->Btn_ReadExInt);
    ASSERT_TRUE(Shows(Done));
    EXPECT_EQ(ModbusLineShown(), (std::array<int, 4>{1, 3, 0, 0}));

    SetModbusLine(17, 2, 2, 1);
    line.ClearRecords();
    Click(b->Btn_WriteExInt);
    ASSERT_TRUE(Shows(Done));
    EXPECT_EQ(Commands(line.Requests(), 3), (std::vector<std::uint8_t>{0x2B}));
    const sim::MeterState s = line.State();
    EXPECT_EQ(s.address, 17);
    // In every case shown in this file, register 0x0301 holds the baud index that was set.
    EXPECT_EQ(s.modbus.held.at(0x0301), 2);
    EXPECT_EQ(s.modbus.held.at(0x0302), 0x0202);

    SetModbusLine(1, 0, 0, 0);
    Click(b->Btn_ReadExInt);
    ASSERT_TRUE(Shows(Done));
    EXPECT_EQ(ModbusLineShown(), (std::array<int, 4>{17, 2, 2, 1}));
}

// An older firmware over Modbus writes in a password session of three requests. After the write,
// the program talks to the meter at its new address.
TEST_F(ModbusModules, OlderMeterWritesInASessionAndAnswersAtItsNewAddress)
{
    Begin(ModbusModuleMeter(sim::Family::Mc, 0x799), FamilyMc);
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    Click(b->Btn_ReadExInt);
    ASSERT_TRUE(Shows(ReadDone));
    EXPECT_EQ(ModbusLineShown(), (std::array<int, 4>{1, 3, 0, 0}));

    SetModbusLine(17, 1, 1, 1);
    line.ClearRecords();
    WriteWithPassword(b->Btn_WriteExInt);
    ASSERT_TRUE(Shows(SessionClosed)) << Panel0().toStdString();
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].bytes, Hex("01 10 03 00 00 03 06 00 11 00 01 03 02 C5 36"));
    // The first byte of the closing request is the meter address, so the value 17 shows that the
    // session closed at the new address.
    EXPECT_EQ(requests[2].bytes[0], 17) << "the session closes at the new address";
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 17);

    SetModbusLine(1, 0, 0, 0);
    Click(b->Btn_ReadExInt);
    ASSERT_TRUE(Shows(ReadDone));
    EXPECT_EQ(ModbusLineShown(), (std::array<int, 4>{17, 1, 1, 1}));
}

TEST_F(ModbusModules, NewerMetersOfBothFamiliesWriteWithoutASession)
{
    // A Us meter at address 2 beside the Mc meter at 1; family 1's firmware numbers lie below
    // 0x519, and its write still carries three registers.
    Begin(ModbusModuleMeter(sim::Family::Mc, 0x903), FamilyMc);
    // A second meter, of the Us family, is added at address 2 on the same line, so both families
    // are written through the same Modbus window.
    sim::MeterState usState = ModbusModuleMeter(sim::Family::Us, 0x111);
    usState.address = 2;
    sim::SimMeter &us = line.AddMeter(usState);
    const struct {
        sim::SimMeter *meter;
        qint32 family, fw, address;
    } cases[] = {{&line.Meter(), FamilyMc, 0x903, 1}, {&us, FamilyUs, 0x111, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        Frm_HM_Log->DeviceFamily = c.family;
        Frm_HM_Log->FwVersion = c.fw;
        Frm_HM_Log->MeterAddr = c.address;
        // Adding 20 gives new addresses 21 and 22, which differ from both current ones, so an
        // address that did not move fails the check.
        SetModbusLine(c.address + 20, 0, 2, 1);
        line.ClearRecords();
        Click(Frm_ModBus_Cfg->Btn_WriteExInt);
        ASSERT_TRUE(Shows(Done)) << Panel0().toStdString();
        ASSERT_EQ(line.RequestCount(), 1u);
        EXPECT_EQ(Frm_HM_Log->MeterAddr, c.address + 20);
        const sim::MeterState s = c.meter->State();
        EXPECT_EQ(s.address, c.address + 20);
        EXPECT_EQ(s.modbus.held.at(0x0301), 0);
        EXPECT_EQ(s.modbus.held.at(0x0302), 0x0202);
        // A direct write never opens a session on the meter.
        EXPECT_FALSE(s.session.open);
    }
}

// A broadcast write reaches both meters, which take the baud and parity registers. Register 0x0300
// is never written, so neither address moves, and the program keeps the broadcast address as its
// meter address.
TEST_F(ModbusModules, BroadcastSetsEveryLineAndMovesNoAddress)
{
    Begin(ModbusModuleMeter(sim::Family::Mc, 0x903), FamilyMc);
    sim::SimMeter &second = line.AddMeter([] {
        sim::MeterState s = ModbusModuleMeter(sim::Family::Mc, 0x903);
        s.address = 7;
        return s;
    }());
    Frm_HM_Log->MeterAddr = BroadcastAddress;
    SetModbusLine(30, 2, 1, 0);
    Click(Frm_ModBus_Cfg->Btn_WriteExInt);
    // A broadcast has no answer to wait for, so a status of its own is awaited, for at most 4000
    // ms.
    ASSERT_TRUE(Shows(QStringLiteral("Широковещательная команда записи успешно передана."), 4000))
        << Panel0().toStdString();
    for (const sim::MeterState &s : {line.State(), second.State()}) {
        EXPECT_EQ(s.modbus.held.at(0x0301), 2);
        EXPECT_EQ(s.modbus.held.at(0x0302), 0x0301);
        EXPECT_EQ(s.modbus.held.count(0x0300), 0u);
    }
    EXPECT_EQ(line.State().address, 1);
    EXPECT_EQ(second.State().address, 7);
    EXPECT_EQ(Frm_HM_Log->MeterAddr, BroadcastAddress);
}
