// Developer's trace of the bytes on the line: every write and read of a serial port in hex,
// with the port name, under the logging category "veltar.wire". Silent unless switched on,
// e.g. QT_LOGGING_RULES="veltar.wire.debug=true".
#pragma once
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcWire)

// direction is "TX" or "RX".
void TraceWire(const char *direction, const QString &port, const void *bytes, int count);
