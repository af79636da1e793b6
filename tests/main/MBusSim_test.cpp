// The program against the simulated M-Bus meter: identification, current values, a clock write
// acknowledged step by step, and a clock write to the broadcast address that nobody answers.
#include "EngineFixture.h"
#include "SimLineFixture.h"

#include <QDate>
#include <QTimer>

#include "Application.h"
#include "Dialogs.h"
#include "EI_Config.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "Password.h"
#include "RTC.h"
#include "SimLine.h"

using namespace enginetest;

namespace {

// The same status texts as the answer tests, compared word for word.
const QString Ok = QStringLiteral("Обмен успешно завершен.");
const QString AllSent = QStringLiteral("Обмен успешно завершен. Все параметры переданы.");

class MBusSim : public SimLineTest {
protected:
    // The simulated meter on the line speaks M-Bus.
    MBusSim() : SimLineTest(sim::Protocol::MBus) {}
    // Starts the simulator and the program in M-Bus mode, with primary addressing at the meter's
    // address. MBusSendTO 100 shortens the ExTimer delay between acknowledged telegrams. The "-"
    // status keeps a WaitUntil from being met by an earlier text.
    void Start(const sim::MeterState &state)
    {
        SimLineTest::Start(state, TFrm_IrDA_Cfg::ProtocolMBus);
        Frm_HM_Log->MBusSendTO = 100;
        Frm_IrDA_Cfg->SpEdit_PrimAddr->setValue(state.address);
        Frm_IrDA_Cfg->RdBtn_PrimaryAddr->setChecked(true);
        Frm_HM_Log->MeterAddr = state.address;
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
    }
    // The C fields of the telegrams the simulator received, in order.
    std::vector<std::uint8_t> CFields() { return line.State().mbus.cFields; }
};

TEST_F(MBusSim, IdentificationFillsTheLinesAndUnlocksTheMenus)
{
    sim::MeterState state = sim::MeterState::Of(sim::Family::Mc);
    state.identity.fwVersion = 0x512;
    state.address = 7;
    Start(state);
    // Disabled first, so that only a decoded identification can enable it again.
    Frm_HM_Log->ItemHMcfg->setEnabled(false);
    Frm_HM_Log->Btn_ReadDevType->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Ok; }, 5000)) << Panel0().toStdString();
    TFrm_HM_Log *m = Frm_HM_Log;
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: ZKP-T");
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.05.12");
    EXPECT_EQ(m->FwVersion, 0x512);
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 12345678");
    EXPECT_EQ(m->Lbl_DevType3->text(), "Код производителя: ZKP  Тип: \"обратный\"  DN: 0015");
    EXPECT_TRUE(m->ItemHMcfg->isEnabled());
    EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), "12345678");
    EXPECT_EQ(Frm_ExtInt->Pnl_Man->text(), "ZKP");
    EXPECT_EQ(m->MBusAnswerAddr, 7);
    // A SND_UD (73) comes first, then a REQ_UD2 (7B).
    EXPECT_EQ(CFields(), (std::vector<std::uint8_t>{0x73, 0x7B}));
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // A long frame to address 7 with C 73 and CI 51 and one record. Its checksum 2F is the sum of
    // the nine body bytes modulo 256.
    EXPECT_EQ(requests[0].bytes, Hex("6809096873075108 7C03434852 2F16"));
    // REQ_UD2 to address 7, checksum 7B + 07 = 82.
    EXPECT_EQ(requests[1].bytes, Hex("107B078216"));
}

TEST_F(MBusSim, CurrentValuesFillTheValueAndDevicePanels)
{
    sim::MeterState state = sim::MeterState::Of(sim::Family::Mc);
    // tHot is in hundredths, so -150 is shown as "  -1.50".
    state.mbus.tHot = -150;
    Start(state);
    Frm_ExtInt->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Ok; }, 5000)) << Panel0().toStdString();
    const TFrm_ExtInt *v = Frm_ExtInt;
    EXPECT_EQ(v->Pnl_Q->text(), "  123.4567");
    EXPECT_EQ(v->Lbl_Q->text(), "Q, Гкал");
    EXPECT_EQ(v->Pnl_V->text(), "  12.345");
    EXPECT_EQ(v->Pnl_M->text(), "  6.789");
    EXPECT_EQ(v->Pnl_Thot->text(), "  -1.50");
    EXPECT_EQ(v->Pnl_Tcool->text(), "  40.25");
    EXPECT_EQ(v->Pnl_dT->text(), "  30.25");
    EXPECT_EQ(v->Pnl_Pulses1->text(), "10.000");
    EXPECT_EQ(v->Pnl_Magnet->text(), "Нет");
    EXPECT_EQ(v->Pnl_Serial->text(), "12345678");
    EXPECT_EQ(v->Pnl_Man->text(), "ZKP");
    EXPECT_EQ(v->Pnl_Type->text(), "04");
}

