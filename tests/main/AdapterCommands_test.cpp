// The infrared adapter's commands of the interface dialog: the frames its buttons send, the
// decoders of its answers, and the whole group against the simulated adapter.
#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "IrDA_Veltar.h"
#include "Other.h"
#include "ProgramFixture.h"
#include "SimLine.h"
#include "TestSupport.h"

namespace {

using testsupport::WaitUntil;

// QByteArray::fromHex skips characters that are not hex digits, so malformed text yields fewer
// bytes rather than an error.
std::vector<std::uint8_t> Hex(const char *text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    return {bytes.begin(), bytes.end()};
}

QString Panel0() { return Frm_HM_Log->StatusBar->PanelText(0); }

const QString Done = QStringLiteral("Обмен успешно завершен.");

// The factory edition, the only one that shows the adapter group.
class Adapter : public ::testing::Test {
protected:
    // Both exchange timers are stopped so no polling or time-out runs while the tests call
    // decoders directly.
    void SetUp() override
    {
        windows = std::make_unique<testsupport::ProgramWindows>(QStringLiteral("9.21.050"));
        Frm_HM_Log->ExTimer->SetEnabled(false);
        Frm_HM_Log->ExTOTimer->SetEnabled(false);
    }
    void TearDown() override
    {
        // The port is closed before the windows that own it are destroyed.
        Frm_HM_Log->SerialPort->Close();
        windows.reset();
    }
    // An answer as the dispatch hands it to a decoder: at the start of the frame buffer.
    static void Received(const char *hex)
    {
        const auto bytes = Hex(hex);
        std::copy(bytes.begin(), bytes.end(), std::begin(Frm_HM_Log->FrameBuf));
        Frm_HM_Log->RxCount = int(bytes.size());
        // Decoders read from FrameStart, so it is reset to 0 to match where the bytes were copied;
        // RxCount tells them how many bytes are valid.
        Frm_HM_Log->FrameStart = 0;
    }

    std::unique_ptr<testsupport::ProgramWindows> windows;
};

TEST_F(Adapter, ButtonsSendTheirFramesToTheAdapterOrToAnyAdapter)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_IrDA_Cfg *cfg = Frm_IrDA_Cfg;
    testsupport::PtyPair pty;
    // The program's port is opened on the slave side of a pseudo-terminal, so the test can read
    // every frame the program sends.
    m->SerialPort->SetPort(QString::fromStdString(pty.SlavePath()));
    m->SerialPort->Open();
    ASSERT_TRUE(m->SerialPort->Connected());
    // The adapter box must be clear. Then the commands go to adapter 7 from the edit, except the
    // address read and set, which go to 0xFE for any adapter.
    ASSERT_FALSE(cfg->ChBox_IrDA->isChecked());
    cfg->SpEdit_Addr->setValue(7);
    cfg->CmBox_BaudRateSet->setCurrentIndex(2);
    cfg->CmBox_DataBits_Set->setCurrentIndex(0);
    cfg->CmBox_Parity_Set->setCurrentIndex(2);
    cfg->CmBox_StopBits_Set->setCurrentIndex(1);
    // Both panels get text so the test can check that the presses clear them.
    cfg->Pnl_Version->setText(QStringLiteral("old"));
    cfg->Pnl_SerialNum->setText(QStringLiteral("old"));

