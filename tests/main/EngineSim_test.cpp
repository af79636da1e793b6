// The exchange engine against the simulated meter: the password chain in its order and pace,
// an archive block retried and skipped, and every fault of the line ending in its status text
// with the next request unaffected.
#include "EngineFixture.h"

#include <chrono>

#include "CalendarLog.h"
#include "Password.h"
#include "RequestStart.h"
#include "SimLine.h"

using namespace enginetest;
using namespace std::chrono_literals;

namespace {

const QString Ok = QStringLiteral("Обмен успешно завершен.");
const QString Silent = QStringLiteral("Извините, ошибка обмена. Устройство не отвечает.");

class EngineSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows = std::make_unique<testsupport::ProgramWindows>();
        TFrm_HM_Log *m = Frm_HM_Log;
        m->EditionCode = EditionBrandUser;
        m->DeviceFamily = FamilyMc;
        m->FwVersion = 0x901;
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
        // The clock read stands for any read with a long answer: the 64 bytes of a plain read.
        line.AddMeter().WithHandlers([](sim::HandlerTables &t) { t.pvyr.erase(CmdReadClock); });
        line.Start();
        m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
        m->SerialPort->Open();
        ASSERT_TRUE(m->SerialPort->Connected());
    }
    void TearDown() override
    {
        Frm_HM_Log->SerialPort->Close();
        line.Stop();
        windows.reset();
    }

    // The clock read as a single request, answered by the meter's 64-byte payload.
    void ReadClock(int timeout = 1000)
    {
        TFrm_HM_Log *m = Frm_HM_Log;
        m->StatusBar->SetPanelText(0, QStringLiteral("-"));
        m->TxLen = int(pvyr::BuildFrame(m->FrameBuf, m->PvyrAddressByte(), CmdReadClock, {}));
        SendSingleFrame(CmdReadClock, timeout);
    }

    std::unique_ptr<testsupport::ProgramWindows> windows;
    sim::SimLine line{sim::Protocol::Pvyr};
};

std::uint8_t CommandOf(const sim::SimLine::Record &r) { return r.bytes.size() > 3 ? r.bytes[3] : 0; }

// The pause before request i + 1 runs from the answer to request i. The line stamps a request
// when it has read it, before it answers, so the pause between two requests holds strictly.
// The answer is timed from just before its first byte went out (its write may return after
// the program has read it, on a loaded machine), less the timer's few milliseconds.
void ExpectPause(const std::vector<sim::SimLine::Record> &requests, const std::vector<sim::SimLine::Record> &answers,
                 int i, std::chrono::milliseconds pause)
{
    EXPECT_GE(requests[i + 1].at - requests[i].at, pause) << "request " << i + 1;
    EXPECT_GE(requests[i + 1].at - answers[i].begun, pause - 5ms) << "request " << i + 1;
}

TEST_F(EngineSim, PasswordChainOpensWritesAndClosesHalfASecondApart)
{
    Frm_Password->PswText = QStringLiteral("8627");
    Frm_HM_Log->LogKind = LogAll;
    StartPasswordChain(WriteStepClearLogs, FirstStepInterval);
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Парольная сессия успешно закрыта."; }, 6000)) << Panel0().toStdString();
    const auto requests = line.Requests();
    const auto answers = line.Writes();
    ASSERT_EQ(requests.size(), 3u);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(requests[0].bytes.begin(), requests[0].bytes.begin() + 5), Hex("5A00084001"));
    EXPECT_EQ(CommandOf(requests[1]), CmdClearLogs);
    EXPECT_EQ(requests[2].bytes[4], SessionClose);
    for (int i = 0; i < 2; ++i)
        ExpectPause(requests, answers, i, 500ms);
    EXPECT_FALSE(line.State().session.open);
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqCloseSession);
}

