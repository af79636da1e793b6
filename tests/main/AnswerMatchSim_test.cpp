// Against the simulated line: an answer that comes too late for its own request is not taken for
// the next one's (Modbus by address, function and length; M-Bus by the address of a long frame),
// and the time-out of a request already given up does not cancel the next request.
#include "EngineFixture.h"
#include "SimLineFixture.h"

#include "BroadcastSet.h"
#include "ExtInterface.h"
#include "Remote.h"
#include "RequestStart.h"
#include "SimLine.h"
#include "StringGrid.h"

using namespace enginetest;

namespace {

const QString Silent = QStringLiteral("Извините, ошибка обмена. Устройство не отвечает.");

bool PanelIs(const char *text) { return Panel0() == QString::fromUtf8(text); }

// The received-frame lines of the exchange log, without their times.
QStringList ReceivedFrames()
{
    QStringList frames;
    for (const QString &line : Frm_Remote->Memo_AT->toPlainText().split(u'\n')) {
        const qsizetype at = line.indexOf(QStringLiteral("]:   "));
        if (line.startsWith(QStringLiteral("Dev -> PC")) && at > 0)
            frames << line.mid(at + 5).trimmed();
    }
    return frames;
}

class ModbusLate : public SimLineTest {
protected:
    ModbusLate() : SimLineTest(sim::Protocol::Modbus) {}
    void Start(const sim::MeterState &state)
    {
        SimLineTest::Start(state, TFrm_IrDA_Cfg::ProtocolModbus);
        Frm_HM_Log->MeterAddr = 1;
        Frm_HM_Log->DeviceFamily = FamilyMc;
        Frm_HM_Log->FwVersion = 0x901;
    }
};

TEST_F(ModbusLate, LateValuesAreNotTakenForTheIdentificationThatFollows)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    TFrm_HM_Log *m = Frm_HM_Log;
    // The identification's own answer right behind the late one (one event), or 300 ms later.
    for (const int gap : {0, 300}) {
        SCOPED_TRACE(gap);
        line.ClearRecords();
        m->FwVersion = 0x901;
        Frm_ExtInt->Pnl_Serial->clear();
        // The current values come 2300 ms late, after the read's own 2000 ms.
        line.Faults().Next(sim::Fault::Late, 2300);
        if (gap > 0)
            line.Faults().Add({sim::Fault::Late, 2, -1, 1, gap});
        Frm_ExtInt->Btn_MBusRMV->click();
        ASSERT_TRUE(WaitUntil([] { return Panel0() == Silent; }, 4000)) << Panel0().toStdString();
        // The user asks again at once; the late answer arrives while the identification waits.
        m->Btn_ReadDevType->click();
        ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен"); }, 4000)) << Panel0().toStdString();
        EXPECT_EQ(m->FwVersion, 0x901);
        EXPECT_EQ(m->DeviceFamily, FamilyMc);
        EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: ZKP-T");
        EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02");
        EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 123 45678");
        EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), "123 45678");
        EXPECT_EQ(Frm_ExtInt->Pnl_Q->text(), "") << "the late values belong to a request given up";
        const auto requests = line.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].bytes, Hex("010300000012C5C7"));
    }
}

// A range 1..3 whose meter 2 answers after its time-out: the run has moved on to meter 3 by then.
TEST_F(ModbusLate, BusRunTakesNoLateAnswerOfTheMeterBefore)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    for (const std::uint8_t address : {2, 3}) {
        sim::MeterState other = sim::MeterState::Of(sim::Family::Mc);
        other.address = address;
        line.AddMeter(other);
    }
    TFrm_HM_Log *m = Frm_HM_Log;
    m->MBusSendTO = 50;
    m->ExTOTimer->SetInterval(AnswerTimeout);
    // Meter 2's clock echo leaves after its time-out and the pause before meter 3.
    line.Faults().Add({sim::Fault::Late, 2, ModbusWriteRegisters, 1, AnswerTimeout + 350});
    TFrm_BroadSet *run = Frm_BroadSet;
    run->RdBtn_PrimAddr->setChecked(true);
    run->SpEdit_AddrSt->setValue(1);
    run->SpEdit_AddrFin->setValue(3);
    run->ChBox_RET_Set->setChecked(true);
    run->ChBox_PulsesSet->setChecked(false);
    run->Btn_Start->click();
    ASSERT_TRUE(WaitUntil([] { return Frm_HM_Log->RequestKind == ReqIdle; }, 8000)) << Panel0().toStdString();
    ASSERT_TRUE(WaitUntil([this] { return line.Writes().size() == 5; }, 3000));
    // Meters 1 and 3: the clock written and read back; meter 2: the write alone.
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[2].bytes.at(0), 2);
    EXPECT_EQ(requests[3].bytes.at(0), 3);
    // The exchange log shows what was taken for each meter's answer: meter 2's came too late.
    const QStringList frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), 4) << frames.join(u'|').toStdString();
    EXPECT_TRUE(frames[0].startsWith("01 10 10 00 00 02")) << frames[0].toStdString();
    EXPECT_TRUE(frames[1].startsWith("01 03 04")) << frames[1].toStdString();
    EXPECT_TRUE(frames[2].startsWith("03 10 10 00 00 02")) << frames[2].toStdString();
    EXPECT_TRUE(frames[3].startsWith("03 03 04")) << frames[3].toStdString();
    EXPECT_EQ(run->StrGrid_BroadAddr->Cells(1, 1), "Удачно");
    EXPECT_EQ(run->StrGrid_BroadAddr->Cells(1, 2), "Ошибка");
    EXPECT_EQ(run->StrGrid_BroadAddr->Cells(1, 3), "Удачно");
}

