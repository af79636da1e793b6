// Application-wide setup that every window relies on.
#pragma once
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

class QApplication;

namespace tk {

// The application's name (window class on the desktop; captions stay exactly as each window
// sets them), Fusion style (a progress bar's colour shows), Qt's Russian texts on standard
// buttons, numbers in frames and files independent of the locale (LC_NUMERIC "C").
void InitApplication(QApplication &app, const QString &title);

// A layout's text as it stands: the program is not translated, so the code generated from the
// layouts takes its texts without a translation lookup (some two thousand at start-up).
inline QString LayoutText(const char *text, const char * /*disambiguation*/)
{
    return QString::fromUtf8(text);
}

// Regional settings: the decimal separator is the system locale's; dates and times always read
// day.month.four-digit year and hours:minutes:seconds, since the program reads them back at fixed
// positions.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);   // for tests; a null QChar returns to the system's
QString DateToStr(const QDate &date);        // "dd.MM.yyyy"
QString TimeToStr(const QTime &time);        // "hh:mm:ss"
QString DateTimeToStr(const QDateTime &dt);  // date, blank, time; the time left out when 00:00:00

} // namespace tk
