// The current-values window's requests byte for byte in each protocol, with their longer
// time-out, and the calibration-off telegram.
#include "../main/EngineFixture.h"

#include "ExtInterface.h"
#include "Other.h"
#include "Remote.h"

using namespace enginetest;

namespace {

using ValueRead = EngineTest;

TEST_F(ValueRead, ProprietaryAsksTheAdapterAddressWithTwoSecondsToAnswer)
{
    Frm_IrDA_Cfg->ChBox_IrDA->setChecked(true);
    Frm_IrDA_Cfg->SpEdit_Addr->setValue(3);
    // Set to 1 so the check below can see the read turn technology polling off.
    Frm_Other->TechPolling = 1;
    // Preloaded so the test can see the click clear the Q panel before any answer comes.
    Frm_ExtInt->Pnl_Q->setText(QStringLiteral("1,5"));
    Frm_ExtInt->Btn_MBusRMV->click();
    // With the adapter box ticked, the request goes out in the proprietary frame to adapter
    // address 3, and the read arms its time-out at 2000 ms.
    EXPECT_EQ(pty.Read(5, 2000), Hex("5A0305047A"));
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqSingleFrame);
    EXPECT_EQ(Frm_HM_Log->ExpectedCmd, CmdRMV);
    EXPECT_EQ(Frm_Other->TechPolling, 0);
    EXPECT_EQ(Frm_ExtInt->Pnl_Q->text(), "");
    EXPECT_TRUE(Frm_HM_Log->ExTOTimer->Enabled());
    EXPECT_EQ(Frm_HM_Log->ExTOTimer->Interval(), 2000);
}

TEST_F(ValueRead, ModbusRegistersByTheReadingChoice)
{
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
    Frm_HM_Log->MeterAddr = 1;
    TFrm_ExtInt *w = Frm_ExtInt;
    w->RdBtn_LastHourValue->setEnabled(true);
    w->RdBtn_LastDayValue->setEnabled(true);
    struct Case {
        QRadioButton *choice;
        const char *request;
        int first, count;
    };
    // Each reading choice selects its own register block: current values are 22 registers from
    // 0x1000, last day is 20 from 0x1200, and last hour is 20 from 0x1100.
    const Case cases[] = {
        {w->RdBtn_CurValue, "010310000016C0C4", 0x1000, 22},
        {w->RdBtn_LastDayValue, "01031200001440BD", 0x1200, 20},
        {w->RdBtn_LastHourValue, "010311000014", 0x1100, 20},
    };
    // The last-hour request text stops after six bytes, so for that case only the first six sent
    // bytes are compared.
    for (const Case &c : cases) {
        c.choice->setChecked(true);
        w->Btn_MBusRMV->click();
        const auto sent = pty.Read(8, 2000);
        const auto head = Hex(c.request);
        // The size is asserted first so the prefix comparison below never reads past the sent
        // bytes.
        ASSERT_EQ(sent.size(), 8u);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), sent.begin())) << c.request;
        EXPECT_EQ(Frm_HM_Log->MbRegAddr, c.first);
        EXPECT_EQ(Frm_HM_Log->MbRegCount, c.count);
        EXPECT_EQ(Frm_HM_Log->ExTOTimer->Interval(), 2000);
    }
}

TEST_F(ValueRead, MBusAlternatesTheFrameCountBitAndLogsTheTelegram)
{
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    Frm_HM_Log->MeterAddr = 1;
    // With 0x5B stored, the first request goes out as 0x7B and the next as 0x5B: each click flips
    // bit 0x20, the M-Bus frame count bit, before sending.
    Frm_ExtInt->MBusCField = 0x5B;
    Frm_Remote->Memo_AT->clear();
    Frm_ExtInt->Pnl_Serial->setText(QStringLiteral("123 45678"));
    Frm_ExtInt->Btn_MBusRMV->click();
    // The short-frame checksum is C plus address modulo 256: 0x7B + 0x01 = 0x7C.
    EXPECT_EQ(pty.Read(5, 2000), Hex("107B017C16"));
    EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), "");
    Frm_ExtInt->Btn_MBusRMV->click();
    EXPECT_EQ(pty.Read(5, 2000), Hex("105B015C16"));
    // Each sent telegram goes to the exchange log as spaced hex bytes, one line per frame.
    EXPECT_EQ(Frm_Remote->Memo_AT->toPlainText(), "10 7B 01 7C 16 \n10 5B 01 5C 16 ");
    // After a step list's SND_UD the next REQ_UD2 is a new one.
    Frm_ExtInt->MBusCField = MBusCFieldFirst;
    Frm_HM_Log->MeterAddr = 255;
    Frm_ExtInt->Btn_MBusRMV->click();
    // Starting from MBusCFieldFirst the request goes out as 0x7B; with address 255 the checksum is
    // 0x7B + 0xFF = 0x17A, kept as 0x7A.
    EXPECT_EQ(pty.Read(5, 2000), Hex("107BFF7A16"));
    EXPECT_EQ(Frm_HM_Log->ExpectedCmd, 0x7B);
}

TEST_F(ValueRead, TextLinesSendNothing)
{
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    // A stale frame and its length are left in the buffer, so a resend of buffer leftovers would
    // show on the line.
    std::copy_n(Hex("5A0005").begin(), 3, Frm_HM_Log->FrameBuf);
    Frm_HM_Log->TxLen = 3;
    Frm_ExtInt->Btn_MBusRMV->click();
    EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
    EXPECT_TRUE(pty.Read(1, 300).empty());
}

TEST_F(ValueRead, CalibrationOffIsAnMBusLongFrameInAnyProtocol)
{
    // The long frame takes its address from the primary-address edit, 5, not MeterAddr 9. The C
    // field 0x53 flips to 0x73 as in the short frames. The checksum 0xDB is the low byte of the
    // sum of the six bytes from 0x73 to 0x15.
    Frm_ExtInt->SpEdit_PrimAddr->setValue(5);
    Frm_HM_Log->MeterAddr = 9;
    Frm_ExtInt->MBusCField = 0x53;
    Frm_ExtInt->Pnl_Magnet->setText(QStringLiteral("Нет"));
    Frm_ExtInt->Btn_CalibrOffClick();
    EXPECT_EQ(pty.Read(12, 2000), Hex("6806066873055100FD15DB16"));
    EXPECT_EQ(Frm_ExtInt->MBusCField, 0x73);
    EXPECT_EQ(Frm_HM_Log->ExpectedCmd, 0x73);
    // The magnet panel keeps its text; this request does not clear it.
    EXPECT_EQ(Frm_ExtInt->Pnl_Magnet->text(), "Нет");
    EXPECT_EQ(Frm_HM_Log->ExTOTimer->Interval(), 2000);
    // A second press flips the frame count bit back.
    Frm_ExtInt->Btn_CalibrOffClick();
    EXPECT_EQ(Frm_ExtInt->MBusCField, 0x53);
}

} // namespace