TEST_F(EngineSim, WrongPasswordEndsTheChainBeforeTheWrite)
{
    Frm_Password->PswText = QStringLiteral("1111");
    StartPasswordChain(WriteStepClearLogs, FirstStepInterval);
    ASSERT_TRUE(WaitUntil([] { return Panel0().contains("неверный пароль"); }, 3000)) << Panel0().toStdString();
    // Nothing more goes out.
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 800));
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqOpenSession);
}

TEST_F(EngineSim, ArchiveBlockWithoutAValidAnswerIsAskedFiveTimesThenSkipped)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    line.Faults().ForCommand(CmdReadArchiveBlock, sim::Fault::WrongChecksum, 5);
    m->LogKind = LogDay;
    m->LogBlock = 1;
    m->LogRetries = 0;
    m->LogStop = 0;
    Frm_CalendarLog->LogRowCount = 0;
    StartArchiveBlock(FirstStepInterval);
    ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() >= 6; }, 15000));
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Ok; }, 3000)) << Panel0().toStdString();
    const auto requests = line.Requests();
    const auto answers = line.Writes();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(requests[i].bytes[5], 1) << i;
    EXPECT_EQ(requests[5].bytes[5], 2);
    for (int i = 0; i < 4; ++i)
        ExpectPause(requests, answers, i, 1500ms);
    ExpectPause(requests, answers, 4, 2500ms);
    // Block 2 is erased: the read goes on at the next group.
    EXPECT_EQ(m->LogBlock, 32);
    EXPECT_EQ(Frm_CalendarLog->LogRowCount, 8);
}

// Each fault of the line ends in its text, nothing waits for ever, and the next request
// gets its answer.
TEST_F(EngineSim, EveryFaultEndsInItsTextAndTheNextRequestIsUnaffected)
{
    const QString badCrc = QStringLiteral("Извините, ошибка обмена. Ошибка контрольной суммы сообщения.");
    const QString badSync = QStringLiteral("Извините, ошибка обмена. Неверный синхробайт сообщения.");
    const QString badCode = QStringLiteral("Извините, ошибка обмена. Получен неверный код команды.");
    const struct {
        const char *name;
        sim::Fault fault;
        int ms;
        QString text;
    } cases[] = {
        {"silence", sim::Fault::Silence, -1, Silent},
        {"wrong checksum", sim::Fault::WrongChecksum, -1, badCrc},
        {"wrong code", sim::Fault::WrongCode, -1, badCode},
        {"noise before", sim::Fault::NoiseBefore, -1, badSync},
        {"split, gaps shorter than the time-out", sim::Fault::Split, 300, Ok},
        {"late", sim::Fault::Late, 700, Silent},
        {"truncated", sim::Fault::Truncated, -1, Silent},
        {"trailing bytes", sim::Fault::TrailingBytes, -1, Ok},
        {"burst past the buffer", sim::Fault::Burst, -1, badSync},
        {"echo", sim::Fault::Echo, -1, badCode},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        line.Faults().Next(c.fault, c.ms);
        const std::size_t writes = line.Writes().size();
        ReadClock(500);
        ASSERT_TRUE(WaitUntil([&] { return Panel0() == c.text; }, 3000)) << Panel0().toStdString();
        EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
        // Whatever of the faulty answer is still to come has left the line before the next request.
        if (c.fault == sim::Fault::Late || c.fault == sim::Fault::Split) {
            ASSERT_TRUE(WaitUntil([&] { return line.Writes().size() > writes; }, 3000));
        }
        ReadClock();
        ASSERT_TRUE(WaitUntil([] { return Panel0() == Ok; }, 3000)) << Panel0().toStdString();
    }
}

TEST_F(EngineSim, HangUpEndsInTheTimeOutReport)
{
    line.Faults().Next(sim::Fault::HangUp);
    ReadClock(300);
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Silent; }, 3000)) << Panel0().toStdString();
    ReadClock(300);
    ASSERT_TRUE(WaitUntil([] { return Panel0() == Silent && !Frm_HM_Log->ExTOTimer->Enabled(); }, 3000));
}

} // namespace
