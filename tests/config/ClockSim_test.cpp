// The clock window against the simulated meter in the three protocols: the opening read alone,
// an answer short of its fields, a clock written and read back on an older and a newer meter,
// the PC time from one reading, the typed values refused before anything is sent, and the Modbus
// and M-Bus writes that carry the settings file's summer-time switch and report day.
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include "Colors.h"
#include "Convert.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "PcClock.h"
#include "RequestStart.h"
#include "SimLine.h"
#include "TestWindows.h"

#include <QFile>

using namespace enginetest;

namespace {

// Status panel texts the tests wait for: Ok after a plain exchange, Closed when a password session
// was opened and closed, and AllSent after an M-Bus write.
const QString Ok = QStringLiteral("Обмен успешно завершен.");
const QString Closed = QStringLiteral("Парольная сессия успешно закрыта.");
const QString AllSent = QStringLiteral("Обмен успешно завершен. Все параметры переданы.");

// The clock defaults a technician chose in the program's settings: the switch on, the month log
// formed on the 12th.
void WriteClockDefaults(const QDir &dir)
{
    // Used as Begin's prepare step; the tests then find the box ticked and the report day combo at
    // index 12, so these values reach the window before any write.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Profile")));
    QFile f(dir.filePath(QStringLiteral("Profile/settings.cnf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[RTC]\r\nASW_Flag = 1\r\nLogDate = 12\r\n");
}

// A newer meter whose own options differ from those defaults.
void ReportDay17SwitchOff(sim::MeterState &s)
{
    // The meter's own values differ from the settings file (17 and off against 12 and on), so a
    // check can tell which source a written value came from.
    s.clock.reportDay = 17;
    s.clock.summerTime = false;
}

class ClockSim : public SimLineTest {
protected:
    // With no protocol given, the fixture uses Pvyr; the Modbus and M-Bus fixtures below pass
    // their own.
    explicit ClockSim(sim::Protocol protocol = sim::Protocol::Pvyr) : SimLineTest(protocol) {}
    void Begin(std::uint16_t fw, int protocolIndex, const std::function<void(sim::MeterState &)> &meter = {},
               const std::function<void(const QDir &)> &prepare = {})
    {
        // An Mc-family meter with the given firmware; the tests use 0x904 and 0x901 as newer
        // meters written without a session, and 0x799 and 0x700 as older ones that need a
        // password.
        sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
        s.identity.fwVersion = fw;
        if (meter)
            meter(s);
        Start(s, protocolIndex, prepare);
        TFrm_HM_Log *m = Frm_HM_Log;
        // The window's family and firmware must match the simulated meter, because they decide
        // whether a password session is opened around the write.
        m->DeviceFamily = FamilyMc;
        m->FwVersion = fw;
        m->MeterAddr = 1;
        m->ModbusSendTO = 300;
        m->MBusSendTO = 300;
        // The time zone shift starts off; the tests that need it tick it themselves.
        Frm_RTC->ChBox_TimeZone->setChecked(false);
        // Every message box is recorded in boxes and answered OK, so no test waits on a dialog.
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            boxes.push_back(r.text);
            return int(tk::mrOk);
        });
    }
    void TearDown() override
    {
        // The hook and the fixed PC clock are undone before the base TearDown, so neither carries
        // into the next test.
        tk::SetMessageHook(nullptr);
        FixPcWallClock(QDateTime());
        SimLineTest::TearDown();
    }
    void Type(const char *date, const char *time, int weekday)
    {
        Frm_RTC->Edit_Data->setText(date);
        Frm_RTC->Edit_Clock->setText(time);
        Frm_RTC->CmBox_Day->setCurrentIndex(weekday);
    }
    // The meter's clock within a few seconds of the given reading.
    ::testing::AssertionResult MeterClockAt(const sim::MeterClock::Civil &c)
    {
        // The meter's clock keeps running after the write, so it may lead the expected reading by
        // 0 to 3 s; e.g. a lead of 2 passes, while -1 (behind) fails.
        const std::int64_t diff = line.State().clock.Now() - sim::MeterClock::SecondsOf(c);
        if (diff >= 0 && diff <= 3)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "meter clock off by " << diff << " s";
    }
    // Polls panel 0 for up to 6000 ms.
    static bool Shows(const QString &text) { return WaitUntil([&] { return Panel0() == text; }, 6000); }

    // Texts of every message box since Begin, in the order they were shown.
    std::vector<QString> boxes;
};

class ClockModbusSim : public ClockSim {
protected:
    ClockModbusSim() : ClockSim(sim::Protocol::Modbus) {}
};

class ClockMBusSim : public ClockSim {
protected:
    ClockMBusSim() : ClockSim(sim::Protocol::MBus) {}
};

} // namespace

