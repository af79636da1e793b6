// The step timer's proprietary requests built from the program's real windows: archive blocks
// with their stop, password sessions, read chains and every protected write; a write that
// cannot be built is refused before its session opens, with nothing sent.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

#include <cstdio>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "AlarmLog.h"
#include "CalendarLog.h"
#include "Convert.h"
#include "Dialogs.h"
#include "EI_Config.h"
#include "HM_Config.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "LoRaWAN_Config.h"
#include "ModBus_Cfg.h"
#include "NBFi_Config.h"
#include "Password.h"
#include "ProgramFixture.h"
#include "PswChange.h"
#include "RFPktLog.h"
#include "RTC.h"
#include "SimMeter.h"
#include "TestSupport.h"

using testsupport::ProgramWindows;

namespace {

// Formats count bytes as uppercase two-digit hex with single spaces between them and none at
// either end, so {0x5A, 0x07} gives "5A 07"; a count of zero gives an empty string.
std::string Hex(const quint8 *bytes, int count)
{
    std::string s;
    // Four chars fit exactly the widest piece, a space and two digits, plus the terminator.
    char buf[4];
    for (int i = 0; i < count; ++i) {
        // Only the first byte is written without a leading space.
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

// Same format for bytes read back from the line; the size is narrowed to int.
std::string Hex(const std::vector<std::uint8_t> &bytes) { return Hex(bytes.data(), int(bytes.size())); }

// The frame the last send built.
std::string Sent() { return Hex(Frm_HM_Log->FrameBuf, Frm_HM_Log->TxLen); }

// Checks compare FrameBuf bytes with this marker to prove a step wrote nothing into the buffer.
constexpr quint8 Stale = 0xEE;

// Idle, timers off, proprietary protocol, the start-up meter (Mc family, firmware 0x901), and a
// frame buffer full of a byte no request sends, so a byte left from before shows.
void Reset()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // Both timers are stopped so a timer a previous case left running cannot fire into the next
    // case.
    m->ExTimer->SetEnabled(false);
    m->ExTOTimer->SetEnabled(false);
    m->RequestKind = ReqIdle;
    m->RequestStep = 0;
    m->DeviceFamily = FamilyMc;
    m->FwVersion = 0x901;
    m->ModCode = 0;
    m->EditionCode = EditionBrandUser;
    m->TxLen = 0;
    m->ExpectedCmd = 0;
    std::fill(std::begin(m->FrameBuf), std::end(m->FrameBuf), Stale);
    m->StatusBar->SetPanelText(0, QStringLiteral("-"));
    // The proprietary protocol must be selected, since the step under test builds frames for it.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
    // With the adapter off, the frames' second byte is 00; only the adapter case in
    // ArchiveBlockRequest turns it on.
    Frm_IrDA_Cfg->ChBox_IrDA->setChecked(false);
    // The password the session frames are built from; the simulated-meter test sets the change
    // window's current password to this same text.
    Frm_Password->PswText = QStringLiteral("8627");
}

// Sets the request kind and step, then calls the step timer's handler directly, so one timer step
// runs synchronously without waiting for the event loop.
void Tick(qint32 kind, qint32 step = 0)
{
    Frm_HM_Log->RequestKind = kind;
    Frm_HM_Log->RequestStep = step;
    Frm_HM_Log->ExTimerTimer();
}

// Sets every listed box to the same state.
void SetChecked(const std::vector<QCheckBox *> &boxes, bool checked)
{
    for (QCheckBox *b : boxes)
        b->setChecked(checked);
}

// Window contents that every protected write can be built from.
void FillWindows()
{
    TFrm_RTC *r = Frm_RTC;
    r->Edit_Clock->setText("13:45:07");
    r->Edit_Data->setText("31.12.2024");
    r->CmBox_Day->setCurrentIndex(6);
    r->ChBox_AutoSW->setChecked(true);

    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    c->FlSpEdit_FlowMin->setValue(0.008);
    c->FlSpEdit_FlowMax->setValue(3.5);
    c->SpEdit_TInMin->setValue(30);
    c->SpEdit_TInMax->setValue(120);
    c->SpEdit_TOutMin->setValue(20);
    c->SpEdit_TOutMax->setValue(120);
    c->CmBox_ReportData->setCurrentIndex(1);
    c->CmBox_AverageT->setCurrentIndex(1);
    c->CmBox_Pulses1Mode->setCurrentIndex(4);
    c->CmBox_Pulses2Mode->setCurrentIndex(3);
    c->CmBox_P1Value->setCurrentIndex(1);   // "10 л"
    c->CmBox_P2Value->setCurrentIndex(2);   // "100 л"
    c->CmBox_P3Value->setCurrentIndex(2);
    c->CmBox_P4Value->setCurrentIndex(0);   // "1 л"
    c->CmBox_DevType->setCurrentIndex(1);
    c->CmBox_EnergyDim->setCurrentIndex(2);
    // Three digits here; the pulse-devices write pads it to eight, "00000123", as the check after
    // the write loop shows.
    c->Edit_SerialP1->setText("123");
    c->Edit_ManP1->setText("ABC");
    c->CmBox_TypeP1->setCurrentIndex(1);
    c->SpEdit_InitP1->setValue(12.345);
    // Ten digits here; the write keeps the first eight, "12345678".
    c->Edit_SerialP2->setText("1234567890");
    c->Edit_ManP2->setText("ZQK");
    c->CmBox_TypeP2->setCurrentIndex(2);
    c->SpEdit_InitP2->setValue(0.001);

    // Deliberately different from the session password "8627" that Reset sets, so the two cannot
    // be confused in the close-with-new-password frame.
    Frm_PswChange->CurPswText = QStringLiteral("1234");
    Frm_PswChange->NewPswText = QStringLiteral("5678");

    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    e->SpEdit_PrimAddr->setValue(5);
    e->CmBox_BaudRate->setCurrentIndex(3);
    e->CmBox_Parity->setCurrentIndex(1);
    e->CmBox_StopBits->setCurrentIndex(1);
    // All 22 M-Bus boxes are cleared first so that only the six set on the next statement are
    // checked, whatever an earlier test left.
    SetChecked({e->ChBox_Q, e->ChBox_Qh, e->ChBox_V, e->ChBox_Vh, e->ChBox_M, e->ChBox_Mh, e->ChBox_Tin, e->ChBox_Tout,
            e->ChBox_dT, e->ChBox_trun, e->ChBox_tacc, e->ChBox_Flags, e->ChBox_Qlm, e->ChBox_Qly, e->ChBox_VP1,
            e->ChBox_VhP1, e->ChBox_VP2, e->ChBox_VhP2, e->ChBox_VP3, e->ChBox_VhP3, e->ChBox_VP4, e->ChBox_VhP4},
           false);
    SetChecked({e->ChBox_Q, e->ChBox_Tout, e->ChBox_dT, e->ChBox_Qly, e->ChBox_VP1, e->ChBox_VhP2}, true);
    e->SpEdit_PrimAddrP1->setValue(7);
    e->SpEdit_PrimAddrP2->setValue(8);

    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    // All eleven NB-Fi boxes are checked, "Water 5" (W5) and "Water 7" (W7) together, which is the
    // situation the NB-Fi data protocol case is named after.
    SetChecked({n->ChBox_W5, n->ChBox_Daily, n->ChBox_Weekly, n->ChBox_Month, n->ChBox_W7, n->ChBox_Q, n->ChBox_V,
            n->ChBox_M, n->ChBox_Tout, n->ChBox_Tin, n->ChBox_Flags},
           true);
    n->SpEdit_NBFi_UsrPktInt->setValue(1440);
    n->CmBox_UL_Ch->setCurrentIndex(13);
    n->CmBox_DL_Ch->setCurrentIndex(4);
    n->CmBox_Band->setCurrentIndex(0);
    n->SpEdit_Tx_Pwr->setValue(1);
    n->SpEdit_RF_Pwr->setValue(15);
    n->CmBox_NBFi_Mode->setCurrentIndex(2);
    n->CmBox_NBFi_HdSh->setCurrentIndex(1);
    n->CmBox_NBFi_MAC->setCurrentIndex(5);
    n->SpEdit_NBFi_RetNum->setValue(2);
    n->SpEdit_NBFi_PldLen->setValue(8);
    n->SpEdit_NBFi_HrbtNum->setValue(255);
    n->SpEdit_NBFi_HrbtInt->setValue(43200);
    n->SpEdit_NBFi_InfoInt->setValue(2592000);
    n->Edit_BrdID->setText("FF0000");
    n->CmBox_MdmID->setEditText("0A1B2C");
    // Sixty-four hex characters; the LoRaWAN key below has thirty-two.
    n->Edit_Key->setText("00112233445566778899AABBCCDDEEFF0123456789ABCDEFFEDCBA9876543210");

    TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    l->CmBox_DevEUI->setEditText("0011223344556677");
    l->Edit_AppEUI->setText("0A1B2C3D4F010001");
    l->Edit_Key->setText("000102030405060708090A0B0C0D0E0F");
    l->Edit_DevAddr->setText("DEADBEEF");
    l->CmBox_Mode->setCurrentIndex(1);
    l->CmBox_TxPwr->setCurrentIndex(7);
    l->CmBox_DR->setCurrentIndex(5);
    l->CmBox_Confm->setCurrentIndex(1);
    l->SpEdit_JoinReq->setValue(5);
    l->SpEdit_SendReq->setValue(3);
    l->CmBox_SendPer->setCurrentIndex(3);
    l->CmBox_SrvMsg->setCurrentIndex(1);
    l->CmBox_TchnMsg->setCurrentIndex(0);
    l->CmBox_PcktFrm->setCurrentIndex(2);
}

// Records the error dialogs shown and continues after each.
struct ErrorDialogs {
    // Texts of error-type messages only, in the order they were shown.
    std::vector<QString> texts;
    // The hook answers OK to every message, so no modal dialog waits for a user; the lambda
    // captures this, so the object must stay alive while the hook is installed.
    ErrorDialogs()
    {
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            if (r.type == tk::MsgDlgType::Error)
                texts.push_back(r.text);
            return int(tk::mrOk);
        });
    }
    // Clearing the hook on destruction ties it to the scope of the test that creates the object.
    ~ErrorDialogs() { tk::SetMessageHook(nullptr); }
};

} // namespace

