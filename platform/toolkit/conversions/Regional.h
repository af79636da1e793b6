// Regional settings: the decimal separator is the system locale's; dates and times always read
// day.month.four-digit year and hours:minutes:seconds, since the program reads them back at fixed
// positions.
#pragma once
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace tk {

QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);   // for tests; a null QChar returns to the system's
QString DateToStr(const QDate &date);        // "dd.MM.yyyy"
QString TimeToStr(const QTime &time);        // "hh:mm:ss"
QString DateTimeToStr(const QDateTime &dt);  // date, blank, time; the time left out when 00:00:00

} // namespace tk
