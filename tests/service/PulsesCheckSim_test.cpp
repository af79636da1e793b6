// The pulse-input and interface check end to end: the meter on a simulated line, its interface
// on a second simulated Modbus line, the pulse generator port a fake line whose DTR and RTS
// edges the simulated meter counts on its inputs while they are switched on.
#include "../main/EngineFixture.h"

#include <algorithm>
#include <memory>

#include "Application.h"
#include "Colors.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "FakeLine.h"
#include "HM_Config.h"
#include "InterfacePoll.h"
#include "Other.h"
#include "PulsesCheck.h"
#include "SimLine.h"

using namespace enginetest;

namespace {

// What the meter's two pulse inputs count: each rising DTR (input 1) or RTS (input 2) edge on the
// fake pulse port adds the channel's weight while the last parameter write made it an input.
struct PulseInputs {
    std::shared_ptr<FakeLine> port;
    std::size_t seen = 0;
    bool input[2] = {false, false};
    bool dead[2] = {false, false};
    unsigned step[2] = {0, 0};                 // thousandths of a cubic metre per pulse
    bool level[2] = {false, false};
    std::uint32_t volume[2] = {1000, 2000};    // thousandths of a cubic metre

    void Count()
    {
        const std::vector<std::string> log = port->Log();
        for (; seen < log.size(); ++seen) {
            const std::string &e = log[seen];
            const int ch = e == "Escape 5" || e == "Escape 6" ? 0 : e == "Escape 3" || e == "Escape 4" ? 1 : -1;
            if (ch < 0)
                continue;
            const bool raised = e == "Escape 5" || e == "Escape 3";
            if (raised && !level[ch] && input[ch] && !dead[ch])
                volume[ch] += step[ch];
            level[ch] = raised;
        }
    }
    void Written(const sim::Bytes &data)
    {
        Count();
        for (int ch = 0; ch < 2; ++ch) {
            input[ch] = data[10 + ch] == 2;
            step[ch] = (data[12 + 2 * ch] << 8 | data[13 + 2 * ch]) / 10u;
        }
    }
    void Show(sim::MeterState &s)
    {
        Count();
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 4; ++k)
                s.factory.measured[41 + 4 * ch + k] = std::uint8_t(volume[ch] >> (24 - 8 * k));
    }
};

// Flow 0.010 and 4.000, inlet 35 and 110, outlet 25 and 100, report day 3, averaging 0, both
// channels off, position 0x0C.
const char MeterParameters[] = "000A 0FA0 23 6E 19 64 03 00 00 00 0064 0064 0C 00000000 00";

class PulsesCheckSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        pulses = scope.backend.AddLine("/fake/pulses");
        model->port = pulses;
        windows = std::make_unique<testsupport::ProgramWindows>(QStringLiteral("9.21.050"));
        TFrm_HM_Log *m = Frm_HM_Log;
        tk::SetDecimalSeparator(u',');
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            boxes.push_back(r.text);
            return int(tk::mrOk);
        });
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
        m->DeviceFamily = FamilyMc;
        // Nothing the start-up began is still under way.
        m->ExTimer->SetEnabled(false);
        m->ExTOTimer->SetEnabled(false);
        m->RequestKind = ReqIdle;
        m->FwVersion = 0x901;
        sim::MeterState state = sim::MeterState::Of(sim::Family::Mc);
        // The meter's own limits, report day, averaging and position, none of them the window's.
        state.settings.parameters = sim::Hex(MeterParameters);
        sim::SimMeter &meter = line.AddMeter(state);
        meter.WithHandlers([model = model](sim::HandlerTables &t) {
            const auto write = t.pvyr[0x20].handle;
            t.pvyr[0x20].handle = [model, write](sim::MeterState &s, const sim::pvyr::Request &r) {
                model->Written(r.data);
                return write(s, r);
            };
            const auto read = t.pvyr[0x04].handle;
            t.pvyr[0x04].handle = [model, read](sim::MeterState &s, const sim::pvyr::Request &r) {
                model->Show(s);
                return read(s, r);
            };
        });
        line.Start();
        iface.AddMeter(sim::MeterState::Of(sim::Family::Mc));
        iface.Start();
        m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
        m->SerialPort->Open();
        ASSERT_TRUE(m->SerialPort->Connected());
        w = Frm_PlsChk;
        w->CmBox_PulsesPort->setEditText(QStringLiteral("/fake/pulses"));
        w->CmBox_PulsesPortChange();
        w->CmBox_IntPort->setEditText(QString::fromStdString(iface.SlavePath()));
        w->CmBox_IntPortChange();
        ASSERT_TRUE(w->PulsesPort->Connected());
        ASSERT_TRUE(w->IntPort->Connected());
    }
    void TearDown() override
    {
        tk::SetMessageHook(nullptr);
        tk::SetDecimalSeparator(QChar());
        w->Btn_PortCloseClick();
        Frm_HM_Log->SerialPort->Close();
        line.Stop();
        iface.Stop();
        windows.reset();
    }
    // Runs the check until it ends; fast, the pulse clock's ticks are called at once. texts, when
    // given, gathers each status text the window shows on the way.
    bool RunCheck(bool realTime = false, int ms = 20000, QStringList *texts = nullptr)
    {
        w->Btn_Start->click();
        return WaitUntil(
            [this, realTime, texts] {
                if (!realTime && w->Timer_Pulses->Enabled()) {
                    w->Timer_Pulses->SetEnabled(false);
                    w->Timer_PulsesTimer();
                }
                if (texts && (texts->isEmpty() || texts->back() != w->Lbl_Satus->text()))
                    *texts << w->Lbl_Satus->text();
                return w->CheckStep == 0;
            },
            ms);
    }
    // The rising edges of one line in the fake's log, and the line's last level.
    std::pair<int, bool> Raisings(const char *up, const char *down) const
    {
        int count = 0;
        bool level = false;
        for (const std::string &e : pulses->Log()) {
            if (e == up && !level)
                ++count;
            if (e == up || e == down)
                level = e == up;
        }
        return {count, level};
    }
    std::vector<sim::Bytes> ParamWrites()
    {
        std::vector<sim::Bytes> out;
        for (const auto &r : line.Requests())
            if (r.bytes.size() > 3 && r.bytes[3] == 0x20)
                out.emplace_back(r.bytes.begin() + 4, r.bytes.end() - 1);
        return out;
    }

    FakeBackendScope scope;
    std::shared_ptr<FakeLine> pulses;
    std::shared_ptr<PulseInputs> model = std::make_shared<PulseInputs>();
    std::unique_ptr<testsupport::ProgramWindows> windows;
    sim::SimLine line{sim::Protocol::Pvyr};
    sim::SimLine iface{sim::Protocol::Modbus};
    TFrm_PlsChk *w = nullptr;
    QStringList boxes;
};

TEST_F(PulsesCheckSim, SucceedsInRealTime)
{
    Frm_Other->TechPolling = 1;
    ASSERT_TRUE(RunCheck(true, 30000)) << w->Lbl_Satus->text().toStdString();
    EXPECT_EQ(w->ProgressBar->value(), 100);
    EXPECT_EQ(tk::Color(w->Shape), tk::clGreen);
    EXPECT_EQ(w->Lbl_Satus->text(), "Обмен успешно завершен (Pk-32/Bf-37)");
    EXPECT_EQ(Raisings("Escape 5", "Escape 6"), std::make_pair(4, true));
    EXPECT_EQ(Raisings("Escape 3", "Escape 4"), std::make_pair(6, true));
    EXPECT_EQ(iface.RequestCount(), 4u);
    for (const auto &r : iface.Requests())
        EXPECT_EQ(r.bytes, Hex("01 03 10 00 00 10 40 C6"));
    int volumeReads = 0;
    for (const auto &r : line.Requests())
        if (r.bytes.size() > 3 && r.bytes[3] == 0x04) {
            EXPECT_EQ(r.bytes, Hex("5A 00 05 04 9E"));
            ++volumeReads;
        }
    EXPECT_EQ(volumeReads, 2);
    EXPECT_EQ(Frm_Other->TechPolling, 0);
    EXPECT_EQ(Frm_ExtInt->Pnl_Pulses1->text(), "  1,040");
    EXPECT_EQ(Frm_ExtInt->Pnl_Pulses2->text(), "  2,060");
    EXPECT_EQ(w->PulseVolStart1, 1000);
    EXPECT_EQ(w->PulseVolStart2, 2000);
    // The parameters are read first; only channels 1 and 2 change, on and then off.
    EXPECT_EQ(line.Requests().front().bytes[3], 0x02);
    const auto writes = ParamWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(sim::Bytes(writes[0].begin() + 10, writes[0].begin() + 16), Hex("02 02 0064 0064"));
    EXPECT_EQ(sim::Bytes(writes[1].begin() + 10, writes[1].begin() + 12), Hex("00 00"));
    const sim::Bytes own = sim::Hex(MeterParameters);
    for (const sim::Bytes &write : writes) {
        EXPECT_EQ(sim::Bytes(write.begin(), write.begin() + 10), sim::Bytes(own.begin(), own.begin() + 10));
        EXPECT_EQ(write.at(16), 0x0C);
    }
}

