// Edit texts and device bytes through the value conversions: code page 1251 both ways, hex texts
// and SI-prefixed numbers, each against a property or an independent reference.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include <QList>

#include "Convert.h"
#include "FuzzCheck.h"
#include "ValueFormat.h"

namespace {

// Cp1251ToUtf8 is expected to turn only this byte into the replacement character, and Utf8ToCp1251
// writes that character back as '?', so the byte cannot survive a round trip.
constexpr unsigned char kUnassigned = 0x98;

// Bytes {0x41, 0x98} must decode to two characters, 'A' and the replacement character, and encode
// back to "A?", which is the expected copy built below.
void CheckCp1251(const QByteArray &bytes)
{
    const QString text = Cp1251ToUtf8(bytes);
    // QString::size counts UTF-16 units, so this also requires every decoded character to lie in
    // the basic plane.
    FUZZ_CHECK(text.size() == bytes.size(), "one character per byte: " + Escaped(bytes));
    QByteArray expected = bytes;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool unassigned = static_cast<unsigned char>(bytes[i]) == kUnassigned;
        // Comparing the two bools fails both when 0x98 decodes to something else and when any
        // other byte decodes to the replacement character.
        FUZZ_CHECK((text[i] == QChar(QChar::ReplacementCharacter)) == unassigned,
                   "replacement character only for 0x98: " + Escaped(bytes));
        if (unassigned)
            expected[i] = '?';
    }
    // The expected bytes are the input with each 0x98 replaced by '?', so every other byte must
    // come back unchanged.
    FUZZ_CHECK(Utf8ToCp1251(text) == expected, "code page round trip of " + Escaped(bytes));
}

// Arbitrary Unicode text cannot be compared with itself after encoding, because characters outside
// the code page are lost; only the byte count and the stability of the produced bytes are checked.
void CheckToCp1251(const QString &text)
{
    const QByteArray bytes = Utf8ToCp1251(text);
    // toUcs4 counts a surrogate pair as one character, so a character outside the basic plane must
    // still give exactly one byte.
    FUZZ_CHECK(bytes.size() == text.toUcs4().size(), "one byte per character: " + Escaped(text.toUtf8()));
    // Whatever bytes come out, including '?' for unmappable characters, must be a fixed point of
    // decoding and then encoding again.
    FUZZ_CHECK(Utf8ToCp1251(Cp1251ToUtf8(bytes)) == bytes, "bytes of " + Escaped(text.toUtf8()) + " do not read back");
}

// This reference digit value does not share code with the converter. It returns -1 for anything
// but an ASCII hex digit, and it rejects non-ASCII units before narrowing to char, so U+0141 is
// not truncated to 0x41, 'A'.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x80)
        return -1;
    const char s[2] = {char(u), 0};
    if (!std::isxdigit(static_cast<unsigned char>(s[0])))
        return -1;
    // strtol on a one-character string gives the digit's value, for example 'c' gives 12.
    return int(std::strtol(s, nullptr, 16));
}

// The model expects HexStrToInt to skip every non-hex character. HexByteToInt uses the last unit's
// digit, and adds the first unit's digit times 16 only when the text is exactly two units long,
// counting non-digits as 0: "G5" gives 5, and "1A2" gives 2.
void CheckHex(const QString &text)
{
    // The low 64 bits are the last 16 digits; strtoull reads them independently.
    std::string digits;
    for (QChar c : text)
        if (HexDigit(c) >= 0)
            digits += char(c.unicode());
    // With 20 digits the first 4 are dropped, so strtoull never sees more than 64 bits and cannot
    // overflow.
    if (digits.size() > 16)
        digits.erase(0, digits.size() - 16);
    const quint64 expected = digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, 16);
    FUZZ_CHECK(quint64(HexStrToInt(text)) == expected, "HexStrToInt of " + Escaped(text.toUtf8()));

    const qint32 byte = HexByteToInt(text);
    const int last = text.isEmpty() ? 0 : std::max(HexDigit(text.back()), 0);
    // A three-unit text such as "1A2" gets no high digit at all, not the digit of its middle unit.
    const int high = text.size() == 2 ? std::max(HexDigit(text.front()), 0) : 0;
    FUZZ_CHECK(byte == high * 16 + last, "HexByteToInt of " + Escaped(text.toUtf8()));
}

// The tolerance is 1e-12 of the larger magnitude. The 1e-300 term lets two zeros compare equal,
// where the relative bound alone would be 0.
bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)) + 1e-300;
}

