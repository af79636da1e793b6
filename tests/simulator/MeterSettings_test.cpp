// The simulated meter's clock, parameters, pulse-input devices and sensors, answered without a
// line: what each read answers by family and firmware, which writes need the session, and that
// what a write brings is read back, the clock running on in every protocol.
#include <gtest/gtest.h>

#include <mutex>

#include "SimMeter.h"

using namespace sim;

namespace {

struct Meter {
    explicit Meter(Family family = Family::Mc, std::uint16_t fw = 0x901)
    {
        MeterState s = MeterState::Of(family);
        s.identity.fwVersion = fw;
        meter = std::make_unique<SimMeter>(lock, s);
    }
    // The proprietary answer to a command and data given in hex, as hex; "" for silence.
    std::string Ask(std::uint8_t cmd, std::string_view data = "")
    {
        const Bytes d = Hex(data);
        const auto reply = meter->Answer(Protocol::Pvyr, pvyr::Frame(0, cmd, d));
        return reply ? HexText(*reply) : std::string();
    }
    std::string Modbus(std::string_view hex)
    {
        const Bytes body = Hex(hex);
        const auto reply = meter->Answer(Protocol::Modbus, modbus::Frame(body[0], body[1], std::span(body).subspan(2)));
        return reply ? HexText(*reply) : std::string();
    }
    static std::string Answer(std::uint8_t code, std::string_view data)
    {
        return HexText(pvyr::Frame(0, code, Hex(data)));
    }
    static std::string Status(std::uint8_t code, std::uint8_t status)
    {
        const std::uint8_t s[] = {status};
        return HexText(pvyr::Frame(0, code, s));
    }
    void Open() { meter->WithState([](MeterState &s) { s.session.open = true; }); }

    std::mutex lock;
    std::unique_ptr<SimMeter> meter;
};

} // namespace

TEST(SimSettings, ClockAnswerGrowsWithTheFirmware)
{
    const struct {
        Family family;
        std::uint16_t fw;
        const char *answer;
    } cases[] = {
        {Family::Mc, 0x799, "0A 1E 00 0F 03 18 05 00 00"},
        {Family::Mc, 0x903, "0A 1E 00 0F 03 18 05 00 00 00"},
        {Family::Mc, 0x904, "0A 1E 00 0F 03 18 05 00 00 00 01 68"},
        {Family::Us, 0x111, "0A 1E 00 0F 03 18 05 00 00 00 01 68"},
    };
    for (const auto &c : cases) {
        Meter m(c.family, c.fw);
        EXPECT_EQ(m.Ask(0x05), Meter::Answer(0x85, c.answer)) << std::hex << c.fw;
    }
}

TEST(SimSettings, ClockWritesByGenerationAndSession)
{
    const char *const direct = "17 3B 3A 1F 0C 18 02 01 1E FE D4";   // 23:59:58 31.12.2024, Tuesday
    const char *const older = "0A 14 1E 01 02 19 06 00";              // 10:20:30 01.02.2025, Saturday
    Meter newer;
    EXPECT_EQ(newer.Ask(0x22, direct), Meter::Status(0xA2, 0)) << "no session needed";
    const MeterState s = newer.meter->State();
    EXPECT_LE(s.clock.Now() - MeterClock::SecondsOf({2024, 12, 31, 23, 59, 58}), 1);
    EXPECT_EQ(s.clock.reportDay, 30);
    EXPECT_EQ(s.clock.utcOffset, -300);
    EXPECT_TRUE(s.clock.summerTime);
    EXPECT_EQ(newer.Ask(0x22, older), Meter::Status(0xA2, 14)) << "the short form only in a session";

    Meter old(Family::Mc, 0x799);
    EXPECT_EQ(old.Ask(0x22, direct), Meter::Status(0xA2, 3)) << "an older meter has no direct form";
    old.Open();
    EXPECT_EQ(old.Ask(0x22, older), Meter::Status(0xA2, 0));
    EXPECT_EQ(old.Ask(0x05).substr(12, 26), "0A 14 1E 01 02 19 06 00 00");
    EXPECT_EQ(old.meter->State().clock.Weekday(), 6);
}

TEST(SimSettings, EveryProtocolSetsTheOneClock)
{
    Meter m;
    // Modbus, newer meter: the clock block at 0x0210 without a session, then the seconds at 0x1000.
    EXPECT_EQ(m.Modbus("01 10 02 10 00 09 12 00 17 00 3B 00 3A 00 1F 00 0C 07 E8 00 02 00 1E 00 01"),
              HexText(modbus::Frame(1, 0x10, Hex("02 10 00 09"))));
    MeterState s = m.meter->State();
    EXPECT_LE(s.clock.Now() - MeterClock::SecondsOf({2024, 12, 31, 23, 59, 58}), 1);
    EXPECT_EQ(s.clock.reportDay, 30);
    EXPECT_TRUE(s.clock.summerTime);
    EXPECT_EQ(m.Modbus("01 10 10 00 00 02 04 98 C8 67 73"), HexText(modbus::Frame(1, 0x10, Hex("10 00 00 02"))));
    // 1735629000 = 31.12.2024 07:10:00, read back in the proprietary answer and the Modbus block.
    EXPECT_EQ(m.Ask(0x05).substr(12, 17), "07 0A 00 1F 0C 18");
    EXPECT_EQ(m.Modbus("01 03 02 13 00 03"), HexText(modbus::Frame(1, 0x03, Hex("06 00 1F 00 0C 07 E8"))));

    // An older meter's clock block needs the session.
    Meter old(Family::Mc, 0x700);
    EXPECT_EQ(old.Modbus("01 10 02 10 00 08 10 00 0A 00 14 00 1E 00 01 00 02 07 E9 00 06 00 00"),
              HexText(modbus::Frame(1, 0x90, Hex("0E"))));
}

