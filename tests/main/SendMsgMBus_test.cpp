// The step timer's M-Bus telegrams built from the program's real windows, with the port closed:
// every step code byte for byte, the C field of a whole list, the bus-wide configuration's
// address and pulse rules, and lists that send nothing.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BroadcastSet.h"
#include "Convert.h"
#include "EI_Config.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "MBusTelegrams.h"
#include "Password.h"
#include "ProgramFixture.h"
#include "PswChange.h"
#include "RTC.h"
#include "Remote.h"

using testsupport::ProgramWindows;

namespace {

// Formats bytes as upper-case two-digit hex with one space between them and none at the end, e.g.
// {0x10, 0x7B} gives "10 7B" and a count of 0 gives an empty string. The buffer holds a space, two
// digits and the terminator.
std::string Hex(const quint8 *bytes, int count)
{
    std::string s;
    char buf[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

// Renders the first TxLen bytes of the main window's frame buffer, which is the telegram
// SendMsg_MBus built.
std::string Sent() { return Hex(Frm_HM_Log->FrameBuf, Frm_HM_Log->TxLen); }

// A long telegram around data (from CI), as the meter expects it: 68 L L 68 C A data CS 16.
std::string Long(int c, int a, const std::vector<int> &data)
{
    // L counts C, A and the data, hence data.size() + 2, written twice. Seven data bytes give L =
    // 09, as in the literal open-session frame.
    std::vector<quint8> f{0x68, quint8(data.size() + 2), quint8(data.size() + 2), 0x68, quint8(c), quint8(a)};
    // The checksum is the sum of C, A and the data, cut to its low byte by the quint8 cast. For
    // Long(0x73, 1, {0xBB}): 0x73 + 0x01 + 0xBB = 0x12F, so CS is 2F and the frame is "68 03 03 68
    // 73 01 BB 2F 16".
    int sum = c + a;
    for (int b : data) {
        f.push_back(quint8(b));
        sum += b;
    }
    f.push_back(quint8(sum));
    f.push_back(0x16);
    return Hex(f.data(), int(f.size()));
}

// The remote window's memo is where sent telegrams are logged. An empty memo yields an empty
// string.
QString LastLogLine()
{
    const QStringList lines = Frm_Remote->Memo_AT->toPlainText().split('\n');
    return lines.isEmpty() ? QString() : lines.last();
}

// Zero for an empty memo, otherwise newlines plus one. Tests compare this count before and after
// to prove nothing was logged.
int LogLines() { return Frm_Remote->Memo_AT->toPlainText().isEmpty() ? 0 : int(Frm_Remote->Memo_AT->toPlainText().count('\n')) + 1; }

// The whole list is filled with StepEnd first, so the tail of a longer earlier list cannot follow
// the new steps. The steps must fit in StepList.
void StartList(const std::vector<int> &steps, qint32 kind = ReqProtectedWrite)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    std::fill(std::begin(m->StepList), std::end(m->StepList), StepEnd);
    std::copy(steps.begin(), steps.end(), m->StepList);
    m->StepIndex = 0;
    m->RequestKind = kind;
    // Every list starts from the same C field, so the alternation checked below always begins at
    // the same value.
    Frm_ExtInt->MBusCField = MBusCFieldFirst;
}

class SendMsgMBus : public ::testing::Test {
protected:
    // The time-out is off here, so finding it on after a send proves the send armed it. MeterAddr
    // 1 becomes the A field 01 of every telegram.
    void SetUp() override
    {
        TFrm_HM_Log *m = Frm_HM_Log;
        m->ExTimer->SetEnabled(false);
        m->ExTOTimer->SetEnabled(false);
        m->MeterAddr = 1;
        m->TxLen = 0;
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
        Frm_Password->PswText = QStringLiteral("1234");
        // The length is raised to five before the five-digit current password is put in.
        Frm_PswChange->Edit_CurPsw->setMaxLength(5);
        Frm_PswChange->CurPswText = QStringLiteral("70000");
        Frm_PswChange->NewPswText = QStringLiteral("4321");
        TFrm_HM_Cfg *c = Frm_HM_Cfg;
        c->Edit_SerialP1->setText("12345678");
        c->Edit_SerialP2->setText("87654321");
        c->Edit_ManP1->setText("AAA");
        c->Edit_ManP2->setText("ZKP");
        // Averaging index 1 and report day 15 appear as the bytes 0x01 and 0x0F of the averaging
        // and report-day telegrams.
        c->CmBox_AverageT->setCurrentIndex(1);
        c->CmBox_ReportData->setCurrentIndex(15);
    }
    ProgramWindows windows;
};

TEST_F(SendMsgMBus, EveryStepCodeAtAddressOne)
{
    struct Case {
        int code;
        std::function<void()> set;
        std::string frame;
    };
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    // Cases run in order on the same windows, so a setting made by one case holds for the later
    // ones. For example, the second StepSetPulseWeight2 case keeps the PM_Set(1, 2) of the case
    // before it.
    const std::vector<Case> cases = {
        {StepSelectReadoutRHC, [] {}, "68 09 09 68 73 01 51 08 7C 03 43 48 52 29 16"},
        {StepOpenSession, [] {}, "68 09 09 68 73 01 51 03 FD 13 D2 04 01 AF 16"},
        {StepCloseSession, [] {}, Long(0x73, 1, {0x51, 0x03, 0xFD, 0x13, 0xD2, 0x04, 0x02})},
        // A current password above 65535 sends its low 16 bits: 70000 is 0x11170.
        {StepChangePassword, [] {}, Long(0x73, 1, {0x51, 0x06, 0xFD, 0x13, 0x70, 0x11, 0x03, 0x03, 0xE1, 0x10})},
        {StepSetBaud, [e] { e->CmBox_BaudRate->setCurrentIndex(-1); }, Long(0x73, 1, {0xBB})},
        {StepSetBaud, [e] { e->CmBox_BaudRate->setCurrentIndex(3); }, Long(0x73, 1, {0xBD})},
        {StepSetPrimaryAddress, [e] { e->SpEdit_PrimAddr->setValue(17); }, Long(0x73, 1, {0x51, 0x01, 0x7A, 0x11})},
        {StepSetMenu, [] {},
         Long(0x73, 1, {0x51, 0x0D, 0x7C, 0x04, 'U', 'N', 'E', 'M', 0x06, 'R', 'Y', 'V', 't', 'r', 'P'})},
        {StepSetParamList,
         [e] {
             for (QCheckBox *b : e->findChildren<QCheckBox *>())
                 b->setChecked(false);
             for (QCheckBox *b : {e->ChBox_Q, e->ChBox_Tout, e->ChBox_dT, e->ChBox_Qly, e->ChBox_VhP2})
                 b->setChecked(true);
         },
         Long(0x73, 1, {0x51, 0x04, 0x7C, 0x02, 'L', 'P', 0x81, 0x21, 0x08, 0x00})},
        {StepSetClockOptions, [] { Frm_RTC->ChBox_AutoSW->setChecked(true); },
         Long(0x73, 1, {0x51, 0x04, 0xFD, 0x72, 0x43, 0x80, 0xA0, 0xA3})},
        {StepSetPulseMode1, [c] { c->CmBox_Pulses1Mode->setCurrentIndex(2); },
         Long(0x73, 1, {0x51, 0x81, 0x40, 0x7C, 0x02, 'D', 'M', 5})},
        {StepSetPulseMode2, [c] { c->CmBox_Pulses2Mode->setCurrentIndex(4); },
         Long(0x73, 1, {0x51, 0x81, 0x80, 0x40, 0x7C, 0x02, 'D', 'M', 2})},
        {StepSetPulseWeight1, [c] { c->PM_Set(9, 1); c->CmBox_P1Value->setCurrentIndex(2); },
         Long(0x73, 1, {0x51, 0x82, 0x40, 0x92, 0x28, 0x10, 0x27})},
        {StepSetPulseWeight2, [c] { c->PM_Set(1, 2); c->CmBox_P2Value->setCurrentIndex(0); },
         Long(0x73, 1, {0x51, 0x82, 0x80, 0x40, 0x92, 0x28, 0x01, 0x00})},
        {StepSetPulseWeight2, [c] { c->CmBox_P2Value->setCurrentIndex(-1); },   // no weight: 100
         Long(0x73, 1, {0x51, 0x82, 0x80, 0x40, 0x92, 0x28, 0x64, 0x00})},
        {StepSetTInMin, [c] { c->SpEdit_TInMin->setValue(35); }, Long(0x73, 1, {0x51, 0x01, 0xFB, 0xF5, 0x40, 35})},
        {StepSetTInMax, [c] { c->SpEdit_TInMax->setValue(110); }, Long(0x73, 1, {0x51, 0x01, 0xFB, 0xF5, 0x48, 110})},
        {StepSetDevSerial1, [] {}, Long(0x73, 1, {0x51, 0x8C, 0x40, 0x78, 0x78, 0x56, 0x34, 0x12})},
        {StepSetDevSerial2, [] {}, Long(0x73, 1, {0x51, 0x8C, 0x80, 0x40, 0x78, 0x21, 0x43, 0x65, 0x87})},
        {StepSetDevMaker1, [] {}, Long(0x73, 1, {0x51, 0x82, 0x40, 0xFD, 0x0A, 0x21, 0x04})},
        {StepSetDevMaker2, [] {}, Long(0x73, 1, {0x51, 0x82, 0x80, 0x40, 0xFD, 0x0A, 0x70, 0x69})},
        {StepSetDevMedium1, [c] { c->CmBox_TypeP1->setCurrentIndex(0); }, Long(0x73, 1, {0x51, 0x81, 0x40, 0xFD, 0x09, 0x16})},
        {StepSetDevMedium2, [c] { c->CmBox_TypeP2->setCurrentIndex(2); },
         Long(0x73, 1, {0x51, 0x81, 0x80, 0x40, 0xFD, 0x09, 0x07})},
        {StepSetDevInitVolume1, [c] { c->SpEdit_InitP1->setValue(12.5); },
         Long(0x73, 1, {0x51, 0x84, 0x40, 0x14, 0xD4, 0x30, 0x00, 0x00})},
        // 1.001 m3 is 1001 litres, never 1000.
        {StepSetDevInitVolume2, [c] { c->SpEdit_InitP2->setValue(1.001); },
         Long(0x73, 1, {0x51, 0x84, 0x80, 0x40, 0x14, 0xE9, 0x03, 0x00, 0x00})},
        {StepSelectReadoutRSC, [] {}, Long(0x73, 1, {0x51, 0x08, 0x7C, 0x03, 'C', 'S', 'R'})},
        {StepSelectReadoutRED, [] {}, Long(0x73, 1, {0x51, 0x08, 0x7C, 0x03, 'D', 'E', 'R'})},
        {StepSelectReadoutREI, [] {}, Long(0x73, 1, {0x51, 0x08, 0x7C, 0x03, 'I', 'E', 'R'})},
        {StepSelectReadoutRRC, [] {}, Long(0x73, 1, {0x51, 0x08, 0x7C, 0x03, 'C', 'R', 'R'})},
        {StepReqUD2, [] {}, "10 7B 01 7C 16"},
        {StepSetPosition, [c] { c->CmBox_DevType->setCurrentIndex(1); }, Long(0x73, 1, {0x51, 0x01, 0xFD, 0x09, 0x0C})},
        {StepSetPosition, [c] { c->CmBox_DevType->setCurrentIndex(0); }, Long(0x73, 1, {0x51, 0x01, 0xFD, 0x09, 0x04})},
        {StepSetAveraging, [] {}, Long(0x73, 1, {0x51, 0x09, 0x7C, 0x04, 'T', 'r', 'v', 'A', 0x01})},
        // The report day goes as a plain byte: day 15 is 0x0F.
        {StepSetReportDay, [] {}, Long(0x73, 1, {0x51, 0x09, 0x7C, 0x04, 't', 'D', 'p', 'R', 0x0F})},
    };
    // With the port closed the telegram is only built and logged, which is what each case
    // examines.
    ASSERT_FALSE(Frm_HM_Log->SerialPort->Connected());
    for (const Case &k : cases) {
        k.set();
        StartList({k.code, StepEnd});
        Frm_HM_Log->SendMsg_MBus();
        EXPECT_EQ(Sent(), k.frame) << "code " << k.code;
        // Logged although the port is closed, and the answer is waited for all the same.
        EXPECT_TRUE(LastLogLine().startsWith("PC -> Dev [")) << k.code;
        EXPECT_TRUE(LastLogLine().endsWith("]:   " + QString::fromStdString(k.frame) + " ")) << k.code;
        EXPECT_TRUE(Frm_HM_Log->ExTOTimer->Enabled());
        // The expected answer's command is the sent C field: byte 1 of the five-byte short frame,
        // byte 4 of a long frame after 68 L L 68.
        EXPECT_EQ(Frm_HM_Log->ExpectedCmd, Frm_HM_Log->FrameBuf[k.code == StepReqUD2 ? 1 : 4]);
    }
}

TEST_F(SendMsgMBus, DateAndTimeCarryThePcClock)
{
    // Edit_Clock is set to a value the send must overwrite. The expected telegram is then rebuilt
    // from whatever time, date and weekday the send left in the RTC window.
    Frm_RTC->ChBox_TimeZone->setChecked(false);
    Frm_RTC->Edit_Clock->setText("00:00:00");
    StartList({StepSetDateTime, StepEnd});
    Frm_HM_Log->SendMsg_MBus();
    const QString t = Frm_RTC->Edit_Clock->text(), d = Frm_RTC->Edit_Data->text();
    mbus::StepInputs in;
    in.time = t;
    in.date = d;
    in.weekdayIndex = Frm_RTC->CmBox_Day->currentIndex();
    const auto data = *mbus::StepData(StepSetDateTime, in);
    EXPECT_NE(t, "00:00:00");
    EXPECT_EQ(Sent(), Long(0x73, 1, std::vector<int>(data.begin(), data.end())));

    // The six bytes themselves: weekday 1 in the hour byte, year 7 split over day and month.
    in.time = "13:05:09";
    in.date = "07.07.2007";
    in.weekdayIndex = 0;
    const auto bytes = *mbus::StepData(StepSetDateTime, in);
    // 0x2D is the hour 13 plus 32, and 0xE7 is the day 7 plus 224 (7 × 32).
    EXPECT_EQ(Hex(bytes.data(), int(bytes.size())), "51 06 6D 09 05 2D E7 07 00");
}

TEST_F(SendMsgMBus, CFieldOfAWholeList)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    StartList({StepOpenSession, StepSetClockOptions, StepSetMenu, StepSelectReadoutRRC, StepReqUD2, StepCloseSession,
               StepEnd});
    std::vector<int> sentC, fieldAfter;
    // Advances StepIndex the way the step timer does, one telegram per step, until StepEnd.
    for (; m->StepList[m->StepIndex] != StepEnd; ++m->StepIndex) {
        m->SendMsg_MBus();
        // A TxLen of 5 means the short REQ_UD2 frame, whose C field is byte 1. Long frames carry
        // it at byte 4.
        sentC.push_back(m->FrameBuf[m->TxLen == 5 ? 1 : 4]);
        fieldAfter.push_back(Frm_ExtInt->MBusCField);
    }
    // Long telegrams alternate 0x73 and 0x53. REQ_UD2 goes out as 0x7B, yet the stored field after
    // it is 0x73, so the closing telegram goes out as 0x53.
    EXPECT_EQ(sentC, (std::vector<int>{0x73, 0x53, 0x73, 0x53, 0x7B, 0x53}));
    EXPECT_EQ(fieldAfter, (std::vector<int>{0x73, 0x53, 0x73, 0x53, 0x73, 0x53}));

    // A value from outside the two pairs becomes 0x40, and stays so.
    StartList({StepSelectReadoutRHC, StepSelectReadoutRHC, StepEnd});
    // 0x11 is neither of the values the alternation produces, so the next telegram is sent with
    // 0x40 and the one after keeps 0x40.
    Frm_ExtInt->MBusCField = 0x11;
    m->SendMsg_MBus();
    EXPECT_EQ(m->FrameBuf[4], 0x40);
    ++m->StepIndex;
    m->SendMsg_MBus();
    EXPECT_EQ(m->FrameBuf[4], 0x40);
    // The request-for-data pair alternates on its own, 0x5B and 0x7B.
    EXPECT_EQ(mbus::NextListCField(0x5B), 0x7B);
    EXPECT_EQ(mbus::NextListCField(0x7B), 0x5B);
}

TEST_F(SendMsgMBus, BusWideConfigurationAddressesTheCurrentDevice)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_BroadSet->CurDevice = 7;
    Frm_BroadSet->CmBox_PValue->setCurrentIndex(2);   // "100 л"
    Frm_HM_Cfg->CmBox_Pulses1Mode->setCurrentIndex(1);
    // Pulse steps go to the bus device 7 with the weight from the bus-wide window. The readout
    // selection and REQ_UD2 still address MeterAddr 1.
    StartList({StepSetPulseMode1, StepSetPulseWeight1, StepSelectReadoutRHC, StepReqUD2, StepEnd}, ReqBusConfig);
    std::vector<std::string> frames;
    for (; m->StepList[m->StepIndex] != StepEnd; ++m->StepIndex) {
        m->SendMsg_MBus();
        frames.push_back(Sent());
    }
    // The weight goes as ten times the litres, low byte first: 100 l is 1000 = 0x03E8, sent as E8
    // 03.
    EXPECT_EQ(frames, (std::vector<std::string>{
                          Long(0x73, 7, {0x51, 0x81, 0x40, 0x7C, 0x02, 'D', 'M', 2}),
                          Long(0x53, 7, {0x51, 0x82, 0x40, 0x92, 0x28, 0xE8, 0x03}),
                          Long(0x73, 1, {0x51, 0x08, 0x7C, 0x03, 'C', 'H', 'R'}),
                          "10 7B 01 7C 16",
                      }));
    // 1 l is 10 = 0x000A, sent as 0A 00.
    Frm_BroadSet->CmBox_PValue->setCurrentIndex(0);   // "1 л"
    StartList({StepSetPulseWeight2, StepEnd}, ReqBusConfig);
    m->SendMsg_MBus();
    EXPECT_EQ(Sent(), Long(0x73, 7, {0x51, 0x82, 0x80, 0x40, 0x92, 0x28, 0x0A, 0x00}));
}

