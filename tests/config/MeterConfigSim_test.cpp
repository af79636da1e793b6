// The meter-configuration and sensor windows against the simulated meter: the opening chain of
// parameters then devices, parameters and devices written in a session and read back, the
// checks of the device rows before the password, limits outside the spins' ranges read and
// written back unchanged, and the sensors and initial totals written and read back without a
// session.
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include "Colors.h"
#include "Convert.h"
#include "Dialogs.h"
#include "RequestStart.h"
#include "SimLine.h"
#include "TestWindows.h"

using namespace enginetest;

namespace {

// Status texts compared exactly with panel 0: Ok after reads and sessionless writes, Closed after
// writes in a password session, NoRequest for refusals.
const QString Ok = QStringLiteral("Обмен успешно завершен.");
const QString Closed = QStringLiteral("Парольная сессия успешно закрыта.");
const QString NoRequest = QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно");

// Runs the windows against a simulated meter on the Pvyr protocol, collecting every message box
// shown.
class ConfigSim : public SimLineTest {
protected:
    ConfigSim() : SimLineTest(sim::Protocol::Pvyr) {}
    // Builds the meter state for the family with the given firmware and starts the line. It
    // mirrors family and firmware into Frm_HM_Log so the windows choose requests for the same
    // meter; Us maps to FamilyUs, any other family to FamilyMc.
    void Begin(sim::Family family, std::uint16_t fw)
    {
        sim::MeterState s = sim::MeterState::Of(family);
        s.identity.fwVersion = fw;
        Start(s, TFrm_IrDA_Cfg::ProtocolPVYR);
        Frm_HM_Log->DeviceFamily = family == sim::Family::Us ? FamilyUs : FamilyMc;
        Frm_HM_Log->FwVersion = fw;
        // Each message box text is stored in boxes and answered OK, so no box waits for a user.
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            boxes.push_back(r.text);
            return int(tk::mrOk);
        });
    }
    void TearDown() override
    {
        // The hook captures this, so it is removed before base teardown and no later box writes
        // into a finished fixture.
        tk::SetMessageHook(nullptr);
        SimLineTest::TearDown();
    }
    // Waits up to 8000 ms for panel 0 to show exactly the given text.
    static bool Shows(const QString &text) { return WaitUntil([&] { return Panel0() == text; }, 8000); }
    static void Write(QAbstractButton *button)
    {
        // The prompt gets the password text set here and is answered OK; the test then expects
        // that it was shown.
        auto shown = testwin::AnswerPassword(tk::mrOk, [] { Frm_Password->PswText = "8627"; });
        button->click();
        EXPECT_TRUE(*shown);
    }
    std::vector<QString> boxes;
};

} // namespace

TEST_F(ConfigSim, OpeningReadsParametersThenDevices)
{
    Begin(sim::Family::Mc, 0x901);
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    StartReadChain(ReadSelDeviceParams);
    ASSERT_TRUE(WaitUntil([] { return Frm_HM_Log->RequestKind == ReqIdle && Panel0() == Ok; }, 6000)) << Panel0().toStdString();
    const auto requests = line.Requests();
    // The opening chain makes exactly two requests, parameters first and devices second.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bytes, Hex("5A00050243"));
    EXPECT_EQ(requests[1].bytes, Hex("5A00051CC1"));
    EXPECT_DOUBLE_EQ(c->FlSpEdit_FlowMin->value(), 0.008);
    // Channel 1 at mode 4 enables its device fields, while channel 2 at mode 0 disables its weight
    // list.
    EXPECT_EQ(c->CmBox_Pulses1Mode->currentIndex(), 4);
    EXPECT_EQ(c->CmBox_P1Value->currentText(), "10 л");
    EXPECT_TRUE(c->Edit_SerialP1->isEnabled());
    EXPECT_EQ(c->CmBox_Pulses2Mode->currentIndex(), 0);
    EXPECT_FALSE(c->CmBox_P2Value->isEnabled());
    EXPECT_EQ(c->Edit_SerialP1->text(), "11223344");
    EXPECT_EQ(c->Edit_ManP1->text(), "AAA");
    EXPECT_DOUBLE_EQ(c->SpEdit_InitP1->value(), 10.0);
    EXPECT_EQ(c->CmBox_TypeP2->currentIndex(), 1);
}