TEST(SimSettings, ParameterAnswerLengthByFamilyAndFirmware)
{
    const struct {
        Family family;
        std::uint16_t fw;
        std::size_t data;
    } cases[] = {{Family::Mc, 0x509, 16}, {Family::Mc, 0x510, 17}, {Family::Mc, 0x1501, 22},
                 {Family::Us, 0x305, 21}, {Family::Us, 0x306, 22}};
    for (const auto &c : cases) {
        Meter m(c.family, c.fw);
        const Bytes answer = Hex(m.Ask(0x02));
        EXPECT_EQ(answer.size(), c.data + 5) << std::hex << c.fw;
        EXPECT_EQ(m.Ask(0x1C).size(), HexText(Bytes(5 + (c.family == Family::Us ? 64 : 32))).size());
    }
}

TEST(SimSettings, WritesAreReadBack)
{
    Meter m(Family::Mc, 0x1501);
    const char *const params = "00 05 0F A0 0A 32 0A 32 1E 00 09 05 27 10 03 E8 0C 00 00 00 00 02";
    EXPECT_EQ(m.Ask(0x20, params), Meter::Status(0xA0, 14));
    const char *const devices = "00 01 23 45 00 22 06 00 00 01 E2 40 00 00 00 00 "
                                "12 34 56 78 00 00 07 00 00 00 00 00 00 00 00 00";
    m.Open();
    EXPECT_EQ(m.Ask(0x20, params), Meter::Status(0xA0, 0));
    EXPECT_EQ(m.Ask(0x3C, devices), Meter::Status(0xBC, 0));
    EXPECT_EQ(m.Ask(0x02), Meter::Answer(0x82, params));
    EXPECT_EQ(m.Ask(0x1C), Meter::Answer(0x9C, devices));

    // Sensors and initial values need no session.
    Meter s;
    const char *const sensors = "00 00 42 81 0A 02 00 00 01 F4 00 00 00 32 00 00 00 0A 0F";
    EXPECT_EQ(s.Ask(0x2D, sensors), Meter::Status(0xAD, 0));
    EXPECT_EQ(s.Ask(0x0B), Meter::Answer(0x8B, sensors));
    EXPECT_EQ(s.Ask(0x4B, "00 00 2C EC 00 00 04 D2 00 00 00 07 00 0A 00 01"), Meter::Status(0xCB, 0));
    EXPECT_EQ(s.meter->State().settings.initialValues, Hex("00 00 2C EC 00 00 04 D2 00 00 00 07 00 0A 00 01"));
    EXPECT_EQ(s.Ask(0x2D, "00"), Meter::Status(0xAD, 3)) << "a write of the wrong length";
}

TEST(SimSettings, InterfaceRecordSharesTheModulesSettings)
{
    // An M-Bus module (modification code 10): the record's speed, values and input addresses
    // are those the M-Bus side answers with. An older meter takes the write only in a session.
    Meter old(Family::Mc, 0x799);
    EXPECT_EQ(old.Ask(0x1B), Meter::Answer(0x9B, "01 BB 00 0F 00 00 00 00 FF 00 01"));
    const char *const record = "05 BC 21 81 00 05 07 08 FF 02 02";
    EXPECT_EQ(old.Ask(0x2B, record), Meter::Status(0xAB, 14));
    EXPECT_EQ(old.Ask(0x1B), Meter::Answer(0x9B, "01 BB 00 0F 00 00 00 00 FF 00 01"));
    old.Open();
    EXPECT_EQ(old.Ask(0x2B, record), Meter::Status(0xAB, 0));
    EXPECT_EQ(old.Ask(0x1B), Meter::Answer(0x9B, record));
    const MeterState s = old.meter->State();
    EXPECT_EQ(s.address, 5);
    EXPECT_EQ(s.mbus.baudCode, 0xBC);
    EXPECT_EQ(s.mbus.paramList, 0x052181u);
    EXPECT_EQ(s.mbus.inputAddress, (std::array<std::uint8_t, 2>{7, 8}));

    // A newer meter with a Modbus module (code 16): the record's line is registers 0x0301 and
    // 0x0302, written by either protocol without a session.
    Meter newer(Family::Mc, 0x903);
    newer.meter->WithState([](MeterState &st) { st.identity.board[1] = 0x16; });
    EXPECT_EQ(newer.Ask(0x1B), Meter::Answer(0x9B, "01 03 3F FF 00 05 00 00 FF 00 01"));
    EXPECT_EQ(newer.Ask(0x2B, "11 02 3F FF 00 05 00 00 FF 03 02"), Meter::Status(0xAB, 0));
    EXPECT_EQ(newer.Modbus("11 03 03 00 00 03"), HexText(modbus::Frame(0x11, 0x03, Hex("06 00 11 00 02 03 02"))));
    EXPECT_EQ(newer.Modbus("11 10 03 00 00 03 06 00 12 00 01 00 01"), HexText(modbus::Frame(0x11, 0x10, Hex("03 00 00 03"))));
    EXPECT_EQ(newer.Ask(0x1B), Meter::Answer(0x9B, "12 01 3F FF 00 05 00 00 FF 00 01"));

    // An older meter's registers still need the session.
    Meter older(Family::Mc, 0x799);
    EXPECT_EQ(older.Modbus("01 10 03 00 00 03 06 00 12 00 01 00 01"), HexText(modbus::Frame(1, 0x90, Hex("0E"))));
}