TEST_F(ClockSim, OpeningReadsTheClockAlone)
{
    Begin(0x904, TFrm_IrDA_Cfg::ProtocolPVYR);
    StartReadChain(ReadSelClock);
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
    EXPECT_EQ(Frm_RTC->Edit_Data->text(), "15.03.2024");
    EXPECT_TRUE(Frm_RTC->Edit_Clock->text().startsWith("10:30:0"));
    EXPECT_EQ(Frm_RTC->CmBox_Day->currentIndex(), 4);
    EXPECT_EQ(Frm_RTC->SpEdit_UTC->value(), 360);
    // Waiting 700 ms with no second request shows that the chain stops after the clock read.
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 700)) << "the chain ends with the clock";
    ASSERT_EQ(line.RequestCount(), 1u);
    EXPECT_EQ(line.Requests()[0].bytes, Hex("5A000505C0"));
}

TEST_F(ClockSim, AnswerShortOfItsFieldsChangesNothing)
{
    Begin(0x799, TFrm_IrDA_Cfg::ProtocolPVYR);
    Type("01.01.2001", "01:02:03", 6);
    Frm_RTC->ChBox_AutoSW->setChecked(true);
    // Checksum and length byte right, the summer-time switch missing.
    line.Faults().ForCommand(CmdReadClock, sim::Fault::Shortened, 1);
    // The first read meets the shortened answer, and the typed values and the switch stay as
    // typed.
    Frm_RTC->Btn_RCRead->click();
    ASSERT_TRUE(Shows("Извините, ошибка обмена. Получен не весь пакет")) << Panel0().toStdString();
    EXPECT_EQ(Frm_RTC->Edit_Data->text(), "01.01.2001");
    EXPECT_EQ(Frm_RTC->Edit_Clock->text(), "01:02:03");
    EXPECT_EQ(Frm_RTC->CmBox_Day->currentIndex(), 6);
    EXPECT_TRUE(Frm_RTC->ChBox_AutoSW->isChecked());

    // With the single fault used up, the second read succeeds and fills the controls from the
    // meter.
    Frm_RTC->Btn_RCRead->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_EQ(Frm_RTC->Edit_Data->text(), "15.03.2024");
    EXPECT_FALSE(Frm_RTC->ChBox_AutoSW->isChecked());
}

TEST_F(ClockSim, NewerMeterTakesTheTypedClockWithoutASession)
{
    Begin(0x904, TFrm_IrDA_Cfg::ProtocolPVYR);
    Type("31.12.2024", "23:59:58", 1);
    Frm_RTC->ChBox_AutoSW->setChecked(true);
    Frm_RTC->CmBox_ReportData->setCurrentIndex(30);
    Frm_RTC->SpEdit_UTC->setValue(-300);
    Frm_HM_Log->RequestKind = ReqOpenSession;   // left from an earlier chain: the write's answer must not move it
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    // The newer meter gets the write as one request, with no session opened.
    EXPECT_EQ(line.Requests().at(0).bytes, Hex("5A001022173B3A1F0C1802011EFED4E1"));
    EXPECT_TRUE(MeterClockAt({2024, 12, 31, 23, 59, 58}));
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 700));

    // The report day and UTC are changed before the read, so the read-back proves the values came
    // from the meter.
    Frm_RTC->CmBox_ReportData->setCurrentIndex(1);
    Frm_RTC->SpEdit_UTC->setValue(0);
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    Frm_RTC->Btn_RCRead->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_EQ(Frm_RTC->CmBox_ReportData->currentIndex(), 30);
    EXPECT_EQ(tk::Color(Frm_RTC->CmBox_ReportData), 0xFF00FFu) << "a report day beyond the 28th";
    EXPECT_EQ(Frm_RTC->SpEdit_UTC->value(), -300);
    EXPECT_TRUE(Frm_RTC->ChBox_AutoSW->isChecked());
}

