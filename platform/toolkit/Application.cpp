#include "Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

#include <clocale>
#include <optional>

namespace tk {

namespace {

std::optional<QChar> &separatorOverride()
{
    static std::optional<QChar> separator;
    return separator;
}

} // namespace

void InitApplication(QApplication &app, const QString &title)
{
    // The name groups the program's windows on the desktop (the window class). No display name:
    // Qt would append it to every caption, and each title bar reads as the program sets it.
    QApplication::setApplicationName(title);
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    // The standard buttons' texts in Russian, whatever the system's language.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"), dir))
        QApplication::installTranslator(translator);
    else
        delete translator;

    // QApplication sets the C library's locale from the environment; numbers in frames and
    // files must not follow it.
    std::setlocale(LC_NUMERIC, "C");
}

QChar DecimalSeparator()
{
    if (separatorOverride())
        return *separatorOverride();
    const QString point = QLocale::system().decimalPoint();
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
    if (time == QTime(0, 0))
        return DateToStr(dt.date());
    return DateToStr(dt.date()) + u' ' + TimeToStr(time);
}

} // namespace tk
