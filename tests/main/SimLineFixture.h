// The whole program with its port open on the simulated line, one meter on it, in the user's
// edition with "." as the decimal separator; the line and the windows go at the test's end.
//
//   class ModbusSim : public SimLineTest {
//   protected:
//       ModbusSim() : SimLineTest(sim::Protocol::Modbus) {}
//   };
//   Start(sim::MeterState::Of(sim::Family::Mc), TFrm_IrDA_Cfg::ProtocolModbus);
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Application.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "ProgramFixture.h"
#include "SimLine.h"

namespace enginetest {

class SimLineTest : public ::testing::Test {
public:
    // What a wait for an exchange's outcome may take on a loaded machine; it ends as soon as the
    // outcome shows.
    static constexpr int ExchangeLimit = 30000;

protected:
    explicit SimLineTest(sim::Protocol protocol) : line(protocol) {}

    // prepare may put files (a settings file) into the program's folder before it starts.
    void Start(const sim::MeterState &state, int protocolIndex,
               const std::function<void(const QDir &)> &prepare = {})
    {
        windows = std::make_unique<testsupport::ProgramWindows>(QStringLiteral("9.21.051"), prepare);
        TFrm_HM_Log *m = Frm_HM_Log;
        m->EditionCode = EditionBrandUser;
        tk::SetDecimalSeparator(u'.');
        Frm_IrDA_Cfg->ProtocolIndex = protocolIndex;
        started = &line.AddMeter(state);
        line.Start();
        m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
        m->SerialPort->Open();
        ASSERT_TRUE(m->SerialPort->Connected());
        m->StatusBar->SetPanelText(0, QStringLiteral("-"));
    }
    void TearDown() override
    {
        tk::SetDecimalSeparator(QChar());
        if (windows)
            Frm_HM_Log->SerialPort->Close();
        line.Stop();
        windows.reset();
    }

    std::unique_ptr<testsupport::ProgramWindows> windows;
    sim::SimLine line;
    sim::SimMeter *started = nullptr;   // the meter Start put on the line
};

} // namespace enginetest
