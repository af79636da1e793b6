// Modbus against the simulated meter: the identification read of each register-map generation,
// the current, last-hour and last-day values, the protected parameter write with its pauses, the
// meter's refusals ending the chain, a broadcast write that no meter answers, and a bus-wide run
// that ends although its answered steps are not taken further.
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include "Application.h"
#include "BroadcastSet.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "Other.h"
#include "Password.h"
#include "Remote.h"
#include "RequestStart.h"
#include "SimLine.h"

using namespace enginetest;

namespace {

// Fixture that drives each test against the simulated meter line in Modbus mode.
class ModbusSim : public SimLineTest {
protected:
    ModbusSim() : SimLineTest(sim::Protocol::Modbus) {}
    // After the base start, sets a 300 ms send pause and meter address 1 for every test using this
    // fixture.
    void Start(const sim::MeterState &state)
    {
        SimLineTest::Start(state, TFrm_IrDA_Cfg::ProtocolModbus);
        Frm_HM_Log->ModbusSendTO = 300;
        Frm_HM_Log->MeterAddr = 1;
    }
    static bool PanelIs(const char *text) { return Panel0() == QString::fromUtf8(text); }
};

// One register-map generation: the family, firmware and type word fed to the simulated meter, the
// five identification lines expected, the serial panel, and the firmware word kept after decoding.
struct IdentCase {
    const char *name;
    sim::Family family;
    std::uint16_t fw, type;
    qint32 fwAfter;
    const char *lines[5];
    const char *serialPanel;
};

// Prints each case by its name alone in test output.
void PrintTo(const IdentCase &c, std::ostream *os) { *os << c.name; }

class ModbusIdent : public ModbusSim, public ::testing::WithParamInterface<IdentCase> {};

TEST_P(ModbusIdent, FillsTheLinesOfItsMap)
{
    const IdentCase &c = GetParam();
    sim::MeterState state = sim::MeterState::Of(c.family);
    state.identity.fwVersion = c.fw;
    state.identity.typeWord = c.type;
    state.identity.qn = 15;
    Start(state);
    Frm_HM_Log->Btn_ReadDevType->click();
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен"); }, ExchangeLimit)) << Panel0().toStdString();
    TFrm_HM_Log *m = Frm_HM_Log;
    QLabel *labels[] = {m->Lbl_DevType, m->Lbl_DevType1, m->Lbl_DevType2, m->Lbl_DevType3, m->Lbl_DevType4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(labels[i]->text(), QString::fromUtf8(c.lines[i])) << "line " << i;
    EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), c.serialPanel);
    EXPECT_EQ(m->FwVersion, c.fwAfter);
    EXPECT_EQ(m->DeviceFamily, c.family == sim::Family::Us ? FamilyUs : FamilyMc);
    EXPECT_TRUE(m->ItemHMcfg->isEnabled());
    EXPECT_LE(m->MbRegCount, 0);
    // Identification is a single read of 18 registers from register 0: 01 03 0000 0012 followed by
    // its checksum C5C7.
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, Hex("010300000012C5C7"));
}

