/*
 * Looks up the decimal separator, allowing a process-wide override, and writes dates and times
 * with fixed patterns.
 */
#include "Regional.h"

#include <QLocale>

#include <optional>

namespace tk {

namespace {

// The override is a function-local static, so it exists from first use and lasts for the whole
// run.
std::optional<QChar> &separatorOverride()
{
    static std::optional<QChar> separator;
    return separator;
}

} // namespace

QChar DecimalSeparator()
{
    if (separatorOverride())
        return *separatorOverride();
    const QString point = QLocale::system().decimalPoint();
    // An empty locale decimal point falls back to '.'.
    return point.isEmpty() ? QChar(u'.') : point.front();
}

void SetDecimalSeparator(QChar separator)
{
    if (separator.isNull())
        separatorOverride().reset();
    else
        separatorOverride() = separator;
}

QString DateToStr(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeToStr(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

QString DateTimeToStr(const QDateTime &dt)
{
    const QTime time = dt.time();
    // Only exact midnight drops the time: 00:00:00.500 compares unequal and prints as "00:00:00".
    if (time == QTime(0, 0))
        return DateToStr(dt.date());
    return DateToStr(dt.date()) + u' ' + TimeToStr(time);
}

} // namespace tk