// An older meter: the password session around the clock, each telegram after the last one's
// acknowledgement.
TEST_F(MBusSim, ClockWriteIsAcknowledgedStepByStep)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    // Set to 0x700, so the write goes through the password session around the clock telegrams.
    Frm_HM_Log->FwVersion = 0x700;
    Frm_RTC->ChBox_TimeZone->setChecked(false);
    Frm_RTC->ChBox_AutoSW->setChecked(true);
    // Runs once the click's modal dialog is processing events. It waits for the password form,
    // types the password and closes the form with mrOk.
    QTimer::singleShot(0, [] {
        WaitUntil([] { return Frm_Password->isVisible(); }, 2000);
        Frm_Password->PswText = QStringLiteral("8627");
        Frm_Password->SetModalResult(tk::mrOk);
    });
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == AllSent; }, 5000)) << Panel0().toStdString();
    const sim::MeterState s = line.State();
    EXPECT_FALSE(s.session.open);
    EXPECT_TRUE(s.clock.summerTime);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(s.clock.NowCivil().year, today.year());
    EXPECT_EQ(s.clock.NowCivil().month, today.month());
    // The meter counts weekdays from 1, the combo box from 0.
    EXPECT_EQ(s.clock.Weekday(), Frm_RTC->CmBox_Day->currentIndex() + 1);
    // Four telegrams were sent, with C alternating between 73 and 53.
    EXPECT_EQ(s.mbus.cFields, (std::vector<std::uint8_t>{0x73, 0x53, 0x73, 0x53}));
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    // A wrong password gets no acknowledgement: the list ends there with its time-out.
    line.ClearRecords();
    QTimer::singleShot(0, [] {
        WaitUntil([] { return Frm_Password->isVisible(); }, 2000);
        Frm_Password->PswText = QStringLiteral("1111");
        Frm_Password->SetModalResult(tk::mrOk);
    });
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Извините, ошибка обмена. Устройство не отвечает."; }, 5000));
    // Only the first telegram went out; without its acknowledgement nothing follows.
    EXPECT_EQ(line.RequestCount(), 1u);
}

TEST_F(MBusSim, BroadcastWriteSendsEveryTelegramAfterItsTimeOut)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    Frm_IrDA_Cfg->RdBtn_BroadcastAddr->setChecked(true);
    // Choosing broadcast addressing sets MeterAddr to BroadcastAddress at once.
    ASSERT_EQ(Frm_HM_Log->MeterAddr, BroadcastAddress);
    Frm_HM_Log->FwVersion = 0x901;
    Frm_RTC->ChBox_AutoSW->setChecked(true);
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Широковещательная команда записи успешно передана."; }, 6000))
        << Panel0().toStdString();
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Byte 5 of a long frame is its A field, FF in both telegrams.
    EXPECT_EQ(requests[0].bytes[5], 0xFF);
    EXPECT_EQ(requests[1].bytes[5], 0xFF);
    // The second only after the first one's time-out.
    EXPECT_GE(requests[1].at - requests[0].at, std::chrono::milliseconds(AnswerTimeout));
    // Carried out, never answered.
    EXPECT_TRUE(line.State().clock.summerTime);
    EXPECT_EQ(line.State().clock.NowCivil().year, QDate::currentDate().year());
    EXPECT_TRUE(line.Writes().empty());
}

