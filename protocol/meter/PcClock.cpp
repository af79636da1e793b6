/*
 * Gives the PC's local wall time labelled UTC; FixPcWallClock pins a reading until an invalid one
 * unpins it.
 */
#include "PcClock.h"

namespace {
QDateTime &Fixed()
{
    static QDateTime fixed;
    return fixed;
}
} // namespace

QDateTime PcWallClock()
{
    if (Fixed().isValid())
        return Fixed();
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

void FixPcWallClock(const QDateTime &reading)
{
    Fixed() = reading.isValid() ? QDateTime(reading.date(), reading.time(), Qt::UTC) : QDateTime();
}
