// The two interface-module windows without a line: their start-up states, the frames their
// buttons build by protocol, family and firmware, the refusals where the protocol has no request,
// and what the settings record answer puts into both windows.
#include <QApplication>

#include <functional>
#include <vector>

#include "Colors.h"
#include "ModbusAnswer.h"
#include "PvyrFrame.h"
#include "TestWindows.h"

using namespace testwin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Status text that panel 0 must show when the chosen protocol has no request for the pressed
// button. It is compared exactly, so it must match the program's text character for character.
const QString NoRequest = QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно");

// Gives the last transmitted frame as upper-case hex bytes separated by spaces, built from the
// first TxLen bytes of FrameBuf, so the case tables can state frames as text. With TxLen at 0 it
// yields an empty string.
QString SentHex()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(m->FrameBuf), m->TxLen).toHex(' ').toUpper());
}

// Puts the exchange back at rest between cases: resets it, stops the answer timeout and zeroes
// TxLen. Without this, a frame sent by an earlier case would still be read by SentHex or counted
// as sent.
void Idle()
{
    ResetExchange();
    Frm_HM_Log->ExTOTimer->SetEnabled(false);
    Frm_HM_Log->TxLen = 0;
}

// The record answer (0x9B) with the given data, as the receive handler leaves it.
void DeliverRecord(const Bytes &data)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The frame is built at offset 0 of the buffer, so FrameStart must point there before the
    // handler parses it.
    m->FrameStart = 0;
    // RxCount takes the length BuildFrame reports, so the handler sees exactly one complete frame.
    m->RxCount = int(pvyr::BuildFrame(m->FrameBuf, 0, 0x9B, data));
    // Only the M-Bus window's handler is called, yet the tests read both windows, so this one call
    // also fills the Modbus window's controls.
    Frm_EI_Cfg->DisplayEI_Msg();
}

// Clicks; a password prompt, if one is shown, is cancelled and reported.
bool ClickSeeingPrompt(QPushButton *button)
{
    bool prompted = false;
    // If the click opens the prompt modally, this zero-delay timer runs inside the prompt's event
    // loop, sees it visible and cancels it. Otherwise it runs during processEvents below and sees
    // the prompt hidden.
    QTimer::singleShot(0, [&prompted] {
        prompted = Frm_Password->isVisible();
        if (prompted)
            Frm_Password->SetModalResult(tk::mrCancel);
    });
    button->click();
    // The lambda writes prompted by reference, so the timer must have fired before the value is
    // returned.
    QApplication::processEvents();
    return prompted;
}

// Sets the line settings of either window: the address as a value, and baud, parity and stop bits
// as combo positions, not texts.
void SetLine(QSpinBox *address, QComboBox *baud, QComboBox *parity, QComboBox *stopBits, int a, int b, int p, int s)
{
    address->setValue(a);
    baud->setCurrentIndex(b);
    parity->setCurrentIndex(p);
    stopBits->setCurrentIndex(s);
}

} // namespace

// Fresh windows: all eighteen value boxes are ticked and usable, the four VhP boxes are unticked
// and disabled, and both primary address spins read 0, are disabled and have grey 0x808080 labels.
TEST(InterfaceModules, MBusModuleWindowStartsWithEveryValueAndNoDeviceAddresses)
{
    ProgramWindows windows;
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    for (QCheckBox *box : {e->ChBox_dT, e->ChBox_trun, e->ChBox_tacc, e->ChBox_Flags, e->ChBox_Qlm, e->ChBox_Qly,
                           e->ChBox_Q, e->ChBox_Qh, e->ChBox_V, e->ChBox_Vh, e->ChBox_M, e->ChBox_Mh, e->ChBox_Tin,
                           e->ChBox_Tout, e->ChBox_VP1, e->ChBox_VP2, e->ChBox_VP3, e->ChBox_VP4}) {
        // The object name is streamed so that a failure names the box.
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    }
    for (QCheckBox *box : {e->ChBox_VhP1, e->ChBox_VhP2, e->ChBox_VhP3, e->ChBox_VhP4}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    }
    for (QSpinBox *address : {e->SpEdit_PrimAddrP1, e->SpEdit_PrimAddrP2}) {
        EXPECT_EQ(address->value(), 0);
        EXPECT_FALSE(address->isEnabled());
    }
    EXPECT_EQ(tk::FontColor(e->Lbl_PrimAddrP1), 0x808080u);
    EXPECT_EQ(tk::FontColor(e->Lbl_PrimAddrP2), 0x808080u);
}

