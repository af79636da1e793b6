// The program's windows with Modbus chosen, and Modbus answers handed to the receive branch as
// if they had just arrived for the last request: for tables of answers that need no line.
//
//   Request(0x1000, 22);                        what the answer is to: a read at address 1
//   Request(0x2000, 2, 0x10);                   a write; by serial number (0x41-0x43) to 0xFD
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
    // Sends the request's head on the closed port, as its sender would.
    static void Request(int first, int count, quint8 function = 0x03, quint8 address = 0x01)
    {
        TFrm_HM_Log *m = Frm_HM_Log;
        if (function >= 0x41 && function <= 0x43)
            address = 0xFD;
        const std::vector<std::uint8_t> frame = WithCrc(
            {address, function, std::uint8_t(first >> 8), std::uint8_t(first), std::uint8_t(count >> 8), std::uint8_t(count)});
        std::copy(frame.begin(), frame.end(), m->FrameBuf);
        m->TxLen = int(frame.size());
        m->MbRegAddr = first;
        m->MbRegCount = count;
        m->SendFrame(function, AnswerTimeout);
        m->ExTOTimer->SetEnabled(false);
    }
    static void Receive(std::vector<std::uint8_t> bytes, bool addCrc = true)
    {
        if (addCrc)
            bytes = WithCrc(std::move(bytes));
        TFrm_HM_Log *m = Frm_HM_Log;
        std::copy(bytes.begin(), bytes.end(), m->FrameBuf);
        m->RxCount = int(bytes.size());
        m->AnswerDone = 0;
        // In the receive handler's order: other requests' frames go first.
        m->DropOtherModbusAnswers();
        if (m->RxCount > 2)
            m->ReceiveModbus();
    }
    static void Receive(const char *hex, bool addCrc = true) { Receive(enginetest::Hex(hex), addCrc); }

    std::unique_ptr<testsupport::ProgramWindows> windows;
};

} // namespace modbustest