INSTANTIATE_TEST_SUITE_P(
    Maps, ModbusIdent,
    ::testing::Values(
        IdentCase{"Map901", sim::Family::Mc, 0x901, 0x1010, 0x901,
                  {"Теплосчетчик: ZKP-T", "Версия ПО: 01.02", "Зав. номер: 123 45678", "", "Интерфейс: RS-485"},
                  "123 45678"},
        IdentCase{"Map901Us", sim::Family::Us, 0x101, 0x2020, 0x101,
                  {"Теплосчетчик: ЦРН", "Версия ПО: 01.02", "Зав. номер: 123 45678", "", "Интерфейс: RS-485"},
                  "123 45678"},
        IdentCase{"MapEd2", sim::Family::Mc, 0x1601, 0x1412, 0x1601,
                  {"Теплосчетчик: ZKP-T-15/1.5-С", "Версия ПО: 01.02.16.01.A05", "Зав. номер: 123 45678",
                   "Код производителя: ZKP  Тип: \"обратный\"  DN: 15  Qn: 1.5 куб.м/ч", "Интерфейс: RS-485"},
                  "123 45678"},
        IdentCase{"Map521", sim::Family::Mc, 0x600, 0x1020, 0x600,
                  {"Теплосчетчик: \"Велтар\"", "Версия ПО: 01.02.06.00.V1   ",
                   "Зав. номер: 123 45678   Номер ЭБ: 2510000000012345", "", ""},
                  "123 45678"},
        IdentCase{"Map519", sim::Family::Mc, 0x519, 0x1030, 0x519,
                  {"Теплосчетчик: \"Велтар - NB-Fi\"", "Версия ПО: 01.02.05.19",
                   "Зав. номер: 123 45678   Номер ЭБ: 2510000000012345", "Код производителя: ZKP  DN: 15", ""},
                  "123 45678"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModbusSim, CurrentLastHourAndLastDayValues)
{
    sim::MeterState state = sim::MeterState::Of(sim::Family::Mc);
    state.modbus.lastHour.energy = 1111;
    state.modbus.lastDay.energy = 2222;
    Start(state);
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_ExtInt *w = Frm_ExtInt;
    m->DeviceFamily = FamilyMc;
    m->FwVersion = 0x901;

    // The current values carry the meter's running clock, set just before.
    line.WithState([](sim::MeterState &s) { s.clock.Set(1700000000); });
    // Reads the current values with the default choice of value set.
    w->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен"); }, ExchangeLimit)) << Panel0().toStdString();
    const std::pair<QLabel *, const char *> current[] = {
        {w->Pnl_Time, "14.11.2023 22:13:20"}, {w->Pnl_Q, "  123.4567"}, {w->Pnl_V, "  45.678"},
        {w->Pnl_M, "  45.123"}, {w->Pnl_Thot, "  70.50"}, {w->Pnl_Tcool, "  45.20"}, {w->Pnl_dT, "  25.30"},
        {w->Pnl_Magnet, "Нет"}, {w->Pnl_Pulses1, "  1.500"}, {w->Pnl_Pulses2, "  2.500"}, {w->Lbl_Q, "Q, Гкал"}};
    for (const auto &[panel, text] : current)
        EXPECT_EQ(panel->text(), QString::fromUtf8(text)) << panel->objectName().toStdString();

    // Reset before each read so the wait below cannot pass on the previous exchange's text.
    m->StatusBar->SetPanelText(0, QStringLiteral("-"));
    w->RdBtn_LastHourValue->setChecked(true);
    w->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен"); }, ExchangeLimit)) << Panel0().toStdString();
    // Last-hour energy 1111 from the simulator state shows with four decimals as 0.1111.
    EXPECT_EQ(w->Pnl_Q->text(), "  0.1111");
    EXPECT_EQ(w->Pnl_Magnet->text(), "") << "the last hour has no error word";

    // An older meter: the last day in its own layout, the volume in ten-thousandths.
    m->FwVersion = 0x519;
    line.WithState([](sim::MeterState &s) { s.identity.fwVersion = 0x519; });
    m->StatusBar->SetPanelText(0, QStringLiteral("-"));
    w->RdBtn_LastDayValue->setChecked(true);
    w->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен"); }, ExchangeLimit)) << Panel0().toStdString();
    EXPECT_EQ(w->Pnl_Q->text(), "  0.2222");
    EXPECT_EQ(w->Pnl_V->text(), "  4.5678");
    EXPECT_EQ(w->Pnl_Time->text(), "14.11.2023 22:13:20");

    // Three reads: the current values from 0x1000 with 22 (0x16) registers, then last hour and
    // last day. Byte 2 of each request, the high byte of its start address, tells them apart.
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].bytes, Hex("010310000016C0C4"));
    EXPECT_EQ(requests[1].bytes.at(2), 0x11);
    EXPECT_EQ(requests[2].bytes.at(2), 0x12);
}

// A frame typed in the terminal is answered on its own terms, not by the registers the last
// read of another window asked for.
TEST_F(ModbusSim, ATypedReadIsJudgedByItsOwnRegisters)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    TFrm_HM_Log *m = Frm_HM_Log;
    m->DeviceFamily = FamilyMc;
    m->FwVersion = 0x901;
    // A current-value read first leaves the last request at 0x1000 with 22 registers, which the
    // typed frame must not be judged by.
    Frm_ExtInt->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен"); }, ExchangeLimit)) << Panel0().toStdString();

    Frm_IrDA_Cfg->RdBtn_ModBus->setChecked(true);
    m->StatusBar->SetPanelText(0, QStringLiteral("-"));
    // The typed frame has no checksum, and it reaches the line with C5C7 appended. It is the same
    // 18-register identification read, so its answer fills the identification lines.
    Frm_Remote->CmBox_Send->setEditText(QStringLiteral("010300000012"));
    Frm_Remote->Btn_Send->click();
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен"); }, ExchangeLimit)) << Panel0().toStdString();
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: ZKP-T");
    EXPECT_EQ(line.Requests().back().bytes, Hex("010300000012C5C7"));
}

