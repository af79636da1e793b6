// The simulated meter's archives from its own side: block faults, clearing by mask, the records
// it starts with and an archive that never ends.
#include "SimChecksums.h"
#include "SimMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace sim;

namespace {

// Wraps a SimMeter that speaks Pvyr together with the mutex it is built on. The lock is declared
// before meter, so it is constructed first and is destroyed after the meter that refers to it.
struct Meter {
    explicit Meter(MeterState state) : meter(lock, std::move(state)) {}
    // Ask takes a complete frame with its checksum already in place; an empty optional means the
    // meter stayed silent.
    std::optional<Bytes> Ask(const char *hex) { return meter.Answer(Protocol::Pvyr, Hex(hex)); }
    std::mutex lock;
    SimMeter meter;
};

// Returns an Mc-family state at the given firmware version, which decides the archive layout the
// tests read.
MeterState Mc(std::uint16_t fw)
{
    MeterState s = MeterState::Of(Family::Mc);
    s.identity.fwVersion = fw;
    return s;
}

// The request for hour-archive block 3, with its CRC8, reused by every fault case below.
const char *const kHourBlock3 = "5A 00 07 10 50 03 59";

} // namespace

TEST(SimArchives, BlockFaultsShapeTheAnswersToTheirBlock)
{
    MeterState s = Mc(0x901);
    s.archives.blocks[Archives::kHour][3] = Bytes(128, 0x11);
    // Silence with a count of 2 leaves the first two requests for this block unanswered; the third
    // gets the plain answer.
    s.archives.faults[{Archives::kHour, 3}] = {BlockFault::Silence, 2};
    Meter m(s);
    EXPECT_FALSE(m.Ask(kHourBlock3));
    EXPECT_FALSE(m.Ask(kHourBlock3));
    const auto plain = m.Ask(kHourBlock3);
    ASSERT_TRUE(plain);
    // The 135 bytes are six header bytes, the 128-byte block and the CRC8.
    EXPECT_EQ(plain->size(), 135u);
    // For a well-formed answer, the CRC8 over everything after the start byte, checksum included,
    // comes to 0.
    EXPECT_EQ(Crc8(std::span(*plain).subspan(1)), 0);

    const struct {
        BlockFault fault;
        const char *answer;   // hex, or the length when only that is checked
        std::size_t length;
        bool checksumOk;
    } cases[] = {
        {{BlockFault::Status, 1, 3}, "5A 00 06 90 03 F0", 6, true},
        {{BlockFault::Short, 1, 3, 48}, nullptr, 6 + 48 + 1, true},
        {{BlockFault::BadChecksum}, nullptr, 135, false},
        {{BlockFault::Late, 1, 3, 48, 1500}, nullptr, 135, true},
    };
    for (const auto &c : cases) {
        // WithState changes the state under the meter's lock, and each case replaces the fault at
        // the same block key.
        m.meter.WithState([&](MeterState &st) { st.archives.faults[{Archives::kHour, 3}] = c.fault; });
        const auto a = m.Ask(kHourBlock3);
        ASSERT_TRUE(a) << c.fault.kind;
        if (c.answer) {
            EXPECT_EQ(HexText(*a), HexText(Hex(c.answer)));
        }
        EXPECT_EQ(a->size(), c.length) << c.fault.kind;
        EXPECT_EQ(Crc8(std::span(*a).subspan(1)) == 0, c.checksumOk) << c.fault.kind;
        // Late does not hold up Answer itself; it leaves a delay for the caller to take, 1500 ms
        // here and 0 after every other fault.
        EXPECT_EQ(m.meter.TakeAnswerDelayMs(), c.fault.kind == BlockFault::Late ? 1500 : 0);
        // Once only: the next answer is whole again.
        EXPECT_EQ(m.Ask(kHourBlock3)->size(), 135u);
    }
}

