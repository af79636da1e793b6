/*
 * Derives one size factor from the application font's average letter advance, digit advance and
 * line height, and rounds the program's pixel sizes by it.
 */
#include "Scale.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace tk {

double ScaleFactorOf(double letterAdvance, double digitAdvance, double lineHeight)
{
    return std::max({1.0, letterAdvance / kReferenceAdvance, digitAdvance / kReferenceAdvance,
                     lineHeight / kReferenceLineHeight});
}

double ScaleFactorFor(const QFont &font)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    static const QString digits = QStringLiteral("0123456789");
    const QFontMetricsF metrics(font);
    return ScaleFactorOf(metrics.horizontalAdvance(letters) / letters.size(),
                         metrics.horizontalAdvance(digits) / digits.size(), metrics.height());
}

double ScaleFactor()
{
    // Computed from the font at the first call; a later change of the application font does not
    // change the factor.
    static const double factor = ScaleFactorFor(QGuiApplication::font());
    return factor;
}

int Scaled(int pixels)
{
    return int(std::lround(pixels * ScaleFactor()));
}

} // namespace tk
