// The Modbus requests the step timer builds, byte for byte: the password session, the protected
// writes by firmware, the bus-wide steps in their three address modes; steps without a frame
// write nothing and leave the time-out to end the chain; inputs that do not convert refuse the
// write before the session opens.
#include "EngineFixture.h"

#include <QDateTime>

#include "BroadcastSet.h"
#include "Convert.h"
#include "HM_Config.h"
#include "ModBus_Cfg.h"
#include "ModbusRequests.h"
#include "Password.h"
#include "RTC.h"
#include "StringGrid.h"

using namespace enginetest;

namespace {

// Every test starts from the windows Fill sets, so each case changes only what it names.
class ModbusRequest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Fill();
    }
    // The windows as the user leaves them before a write.
    static void Fill()
    {
        // Modbus is chosen in the IrDA window, with meter address 1 and password 1234; the frames
        // below are built from these values.
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolModbus;
        TFrm_HM_Log *m = Frm_HM_Log;
        m->MeterAddr = 1;
        Frm_Password->PswText = QStringLiteral("1234");
        TFrm_RTC *r = Frm_RTC;
        r->Edit_Clock->setText("09:05:03");
        r->Edit_Data->setText("07.04.2024");
        r->CmBox_Day->setCurrentIndex(2);
        r->ChBox_AutoSW->setChecked(true);
        TFrm_HM_Cfg *c = Frm_HM_Cfg;
        c->FlSpEdit_FlowMin->setValue(0.012);
        c->FlSpEdit_FlowMax->setValue(3.501);
        c->SpEdit_TInMin->setValue(35);
        c->SpEdit_TInMax->setValue(110);
        c->SpEdit_TOutMin->setValue(25);
        c->SpEdit_TOutMax->setValue(100);
        c->CmBox_ReportData->setCurrentIndex(5);
        c->CmBox_AverageT->setCurrentIndex(0);
        c->CmBox_DevType->setCurrentIndex(1);
        c->CmBox_Pulses1Mode->setCurrentIndex(4);
        c->CmBox_Pulses2Mode->setCurrentIndex(0);
        // Both weight boxes get the same three items, so index 2 is 100 л whichever mode the boxes
        // were built for.
        for (QComboBox *box : {c->CmBox_P1Value, c->CmBox_P2Value}) {
            box->clear();
            box->addItems({"1 л", "10 л", "100 л"});
        }
        c->CmBox_P1Value->setCurrentIndex(0);
        c->CmBox_P2Value->setCurrentIndex(2);
        TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
        b->SpEdit_Addr->setValue(17);
        b->CmBox_BaudRate->setCurrentIndex(3);
        b->CmBox_Parity->setCurrentIndex(1);
        b->CmBox_StopBits->setCurrentIndex(1);
        TFrm_BroadSet *s = Frm_BroadSet;
        // One serial number sits in the bus table. BusStep puts it back when choosing the list
        // mode has emptied the table.
        s->StrGrid_BroadAddr->SetRowCount(2);
        s->StrGrid_BroadAddr->SetCells(0, 1, "1A2B3C4D");
        s->CmBox_PValue->setCurrentIndex(0);
    }
    // Builds the request of kind (and step) and returns what went out.
    std::vector<std::uint8_t> Build(qint32 kind, qint32 step, std::size_t expect)
    {
        TFrm_HM_Log *m = Frm_HM_Log;
        // The time-out is stopped first, so the check below shows that this send armed it. The
        // frame is then read back from pty.
        m->RequestKind = kind;
        m->RequestStep = step;
        m->ExTOTimer->SetEnabled(false);
        m->SendMsg_ModBus();
        EXPECT_TRUE(m->ExTOTimer->Enabled()) << "every step arms the time-out";
        return pty.Read(expect, 1000);
    }
    static void BusStep(qint32 code, QRadioButton *mode, int device)
    {
        // A one-step bus list: the step, then StepEnd, starting at index 0.
        Frm_HM_Log->StepList[0] = code;
        Frm_HM_Log->StepList[1] = StepEnd;
        Frm_HM_Log->StepIndex = 0;
        mode->setChecked(true);
        // Choosing the list empties the table, as the user's click does: the list is read after.
        tk::StringGrid *grid = Frm_BroadSet->StrGrid_BroadAddr;
        if (mode == Frm_BroadSet->RdBtn_ListSecAddr && grid->RowCount() < 2) {
            grid->SetRowCount(2);
            grid->SetCells(0, 1, "1A2B3C4D");
        }
        // In address mode, device is the bus address the frame starts with, so 7 gives 07. In list
        // mode it is the table row holding the serial number.
        Frm_BroadSet->CurDevice = device;
    }
};

