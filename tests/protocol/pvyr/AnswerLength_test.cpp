// The length each proprietary decoder reads, by answer code and meter, and the answer check
// that reports an answer short of it after every other check.
#include <gtest/gtest.h>

#include <vector>

#include "AnswerLength.h"
#include "Exchange.h"
#include "PvyrFrame.h"

using namespace pvyr;

namespace {

// With FamilyUnknown the rows below expect the lengths shared by all meters (14 for the clock, 21
// for the parameters), even though firmware 0x901 is set.
const Meter Unidentified{FamilyUnknown, 0x901, 0};
Meter Mc(qint32 fw) { return {FamilyMc, fw, 0}; }
Meter Us(qint32 fw) { return {FamilyUs, fw, 0}; }

// A length of 0 is what MinAnswerLength gives for a code whose decoder judges field by field,
// reads by another rule, or does not exist. A nonzero length counts the whole frame. The firmware
// rows sit on the boundaries: for FamilyMc the clock grows from 14 to 15 at 0x800 and to 17 at
// 0x904, and the parameters grow from 21 to 22 at 0x510.
TEST(AnswerLength, EachDecoderNeedsItsLastField)
{
    const struct {
        const char *name;
        std::uint8_t code;
        Meter meter;
        int length;
    } cases[] = {
        {"clock, older meter: up to the summer-time switch", 0x85, Mc(0x799), 14},
        {"clock, newer meter: the report day", 0x85, Mc(0x800), 15},
        {"clock, newer meter: the report day, no offset up to 0x903", 0x85, Mc(0x903), 15},
        {"clock, with the UTC offset", 0x85, Mc(0x904), 17},
        {"clock, Us family: the UTC offset", 0x85, Us(0x100), 17},
        {"clock, no meter identified: what every meter carries", 0x85, Unidentified, 14},
        {"parameters, Mc up to 0x509", 0x82, Mc(0x509), 21},
        {"parameters, Mc with the position", 0x82, Mc(0x510), 22},
        {"parameters, Mc with the energy unit", 0x82, Mc(0x1501), 27},
        {"parameters, Us up to 0x305", 0x82, Us(0x305), 26},
        {"parameters, Us with the energy unit", 0x82, Us(0x306), 27},
        {"parameters, no meter identified", 0x82, Unidentified, 21},
        {"pulse devices, two records", 0x9C, Mc(0x901), 37},
        {"pulse devices, four records", 0x9C, Us(0x306), 69},
        {"sensors", 0x8B, Mc(0x901), 24},
        {"interface module", 0x9B, Mc(0x901), 16},
        {"NB-Fi data protocol", 0x94, Mc(0x901), 9},
        {"NB-Fi identifiers", 0x95, Mc(0x901), 45},
        {"NB-Fi radio", 0x98, Mc(0x901), 10},
        {"NB-Fi stack", 0x99, Mc(0x901), 19},
        {"LoRaWAN identifiers", 0x91, Mc(0x901), 41},
        {"LoRaWAN parameters", 0x92, Mc(0x901), 18},
        {"ultrasonic settings: shown field by field", 0x83, Us(0x306), 0},
        {"calibration factors: shown field by field", 0x86, Mc(0x901), 0},
        {"flow test: every answer ends the test", 0xBA, Mc(0x901), 0},
        {"energy test: shown field by field", 0xBB, Mc(0x901), 0},
        {"meter password", 0xCF, Mc(0x901), 7},
        {"adapter information", 0xE1, Unidentified, 24},
        {"adapter mode", 0xE3, Unidentified, 11},
        {"adapter address, as long as a status answer", 0xE5, Unidentified, 6},
        {"adapter line", 0xE7, Unidentified, 9},
        {"adapter reference pulses", 0xEB, Unidentified, 13},
        {"adapter meter pulses", 0xEC, Unidentified, 13},
        {"identification: judged field by field", 0x81, Mc(0x901), 0},
        {"measured values: judged field by field", 0x84, Mc(0x901), 0},
        {"archive block: judged by the archive read", 0x90, Mc(0x901), 0},
        {"eFuse: its length follows its first byte", 0xCE, Mc(0x901), 0},
        {"a code no decoder takes", 0x87, Mc(0x901), 0},
    };
    for (const auto &c : cases) {
        // One loop checks every row, so the row's name goes into any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MinAnswerLength(c.code, c.meter), c.length);
    }
}

// Builds a clock answer (code 0x85) of dataBytes bytes, each set to 1. The buffer holds five bytes
// more than the data, and the test below shows a frame takes exactly that: 9 data bytes make a
// 14-byte frame, which meets the older meter's clock length.
std::vector<std::uint8_t> ClockAnswer(std::size_t dataBytes)
{
    const std::vector<std::uint8_t> data(dataBytes, 1);
    std::vector<std::uint8_t> frame(dataBytes + 5);
    frame.resize(BuildFrame(frame, 0, 0x85, data));
    return frame;
}

TEST(AnswerLength, ShortIsJudgedAfterTheOtherChecks)
{
    constexpr std::size_t Capacity = 9604;
    // This is 14 for an older FamilyMc meter, so ClockAnswer(9) just meets it and ClockAnswer(8),
    // at 13 bytes, falls one short.
    const std::size_t need = std::size_t(MinAnswerLength(0x85, Mc(0x799)));
    EXPECT_EQ(CheckAnswer(ClockAnswer(9), Capacity, CmdReadClock, need), Check::Valid);
    EXPECT_EQ(CheckAnswer(ClockAnswer(8), Capacity, CmdReadClock, need), Check::Short);
    EXPECT_EQ(CheckAnswer(ClockAnswer(8), Capacity, CmdReadClock), Check::Valid) << "no length asked";
    // An answer that is both short and of the wrong code reports WrongCode, just as the bad
    // checksum below wins over Short.
    EXPECT_EQ(CheckAnswer(ClockAnswer(8), Capacity, CmdReadDeviceParams, need), Check::WrongCode);
    auto spoiled = ClockAnswer(8);
    spoiled.back() ^= 0xFF;
    EXPECT_EQ(CheckAnswer(spoiled, Capacity, CmdReadClock, need), Check::BadChecksum);
    // Still arriving: not yet short.
    const auto arriving = ClockAnswer(8);
    // 10 of the 13 bytes count as a frame not yet whole, and that is reported before the length is
    // judged.
    EXPECT_EQ(CheckAnswer(std::span(arriving).first(10), Capacity, CmdReadClock, need), Check::Incomplete);
}

} // namespace