TEST(InterfaceModules, ButtonsBuildTheirFrames)
{
    ProgramWindows windows;
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    // The two line setups: Modbus uses address 17 with indices 3, 1, 1; M-Bus uses address 5 with
    // indices 1, 0, 0. Only the write cases apply one, so their frames carry these values.
    const auto modbusLine = [b] { SetLine(b->SpEdit_Addr, b->CmBox_BaudRate, b->CmBox_Parity, b->CmBox_StopBits, 17, 3, 1, 1); };
    const auto mbusLine = [e] { SetLine(e->SpEdit_PrimAddr, e->CmBox_BaudRate, e->CmBox_Parity, e->CmBox_StopBits, 5, 1, 0, 0); };
    // Each case sets the protocol index, family, firmware, module code and meter address before
    // the click. It gives the exact frame expected and the command the answer must carry.
    const struct {
        const char *name;
        QPushButton *button;
        int protocol, family, firmware, modCode, meterAddr;
        std::function<void()> set;
        const char *frame;
        int expectedCmd;
    } cases[] = {
        {"M-Bus module read", e->Btn_ReadExInt, TFrm_IrDA_Cfg::ProtocolPVYR, 0, 0x799, 0x0E, 1, {}, "5A 00 05 1B 42", 0x1B},
        {"Modbus module read", b->Btn_ReadExInt, TFrm_IrDA_Cfg::ProtocolPVYR, 0, 0x903, 0x16, 1, {}, "5A 00 05 1B 42", 0x1B},
        {"Modbus read", b->Btn_ReadExInt, TFrm_IrDA_Cfg::ProtocolModbus, 0, 0x799, 0x16, 1, {}, "01 03 03 00 00 03 05 8F", 0x03},
        {"direct record, Modbus module", b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolPVYR, 0, 0x903, 0x16, 1, modbusLine,
         "5A 00 10 2B 11 03 3F FF 00 05 00 00 FF 03 02 47", 0x2B},
        {"direct record, M-Bus module", b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolPVYR, 0, 0x903, 0x0E, 1, mbusLine,
         "5A 00 10 2B 05 BB 3F FF 00 05 00 00 FF 00 01 CA", 0x2B},
        {"direct record, Us family's own Modbus code", b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolPVYR, 1, 0x111, 0x2E,
         1, modbusLine, "5A 00 10 2B 11 03 3F FF 00 55 00 00 FF 03 02 69", 0x2B},
        {"direct Modbus write", b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolModbus, 0, 0x903, 0x16, 1, modbusLine,
         "01 10 03 00 00 03 06 00 11 00 03 03 02 64 F6", 0x10},
        {"direct Modbus write, Us family below firmware 0x519: still three registers", b->Btn_WriteExInt,
         TFrm_IrDA_Cfg::ProtocolModbus, 1, 0x111, 0x16, 1, modbusLine, "01 10 03 00 00 03 06 00 11 00 03 03 02 64 F6", 0x10},
        {"broadcast leaves the address", b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolModbus, 0, 0x903, 0x16, 255,
         modbusLine, "FF 10 03 01 00 02 04 00 03 03 02 60 49", 0x10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no frame held and the timeout stopped, so SentHex shows only this
        // click's frame.
        Idle();
        Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
        TFrm_HM_Log *m = Frm_HM_Log;
        m->DeviceFamily = c.family;
        m->FwVersion = c.firmware;
        m->ModCode = c.modCode;
        m->MeterAddr = c.meterAddr;
        // Read cases leave the line controls as they are; reads carry none of them.
        if (c.set)
            c.set();
        const bool prompted = ClickSeeingPrompt(c.button);
        // Every case here is a direct request; a prompt would mean the button took the session
        // path.
        EXPECT_FALSE(prompted) << "a direct request asks no password";
        EXPECT_EQ(SentHex(), c.frame);
        EXPECT_EQ(m->RequestKind, ReqSingleFrame);
        EXPECT_EQ(m->ExpectedCmd, c.expectedCmd);
        // Every direct request arms a 1000 ms answer timeout, whatever the protocol.
        EXPECT_EQ(m->ExTOTimer->Interval(), 1000);
        EXPECT_TRUE(m->ExTOTimer->Enabled());
        // A successful send leaves panel 0 empty, so no refusal text may remain.
        EXPECT_EQ(m->StatusBar->PanelText(0), "");
        // Only Modbus records the register window. Meter address 255 gives start 0x0301 and 2
        // registers, any other address gives 0x0300 and 3, as the broadcast case name says.
        if (c.protocol == TFrm_IrDA_Cfg::ProtocolModbus) {
            // The echo is matched against the registers asked.
            EXPECT_EQ(m->MbRegAddr, c.meterAddr == 255 ? 0x0301 : 0x0300);
            EXPECT_EQ(m->MbRegCount, c.meterAddr == 255 ? 2 : 3);
        }
    }
    // The last case leaves meter address 255, so it is set back to 1, the value the other cases
    // use.
    Idle();
    Frm_HM_Log->MeterAddr = 1;
}

// With firmware 0x799 and either protocol, the Modbus window's write asks the password and opens a
// session at step WriteStepExtInterface. Its step timer takes ModbusSendTO as interval; two values
// are checked so a fixed constant would fail.
TEST(InterfaceModules, OlderMetersWriteInASessionPacedByTheModbusSendTimeoutInEitherProtocol)
{
    ProgramWindows windows;
    const struct {
        int protocol, sendTimeout;
    } cases[] = {{TFrm_IrDA_Cfg::ProtocolModbus, 500}, {TFrm_IrDA_Cfg::ProtocolModbus, 1250},
                 {TFrm_IrDA_Cfg::ProtocolPVYR, 500}, {TFrm_IrDA_Cfg::ProtocolPVYR, 1250}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.protocol);
        Idle();
        Frm_HM_Log->ModbusSendTO = c.sendTimeout;
        Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
        Frm_HM_Log->FwVersion = 0x799;
        // AnswerPassword returns a flag that becomes true once the prompt is shown; the prompt is
        // answered OK.
        auto shown = AnswerPassword(tk::mrOk);
        Frm_ModBus_Cfg->Btn_WriteExInt->click();
        EXPECT_TRUE(*shown);
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqOpenSession);
        EXPECT_EQ(Frm_HM_Log->RequestStep, WriteStepExtInterface);
        EXPECT_EQ(Frm_HM_Log->ExTimer->Interval(), c.sendTimeout);
        EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());
    }
    Idle();
}