TEST_F(ModbusSim, AnswerInPiecesIsTakenWholeAndABadChecksumKeepsItsText)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    // The next answer arrives split in pieces, and the decoder must still take it as one frame.
    line.Faults().Next(sim::Fault::Split, 300);
    Frm_HM_Log->Btn_ReadDevType->click();
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен"); }, ExchangeLimit)) << Panel0().toStdString();
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), "Теплосчетчик: ZKP-T");

    line.Faults().Next(sim::Fault::WrongChecksum);
    Frm_HM_Log->Lbl_DevType->clear();
    Frm_HM_Log->Btn_ReadDevType->click();
    const char *crcText = "Извините, ошибка обмена. Ошибка контрольной суммы сообщения";
    ASSERT_TRUE(WaitUntil([&] { return PanelIs(crcText); }, ExchangeLimit)) << Panel0().toStdString();
    // The quiet line ends the exchange; its text stays.
    ASSERT_TRUE(WaitUntil([] { return !Frm_HM_Log->ExTOTimer->Enabled(); }, ExchangeLimit));
    EXPECT_EQ(Panel0(), QString::fromUtf8(crcText));
    // The bad frame is counted as answered but not decoded, so the first line keeps its waiting
    // text.
    EXPECT_EQ(Frm_HM_Log->AnswerDone, 1);
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), "Ожидание ответа теплосчетчика ...");
}

// The meter-configuration window as the user leaves it before a write.
void FillMeterConfig()
{
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    // Values chosen so the written registers can be traced: flows 0.012 and 3.501 become 12 and
    // 3501, and temperatures 35, 110, 25 and 100 become 3500, 11000, 2500 and 10000.
    c->FlSpEdit_FlowMin->setValue(0.012);
    c->FlSpEdit_FlowMax->setValue(3.501);
    c->SpEdit_TInMin->setValue(35);
    c->SpEdit_TInMax->setValue(110);
    c->SpEdit_TOutMin->setValue(25);
    c->SpEdit_TOutMax->setValue(100);
    c->CmBox_AverageT->setCurrentIndex(0);
    c->CmBox_DevType->setCurrentIndex(1);
    c->CmBox_Pulses1Mode->setCurrentIndex(4);
    c->CmBox_P1Value->clear();
    c->CmBox_P1Value->addItems({"1 л", "10 л", "100 л"});
    c->CmBox_P1Value->setCurrentIndex(0);
    c->CmBox_Pulses2Mode->setCurrentIndex(0);
}

TEST_F(ModbusSim, ProtectedWriteOpensWritesAndClosesWithItsPauses)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    FillMeterConfig();
    // Password 8627 goes out as register value 0x21B3 in the opening write: 01 10 2000 0002 04
    // 21B3 0001 plus the checksum 5075.
    Frm_Password->PswText = QStringLiteral("8627");
    StartPasswordChain(WriteStepDeviceParams, Frm_HM_Log->ModbusSendTO);
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Парольная сессия успешно закрыта."); }, ExchangeLimit)) << Panel0().toStdString();
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].bytes, Hex("0110200000020421B300015075"));
    // Each request must follow the previous one by at least the send pause less 10 ms, and by less
    // than the pause plus 500 ms.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(requests[i].at - requests[i - 1].at);
        EXPECT_GE(gap.count(), Frm_HM_Log->ModbusSendTO - 10) << "request " << i;
        EXPECT_LT(gap.count(), Frm_HM_Log->ModbusSendTO + 500) << "request " << i;
    }
    // The session ends closed, and exactly one write of twelve registers landed at 0x0100, in the
    // order of the configuration fields.
    const sim::MeterState s = line.State();
    EXPECT_FALSE(s.session.open);
    ASSERT_EQ(s.modbus.writes.size(), 1u);
    EXPECT_EQ(s.modbus.writes[0].first, 0x0100);
    EXPECT_EQ(s.modbus.writes[0].second,
              (std::vector<std::uint16_t>{12, 3501, 3500, 11000, 2500, 10000, 0, 12, 2, 10, 0, 100}));
}

