// The simulated meter's radio module: each read answers its group, each write in a password
// session replaces it.
#include "SimMeter.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace sim;

namespace {

// Sends a command to address 0 and returns its answer, or no bytes at all when the meter is
// silent, so a missing answer fails the comparison.
Bytes Answer(SimMeter &meter, std::uint8_t command, const Bytes &data = {})
{
    return meter.Answer(Protocol::Pvyr, pvyr::Frame(0, command, data)).value_or(Bytes{});
}

// The status answer to a write: the command with bit 7 set, followed by one status byte.
Bytes Status(std::uint8_t command, std::uint8_t status)
{
    return pvyr::Frame(0, static_cast<std::uint8_t>(command | 0x80), Bytes{status});
}

} // namespace

TEST(SimRadio, ReadsAnswerTheirGroupsAndWritesInASessionReplaceThem)
{
    std::mutex lock;
    SimMeter meter(lock, MeterState{});
    // Each entry is a read command and its group's length; the matching write command is the read
    // plus 0x20.
    const struct {
        std::uint8_t read;
        std::size_t length;
    } groups[] = {{0x14, 4}, {0x15, 40}, {0x18, 5}, {0x19, 14}, {0x11, 36}, {0x12, 13}};

    for (const auto &g : groups) {
        SCOPED_TRACE(static_cast<int>(g.read));
        const std::uint8_t write = g.read + 0x20;
        const Bytes before = *meter.State().radio.Group(g.read);
        ASSERT_EQ(before.size(), g.length);
        EXPECT_EQ(Answer(meter, g.read), pvyr::Frame(0, g.read | 0x80, before));
        const Bytes next(g.length, 0x5C);
        EXPECT_EQ(Answer(meter, write, next), Status(write, pvyr::kNoSession));

        meter.WithState([](MeterState &s) { s.session.open = true; });
        // A write one byte short is refused as an unknown command even inside a session, so each
        // group's length is checked exactly.
        EXPECT_EQ(Answer(meter, write, Bytes(g.length - 1, 0x5C)), Status(write, pvyr::kUnknownCommand));
        EXPECT_EQ(Answer(meter, write, next), Status(write, pvyr::kOk));
        EXPECT_EQ(Answer(meter, g.read), pvyr::Frame(0, g.read | 0x80, next));
        EXPECT_EQ(meter.State().writes.last.at(write), next);
        // The session is closed again, so the next group's first write is refused with kNoSession
        // like this one's was.
        meter.WithState([](MeterState &s) { s.session.open = false; });
    }
}
