// The program against an independent Modbus RTU implementation: a libmodbus server on the far
// end of a pseudo-terminal pair, its holding registers filled with the simulated meter's
// register image. Identification and current values read there show what the simulated meter
// gives; a protected parameter write runs its session and leaves the values in the server; a
// block the server lacks is refused with exception 2; a broadcast write gets no answer.
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Application.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "Password.h"
#include "ProgramFixture.h"
#include "Remote.h"
#include "RequestStart.h"
#include "SimHandlers.h"
#include "SimLine.h"
#include "TestSupport.h"

// Last: its TRUE and FALSE macros would rename the program's constants.
#include <modbus/modbus.h>

namespace {

using testsupport::WaitUntil;

// Status panel 0 is where each exchange reports how it ended, so the tests poll this text to know
// when an exchange has finished.
QString Panel0() { return Frm_HM_Log->StatusBar->PanelText(0); }

// The simulated meter's registers of one block, read through its own handlers.
std::vector<std::uint16_t> ImageOf(sim::MeterState state, std::uint16_t first, std::uint16_t count)
{
    // Builds a function 0x03 request for count registers starting at first and hands it to the
    // simulated meter's own Modbus handlers, so the server's image matches what that meter would
    // answer.
    const sim::HandlerTables tables = sim::HandlerTables::Default();
    sim::modbus::Request r;
    r.address = state.address;
    r.function = 0x03;
    // The start register and the count each go high byte first; for example, block 0x0100 with
    // count 0x0D becomes 01 00 00 0D.
    r.data = {std::uint8_t(first >> 8), std::uint8_t(first), std::uint8_t(count >> 8), std::uint8_t(count)};
    const sim::Reply answer = sim::AnswerModbusRequest(state, tables.modbus, r);
    std::vector<std::uint16_t> regs;
    // An absent reply or an exception reply, whose function byte is 0x83 rather than 0x03, yields
    // an empty vector, which leaves that block zero in the mapping.
    if (!answer || (*answer)[1] != 0x03)
        return regs;
    // The answer holds address, function, byte count, data and two CRC bytes. With count 2 it is 9
    // bytes long, so i takes 3 and 5 and stops at 7 because 8 < 7 fails, giving exactly two
    // registers.
    for (std::size_t i = 3; i + 1 < answer->size() - 2; i += 2)
        regs.push_back(std::uint16_t((*answer)[i] << 8 | (*answer)[i + 1]));
    return regs;
}

// A libmodbus RTU server on the master side of a pseudo-terminal pair, serving until it goes.
class RtuServer {
public:
    // If either the context or the mapping cannot be made, the constructor returns before starting
    // the thread, and Ready() reports false.
    RtuServer(int slave, const sim::MeterState &meter, bool withValues)
    {
        ctx_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
        // 0x2002 holding registers cover every block below, plus 0x2000 and 0x2001, which the
        // protected-write test reads back after the session.
        mapping_ = modbus_mapping_new(0, 0, 0x2002, 0);
        if (!ctx_ || !mapping_)
            return;
        // The blocks of the simulated meter's image; without values only the lower blocks.
        const std::pair<std::uint16_t, std::uint16_t> blocks[] = {
            {0x0000, 0x1C}, {0x0100, 0x0D}, {0x0200, 0x19}, {0x0300, 0x03},
            {0x1000, 0x16}, {0x1100, 0x16}, {0x1200, 0x16}};
        for (const auto &[first, count] : blocks) {
            const auto regs = ImageOf(meter, first, count);
            for (std::size_t i = 0; i < regs.size(); ++i)
                mapping_->tab_registers[first + i] = regs[i];
        }
        // Without values, the mapping shrinks to 0x0400 registers and only the block at 0x0000 is
        // refilled. A read at 0x1000 or above then lies outside the mapping, and libmodbus answers
        // it with exception 2.
        if (!withValues) {
            modbus_mapping_free(mapping_);
            mapping_ = modbus_mapping_new(0, 0, 0x0400, 0);
            const auto regs = ImageOf(meter, 0x0000, 0x1C);
            std::copy(regs.begin(), regs.end(), mapping_->tab_registers);
        }
        // With the slave number set, modbus_receive ignores frames addressed to other slaves and
        // returns 0 for them.
        modbus_set_slave(ctx_, slave);
        // The /dev/null device is never used for traffic; from here on the RTU context reads and
        // writes the pseudo-terminal's master descriptor.
        modbus_set_socket(ctx_, pty_.MasterFd());
        // A 100 ms indication time-out makes modbus_receive return regularly even on a silent
        // line, so Serve can notice stop_ within about that long.
        modbus_set_indication_timeout(ctx_, 0, 100000);
        // The thread starts only after the mapping is filled, so it never answers from a
        // half-built image.
        thread_ = std::thread([this] { Serve(); });
    }
    ~RtuServer()
    {
        // The thread must be joined before the context and mapping are freed, because Serve uses
        // both; the join waits at most about one indication time-out.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (ctx_) {
            modbus_set_socket(ctx_, -1);   // the pair closes its own descriptor
            modbus_free(ctx_);
        }
        if (mapping_)
            modbus_mapping_free(mapping_);
    }
    bool Ready() const { return ctx_ && mapping_; }
    const std::string &SlavePath() const { return pty_.SlavePath(); }
    // The copy is taken under the same lock that modbus_reply runs under, so a read sees the
    // registers either before or after a write, never in between. first + count must lie within
    // the mapping.
    std::vector<std::uint16_t> Registers(std::uint16_t first, std::uint16_t count)
    {
        std::lock_guard<std::mutex> hold(lock_);
        return {mapping_->tab_registers + first, mapping_->tab_registers + first + count};
    }
    // Only frames accepted for this slave are counted, that is, those for which modbus_receive
    // returned a positive length.
    int Requests() const { return requests_; }

private:
    void Serve()
    {
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop_) {
            const int rc = modbus_receive(ctx_, query);
            if (rc <= 0) {
                // A time-out, a frame for another slave, or a broken frame: keep listening.
                if (rc < 0 && errno != ETIMEDOUT)
                    modbus_flush(ctx_);
                continue;
            }
            // The count is raised before the reply is sent, so once the program has its answer the
            // count already includes that request.
            ++requests_;
            std::lock_guard<std::mutex> hold(lock_);
            modbus_reply(ctx_, query, rc, mapping_);
        }
    }

    // Declared first, the pair exists before the constructor body asks for its descriptor and
    // outlives the context freed in the destructor.
    testsupport::PtyPair pty_;
    modbus_t *ctx_ = nullptr;
    modbus_mapping_t *mapping_ = nullptr;
    std::mutex lock_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
};