// One tick of ReqArchiveBlockDue per case must build the exact frame, move to ReqArchiveBlockSent,
// expect reply command 0x10 and arm the 1000 ms reply timeout; the cases vary family, firmware,
// block number and adapter.
TEST(SendMsgPvyr, ArchiveBlockRequest)
{
    ProgramWindows windows;
    const struct {
        const char *name;
        qint32 family, fw, log, block;
        int adapter;   // 0: no adapter
        const char *frame;
    } cases[] = {
        {"hour, Mc 0x901, block 3", FamilyMc, 0x901, LogHour, 3, 0, "5A 00 07 10 50 03 59"},
        {"hour, Mc 0xA00, block 300", FamilyMc, 0xA00, LogHour, 300, 0, "5A 00 08 10 50 01 2C 39"},
        {"day, Us family, block 1", FamilyUs, 0x100, LogDay, 1, 0, "5A 00 08 10 20 00 01 CC"},
        {"through adapter 7", FamilyMc, 0x901, LogHour, 3, 7, "5A 07 07 10 50 03 08"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // The adapter is turned on only for a nonzero address; Reset has already turned it off for
        // the others.
        if (c.adapter) {
            Frm_IrDA_Cfg->ChBox_IrDA->setChecked(true);
            Frm_IrDA_Cfg->SpEdit_Addr->setValue(c.adapter);
        }
        Frm_HM_Log->DeviceFamily = c.family;
        Frm_HM_Log->FwVersion = c.fw;
        Frm_HM_Log->LogKind = c.log;
        Frm_HM_Log->LogBlock = c.block;
        // A zero stop flag keeps this on the ordinary block path, not the stop path the next test
        // covers.
        Frm_HM_Log->LogStop = 0;
        Tick(ReqArchiveBlockDue);
        EXPECT_EQ(Sent(), c.frame);
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqArchiveBlockSent);
        EXPECT_EQ(Frm_HM_Log->ExpectedCmd, 0x10);
        EXPECT_TRUE(Frm_HM_Log->ExTOTimer->Enabled());
        EXPECT_EQ(Frm_HM_Log->ExTOTimer->Interval(), 1000);
    }
    // Leaves the shared windows in their start state for the tests that follow.
    Reset();
}

