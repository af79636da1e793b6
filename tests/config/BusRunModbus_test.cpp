// The bus-wide configuration on Modbus: a range whose clocks read back off by a few seconds, a
// run after a search with a short interval, a list of serial numbers read from a file, and the
// starts that are refused.
#include "BusRunFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include "DevSearch.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "PcClock.h"
#include "RTC.h"

using namespace busrun;

namespace {

// clockError is stored as the simulated clock's error. The first test uses it to make the
// read-back differ from the written time by that many seconds.
sim::MeterState Meter(int address, std::uint32_t serial, std::int64_t clockError = 0)
{
    sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
    s.address = std::uint8_t(address);
    s.identity.serial = serial;
    s.clock.error = clockError;
    s.clock.Set(0);
    return s;
}

class ModbusBusRun : public BusRunSim {
public:
    ModbusBusRun() : BusRunSim(sim::Protocol::Modbus) {}
    // This restores the real PC clock and removes both dialog hooks before the base teardown.
    // Otherwise a later test would inherit the fixed time or the scripted answers.
    void TearDown() override
    {
        FixPcWallClock(QDateTime());
        tk::SetFileDialogHook(nullptr);
        tk::SetMessageHook(nullptr);
        BusRunSim::TearDown();
    }
};

// With errors of 5, 6, -6 and 0 seconds, meters 1 and 4 succeed and meters 2 and 3 fail. So an
// offset of exactly 5 s still passes, and 6 s fails in either direction.
TEST_F(ModbusBusRun, ClockReadBackMoreThanFiveSecondsOffIsAnError)
{
    // The PC's clock stands still, so the read-back differs by the meter's error alone.
    const QDateTime pc(QDate(2025, 6, 1), QTime(12, 0, 0), Qt::UTC);
    FixPcWallClock(pc);
    StartMeters({Meter(1, 11111111, 5), Meter(2, 22222222, 6), Meter(3, 33333333, -6), Meter(4, 44444444)});
    ChooseRange(1, 4, true, false);
    // No password is passed: on Modbus there is no prompt, so the default is never typed.
    ASSERT_TRUE(Run(10000)) << Panel0().toStdString();
    EXPECT_EQ(Table(), (std::vector<Row>{{"Адрес", "Результат"},
                                         {"1", "Удачно"},
                                         {"2", "Ошибка"},
                                         {"3", "Ошибка"},
                                         {"4", "Удачно"}}));
    EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Не удалось передать параметры всем счетчикам в указанном "
                        "диапазоне адресов.");
    EXPECT_EQ(Frm_BroadSet->PrBar_Set->value(), 100);
    // The last meter's clock as read back.
    EXPECT_EQ(Frm_ExtInt->Pnl_Time->text(), "01.06.2025 12:00:00");
    EXPECT_EQ(Frm_RTC->Edit_Clock->text(), "12:00:00");
    EXPECT_EQ(Frm_RTC->Edit_Data->text(), "01.06.2025");

    // Per meter: the clock written low word first, then read back.
    const auto requests = line.Requests();
    // Eight requests means four meters, each with one write and one read-back. Even the meters
    // that fail get no further attempt.
    ASSERT_EQ(requests.size(), 8u);
    const quint32 t = quint32(pc.toSecsSinceEpoch());
    // The time is sent as two registers, low word first, each word high byte first. For example, t
    // = 0x11223344 goes out as 33 44 11 22.
    const std::uint8_t time[] = {std::uint8_t(t >> 8), std::uint8_t(t), std::uint8_t(t >> 24), std::uint8_t(t >> 16)};
    // Only the first 11 bytes are compared, and 6 in the next check, so that the trailing Modbus
    // CRC is left out.
    EXPECT_EQ(std::vector<std::uint8_t>(requests[0].bytes.begin(), requests[0].bytes.begin() + 11),
              (std::vector<std::uint8_t>{0x01, 0x10, 0x10, 0x00, 0x00, 0x02, 0x04, time[0], time[1], time[2], time[3]}));
    EXPECT_EQ(std::vector<std::uint8_t>(requests[7].bytes.begin(), requests[7].bytes.begin() + 6),
              Hex("040310000002"));
}

TEST_F(ModbusBusRun, RunAfterAShortSearchWaitsItsOwnTime)
{
    StartMeters({Meter(1, 11111111), Meter(2, 22222222)});
    TFrm_HM_Log *m = Frm_HM_Log;
    // A search with a 50 ms interval leaves the answer time-out shorter still.
    m->ModbusSendTO = 50;
    // Close() is queued to run as soon as the window's modal loop starts, so ItemIntSearchClick
    // returns with the window set up the way the menu sets it.
    QTimer::singleShot(0, [] { Frm_DevSrch->Close(); });
    m->ItemIntSearchClick();
    Frm_DevSrch->SpEdit_AddrMin->setValue(1);
    Frm_DevSrch->SpEdit_AddrMax->setValue(2);
    Frm_DevSrch->Btn_Search->click();
    ASSERT_TRUE(WaitUntil([] { return Frm_HM_Log->RequestKind != ReqBusSearch; }, 10000)) << Panel0().toStdString();
    // The search has left the answer time-out at 50 ms or less. This is the short wait the
    // following run must not reuse.
    ASSERT_LE(m->ExTOTimer->Interval(), 50);

    // Meters that take a while, well within a second.
    line.Faults().Every(1, sim::Fault::Late, 200);
    ChooseRange(1, 2, true, false);
    ASSERT_TRUE(Run(20000)) << Panel0().toStdString();
    EXPECT_EQ(Table(), (std::vector<Row>{{"Адрес", "Результат"}, {"1", "Удачно"}, {"2", "Удачно"}}));
    for (sim::SimMeter *meter : onLine)
        EXPECT_LE(std::abs(meter->State().clock.Now() - PcWallClock().toSecsSinceEpoch()), 3);
}