class ModbusConformance : public ::testing::Test {
protected:
    // Each test gets fresh windows, stopped timers, the Modbus protocol and "." as decimal
    // separator, so value texts such as "  123.4567" do not depend on the locale.
    void SetUp() override
    {
        windows = std::make_unique<testsupport::ProgramWindows>();
        TFrm_HM_Log *m = Frm_HM_Log;
        m->ExTimer->SetEnabled(false);
        m->ExTOTimer->SetEnabled(false);
        m->EditionCode = EditionBrandUser;
        m->ModbusSendTO = 200;
        tk::SetDecimalSeparator(u'.');
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
    }
    void TearDown() override
    {
        // The default separator is restored and the port closed before the windows are destroyed.
        tk::SetDecimalSeparator(QChar());
        Frm_HM_Log->SerialPort->Close();
        windows.reset();
    }
    static void OpenPort(const std::string &path, int address)
    {
        TFrm_HM_Log *m = Frm_HM_Log;
        m->SerialPort->Close();
        m->SerialPort->SetPort(QString::fromStdString(path));
        m->SerialPort->Open();
        // Being in a void helper, a failed ASSERT ends only OpenPort, not the calling test.
        ASSERT_TRUE(m->SerialPort->Connected());
        m->MeterAddr = address;
        // Clearing the panel keeps the next wait from matching a message left over from an earlier
        // exchange.
        m->StatusBar->SetPanelText(0, QStringLiteral("-"));
    }
    // Identification, then the current values: what the user sees of both.
    static QStringList IdentifyAndReadValues()
    {
        TFrm_HM_Log *m = Frm_HM_Log;
        m->Btn_ReadDevType->click();
        EXPECT_TRUE(WaitUntil([] { return Panel0() == "Обмен успешно завершен"; }, 3000)) << Panel0().toStdString();
        // Both exchanges end with the same message, so the panel is cleared between them.
        m->StatusBar->SetPanelText(0, QStringLiteral("-"));
        Frm_ExtInt->Btn_MBusRMV->click();
        EXPECT_TRUE(WaitUntil([] { return Panel0() == "Обмен успешно завершен"; }, 3000)) << Panel0().toStdString();
        // The list holds five type labels at 0 to 4, twelve value panels at 5 to 16 (the flow
        // panel at 7), then the firmware in hex and the family.
        QStringList seen;
        for (QLabel *l : {m->Lbl_DevType, m->Lbl_DevType1, m->Lbl_DevType2, m->Lbl_DevType3, m->Lbl_DevType4})
            seen << l->text();
        TFrm_ExtInt *w = Frm_ExtInt;
        for (QLabel *p : {w->Pnl_Serial, w->Pnl_Time, w->Pnl_Q, w->Pnl_V, w->Pnl_M, w->Pnl_Thot, w->Pnl_Tcool,
                          w->Pnl_dT, w->Pnl_Magnet, w->Pnl_Pulses1, w->Pnl_Pulses2, w->Lbl_Q})
            seen << p->text();
        seen << QString::number(m->FwVersion, 16) << QString::number(m->DeviceFamily);
        return seen;
    }

