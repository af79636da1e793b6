// Application-wide setup that every window relies on.
#pragma once
#include <QString>

// The regional settings come with the application setup, for the windows that show them.
#include "Regional.h"

class QApplication;

namespace tk {

// The application's name (window class on the desktop; captions stay exactly as each window
// sets them), Fusion style (a progress bar's colour shows), Qt's Russian texts on standard
// buttons, numbers in frames and files independent of the locale (LC_NUMERIC "C"), and the
// factor of the sizes the program gives (Scale.h) taken from the application font.
void InitApplication(QApplication &app, const QString &title);

// A layout's text as it stands: the program is not translated, so the code generated from the
// layouts takes its texts without a translation lookup (some two thousand at start-up).
inline QString LayoutText(const char *text, const char * /*disambiguation*/)
{
    return QString::fromUtf8(text);
}

} // namespace tk
