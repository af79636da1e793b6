/*
 * Formats numbers and device bytes into text and parses edit text back into numbers without printf
 * or locale parsing. Digits are built by integer division (DecimalText), rounding goes through
 * RoundHalfEven, and parsing splits sign, integer digits, fraction digits and SI prefix before
 * combining them. Hex helpers read nibbles leniently, the packed-date helpers split bit fields,
 * the code-page pair maps through one 64-entry table for 0x80..0xBF, and two functions convert
 * between Unix seconds and the toolkit's day count.
 */
#include "ValueFormat.h"

#include <cmath>

#include "Convert.h"
#include "Regional.h"

namespace {

// Ties go to the even neighbour, independent of the floating-point rounding mode in force.
double RoundHalfEven(double x)
{
    // For example, 2.5 splits into low 2 and rest 0.5, and 2 is even, so it stays 2. 3.5 goes to
    // 4.
    const double low = std::floor(x);
    const double rest = x - low;
    if (rest > 0.5)
        return low + 1.0;
    if (rest < 0.5)
        return low;
    return std::fmod(low, 2.0) == 0.0 ? low : low + 1.0;
}

QString DecimalText(quint64 value)
{
    // Twenty characters hold the largest 64-bit value. Digits are stored least significant first,
    // then copied in reverse.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    QString text;
    text.reserve(n);
    while (n > 0)
        text += QLatin1Char(digits[--n]);
    return text;
}

QString TwoDigits(int value)
{
    // Values from 0 to 9 get a leading zero, as in "07". Larger values print unchanged.
    return value < 10 ? QLatin1Char('0') + DecimalText(quint64(value)) : DecimalText(quint64(value));
}

// 2^63: the truncated integer part of anything smaller fits the 64-bit integer used below.
constexpr double kIntegerLimit = 9223372036854775808.0;
// More fraction digits than a double carries are written as zeros; 10^18 stays below 2^63.
constexpr int kMaxScaledDigits = 18;

[[noreturn]] void RaiseNotInteger(const QString &text)
{
    throw tk::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Unsigned decimal digits; an empty text is 0. Long texts keep their magnitude instead of wrapping.
double DigitsValue(const QString &digits, const QString &whole)
{
    quint64 exact = 0;
    double approx = 0.0;
    for (int i = 0; i < digits.size(); ++i) {
        if (!IsDigit(digits[i]))
            RaiseNotInteger(whole);
        const int d = digits[i].unicode() - '0';
        // The first 18 digits accumulate exactly in an integer. From the 19th on, the value
        // continues in double precision, so long runs lose precision rather than wrap.
        if (i < kMaxScaledDigits)
            exact = exact * 10 + quint64(d);
        else if (i == kMaxScaledDigits)
            approx = double(exact) * 10.0 + d;
        else
            approx = approx * 10.0 + d;
    }
    return digits.size() > kMaxScaledDigits ? approx : double(exact);
}

// Fraction digits as a value below 1: the first 18 digits as an integer, divided by 10 once per
// digit; digits beyond those are below a double's precision.
double FractionValue(const QString &digits)
{
    // Every digit is checked, including those past the 18th that are later dropped.
    for (QChar c : digits)
        if (!IsDigit(c))
            RaiseNotInteger(digits);
    const QString used = digits.left(kMaxScaledDigits);
    // At most 18 digits reach DigitsValue here, so the integer path is always the one used.
    double value = DigitsValue(used, digits);
    for (int i = 0; i < used.size(); ++i)
        value /= 10.0;
    return value;
}

int HexNibble(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Code page 1251, bytes 0x80..0xBF; 0x98 is unassigned in the code page.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

} // namespace

QString FloatToFixedStr(double value, qint32 digits)
{
    // A value of 2^63 or more in magnitude is rejected here, so the cast to quint64 below always
    // fits.
    if (std::isnan(value) || !(std::fabs(value) < kIntegerLimit))
        return QStringLiteral("NaN");
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const double whole = std::trunc(value);
    quint64 integerPart = quint64(std::fabs(whole));
    if (digits <= 0)
        return sign + DecimalText(integerPart);

    // For example, 1.996 with 2 digits scales to about 99.6, which rounds to 100. Having three
    // characters, it loses its first and carries, giving "2.00". 0.125 scales to 12.5, a tie that
    // goes to even: "0.12".
    const int scaled = digits < kMaxScaledDigits ? digits : kMaxScaledDigits;
    double fraction = value - whole;
    for (int i = 0; i < scaled; ++i)
        fraction *= 10.0;
    QString fractionText = DecimalText(quint64(std::fabs(RoundHalfEven(fraction))));
    if (fractionText.size() > scaled) {
        // The fraction rounded up to a whole unit.
        fractionText.remove(0, 1);
        ++integerPart;
    }
    // Small fractions need leading zeros: 1.05 with 2 digits scales to 5 and is written "05".
    if (fractionText.size() < scaled)
        fractionText.prepend(QString(scaled - fractionText.size(), QLatin1Char('0')));
    // Requested digits beyond 18 are written as trailing zeros.
    if (digits > scaled)
        fractionText.append(QString(digits - scaled, QLatin1Char('0')));
    return sign + DecimalText(integerPart) + tk::DecimalSeparator() + fractionText;
}

QString FloatToFixedStrNaN(double value, qint32 digits)
{
    constexpr double limit = 4611686018427387904.0; // 2^62
    if (std::isnan(value) || value > limit || value < -limit)
        return QStringLiteral("NaN");
    return FloatToFixedStr(value, digits);
}

int SIPrefixPower(const QString &prefix)
{
    switch (prefix.isEmpty() ? 0 : prefix[0].unicode()) {
    case u'н': return -9;
    case u'к': return 3;
    case u'М': return 6;
    // "мк" must be told apart from a lone "м", so the second character is checked only here.
    case u'м': return prefix.size() > 1 && prefix[1] == QChar(u'к') ? -6 : -3;
    default: return 0;
    }
}

double SIStrToFloat(const QString &text)
{
    int begin = 0;
    int end = int(text.size());
    // Characters below 33 (space and control codes) are trimmed from both ends.
    while (begin < end && text[begin].unicode() < 33)
        ++begin;
    while (end > begin && text[end - 1].unicode() < 33)
        --end;
    const QString s = text.mid(begin, end - begin);

    QString number;
    QString prefix;
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        number = s.left(blank);
        prefix = s.mid(blank + 1, 2);
    } else {
        number = s;
        // With no blank there is no prefix, and two spaces give power 0.
        prefix = QStringLiteral("  ");
    }

    qsizetype point = number.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = number.indexOf(QLatin1Char(','));
    QString integerDigits;
    QString fractionDigits;
    if (point >= 0) {
        integerDigits = number.left(point);
        fractionDigits = number.mid(point + 1);
    } else {
        integerDigits = number;
        // With no separator, "00" adds 0, so "12" parses as 12.
        fractionDigits = QStringLiteral("00");
    }

    double value = 0.0;
    if (!fractionDigits.isEmpty())
        value = FractionValue(fractionDigits);
    if (!integerDigits.isEmpty()) {
        if (integerDigits[0] == QLatin1Char('+'))
            value = DigitsValue(integerDigits.mid(1), integerDigits) + value;
        else if (integerDigits[0] == QLatin1Char('-'))
            value = -(DigitsValue(integerDigits.mid(1), integerDigits) + value);
        else
            value = DigitsValue(integerDigits, integerDigits) + value;
    }

    // "5 кОм" has number "5" and prefix "кО", giving power 3, so 5 is multiplied by ten three
    // times to give 5000.
    int power = SIPrefixPower(prefix);
    for (; power > 0; --power)
        value *= 10.0;
    for (; power < 0; ++power)
        value /= 10.0;
    // A digit run beyond the double range must not come back as an infinity, which callers
    // would then round into an integer.
    if (!std::isfinite(value))
        RaiseNotInteger(text);
    return value;
}

qint32 HexByteToInt(const QString &text)
{
    qint32 result = 0;
    // "1F" gives 31. "A" has one character and gives 10. "G1" gives 1, because a non-hex character
    // adds nothing.
    if (text.size() == 2) {
        const int high = HexNibble(text[0]);
        if (high > 0)
            result = high * 16;
    }
    if (!text.isEmpty()) {
        const int low = HexNibble(text[text.size() - 1]);
        if (low > 0)
            result += low;
    }
    return result;
}

qint64 HexStrToInt(const QString &text)
{
    quint64 result = 0;
    for (QChar c : text) {
        const int nibble = HexNibble(c);
        // "0x1F" keeps 0, 1 and F and skips x, giving 31. Digits beyond 16 push the high ones out
        // of the 64 bits.
        if (nibble >= 0)
            result = result * 16 + quint64(nibble);
    }
    return qint64(result);
}

QString PackedDayHourToStr(qint32 first, qint32 second, const QString &suffix)
{
    // The first byte holds the month times four plus the day's top two bits. The second holds the
    // day's low three bits above a five-bit hour. For example, 0x1D and 0x4A give month 7, day 8 +
    // 2 = 10 and hour 10: "10.07 10".
    const int a = first & 0xFF;
    const int b = second & 0xFF;
    const int month = a / 4;
    const int day = (a & 3) * 8 + b / 32;
    const int hour = b & 31;
    QString text = day == 0 ? QStringLiteral("01.") : TwoDigits(day) + QLatin1Char('.');
    text += (month >= 1 && month <= 12) ? TwoDigits(month) + QLatin1Char(' ') : QStringLiteral("01 ");
    // Day 0, a month outside 1..12 and an hour above 23 are shown as 01, 01 and 00.
    text += hour > 23 ? QStringLiteral("00") : TwoDigits(hour);
    return text + suffix;
}

QString PackedDateToStr(qint32 first, qint32 second)
{
    // The first byte holds the year times two plus the month's top bit. The second holds the
    // month's low three bits above a five-bit day.
    const int a = first & 0xFF;
    const int b = second & 0xFF;
    const int year = a / 2;
    const int month = (a & 1) * 8 + b / 32;
    const int day = b & 31;
    QString text = day == 0 ? QStringLiteral("01.") : TwoDigits(day) + QLatin1Char('.');
    text += (month >= 1 && month <= 12) ? TwoDigits(month) + QStringLiteral(".20") : QStringLiteral("01.20");
    text += year > 99 ? QStringLiteral("01") : TwoDigits(year);
    return text;
}

QString HourMinToStr(qint32 hour, qint32 minute)
{
    QString text = (hour < 0 || hour > 23) ? QStringLiteral("00") : TwoDigits(hour);
    text += QLatin1Char(':');
    text += (minute < 0 || minute > 59) ? QStringLiteral("00") : TwoDigits(minute);
    return text;
}

QString Cp1251ToUtf8(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // Bytes below 0x80 are ASCII. 0xC0..0xFF map in order onto U+0410..U+044F, and only
        // 0x80..0xBF go through the table.
        if (b < 0x80)
            text += QChar(char16_t(b));
        else if (b < 0xC0)
            text += QChar(kCp1251High[b - 0x80]);
        else
            text += QChar(char16_t(0x0410 + (b - 0xC0)));
    }
    return text;
}

