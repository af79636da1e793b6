// Number and device-byte texts shown by every window, and the way back from edit texts to numbers.
// Numbers are formatted by our own rule (per-digit scaling, ties to even), never by printf, so the
// digits are the same on every platform; only the decimal separator follows the regional settings.
#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Fixed-decimal text: the integer part truncated, the fraction scaled by 10 once per digit and
// rounded to the nearest, ties to even, with a carry into the integer part. Digits 0 gives the
// truncated integer part. A NaN, an infinity or a magnitude of 2^63 or more gives "NaN".
QString FloatToFixedStr(double value, qint32 digits);
// As FloatToFixedStr, but "NaN" already above 2^62 in magnitude.
QString FloatToFixedStrNaN(double value, qint32 digits);

// A number with an optional SI prefix after the first blank ("5 кОм", "5 мкА"); both "." and ","
// separate the fraction. Raises tk::EConvertError when the digits are not a number.
double SIStrToFloat(const QString &text);
// The power of ten of such a prefix, given the (at most two) characters after the blank: "н" -9,
// "к" 3, "М" 6, "м" -3, "мк" -6; any other first character is a unit of its own and gives 0.
int SIPrefixPower(const QString &prefix);

// Two hexadecimal characters to 0..255; other lengths give the value of the last character only,
// characters that are not hexadecimal digits count as 0.
qint32 HexByteToInt(const QString &text);
// Every hexadecimal digit of the text in order, other characters skipped; the low 64 bits remain.
qint64 HexStrToInt(const QString &text);

// Packed month/day/hour word of the hour archive: "dd.mm hh" + suffix.
QString PackedDayHourToStr(qint32 first, qint32 second, const QString &suffix);
// Packed year/month/day word: "dd.mm.20yy".
QString PackedDateToStr(qint32 first, qint32 second);
// "hh:mm".
QString HourMinToStr(qint32 hour, qint32 minute);

// Code page 1251 bytes to text, the whole code page mapped (0x98, unassigned, gives U+FFFD).
QString Cp1251ToUtf8(const QByteArray &bytes);
// Text to code page 1251 bytes; a character the code page lacks becomes "?".
QByteArray Utf8ToCp1251(const QString &text);

// The toolkit's date-time value: days since 30.12.1899, the fraction being the time of day.
// No time-zone adjustment either way.
double UnixSecToDateTime(qint64 seconds);
// Rounded to the nearest second (ties to even); the low 32 bits of the Unix seconds.
quint32 DateTimeToUnixSec(double dateTime);