// The interface module: after the new primary address is acknowledged the list goes on to the
// meter at that address, and the read-out brings the written settings back.
TEST_F(MBusSim, InterfaceModuleWriteFollowsTheNewAddressAndReadsBack)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    e->CmBox_BaudRate->setCurrentIndex(3);   // "9600"
    e->SpEdit_PrimAddr->setValue(9);
    // Every box is cleared first, so only Q and VP2 are chosen; the simulator stores that choice
    // as 0x040001.
    for (QCheckBox *b : e->findChildren<QCheckBox *>())
        b->setChecked(false);
    e->ChBox_Q->setChecked(true);
    e->ChBox_VP2->setChecked(true);
    QTimer::singleShot(0, [] {
        WaitUntil([] { return Frm_Password->isVisible(); }, 2000);
        Frm_Password->PswText = QStringLiteral("8627");
        Frm_Password->SetModalResult(tk::mrOk);
    });
    e->Btn_WriteExInt->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == AllSent; }, 8000)) << Panel0().toStdString();
    const auto requests = line.Requests();
    // Six telegrams go out. The first three go to the old address 1, and the rest go to 9 once the
    // address step is acknowledged.
    ASSERT_EQ(requests.size(), 6u);
    for (std::size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].bytes[5], i < 3 ? 1 : 9) << i;
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 9);
    EXPECT_EQ(Frm_IrDA_Cfg->SpEdit_PrimAddr->value(), 9);
    const sim::MeterState s = line.State();
    EXPECT_EQ(s.address, 9);
    // Baud rate index 3 is sent as code BD.
    EXPECT_EQ(s.mbus.baudCode, 0xBD);
    EXPECT_EQ(s.mbus.paramList, 0x040001u);
    EXPECT_EQ(s.mbus.menu, "PrtVYR");
    EXPECT_FALSE(s.session.open);

    // The controls are changed, so the read-out must bring back every written value.
    e->CmBox_BaudRate->setCurrentIndex(0);
    e->SpEdit_PrimAddr->setValue(1);
    e->ChBox_Q->setChecked(false);
    e->ChBox_V->setChecked(true);
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    e->Btn_ReadExInt->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Ok; }, 5000)) << Panel0().toStdString();
    EXPECT_EQ(e->CmBox_BaudRate->currentIndex(), 3);
    EXPECT_EQ(e->SpEdit_PrimAddr->value(), 9);
    EXPECT_EQ(Frm_HM_Log->MBusAnswerAddr, 9);
    EXPECT_TRUE(e->ChBox_Q->isChecked());
    EXPECT_TRUE(e->ChBox_VP2->isChecked());
    EXPECT_FALSE(e->ChBox_V->isChecked());
}

// The pulse-input devices: a write whose manufacturer cannot be sent stops before its session,
// at the error dialog; mended, every telegram is acknowledged and the meter holds the values,
// which its read-out brings back.
TEST_F(MBusSim, PulseDevicesWriteIsCheckedBeforeItsSessionAndReadBack)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    std::vector<QString> errors;
    // Collects the text of every error dialog and answers mrOk, so that no dialog blocks the test.
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        if (r.type == tk::MsgDlgType::Error)
            errors.push_back(r.text);
        return int(tk::mrOk);
    });
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    c->Edit_SerialP1->setText("87654321");
    c->Edit_SerialP2->setText("00000042");
    c->Edit_ManP1->setText("A1C");
    c->Edit_ManP2->setText("ZKP");
    c->CmBox_TypeP1->setCurrentIndex(1);
    c->CmBox_TypeP2->setCurrentIndex(2);
    c->SpEdit_InitP1->setValue(12.5);
    c->SpEdit_InitP2->setValue(0.25);
    const auto write = [] {
        QTimer::singleShot(0, [] {
            WaitUntil([] { return Frm_Password->isVisible(); }, 2000);
            Frm_Password->PswText = QStringLiteral("8627");
            Frm_Password->SetModalResult(tk::mrOk);
        });
        Frm_HM_Cfg->Btn_WriteExDevParam->click();
    };
    // The manufacturer is refused before the password is asked.
    Frm_HM_Cfg->Btn_WriteExDevParam->click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Неверный код производителя.");
    // No telegram reaches the line within 300 ms.
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 0; }, 300));
    EXPECT_FALSE(line.State().session.open);

    c->Edit_ManP1->setText("ABC");
    write();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == AllSent; }, 8000)) << Panel0().toStdString();
    // With "ABC" every one of the ten telegrams is acknowledged.
    EXPECT_EQ(line.RequestCount(), 10u);
    const sim::MeterState s = line.State();
    EXPECT_FALSE(s.session.open);
    EXPECT_EQ(s.mbus.deviceSerial[0], 0x87654321u);
    EXPECT_EQ(s.mbus.deviceSerial[1], 0x00000042u);
    // Type index 1 is sent as medium 06 and index 2 as 07.
    EXPECT_EQ(s.mbus.deviceMedium[0], 0x06);
    EXPECT_EQ(s.mbus.deviceMedium[1], 0x07);
    // Initial values are stored in thousandths: 12.5 becomes 12500 and 0.25 becomes 250.
    EXPECT_EQ(s.mbus.initialVolume[0], 12500u);
    EXPECT_EQ(s.mbus.initialVolume[1], 250u);

    // Cleared so that the read-out has to fill them again.
    for (QLineEdit *e : {c->Edit_SerialP1, c->Edit_SerialP2, c->Edit_ManP1, c->Edit_ManP2})
        e->clear();
    c->SpEdit_InitP1->setValue(0);
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    c->Btn_ReadExDevParam->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Ok; }, 5000)) << Panel0().toStdString();
    EXPECT_EQ(c->Edit_SerialP1->text(), "87654321");
    EXPECT_EQ(c->Edit_SerialP2->text(), "00000042");
    EXPECT_EQ(c->Edit_ManP1->text(), "ABC");
    EXPECT_EQ(c->Edit_ManP2->text(), "ZKP");
    EXPECT_EQ(c->CmBox_TypeP1->currentIndex(), 1);
    EXPECT_EQ(c->CmBox_TypeP2->currentIndex(), 2);
    EXPECT_EQ(c->SpEdit_InitP1->value(), 12.5);
    EXPECT_EQ(Frm_ExtInt->Pnl_Pulses2->text(), "0.250");
    tk::SetMessageHook(nullptr);
}