// On the older meter, the sync write asks for the password and runs inside a session, ending with
// the Closed status.
TEST_F(ClockSim, OlderMeterTakesTheClockInASession)
{
    Begin(0x799, TFrm_IrDA_Cfg::ProtocolPVYR);
    FixPcWallClock(QDateTime(QDate(2025, 2, 1), QTime(1, 30, 0), Qt::UTC));
    Frm_RTC->SpEdit_TimeZone->setValue(-3);
    Frm_RTC->ChBox_TimeZone->setChecked(true);
    auto shown = testwin::AnswerPassword(tk::mrOk, [] { Frm_Password->PswText = "8627"; });
    Frm_RTC->Btn_RCSyncWrite->click();
    EXPECT_TRUE(*shown);
    ASSERT_TRUE(Shows(Closed)) << Panel0().toStdString();
    // Three hours back from 01:30 on Saturday: the Friday before at 22:30.
    EXPECT_EQ(Frm_RTC->Edit_Data->text(), "31.01.2025");
    EXPECT_EQ(Frm_RTC->Edit_Clock->text(), "22:30:00");
    EXPECT_EQ(Frm_RTC->CmBox_Day->currentIndex(), 4);
    EXPECT_TRUE(MeterClockAt({2025, 1, 31, 22, 30, 0}));
    const auto requests = line.Requests();
    // Three requests: the 13-byte write in the middle, and the last one at least 500 ms after it.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].bytes.size(), 13u);
    EXPECT_GE(requests[2].at - requests[1].at, std::chrono::milliseconds(500));
}

TEST_F(ClockSim, TypedValuesAreCheckedBeforeAnything)
{
    Begin(0x799, TFrm_IrDA_Cfg::ProtocolPVYR);
    // 2023 is not a leap year and 60 is not a valid second, so each field gives its own box.
    Type("29.02.2023", "23:59:60", 0);
    auto shown = testwin::AnswerPassword(tk::mrCancel);
    Frm_RTC->Btn_RCWrite->click();
    EXPECT_EQ(boxes, (std::vector<QString>{"Неверная дата.", "Неверный формат времени."}));
    // Checking happens before the password dialog, so a bad value asks for nothing.
    EXPECT_FALSE(*shown) << "no password asked";
    Type("1.2.2024", "12:00:00", 0);
    boxes.clear();
    // The handler is called directly so the EConvertError raised by one-digit date fields reaches
    // the test rather than the event loop.
    EXPECT_THROW(Frm_RTC->Btn_RCWriteClick(), tk::EConvertError);
    EXPECT_EQ(boxes, (std::vector<QString>{"Неверный формат даты.", "Неверный формат даты."}));
    // The text-lines protocol refuses both read and sync write with a panel message, and the line
    // never sees a request.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    Frm_RTC->Btn_RCRead->click();
    EXPECT_EQ(Panel0(), "Выполнении данной команды по выбранному интерфейсу невозможно");
    Frm_RTC->Btn_RCSyncWrite->click();
    EXPECT_EQ(Panel0(), "Выполнении данной команды по выбранному интерфейсу невозможно");
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 0; }, 500));
}

TEST_F(ClockModbusSim, TypedClockCarriesTheSettingsDefaultsAndTheDatesWeekday)
{
    Begin(0x901, TFrm_IrDA_Cfg::ProtocolModbus, ReportDay17SwitchOff, WriteClockDefaults);
    ASSERT_TRUE(Frm_RTC->ChBox_AutoSW->isChecked());
    ASSERT_EQ(Frm_RTC->CmBox_ReportData->currentIndex(), 12);
    // 03.06.2025 is a Tuesday; the weekday box, hidden in Modbus, says Monday.
    Type("03.06.2025", "12:34:56", 0);
    // The written frame carries the settings file's switch and report day, not the meter's, and a
    // weekday taken from the date (Tuesday, 2) rather than from the box (0).
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    // The write alone, nothing read before it.
    ASSERT_EQ(line.RequestCount(), 1u);
    EXPECT_EQ(line.Requests()[0].bytes, Hex("01100210000912000C002200380003000607E90002000C00015A75"));
    const sim::MeterState s = line.State();
    EXPECT_TRUE(MeterClockAt({2025, 6, 3, 12, 34, 56}));
    EXPECT_EQ(s.clock.Weekday(), 2);
    EXPECT_EQ(s.clock.reportDay, 12);
    EXPECT_TRUE(s.clock.summerTime);
}

