// The proprietary frame's bytes: checksums against their published check values, the answer
// check and the frame builder.
#include <gtest/gtest.h>

#include <QByteArray>

#include <vector>

#include "PvyrFrame.h"

namespace {

// Reads hex text into bytes through QByteArray::fromHex.
std::vector<std::uint8_t> Hex(const char *text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    return {bytes.begin(), bytes.end()};
}

// A buffer size that none of the answers reach, so only their own bytes decide the result.
constexpr std::size_t Capacity = 9604;

// Both checksums run over the nine ASCII digits, and on empty input they give their starting
// values, 0 and 0xFFFF. The probe shows that the eight-bit checksum covers every byte after the
// start byte, its own included, and sums to 0.
TEST(PvyrFrame, ChecksumsMatchTheirCatalogueValues)
{
    const std::vector<std::uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(pvyr::Crc8(digits), 0xA1);
    EXPECT_EQ(pvyr::Crc16Modbus(digits), 0x4B37);
    EXPECT_EQ(pvyr::Crc8({}), 0);
    EXPECT_EQ(pvyr::Crc16Modbus({}), 0xFFFF);
    // A frame followed by its own checksum checks to 0.
    const auto probe = Hex("5A000501A1");
    EXPECT_EQ(pvyr::Crc8(std::span(probe).subspan(1)), 0);
}

// 0xA5 and 0xFF read the same when mirrored, and 0x31 becomes 0x8C.
TEST(PvyrFrame, Reverse8MirrorsTheBits)
{
    const struct { std::uint8_t in, out; } cases[] = {
        {0x00, 0x00}, {0x01, 0x80}, {0x80, 0x01}, {0x0F, 0xF0}, {0xA5, 0xA5}, {0x31, 0x8C}, {0xFF, 0xFF}};
    for (const auto &c : cases)
        EXPECT_EQ(pvyr::Reverse8(c.in), c.out) << int(c.in);
}

// A probe is five bytes: start, address, length 5, code 1 and checksum, so a new address changes
// only the address and checksum. A frame's length byte counts its data plus five, so three data
// bytes give 8.
TEST(PvyrFrame, BuildsFramesWithTheirChecksum)
{
    std::uint8_t out[16] = {};
    ASSERT_EQ(pvyr::BuildProbe(out, 0), 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 5), Hex("5A000501A1"));
    ASSERT_EQ(pvyr::BuildProbe(out, 7), 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 5), Hex("5A070501DB"));
    const auto data = Hex("0121FC");
    ASSERT_EQ(pvyr::BuildFrame(out, 0, 0x40, data), 8u);
    EXPECT_EQ(out[2], 8);
    EXPECT_EQ(pvyr::Crc8(std::span(out).subspan(1, 7)), 0);
    // What does not fit is not built.
    std::uint8_t small[6];
    // Six bytes cannot hold eight. 251 data bytes would need a length of 256, more than one byte
    // holds. Both calls return 0.
    EXPECT_EQ(pvyr::BuildFrame(small, 0, 0x40, data), 0u);
    std::vector<std::uint8_t> big(300), tooLong(251);
    EXPECT_EQ(pvyr::BuildFrame(big, 0, 0x40, tooLong), 0u);
}

// An answer shorter than its length byte says is Incomplete. Once complete, a wrong start byte is
// BadSync even with a bad checksum, and a length byte below five counts as BadChecksum. A bad
// checksum is reported before a wrong code, and the code must be the expected one with bit 7 set
// (0xC0 for 0x40). Bytes past the length are ignored.
TEST(PvyrFrame, AnswerCheckJudgesInOrder)
{
    using pvyr::Check;
    const struct {
        const char *name;
        const char *hex;
        int expected;
        Check check;
    } cases[] = {
        {"two bytes", "5A00", 0x01, Check::Incomplete},
        {"short of its length", "5A0006C000", 0x40, Check::Incomplete},
        {"status answer", "5A0006C00065", 0x40, Check::Valid},
        {"status with its code unflagged", "5A000640004A", 0x40, Check::WrongCode},
        {"wrong start byte first", "5B0006C0FFFF", 0x40, Check::BadSync},
        {"checksum before code", "5A0006C00000", 0x01, Check::BadChecksum},
        {"length byte below five", "5A0001", 0x01, Check::BadChecksum},
        {"length byte zero", "5A0000", 0x01, Check::BadChecksum},
        {"length four", "5A000481", 0x01, Check::BadChecksum},
        {"complete with trailing bytes", "5A0006C000650102", 0x40, Check::Valid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Hex(c.hex);
        EXPECT_EQ(pvyr::CheckAnswer(bytes, Capacity, c.expected), c.check);
    }
}

// Sixteen bytes claim a length of 200. With room for 64 the answer is still awaited, but once the
// bytes fill a 16-byte buffer it counts as complete and is judged, here failing its checksum.
TEST(PvyrFrame, FullBufferEndsAnAnswerAsInvalid)
{
    // A length that is never reached because the buffer is full: judged by the checksum.
    std::vector<std::uint8_t> bytes(16, 0);
    bytes[0] = 0x5A;
    bytes[2] = 200;
    EXPECT_EQ(pvyr::CheckAnswer(bytes, 64, 0x01), pvyr::Check::Incomplete);
    EXPECT_EQ(pvyr::CheckAnswer(bytes, 16, 0x01), pvyr::Check::BadChecksum);
    EXPECT_TRUE(pvyr::IsComplete(bytes, 16));
}

} // namespace