TEST_F(PulsesCheckSim, AnInputThatCountsNothingFails)
{
    w->Btn_PortCloseClick();
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(w->Lbl_Satus->text(), "Ошибка объема по импульсному входу 1 (1000 / 1000)");
    EXPECT_EQ(tk::Color(w->Shape), tk::clRed);
    EXPECT_EQ(w->ProgressBar->value(), 100);
    EXPECT_EQ(iface.RequestCount(), 0u);

    w->CmBox_PulsesPortChange();
    model->dead[1] = true;
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(w->Lbl_Satus->text(), "Ошибка объема по импульсному входу 2 (2000 / 2000)");
}

TEST_F(PulsesCheckSim, AWrongPasswordEndsTheCheck)
{
    line.WithState([](sim::MeterState &s) { s.session.password = 1111; });
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(w->Lbl_Satus->text(), "Проверка прервана.");
    EXPECT_EQ(tk::Color(w->Shape), tk::clRed);
    EXPECT_EQ(w->ProgressBar->value(), 100);
    EXPECT_TRUE(Panel0().startsWith("Извините, ошибка обмена.")) << Panel0().toStdString();
    EXPECT_TRUE(ParamWrites().empty());
}

TEST_F(PulsesCheckSim, AVolumeThatIsNoNumberEndsTheCheck)
{
    // An older meter's answer carries no pulse volumes.
    Frm_HM_Log->FwVersion = 0x503;
    line.WithState([](sim::MeterState &s) { s.identity.fwVersion = 0x503; });
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(w->Lbl_Satus->text(), "Проверка прервана.");
    EXPECT_EQ(Raisings("Escape 5", "Escape 6").first, 0);
    EXPECT_EQ(ParamWrites().size(), 1u);
    EXPECT_EQ(line.Requests().back().bytes[3], 0x04);
}

TEST_F(PulsesCheckSim, ASecondWriteThatCannotBeBuiltEndsTheCheck)
{
    w->Btn_Start->click();
    ASSERT_TRUE(WaitUntil(
        [this] {
            if (w->CheckStep == 4)
                Frm_HM_Cfg->CmBox_AverageT->setCurrentIndex(-1);   // no averaging to send
            if (w->Timer_Pulses->Enabled()) {
                w->Timer_Pulses->SetEnabled(false);
                w->Timer_PulsesTimer();
            }
            return w->CheckStep == 0;
        },
        20000));
    EXPECT_EQ(w->Lbl_Satus->text(), "Проверка прервана.");
    EXPECT_EQ(tk::Color(w->Shape), tk::clRed);
    EXPECT_EQ(ParamWrites().size(), 1u);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PulsesCheckSim, InterfaceFaults)
{
    // An exception stops the polling, its reason shown while the window's own time-out runs,
    // which then ends the check.
    iface.Meter().WithHandlers([](sim::HandlerTables &t) {
        for (sim::ModbusBlock &b : t.modbus)
            if (b.function == 0x03 && b.first == 0x1000)
                b.handle = [](sim::MeterState &, const sim::modbus::Request &r) -> sim::Reply {
                    const std::uint8_t code[] = {0x02};
                    return sim::modbus::Frame(r.address, 0x83, code);
                };
    });
    QStringList texts;
    ASSERT_TRUE(RunCheck(false, 20000, &texts));
    EXPECT_TRUE(texts.contains("Извините, ошибка обмена. Неверный номер регистра.")) << texts.join(u'|').toStdString();
    EXPECT_EQ(w->Lbl_Satus->text(), "Устройство не отвечает. Проверка прервана.");
    EXPECT_EQ(iface.RequestCount(), 1u);
}

