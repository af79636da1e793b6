// What the remote-access terminal writes: AT commands and typed frames in each framing.
#include <gtest/gtest.h>

#include "HexTokens.h"
#include "TerminalFrames.h"

using namespace terminal;

namespace {

// AtCommand ends the text with a CR, except for the "+++" escape. A run of FrameLimit '+'
// characters also gets no CR, so it fits in exactly FrameLimit bytes. FrameLimit-1 letters plus
// the CR fill the limit, and one letter more gives no frame.
TEST(TerminalFrames, AtCommands)
{
    EXPECT_EQ(AtCommand("AT"), (Bytes{'A', 'T', 0x0D}));
    EXPECT_EQ(AtCommand("+++"), (Bytes{'+', '+', '+'})) << "the escape goes without CR";
    EXPECT_EQ(AtCommand(""), (Bytes{0x0D}));
    EXPECT_EQ(AtCommand(QString(FrameLimit - 1, u'A'))->size(), std::size_t(FrameLimit));
    EXPECT_FALSE(AtCommand(QString(FrameLimit, u'A'))) << "no room for the CR";
    EXPECT_EQ(AtCommand(QString(FrameLimit, u'+'))->size(), std::size_t(FrameLimit));
}

TEST(TerminalFrames, TypedFrames)
{
    // In each case, bytes is the whole expected frame and appended is the trailer the framing
    // added, as hex text. The MBus short frame 10 7B FE gets 7B + FE = 0x179, kept as 79, then the
    // stop byte 16. An empty Modbus text still gets FF FF. Pvyr adds nothing.
    struct Case {
        const char *text;
        Framing framing;
        const char *bytes;      // "" for none
        const char *appended;
    } cases[] = {
        {"107BFE", Framing::MBus, "10 7B FE 79 16", "7916"},
        {"107bfe", Framing::MBus, "10 7B FE 79 16", "7916"},
        {"107BFE7", Framing::MBus, "10 7B FE 79 16", "7916"},   // the odd character is dropped
        {"6806066873FD51017A07", Framing::MBus, "68 06 06 68 73 FD 51 01 7A 07 43 16", "4316"},
        {"1040", Framing::MBus, "", ""},
        {"", Framing::MBus, "", ""},
        {"010300000002", Framing::Modbus, "01 03 00 00 00 02 C4 0B", "C40B"},
        {"", Framing::Modbus, "FF FF", "FFFF"},
        {"5A000501A1", Framing::Pvyr, "5A 00 05 01 A1", ""},
        {"ZZ01", Framing::Pvyr, "00 01", ""},   // not a hex digit: a zero nibble
        {"1G", Framing::Pvyr, "10", ""},
    };
    for (const Case &c : cases) {
        const auto f = FrameFromHex(c.text, c.framing);
        // An empty expected byte string marks input for which FrameFromHex must give no frame,
        // such as the two-byte MBus "1040".
        if (!*c.bytes) {
            EXPECT_FALSE(f) << c.text;
            continue;
        }
        ASSERT_TRUE(f) << c.text;
        EXPECT_EQ(f->bytes, *testsupport::HexTokens(c.bytes)) << c.text;
        EXPECT_EQ(f->appended, QString::fromLatin1(c.appended)) << c.text;
    }
    // A typed Modbus read names the registers its answer must carry; nothing else does.
    const struct {
        const char *text;
        Framing framing;
        int first, registers;
    } reads[] = {
        {"011010000002", Framing::Modbus, 0, 0},   // a write
        {"0103100000", Framing::Modbus, 0, 0},     // cut short
        {"010310000010", Framing::Modbus, 0x1000, 16},
        {"FE0300000005", Framing::Modbus, 0, 5},
        {"010310000010", Framing::Pvyr, 0, 0},
    };
    for (const auto &r : reads) {
        const auto f = FrameFromHex(r.text, r.framing);
        ASSERT_TRUE(f) << r.text;
        EXPECT_EQ(f->readFirst, r.first) << r.text;
        EXPECT_EQ(f->readRegisters, r.registers) << r.text;
    }
    // 2*n characters make n bytes. MBus takes FrameLimit-2 bytes plus its two-byte trailer. Modbus
    // at FrameLimit-1 has no room for the two CRC bytes. Pvyr, with no trailer, takes exactly
    // FrameLimit bytes.
    EXPECT_TRUE(FrameFromHex(QString(2 * (FrameLimit - 2), u'1'), Framing::MBus));
    EXPECT_FALSE(FrameFromHex(QString(2 * (FrameLimit - 1), u'1'), Framing::Modbus)) << "no room for the CRC";
    EXPECT_TRUE(FrameFromHex(QString(2 * FrameLimit, u'1'), Framing::Pvyr));
    EXPECT_FALSE(FrameFromHex(QString(2 * FrameLimit + 2, u'1'), Framing::Pvyr));
}

} // namespace
