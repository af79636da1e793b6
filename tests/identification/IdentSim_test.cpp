// "Чтение" on the line: the request it sends in each protocol, and a meter of each family that
// fills the identification lines and unlocks the device menus; a silent line changes nothing.
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include "Application.h"
#include "ExtInterface.h"
#include "Other.h"
#include "RequestStart.h"
#include "SimLine.h"

using namespace enginetest;

namespace {

// Lbl_DevType shows this text from the button press until an answer is decoded; an answer that
// never comes leaves it in place.
const QString Waiting = QStringLiteral("Ожидание ответа теплосчетчика ...");

// As the user editions start: the device menus locked.
void LockDeviceMenus()
{
    // These are the same four menus and five actions that DeviceMenusEnabled checks, so locking
    // them first makes any unlock observable.
    TFrm_HM_Log *m = Frm_HM_Log;
    for (QMenu *menu : {m->ItemDevice, m->ItemInterface, m->ItemDebug, m->ItemPoverka})
        menu->setEnabled(false);
    for (QAction *item : {m->ItemIntTrans, m->ItemIntCfg, m->ItemIntSearch, m->ItemSetParam, m->ItemHMcfg})
        item->setEnabled(false);
}

bool DeviceMenusEnabled()
{
    // This is true only when all nine items are enabled.
    TFrm_HM_Log *m = Frm_HM_Log;
    for (QMenu *menu : {m->ItemDevice, m->ItemInterface, m->ItemDebug, m->ItemPoverka})
        if (!menu->isEnabled())
            return false;
    for (QAction *item : {m->ItemIntTrans, m->ItemIntCfg, m->ItemIntSearch, m->ItemSetParam, m->ItemHMcfg})
        if (!item->isEnabled())
            return false;
    return true;
}

using IdentRequest = EngineTest;

TEST_F(IdentRequest, SilenceKeepsTheWaitingText)
{
    // The interface line is preset so the test can show that the button clears it before sending.
    Frm_HM_Log->Lbl_DevType4->setText(QStringLiteral("Интерфейс: M-Bus"));
    Frm_HM_Log->Btn_ReadDevType->click();
    EXPECT_EQ(pty.Read(5, 2000), Hex("5A000501A1"));
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), Waiting);
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType4->text(), "");
    EXPECT_FALSE(Frm_HM_Log->ItemHMcfg->isEnabled());
    // The status panel reports the failed exchange, yet the label keeps the waiting text and the
    // config item stays locked.
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Извините, ошибка обмена. Устройство не отвечает."; }, 3000));
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), Waiting);
    EXPECT_FALSE(Frm_HM_Log->ItemHMcfg->isEnabled());
}

TEST_F(IdentRequest, TextLinesClearAndSendNothing)
{
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    // The last answer's first bytes must not go out again.
    std::copy_n(Hex("5A0028812010").begin(), 6, Frm_HM_Log->FrameBuf);
    // A pending six-byte frame is left in the buffer. If the button sent whatever was pending,
    // those bytes would appear on the line.
    Frm_HM_Log->TxLen = 6;
    Frm_HM_Log->Lbl_DevType2->setText(QStringLiteral("Зав. номер: 123 45678"));
    Frm_HM_Log->Btn_ReadDevType->click();
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), Waiting);
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType2->text(), "");
    // Neither timer is started, so no timeout message can follow later either.
    EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_TRUE(pty.Read(1, 300).empty());
}

TEST_F(IdentRequest, ModbusReadsEighteenRegisters)
{
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
    // The address 254 is taken from MeterAddr into the request bytes.
    Frm_HM_Log->MeterAddr = 254;
    Frm_HM_Log->Btn_ReadDevType->click();
    EXPECT_EQ(pty.Read(8, 2000), Hex("FE0300000012D1C8"));
    // The request kind and register window are kept so that the answer can be decoded against
    // them.
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqSingleFrame);
    EXPECT_EQ(Frm_HM_Log->MbRegAddr, 0);
    EXPECT_EQ(Frm_HM_Log->MbRegCount, 18);
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), Waiting);
}

TEST_F(IdentRequest, MBusLeavesTheTelegramsToTheStepTimer)
{
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    // The C-field is preset to another value so the assertion shows that the button writes 0x53
    // itself.
    Frm_ExtInt->MBusCField = 0x7B;
    Frm_HM_Log->Btn_ReadDevType->click();
    TFrm_HM_Log *m = Frm_HM_Log;
    EXPECT_EQ(m->RequestKind, ReqProtectedWrite);
    // Nothing is written at once. The button only queues three steps and starts ExTimer at the
    // M-Bus send timeout.
    EXPECT_EQ(std::vector<int>(m->StepList, m->StepList + 3), (std::vector<int>{24, 29, 9}));
    EXPECT_EQ(m->StepIndex, 0);
    EXPECT_EQ(Frm_ExtInt->MBusCField, 0x53);
    EXPECT_TRUE(m->ExTimer->Enabled());
    EXPECT_EQ(m->ExTimer->Interval(), m->MBusSendTO);
    EXPECT_FALSE(m->ExTOTimer->Enabled());
    m->ExTimer->SetEnabled(false);   // its telegrams belong to the step timer's own tests
}

