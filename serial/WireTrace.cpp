/*
 * Writes the hex trace lines; the category defaults to warnings only, and its debug level is
 * checked before any formatting.
 */
#include "WireTrace.h"

#include <QByteArray>

Q_LOGGING_CATEGORY(lcWire, "veltar.wire", QtWarningMsg)

void TraceWire(const char *direction, const QString &port, const void *bytes, int count)
{
    if (count <= 0 || !lcWire().isDebugEnabled())
        return;
    // Wraps the caller's bytes without copying and prints them as upper-case hex pairs separated
    // by spaces.
    const QByteArray hex = QByteArray::fromRawData(static_cast<const char *>(bytes), count).toHex(' ').toUpper();
    qCDebug(lcWire).noquote() << port << direction << hex;
}