QByteArray Utf8ToCp1251(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character outside the BMP is one code point and becomes a
    // single '?'.
    for (char32_t u : text.toUcs4()) {
        if (u < 0x80) {
            bytes += char(u);
        } else if (u >= 0x0410 && u <= 0x044F) {
            bytes += char(0xC0 + (u - 0x0410));
        } else {
            char out = '?';
            // U+FFFD is skipped so it never maps back to 0x98, the table's unassigned slot. It
            // becomes '?' like any other missing character.
            if (u != 0xFFFD) {
                for (int i = 0; i < 64; ++i) {
                    if (kCp1251High[i] == u) {
                        out = char(0x80 + i);
                        break;
                    }
                }
            }
            bytes += out;
        }
    }
    return bytes;
}

double UnixSecToDateTime(qint64 seconds)
{
    // The offset is the toolkit's day zero in Unix seconds, and a day is 86400 seconds. Unix 0
    // gives 25569.0 and 43200 gives 25569.5.
    return (double(seconds) + 2209161600.0) / 86400.0;
}

quint32 DateTimeToUnixSec(double dateTime)
{
    const double seconds = RoundHalfEven(dateTime * 86400.0);
    // Outside the 64-bit range (or not a number) there is no meaningful second count.
    if (!(std::fabs(seconds) < 4611686018427387904.0))
        return 0;
    const qint64 unixSeconds = qint64(seconds) - 2209161600LL;
    // Only the low 32 bits are kept, so a second count before the Unix epoch wraps to a large
    // unsigned value.
    return quint32(quint64(unixSeconds));
}
