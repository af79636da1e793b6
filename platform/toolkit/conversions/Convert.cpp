/*
 * Parses text into numbers, throwing EConvertError on any bad input, and formats numbers as text.
 * StrToInt and StrToInt64 share one template parser, so both accept the same syntax and differ
 * only in range. StrToFloat first rewrites the text as ASCII with a '.' separator and then hands
 * it to std::from_chars, which ignores the locale.
 */
#include "Convert.h"

#include "Regional.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tk {

namespace {

bool IsBlank(QChar c)
{
    // Only space and tab count as blanks; any other whitespace is rejected later as a bad digit.
    return c == u' ' || c == u'\t';
}

// Leading blanks are skipped; anything after the number is an error.
template <class Int>
bool ParseInteger(const QString &text, Int &out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Hex is marked by "$" or "0x" after the sign, so "-$1F" gives -31. A prefix with no digits
    // after it, such as "0x", fails at the next check.
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    // Accumulated as a magnitude, so that the most negative value converts too.
    using U = std::make_unsigned_t<Int>;
    // For int the negative limit is 2147483648, one above the positive one.
    const U limit = negative ? U(std::numeric_limits<Int>::max()) + 1 : U(std::numeric_limits<Int>::max());
    U value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        // The check comes before the multiplication, so the unsigned value never wraps. For
        // "2147483648" the last step compares 214748364 with (2147483647 - 8) / 10 = 214748363 and
        // fails; for "-2147483648" the bound is (2147483648 - 8) / 10 = 214748364, so it passes.
        if (value > (limit - U(digit)) / U(base))
            return false;
        value = value * U(base) + U(digit);
    }
    // Negating in the unsigned type and converting back gives the minimum value for the largest
    // negative magnitude.
    out = negative ? Int(U(0) - value) : Int(value);
    return true;
}

[[noreturn]] void NotInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

} // namespace

int StrToInt(const QString &text)
{
    int value = 0;
    if (!ParseInteger(text, value))
        NotInteger(text);
    return value;
}

qint64 StrToInt64(const QString &text)
{
    qint64 value = 0;
    if (!ParseInteger(text, value))
        NotInteger(text);
    return value;
}

double StrToFloat(const QString &text)
{
    const auto fail = [&] {
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    };
    const QString trimmed = text.trimmed();
    const QChar separator = DecimalSeparator();
    std::string ascii;
    ascii.reserve(size_t(trimmed.size()));
    // Both the locale separator and '.' are accepted, so with ',' as the separator "1,5" and "1.5"
    // both give 1.5. Any other character, an inner blank included, fails at once.
    for (const QChar c : trimmed) {
        if (c == separator || c == u'.')
            ascii += '.';
        else if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'e' || c == u'E')
            ascii += char(c.unicode());
        else
            fail();
    }
    const char *first = ascii.data();
    const char *last = first + ascii.size();
    // A plus is kept when a minus follows it, so "+-1" fails in from_chars instead of reading as
    // -1.
    if (first != last && *first == '+' && !(last - first > 1 && first[1] == '-'))
        ++first;   // from_chars takes no plus sign
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // An empty text, trailing characters such as the 'e' of "1e", or an out-of-range result all
    // raise.
    if (first == last || ec != std::errc() || end != last || !std::isfinite(value))
        fail();
    return value;
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

QString IntToHex(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace tk
