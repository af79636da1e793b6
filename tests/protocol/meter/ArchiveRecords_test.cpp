// Field conversions of the archive records and the Mc family's 32-byte records as table cells,
// with the decimal separator pinned so the texts do not follow the machine's locale.
#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>

#include <vector>

#include "ArchiveValues.h"
#include "Exchange.h"
#include "McArchiveRecords.h"
#include "RecordCells.h"
#include "Regional.h"

using namespace archive;
using recordtest::CellText;
using recordtest::Columns;

namespace {

// Pins the decimal point before each test and passes a null QChar afterwards to undo the pin, so
// the expected texts hold under any locale.
class Pinned : public ::testing::Test {
protected:
    void SetUp() override { tk::SetDecimalSeparator(u'.'); }
    void TearDown() override { tk::SetDecimalSeparator(QChar()); }
};

using Bytes = std::vector<quint8>;

// Writes the low width bytes of value, most significant first: Put(r, 4, 1234567, 3) stores 12 D6
// 87.
void Put(Bytes &r, std::size_t at, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        r[at + std::size_t(i)] = quint8(value >> (8 * (width - 1 - i)));
}

// A time-stamp record of the day, month or year logs (hour log alike up to offset 19).
Bytes StampRecord(quint32 stamp, quint32 normal)
{
    // The stamp sits at 0, three 3-byte quantities at 4, 7 and 10, and two 2-byte temperatures at
    // 13 and 15. The normal time is at 17 and four 2-byte words start at 19; the remaining bytes
    // stay zero.
    Bytes r(32, 0);
    Put(r, 0, stamp, 4);
    Put(r, 4, 1234567, 3);   // Q 1234.567
    Put(r, 7, 8910, 3);      // V 89.10
    Put(r, 10, 111213, 3);   // M 1112.13
    Put(r, 13, 0x1A2B, 2);
    Put(r, 15, 0x0F0F, 2);
    Put(r, 17, normal, 2);
    Put(r, 19, 0x0102, 2);
    Put(r, 21, 0x0304, 2);
    Put(r, 23, 0x0506, 2);
    Put(r, 25, 0x0708, 2);
    return r;
}

// Passed as the edition argument; the factory edition, 0, shows extra columns.
constexpr int EditionBrandUserCode = 1;
// Unix seconds. The other stamps are midnights too, picked so the month or year before each has a
// different length.
constexpr quint32 March2024 = 1709251200;   // 01.03.2024 00:00:00
constexpr quint32 March2023 = 1677628800;
constexpr quint32 January2024 = 1704067200;
constexpr quint32 January2025 = 1735689600;

} // namespace

// Temperatures are two bytes, high first, in hundredths. 80 00 stays positive at 327.68, while 80
// 01 and above count down from zero (FF FF is -0.01), and 09 C4 is 2500, shown as 25.00. The
// quantity 167772.16 rather than .15 matches a single-precision quotient, since the float nearest
// 167772.15 is 167772.15625.
TEST_F(Pinned, FieldConversions)
{
    // The 16-bit counters show FFFF as "--", while the byte counter shows FF as 255. A stamp at
    // midnight shows only the date, and a stamp with an FF second byte is still a full time. The
    // abnormal time is the period less the normal time and may go negative.
    const struct {
        const char *what;
        QString text;
        const char *expected;
    } cases[] = {
        {"temperature 80 00", TemperatureText(0x80, 0x00), "327.68"},
        {"temperature 80 01", TemperatureText(0x80, 0x01), "-327.67"},
        {"temperature FF FF", TemperatureText(0xFF, 0xFF), "-0.01"},
        {"temperature 00 00", TemperatureText(0x00, 0x00), "0.00"},
        {"temperature 09 C4", TemperatureText(0x09, 0xC4), "25.00"},
        {"unsigned FF FF", UnsignedTemperatureText(0xFF, 0xFF), "655.35"},
        {"unsigned 80 01", UnsignedTemperatureText(0x80, 0x01), "327.69"},
        {"volume 16777215", QuantityText(16777215, 100.0f, 2), "167772.16"},
        {"energy 16777215", QuantityText(16777215, 1000.0f, 3), "16777.215"},
        {"energy 0", QuantityText(0, 1000.0f, 3), "0.000"},
        {"counter 0", CounterText(0), "0"},
        {"counter 75", CounterText(75), "75"},
        {"counter FFFF", CounterText(0xFFFF), "--"},
        {"byte counter FF", ByteCounterText(0xFF), "255"},
        {"two decimals 24", CounterTwoDecimalsText(24), "24.00"},
        {"two decimals FFFF", CounterTwoDecimalsText(0xFFFF), "--"},
        {"midnight", TimeStampText(March2024), "01.03.2024"},
        {"second byte FF", TimeStampText(0x5FFF0000), "13.01.2021 14:13:20"},
        {"end of second-byte FF", TimeStampText(0x5FFFFFFF), "14.01.2021 08:25:35"},
        {"abnormal 60 - 0", AbnormalTimeText(60, 0), "60"},
        {"abnormal 60 - 75", AbnormalTimeText(60, 75), "-15"},
        {"abnormal missing", AbnormalTimeText(60, 0xFFFF), "--"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected)) << c.what;
}