TEST_F(ModbusRequest, FramesByteForByte)
{
    // frame is the whole request in hex, checksum included. regAddr and regCount are what the
    // answer check later compares against.
    struct Case {
        const char *name;
        std::function<void()> setup;
        qint32 kind, step;
        const char *frame;
        int regAddr, regCount;
    };
    TFrm_BroadSet *s = Frm_BroadSet;
    // The clock goes to 0x0200 on 0x519 and to 0x0210 on 0x51A. The parameters take 13 registers
    // on 0x519 and 0x799 but 12 on 0x79A, and the interface takes two registers on 0x519 but three
    // on 0x51A. The open and the close differ only in their last data word. A listed meter's frame
    // starts with FD and 0x41 or 0x43, and it carries the cell's 1A2B3C4D as 3C 4D 1A 2B.
    const Case cases[] = {
        {"session open", [] {}, ReqOpenSession, WriteStepClock, "0110200000020404D200010AA7", 0x2000, 2},
        {"session close", [] {}, ReqCloseSession, 0, "0110200000020404D200024AA6", 0x2000, 2},
        // 07.04.2024 is a Sunday: the date's own weekday goes out, not the box's Wednesday.
        {"clock of 0x519", [] { Frm_HM_Log->FwVersion = 0x519; }, ReqProtectedWrite, WriteStepClock,
         "011002000008100009000500030007000407E8000700018239", 0x0200, 8},
        {"clock of 0x51A", [] { Frm_HM_Log->FwVersion = 0x51A; }, ReqProtectedWrite, WriteStepClock,
         "011002100008100009000500030007000407E80007000140AA", 0x0210, 8},
        {"parameters of 0x519", [] { Frm_HM_Log->FwVersion = 0x519; }, ReqProtectedWrite, WriteStepDeviceParams,
         "01100100000D1A000C0DAD0023006E001900640005000000020000000A03E8000C4E93", 0x0100, 13},
        {"parameters of 0x799", [] { Frm_HM_Log->FwVersion = 0x799; }, ReqProtectedWrite, WriteStepDeviceParams,
         "01100100000D1A000C0DAD0DAC2AF809C4271000050000000C0002000A000003E89236", 0x0100, 13},
        {"parameters of 0x79A", [] { Frm_HM_Log->FwVersion = 0x79A; }, ReqProtectedWrite, WriteStepDeviceParams,
         "01100100000C18000C0DAD0DAC2AF809C427100000000C0002000A000003E8FDDD", 0x0100, 12},
        {"interface of 0x519", [] { Frm_HM_Log->FwVersion = 0x519; }, ReqProtectedWrite, WriteStepExtInterface,
         "0110030000020400110003F75B", 0x0300, 2},
        {"interface of 0x51A", [] { Frm_HM_Log->FwVersion = 0x51A; }, ReqProtectedWrite, WriteStepExtInterface,
         "0110030000030600110003030264F6", 0x0300, 3},
        {"bus read-back by address", [s] { BusStep(StepSelectReadoutRRC, s->RdBtn_PrimAddr, 7); }, ReqBusConfig, 0,
         "070310000002C0AD", 0x1000, 2},
        {"bus pulse channel 1 by address, 1 л", [s] { BusStep(StepSetPulseMode1, s->RdBtn_PrimAddr, 7); },
         ReqBusConfig, 0, "071003060002040002000119FD", 0x0306, 2},
        {"bus pulse channel 1 by serial, 100 л",
         [s] {
             // The channel 1 step goes to the listed meter in row 1, with weight index 2, 100 л.
             BusStep(StepSetPulseMode1, s->RdBtn_ListSecAddr, 1);
             s->CmBox_PValue->setCurrentIndex(2);
         },
         ReqBusConfig, 0, "FD433C4D1A2B000003060002040002006426A0", 0x0306, 2},
        {"bus read-back by serial", [s] { BusStep(StepSelectReadoutRRC, s->RdBtn_ListSecAddr, 1); }, ReqBusConfig, 0,
         "FD413C4D1A2B000010000002AD0E", 0x1000, 2},
        {"bus pulse channel 2 broadcast, another weight",
         [s] {
             BusStep(StepSetPulseMode2, s->RdBtn_BroadAddr, BroadcastAddress);
             // With no weight selected, the step still sends a frame.
             s->CmBox_PValue->setCurrentIndex(-1);
         },
         ReqBusConfig, 0, "FF10030A0002040002000A710C", 0x030A, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        const auto expected = Hex(c.frame);
        EXPECT_EQ(Build(c.kind, c.step, expected.size()), expected);
        EXPECT_EQ(Frm_HM_Log->MbRegAddr, c.regAddr);
        EXPECT_EQ(Frm_HM_Log->MbRegCount, c.regCount);
        // ExpectedCmd is the request's function, the second byte of the frame.
        EXPECT_EQ(Frm_HM_Log->ExpectedCmd, expected[1]);
        // A short second read finds nothing, so the frame had no trailing bytes.
        EXPECT_TRUE(pty.Read(1, 50).empty()) << "nothing more";
    }
}

TEST_F(ModbusRequest, ClockOfNewerMetersIsUnixSecondsLowWordFirst)
{
    // The seconds go out low word first: 5678, then 1234, after the count 2 and the byte count 4.
    EXPECT_EQ(mb::WriteClockSeconds(0x12345678).Body(), Hex("100000020456781234"));

    // On firmware 0x99A the clock goes out as seconds to register 0x1000.
    Frm_HM_Log->FwVersion = 0x99A;
    const QDateTime local = QDateTime::currentDateTime();
    // The local date and time are read as if they were UTC. The expected seconds thus carry the
    // local wall-clock digits with no zone offset.
    const qint64 before = QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
    const auto frame = Build(ReqProtectedWrite, WriteStepClock, 13);
    ASSERT_EQ(frame.size(), 13u);
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 7), Hex("01101000000204"));
    // The seconds are reassembled low word first: bytes 7 and 8 are the low word, bytes 9 and 10
    // the high word.
    const qint64 sent = qint64(frame[7] << 8 | frame[8]) | qint64(frame[9] << 8 | frame[10]) << 16;
    EXPECT_GE(sent, before);
    // Two seconds allow for the time between reading the clock and building the frame.
    EXPECT_LE(sent, before + 2) << "the PC's wall clock, no time-zone shift outside the factory edition";

    // The bus-wide run's clock step to a listed meter: the same registers behind its serial number.
    BusStep(StepSetDateTime, Frm_BroadSet->RdBtn_ListSecAddr, 1);
    // 19 bytes: FD, 0x43, the six serial-number head bytes, the register, count and byte count (13
    // bytes so far), then four data bytes and two checksum bytes.
    const auto listed = Build(ReqBusConfig, 0, 19);
    ASSERT_EQ(listed.size(), 19u);
    EXPECT_EQ(std::vector<std::uint8_t>(listed.begin(), listed.begin() + 13), Hex("FD433C4D1A2B00001000000204"));
    const qint64 listedSent = qint64(listed[13] << 8 | listed[14]) | qint64(listed[15] << 8 | listed[16]) << 16;
    EXPECT_GE(listedSent, before);
    EXPECT_LE(listedSent, before + 2);
    EXPECT_EQ(Frm_HM_Log->ExpectedCmd, 0x43);
}