// With the stop flag set, the block request still goes out once on a real pseudo-terminal, then
// the read ends: both timers off, the log's gauge at 100 and a closing message chosen by the end
// flag and the row count.
TEST(SendMsgPvyr, ArchiveStopSendsTheBlockOnceThenEndsTheRead)
{
    testsupport::PtyPair pty;
    ProgramWindows windows;
    // The port is opened on the pseudo-terminal's slave side, so bytes sent by the program can be
    // read from the other end.
    Frm_HM_Log->SerialPort->SetPort(QString::fromStdString(pty.SlavePath()));
    Frm_HM_Log->SerialPort->Open();
    ASSERT_TRUE(Frm_HM_Log->SerialPort->Connected());

    // An end flag of 1 gives the empty-log message with zero rows and the later-records-empty
    // message with 33 rows; an end flag of 0 gives the interrupted-by-user message for every log
    // kind.
    const struct {
        qint32 log;
        quint8 endReached;
        qint32 rows;   // records read so far
        QProgressBar *gauge;
        const char *text;
    } cases[] = {
        {LogHour, 1, 0, Frm_CalendarLog->Gauge_HourLog, "Журнал пуст. Чтение журнала завершено."},
        {LogDay, 1, 33, Frm_CalendarLog->Gauge_DayLog, "Последующие записи журнала пусты. Чтение журнала завершено."},
        {LogMonth, 0, 5, Frm_CalendarLog->Gauge_MonthLog, "Процесс чтения журнала прерван пользователем."},
        {LogYear, 0, 5, Frm_CalendarLog->Gauge_YearLog, "Процесс чтения журнала прерван пользователем."},
        {LogEvents, 0, 5, Frm_AlarmLog->Gauge_ErrorLog, "Процесс чтения журнала прерван пользователем."},
        {LogRadioPackets, 0, 5, Frm_RFPktLog->Gauge_RFPktLog, "Процесс чтения журнала прерван пользователем."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Reset();
        c.gauge->setValue(0);
        Frm_HM_Log->LogKind = c.log;
        Frm_HM_Log->LogBlock = 5;
        Frm_CalendarLog->LogRowCount = c.rows;
        Frm_HM_Log->LogStop = 1;
        Frm_CalendarLog->LogEndReached = c.endReached;
        Frm_HM_Log->ExTimer->SetInterval(500);
        Frm_HM_Log->ExTimer->SetEnabled(true);   // as a decoder leaves it
        Tick(ReqArchiveBlockDue);
        // Waits up to 2000 ms for the seven bytes of the one block request this case sends.
        EXPECT_EQ(pty.Read(7, 2000).size(), 7u);
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqArchiveBlockSent);
        EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
        EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), c.text);
        EXPECT_EQ(c.gauge->value(), 100);
    }
    // A further 100 ms read finding nothing shows that no case sent a second frame after its stop.
    EXPECT_TRUE(pty.Read(1, 100).empty());   // once each
    Frm_HM_Log->SerialPort->Close();
    Reset();
}