// The M-Bus window refuses Modbus and text lines; the Modbus window refuses M-Bus and text lines
// at firmware 0x799, 0x901 and 0x903. Each refusal sends no bytes, arms no timer, asks no password
// and shows NoRequest.
TEST(InterfaceModules, NoRequestInTheChosenProtocolAsksNothingAndSendsNothing)
{
    ProgramWindows windows;
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    const struct {
        QPushButton *button;
        int protocol, firmware;
    } cases[] = {
        {e->Btn_ReadExInt, TFrm_IrDA_Cfg::ProtocolModbus, 0x901},
        {e->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolModbus, 0x901},
        {e->Btn_ReadExInt, TFrm_IrDA_Cfg::ProtocolTextLines, 0x901},
        {e->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolTextLines, 0x901},
        {b->Btn_ReadExInt, TFrm_IrDA_Cfg::ProtocolMBus, 0x901},
        {b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolMBus, 0x799},
        {b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolMBus, 0x903},
        {b->Btn_ReadExInt, TFrm_IrDA_Cfg::ProtocolTextLines, 0x901},
        {b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolTextLines, 0x799},
        {b->Btn_WriteExInt, TFrm_IrDA_Cfg::ProtocolTextLines, 0x903},
    };
    for (const auto &c : cases) {
        // The trace joins window, button, protocol and firmware, because cases share buttons and
        // have no names.
        SCOPED_TRACE(c.button->parentWidget()->window()->objectName().toStdString() + " " +
                     c.button->objectName().toStdString() + " " + std::to_string(c.protocol) + " " +
                     std::to_string(c.firmware));
        Idle();
        Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
        Frm_HM_Log->FwVersion = c.firmware;
        // A request left from before would go out if the step timer were armed.
        Frm_HM_Log->RequestKind = ReqOpenSession;
        const bool prompted = ClickSeeingPrompt(c.button);
        EXPECT_FALSE(prompted);
        // TxLen stays 0, as Idle left it, only if nothing was built.
        EXPECT_EQ(Frm_HM_Log->TxLen, 0);
        EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
        EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), NoRequest);
    }
    Idle();
}