TEST_F(ModbusLate, ReadOfAnotherRegisterCountIsRefused)
{
    Start(sim::MeterState::Of(sim::Family::Mc));
    TFrm_HM_Log *m = Frm_HM_Log;
    for (const int extra : {-1, 1}) {
        SCOPED_TRACE(extra);
        // The meter answers the identification read with a register less or more.
        line.Meter().WithHandlers([extra](sim::HandlerTables &t) {
            for (sim::ModbusBlock &b : t.modbus)
                if (b.function == 0x03 && b.first == 0x0000) {
                    const auto plain = b.handle;
                    b.handle = [plain, extra](sim::MeterState &s, const sim::modbus::Request &r) -> sim::Reply {
                        sim::modbus::Request other = r;
                        other.data[3] = std::uint8_t(other.data[3] + extra);
                        return plain(s, other);
                    };
                }
        });
        m->FwVersion = 0x1234;
        m->StatusBar->SetPanelText(0, QStringLiteral("-"));
        m->Btn_ReadDevType->click();
        const QString refused = QStringLiteral(
            "Извините, ошибка обмена. Полученное количество данных не соответствует запрашиваемому");
        ASSERT_TRUE(WaitUntil([&] { return Panel0() == refused; }, 3000)) << Panel0().toStdString();
        // The text stays when the request's time-out ends it.
        ASSERT_TRUE(WaitUntil([] { return !Frm_HM_Log->ExTOTimer->Enabled(); }, 3000));
        EXPECT_EQ(Panel0(), refused);
        EXPECT_EQ(m->FwVersion, 0x1234) << "nothing of it decoded";
        EXPECT_EQ(m->Lbl_DevType->text(), "Ожидание ответа теплосчетчика ...");
        line.Meter().WithHandlers([](sim::HandlerTables &t) { t = sim::HandlerTables::Default(); });
    }
}

class MBusLate : public SimLineTest {
protected:
    MBusLate() : SimLineTest(sim::Protocol::MBus) {}
};

TEST_F(MBusLate, LongFrameOfTheMeterAskedBeforeIsNotTakenForTheNext)
{
    Start(sim::MeterState::Of(sim::Family::Mc), TFrm_IrDA_Cfg::ProtocolMBus);
    sim::MeterState second = sim::MeterState::Of(sim::Family::Mc);
    second.address = 2;
    second.identity.serial = 87654321;
    line.AddMeter(second);
    TFrm_HM_Log *m = Frm_HM_Log;
    m->MeterAddr = 1;
    line.Faults().Next(sim::Fault::Late, 2300);
    Frm_ExtInt->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Silent; }, 4000)) << Panel0().toStdString();
    m->MeterAddr = 2;
    Frm_ExtInt->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен."); }, 4000)) << Panel0().toStdString();
    EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), "87654321");
    EXPECT_EQ(m->MBusAnswerAddr, 2);
}

class StaleTimeout : public SimLineTest {
protected:
    StaleTimeout() : SimLineTest(sim::Protocol::Pvyr) {}
};

// A read left to its time-out, and a read chain started just before that time-out falls, inside
// the chain's pause before its first frame.
TEST_F(StaleTimeout, DoesNotCancelTheRequestStartedAfterIt)
{
    Start(sim::MeterState::Of(sim::Family::Mc), TFrm_IrDA_Cfg::ProtocolPVYR);
    TFrm_HM_Log *m = Frm_HM_Log;
    line.Faults().Next(sim::Fault::Silence);
    Frm_ExtInt->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([this] { return line.RequestCount() == 1; }, 3000));
    const auto heard = line.Requests()[0].at;
    const auto due = heard + std::chrono::milliseconds(MeasuredValuesTimeout - FirstStepInterval / 2 - 20);
    ASSERT_TRUE(WaitUntil([&] { return sim::SimLine::Clock::now() >= due; }, 4000));
    ASSERT_TRUE(m->ExTOTimer->Enabled()) << "the earlier read still waits";
    StartReadChain(ReadSelIdentification);
    ASSERT_TRUE(WaitUntil([] { return PanelIs("Обмен успешно завершен."); }, 4000)) << Panel0().toStdString();
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: ZKP-T 15/0.6");
    EXPECT_EQ(m->RequestKind, ReqIdle) << "the chain ended with its answer";
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].bytes.at(3), CmdReadIdentification);
}

} // namespace