// With no identified meter the tick must build nothing: TxLen keeps its preset 5 and the first
// buffer byte stays stale, the request returns to idle with both timers off, and the status bar
// says no heat meter was found.
TEST(SendMsgPvyr, ArchiveReadOfAnUnidentifiedMeterSendsNothing)
{
    ProgramWindows windows;
    Reset();
    Frm_HM_Log->DeviceFamily = FamilyUnknown;
    Frm_HM_Log->LogKind = LogHour;
    Frm_HM_Log->LogBlock = 1;
    Frm_HM_Log->LogStop = 0;
    Frm_HM_Log->TxLen = 5;
    Tick(ReqArchiveBlockDue);
    EXPECT_EQ(Frm_HM_Log->TxLen, 5);
    EXPECT_EQ(Frm_HM_Log->FrameBuf[0], Stale);
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Теплосчетчик не обнаружен");
}

// Reset runs only once before the sessions and the read chain, so later, shorter frames leave
// earlier bytes in the buffer; Sent reads only TxLen bytes, so those leftovers do not affect the
// comparisons.
TEST(SendMsgPvyr, PasswordSessionsAndReadChains)
{
    ProgramWindows windows;
    Reset();
    FillWindows();
    const struct {
        qint32 kind;
        const char *frame;
    } sessions[] = {
        {ReqOpenSession, "5A 00 08 40 01 21 B3 A0"},
        {ReqCloseSession, "5A 00 08 40 02 21 B3 44"},
        {ReqCloseSessionNewPsw, "5A 00 08 40 04 04 D2 90"},   // the current password of the change
    };
    for (const auto &s : sessions) {
        // The step given is a write step; all three session frames are expected to reply with
        // command 0x40 under a 1000 ms timeout.
        Tick(s.kind, WriteStepClearLogs);
        EXPECT_EQ(Sent(), s.frame);
        EXPECT_EQ(Frm_HM_Log->ExpectedCmd, 0x40);
        EXPECT_EQ(Frm_HM_Log->RequestKind, s.kind);
        EXPECT_EQ(Frm_HM_Log->ExTOTimer->Interval(), 1000);
    }

    // One frame per read-chain selector from 0 to 13; selectors 6 and 7 send the same frame.
    const char *reads[] = {"5A 00 05 01 A1", "5A 00 05 02 43", "5A 00 05 1C C1", "5A 00 05 05 C0", "5A 00 05 0B DF",
                           "5A 00 05 04 9E", "5A 00 05 1B 42", "5A 00 05 1B 42", "5A 00 05 14 03", "5A 00 05 15 5D",
                           "5A 00 05 18 A0", "5A 00 05 19 FE", "5A 00 05 11 3C", "5A 00 05 12 DE"};
    for (int selector = 0; selector < 14; ++selector) {
        Frm_HM_Log->ReadAllSelector = selector;
        Tick(ReqReadChain);
        EXPECT_EQ(Sent(), reads[selector]) << selector;
        // The expected reply command is the frame's fourth byte, index 3.
        EXPECT_EQ(Frm_HM_Log->ExpectedCmd, Frm_HM_Log->FrameBuf[3]);
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqReadChain);
    }

    // Kinds this builder does not send leave everything as it was.
    for (qint32 kind : {ReqIdle, ReqBusSearch, ReqSingleFrame, ReqArchiveBlockSent, ReqBusConfig, ReqSetAddress}) {
        // Each kind starts from Reset, so a TxLen still at 0 and a stopped timeout timer prove
        // nothing was built.
        Reset();
        Tick(kind);
        EXPECT_EQ(Frm_HM_Log->TxLen, 0) << kind;
        EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled()) << kind;
    }
}

