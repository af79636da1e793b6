#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Convert.h"
#include "Regional.h"
#include "ValueFormat.h"

namespace {

class ValueFormatTest : public ::testing::Test {
protected:
    void SetUp() override { tk::SetDecimalSeparator(QLatin1Char(',')); }
    // Back to the system's separator.
    void TearDown() override { tk::SetDecimalSeparator(QChar()); }
};

struct FixedCase {
    double value;
    int digits;
    const char *text;
};

TEST_F(ValueFormatTest, FixedDecimalRoundsPerDigitWithCarry)
{
    const FixedCase cases[] = {
        {1.05, 2, "1,05"},       // 0.05 scaled per digit lands on 5, not 4.999...
        {0.999, 2, "1,00"},      // carry into the integer part
        {-1.999, 2, "-2,00"},
        {-0.001, 2, "-0,00"},    // the sign comes from the value, not from the digits
        {0.125, 2, "0,12"},      // ties to even
        {0.375, 2, "0,38"},
        {-12.5, 0, "-12"},       // no digits: truncated
        {2.7, 0, "2"},
        {2.9, 0, "2"},
        {-2.9, 0, "-2"},
        {-0.0, 2, "0,00"},
        {0.05, 2, "0,05"},       // leading zeros of the fraction
        {3.0, 3, "3,000"},
        {123456.789, 1, "123456,8"},
        {9.9999996, 6, "10,000000"},
        {1.5, -3, "1"},          // a negative digit count behaves as 0
        // The carry past 2^31 and 2^32 stays exact in 64 bits.
        {2147483647.9999, 2, "2147483648,00"},
        {4294967295.999, 2, "4294967296,00"},
        {-4294967295.999, 2, "-4294967296,00"},
        {1e15, 1, "1000000000000000,0"},
        // More digits than a double carries are written as zeros, not from an overflowed product.
        {0.5, 25, "0,5000000000000000000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToFixedStr(c.value, c.digits), QString::fromUtf8(c.text))
            << c.value << " with " << c.digits << " digits";
}

TEST_F(ValueFormatTest, FixedDecimalUsesTheSeparatorOfTheMoment)
{
    tk::SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(FloatToFixedStr(1.25, 2), QStringLiteral("1.25"));
    tk::SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(FloatToFixedStr(1.25, 2), QStringLiteral("1,25"));
}

TEST_F(ValueFormatTest, NaNTextForValuesThatCannotBeShown)
{
    const double two62 = std::ldexp(1.0, 62);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    EXPECT_EQ(FloatToFixedStrNaN(two62, 0), QStringLiteral("4611686018427387904"));
    EXPECT_EQ(FloatToFixedStrNaN(-two62, 1), QStringLiteral("-4611686018427387904,0"));
    EXPECT_EQ(FloatToFixedStrNaN(std::nextafter(two62, inf), 0), QStringLiteral("NaN"));
    EXPECT_EQ(FloatToFixedStrNaN(std::nextafter(-two62, -inf), 0), QStringLiteral("NaN"));
    EXPECT_EQ(FloatToFixedStrNaN(2.5, 1), QStringLiteral("2,5"));

    for (double bad : {nan, inf, -inf, std::ldexp(1.0, 63), -std::ldexp(1.0, 64)}) {
        EXPECT_EQ(FloatToFixedStrNaN(bad, 2), QStringLiteral("NaN")) << bad;
        EXPECT_EQ(FloatToFixedStr(bad, 2), QStringLiteral("NaN")) << bad;
    }
    // The largest double below 2^63 still has a 64-bit integer part.
    EXPECT_EQ(FloatToFixedStr(std::nextafter(std::ldexp(1.0, 63), 0.0), 0),
              QStringLiteral("9223372036854774784"));
}

TEST_F(ValueFormatTest, SITextToNumber)
{
    struct Case {
        const char *text;
        double value;
    };
    const Case cases[] = {
        {"-0,5", -0.5},
        {"12.5", 12.5},
        {"12,5", 12.5},
        {"", 0.0},
        {"  500", 500.0},         // panel texts start with two blanks
        {"1,0", 1.0},
        {"+7.25", 7.25},
        {"-3", -3.0},
        {"5.", 5.0},
        {",75", 0.75},
        {"5 кОм", 5000.0},
        {"5 мкА", 0.000005},
        {"2 мВ", 0.002},
        {"3 МГц", 3000000.0},
        {"7 нФ", 0.000000007},
        {"4 Ом", 4.0},            // no prefix letter: unscaled
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(SIStrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST_F(ValueFormatTest, SITextWithLongDigitRunsDoesNotOverflow)
{
    // Fractions longer than any integer type keep their value.
    EXPECT_DOUBLE_EQ(SIStrToFloat(QStringLiteral("0.12345678901234567890123")), 0.12345678901234567890123);
    EXPECT_DOUBLE_EQ(SIStrToFloat(QStringLiteral("-1,99999999999999999999")), -2.0);
    EXPECT_DOUBLE_EQ(SIStrToFloat(QStringLiteral("4294967296.5")), 4294967296.5);
    EXPECT_NEAR(SIStrToFloat(QStringLiteral("123456789012345678901234")), 1.23456789012345678901234e23, 1e9);
}

TEST_F(ValueFormatTest, SITextThatIsNotANumberRaises)
{
    for (const char *text : {"abc", "1,2x", "--1", "1e5", "0x10", "1.2.3"})
        EXPECT_THROW(SIStrToFloat(QString::fromUtf8(text)), tk::EConvertError) << text;
    // Beyond the double range: raised, never an infinity that a caller would round to an integer.
    EXPECT_THROW(SIStrToFloat(QString(309, QLatin1Char('9'))), tk::EConvertError);
    EXPECT_THROW(SIStrToFloat(QString(303, QLatin1Char('9')) + QStringLiteral(" М")), tk::EConvertError);
}

TEST_F(ValueFormatTest, HexTexts)
{
    struct ByteCase {
        const char *text;
        int value;
    };
    const ByteCase bytes[] = {
        {"7f", 127}, {"7F", 127}, {"G5", 5}, {"5G", 80}, {"A", 10}, {"123", 3},
        {"", 0}, {"FF", 255}, {"0C", 12}, {"04", 4}, {"4", 4}, {"zz", 0},
    };
    for (const auto &c : bytes)
        EXPECT_EQ(HexByteToInt(QString::fromUtf8(c.text)), c.value) << c.text;

    struct IntCase {
        const char *text;
        qint64 value;
    };
    const IntCase ints[] = {
        {"0x1F", 31},
        {"", 0},
        {"12 34", 0x1234},
        {"ffffffff", 0xFFFFFFFFLL},
        {"7FFFFFFFFFFFFFFF", 0x7FFFFFFFFFFFFFFFLL},
        {"FFFFFFFFFFFFFFFF", -1},
        {"123456789ABCDEF01", 0x23456789ABCDEF01LL},   // the oldest digit pushed out
    };
    for (const auto &c : ints)
        EXPECT_EQ(HexStrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST_F(ValueFormatTest, PackedDatesAndTimes)
{
    struct Case {
        QString actual;
        const char *expected;
    };
    // Out-of-range fields: day 0 gives 01, month outside 1..12 gives 01, hour above 23 gives 00,
    // year above 99 gives 01, minute above 59 gives 00.
    const Case cases[] = {
        {PackedDayHourToStr(0x1C, 0x6E, QStringLiteral(":00")), "03.07 14:00"},
        {PackedDayHourToStr(0x33, 0xF7, QStringLiteral("x")), "31.12 23x"},
        {PackedDayHourToStr(0x1C, 0x0E, QString()), "01.07 14"},    // day 0
        {PackedDayHourToStr(0x34, 0x38, QString()), "01.01 00"},    // month 13, hour 24
        {PackedDayHourToStr(0x100 | 0x1C, 0x6E, QString()), "03.07 14"},  // bytes only
        {PackedDateToStr(0x30, 0xEA), "10.07.2024"},
        {PackedDateToStr(0x31, 0xA5), "05.01.2024"},                // month 13
        {PackedDateToStr(0x00, 0x20), "01.01.2000"},                // day 0
        {PackedDateToStr(0xC9, 0x3F), "31.09.2001"},                // year 100
        {HourMinToStr(9, 5), "09:05"},
        {HourMinToStr(23, 59), "23:59"},
        {HourMinToStr(24, 60), "00:00"},
        {HourMinToStr(-1, -1), "00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST_F(ValueFormatTest, CodePage1251ToText)
{
    struct Case {
        unsigned char byte;
        char32_t letter;
    };
    const Case cases[] = {
        {0x41, U'A'}, {0x0D, U'\r'}, {0xC0, U'А'}, {0xDF, U'Я'}, {0xE0, U'а'}, {0xFF, U'я'},
        {0xA8, U'Ё'}, {0xB8, U'ё'}, {0xB9, U'№'}, {0xAB, U'«'}, {0xBB, U'»'}, {0x96, U'–'},
        {0x97, U'—'}, {0x93, U'“'}, {0x94, U'”'}, {0x85, U'…'}, {0x88, U'€'}, {0xB0, U'°'},
        {0xA0, U'\u00A0'}, {0x80, U'Ђ'}, {0xBF, U'ї'}, {0x98, U'\uFFFD'},
    };
    for (const auto &c : cases) {
        const QString text = Cp1251ToUtf8(QByteArray(1, char(c.byte)));
        EXPECT_EQ(text, QString::fromUcs4(&c.letter, 1)) << int(c.byte);
    }
    EXPECT_EQ(Cp1251ToUtf8(QByteArray("\xC0", 1)).toUtf8(), QByteArray("\xD0\x90"));

    // Every byte gives exactly one character and valid UTF-8 that decodes back to it.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = Cp1251ToUtf8(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text);
    EXPECT_FALSE(text.toUtf8().contains("\xEF\xBF\xBD\xEF\xBF\xBD"));  // only 0x98 is a replacement
}

TEST_F(ValueFormatTest, TextToCodePage1251)
{
    // Every assigned byte survives the round trip.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != 0x98)
            all += char(b);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);

    EXPECT_EQ(Utf8ToCp1251(QStringLiteral("Зав. №5 «ёЁ» – ok")),
              QByteArray("\xC7\xE0\xE2. \xB9" "5 \xAB\xB8\xA8\xBB \x96 ok"));
    // Characters the code page lacks, one "?" per character (also outside the basic plane).
    EXPECT_EQ(Utf8ToCp1251(QString::fromUtf8("a\xE2\x88\x9E" "b\xF0\x9F\x98\x80" "c\xEF\xBF\xBD")),
              QByteArray("a?b?c?"));
}

TEST_F(ValueFormatTest, UnixSecondsAndDateTimeValue)
{
    EXPECT_DOUBLE_EQ(UnixSecToDateTime(0), 25569.0);
    EXPECT_EQ(DateTimeToUnixSec(25569.5), 43200u);
    EXPECT_DOUBLE_EQ(UnixSecToDateTime(86400), 25570.0);
    EXPECT_DOUBLE_EQ(UnixSecToDateTime(-2209161600LL), 0.0);

    // Round trip for dates on both sides of 2038, the 32-bit result wrapping past 2^32.
    for (qint64 s : {0LL, 1LL, 59LL, 1720569599LL, 1720569600LL, 2147483647LL, 2147483648LL,
                     4294967295LL}) {
        EXPECT_EQ(DateTimeToUnixSec(UnixSecToDateTime(s)), quint32(s)) << s;
    }
    EXPECT_EQ(DateTimeToUnixSec(UnixSecToDateTime(4294967296LL)), 0u);
    // Half a second rounds to even (n/256 of a day is exactly n * 337.5 s).
    EXPECT_EQ(DateTimeToUnixSec(25569.0 + 1.0 / 256.0), 338u);
    EXPECT_EQ(DateTimeToUnixSec(25569.0 + 3.0 / 256.0), 1012u);
    // Before 1970 the low 32 bits of the negative count.
    EXPECT_EQ(DateTimeToUnixSec(25568.0), quint32(-86400));
    // A value no clock can hold gives 0 rather than undefined bits.
    EXPECT_EQ(DateTimeToUnixSec(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(DateTimeToUnixSec(1e300), 0u);
}

} // namespace
