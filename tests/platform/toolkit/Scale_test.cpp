// The one factor for the sizes the program gives in code: from a font's metrics against the
// reference dialog font, never below 1.
#include "Scale.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace tk;

TEST(Scale, TheFactorIsTheLargerRatioToTheReferenceAndNeverBelowOne)
{
    const struct {
        double letters, digits, lineHeight, factor;
    } cases[] = {
        {6.0, 6.0, 13.0, 1.0},     // the reference font itself
        {5.0, 5.5, 11.0, 1.0},     // smaller: the windows do not shrink
        {0.0, 0.0, 0.0, 1.0},      // no metrics at all
        {7.2, 6.0, 14.0, 1.2},     // wider letters
        {6.0, 7.5, 13.0, 1.25},    // wider digits only: the tables' numbers and dates need them
        {6.0, 6.0, 19.5, 1.5},     // taller only
        {9.0, 7.0, 19.5, 1.5},     // as much wider as taller
        {12.0, 12.6, 26.0, 2.1},   // twice the size, digits wider still
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.letters << " " << c.digits << " " << c.lineHeight);
        EXPECT_DOUBLE_EQ(ScaleFactorOf(c.letters, c.digits, c.lineHeight), c.factor);
    }
}

TEST(Scale, AFontsFactorFollowsItsSize)
{
    QFont small = QGuiApplication::font();
    small.setPixelSize(4);
    EXPECT_DOUBLE_EQ(ScaleFactorFor(small), 1.0);

    QFont large = QGuiApplication::font();
    large.setPixelSize(48);
    const QFontMetricsF metrics(large);
    EXPECT_GE(ScaleFactorFor(large), metrics.height() / kReferenceLineHeight);
    EXPECT_GE(ScaleFactorFor(large), metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10 / kReferenceAdvance);
    QFont double48 = large;
    double48.setPixelSize(96);
    EXPECT_NEAR(ScaleFactorFor(double48) / ScaleFactorFor(large), 2.0, 0.1);
}

TEST(Scale, TheProgramsSizesGoThroughTheApplicationFontsFactor)
{
    const double factor = ScaleFactorFor(QGuiApplication::font());
    EXPECT_DOUBLE_EQ(ScaleFactor(), factor);
    EXPECT_GE(ScaleFactor(), 1.0);
    for (int pixels : {0, 1, 45, 120, 1042})
        EXPECT_EQ(Scaled(pixels), qRound(pixels * factor)) << pixels;
}
