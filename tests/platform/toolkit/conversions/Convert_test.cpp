/*
 * Tests tk's text and number conversions: StrToInt and StrToInt64 with decimal and $ or 0x hex
 * forms and exact range limits, StrToFloat under a chosen decimal separator, and IntToStr and
 * IntToHex formatting. Each failure must throw EConvertError with a fixed message that quotes the
 * input. SeparatorGuard sets the separator for one case only.
 */
#include "Convert.h"
#include "Regional.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tk;

namespace {

struct SeparatorGuard {
    explicit SeparatorGuard(QChar c) { SetDecimalSeparator(c); }
    // A null QChar is written back on leaving scope, so one case's separator never carries into
    // the next case.
    ~SeparatorGuard() { SetDecimalSeparator(QChar()); }
};

} // namespace

TEST(StrToInt, AcceptsDecimalAndHexForms)
{
    // Each text must give the same value from both functions. Leading blanks are accepted ("
    // 12"), while trailing ones are rejected below ("12 ").
    const struct { const char *text; qint64 value; } cases[] = {
        {"0", 0},          {"42", 42},        {"-17", -17},      {"+8", 8},
        {"  12", 12},      {"$FF", 255},      {"$ff", 255},      {"0x1A", 26},
        {"0X1a", 26},      {"-$10", -16},     {"007", 7},        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), c.value);
        EXPECT_EQ(StrToInt64(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(StrToInt, RejectsEmptyGarbageAndOverflowWithTheLibraryMessage)
{
    // "2147483648" is one past the int maximum, so StrToInt rejects it even though StrToInt64
    // accepts it; "$100000000" is 2^32 and needs more than 32 bits.
    const char *cases[] = {"", " ", "abc", "12a", "1 2", "12 ", "-", "+", "$", "0x", "1.5",
                           "1,5", "--1", "2147483648", "-2147483649", "$100000000"};
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        try {
            StrToInt(QString::fromLatin1(text));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(StrToInt64, CoversTheWholeRangeAndNoMore)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(StrToInt64("$FFFFFFFF"), 0xFFFFFFFFLL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64("x"), EConvertError);
}

TEST(StrToFloat, AcceptsTheLocaleSeparatorAndThePoint)
{
    // With ',' as the separator, "1,5" and "1.5" both give 1.5. Unlike integers, blanks around a
    // float (" 3 ") are accepted.
    const struct { QChar separator; const char *text; double value; } cases[] = {
        {u',', "1,5", 1.5},      {u',', "1.5", 1.5},    {u'.', "1.5", 1.5},
        {u',', "-0,25", -0.25},  {u',', " 3 ", 3.0},    {u',', "+2,5", 2.5},
        {u',', "1e3", 1000.0},   {u',', "1,5E-2", 0.015}, {u',', ",5", 0.5},
        {u'.', "51.53", 51.53},  {u',', "1200", 1200.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SeparatorGuard guard(c.separator);
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(StrToFloat, RejectsWhatIsNoNumber)
{
    SeparatorGuard guard(u',');
    // "1e999" is rejected because it overflows a double, and "0x10" because hex forms apply only
    // to integers.
    const char *cases[] = {"", "  ", "abc", "1,5x", "1..5", "inf", "nan", "1e", "e5", "+-1",
                           "1 5", "0x10", "1e999"};
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        try {
            StrToFloat(QString::fromLatin1(text));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

TEST(IntToStrAndHex, FormatAsTheLibrary)
{
    EXPECT_EQ(IntToStr(-1234), "-1234");
    EXPECT_EQ(IntToStr(0), "0");
    // digits is a minimum width: 0xA with 4 gives "000A", 0xABCDE with 2 is not cut, and the
    // letters come out in upper case.
    const struct { quint64 value; int digits; const char *text; } cases[] = {
        {0x5A, 2, "5A"}, {0xA, 4, "000A"}, {0xABCDE, 2, "ABCDE"}, {0, 1, "0"}, {0xdeadbeef, 8, "DEADBEEF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IntToHex(c.value, c.digits), QString::fromLatin1(c.text));
}