TEST_F(ModbusRequest, StepsWithoutAFrameWriteNothingAndWaitForTheTimeOut)
{
    TFrm_BroadSet *s = Frm_BroadSet;
    // Each setup leaves a step the builder cannot turn into a frame: a serial cell that is not
    // eight hex digits, no address mode checked, or a write step for which the Modbus builder has
    // no frame.
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"serial cell of seven digits",
         [s] {
             BusStep(StepSetPulseMode1, s->RdBtn_ListSecAddr, 1);
             s->StrGrid_BroadAddr->SetCells(0, 1, "1A2B3C4");
             Frm_HM_Log->RequestKind = ReqBusConfig;
         }},
        {"serial cell with a letter beyond F",
         [s] {
             BusStep(StepSetPulseMode1, s->RdBtn_ListSecAddr, 1);
             s->StrGrid_BroadAddr->SetCells(0, 1, "1A2B3C4G");
             Frm_HM_Log->RequestKind = ReqBusConfig;
         }},
        {"no mode button",
         [s] {
             BusStep(StepSetPulseMode1, s->RdBtn_PrimAddr, 7);
             for (QRadioButton *b : {s->RdBtn_PrimAddr, s->RdBtn_ListSecAddr, s->RdBtn_BroadAddr}) {
                 // A checked auto-exclusive radio button cannot be unchecked directly, so
                 // exclusivity is turned off first.
                 b->setAutoExclusive(false);
                 b->setChecked(false);
             }
             Frm_HM_Log->RequestKind = ReqBusConfig;
         }},
        {"a write only the proprietary protocol has",
         [] {
             Frm_HM_Log->RequestKind = ReqProtectedWrite;
             Frm_HM_Log->RequestStep = WriteStepChangePassword;
         }},
    };
    for (const auto &[name, setup] : cases) {
        SCOPED_TRACE(name);
        TFrm_HM_Log *m = Frm_HM_Log;
        std::fill_n(m->FrameBuf, 8, 0x5A);   // a former frame that must not go out again
        // TxLen 8 is set with the old bytes in place, so sending the stale frame would show up on
        // pty.
        m->TxLen = 8;
        setup();
        m->ExTOTimer->SetEnabled(false);
        m->SendMsg_ModBus();
        // The time-out is armed although nothing went out; it is what ends the chain.
        EXPECT_TRUE(m->ExTOTimer->Enabled());
        EXPECT_TRUE(pty.Read(1, 100).empty());
    }
    // The last case's time-out ends its chain.
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Извините, ошибка обмена. Устройство не отвечает."; }, 3000));
}

