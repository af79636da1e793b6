// The program's windows with Modbus chosen, and Modbus answers handed to the receive branch as
// if they had just arrived for the request in MbRegAddr and MbRegCount: for tables of answers
// that need no line.
//
//   Request(0x1000, 22);                        what the answer is to
//   Receive(ReadAnswer({0x0000, 0x0001}));      01 03, byte count, registers, CRC added
//   Receive("01830204", false);                 bytes as they stand
#pragma once
#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "EngineFixture.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "ProgramFixture.h"
#include "PvyrFrame.h"

namespace modbustest {

// 01 03, the byte count and the registers, high byte first.
inline std::vector<std::uint8_t> ReadAnswer(std::initializer_list<quint16> regs)
{
    std::vector<std::uint8_t> b{0x01, 0x03, std::uint8_t(2 * regs.size())};
    for (quint16 r : regs) {
        b.push_back(std::uint8_t(r >> 8));
        b.push_back(std::uint8_t(r));
    }
    return b;
}

inline std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> b)
{
    const quint16 crc = pvyr::Crc16Modbus(b);
    b.push_back(std::uint8_t(crc));
    b.push_back(std::uint8_t(crc >> 8));
    return b;
}

class ModbusAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows = std::make_unique<testsupport::ProgramWindows>();
        TFrm_HM_Log *m = Frm_HM_Log;
        m->ExTimer->SetEnabled(false);
        m->ExTOTimer->SetEnabled(false);
        m->EditionCode = EditionBrandUser;
        m->DeviceFamily = FamilyMc;
        m->FwVersion = 0x901;
        m->RequestKind = ReqSingleFrame;
        m->ModbusSendTO = 500;
        m->StatusBar->SetPanelText(0, QStringLiteral("-"));
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
        tk::SetDecimalSeparator(u'.');
    }
    void TearDown() override
    {
        tk::SetDecimalSeparator(QChar());
        windows.reset();
    }
    static void Request(int first, int count)
    {
        Frm_HM_Log->MbRegAddr = first;
        Frm_HM_Log->MbRegCount = count;
    }
    static void Receive(std::vector<std::uint8_t> bytes, bool addCrc = true)
    {
        if (addCrc)
            bytes = WithCrc(std::move(bytes));
        TFrm_HM_Log *m = Frm_HM_Log;
        std::copy(bytes.begin(), bytes.end(), m->FrameBuf);
        m->RxCount = int(bytes.size());
        m->AnswerDone = 0;
        m->ReceiveModbus();
    }
    static void Receive(const char *hex, bool addCrc = true) { Receive(enginetest::Hex(hex), addCrc); }

    std::unique_ptr<testsupport::ProgramWindows> windows;
};

} // namespace modbustest
