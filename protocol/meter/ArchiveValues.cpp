/*
 * Turns fields of archive records into numbers and texts for the log tables. IsEmptyRecord decides
 * from the first two bytes whether a record was erased, and the Be helpers read big-endian fields
 * at a byte offset. The text functions format their results with FloatToFixedStr and show "--"
 * where a 16-bit field holds 0xFFFF.
 */
#include "ArchiveValues.h"



#include "Exchange.h"
#include "Regional.h"
#include "ValueFormat.h"

namespace archive {

namespace {
constexpr quint32 Missing16 = 0xFFFF;

// l / 100 in single precision, then h × 2.56: the meter's own way of reading the two bytes.
double TemperatureRaw(quint8 high, quint8 low)
{
    // High 0x01 and low 0x2C read 0.44 + 2.56 = 3.00.
    return double(float(low) / 100.0f) + high * 2.56;
}
} // namespace

bool IsEmptyRecord(std::span<const quint8> record, DateField date)
{
    // A record shorter than two bytes counts as empty.
    if (record.size() < 2 || record[0] == 0xFF)
        return true;
    if (record[1] != 0xFF)
        return false;
    switch (date) {
    case DateField::PackedDayHour: return true;                  // hour 31
    case DateField::PackedDate: return (record[0] & 0x01) != 0;  // month 15
    case DateField::TimeStamp: return false;
    }
    return true;
}

// No bounds check is made: at and the following bytes of the field must lie inside bytes.
quint32 Be16(std::span<const quint8> b, std::size_t at) { return quint32(b[at]) << 8 | b[at + 1]; }
quint32 Be24(std::span<const quint8> b, std::size_t at) { return quint32(b[at]) << 16 | Be16(b, at + 1); }
quint32 Be32(std::span<const quint8> b, std::size_t at) { return quint32(b[at]) << 24 | Be24(b, at + 1); }

QString QuantityText(quint32 raw, float divisor, int decimals)
{
    const float quotient = float(raw) / divisor;
    return FloatToFixedStr(double(quotient), decimals);
}

double Temperature(quint8 high, quint8 low)
{
    const double value = TemperatureRaw(high, low);
    // 0xFFFF reads 655.35 and becomes -0.01; 0x8000, which reads 327.68, stays positive.
    return value > 327.68 ? value - 655.36 : value;
}

QString TemperatureText(quint8 high, quint8 low) { return FloatToFixedStr(Temperature(high, low), 2); }

QString UnsignedTemperatureText(quint8 high, quint8 low) { return FloatToFixedStr(TemperatureRaw(high, low), 2); }

QString CounterText(quint32 raw) { return raw == Missing16 ? QStringLiteral("--") : QString::number(raw); }

QString ByteCounterText(quint8 raw) { return QString::number(raw); }

QString CounterTwoDecimalsText(quint32 raw)
{
    return raw == Missing16 ? QStringLiteral("--") : FloatToFixedStr(double(raw), 2);
}

QDateTime TimeStampDateTime(quint32 seconds)
{
    // The seconds are read in UTC, so the time shows without a zone shift.
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

QString TimeStampText(quint32 seconds) { return tk::DateTimeToStr(TimeStampDateTime(seconds)); }

int PeriodHours(int logKind, const QDate &recordDate)
{
    switch (logKind) {
    // A month record whose previous month has 29 days gives 696 hours; a year record whose
    // previous year has 365 days gives 8760.
    case LogMonth: return 24 * recordDate.addMonths(-1).daysInMonth();
    case LogYear: return 24 * QDate(recordDate.year() - 1, 1, 1).daysInYear();
    default: return 24;
    }
}

QString AbnormalTimeText(int periodHours, quint32 normal)
{
    // 24 hours with 20 normal gives "4"; a normal count above the period gives a negative number.
    return normal == Missing16 ? QStringLiteral("--") : QString::number(periodHours - qint64(normal));
}

} // namespace archive