// Each case starts from Reset and FillWindows, applies its optional setup, then runs one
// ReqProtectedWrite tick for its step; clearing a log is expected to use a 2000 ms timeout, every
// other write 1000 ms.
TEST(SendMsgPvyr, ProtectedWritesFromTheirWindows)
{
    ProgramWindows windows;
    const QString key64 = "00112233445566778899AABBCCDDEEFF0123456789ABCDEFFEDCBA9876543210";
    const struct {
        const char *name;
        qint32 step;
        // An empty setup leaves the filled windows as they are; the loop checks for this before
        // calling it.
        std::function<void()> setup;
        const char *frame;
        int timeout;
    } cases[] = {
        {"clock", WriteStepClock, {}, "5A 00 0D 22 0D 2D 07 1F 0C 18 07 01 B7", 1000},
        {"parameters, Mc 0x1501: channels 3 and 4 in bytes 21-24",
         WriteStepDeviceParams, [] { Frm_HM_Log->FwVersion = 0x1501; },
         "5A 00 1B 20 00 08 0D AC 1E 78 14 78 01 01 02 09 00 64 03 E8 0C 03 E8 00 0A 02 AF", 1000},
        {"parameters, Mc 0x509: 2.002 sent as 2002, not truncated", WriteStepDeviceParams,
         [] {
             Frm_HM_Log->FwVersion = 0x509;
             Frm_HM_Cfg->FlSpEdit_FlowMax->setValue(2.002);
         },
         "5A 00 15 20 00 08 07 D2 1E 78 14 78 01 01 02 09 00 64 03 E8 41", 1000},
        {"password change", WriteStepChangePassword, {}, "5A 00 09 41 04 D2 16 2E 90", 1000},
        {"M-Bus module", WriteStepExtInterface, {}, "5A 00 10 2B 05 BD 21 81 00 09 07 08 FF 03 02 C3", 1000},
        {"pulse devices", WriteStepPulseDevices, {},
         "5A 00 25 3C 00 00 01 23 04 43 06 00 00 00 30 39 00 00 00 00 12 34 56 78 6A 2B 07 00 00 00 00 01 00 00 00 00 E8",
         1000},
        {"clear the day log, Mc 0x1102", WriteStepClearLogs,
         [] {
             Frm_HM_Log->FwVersion = 0x1102;
             Frm_HM_Log->LogKind = LogDay;
         },
         "5A 00 06 33 43 0D", 2000},
        {"NB-Fi data protocol (\"Water 7\" clears \"Water 5\")", WriteStepNBFiDataProtocol, {}, "5A 00 09 34 07 BF 05 A0 38", 1000},
        {"NB-Fi radio", WriteStepNBFiRadio, {}, "5A 00 0A 38 21 0A 00 01 0F 6C", 1000},
        {"NB-Fi stack", WriteStepNBFiStack, {}, "5A 00 13 39 02 01 10 02 08 FF 00 00 A8 C0 00 27 8D 00 A1", 1000},
        {"NB-Fi identifiers", WriteStepNBFiIds, {},
         "5A 00 2D 35 00 FF 00 00 00 0A 1B 2C 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 01 23 45 67 89 AB CD EF "
         "FE DC BA 98 76 54 32 10 62",
         1000},
        {"LoRaWAN identifiers", WriteStepLoRaWANIds, {},
         "5A 00 29 31 00 11 22 33 44 55 66 77 0A 1B 2C 3D 4F 01 00 01 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
         "DE AD BE EF 9E",
         1000},
        {"LoRaWAN parameters", WriteStepLoRaWANParams, {}, "5A 00 12 32 00 01 01 63 07 05 01 05 03 06 01 00 02 46",
         1000},
        {"LoRaWAN, three minutes in the factory edition", WriteStepLoRaWANParams,
         [] {
             // The three items are appended so that index 6 exists for selection; the frame then
             // differs from the standard LoRaWAN parameters case.
             Frm_HM_Log->EditionCode = EditionFactory;
             for (const char *item : {"10 минут", "5 минут", "3 минуты"})
                 Frm_LoRaWAN_Cfg->CmBox_SendPer->addItem(QString::fromUtf8(item));
             Frm_LoRaWAN_Cfg->CmBox_SendPer->setCurrentIndex(6);
         },
         "5A 00 12 32 00 01 01 63 07 05 01 05 03 12 01 00 02 70", 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        FillWindows();
        if (c.setup)
            c.setup();
        Tick(ReqProtectedWrite, c.step);
        EXPECT_EQ(Sent(), c.frame);
        EXPECT_EQ(Frm_HM_Log->ExpectedCmd, Frm_HM_Log->FrameBuf[3]);
        EXPECT_EQ(Frm_HM_Log->ExTOTimer->Interval(), c.timeout);
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqProtectedWrite);
    }
    // The pulse devices' edits show the eight digits sent.
    Reset();
    FillWindows();
    // A real pulse-devices write copies the sent digits back into the serial edits, unlike the
    // session-opening trial in the next test.
    Tick(ReqProtectedWrite, WriteStepPulseDevices);
    EXPECT_EQ(Frm_HM_Cfg->Edit_SerialP1->text(), "00000123");
    EXPECT_EQ(Frm_HM_Cfg->Edit_SerialP2->text(), "12345678");
    Reset();
}