TEST_F(SendMsgMBus, NothingGoesOutForAnotherKindAnUnlistedCodeOrAnIndexPastTheList)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const int lines = LogLines();
    struct Case {
        qint32 kind;
        std::vector<int> steps;
        int index;
    } cases[] = {
        {ReqSingleFrame, {StepSelectReadoutRHC, StepEnd}, 0},
        {ReqIdle, {StepSelectReadoutRHC, StepEnd}, 0},
        {ReqProtectedWrite, {33, StepEnd}, 0},
        {ReqProtectedWrite, {-1, StepEnd}, 0},
        {ReqProtectedWrite, {StepEnd}, 0},
        {ReqProtectedWrite, {StepSelectReadoutRHC, StepEnd}, TFrm_HM_Log::StepListSize},
        {ReqBusConfig, {StepSelectReadoutRHC, StepEnd}, -1},
    };
    for (const Case &c : cases) {
        StartList(c.steps, c.kind);
        // StepIndex is overridden after StartList has set it to 0.
        m->StepIndex = c.index;
        m->TxLen = 0;
        m->SendMsg_MBus();
        EXPECT_EQ(m->TxLen, 0);
        EXPECT_EQ(Frm_ExtInt->MBusCField, MBusCFieldFirst);
        EXPECT_FALSE(m->ExTOTimer->Enabled());
    }
    // None of the cases logged a line.
    EXPECT_EQ(LogLines(), lines);
}