TEST_F(ModbusSim, RefusalsEndTheChain)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    FillMeterConfig();
    // Password 1111 is refused at the opening, so only that one frame goes out and the exchange
    // timer ends stopped.
    Frm_Password->PswText = QStringLiteral("1111");
    StartPasswordChain(WriteStepDeviceParams, 50);
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Извините, ошибка обмена. Передан неверный пароль."); }, ExchangeLimit))
        << Panel0().toStdString();
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_EQ(line.RequestCount(), 1u);

    // A meter that takes the password but keeps no session refuses the write.
    line.Meter().WithHandlers([](sim::HandlerTables &t) {
        for (sim::ModbusBlock &b : t.modbus)
            if (b.function == 0x10 && b.first == 0x2000)
                b.handle = [](sim::MeterState &, const sim::modbus::Request &r) -> sim::Reply {
                    return sim::modbus::Frame(r.address, r.function, std::span(r.data).first(4));
                };
    });
    Frm_Password->PswText = QStringLiteral("8627");
    StartPasswordChain(WriteStepDeviceParams, 50);
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Извините, ошибка обмена. Парольная сессия не открыта."); }, ExchangeLimit))
        << Panel0().toStdString();
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    // Three frames go out, and the refused write stores nothing in the meter.
    EXPECT_EQ(line.RequestCount(), 3u);
    EXPECT_TRUE(line.State().modbus.writes.empty());
}

TEST_F(ModbusSim, BroadcastWriteGoesOutWholeUnanswered)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    FillMeterConfig();
    Frm_HM_Log->MeterAddr = BroadcastAddress;
    Frm_Password->PswText = QStringLiteral("8627");
    StartPasswordChain(WriteStepDeviceParams, 50);
    // While only the first frame is out, the broadcast success text must not show yet. It appears
    // once the whole chain has gone.
    ASSERT_TRUE(WaitUntil([this] { return line.RequestCount() == 1; }, ExchangeLimit));
    EXPECT_NE(Panel0(), "Широковещательная команда записи успешно передана.");
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Широковещательная команда записи успешно передана."); }, ExchangeLimit))
        << Panel0().toStdString();
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Byte 0 is the broadcast address 0xFF, and byte 2 is the high byte of each start address.
    EXPECT_EQ(requests[0].bytes.at(0), 0xFF);
    EXPECT_EQ(requests[1].bytes.at(2), 0x01) << "the write follows the opening";
    EXPECT_EQ(requests[2].bytes.at(2), 0x20) << "then the closing";
    const sim::MeterState s = line.State();
    EXPECT_FALSE(s.session.open);
    ASSERT_EQ(s.modbus.writes.size(), 1u) << "the meter carried the write out without answering";
    EXPECT_EQ(s.modbus.writes[0].first, 0x0100);
}

TEST_F(ModbusSim, BusWideRunEndsAfterAnAnsweredStep)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    Frm_HM_Log->MBusSendTO = 50;
    TFrm_BroadSet *run = Frm_BroadSet;
    // Primary addresses 1 to 1 with only RET_Set checked, so the run covers one meter.
    run->RdBtn_PrimAddr->setChecked(true);
    run->SpEdit_AddrSt->setValue(1);
    run->SpEdit_AddrFin->setValue(1);
    run->ChBox_RET_Set->setChecked(true);
    run->ChBox_PulsesSet->setChecked(false);
    run->Btn_Start->click();
    // The meter takes the clock and reads it back; the run ends with its report.
    ASSERT_TRUE(WaitUntil([] { return Frm_HM_Log->RequestKind == ReqIdle; }, ExchangeLimit)) << Panel0().toStdString();
    EXPECT_EQ(Panel0(), "Обмен успешно завершен. Все параметры всем счетчикам, в указаном диапазоне адресов, переданы.");
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
    // Two requests: the write stored at 0x1000 and the read that follows it.
    EXPECT_EQ(line.RequestCount(), 2u);
    ASSERT_EQ(line.State().modbus.writes.size(), 1u);
    EXPECT_EQ(line.State().modbus.writes[0].first, 0x1000);
}

} // namespace