// For every write step the opening frame is the same eight bytes; bytes 8 to 79 staying stale and
// the serial edits keeping their text show that the trial build of the write left neither buffer
// nor windows changed.
TEST(SendMsgPvyr, SessionOpeningTriesTheWriteWithoutSideEffects)
{
    ProgramWindows windows;
    // Relies on the write steps being consecutive values from the clock step to the LoRaWAN
    // parameters step.
    for (qint32 step = WriteStepClock; step <= WriteStepLoRaWANParams; ++step) {
        SCOPED_TRACE(step);
        Reset();
        FillWindows();
        Tick(ReqOpenSession, step);
        EXPECT_EQ(Sent(), "5A 00 08 40 01 21 B3 A0");
        // The trial wrote nothing into the buffer beyond the opening.
        EXPECT_TRUE(std::all_of(Frm_HM_Log->FrameBuf + 8, Frm_HM_Log->FrameBuf + 80,
                                [](quint8 b) { return b == Stale; }));
    }
    EXPECT_EQ(Frm_HM_Cfg->Edit_SerialP1->text(), "123");
    EXPECT_EQ(Frm_HM_Cfg->Edit_SerialP2->text(), "1234567890");
}

// Each case spoils one window and then asks for the session opening; the builder must throw
// EConvertError before touching anything: TxLen keeps its marker 3, the first buffer byte stays
// stale, no timeout timer runs, the kind stays ReqOpenSession and the serial edit is unchanged.
TEST(SendMsgPvyr, AWriteThatCannotBeBuiltOpensNoSession)
{
    ProgramWindows windows;
    const struct {
        const char *name;
        qint32 step;
        std::function<void()> spoil;
    } cases[] = {
        {"empty password", WriteStepClearLogs, [] { Frm_Password->PswText = QString(); }},
        {"hour not a number", WriteStepClock, [] { Frm_RTC->Edit_Clock->setText("xx:45:07"); }},
        {"date cut short", WriteStepClock, [] { Frm_RTC->Edit_Data->setText("31.12"); }},
        {"no weekday", WriteStepClock, [] { Frm_RTC->CmBox_Day->setCurrentIndex(-1); }},
        {"no report day", WriteStepDeviceParams, [] { Frm_HM_Cfg->CmBox_ReportData->setCurrentIndex(-1); }},
        {"no energy unit in the long form", WriteStepDeviceParams,
         [] {
             Frm_HM_Log->FwVersion = 0x1501;
             Frm_HM_Cfg->CmBox_EnergyDim->setCurrentIndex(-1);
         }},
        {"empty current password", WriteStepChangePassword, [] { Frm_PswChange->CurPswText = QString(); }},
        {"empty new password", WriteStepChangePassword, [] { Frm_PswChange->NewPswText = QString(); }},
        {"no stop bits", WriteStepExtInterface, [] { Frm_EI_Cfg->CmBox_StopBits->setCurrentIndex(-1); }},
        {"no Modbus baud rate", WriteStepExtInterface,
         [] {
             // With this module code and firmware, the interface write takes its baud rate from
             // the Modbus window, which the case then clears.
             Frm_HM_Log->ModCode = 0x12;
             Frm_HM_Log->FwVersion = 0x518;
             Frm_ModBus_Cfg->CmBox_BaudRate->setCurrentIndex(-1);
         }},
        {"letter in a serial number", WriteStepPulseDevices, [] { Frm_HM_Cfg->Edit_SerialP2->setText("12a4"); }},
        {"manufacturer with a digit", WriteStepPulseDevices, [] { Frm_HM_Cfg->Edit_ManP1->setText("A1C"); }},
        {"padding between letters", WriteStepPulseDevices, [] { Frm_HM_Cfg->Edit_ManP2->setText("Z@K"); }},
        {"no band", WriteStepNBFiRadio, [] { Frm_NBFi_Cfg->CmBox_Band->setCurrentIndex(-1); }},
        {"no uplink channel", WriteStepNBFiRadio, [] { Frm_NBFi_Cfg->CmBox_UL_Ch->setCurrentIndex(-1); }},
        {"no acknowledgement", WriteStepNBFiStack, [] { Frm_NBFi_Cfg->CmBox_NBFi_MAC->setCurrentIndex(-1); }},
        {"no packet format", WriteStepLoRaWANParams, [] { Frm_LoRaWAN_Cfg->CmBox_PcktFrm->setCurrentIndex(-1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        FillWindows();
        c.spoil();
        Frm_HM_Log->TxLen = 3;
        // Captured so that a trial which reached the pulse-devices rewrite would show up as a
        // changed edit.
        const QString serial = Frm_HM_Cfg->Edit_SerialP2->text();
        Frm_HM_Log->RequestKind = ReqOpenSession;
        Frm_HM_Log->RequestStep = c.step;
        // Calls the builder itself rather than going through Tick, so the exception reaches
        // EXPECT_THROW.
        EXPECT_THROW(Frm_HM_Log->SendMsg_pVYR(), tk::EConvertError);
        EXPECT_EQ(Frm_HM_Log->TxLen, 3);
        EXPECT_EQ(Frm_HM_Log->FrameBuf[0], Stale);
        EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqOpenSession);
        EXPECT_EQ(Frm_HM_Cfg->Edit_SerialP2->text(), serial);
    }
    Reset();
}

// The whole way: the user's button, the prompt, the step timer; the error dialog shows the
// conversion error and the line stays silent.
TEST(SendMsgPvyr, RefusedWriteReachesTheErrorDialogAndTheLineStaysSilent)
{
    testsupport::PtyPair pty;
    ProgramWindows windows;
    Frm_HM_Log->SerialPort->SetPort(QString::fromStdString(pty.SlavePath()));
    Frm_HM_Log->SerialPort->Open();
    ASSERT_TRUE(Frm_HM_Log->SerialPort->Connected());
    Reset();
    FillWindows();
    // The spoiled report day makes the device-parameters write impossible to build.
    Frm_HM_Cfg->CmBox_ReportData->setCurrentIndex(-1);
    ErrorDialogs errors;

    Frm_HM_Log->EditionCode = EditionMakerService;   // the prompt comes filled with the factory password
    bool prompted = false;
    // Queued to run once the click's modal prompt is spinning an event loop; it waits up to 2000
    // ms for the password window to appear, then closes it with OK.
    QTimer::singleShot(0, [&] {
        testsupport::WaitUntil([] { return Frm_Password->isVisible(); }, 2000);
        prompted = true;
        Frm_Password->SetModalResult(tk::mrOk);
    });
    // Returns only after the prompt above has been answered.
    Frm_HM_Cfg->Btn_WriteDevParam->click();
    ASSERT_TRUE(prompted);
    // Accepting the prompt leaves the request at session opening for the step timer to pick up.
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqOpenSession);
    // The step timer's attempt to build the write produces the error dialog within 3000 ms.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !errors.texts.empty(); }, 3000));
    // The conversion error text includes the spoiled combo box's index, -1.
    EXPECT_TRUE(errors.texts[0].contains("-1"));
    // The serial line stays silent for 300 ms.
    EXPECT_TRUE(pty.Read(1, 300).empty());
    EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());

    // Mended, the same write opens its session.
    Frm_HM_Cfg->CmBox_ReportData->setCurrentIndex(1);
    // A 1 ms step timer makes the next attempt at session opening run almost at once now that the
    // write can be built.
    Frm_HM_Log->ExTimer->SetInterval(1);
    Frm_HM_Log->ExTimer->SetEnabled(true);
    std::vector<std::uint8_t> written;
    testsupport::WaitUntil([&] {
        const auto more = pty.ReadAvailable();
        written.insert(written.end(), more.begin(), more.end());
        // Eight bytes is the length of the opening frame being waited for.
        return written.size() >= 8;
    });
    EXPECT_EQ(Hex(written), "5A 00 08 40 01 21 B3 A0");
    Frm_HM_Log->SerialPort->Close();
    Reset();
}

