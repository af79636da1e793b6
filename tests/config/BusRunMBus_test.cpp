// The bus-wide configuration on M-Bus against a line of older meters, which take the clock only
// inside the password session: meters that answer, a silent address, a wrong acknowledgement,
// an abort, and what the table, the progress bar and status panel 0 show.
#include "BusRunFixture.h"

#include "Colors.h"
#include "PcClock.h"

using namespace busrun;

namespace {

// Status panel 0 shows this text whenever any meter in the range fails, and also after an abort.
// Three tests compare against it.
const QString RangeFailed =
    QStringLiteral("Извините, ошибка обмена. Не удалось передать параметры всем счетчикам в указанном диапазоне адресов.");

// Each meter has the password 1234, so every run here types "1234" instead of the fixture's
// default "8627". Its clock starts at 0, so a meter that took the clock shows up as being within
// seconds of the PC's time.
sim::MeterState OlderMeter(int address)
{
    sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
    s.identity.fwVersion = 0x799;
    s.address = std::uint8_t(address);
    s.session.password = 1234;
    s.clock.Set(0);
    return s;
}

// In a long M-Bus frame (68 L L 68 C A …), byte 4 is the C field and byte 5 is the address.
// Shorter requests, such as a 5-byte short frame, are skipped by the size check so that index 5
// stays in range.
std::vector<std::vector<std::uint8_t>> RequestsTo(const sim::SimLine &line, int address)
{
    std::vector<std::vector<std::uint8_t>> to;
    for (const auto &r : line.Requests())
        if (r.bytes.size() > 5 && r.bytes[5] == address)
            to.push_back(r.bytes);
    return to;
}

class MBusBusRun : public BusRunSim {
public:
    MBusBusRun() : BusRunSim(sim::Protocol::MBus) {}
};

// Meters sit at 1 and 3 only. Address 2 never answers, so the range covers one silent address
// between two that work.
TEST_F(MBusBusRun, AnsweringMetersSetAndASilentAddressFails)
{
    StartMeters({OlderMeter(1), OlderMeter(3)});
    ChooseRange(1, 3, true, false);
    ASSERT_TRUE(Run(10000, QStringLiteral("1234"))) << Panel0().toStdString();
    EXPECT_EQ(Table(), (std::vector<Row>{{"Адрес", "Результат"}, {"1", "Удачно"}, {"2", "Ошибка"}, {"3", "Удачно"}}));
    EXPECT_EQ(Panel0(), RangeFailed) << "one meter failed";
    // The bar reaches 100 even though one address failed; a missing answer does not turn it red.
    EXPECT_EQ(Frm_BroadSet->PrBar_Set->value(), 100);
    EXPECT_EQ(tk::Color(Frm_BroadSet->PrBar_Set), tk::clGreen) << "silence leaves the bar green";
    // When the run ends, both exchange timers are stopped, so no late tick can start another
    // exchange.
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());

    // Each meter's list opens afresh with C 0x73 and the password typed.
    const auto third = RequestsTo(line, 3);
    // Three long frames go to meter 3: opening the session, the clock and closing. This is the
    // same split as the seven frames counted in the next test.
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(third[0], Hex("6809096873035103FD13D20401B116"));
    EXPECT_EQ(third[2][4], 0x73);
    EXPECT_EQ(RequestsTo(line, 1).size(), 3u);
    const qint64 pc = PcWallClock().toSecsSinceEpoch();
    // Each meter must be within 3 s of the PC clock, with its password session closed again.
    for (const sim::MeterState &s : {onLine[0]->State(), onLine[1]->State()}) {
        EXPECT_LE(std::abs(s.clock.Now() - pc), 3) << "meter " << int(s.address);
        EXPECT_FALSE(s.session.open);
    }
}

