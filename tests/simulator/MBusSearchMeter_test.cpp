// The simulated meters as the bus search meets them at the secondary address 253: selection with
// wildcards, what a selected meter takes, deselection, and the meters that misbehave.
#include "SimMeter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

using namespace sim;

namespace {

// This helper matches the one in the other M-Bus tests: the first hex byte goes to LongFrame apart
// from the rest.
Bytes Long(std::uint8_t c, std::uint8_t a, const std::string &dataHex)
{
    const Bytes data = Hex(dataHex);
    return mbus::LongFrame(c, a, data.front(), std::span<const std::uint8_t>(data).subspan(1));
}

// A short frame with checksum c + a in one byte. At 0xFD, 0x7B + 0xFD wraps to 0x78.
Bytes Short(std::uint8_t c, std::uint8_t a) { return {0x10, c, a, static_cast<std::uint8_t>(c + a), 0x16}; }

// The selection telegram: identification number (least significant byte first), manufacturer,
// version, medium.
Bytes Select(const std::string &fields) { return Long(0x53, 0xFD, "52 " + fields); }

const Bytes kAck{0xE5};

class MBusSearchMeter : public ::testing::Test {
protected:
    MBusSearchMeter()
    {
        meter.WithState([](MeterState &s) {
            // The selection masks are checked against this serial's digits. Primary address 7 lets
            // the readout test see that an answer names the meter's own address.
            s.identity.serial = 31052244;   // ZKP, version 01, medium 04
            s.address = 7;
        });
    }
    std::optional<Bytes> Ask(const Bytes &frame) { return meter.Answer(Protocol::MBus, frame); }
    std::mutex lock;
    SimMeter meter{lock, MeterState::Of(Family::Mc)};
};

TEST_F(MBusSearchMeter, SelectionMatchesNibblesAndWildcardFields)
{
    struct Case {
        const char *what;
        const char *fields;
        bool selects;
    } cases[] = {
        {"whole number", "44 22 05 31 FF FF FF FF", true},
        {"all wild", "FF FF FF FF FF FF FF FF", true},
        {"leading digits", "FF FF FF 31 FF FF FF FF", true},
        {"msd mask 3FFFFFFF", "FF FF FF 3F FF FF FF FF", true},
        {"lsd mask FFFFFFF4", "F4 FF FF FF FF FF FF FF", true},
        {"lsd mask FFFFFFF5", "F5 FF FF FF FF FF FF FF", false},
        {"other digit", "FF FF FF 32 FF FF FF FF", false},
        {"own manufacturer", "FF FF FF FF 70 69 FF FF", true},   // ZKP
        {"other manufacturer", "FF FF FF FF 21 04 FF FF", false},
        {"own version and medium", "FF FF FF FF FF FF 01 04", true},
        {"other medium", "FF FF FF FF FF FF FF 07", false},
    };
    for (const Case &c : cases) {
        // A matching selection acknowledges and sets selected253; a non-matching one is silent and
        // clears it. F4 in the first, lowest byte fixes only the last digit 4 of 31052244, so F5
        // fails. 3F in the fourth byte fixes only the leading 3.
        EXPECT_EQ(Ask(Select(c.fields)), c.selects ? std::optional<Bytes>(kAck) : std::nullopt) << c.what;
        EXPECT_EQ(meter.State().mbus.selected253, c.selects) << c.what;
    }
}

TEST_F(MBusSearchMeter, SelectedMeterTakesTelegramsAt253UntilDeselected)
{
    // Before any selection, telegrams to 253 get no answer and change nothing.
    EXPECT_EQ(Ask(Short(0x7B, 0xFD)), std::nullopt) << "not selected";
    EXPECT_EQ(Ask(Long(0x73, 0xFD, "51 01 7A 09")), std::nullopt) << "not selected: no new address";
    ASSERT_EQ(Ask(Select("FF FF FF 31 FF FF FF FF")), kAck);
    EXPECT_EQ(Ask(Long(0x73, 0xFD, "51 08 7C 03 49 45 52")), kAck);   // readout "REI"
    const auto readout = Ask(Short(0x7B, 0xFD));
    ASSERT_TRUE(readout && readout->size() > 21);
    EXPECT_EQ((*readout)[5], 7) << "the answer names the meter's own address";
    // The first record carries the address byte 07, the same primary address that byte 5 of the
    // frame names.
    EXPECT_EQ(Bytes(readout->begin() + 19, readout->begin() + 22), Hex("01 7A 07"));
    EXPECT_EQ(Ask(Long(0x53, 0xFD, "51 01 7A 09")), kAck);
    EXPECT_EQ(meter.State().address, 9);
    // The meter deselects after answering, so a second SND_NKE at 253 is silent.
    EXPECT_EQ(Ask(Short(0x40, 0xFD)), kAck) << "SND_NKE at 253 is answered, then deselects";
    EXPECT_FALSE(meter.State().mbus.selected253);
    EXPECT_EQ(Ask(Short(0x40, 0xFD)), std::nullopt);
    // A selection that does not match deselects as well.
    ASSERT_EQ(Ask(Select("FF FF FF 31 FF FF FF FF")), kAck);
    // The silent, non-matching selection leaves the meter deselected, so the REQ_UD2 at 253 is not
    // answered.
    EXPECT_EQ(Ask(Select("FF FF FF 32 FF FF FF FF")), std::nullopt);
    EXPECT_EQ(Ask(Short(0x7B, 0xFD)), std::nullopt);
}

TEST_F(MBusSearchMeter, MetersThatNeverReadOutOrKeepTheirAddress)
{
    // With neverReadsOut, SND_NKE is still acknowledged but REQ_UD2 is silent at both 7 and 253.
    // With ignoresSetAddress, the address write is silent and the address stays at 7.
    meter.WithState([](MeterState &s) {
        s.mbus.neverReadsOut = true;
        s.mbus.ignoresSetAddress = true;
    });
    EXPECT_EQ(Ask(Short(0x40, 7)), kAck);
    EXPECT_EQ(Ask(Short(0x7B, 7)), std::nullopt);
    ASSERT_EQ(Ask(Select("FF FF FF FF FF FF FF FF")), kAck);
    EXPECT_EQ(Ask(Short(0x7B, 0xFD)), std::nullopt);
    EXPECT_EQ(Ask(Long(0x53, 0xFD, "51 01 7A 09")), std::nullopt);
    EXPECT_EQ(meter.State().address, 7);
}

} // namespace