TEST_F(ClockModbusSim, TypedClockToTheBroadcastAddressIsSentOnce)
{
    // The same write sent to the broadcast address gets no answer, yet the meter still takes both
    // the clock and the report day.
    Begin(0x901, TFrm_IrDA_Cfg::ProtocolModbus, ReportDay17SwitchOff, WriteClockDefaults);
    Frm_HM_Log->MeterAddr = BroadcastAddress;
    Type("03.06.2025", "12:34:56", 0);
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(Shows(QStringLiteral("Широковещательная команда записи успешно передана."))) << Panel0().toStdString();
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > 1; }, 700));
    ASSERT_EQ(line.RequestCount(), 1u);
    EXPECT_EQ(line.Requests()[0].bytes, Hex("FF100210000912000C002200380003000607E90002000C00010868"));
    EXPECT_TRUE(MeterClockAt({2025, 6, 3, 12, 34, 56})) << "carried out, never answered";
    EXPECT_EQ(line.State().clock.reportDay, 12);
}

TEST_F(ClockModbusSim, NewerMeterWrittenAndReadBack)
{
    Begin(0x901, TFrm_IrDA_Cfg::ProtocolModbus);
    Type("01.02.2025", "10:20:30", 5);
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_TRUE(MeterClockAt({2025, 2, 1, 10, 20, 30}));
    line.ClearRecords();

    // The PC time as Unix seconds of the wall clock; the shift only in the factory edition.
    FixPcWallClock(QDateTime(QDate(2025, 3, 4), QTime(1, 30, 0), Qt::UTC));
    // The controls show the shifted 22:30, while the meter gets the unshifted 01:30 because the
    // edition is not factory.
    Frm_RTC->SpEdit_TimeZone->setValue(-3);
    Frm_RTC->ChBox_TimeZone->setChecked(true);
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    Frm_RTC->Btn_RCSyncWrite->click();
    ASSERT_TRUE(Shows(Ok)) << Panel0().toStdString();
    EXPECT_TRUE(MeterClockAt({2025, 3, 4, 1, 30, 0}));
    EXPECT_EQ(Frm_RTC->Edit_Clock->text(), "22:30:00") << "the controls show the shifted time";
    EXPECT_EQ(line.Requests().at(0).bytes.size(), 13u);
    // In the factory edition the shift reaches the meter: 01:30 UTC on the 4th less three hours
    // gives 22:30 on the 3rd.
    Frm_HM_Log->EditionCode = EditionFactory;
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    Frm_RTC->Btn_RCSyncWrite->click();
    // Ok without its final full stop, so the check passes whatever follows it in the panel.
    ASSERT_TRUE(WaitUntil([&] { return Panel0().startsWith(Ok.chopped(1)); }, 6000)) << Panel0().toStdString();
    EXPECT_TRUE(MeterClockAt({2025, 3, 3, 22, 30, 0}));

    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    Frm_RTC->Edit_Data->clear();
    Frm_RTC->Btn_RCRead->click();
    ASSERT_TRUE(WaitUntil([] { return Frm_RTC->Edit_Data->text() == "03.03.2025"; }, 6000)) << Panel0().toStdString();
    // The read-back also fills the interface window's time and Q panels.
    EXPECT_EQ(line.Requests().back().bytes, Hex("01031000000440C9"));
    EXPECT_TRUE(Frm_ExtInt->Pnl_Time->text().startsWith("03.03.2025 22:30"));
    EXPECT_FALSE(Frm_ExtInt->Pnl_Q->text().isEmpty());
}