    std::unique_ptr<testsupport::ProgramWindows> windows;
};

sim::MeterState Meter(int address)
{
    // The simulated line and the libmodbus server both start from this same state, so their
    // answers can be compared one for one.
    sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
    s.identity.fwVersion = 0x1601;
    s.identity.typeWord = 0x1412;
    s.address = std::uint8_t(address);
    s.modbus.current.errors = 0x010000;
    return s;
}

TEST_F(ModbusConformance, IdentificationAndValuesAsFromTheSimulatedMeter)
{
    QStringList fromSim;
    {
        sim::SimLine line(sim::Protocol::Modbus);
        line.AddMeter(Meter(17));
        line.Start();
        OpenPort(line.SlavePath(), 17);
        fromSim = IdentifyAndReadValues();
        Frm_HM_Log->SerialPort->Close();
    }
    RtuServer server(17, Meter(17), true);
    ASSERT_TRUE(server.Ready());
    OpenPort(server.SlavePath(), 17);
    const QStringList fromServer = IdentifyAndReadValues();
    EXPECT_EQ(fromServer.join('|').toStdString(), fromSim.join('|').toStdString());
    EXPECT_EQ(fromServer[0].toStdString(), "Теплосчетчик: ZKP-T-15/1.5-С");
    EXPECT_EQ(fromServer[7].toStdString(), "  123.4567");
    // Two requests, one per exchange, shows that identification and the value read each take a
    // single request.
    EXPECT_EQ(server.Requests(), 2);
}

TEST_F(ModbusConformance, ProtectedWriteLeavesItsValuesInTheServer)
{
    RtuServer server(1, Meter(1), true);
    ASSERT_TRUE(server.Ready());
    OpenPort(server.SlavePath(), 1);
    TFrm_HM_Log *m = Frm_HM_Log;
    m->DeviceFamily = FamilyMc;
    m->FwVersion = 0x901;
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    c->FlSpEdit_FlowMin->setValue(0.016);
    c->FlSpEdit_FlowMax->setValue(2.5);
    c->SpEdit_TInMin->setValue(40);
    c->CmBox_AverageT->setCurrentIndex(1);
    c->CmBox_DevType->setCurrentIndex(0);
    c->CmBox_Pulses1Mode->setCurrentIndex(0);
    c->CmBox_Pulses2Mode->setCurrentIndex(0);
    Frm_Password->PswText = QStringLiteral("8627");
    StartPasswordChain(WriteStepDeviceParams, m->ModbusSendTO);
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Парольная сессия успешно закрыта."; }, 5000))
        << Panel0().toStdString();
    const auto params = server.Registers(0x0100, 4);
    // The expected values scale flows by 1000 and temperatures by 100: 0.016 becomes 16, 2.5
    // becomes 2500 and 40 becomes 4000.
    EXPECT_EQ(params, (std::vector<std::uint16_t>{16, 2500, 4000, std::uint16_t(c->SpEdit_TInMax->value() * 100)}));
    // The session registers keep the password and the value of the last write made to them.
    EXPECT_EQ(server.Registers(0x2000, 2), (std::vector<std::uint16_t>{8627, 2})) << "closed last";
    EXPECT_EQ(server.Requests(), 3);
}

TEST_F(ModbusConformance, MissingBlockIsRefusedWithExceptionTwo)
{
    RtuServer server(1, Meter(1), false);
    ASSERT_TRUE(server.Ready());
    OpenPort(server.SlavePath(), 1);
    Frm_HM_Log->DeviceFamily = FamilyMc;
    Frm_ExtInt->Btn_MBusRMV->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Извините, ошибка обмена. Неверный номер регистра."; }, 3000))
        << Panel0().toStdString();
    // The exchange log ends with the server's exception frame: address 01, function 0x83 (0x03
    // with the exception bit set), code 02, then the CRC.
    EXPECT_TRUE(Frm_Remote->Memo_AT->toPlainText().endsWith("01 83 02 C0 F1 "))
        << Frm_Remote->Memo_AT->toPlainText().toStdString();
}

TEST_F(ModbusConformance, BroadcastWriteGetsNoAnswer)
{
    RtuServer server(1, Meter(1), true);
    ASSERT_TRUE(server.Ready());
    OpenPort(server.SlavePath(), BroadcastAddress);
    Frm_HM_Log->FwVersion = 0x901;
    Frm_Password->PswText = QStringLiteral("8627");
    // A short send time-out keeps the unanswered broadcast steps quick.
    Frm_HM_Log->ModbusSendTO = 50;
    StartPasswordChain(WriteStepDeviceParams, 50);
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Широковещательная команда записи успешно передана."; }, 8000))
        << Panel0().toStdString();
    // The server counted no request and its session registers stayed zero, so the broadcast
    // neither produced an answer nor wrote the server's image.
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(server.Registers(0x2000, 2), (std::vector<std::uint16_t>{0, 0}));
}

} // namespace
