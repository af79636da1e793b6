/*
 * Checks the toolkit's application-wide helpers. Date and time texts use a fixed day.month.year
 * and 24-hour form whatever the locale. The decimal separator can be overridden and otherwise
 * falls back to the system locale. InitApplication sets the application name, selects the Fusion
 * style, makes Qt's own texts Russian and leaves C number formatting in place.
 */
#include "Application.h"
#include "TestSupport.h"

#include <QApplication>
#include <QStyle>
#include <clocale>
#include <gtest/gtest.h>

using namespace tk;

TEST(DateTimeTexts, FixedFormatWhateverTheLocale)
{
    EXPECT_EQ(DateToStr(QDate(2024, 7, 1)), "01.07.2024");
    EXPECT_EQ(DateToStr(QDate(1999, 12, 31)), "31.12.1999");
    EXPECT_EQ(TimeToStr(QTime(0, 0, 0)), "00:00:00");
    // Milliseconds are dropped, not rounded: 09:05:07.600 prints as 09:05:07.
    EXPECT_EQ(TimeToStr(QTime(9, 5, 7, 600)), "09:05:07");
    EXPECT_EQ(TimeToStr(QTime(23, 59, 59)), "23:59:59");

    // A time of exactly 00:00:00 prints the date alone, and one second past midnight prints the
    // time. One millisecond past midnight prints 00:00:00, because the milliseconds are cut from
    // the text but the time is not treated as midnight.
    const struct { QDateTime dt; const char *text; } cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "05.03.2024 14:07:09"},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0)), "05.03.2024"},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)), "05.03.2024 00:00:01"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 1)), "01.01.2000 00:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateTimeToStr(c.dt), QString::fromLatin1(c.text));
    // The clock window reads the date and the time back at fixed positions.
    const QString text = DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // The date takes characters 0 to 9, a space sits at 10, and the time takes 11 to 18.
    EXPECT_EQ(text.mid(0, 10), "05.03.2024");
    EXPECT_EQ(text.mid(11, 8), "14:07:09");
}

TEST(DecimalSeparator, SystemsUnlessOverridden)
{
    SetDecimalSeparator(u',');
    EXPECT_EQ(DecimalSeparator(), u',');
    SetDecimalSeparator(u'.');
    EXPECT_EQ(DecimalSeparator(), u'.');
    // An empty QChar clears the override, so the system locale's decimal point is returned again.
    SetDecimalSeparator(QChar());
    EXPECT_EQ(DecimalSeparator(), QLocale::system().decimalPoint().front());
}

TEST(InitApplication, TitleStyleTranslationsAndCNumbers)
{
    // Switching the C library to the environment's numeric locale first lets the test see that
    // InitApplication sets it back to C.
    std::setlocale(LC_NUMERIC, "");
    InitApplication(testsupport::TestApp(), QStringLiteral("Veltar_Service"));
    EXPECT_EQ(QApplication::applicationName(), "Veltar_Service");
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // Qt's own Russian text of a standard button.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
}
