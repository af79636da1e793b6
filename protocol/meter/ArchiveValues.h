// The conversions of archive record fields to the texts of the log tables, shared by every
// record layout: pure functions over the record's bytes (all multi-byte fields big-endian).
// Numbers are formatted by FloatToFixedStr, so only the decimal separator follows the locale.
#pragma once
#include <QDate>
#include <QString>
#include <QtGlobal>

#include <span>

namespace archive {

// How a record carries its date; it decides which marker bytes mean an erased record.
enum class DateField { PackedDayHour, PackedDate, TimeStamp };

// An erased record: byte 0 is 0xFF, or byte 1 is 0xFF where the two bytes then give no date
// (a packed hour of 31, a packed month of 15). A time stamp with 0xFF as its second byte is a
// real moment of 2021 and stays a record.
bool IsEmptyRecord(std::span<const quint8> record, DateField date);

quint32 Be16(std::span<const quint8> bytes, std::size_t at);
quint32 Be24(std::span<const quint8> bytes, std::size_t at);
quint32 Be32(std::span<const quint8> bytes, std::size_t at);

// A 24-bit count divided in single precision, as the meter's own figures are: the last
// decimal of large values follows the float quotient (16777215 / 100 shows 167772.16).
QString QuantityText(quint32 raw, float divisor, int decimals);
// Signed hundredths of a degree (high byte first); the raw 0x8000 reads +327.68.
double Temperature(quint8 high, quint8 low);
QString TemperatureText(quint8 high, quint8 low);
// The same without the sign correction: 0.00 to 655.35.
QString UnsignedTemperatureText(quint8 high, quint8 low);
// A 16-bit count; 0xFFFF is a missing value, "--".
QString CounterText(quint32 raw);
// A one-byte count, never missing.
QString ByteCounterText(quint8 raw);
// A 16-bit count shown with two decimals, unscaled; 0xFFFF is "--".
QString CounterTwoDecimalsText(quint32 raw);
// Unsigned seconds since 1970-01-01 00:00:00, no zone shift: "dd.mm.yyyy hh:mm:ss", the time
// left out at midnight.
QDateTime TimeStampDateTime(quint32 seconds);
QString TimeStampText(quint32 seconds);
// The hours of the period a record covers, for its derived abnormal-operation time: 24 a day;
// a month record counts the month before its own, a year record the year before its own.
int PeriodHours(int logKind, const QDate &recordDate);
// period - normal as a signed number; "--" when the normal count is missing.
QString AbnormalTimeText(int periodHours, quint32 normal);

} // namespace archive