TEST_F(ModbusBusRun, ListFromAFileWithOneBadSerial)
{
    StartMeters({Meter(1, 11111111), Meter(2, 22222222), Meter(3, 33333333)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The entries are, in order: a good serial; a 7-digit one; a blank line, which is dropped; a
    // semicolon-separated line whose second field is the serial; and a last line with no line
    // break.
    file.write("11111111\r\n1234567\r\n\r\nx;33333333;01;ZKP;\r\n22222222");
    file.close();
    // The file dialog is answered with the file's path, so no real dialog opens.
    tk::SetFileDialogHook([path](const tk::FileDialogRequest &) { return tk::FileDialogResult{path, 1}; });
    TFrm_BroadSet *w = Frm_BroadSet;
    w->RdBtn_ListSecAddr->setChecked(true);
    // In list mode, reading the list is enabled and the address range is disabled.
    EXPECT_TRUE(w->Btn_ListRead->isEnabled());
    EXPECT_FALSE(w->SpEdit_AddrSt->isEnabled());
    w->Btn_ListRead->click();
    EXPECT_EQ(Panel0(), "Файл " + path + " считан.");
    w->ChBox_RET_Set->setChecked(true);
    w->ChBox_PulsesSet->setChecked(true);
    w->CmBox_PValue->setCurrentIndex(2);   // "100 л"
    ASSERT_TRUE(Run(10000)) << Panel0().toStdString();
    // In list mode the heading names the serial number instead of the address. Rows keep the
    // file's order, with the blank line skipped.
    EXPECT_EQ(Table(), (std::vector<Row>{{"Зав.№", "Результат"},
                                         {"11111111", "Удачно"},
                                         {"1234567", "Ошибка"},
                                         {"33333333", "Удачно"},
                                         {"22222222", "Удачно"}}));
    EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Не удалось передать параметры всем счетчикам с указанными зав.№.");
    // Every meter took its clock and both pulse channels by its serial number; the bad entry
    // sent nothing.
    EXPECT_EQ(line.RequestCount(), 12u);
    for (sim::SimMeter *meter : onLine) {
        const sim::MeterState s = meter->State();
        SCOPED_TRACE(s.identity.serial);
        EXPECT_LE(std::abs(s.clock.Now() - PcWallClock().toSecsSinceEpoch()), 3);
        // Three writes per meter: the clock, then one for each pulse channel. Both channels
        // receive the same two-register value.
        ASSERT_EQ(s.modbus.writes.size(), 3u);
        EXPECT_EQ(s.modbus.writes[1], (std::pair<std::uint16_t, std::vector<std::uint16_t>>{0x0306, {2, 100}}));
        EXPECT_EQ(s.modbus.writes[2], (std::pair<std::uint16_t, std::vector<std::uint16_t>>{0x030A, {2, 100}}));
    }
}

TEST_F(ModbusBusRun, RefusedStartsSendNothing)
{
    StartMeters({Meter(1, 11111111)});
    TFrm_BroadSet *w = Frm_BroadSet;
    const QString interfaceText = QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно");
    // Each case sets every input again, because the previous case left its own choices in the
    // window.
    const struct {
        const char *name;
        int protocol;
        QRadioButton *mode;
        int first, last;
        bool clock;
        QString box, status;
    } cases[] = {
        {"range upside down", TFrm_IrDA_Cfg::ProtocolModbus, w->RdBtn_PrimAddr, 5, 3, true,
         "Неверно задан диапазон адресов.", "-"},
        {"no option", TFrm_IrDA_Cfg::ProtocolModbus, w->RdBtn_PrimAddr, 1, 1, false,
         "Не выбраны параметры для передачи.", "-"},
        {"empty list", TFrm_IrDA_Cfg::ProtocolModbus, w->RdBtn_ListSecAddr, 1, 1, true,
         "Список заводских номеров пуст.", "-"},
        {"list on M-Bus", TFrm_IrDA_Cfg::ProtocolMBus, w->RdBtn_ListSecAddr, 1, 1, true,
         interfaceText + ".", interfaceText},
    };
    QString shown;
    // The hook records the box's text and answers OK, so no real message box blocks the loop.
    tk::SetMessageHook([&shown](const tk::MessageRequest &r) {
        shown = r.text;
        return int(tk::mrOk);
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
        c.mode->setChecked(true);
        w->SpEdit_AddrSt->setValue(c.first);
        w->SpEdit_AddrFin->setValue(c.last);
        w->ChBox_RET_Set->setChecked(c.clock);
        w->ChBox_PulsesSet->setChecked(false);
        // Panel 0 is reset to "-" first, so the starts that only show a box leave "-" behind. Only
        // the M-Bus list case writes its own status.
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
        shown.clear();
        w->Btn_Start->click();
        EXPECT_EQ(shown, c.box);
        EXPECT_EQ(Panel0(), c.status);
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
        EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    }
    // After all four refusals, 300 ms pass with nothing reaching the line.
    EXPECT_FALSE(WaitUntil([this] { return line.RequestCount() > 0; }, 300));
}

} // namespace
