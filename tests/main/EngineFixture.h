// The whole program with its port open on a pseudo-terminal whose far side the test plays:
// requests are put on the line through the send tail, answers are written as hex strings.
#pragma once
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "ProgramFixture.h"
#include "TestSupport.h"

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace enginetest {

using testsupport::WaitUntil;

inline std::vector<std::uint8_t> Hex(const char *text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    return {bytes.begin(), bytes.end()};
}

inline QString Panel0() { return Frm_HM_Log->StatusBar->PanelText(0); }

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows = std::make_unique<testsupport::ProgramWindows>();
        TFrm_HM_Log *m = Frm_HM_Log;
        m->ExTimer->SetEnabled(false);
        m->ExTOTimer->SetEnabled(false);
        m->RequestKind = ReqIdle;
        m->EditionCode = EditionBrandUser;
        m->DeviceFamily = FamilyMc;
        m->FwVersion = 0x901;
        m->MBusSendTO = 300;
        m->ModbusSendTO = 500;
        m->StatusBar->SetPanelText(0, QStringLiteral("-"));
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
        m->SerialPort->SetPort(QString::fromStdString(pty.SlavePath()));
        // Counts the bytes each event takes (one read of at most 256), so a test can wait for
        // bytes that change nothing.
        m->SerialPort->OnRxChar = [this, m](QObject *sender) {
            taken += std::min(m->SerialPort->InputCount(), 256);
            m->OnReceiveChars(sender);
        };
        m->SerialPort->Open();
        ASSERT_TRUE(m->SerialPort->Connected());
    }
    void TearDown() override
    {
        Frm_HM_Log->SerialPort->Close();
        windows.reset();
    }

    // Sends a whole frame (given in hex) as the request in progress, expecting cmd's answer.
    void Send(const char *frame, int cmd, int timeout = 1000)
    {
        const auto bytes = Hex(frame);
        std::copy(bytes.begin(), bytes.end(), std::begin(Frm_HM_Log->FrameBuf));
        Frm_HM_Log->TxLen = int(bytes.size());
        Frm_HM_Log->SendFrame(cmd, timeout);
        EXPECT_EQ(pty.Read(bytes.size(), 2000), bytes);
    }
    // Writes bytes from the meter's side and waits until the program has handled them.
    void Answer(const char *hex)
    {
        const auto bytes = Hex(hex);
        const std::int64_t until = taken + std::int64_t(bytes.size());
        pty.Write(bytes);
        ASSERT_TRUE(WaitUntil([&] { return taken >= until; }, 5000));
    }

    testsupport::PtyPair pty;
    std::unique_ptr<testsupport::ProgramWindows> windows;
    std::int64_t taken = 0;
};

} // namespace enginetest