    struct Case {
        void (TFrm_IrDA_Cfg::*press)();
        const char *frame;
        int cmd;
        qint32 kind;   // RequestKind afterwards: reads leave the kind in progress
    } cases[] = {
        {&TFrm_IrDA_Cfg::Btn_ReadClick, "5A070561BE", 0x61, ReqReadChain},
        {&TFrm_IrDA_Cfg::Btn_BR_ReadClick, "5A07056763", 0x67, ReqReadChain},
        {&TFrm_IrDA_Cfg::Btn_SetClick, "5A07096803070202D5", 0x68, ReqSingleFrame},
        {&TFrm_IrDA_Cfg::Btn_AddrReadClick, "5AFE0565DC", 0x65, ReqReadChain},
        {&TFrm_IrDA_Cfg::Btn_AddrSetClick, "5AFE066607C6", 0x66, ReqSingleFrame},
    };
    for (const Case &c : cases) {
        // Each press starts from ReqReadChain, an old panel text and a stopped timer, so the
        // checks see what that press alone changed. Reads keep the chain kind, sets switch to
        // ReqSingleFrame, and every press clears panel 0 and arms a 1000 ms time-out.
        m->RequestKind = ReqReadChain;
        m->StatusBar->SetPanelText(0, QStringLiteral("old"));
        m->ExTOTimer->SetEnabled(false);
        (cfg->*c.press)();
        const auto frame = Hex(c.frame);
        EXPECT_EQ(pty.Read(frame.size(), 2000), frame) << c.frame;
        EXPECT_EQ(m->ExpectedCmd, c.cmd) << c.frame;
        EXPECT_EQ(m->RequestKind, c.kind) << c.frame;
        EXPECT_TRUE(Panel0().isEmpty()) << c.frame;
        EXPECT_TRUE(m->ExTOTimer->Enabled()) << c.frame;
        EXPECT_EQ(m->ExTOTimer->Interval(), 1000) << c.frame;
    }
    EXPECT_TRUE(cfg->Pnl_Version->text().isEmpty());
    EXPECT_TRUE(cfg->Pnl_SerialNum->text().isEmpty());
}

TEST_F(Adapter, InformationAnswerShowsVersionAndSerialNumber)
{
    TFrm_IrDA_Cfg *cfg = Frm_IrDA_Cfg;
    // The serial number is expected in the 2-3-3 grouping of SN_Format.
    Received("5A0018E101020304050607080000000000000000BC614E83");
    cfg->DisplayHC();
    EXPECT_EQ(cfg->Pnl_Version->text(), QStringLiteral("0102 / 3.04.0506.708"));
    EXPECT_EQ(cfg->Pnl_SerialNum->text(), QStringLiteral("12 345 678"));

    // Digits beyond the minimum where the value needs them.
    Received("5A0018E1ABCDFF1A2B3C1DEE0000000000000005F5E10000");
    cfg->DisplayHC();
    EXPECT_EQ(cfg->Pnl_Version->text(), QStringLiteral("ABCD / 255.1A.2B3C.1DEE"));
    EXPECT_TRUE(cfg->Pnl_SerialNum->text().isEmpty());   // 100 000 000 has nine digits

    // Too short for the serial number: nothing of an earlier frame is shown.
    cfg->Pnl_Version->setText(QStringLiteral("kept"));
    Received("5A000CE10102030405060708FF");
    cfg->DisplayHC();
    EXPECT_EQ(cfg->Pnl_Version->text(), QStringLiteral("kept"));
}

TEST_F(Adapter, LineAnswerSelectsTheLineSettings)
{
    TFrm_IrDA_Cfg *cfg = Frm_IrDA_Cfg;
    struct Case {
        const char *bytes;   // baud code, data bits, parity code, stop bits
        const char *baud, *dataBits, *parity, *stopBits;
    } cases[] = {
        {"01070102", "1200", "7", "чет", "2"},
        {"05080001", "19200", "8", "нет", "1"},
        {"07080201", "57600", "8", "нечет", "1"},
        {"00000300", "57600", "8", "нет", "1"},
        {"08090903", "57600", "8", "нет", "1"},
    };
    for (const Case &c : cases) {
        // Every case starts from the same selections. The last two rows therefore show that
        // unrecognised codes select 57600, 8 bits, no parity and one stop bit, rather than leaving
        // the preset.
        cfg->CmBox_BaudRateSet->setCurrentIndex(0);
        cfg->CmBox_DataBits_Set->setCurrentIndex(0);
        cfg->CmBox_Parity_Set->setCurrentIndex(1);
        cfg->CmBox_StopBits_Set->setCurrentIndex(1);
        // The third byte is the frame length, 0x09: four header bytes, the four codes and one
        // trailing byte.
        const QByteArray frame = QByteArray("5A0009E7") + c.bytes + "00";
        Received(frame.constData());
        cfg->DisplayIM();
        EXPECT_EQ(cfg->CmBox_BaudRateSet->currentText(), QString::fromUtf8(c.baud)) << c.bytes;
        EXPECT_EQ(cfg->CmBox_DataBits_Set->currentText(), QString::fromUtf8(c.dataBits)) << c.bytes;
        EXPECT_EQ(cfg->CmBox_Parity_Set->currentText(), QString::fromUtf8(c.parity)) << c.bytes;
        EXPECT_EQ(cfg->CmBox_StopBits_Set->currentText(), QString::fromUtf8(c.stopBits)) << c.bytes;
    }
}