TEST_F(ClockModbusSim, OlderMeterWrittenInASessionAndReadBack)
{
    Begin(0x700, TFrm_IrDA_Cfg::ProtocolModbus, ReportDay17SwitchOff, WriteClockDefaults);
    // 01.02.2025 is a Saturday; the weekday box, hidden in Modbus, says Monday.
    Type("01.02.2025", "10:20:30", 0);
    // The older meter needs the password; the write closes its session at the end.
    auto shown = testwin::AnswerPassword(tk::mrOk, [] { Frm_Password->PswText = "8627"; });
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(Shows(QStringLiteral("Парольная сессия успешно закрыта."))) << Panel0().toStdString();
    EXPECT_TRUE(MeterClockAt({2025, 2, 1, 10, 20, 30}));
    EXPECT_TRUE(line.State().clock.summerTime) << "the settings file's switch";
    Frm_RTC->Edit_Data->clear();
    // The controls are cleared and unticked, so the weekday 5 (Saturday) and the ticked switch
    // after the read come from the meter, not from what was typed.
    Frm_RTC->CmBox_Day->setCurrentIndex(0);
    Frm_RTC->ChBox_AutoSW->setChecked(false);
    Frm_RTC->Btn_RCRead->click();
    ASSERT_TRUE(WaitUntil([] { return Frm_RTC->Edit_Data->text() == "01.02.2025"; }, 6000)) << Panel0().toStdString();
    EXPECT_TRUE(Frm_RTC->Edit_Clock->text().startsWith("10:20:3"));
    EXPECT_EQ(Frm_RTC->CmBox_Day->currentIndex(), 5);
    EXPECT_TRUE(Frm_RTC->ChBox_AutoSW->isChecked());
}

// The PC time, then the summer-time switch of the box, which M-Bus hides: the settings file's.
TEST_F(ClockMBusSim, WriteSendsThePcTimeAndTheSettingsSwitch)
{
    // A telegram's bytes from its CI field to the last data byte; the first n of them when n is given.
    const auto sentData = [this](std::size_t i, std::size_t n = 0) {
        const std::vector<std::uint8_t> b = line.Requests().at(i).bytes;
        return std::vector<std::uint8_t>(b.begin() + 6, n ? b.begin() + 6 + std::ptrdiff_t(n) : b.end() - 2);
    };
    // The meter starts with the switch off, but the written telegram must carry the settings
    // file's switch on.
    Begin(0x901, TFrm_IrDA_Cfg::ProtocolMBus, ReportDay17SwitchOff, WriteClockDefaults);
    ASSERT_TRUE(Frm_RTC->ChBox_AutoSW->isChecked());
    FixPcWallClock(QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10), Qt::UTC));
    Type("01.01.2024", "00:00:00", 0);
    // M-Bus writes the PC time, not the typed 01.01.2024, in two telegrams; the date control then
    // shows the PC date.
    Frm_RTC->Btn_RCWrite->click();
    ASSERT_TRUE(Shows(AllSent)) << Panel0().toStdString();
    ASSERT_EQ(line.RequestCount(), 2u);
    EXPECT_EQ(sentData(0, 3), Hex("51066D"));
    EXPECT_EQ(sentData(1), Hex("5104FD724380A0A3"));
    EXPECT_TRUE(MeterClockAt({2025, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(line.State().clock.summerTime);
    EXPECT_EQ(Frm_RTC->Edit_Data->text(), "07.06.2025");

    // An older meter: its session opened before both and closed after them.
    line.WithState([](sim::MeterState &s) {
        // The switch goes off again so the second write has to set it once more.
        s.identity.fwVersion = 0x700;
        s.clock.summerTime = false;
    });
    Frm_HM_Log->FwVersion = 0x700;
    line.ClearRecords();
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    auto shown = testwin::AnswerPassword(tk::mrOk, [] { Frm_Password->PswText = "8627"; });
    Frm_RTC->Btn_RCSyncWrite->click();
    EXPECT_TRUE(*shown);
    ASSERT_TRUE(Shows(AllSent)) << Panel0().toStdString();
    // Four telegrams: the two writes, with a session telegram before and after them that differ
    // only in their last byte; the session ends closed.
    ASSERT_EQ(line.RequestCount(), 4u);
    EXPECT_EQ(sentData(0), Hex("5103FD13B32101"));
    EXPECT_EQ(sentData(1, 3), Hex("51066D"));
    EXPECT_EQ(sentData(2), Hex("5104FD724380A0A3"));
    EXPECT_EQ(sentData(3), Hex("5103FD13B32102"));
    EXPECT_TRUE(line.State().clock.summerTime);
    EXPECT_FALSE(line.State().session.open);
}