// The simulated meter, written from the meter's side, takes every protected write through its
// whole session: opening, the write at the length its family and firmware expect, closing.
TEST(SendMsgPvyr, SimulatedMeterAcceptsEveryWriteInItsSession)
{
    ProgramWindows windows;
    const struct {
        const char *name;
        sim::Family family;
        qint32 fw;
    } meters[] = {{"Mc 0x509", sim::Family::Mc, 0x509},
                  {"Mc 0x901", sim::Family::Mc, 0x901},
                  {"Mc 0x1501", sim::Family::Mc, 0x1501},
                  {"Us 0x305", sim::Family::Us, 0x305},
                  {"Us 0x306", sim::Family::Us, 0x306}};
    for (const auto &meter : meters) {
        for (qint32 step = WriteStepClock; step <= WriteStepLoRaWANParams; ++step) {
            SCOPED_TRACE(std::string(meter.name) + ", step " + std::to_string(step));
            Reset();
            FillWindows();
            TFrm_HM_Cfg *c = Frm_HM_Cfg;
            // Channels 3 and 4 get their own serial numbers and manufacturers as well.
            c->Edit_SerialP3->setText("3");
            c->Edit_ManP3->setText("ZZZ");
            c->Edit_SerialP4->setText("4");
            c->Edit_ManP4->setText("AAA");
            // Set to the session password from Reset for the password change.
            Frm_PswChange->CurPswText = QStringLiteral("8627");
            Frm_HM_Log->DeviceFamily = meter.family == sim::Family::Us ? FamilyUs : FamilyMc;
            Frm_HM_Log->FwVersion = meter.fw;

            std::mutex lock;
            // Starts from the family's default state and gives it the firmware under test.
            sim::MeterState state = sim::MeterState::Of(meter.family);
            state.identity.fwVersion = std::uint16_t(meter.fw);
            sim::SimMeter simMeter(lock, state);
            // Runs one step for this write and hands exactly TxLen built bytes to the simulated
            // meter; a six-byte reply echoing the request's command with bit 0x80 set and a zero
            // status byte counts as accepted.
            const auto exchange = [&](qint32 kind) {
                Tick(kind, step);
                const auto answer = simMeter.Answer(
                    sim::Protocol::Pvyr, std::span<const std::uint8_t>(Frm_HM_Log->FrameBuf, Frm_HM_Log->TxLen));
                // An ASSERT inside the lambda leaves only the lambda, so the test body continues
                // after a failed exchange.
                ASSERT_TRUE(answer.has_value());
                ASSERT_EQ(answer->size(), 6u);
                EXPECT_EQ((*answer)[3], Frm_HM_Log->FrameBuf[3] | 0x80);
                EXPECT_EQ((*answer)[4], 0) << "status";
            };
            exchange(ReqOpenSession);
            exchange(ReqProtectedWrite);
            // The bytes from index 4 up to, but not including, the last byte are the ones compared
            // with what the simulated meter stored.
            const std::vector<std::uint8_t> data(Frm_HM_Log->FrameBuf + 4, Frm_HM_Log->FrameBuf + Frm_HM_Log->TxLen - 1);
            // The meter's last writes are keyed by command byte; exactly one entry must exist for
            // this write's command, and it must equal the sent data.
            const auto written = simMeter.State().writes.last;
            ASSERT_EQ(written.count(Frm_HM_Log->FrameBuf[3]), 1u);
            EXPECT_EQ(written.at(Frm_HM_Log->FrameBuf[3]), data);
            // A password change closes with the new-password form; every other write closes
            // normally, and either way the session must end up closed.
            exchange(step == WriteStepChangePassword ? ReqCloseSessionNewPsw : ReqCloseSession);
            EXPECT_FALSE(simMeter.State().session.open);
        }
    }
    Reset();
}