TEST(InterfaceModules, RecordAnswerFillsBothWindows)
{
    ProgramWindows windows;
    Idle();
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    // The expected display: address, M-Bus baud index, Modbus baud index, parity, stop bits, a 0/1
    // string of the 22 boxes, and the two primary addresses.
    struct Shown {
        int address, mbusBaud, modbusBaud, parity, stopBits;
        const char *values;   // dT trun tacc Flags Qlm Qly Q Qh V Vh M Mh Tin Tout VP1..VP4 VhP1..VhP4 as 0/1
        int p1, p2;
    };
    // Reads both windows. Address, parity and stop bits must agree between them and are checked
    // here, while each window's baud index is returned separately because the lists differ. A
    // tuple lets one EXPECT_EQ compare and print everything.
    const auto shown = [e, b] {
        QString ticks;
        for (QCheckBox *box : {e->ChBox_dT, e->ChBox_trun, e->ChBox_tacc, e->ChBox_Flags, e->ChBox_Qlm, e->ChBox_Qly,
                               e->ChBox_Q, e->ChBox_Qh, e->ChBox_V, e->ChBox_Vh, e->ChBox_M, e->ChBox_Mh, e->ChBox_Tin,
                               e->ChBox_Tout, e->ChBox_VP1, e->ChBox_VP2, e->ChBox_VP3, e->ChBox_VP4, e->ChBox_VhP1,
                               e->ChBox_VhP2, e->ChBox_VhP3, e->ChBox_VhP4})
            ticks += box->isChecked() ? u'1' : u'0';
        // In each case the first data byte shows as the address, for example 17 in the first case
        // and 5 in the second.
        EXPECT_EQ(e->SpEdit_PrimAddr->value(), b->SpEdit_Addr->value());
        EXPECT_EQ(e->CmBox_Parity->currentIndex(), b->CmBox_Parity->currentIndex());
        EXPECT_EQ(e->CmBox_StopBits->currentIndex(), b->CmBox_StopBits->currentIndex());
        return std::make_tuple(e->SpEdit_PrimAddr->value(), e->CmBox_BaudRate->currentIndex(),
                               b->CmBox_BaudRate->currentIndex(), e->CmBox_Parity->currentIndex(),
                               e->CmBox_StopBits->currentIndex(), ticks.toStdString(), e->SpEdit_PrimAddrP1->value(),
                               e->SpEdit_PrimAddrP2->value());
    };
    const struct {
        const char *name;
        int family;
        Bytes data;
        Shown expected;
    } cases[] = {
        {"Modbus module: the M-Bus list stays at 2400", 0, {17, 2, 0x3F, 0xFF, 0, 0x05, 0, 0, 0xFF, 3, 2},
         {17, 1, 2, 1, 1, "1111111111111111100000", 0, 0}},
        {"M-Bus module: the Modbus list at 9600", 0, {5, 0xBC, 0x21, 0x81, 0, 0x01, 7, 8, 0xFF, 2, 1},
         {5, 2, 3, 2, 0, "1000011000000110100000", 7, 8}},
        {"flow bits never read; inputs 3 and 4 untouched in family 0", 0, {9, 0xBD, 0, 0, 0, 0xFF, 1, 2, 0xFF, 1, 0},
         {9, 3, 3, 0, 0, "0000000000000011100000", 1, 2}},
        {"family 1 reads inputs 3 and 4", 1, {9, 0xBA, 0x3F, 0x00, 0, 0x14, 1, 2, 0xFF, 0, 3},
         {9, 0, 3, 0, 0, "1111110000000001100000", 1, 2}},
        {"speed, parity and stop bits of no item", 0, {9, 0x07, 0x3F, 0x00, 0, 0x04, 1, 2, 0xFF, 4, 2},
         {9, 1, 3, 0, 1, "1111110000000001100000", 1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The family is set before delivery because family 1 reads inputs 3 and 4 and family 0
        // leaves them untouched.
        Frm_HM_Log->DeviceFamily = c.family;
        // Flow boxes ticked as no window leaves them: every answer clears those of its inputs.
        for (QCheckBox *box : {e->ChBox_VP3, e->ChBox_VhP1, e->ChBox_VhP2})
            box->setChecked(true);
        // VhP3 and VhP4 start ticked only in family 1, where the answer is expected to clear them.
        for (QCheckBox *box : {e->ChBox_VhP3, e->ChBox_VhP4})
            box->setChecked(c.family == 1);
        // VP4 starts unticked so that a tick in the result must come from the answer.
        e->ChBox_VP4->setChecked(false);
        DeliverRecord(c.data);
        const Shown &x = c.expected;
        EXPECT_EQ(shown(), std::make_tuple(x.address, x.mbusBaud, x.modbusBaud, x.parity, x.stopBits,
                                           std::string(x.values), x.p1, x.p2));
    }
    Idle();
}

TEST(InterfaceModules, ShortRecordChangesNothingAndTheChainEnds)
{
    ProgramWindows windows;
    Idle();
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    // A full record sets known values that the short record below must leave in place.
    DeliverRecord({17, 2, 0x3F, 0xFF, 0, 0x05, 3, 4, 0xFF, 3, 2});
    // Marks a read chain, so the short record can be seen to end it.
    Frm_HM_Log->RequestKind = ReqReadChain;
    // Ten data bytes: the stop bits are missing, and with them the whole record.
    DeliverRecord({5, 0xBC, 0x00, 0x00, 0, 0x00, 7, 8, 0xFF, 2});
    // Address, both baud indices, Q, the P1 address and parity all keep the first record's values.
    EXPECT_EQ(e->SpEdit_PrimAddr->value(), 17);
    EXPECT_EQ(b->CmBox_BaudRate->currentIndex(), 2);
    EXPECT_EQ(e->CmBox_BaudRate->currentIndex(), 1);
    EXPECT_TRUE(e->ChBox_Q->isChecked());
    EXPECT_EQ(e->SpEdit_PrimAddrP1->value(), 3);
    EXPECT_EQ(e->CmBox_Parity->currentIndex(), 1);
    // Inside a chain a short record ends the chain by setting ReqIdle.
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);

    // A single read is left as it is; the engine ends it.
    Frm_HM_Log->RequestKind = ReqSingleFrame;
    // Eleven data bytes make a full record, so it is applied and the address becomes 5.
    DeliverRecord({5, 0xBC, 0x00, 0x00, 0, 0x00, 7, 8, 0xFF, 2, 1});
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqSingleFrame);
    EXPECT_EQ(e->SpEdit_PrimAddr->value(), 5);
    Idle();
}