TEST_F(MBusBusRun, WrongAcknowledgementFailsTheMeterAtOnce)
{
    StartMeters({OlderMeter(1), OlderMeter(2)});
    // line.Meter() is the first meter given, address 1. For this request kind it replies with the
    // single byte 0x55 instead of an acknowledgement.
    line.Meter().WithHandlers([](sim::HandlerTables &t) {
        t.mbus[{0x53, 0x51}] = [](sim::MeterState &, const sim::mbus::Request &) -> sim::Reply {
            return sim::Bytes{0x55};
        };
    });
    ChooseRange(1, 2, true, true);
    Frm_BroadSet->CmBox_PValue->setCurrentIndex(1);   // "10 л"
    ASSERT_TRUE(Run(10000, QStringLiteral("1234"))) << Panel0().toStdString();
    EXPECT_EQ(Table(), (std::vector<Row>{{"Адрес", "Результат"}, {"1", "Ошибка"}, {"2", "Удачно"}}));
    // A wrong answer turns the bar red, whereas silence in the first test left it green.
    EXPECT_EQ(tk::Color(Frm_BroadSet->PrBar_Set), tk::clRed);
    EXPECT_EQ(Panel0(), RangeFailed);
    EXPECT_EQ(RequestsTo(line, 1).size(), 1u) << "its remaining steps are not sent";
    EXPECT_EQ(RequestsTo(line, 2).size(), 7u) << "open, clock, two modes, two weights, close";
    const sim::MeterState second = onLine[1]->State();
    EXPECT_EQ(second.mbus.pulseMode, (std::array<std::uint8_t, 2>{2, 2}));
    EXPECT_EQ(second.mbus.pulseWeight, (std::array<std::uint16_t, 2>{100, 100}));
}

TEST_F(MBusBusRun, AbortEndsTheRunAfterTheCurrentMeter)
{
    StartMeters({OlderMeter(1), OlderMeter(2), OlderMeter(3)});
    ChooseRange(1, 3, true, false);
    // This sets the password hook by hand instead of calling Run(), because Run() blocks until the
    // end and Abort has to be clicked while the run is still going.
    testwin::AnswerPassword(tk::mrOk, [] { Frm_Password->Edit_Psw->setText(QStringLiteral("1234")); });
    Frm_BroadSet->Btn_Start->click();
    // Pressed as meter 2's first telegram goes out.
    ASSERT_TRUE(WaitUntil([this] { return !RequestsTo(line, 2).empty(); }, 5000));
    Frm_BroadSet->Btn_Abort->click();
    ASSERT_TRUE(WaitUntil([] { return Frm_HM_Log->RequestKind == ReqIdle; }, 5000)) << Panel0().toStdString();
    // Meter 2 was already under way, so it finishes with a success. Row 3 stays empty because that
    // meter was never tried.
    EXPECT_EQ(Table(), (std::vector<Row>{{"Адрес", "Результат"}, {"1", "Удачно"}, {"2", "Удачно"}, {"", ""}}));
    EXPECT_EQ(Panel0(), RangeFailed);
    EXPECT_EQ(Frm_BroadSet->PrBar_Set->value(), 100);
    EXPECT_TRUE(RequestsTo(line, 3).empty());
}

TEST_F(MBusBusRun, RangeEndingAtAddressZeroShowsFullProgress)
{
    StartMeters({OlderMeter(0)});
    // Neither option is checked. On M-Bus the run still goes ahead, and the range is the single
    // address 0.
    ChooseRange(0, 0, false, false);
    ASSERT_TRUE(Run(5000, QStringLiteral("1234"))) << Panel0().toStdString();
    EXPECT_EQ(Table(), (std::vector<Row>{{"Адрес", "Результат"}, {"0", "Удачно"}}));
    EXPECT_EQ(Frm_BroadSet->PrBar_Set->value(), 100);
    EXPECT_EQ(Panel0(), "Обмен успешно завершен. Все параметры всем счетчикам, в указаном диапазоне адресов, переданы.");
    EXPECT_EQ(RequestsTo(line, 0).size(), 2u) << "only the session is opened and closed";
}

} // namespace