TEST_F(PulsesCheckSim, ASplitAnswerShowsTheChecksumTextThenSucceeds)
{
    iface.Faults().Next(sim::Fault::Split, 300);
    QStringList texts;
    ASSERT_TRUE(RunCheck(false, 20000, &texts));
    EXPECT_TRUE(texts.filter(QStringLiteral("Ошибка контрольной суммы сообщения (Pk-32/Bf-")).size() >= 1) << texts.join(u'|').toStdString();
    EXPECT_EQ(tk::Color(w->Shape), tk::clGreen);
    EXPECT_EQ(iface.RequestCount(), 4u);
}

TEST_F(PulsesCheckSim, AnEchoIsNoAnswer)
{
    iface.Meter().WithHandlers([](sim::HandlerTables &t) {
        for (sim::ModbusBlock &b : t.modbus)
            if (b.function == 0x03 && b.first == 0x1000)
                b.handle = [](sim::MeterState &, const sim::modbus::Request &r) -> sim::Reply { return r.frame; };
    });
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(w->Lbl_Satus->text(), "Устройство не отвечает. Проверка прервана.");
}

TEST_F(PulsesCheckSim, OnlyTheProprietaryProtocol)
{
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    w->Btn_Start->click();
    const QString refused = QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно");
    EXPECT_EQ(boxes, QStringList{refused});
    EXPECT_EQ(Panel0(), refused);
    EXPECT_EQ(w->CheckStep, 0);
    EXPECT_EQ(line.RequestCount(), 0u);
}

} // namespace

namespace {

// A garbled answer ends the check at once; left waiting, the check would take a later read of
// another window as its own and write the meter's parameters unasked.
TEST_F(PulsesCheckSim, AGarbledAnswerEndsTheCheckAndNothingResumesIt)
{
    const struct {
        std::uint8_t command;
        std::size_t writes;   // parameter writes the check made before the garbled answer
    } cases[] = {{0x02, 0}, {0x40, 0}, {0x04, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        line.Faults().ForCommand(c.command, sim::Fault::WrongChecksum, 1);
        const std::size_t before = ParamWrites().size();
        ASSERT_TRUE(RunCheck());
        EXPECT_EQ(w->Lbl_Satus->text(), "Проверка прервана.");
        EXPECT_EQ(tk::Color(w->Shape), tk::clRed);
        EXPECT_EQ(ParamWrites().size(), before + c.writes);
        // The technician reads the parameters, then the current values, in their own windows.
        const std::size_t asked = line.RequestCount();
        Frm_HM_Cfg->Btn_ReadDevParamClick();
        ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() == asked + 1 && Panel0() == "Обмен успешно завершен."; }));
        Frm_ExtInt->Btn_MBusRMVClick();
        ASSERT_TRUE(WaitUntil([&] { return line.RequestCount() == asked + 2 && Panel0() == "Обмен успешно завершен."; }));
        WaitUntil([] { return false; }, 600);   // longer than the check's next step would take
        EXPECT_EQ(line.RequestCount(), asked + 2);
        EXPECT_EQ(ParamWrites().size(), before + c.writes);
        EXPECT_EQ(w->CheckStep, 0);
        EXPECT_FALSE(w->Timer_Pulses->Enabled());
    }
}

// The interface port shares the main port's frame buffer only while it is polled.
TEST_F(PulsesCheckSim, InterfaceBytesOutsideThePollTouchNoAnswer)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    std::fill_n(m->FrameBuf, 64, quint8(0xAA));
    const std::vector<std::uint8_t> poll = mb::InterfacePollRequest();
    w->IntPort->Write(poll.data(), int(poll.size()));
    ASSERT_TRUE(WaitUntil([this] { return iface.Writes().size() == 1; }));
    WaitUntil([] { return false; }, 200);   // the answer's bytes reach the port
    EXPECT_EQ(w->IntRxCount, 0);
    EXPECT_TRUE(std::all_of(m->FrameBuf, m->FrameBuf + 64, [](quint8 b) { return b == 0xAA; }));
}

} // namespace