TEST(SimArchives, ClearingErasesTheLogsOfItsMask)
{
    // Every case needs a fresh state because clearing erases blocks, and the session is open
    // because clearing is refused outside one.
    const auto filled = [] {
        MeterState s = Mc(0x1102);
        for (std::uint8_t code : {Archives::kHour, Archives::kDay, Archives::kMonth, Archives::kYear,
                                  Archives::kEvents, Archives::kRadio})
            s.archives.blocks[code][1] = Bytes(128, 0x22);
        s.session.open = true;
        return s;
    };
    // Each mask clears the archives missing from its list: 0x83 clears only the hour archive, 0x13
    // only the year archive, and 0x03 and 0xFF clear all six.
    const struct {
        std::uint8_t mask;
        std::vector<std::uint8_t> left;
    } cases[] = {
        {0x83, {Archives::kDay, Archives::kMonth, Archives::kYear, Archives::kEvents, Archives::kRadio}},
        {0x13, {Archives::kHour, Archives::kDay, Archives::kMonth, Archives::kEvents, Archives::kRadio}},
        {0x03, {}},
        {0xFF, {}},
    };
    for (const auto &c : cases) {
        Meter m(filled());
        Bytes frame{0x5A, 0x00, 0x06, 0x33, c.mask, 0};
        // The checksum covers bytes 1 to 4, from the address through the mask, and is written into
        // the last byte before the frame is sent.
        frame[5] = Crc8(std::span(frame).subspan(1, 4));
        const auto a = m.meter.Answer(Protocol::Pvyr, frame);
        ASSERT_TRUE(a);
        // Byte 4 of the answer is the status, and 0 means the clear was accepted.
        EXPECT_EQ((*a)[4], 0) << int(c.mask);
        std::vector<std::uint8_t> left;
        // An archive counts as left only while it still holds blocks, so map entries that are
        // present but empty are ignored.
        for (const auto &[code, blocks] : m.meter.State().archives.blocks)
            if (!blocks.empty()) left.push_back(code);
        // The map's order and the case lists' order differ, so both sides are sorted before they
        // are compared.
        std::sort(left.begin(), left.end());
        auto expected = c.left;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected) << int(c.mask);
    }
    // Outside a session the meter refuses: 14.
    MeterState closed = filled();
    closed.session.open = false;
    Meter m(closed);
    EXPECT_EQ(HexText(*m.Ask("5A 00 06 33 83 C7")), "5A 00 06 B3 0E 99");
    EXPECT_EQ(m.meter.State().archives.blocks.at(Archives::kHour).size(), 1u);   // and erases nothing
}

TEST(SimArchives, SampleRecordsAndAnEndlessLog)
{
    MeterState s = Mc(0x901);
    AddSampleRecords(s, 1709251200 + 5 * 3600 + 17);   // 01.03.2024 05:00:17
    // 72 hourly records at four per block fill 18 blocks, and block 18 holds the last of them.
    ASSERT_EQ(s.archives.blocks[Archives::kHour].size(), 18u);   // 72 hours, four a block
    const Bytes &last = s.archives.blocks[Archives::kHour][18];
    // Byte 96 starts the fourth 32-byte record. 0x65E160D0 = 1709251200 + 5 * 3600, so the seconds
    // past the hour are dropped.
    EXPECT_EQ(HexText(Bytes(last.begin() + 96, last.begin() + 100)), "65 E1 60 D0");   // 05:00
    EXPECT_EQ(s.archives.blocks[Archives::kDay].size(), 1u);
    // The day block's fourth record starts at byte 96, and 0xFF there marks it as erased.
    EXPECT_EQ(s.archives.blocks[Archives::kDay][1][96], 0xFF);   // three days, the fourth record erased

    // At 0x700 a record's time takes two bytes, and it is checked at the same record offsets.
    MeterState older = Mc(0x700);
    AddSampleRecords(older, 1709251200 + 5 * 3600);
    EXPECT_EQ(HexText(Bytes(older.archives.blocks[Archives::kHour][18].begin() + 96,
                            older.archives.blocks[Archives::kHour][18].begin() + 98)), "0C 25");   // 01.03 05:00
    EXPECT_EQ(HexText(Bytes(older.archives.blocks[Archives::kDay][1].begin(),
                            older.archives.blocks[Archives::kDay][1].begin() + 2)), "30 5C");       // 28.02.2024

    MeterState endless = Mc(0x901);
    endless.archives.endless = true;
    Meter m(endless);
    // In an endless archive, block 200 is answered with data even though it was never set, so byte
    // 6, the first record byte, is not the erased 0xFF.
    const auto a = m.Ask("5A 00 07 10 50 C8 B3");   // block 200, never set
    ASSERT_TRUE(a);
    EXPECT_NE((*a)[6], 0xFF);
}