// The meter parameters of a meter above 0x511: the whole list acknowledged, then read back.
TEST_F(MBusSim, MeterParametersAreWrittenAndReadBack)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    Frm_HM_Log->FwVersion = 0x512;
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    c->PM_Set(5, 1);                        // volume output, weights 10 l, 100 l, 1 m3
    c->CmBox_P1Value->setCurrentIndex(2);   // 1 m3: 10000
    c->PM_Set(2, 2);                        // pulse input, weights 1 l, 10 l, 100 l
    c->CmBox_P2Value->setCurrentIndex(0);   // 1 l: 10
    c->SpEdit_TInMin->setValue(35);
    c->SpEdit_TInMax->setValue(110);
    c->CmBox_DevType->setCurrentIndex(1);
    c->CmBox_AverageT->setCurrentIndex(0);
    c->CmBox_ReportData->setCurrentIndex(25);
    QTimer::singleShot(0, [] {
        WaitUntil([] { return Frm_Password->isVisible(); }, 2000);
        Frm_Password->PswText = QStringLiteral("8627");
        Frm_Password->SetModalResult(tk::mrOk);
    });
    c->Btn_WriteDevParam->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == AllSent; }, 8000)) << Panel0().toStdString();
    // The whole parameter list takes eleven acknowledged telegrams.
    EXPECT_EQ(line.RequestCount(), 11u);
    const sim::MeterState s = line.State();
    EXPECT_EQ(s.mbus.pulseMode[0], 5);
    EXPECT_EQ(s.mbus.pulseMode[1], 2);
    EXPECT_EQ(s.mbus.pulseWeight[0], 10000);
    EXPECT_EQ(s.mbus.pulseWeight[1], 10);
    EXPECT_EQ(s.mbus.tInMin, 35);
    EXPECT_EQ(s.mbus.tInMax, 110);
    EXPECT_EQ(s.mbus.position, 0x0C);
    EXPECT_EQ(s.mbus.averaging, 0);
    EXPECT_EQ(s.mbus.reportDay, 25);

    // Both pulse modes are reset, so the read-out must restore them.
    c->PM_Set(0, 1);
    c->PM_Set(0, 2);
    c->SpEdit_TInMin->setValue(30);
    c->CmBox_ReportData->setCurrentIndex(0);
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    c->Btn_ReadDevParam->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Ok; }, 5000)) << Panel0().toStdString();
    // Modes written as 5 and 2 read back as combo indices 2 and 4, so a combo index is not the
    // mode number.
    EXPECT_EQ(c->CmBox_Pulses1Mode->currentIndex(), 2);
    EXPECT_EQ(c->CmBox_P1Value->currentText(), "1 куб.м");
    EXPECT_EQ(c->CmBox_Pulses2Mode->currentIndex(), 4);
    EXPECT_EQ(c->CmBox_P2Value->currentText(), "1 л");
    EXPECT_EQ(c->SpEdit_TInMin->value(), 35);
    EXPECT_EQ(c->SpEdit_TInMax->value(), 110);
    EXPECT_EQ(c->CmBox_AverageT->currentIndex(), 0);
    EXPECT_EQ(c->CmBox_ReportData->currentIndex(), 25);
    // The test never sets the minimum flow; 0.008 comes from the simulated meter's read-out.
    EXPECT_EQ(c->FlSpEdit_FlowMin->value(), 0.008);
}

} // namespace