// A day record spans 24 hours, and a month or year record spans the month or year before its date.
// So March 2024 gives the 29 days of a leap February, and the start of 2025 gives 366 days.
TEST(ArchiveValues, PeriodHoursCountTheMonthOrYearBefore)
{
    const struct {
        int log;
        QDate date;
        int hours;
    } cases[] = {
        {LogDay, {2024, 3, 1}, 24},
        {LogMonth, {2024, 3, 1}, 29 * 24},
        {LogMonth, {2023, 3, 1}, 28 * 24},
        {LogMonth, {2024, 1, 1}, 31 * 24},
        {LogYear, {2025, 1, 1}, 366 * 24},
        {LogYear, {2024, 1, 1}, 365 * 24},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PeriodHours(c.log, c.date), c.hours) << c.log << " " << c.date.toString().toStdString();
}

// Emptiness follows the kind of date field: a time stamp is empty when its first byte is FF. A
// packed date is empty when it does not decode to a real day or hour, so an FF byte alone does not
// empty it: 30 FF is valid, while 0C FF is not.
TEST(ArchiveValues, ErasedRecordsAreEmptyButDatesWithAnFFByteAreNot)
{
    const struct {
        quint8 b0, b1;
        DateField field;
        bool empty;
    } cases[] = {
        {0xFF, 0x00, DateField::TimeStamp, true},
        {0xFF, 0xFF, DateField::TimeStamp, true},
        {0x5F, 0xFF, DateField::TimeStamp, false},   // January 2021
        {0x0C, 0xFF, DateField::PackedDayHour, true}, // hour 31
        {0xFF, 0xA5, DateField::PackedDayHour, true},
        {0x0C, 0xA5, DateField::PackedDayHour, false},
        {0x30, 0xFF, DateField::PackedDate, false},   // 31.07.2024
        {0x31, 0xFF, DateField::PackedDate, true},    // month 15
        {0xFF, 0x65, DateField::PackedDate, true},
    };
    for (const auto &c : cases) {
        const Bytes r{c.b0, c.b1};
        EXPECT_EQ(IsEmptyRecord(r, c.field), c.empty) << std::hex << int(c.b0) << " " << int(c.b1);
    }
}