TEST_F(ConfigSim, ParametersAndDevicesWrittenInASessionAndReadBack)
{
    Begin(sim::Family::Mc, 0x1501);
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    c->FlSpEdit_FlowMin->setValue(0.005);
    c->FlSpEdit_FlowMax->setValue(4.0);
    c->SpEdit_TInMin->setValue(10);
    c->CmBox_ReportData->setCurrentIndex(30);
    c->CmBox_AverageT->setCurrentIndex(0);
    c->PM_Set(9, 1);
    c->PW_Set(10000, 1);
    c->PM_Set(2, 2);
    c->PW_Set(1000, 2);
    c->CmBox_DevType->setCurrentIndex(1);
    c->CmBox_EnergyDim->setCurrentIndex(2);
    Write(c->Btn_WriteDevParam);
    ASSERT_TRUE(Shows(Closed)) << Panel0().toStdString();
    auto requests = line.Requests();
    // A session write makes three requests, the second of 27 bytes.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].bytes.size(), 27u);
    // Each request comes at least 500 ms after the previous one, the pacing of the session.
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(requests[i].at - requests[i - 1].at, std::chrono::milliseconds(500));

    // The entries are not in sent form: a short serial, a lower-case maker code and a ten-digit
    // serial.
    c->Edit_SerialP1->setText("12345");
    c->Edit_ManP1->setText("ab");
    c->CmBox_TypeP1->setCurrentIndex(1);
    c->SpEdit_InitP1->setValue(123.456);
    c->Edit_SerialP2->setText("1234567890");
    c->Edit_ManP2->setText("---");
    c->CmBox_TypeP2->setCurrentIndex(2);
    c->SpEdit_InitP2->setValue(0);
    line.ClearRecords();
    Write(c->Btn_WriteExDevParam);
    // After the write the fields show what was sent: "12345" becomes "00012345", "ab" becomes
    // "@AB", and "1234567890" keeps its first eight digits.
    EXPECT_EQ(c->Edit_SerialP1->text(), "00012345") << "shown as sent";
    EXPECT_EQ(c->Edit_ManP1->text(), "@AB");
    EXPECT_EQ(c->Edit_SerialP2->text(), "12345678");
    ASSERT_TRUE(Shows(Closed)) << Panel0().toStdString();
    // Compares the first 32 bytes of the device record. 3*32-1 = 95 characters: two digits and a
    // separator per byte, with no separator after the last.
    EXPECT_EQ(sim::HexText(line.State().settings.pulseDevices).substr(0, 3 * 32 - 1),
              "00 01 23 45 00 22 06 00 00 01 E2 40 00 00 00 00 12 34 56 78 00 00 07 00 00 00 00 00 00 00 00 00");

    // Read back over controls put back to their defaults.
    c->ResetParams();
    for (QLineEdit *e : {c->Edit_SerialP1, c->Edit_ManP1, c->Edit_SerialP2, c->Edit_ManP2})
        e->clear();
    // The same chain as at opening, now reading back what was written.
    StartReadChain(ReadSelDeviceParams);
    ASSERT_TRUE(WaitUntil([] { return Frm_HM_Log->RequestKind == ReqIdle && Panel0() == Ok; }, 6000)) << Panel0().toStdString();
    EXPECT_DOUBLE_EQ(c->FlSpEdit_FlowMin->value(), 0.005);
    EXPECT_DOUBLE_EQ(c->FlSpEdit_FlowMax->value(), 4.0);
    EXPECT_EQ(c->SpEdit_TInMin->value(), 10);
    EXPECT_EQ(c->CmBox_ReportData->currentIndex(), 30);
    EXPECT_EQ(c->CmBox_AverageT->currentIndex(), 0);
    EXPECT_EQ(c->CmBox_Pulses1Mode->currentText(), "Имп. выход M");
    EXPECT_EQ(c->CmBox_P1Value->currentText(), "1 т");
    EXPECT_EQ(c->CmBox_Pulses2Mode->currentText(), "Имп. вход");
    EXPECT_EQ(c->CmBox_P2Value->currentText(), "100 л");
    EXPECT_EQ(c->CmBox_DevType->currentIndex(), 1);
    EXPECT_EQ(c->CmBox_EnergyDim->currentIndex(), 2);
    EXPECT_EQ(c->Edit_SerialP1->text(), "00012345");
    EXPECT_EQ(c->Edit_ManP1->text(), "@AB");
    EXPECT_EQ(c->CmBox_TypeP1->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(c->SpEdit_InitP1->value(), 123.456);
    EXPECT_EQ(c->Edit_ManP2->text(), "---");
}

TEST_F(ConfigSim, LimitsOutsideTheSpinRangesGoBackAsRead)
{
    // Flow limits 0.3 and 60 m3/h, inlet 5 and 200, outlet 70 and 120 degrees: all but the last
    // outside what the user may type. Channel 2 is off with the weight its list shows first.
    const std::string parameters = "01 2C EA 60 05 C8 46 78 00 01 02 00 00 64 00 0A 04";
    Begin(sim::Family::Mc, 0x901);
    // The meter's parameters are set before the read, so the window gets exactly these bytes.
    line.WithState([&](sim::MeterState &s) { s.settings.parameters = sim::Hex(parameters); });
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    c->Btn_ReadDevParam->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_DOUBLE_EQ(c->FlSpEdit_FlowMin->value(), 0.3);
    EXPECT_DOUBLE_EQ(c->FlSpEdit_FlowMax->value(), 60.0);
    EXPECT_EQ(c->SpEdit_TInMin->value(), 5);
    EXPECT_EQ(c->SpEdit_TInMax->value(), 200);
    EXPECT_EQ(c->SpEdit_TOutMin->value(), 70);
    // The five out-of-range values show in highlight 0xFFB7FF, and the in-range outlet maximum
    // does not.
    for (QWidget *w : std::initializer_list<QWidget *>{c->FlSpEdit_FlowMin, c->FlSpEdit_FlowMax, c->SpEdit_TInMin,
                                                       c->SpEdit_TInMax, c->SpEdit_TOutMin})
        EXPECT_EQ(tk::Color(w), 0xFFB7FFu) << w->objectName().toStdString();
    EXPECT_NE(tk::Color(c->SpEdit_TOutMax), 0xFFB7FFu);

    line.ClearRecords();
    Write(c->Btn_WriteDevParam);
    ASSERT_TRUE(Shows(Closed)) << Panel0().toStdString();
    // The written record matches the read one over its length, so out-of-range values went back
    // unchanged.
    EXPECT_EQ(sim::HexText(line.State().settings.parameters).substr(0, parameters.size()), parameters);

    // A later read within the ranges takes the highlight and the widened ranges away.
    line.WithState([](sim::MeterState &s) { s.settings.parameters = sim::Hex("00 08 0D AC 1E 78 14 78"); });
    c->Btn_ReadDevParam->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_EQ(c->SpEdit_TInMax->value(), 120);
    // The in-range read brings the maxima back to 150 and 0.2.
    EXPECT_EQ(c->SpEdit_TInMax->maximum(), 150);
    EXPECT_DOUBLE_EQ(c->FlSpEdit_FlowMin->maximum(), 0.2);
    EXPECT_NE(tk::Color(c->SpEdit_TInMin), 0xFFB7FFu);
}

TEST_F(ConfigSim, DeviceRowsAreCheckedBeforeThePassword)
{
    Begin(sim::Family::Mc, 0x901);
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    c->Edit_SerialP1->setText("1");
    c->Edit_ManP1->setText("ABC");
    c->Edit_SerialP2->setText("2");
    c->Edit_ManP2->setText("A1");
    // The prompt would be cancelled, but the checks below expect it never to appear.
    auto shown = testwin::AnswerPassword(tk::mrCancel);
    c->Btn_WriteExDevParam->click();
    // Maker code "A1" is rejected with exactly one message box, before any password.
    EXPECT_EQ(boxes, std::vector<QString>{"Неверный код производителя."});
    c->Edit_ManP2->setText("XYZ");
    c->Edit_SerialP2->setText("12a");
    // The handler is called directly so EXPECT_THROW can catch the conversion error from serial
    // "12a".
    EXPECT_THROW(c->Btn_WriteExDevParamClick(), tk::EConvertError);
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
    c->Edit_SerialP2->setText("1");
    for (QPushButton *b : {c->Btn_WriteExDevParam, c->Btn_ReadExDevParam}) {
        // Panel 0 is reset before each click so each refusal text must be written anew.
        Frm_HM_Log->StatusBar->SetPanelText(0, "-");
        b->click();
        EXPECT_EQ(Panel0(), NoRequest);
    }
    // None of these failures asked the password, armed the step timer or put a request on the
    // line.
    EXPECT_FALSE(*shown);
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_EQ(line.RequestCount(), 0u);
}

// The initial values exist in the factory and the maker's service editions; both run it.
class SensorSim : public ConfigSim, public ::testing::WithParamInterface<int> {};

// Each edition runs the whole test once.
INSTANTIATE_TEST_SUITE_P(Editions, SensorSim, ::testing::Values(int(EditionFactory), int(EditionMakerService)));

TEST_P(SensorSim, SensorsAndTotalsWrittenAndReadBack)
{
    Begin(sim::Family::Mc, 0x901);
    // The edition decides whether initial values exist, so it is set before any click.
    Frm_HM_Log->EditionCode = GetParam();
    TFrm_SnsCfg *s = Frm_SnsCfg;
    // Usable once a meter has answered its identification.
    s->Btn_ReadSnsConfig->setEnabled(true);
    s->Btn_WriteSnsConfig->setEnabled(true);
    // Widens the flow range so 17.0246 fits the spin.
    s->SetFlowRateRange(3.0, 100.0);
    s->SetInitialValuesVisible(true);
    s->SpEdit_FlowRate->setValue(17.0246);
    s->SpEdit_Pressure->setValue(16);
    s->CmBox_RTD_Type->setCurrentIndex(2);
    s->CmBox_R_RTD->setCurrentIndex(0);
    s->SpEdit_RwireH->setValue(0.5);
    s->SpEdit_RwireC->setValue(1.25);
    s->CmBox_FlowNom->setCurrentIndex(1);
    s->Btn_WriteSnsConfig->click();
    // The sensor write needs no session, so it ends with Ok, not Closed.
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_EQ(sim::HexText(line.State().settings.sensors), "00 00 42 81 10 02 00 00 01 F4 00 00 00 32 00 00 00 7D 0F");

    s->Edit_QBeg->setText("1.15");
    // A decimal comma is accepted as well as a point.
    s->Edit_VBeg->setText("1,23456");
    s->Edit_MBeg->setText("7");
    s->Edit_RunTime->setText("100");
    s->Edit_ErRunTime->setText("2");
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    s->Btn_SetBeg->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_EQ(sim::HexText(line.State().settings.initialValues), "00 00 2C EC 00 00 04 D2 00 00 1B 58 00 64 00 02");
    // 65536 is refused with EConvertError, while 100 was accepted above.
    s->Edit_RunTime->setText("65536");
    EXPECT_THROW(s->Btn_SetBegClick(), tk::EConvertError);

    // A value outside its range comes back as it is, highlighted; the rest in their default colour.
    line.WithState([](sim::MeterState &m) { m.settings.sensors = sim::Hex("0000427C 00 04 00000064 0000041A 00000000 05"); });
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    s->Btn_ReadSnsConfig->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    const std::uint32_t highlight = 0xFFB7FF;
    EXPECT_DOUBLE_EQ(s->SpEdit_RwireH->value(), 10.5);
    EXPECT_EQ(tk::Color(s->SpEdit_RwireH), highlight);
    EXPECT_EQ(s->SpEdit_Pressure->value(), 0);
    EXPECT_EQ(tk::Color(s->SpEdit_Pressure), highlight);
    EXPECT_EQ(tk::Color(s->CmBox_RTD_Type), highlight);
    EXPECT_EQ(s->CmBox_RTD_Type->currentIndex(), 0) << "a characteristic without an item";
    EXPECT_EQ(s->CmBox_R_RTD->currentIndex(), 1);
    EXPECT_EQ(tk::Color(s->CmBox_R_RTD), highlight);
    EXPECT_EQ(tk::Color(s->CmBox_FlowNom), highlight);
    EXPECT_NE(tk::Color(s->SpEdit_FlowRate), highlight);
    EXPECT_NE(tk::Color(s->SpEdit_RwireC), highlight);
    // The written 17.0246 comes back as 17.02 and unhighlighted.
    EXPECT_DOUBLE_EQ(s->SpEdit_FlowRate->value(), 17.02) << "a decoded selection keeps the pulse value";
}
