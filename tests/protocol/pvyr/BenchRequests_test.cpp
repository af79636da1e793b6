// The bench's commands as bytes (adapter, eFuse, flow test) with the values each refuses, and
// the adapter and eFuse answers decoded from no more than the answer holds.
#include <QByteArray>
#include <gtest/gtest.h>

#include "BenchRequests.h"
#include "Convert.h"
#include "Exchange.h"
#include "PvyrFrame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// QByteArray::fromHex skips characters that are not hex digits, so the expected bytes can be
// written in spaced groups.
Bytes Hex(const char *text)
{
    const QByteArray b = QByteArray::fromHex(text);
    return {b.begin(), b.end()};
}

// A whole answer frame from its data bytes, with a good checksum.
Bytes Answer(std::uint8_t code, const char *data)
{
    const Bytes d = Hex(data);
    Bytes out(d.size() + 5);
    // BuildFrame returns the length it wrote, and the five spare bytes cover the frame around the
    // data.
    out.resize(pvyr::BuildFrame(out, 0, code, d));
    return out;
}

// Each list item maps to a 32-bit big-endian code, placed after the command and pulses flag bytes
// and before two zero bytes. Item 3 sends 0x000186A0 (100000), item 0 sends 0x2710 (10000), item 1
// sends 0x427C (17020) and item 2 sends 0x80FC (33020). PulseValueItem maps a code back to its
// item.
TEST(AdapterRequests, ModeWriteCarriesThePulseValueCode)
{
    const struct {
        int item;
        bool cmd, pulses;
        const char *data;
    } cases[] = {
        {3, false, true, "00 01 000186A0 0000"},
        {0, true, false, "01 00 00002710 0000"},
        {1, true, true, "01 01 0000427C 0000"},
        {2, false, false, "00 00 000080FC 0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const auto code = bench::PulseValueCode(c.item);
        ASSERT_TRUE(code);
        EXPECT_EQ(bench::PulseValueItem(*code), c.item);
        const pvyr::Request r = bench::AdapterWriteMode(c.cmd, c.pulses, *code);
        EXPECT_EQ(r.cmd, CmdAdapterWriteMode);
        EXPECT_EQ(r.data, Hex(c.data));
    }
    // Only items 0 to 3 have a code, and a code not in the list, such as 17021 next to 17020, maps
    // back to -1.
    EXPECT_FALSE(bench::PulseValueCode(-1));
    EXPECT_FALSE(bench::PulseValueCode(4));
    EXPECT_EQ(bench::PulseValueItem(17021), -1);
}

TEST(AdapterRequests, ClearsAndSerialNumber)
{
    EXPECT_EQ(bench::AdapterClearCounters(true, false).data, Hex("0100"));
    EXPECT_EQ(bench::AdapterClearCounters(false, true).data, Hex("0001"));
    EXPECT_EQ(bench::AdapterClearCounters(true, false).cmd, CmdAdapterClearCounters);
    // The serial goes as a 32-bit big-endian number, so 12345678 becomes 0x00BC614E. 99999999 is
    // the largest taken, and 100000000 and 4294967295 are refused although both fit in 32 bits.
    const struct {
        qint64 serial;
        const char *data;   // nullptr: refused
    } cases[] = {{0, "00000000"}, {12345678, "00BC614E"}, {99999999, "05F5E0FF"},
                 {100000000, nullptr}, {-1, nullptr}, {4294967295LL, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        const auto r = bench::AdapterWriteSerial(c.serial);
        ASSERT_EQ(bool(r), c.data != nullptr);
        if (r) {
            EXPECT_EQ(r->cmd, CmdAdapterWriteSerial);
            EXPECT_EQ(r->data, Hex(c.data));
        }
    }
}

TEST(AdapterAnswers, CountersAreUnsignedAndTheVolumeSigned)
{
    // The reference counters read as unsigned, so 0xFFFFFFFF is 4294967295, not -1.
    const auto ref = bench::DecodeRefPulses(Answer(0xEB, "FFFFFFFF 00000007"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->meter1, 4294967295u);
    EXPECT_EQ(ref->meter2, 7u);
    // The count is unsigned (0x80000001 is 2147483649) while the volume is two's complement:
    // 0xFFF0BDC0 is -0x000F4240, which is -1000000 microlitres.
    const auto hm = bench::DecodeMeterPulses(Answer(0xEC, "80000001 FFF0BDC0"));
    ASSERT_TRUE(hm);
    EXPECT_EQ(hm->count, 2147483649u);
    EXPECT_EQ(hm->volumeMicrolitres, -1000000);
    // A first mode byte of 02 still reads as command mode, so the decoder does not require the 01
    // that the write sends.
    const auto mode = bench::DecodeAdapterMode(Answer(0xE3, "02 00 0000427C"));
    ASSERT_TRUE(mode);
    EXPECT_TRUE(mode->commandMode);
    EXPECT_FALSE(mode->pulsesMode);
    EXPECT_EQ(mode->pulseValueCode, 17020u);
}

TEST(AdapterAnswers, AShortAnswerOrOneCutOffDecodesToNothing)
{
    // One data byte short by its length byte, and the whole answer cut before its end.
    EXPECT_FALSE(bench::DecodeRefPulses(Answer(0xEB, "FFFFFFFF 000000")));
    EXPECT_FALSE(bench::DecodeAdapterMode(Answer(0xE3, "01 01 000042")));
    Bytes cut = Answer(0xEC, "00000001 00000002");
    // A 13-byte frame cut to 10 bytes.
    cut.resize(10);
    EXPECT_FALSE(bench::DecodeMeterPulses(cut));
    EXPECT_FALSE(bench::DecodeMeterPulses({}));
}

TEST(EFuse, OperationsTakeExactlyEightHexDigits)
{
    // The operation byte comes first (02 blow, 01 read, 04 restore), and lowercase digits are sent
    // as the bytes they spell.
    const auto blow = bench::EFuseCommand(bench::EFuseBlow, QStringLiteral("0123abCD"));
    ASSERT_TRUE(blow);
    EXPECT_EQ(blow->cmd, CmdEFuse);
    EXPECT_EQ(blow->data, Hex("02 0123ABCD"));
    EXPECT_EQ(bench::EFuseCommand(bench::EFuseRead, QStringLiteral("FFFFFFFF"))->data, Hex("01 FFFFFFFF"));
    EXPECT_EQ(bench::EFuseCommand(bench::EFuseRestore, QStringLiteral("00000000"))->data, Hex("04 00000000"));
    // For blow, re-blow and restore, anything but exactly eight hex digits is refused: too few or
    // too many, a 0x prefix, a G, a leading space or a sign.
    for (const char *bad :
         {"", "0123ABC", "0123ABCD0", "0A1B2C3D99", "0x23ABCD", "0123ABCG", " 123ABCD", "-123ABCD"}) {
        SCOPED_TRACE(bad);
        for (auto op : {bench::EFuseBlow, bench::EFuseReBlow, bench::EFuseRestore})
            EXPECT_FALSE(bench::EFuseCommand(op, QString::fromLatin1(bad))) << int(op);
    }
}

TEST(EFuse, AReadIsNeverRefused)
{
    // Fewer than eight characters read with zeros; otherwise the first four pairs go as
    // HexByteToInt reads them, a character that is no hex digit counting as 0.
    const struct {
        const char *value;
        const char *data;
    } cases[] = {
        {"", "01 00000000"},          {"0", "01 00000000"},         {"0123ABC", "01 00000000"},
        {"zz", "01 00000000"},        {"0123abCD", "01 0123ABCD"},  {"0123ABCD0", "01 0123ABCD"},
        {"0A1B2C3D99", "01 0A1B2C3D"}, {"0123ABCG", "01 0123ABC0"}, {" 123ABCD", "01 0123ABCD"},
        {"0x23ABCD", "01 0023ABCD"},  {"G1H2-3zz", "01 01020300"},  {"zzzzzzzzz", "01 00000000"},
        {"ЖЖ0A1B2C", "01 000A1B2C"},
    };
    // For "G1H2-3zz" the pairs G1, H2, -3 and zz give 01, 02, 03 and 00, and longer texts are cut
    // to their first eight characters.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const auto r = bench::EFuseCommand(bench::EFuseRead, QString::fromUtf8(c.value));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cmd, CmdEFuse);
        EXPECT_EQ(r->data, Hex(c.data));
    }
}

TEST(EFuse, AnswerTexts)
{
    const struct {
        const char *data;
        const char *text;   // nullptr: nothing shown
    } cases[] = {
        {"01 0123ABCD", "0123ABCD"}, {"04 FFFFFFFF", "FFFFFFFF"}, {"07 05", "Error 5"},
        {"07 FF 00 00 00", "Error 255"}, {"09", "Unknown command"}, {"00 11 22 33 44", "Unknown command"},
        {"02 0123AB", nullptr}, {"07", nullptr}, {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        const auto text = bench::EFuseResultText(Answer(0xCE, c.data));
        ASSERT_EQ(bool(text), c.text != nullptr);
        if (text) {
            EXPECT_EQ(*text, QString::fromLatin1(c.text));
        }
    }
}

// The start data is 21, then the maximum index as 16 bits big-endian (3000 is 0x0BB8), then the
// period as a 16-bit value that is not the period itself: 5 becomes 0x00A3 and 50 becomes 0x0666.
// Indexes outside 0 to 65535 are refused.
TEST(FlowTestRequests, StartStopAndBaudRate)
{
    const struct {
        qint64 maxIndex;
        int period;
        const char *data;   // nullptr: refused
    } cases[] = {
        {3000, 5, "21 0BB8 00A3"}, {3000, 3, "21 0BB8 0062"}, {3000, 50, "21 0BB8 0666"},
        {0, 5, "21 0000 00A3"},    {65535, 5, "21 FFFF 00A3"}, {65536, 5, nullptr},
        {70000, 5, nullptr},       {-1, 5, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxIndex);
        const auto r = bench::FlowTestStart(c.maxIndex, c.period);
        ASSERT_EQ(bool(r), c.data != nullptr);
        if (r) {
            EXPECT_EQ(r->cmd, CmdFlowTest);
            EXPECT_EQ(r->data, Hex(c.data));
        }
    }
    // Stop sends 02 and four zero bytes. The baud write puts the index after 04 50 00, and a
    // negative index throws EConvertError instead of returning nothing.
    EXPECT_EQ(bench::FlowTestStop().data, Hex("02 00000000"));
    const pvyr::Request baud = bench::WriteServiceBaud(3);
    EXPECT_EQ(baud.cmd, CmdWriteServiceBaud);
    EXPECT_EQ(baud.data, Hex("04 50 00 03"));
    EXPECT_THROW(bench::WriteServiceBaud(-1), tk::EConvertError);
}

} // namespace
