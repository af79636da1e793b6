// What the bus-wide configuration needs of the simulated meter: an older meter's M-Bus clock and
// pulse inputs only inside the password session, and a clock error that outlives its setting.
#include "SimHandlers.h"
#include "SimMeter.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace sim;

namespace {

// Builds an M-Bus long frame from hex. LongFrame takes the first byte apart from the rest, so the
// hex must hold at least one byte: front() is read unchecked.
Bytes Long(std::uint8_t c, std::uint8_t a, const std::string &dataHex)
{
    const Bytes data = Hex(dataHex);
    return mbus::LongFrame(c, a, data.front(), std::span<const std::uint8_t>(data).subspan(1));
}

const Bytes Ack{0xE5};

TEST(BusRunMeter, OlderMeterTakesClockAndPulsesOnlyInTheSession)
{
    // 13:05:09 on Monday 07.07.2007; pulse input 1 in mode 2 with weight 1000.
    const std::string clock = "51 06 6D 09 05 2D E7 07 00";
    const std::string pulses = "51 81 40 7C 02 44 4D 02 82 40 92 28 E8 03";
    const std::int64_t set = MeterClock::SecondsOf({2007, 7, 7, 13, 5, 9});
    // Firmware 0x799 and 0x519 are the cases that refuse both writes outside the session. 0x800
    // and 0x903 take them straight away.
    const struct {
        std::uint16_t fw;
        bool needsSession;
    } cases[] = {{0x799, true}, {0x519, true}, {0x800, false}, {0x903, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fw);
        std::mutex lock;
        MeterState state = MeterState::Of(Family::Mc);
        state.identity.fwVersion = c.fw;
        // Both pulse modes start at 0, so a mode of 2 afterwards can only come from the written
        // record.
        state.mbus.pulseMode = {0, 0};
        SimMeter meter(lock, state);
        const auto ask = [&meter](const Bytes &f) { return meter.Answer(Protocol::MBus, f); };
        const std::optional<Bytes> outside = c.needsSession ? std::nullopt : std::optional<Bytes>(Ack);
        EXPECT_EQ(ask(Long(0x53, 1, clock)), outside);
        EXPECT_EQ(ask(Long(0x73, 1, pulses)), outside);
        // An untouched clock reads later than set + 5, so this comparison holds exactly when the
        // clock write outside the session was taken.
        EXPECT_EQ(meter.State().clock.Now() <= set + 5, !c.needsSession);
        EXPECT_EQ(meter.State().mbus.pulseMode[0], c.needsSession ? 0 : 2);

        // The record ending in 01 opens the session and the same record ending in 02 closes it, as
        // the closed session checked at the end shows. Control fields 0x53 and 0x73 alternate from
        // telegram to telegram.
        EXPECT_EQ(ask(Long(0x53, 1, "51 03 FD 13 B3 21 01")), Ack);   // 8627
        EXPECT_EQ(ask(Long(0x73, 1, clock)), Ack);
        EXPECT_EQ(ask(Long(0x53, 1, pulses)), Ack);
        EXPECT_EQ(ask(Long(0x73, 1, "51 03 FD 13 B3 21 02")), Ack);
        const MeterState s = meter.State();
        EXPECT_GE(s.clock.Now(), set);
        EXPECT_LE(s.clock.Now(), set + 5);
        EXPECT_EQ(s.mbus.pulseMode[0], 2);
        EXPECT_EQ(s.mbus.pulseWeight[0], 1000);
        EXPECT_FALSE(s.session.open);
    }
}

TEST(BusRunMeter, ClockErrorOutlivesTheModbusWrite)
{
    // A negative, a zero and a positive error. The time read back must lie between the written
    // seconds plus the error and two seconds after that.
    for (const std::int64_t error : {-6, 0, 5}) {
        SCOPED_TRACE(error);
        MeterState state = MeterState::Of(Family::Mc);
        state.clock.error = error;
        HandlerTables tables = HandlerTables::Default();
        const auto ask = [&](std::string_view hex) {
            const Bytes body = Hex(hex);
            const auto request = modbus::Parse(modbus::Frame(body[0], body[1], std::span(body).subspan(2)));
            return AnswerModbusRequest(state, tables.modbus, *request);
        };
        // 0x65000000 written low word first, each word high byte first.
        ASSERT_TRUE(ask("01 10 10 00 00 02 04 00 00 65 00").has_value());
        const std::optional<Bytes> read = ask("01 03 10 00 00 02");
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->size(), 9u);
        const Bytes &r = *read;
        // With low word first and each word high byte first, 00 00 65 00 gives low word 0x0000 and
        // high word 0x6500. So t is 0x65000000 shifted by the clock error and the seconds run
        // since the write.
        const std::int64_t t = std::int64_t(r[3] << 8 | r[4]) | std::int64_t(r[5] << 8 | r[6]) << 16;
        EXPECT_GE(t, 0x65000000 + error);
        EXPECT_LE(t, 0x65000000 + error + 2) << "the clock runs on";
    }
}

} // namespace
