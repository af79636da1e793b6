// The newer meters' clock block read ahead of a typed write: the meter's own report day and
// summer-time switch taken from a whole read only, and the write that carries them with the
// typed date, time and the typed date's own weekday.
#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

#include "Exchange.h"
#include "ModbusClock.h"
#include "PvyrFrame.h"

namespace {

using Bytes = std::vector<quint8>;

Bytes Hex(const char *text)
{
    const QByteArray b = QByteArray::fromHex(text);
    return {b.begin(), b.end()};
}

QByteArray HexOf(const mb::Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())).toHex(' ').toUpper(); }

} // namespace

TEST(ModbusClock, OptionsComeFromAWholeReadOfTheBlock)
{
    const mb::Request read{1, 0x03, 9};
    // 10:20:30 03.06.2025, weekday 2, report day 0x010C (low byte 12), switch 2.
    const Bytes block = Hex("010312000A0014001E0003000607E90002010C0002CC03");
    const auto options = mb::ClockBlockOptions(block, mb::CheckAnswer(block, read));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->reportDay, 12);
    EXPECT_TRUE(options->summerTime);

    const struct {
        const char *name;
        const char *hex;
    } refused[] = {
        {"exception", "0183030131"},
        {"eight registers", "010310000A0014001E0003000607E90002000170F2"},
        {"bad checksum", "010312000A0014001E0003000607E90002010C0002CC04"},
    };
    for (const auto &c : refused) {
        const Bytes rx = Hex(c.hex);
        EXPECT_FALSE(mb::ClockBlockOptions(rx, mb::CheckAnswer(rx, read))) << c.name;
    }
}

TEST(ModbusClock, TypedWriteCarriesTheMetersOptionsAndTheDatesWeekday)
{
    // The weekday given (Monday) and the switch typed are not the ones sent.
    const pvyr::ClockInput typed{"10:20:30", "03.06.2025", 0, false};
    const mb::RegisterRequest write = mb::WriteTypedClock(typed, {12, true});
    EXPECT_EQ(HexOf(mb::Frame(1, 0x10, write.Body())),
              "01 10 02 10 00 09 12 00 0A 00 14 00 1E 00 03 00 06 07 E9 00 02 00 0C 00 01 79 64");
    EXPECT_EQ(HexOf(mb::Frame(1, 0x03, mb::ReadClockBlock().Body())), "01 03 02 10 00 09 85 B1");
    ASSERT_TRUE(mb::ReadChain(ReadSelClockBeforeWrite));
    EXPECT_EQ(mb::ReadChain(ReadSelClockBeforeWrite)->first, 0x0210);
    EXPECT_FALSE(mb::ReadChain(ReadSelClock)) << "the proprietary chains have no Modbus read";
}