class IdentSim : public SimLineTest {
protected:
    // Every test of this fixture uses the simulated meter on the PVYR protocol.
    IdentSim() : SimLineTest(sim::Protocol::Pvyr) {}
    void Start(const sim::MeterState &state)
    {
        SimLineTest::Start(state, TFrm_IrDA_Cfg::ProtocolPVYR);
        // Locking after the line is open means any menu that is enabled later was unlocked by the
        // identification answer.
        LockDeviceMenus();
    }
    void ReadIdentification()
    {
        // The "-" means the success wait cannot match a status text left by an earlier exchange.
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
        Frm_HM_Log->Btn_ReadDevType->click();
        EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), Waiting);
        EXPECT_FALSE(Frm_HM_Log->ItemHMcfg->isEnabled());
        // An ASSERT inside this void helper ends only the helper; the calling test still runs its
        // own expectations afterwards.
        ASSERT_TRUE(WaitUntil([] { return Panel0() == "Обмен успешно завершен."; }, 3000)) << Panel0().toStdString();
        const auto requests = line.Requests();
        // Exactly one request is expected, so the decoder must not ask again after the answer.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].bytes, Hex("5A000501A1"));
    }
};

TEST_F(IdentSim, McMeterFillsTheLinesAndUnlocksTheMenus)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    ReadIdentification();
    TFrm_HM_Log *m = Frm_HM_Log;
    EXPECT_EQ(m->DeviceFamily, FamilyMc);
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: ZKP-T 15/0.6");
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.09.01.105");
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 123 45678   Номер ЭБ: 2510000000012345");
    EXPECT_EQ(m->Lbl_DevType3->text(), "Код производителя: ZKP  Тип: \"обратный\"  DN: 15  Qn: 0.6 куб.м/ч");
    EXPECT_EQ(m->Lbl_DevType4->text(), "Интерфейс: M-Bus");
    EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), "123 45678");
    EXPECT_EQ(Frm_ExtInt->Pnl_Man->text(), "ZKP");
    EXPECT_EQ(Frm_ExtInt->Pnl_Type->text(), "\"обратный\" (04h)");
    EXPECT_EQ(Frm_Other->Edit_SN->text(), "12345678");
    EXPECT_EQ(Frm_Other->Edit_PCB_SN1->text(), "25");
    EXPECT_EQ(Frm_Other->Edit_PCB_SN4->text(), "00012345");
    // ModCode 10 matches the third and fourth digits of the board number shown in Lbl_DevType2, as
    // with 70 in the next test.
    EXPECT_EQ(m->ModCode, 10);
    EXPECT_TRUE(DeviceMenusEnabled());
    EXPECT_EQ(m->RequestKind, ReqSingleFrame);
}

TEST_F(IdentSim, UsMeterFillsTheLinesAndUnlocksTheMenus)
{
    // The serial 87654321 is shown as "876 54321". The dn byte 0x20 is printed as its hex digits,
    // "DN: 20". Qn 25 is shown as "2.5", in tenths.
    sim::MeterState state = sim::MeterState::Of(sim::Family::Us);
    state.identity.typeWord = 0x2036;
    state.identity.fwVersion = 0x101;
    state.identity.serial = 87654321;
    state.identity.deviceType = 0x0C;
    state.identity.dn = 0x20;
    state.identity.board = {0x25, 0x70, 0x00, 0x00, 0x00, 0x00, 0x04, 0x21};
    state.identity.qn = 25;
    Start(state);
    ReadIdentification();
    TFrm_HM_Log *m = Frm_HM_Log;
    EXPECT_EQ(m->DeviceFamily, FamilyUs);
    EXPECT_EQ(m->FwVersion, 0x101);
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: \"ЦРН-15.06.N.I\"");
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 876 54321   Номер ЭБ: 2570000000000421");
    EXPECT_EQ(m->Lbl_DevType3->text(), "Код производителя: ZKP  Тип: \"подающий\"  DN: 20  Qn: 2.5 куб.м/ч");
    EXPECT_EQ(m->Lbl_DevType4->text(), "Интерфейс: NB-Fi + имп.вход");
    EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), "876 54321");
    EXPECT_EQ(Frm_ExtInt->Pnl_Type->text(), "\"подающий\" (0Ch)");
    EXPECT_EQ(Frm_Other->Edit_SN->text(), "87654321");
    // DN 20 selects combo item 1, as in ManufacturerTypeAndDn.
    EXPECT_EQ(Frm_Other->CmBox_DN->currentIndex(), 1);
    EXPECT_EQ(m->ModCode, 70);
    EXPECT_TRUE(DeviceMenusEnabled());
}

TEST_F(IdentSim, ReadChainIdentifiesAndEnds)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
    StartReadChain(ReadSelIdentification);
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Обмен успешно завершен."; }, 3000)) << Panel0().toStdString();
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), "Теплосчетчик: ZKP-T 15/0.6");
    EXPECT_TRUE(DeviceMenusEnabled());
    // A chain that holds only identification returns the request kind to idle after the answer.
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
}

TEST_F(IdentSim, InterfaceDialogOkOpensThePortAndIdentifies)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
    // The port box is given the simulated line's slave path, so OK connects to the simulated
    // meter.
    Frm_IrDA_Cfg->CmBox_Port->setEditText(QString::fromStdString(line.SlavePath()));
    Frm_IrDA_Cfg->Btn_Ok->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Обмен успешно завершен."; }, 3000)) << Panel0().toStdString();
    EXPECT_TRUE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), "Теплосчетчик: ZKP-T 15/0.6");
    EXPECT_TRUE(DeviceMenusEnabled());
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
    const auto requests = line.Requests();
    // OK both opens the port and sends the identification request, exactly once.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, Hex("5A000501A1"));
}

} // namespace