// A list whose inputs cannot all be sent stops before its first telegram, so no session is
// opened that the list could not close.
TEST_F(SendMsgMBus, BadInputsStopTheListBeforeItsFirstTelegram)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const int lines = LogLines();
    struct Case {
        std::function<void()> spoil;
        std::vector<int> steps;
    } cases[] = {
        {[] { Frm_HM_Cfg->Edit_SerialP1->setText("1234a678"); },
         {StepOpenSession, StepSetDevSerial1, StepCloseSession, StepEnd}},
        {[] { Frm_HM_Cfg->Edit_SerialP2->setText("1234567"); },
         {StepOpenSession, StepSetDevSerial2, StepCloseSession, StepEnd}},
        {[] { Frm_HM_Cfg->Edit_ManP1->setText("A1C"); }, {StepOpenSession, StepSetDevMaker1, StepCloseSession, StepEnd}},
        {[] { Frm_HM_Cfg->Edit_ManP2->setText("A@B"); }, {StepOpenSession, StepSetDevMaker2, StepCloseSession, StepEnd}},
        {[] { Frm_Password->PswText = QString(); }, {StepOpenSession, StepSetDateTime, StepCloseSession, StepEnd}},
        {[] { Frm_PswChange->NewPswText = QString(); }, {StepChangePassword, StepEnd}},
        {[] { Frm_HM_Cfg->CmBox_ReportData->setCurrentIndex(-1); },
         {StepOpenSession, StepSetAveraging, StepSetReportDay, StepCloseSession, StepEnd}},
    };
    for (const Case &c : cases) {
        // SetUp is run again before each case to restore valid inputs, since each case spoils a
        // different field and an earlier spoil would otherwise remain.
        SetUp();
        c.spoil();
        StartList(c.steps);
        m->TxLen = 0;
        // The throw comes before any byte is sent, even where the spoiled input belongs to a later
        // step than the first. The whole list is converted before its first telegram.
        EXPECT_THROW(m->SendMsg_MBus(), tk::EConvertError);
        EXPECT_EQ(m->TxLen, 0);
        EXPECT_EQ(Frm_ExtInt->MBusCField, MBusCFieldFirst);
        EXPECT_FALSE(m->ExTOTimer->Enabled());
    }
    // No case logged a telegram.
    EXPECT_EQ(LogLines(), lines);
}

} // namespace
