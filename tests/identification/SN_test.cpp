/*
 * Checks the two serial-number texts of the main log window. SN_Format groups the number 2-3-3 and
 * SN_VeltarFormat groups it 3-5, both zero-padded to eight digits. Any number of nine or more
 * digits, up to 0xFFFFFFFF, gives an empty string in both.
 */
#include <gtest/gtest.h>

#include "HM_Log_Main.h"

namespace {

TEST(SerialNumberText, GroupsEightDigits)
{
    struct Case {
        quint32 number;
        const char *format;        // 2-3-3
        const char *veltarFormat;  // 3-5
    };
    const Case cases[] = {
        {0, "00 000 000", "000 00000"},
        {7, "00 000 007", "000 00007"},
        {123, "00 000 123", "000 00123"},
        {1234567, "01 234 567", "012 34567"},
        {12345678, "12 345 678", "123 45678"},
        {99999999, "99 999 999", "999 99999"},
        // Nine digits and more, among them an erased number, give no text.
        {100000000, "", ""},
        {2147483648u, "", ""},
        {0xFFFFFFFFu, "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TFrm_HM_Log::SN_Format(c.number), QString::fromLatin1(c.format)) << c.number;
        EXPECT_EQ(TFrm_HM_Log::SN_VeltarFormat(c.number), QString::fromLatin1(c.veltarFormat)) << c.number;
    }
}

TEST(SerialNumberText, EveryLengthGivesTheSameWidth)
{
    quint32 number = 1;
    // number runs 1, 10, … 10 000 000, one value for each digit count, and each must pad to 10
    // characters (eight digits, two spaces) and 9 characters (eight digits, one space).
    for (int length = 1; length <= 8; ++length, number *= 10) {
        EXPECT_EQ(TFrm_HM_Log::SN_Format(number).size(), 10) << number;
        EXPECT_EQ(TFrm_HM_Log::SN_VeltarFormat(number).size(), 9) << number;
    }
}

} // namespace