// Sign, up to 15 integer digits, "." or "," and up to 15 fraction digits: few enough digits for
// strtod's correctly rounded value to serve as the reference. Gives the text strtod reads.
bool SimpleNumber(const QString &text, std::string &forStrtod)
{
    std::string out;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        out += char(text[i++].unicode());
    int intDigits = 0;
    int fracDigits = 0;
    bool point = false;
    // A '0' is put after the sign, so a text that starts with the point still gives strtod a
    // number: "-,5" becomes "-0.5", "+" becomes "+0", and an empty text becomes "0", which
    // SIStrToFloat must then accept.
    out += '0';
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= '0' && u <= '9') {
            out += char(u);
            // The counter is picked by whether the point was seen, so the 16th digit on either
            // side makes the text not simple.
            if (++(point ? fracDigits : intDigits) > 15)
                return false;
        } else if ((u == '.' || u == ',') && !point) {
            // A second point is not accepted here and falls into the rejecting branch; a comma is
            // written as '.' so that strtod in the C locale reads it.
            point = true;
            out += '.';
        } else {
            // Exponents, inner blanks, letters and a second separator all end up here: such texts
            // get no reference value, and only the finiteness and prefix checks apply to them.
            return false;
        }
    }
    forStrtod = out;
    return true;
}

// Each entry is a suffix, beginning with a blank, that is appended to the text, together with the
// factor it must multiply the parsed value by.
struct Prefix {
    const char16_t *text;
    double scale;
};

constexpr Prefix kPrefixes[] = {
    {u" к", 1e3}, {u" М", 1e6}, {u" м", 1e-3}, {u" мк", 1e-6}, {u" н", 1e-9}, {u" В", 1.0},
};

// Units below 33 are trimmed from both ends only for the reference. SIStrToFloat gets the
// untrimmed text, so it must ignore those units around a simple number itself.
void CheckSI(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() < 33)
        ++begin;
    while (end > begin && text[end - 1].unicode() < 33)
        --end;
    std::string plain;
    const bool simple = SimpleNumber(text.mid(begin, end - begin), plain);

    double value = 0.0;
    try {
        value = SIStrToFloat(text);
    } catch (const tk::EConvertError &) {
        // Raising is allowed only when the text is not a simple number.
        FUZZ_CHECK(!simple, "SIStrToFloat raises on the plain number " + Escaped(text.toUtf8()));
        return;
    }
    // Every text that does not raise, simple or not, must give a finite value.
    FUZZ_CHECK(std::isfinite(value), "SIStrToFloat of " + Escaped(text.toUtf8()) + " is not finite");
    if (simple) {
        const double expected = std::strtod(plain.c_str(), nullptr);
        FUZZ_CHECK(Near(value, expected), "SIStrToFloat of " + Escaped(text.toUtf8()) +
                                              QStringLiteral(" gives %1, not %2").arg(value, 0, 'g', 17).arg(expected, 0, 'g', 17));
    }

    // A prefix after a blank scales whatever the digits gave; only a non-empty text without blanks
    // or control characters stays the same number with a prefix appended.
    if (text.isEmpty())
        return;
    for (QChar c : text)
        if (c.unicode() < 33)
            return;
    // For example, "12,5" followed by the first suffix must give 12500 within Near.
    for (const Prefix &p : kPrefixes) {
        const QString withPrefix = text + QString::fromUtf16(p.text);
        double scaled = 0.0;
        try {
            scaled = SIStrToFloat(withPrefix);
        } catch (const tk::EConvertError &) {
            // Raised only when the prefix carries a finite number past the double range.
            FUZZ_CHECK(std::fabs(value) * p.scale > std::numeric_limits<double>::max() / 10,
                       "SIStrToFloat raises on " + Escaped(withPrefix.toUtf8()));
            // A raise on one prefix skips only that prefix; the others are still checked.
            continue;
        }
        FUZZ_CHECK(std::isfinite(scaled), "SIStrToFloat of " + Escaped(withPrefix.toUtf8()) + " is not finite");
        FUZZ_CHECK(Near(scaled, value * p.scale),
                   "SIStrToFloat of " + Escaped(withPrefix.toUtf8()) + QStringLiteral(" gives %1").arg(scaled, 0, 'g', 17));
    }
}

} // namespace

// The raw bytes feed the code page check. The same bytes read as UTF-8 feed the text checks, and
// QString::fromUtf8 turns invalid sequences into replacement characters, so any input yields a
// text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckCp1251(bytes);

    const QString text = QString::fromUtf8(bytes);
    CheckToCp1251(text);
    CheckHex(text);
    CheckSI(text);
    return 0;
}