TEST_F(Pinned, PackedDateRecords)
{
    // The packed date takes bytes 0 and 1, followed by 3-byte quantities at 2 and 5 shown to three
    // and two decimals. Then come 2-byte temperatures at 8 and 10, a 3-byte value at 12 in
    // hundredths, and 2-byte counters from 15.
    Bytes r(32, 0);
    r[0] = 0x0C;
    r[1] = 0xA5;
    Put(r, 2, 16777215, 3);
    Put(r, 5, 16777215, 3);
    Put(r, 8, 0xFFFF, 2);
    Put(r, 10, 0x8000, 2);
    Put(r, 12, 12345, 3);
    Put(r, 15, 24, 2);
    Put(r, 17, 0xFFFF, 2);
    Put(r, 19, 1, 2);
    Put(r, 21, 2, 2);
    Put(r, 23, 3, 2);

    // The hour log shows day, month and hour without a year; its counters are plain integers, with
    // FFFF shown as "--".
    const auto hour = McRecordCells(LogHour, r, 0x799, EditionBrandUserCode);
    EXPECT_EQ(Columns(hour), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(CellText(hour, 0), "05.03 05:00");
    EXPECT_EQ(CellText(hour, 1), "16777.215");
    EXPECT_EQ(CellText(hour, 2), "167772.16");
    EXPECT_EQ(CellText(hour, 3), "123.45");
    EXPECT_EQ(CellText(hour, 4), "-0.01");
    EXPECT_EQ(CellText(hour, 5), "327.68");
    EXPECT_EQ(CellText(hour, 6), "24");
    EXPECT_EQ(CellText(hour, 7), "--");
    EXPECT_EQ(CellText(hour, 10), "3");

    r[0] = 0x30;
    r[1] = 0x65;
    // The day log adds the year and shows the counter at 15 to two decimals. It reads the
    // temperature at 8 as signed, whereas the month and year logs read it unsigned, so the same FF
    // FF is -0.01 or 655.35.
    const auto day = McRecordCells(LogDay, r, 0x799, EditionBrandUserCode);
    EXPECT_EQ(CellText(day, 0), "05.03.2024");
    EXPECT_EQ(CellText(day, 4), "-0.01");   // signed in the day log
    EXPECT_EQ(CellText(day, 6), "24.00");
    EXPECT_EQ(CellText(day, 7), "--");
    EXPECT_EQ(CellText(day, 8), "1.00");
    for (int log : {LogMonth, LogYear}) {
        const auto cells = McRecordCells(log, r, 0x700, EditionBrandUserCode);
        EXPECT_EQ(CellText(cells, 4), "655.35") << log;   // unsigned in the month and year logs
        EXPECT_EQ(CellText(cells, 5), "327.68") << log;
    }
    r[0] = 0xC8;   // year 100
    EXPECT_EQ(CellText(McRecordCells(LogYear, r, 0x700, EditionBrandUserCode), 0), "05.03.2001");
    r[0] = 0x30;
    // An FF second byte still gives a real date, matching the 30 FF case of IsEmptyRecord.
    r[1] = 0xFF;
    EXPECT_EQ(CellText(McRecordCells(LogDay, r, 0x700, EditionBrandUserCode), 0), "31.07.2024");
}

// The abnormal time is the record's period less its normal time: 60 in the hour log (60 - 75 =
// -15) and 24 in the day log (24 - 30 = -6). A month after a leap February spans 696 hours (696 -
// 600 = 96), and a leap year 8784 (8784 - 8000 = 784).
TEST_F(Pinned, TimeStampRecordsDeriveTheAbnormalTime)
{
    const struct {
        int log;
        quint32 stamp;
        quint32 normal;
        const char *date;
        const char *abnormal;
    } cases[] = {
        {LogHour, March2024 + 5 * 3600, 0, "01.03.2024 05:00:00", "60"},
        {LogHour, March2024, 75, "01.03.2024", "-15"},
        {LogHour, March2024, 0xFFFF, "01.03.2024", "--"},
        {LogDay, March2024, 20, "01.03.2024", "4"},
        {LogDay, March2024, 30, "01.03.2024", "-6"},
        {LogMonth, March2024, 600, "01.03.2024", "96"},
        {LogMonth, March2023, 600, "01.03.2023", "72"},
        {LogMonth, January2024, 600, "01.01.2024", "144"},
        {LogYear, January2025, 8000, "01.01.2025", "784"},
        {LogYear, January2024, 8000, "01.01.2024", "760"},
        {LogYear, 0x5FFF0000, 0xFFFF, "13.01.2021 14:13:20", "--"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        const auto cells = McRecordCells(c.log, StampRecord(c.stamp, c.normal), 0x901, EditionBrandUserCode);
        // With the user edition a time-stamp record has eight columns; the temperatures 0x1A2B and
        // 0x0F0F read as 6699 and 3855 hundredths.
        EXPECT_EQ(Columns(cells), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(CellText(cells, 0), c.date);
        EXPECT_EQ(CellText(cells, 1), "1234.567");
        EXPECT_EQ(CellText(cells, 2), "89.10");
        EXPECT_EQ(CellText(cells, 3), "1112.13");
        EXPECT_EQ(CellText(cells, 4), "66.99");
        EXPECT_EQ(CellText(cells, 5), "38.55");
        EXPECT_EQ(CellText(cells, 6), c.normal == 0xFFFF ? QStringLiteral("--") : QString::number(c.normal));
        EXPECT_EQ(CellText(cells, 7), c.abnormal);
    }
}

// With the factory edition the hour log reads bytes 19, 20 and 21 as three 1-byte counters and
// skips column 11. It then reads bytes 22-23 and 24-25 as words (04 05 is 1029), while the day log
// reads the three words at 19, 21 and 23 (01 02 is 258).
TEST_F(Pinned, FactoryEditionShowsTheServiceCounters)
{
    const Bytes r = StampRecord(March2024, 10);
    const auto hour = McRecordCells(LogHour, r, 0x79A, 0);
    EXPECT_EQ(Columns(hour), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13}));
    EXPECT_EQ(CellText(hour, 8), "1");     // one byte each
    EXPECT_EQ(CellText(hour, 9), "2");
    EXPECT_EQ(CellText(hour, 10), "3");
    EXPECT_EQ(CellText(hour, 12), "1029");  // 04 05
    EXPECT_EQ(CellText(hour, 13), "1543");  // 06 07
    const auto day = McRecordCells(LogDay, r, 0x79A, 0);
    EXPECT_EQ(Columns(day), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(CellText(day, 8), "258");
    EXPECT_EQ(CellText(day, 9), "772");
    EXPECT_EQ(CellText(day, 10), "1286");
}
