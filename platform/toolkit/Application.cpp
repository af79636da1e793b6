#include "Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include "Scale.h"

#include <clocale>

namespace tk {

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

    // The windows' sizes follow the font the program starts with.
    ScaleFactor();
}

} // namespace tk