TEST_F(Adapter, AddressAnswerReachesEveryAdapterAddressEdit)
{
    TFrm_IrDA_Cfg *cfg = Frm_IrDA_Cfg;
    // Preset to 1 so the change to 9 is visible.
    cfg->SpEdit_Addr->setValue(1);
    Received("5AFE06E509A3");
    // DisplayNA copies the answered address into the adapter-address edit of each of the four
    // windows.
    cfg->DisplayNA();
    EXPECT_EQ(cfg->SpEdit_Addr->value(), 9);
    EXPECT_EQ(Frm_HM_Log->SpEdit_Addr->value(), 9);
    EXPECT_EQ(Frm_Other->SpEdit_Addr->value(), 9);
    EXPECT_EQ(Frm_IR_Adapter->SpEdit_Addr->value(), 9);
}

// Real time, against the simulated adapter at address 7, whose adapter box is clear.
TEST_F(Adapter, GroupWorksAgainstTheSimulatedAdapter)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_IrDA_Cfg *cfg = Frm_IrDA_Cfg;
    // isVisibleTo is used because the window is never shown; the group must be visible in this
    // factory edition.
    EXPECT_TRUE(cfg->GrBox_IrDA->isVisibleTo(cfg));
    sim::SimLine line;
    sim::AdapterState state;
    state.address = 7;
    // The line read is expected to show the simulated adapter's baud code 3 as 4800 in the combo.
    state.baudCode = 3;
    sim::SimAdapter &adapter = line.AddAdapter(state);
    line.Start();
    m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
    m->SerialPort->Open();
    ASSERT_TRUE(m->SerialPort->Connected());
    cfg->SpEdit_Addr->setValue(7);
    // Panel 0 is reset to a dash before each click, so only a fresh success text can end the wait.
    // The wait also needs the press's visible result and gives up after 5 s.
    const auto press = [&](QPushButton *button, const std::function<bool()> &shown) {
        m->StatusBar->SetPanelText(0, QStringLiteral("-"));
        button->click();
        EXPECT_TRUE(WaitUntil([&] { return Panel0() == Done && shown(); }, 5000))
            << button->objectName().toStdString() << ": " << Panel0().toStdString();
    };

    press(cfg->Btn_Read, [&] { return cfg->Pnl_Version->text() == QStringLiteral("0102 / 3.04.0506.708"); });
    EXPECT_EQ(cfg->Pnl_SerialNum->text(), QStringLiteral("12 345 678"));
    press(cfg->Btn_BR_Read, [&] { return cfg->CmBox_BaudRateSet->currentText() == QStringLiteral("4800"); });

    // Combo indices 6 and 1 are expected to reach the adapter as baud code 7 and parity 1.
    cfg->CmBox_BaudRateSet->setCurrentIndex(6);
    cfg->CmBox_Parity_Set->setCurrentIndex(1);
    press(cfg->Btn_Set, [] { return true; });
    EXPECT_EQ(adapter.State().baudCode, 7);
    EXPECT_EQ(adapter.State().parity, 1);

    cfg->SpEdit_Addr->setValue(9);
    press(cfg->Btn_AddrSet, [] { return true; });
    EXPECT_EQ(adapter.State().address, 9);
    // The edit is set to 3 before the read, but the read goes to any adapter. It reaches the
    // adapter now at 9 and writes 9 back into the edits.
    cfg->SpEdit_Addr->setValue(3);
    press(cfg->Btn_AddrRead, [&] { return cfg->SpEdit_Addr->value() == 9; });
    EXPECT_EQ(Frm_IR_Adapter->SpEdit_Addr->value(), 9);
}

} // namespace