TEST_F(ModbusRequest, InputsThatDoNotConvertRefuseBeforeTheSessionOpens)
{
    // Each case spoils one input that the write steps need. The conversion fails on the
    // session-open request itself, so no byte is sent at all.
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"empty password", [] { Frm_Password->PswText = QString(); }},
        {"averaging without selection",
         [] {
             Frm_HM_Log->RequestStep = WriteStepDeviceParams;
             Frm_HM_Cfg->CmBox_AverageT->setCurrentIndex(-1);
         }},
        {"pulse mode without selection",
         [] {
             Frm_HM_Log->RequestStep = WriteStepDeviceParams;
             Frm_HM_Cfg->CmBox_Pulses2Mode->setCurrentIndex(-1);
         }},
        {"report day without selection, older layout",
         [] {
             // Under firmware 0x700 the parameter write carries the report day, so an unselected
             // box fails the conversion.
             Frm_HM_Log->FwVersion = 0x700;
             Frm_HM_Log->RequestStep = WriteStepDeviceParams;
             Frm_HM_Cfg->CmBox_ReportData->setCurrentIndex(-1);
         }},
        {"hour not a number", [] { Frm_RTC->Edit_Clock->setText("x9:05:03"); }},
        {"no weekday for a date that does not exist",
         [] {
             // 31 February does not exist, and the weekday box has no selection to fall back on.
             Frm_RTC->Edit_Data->setText("31.02.2024");
             Frm_RTC->CmBox_Day->setCurrentIndex(-1);
         }},
        {"no parity",
         [] {
             Frm_HM_Log->RequestStep = WriteStepExtInterface;
             Frm_ModBus_Cfg->CmBox_Parity->setCurrentIndex(-1);
         }},
    };
    for (const auto &[name, spoil] : cases) {
        SCOPED_TRACE(name);
        // Fill restores every window, so each case spoils a single input.
        Fill();
        TFrm_HM_Log *m = Frm_HM_Log;
        m->FwVersion = 0x901;
        m->RequestKind = ReqOpenSession;
        m->RequestStep = WriteStepClock;
        // spoil runs after the base is set, so its step or firmware overrides it.
        spoil();
        m->ExTOTimer->SetEnabled(false);
        // The convert error leaves SendMsg_ModBus before the time-out is armed and before any byte
        // goes out.
        EXPECT_THROW(m->SendMsg_ModBus(), tk::EConvertError);
        EXPECT_FALSE(m->ExTOTimer->Enabled());
        EXPECT_TRUE(pty.Read(1, 50).empty());
    }
}

} // namespace
