/*
 * Builds the factory window's requests from plain values, and reads back the thermometer
 * coefficients' decimal floats and the ultrasonic record. Most writers fill a pvyr::Request
 * through Put16 and Put32, which lay fields most significant byte first. The older-layout writers
 * instead give their data bytes to OlderFrame, which adds the head and the checksum. Writers that
 * return Built stop at the first field that does not fit and name it in refused. Scaled values
 * pass through Rounded before they are cut to their field width.
 */
#include "FactoryRequests.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "Convert.h"
#include "Exchange.h"
#include "Regional.h"
#include "ValueFormat.h"

namespace factory {

namespace {

// Appends the low 16 bits of v, high byte first. Higher bits are dropped, so a negative value cast
// to uint32 goes as its 16-bit two's complement: -25 → FF E7.
void Put16(Bytes &out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// Four bytes, high first, as two Put16 calls: 0x12345678 → 12 34 56 78.
void Put32(Bytes &out, std::uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v);
}

[[noreturn]] void NotInteger(const QString &text)
{
    throw tk::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

// The decimal value of one character. A position past the end, or any character other than ASCII
// 0..9, raises NotInteger on that character. QChar::isDigit also accepts digits of other scripts,
// hence the extra bound at '9'.
int Digit(const QString &text, int at)
{
    if (at >= text.size() || !text[at].isDigit() || text[at].unicode() > '9')
        NotInteger(text.mid(at, 1));
    return text[at].unicode() - '0';
}

// Digits at..at+1 of the text as one packed byte.
std::uint8_t Packed(const QString &text, int at)
{
    // Two digits make one byte, the first in the high nibble: "47" → 0x47. The text must reach
    // at+1, or Digit raises.
    return std::uint8_t(Digit(text, at) << 4 | Digit(text, at + 1));
}

// Nearest integer, with halves away from zero: 2.5 → 3, -2.5 → -3.
std::int64_t Rounded(double v) { return std::llround(v); }

// The C-locale text, with each point turned into the user's decimal separator.
QString WithSeparator(std::string text)
{
    QString out = QString::fromStdString(text);
    out.replace(QLatin1Char('.'), tk::DecimalSeparator());
    return out;
}

} // namespace

Bytes OlderFrame(std::uint8_t cmd, std::span<const std::uint8_t> data)
{
    // Sized once up front: growing a three-byte vector by a range draws a false bounds warning
    // from GCC 12 in release builds.
    Bytes out(3 + data.size());
    out[0] = 0x5A;
    // The length byte counts the whole frame: three head bytes, the data and two checksum bytes.
    // One data byte gives 6.
    out[1] = std::uint8_t(data.size() + 5);
    out[2] = cmd;
    std::copy(data.begin(), data.end(), out.begin() + 3);
    // The sum covers only the head and the data, because the checksum is appended afterwards. Its
    // low 16 bits go high byte first.
    std::uint32_t sum = 0;
    for (std::uint8_t b : out)
        sum += b;
    Put16(out, sum & 0xFFFF);
    return out;
}

// Only ASCII capitals pass. QChar compares by code unit, so lower case and accented letters fail.
bool ManufacturerCodeOk(const QString &text)
{
    if (text.size() != 3)
        return false;
    for (QChar c : text)
        if (c < u'A' || c > u'Z')
            return false;
    return true;
}

pvyr::Request IdentityWrite(const IdentityInput &in, const pvyr::Meter &meter)
{
    pvyr::Request r{CmdWHC, {}, AnswerTimeout};
    // The length is checked before either encoding is chosen; non-digits are caught later by
    // Digit.
    if (in.serial.size() != 8)
        NotInteger(in.serial);
    // Above firmware 0x503, or on the Us family, the serial goes packed: "12345678" → 12 34 56 78.
    // Otherwise it goes as a 32-bit number: 12345678 → 00 BC 61 4E.
    if (meter.fwVersion > 0x503 || meter.family == FamilyUs) {
        for (int k = 0; k < 4; ++k)
            r.data.push_back(Packed(in.serial, 2 * k));
    } else {
        std::uint32_t n = 0;
        for (int k = 0; k < 8; ++k)
            n = n * 10 + std::uint32_t(Digit(in.serial, k));
        Put32(r.data, n);
    }
    if (!ManufacturerCodeOk(in.manCode))
        throw tk::EConvertError("Manufacturer code is failure");
    // Each letter becomes 1..26 (A = 1) in five bits, and the three letters fill 15 bits: "ABC" →
    // 1·1024 + 2·32 + 3 = 1091, sent as 04 43.
    const auto letter = [&](int k) { return std::uint32_t(in.manCode[k].unicode() - 64); };
    Put16(r.data, letter(0) * 1024 + letter(1) * 32 + letter(2));
    // Device type and DN are codes chosen by list index; only index 1 gives 0C or 20.
    r.data.push_back(in.devTypeIndex == 1 ? 0x0C : 0x04);
    r.data.push_back(in.dnIndex == 1 ? 0x20 : 0x15);
    // The board number goes only above firmware 0x507 or on the Us family. It takes one packed
    // byte from each of the first two texts, two from the third and four from the fourth, eight
    // bytes in all. Each text must hold at least the digits read from it.
    if (meter.fwVersion > 0x507 || meter.family == FamilyUs) {
        r.data.push_back(Packed(in.board[0], 0));
        r.data.push_back(Packed(in.board[1], 0));
        r.data.push_back(Packed(in.board[2], 0));
        r.data.push_back(Packed(in.board[2], 2));
        for (int k = 0; k < 4; ++k)
            r.data.push_back(Packed(in.board[3], 2 * k));
    }
    return r;
}

pvyr::Request ServiceCommand(std::uint8_t cmd)
{
    pvyr::Request r{cmd, {}, AnswerTimeout};
    // The service code follows the command as two bytes, high first.
    Put16(r.data, FactoryServiceCode);
    return r;
}

Bytes DisplayTestFrame(int pattern)
{
    // One data byte, the pattern cut to its low eight bits, sent in the older layout.
    const std::uint8_t data[] = {std::uint8_t(pattern)};
    return OlderFrame(CmdSIT, data);
}

Built FlowCoefficientsWrite(const std::array<QString, 6> &texts, const std::array<QString, 6> &names)
{
    Built b{{CmdWFC, {}, AnswerTimeout}, {}, {}};
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // Scaled to millionths and rounded, then sent as 32-bit two's complement: 1.5 → 1500000.
        const double micro = std::round(SIStrToFloat(texts[k]) * 1000000.0);
        // The test is written negated so that a NaN, which compares false, is refused too. The
        // request built so far is returned, with refused naming the field.
        if (!(std::fabs(micro) <= 2147483647.0)) {
            b.refused = names[k];
            return b;
        }
        Put32(b.request.data, std::uint32_t(std::int32_t(micro)));
    }
    return b;
}

pvyr::Request CalibrationModeWrite(bool disableCalibration, bool flowTest)
{
    // Bit 0 disables calibration and bit 1 selects the flow test; both together give 3.
    return {CmdDCM, {std::uint8_t((disableCalibration ? 1 : 0) + (flowTest ? 2 : 0))}, AnswerTimeout};
}

pvyr::Request DiffThresholdWrite(int threshold, int filterLength)
{
    pvyr::Request r{CmdWDT, {}, AnswerTimeout};
    // Both values are cut to their widths, 16 and 8 bits, with no range check here.
    Put16(r.data, std::uint32_t(threshold));
    r.data.push_back(std::uint8_t(filterLength));
    return r;
}

pvyr::Request TemperatureCalibrationWrite(double shiftIn, double shiftOut, double scaleIn, double scaleOut)
{
    pvyr::Request r{CmdWTC, {}, AnswerTimeout};
    // Shifts go in hundredths (16 bits) and scales in millionths (32 bits): -0.25 → -25 → FF E7.
    Put16(r.data, std::uint32_t(Rounded(shiftIn * 100.0)));
    Put16(r.data, std::uint32_t(Rounded(shiftOut * 100.0)));
    Put32(r.data, std::uint32_t(Rounded(scaleIn * 1000000.0)));
    Put32(r.data, std::uint32_t(Rounded(scaleOut * 1000000.0)));
    return r;
}

pvyr::Request ResistanceCalibration(double rIn, double rOut, bool writeNominal)
{
    pvyr::Request r{CmdResistanceCalibration, {}, AnswerTimeout};
    // Both resistances go in thousandths, 32 bits each, followed by one flag byte for writing the
    // nominal.
    Put32(r.data, std::uint32_t(Rounded(rIn * 1000.0)));
    Put32(r.data, std::uint32_t(Rounded(rOut * 1000.0)));
    r.data.push_back(writeNominal ? 1 : 0);
    return r;
}

Built ClockCalibrationWrite(const QString &offset, const QString &compensation, const QString &offsetName,
                            const QString &compensationName)
{
    Built b{{CmdWriteClockCalibration, {}, AnswerTimeout}, {}, {}};
    const std::pair<const QString *, const QString *> fields[] = {{&offset, &offsetName},
                                                                  {&compensation, &compensationName}};
    for (const auto &[text, name] : fields) {
        const qint64 v = tk::StrToInt64(*text);
        // The range admits both the signed and the unsigned reading of 16 bits, so -1 and 65535
        // both go as FF FF.
        if (v < -32768 || v > 65535) {
            b.refused = *name;
            return b;
        }
        Put16(b.request.data, std::uint32_t(v));
    }
    return b;
}

pvyr::Request CalibrationPoint(int point, double temperature)
{
    // The point number goes first as one byte, then the temperature in hundredths. This request
    // waits CalibrationPointTimeout, not AnswerTimeout.
    pvyr::Request r{CmdCalibrationPoint, {std::uint8_t(point)}, CalibrationPointTimeout};
    Put16(r.data, std::uint32_t(Rounded(temperature * 100.0)));
    return r;
}

double DecimalFloatRead(std::span<const std::uint8_t, 4> b)
{
    // A 24-bit magnitude, high byte first.
    const double m = double(b[0] << 16 | b[1] << 8 | b[2]);
    // Exponent bits 0..6 are two's complement: 0..63 are positive, and 64..127 stand for -64..-1.
    // For bytes 01 86 A0 7D, m is 100000 and e is 125 → -3, so the value is 100.
    int e = b[3] & 0x7F;
    if (e >= 64)
        e -= 128;
    // Dividing by an exact power of ten keeps 100000e-3 at exactly 100.
    const double v = e < 0 ? m / std::pow(10.0, -e) : m * std::pow(10.0, e);
    return (b[3] & 0x80) ? -v : v;
}

std::optional<std::array<std::uint8_t, 4>> DecimalFloatWrite(double value)
{
    // Zero has no normalized form, so it goes as four zero bytes.
    if (value == 0)
        return std::array<std::uint8_t, 4>{0, 0, 0, 0};
    if (!std::isfinite(value))
        return std::nullopt;
    double a = std::fabs(value);
    int e = 0;
    // Normalizes the magnitude into 0.1..1 while counting the decimal exponent; six digits then
    // move into the mantissa. For 2.5: a = 0.25, e = 1 → -5, m = 250000. For 100 the loop stops at
    // a = 1, giving m = 1000000 and e = -4.
    while (a < 0.1) {
        a *= 10;
        --e;
    }
    while (a > 1) {
        a /= 10;
        ++e;
    }
    e -= 6;
    if (e < -128 || e > 127)
        return std::nullopt;
    std::uint32_t m = std::uint32_t(std::llround(a * 1000000.0));
    // A negative value takes the 24-bit two's complement of its mantissa: 250000 → 0xFC2F70.
    if (value < 0)
        m = 0x1000000 - m;
    return std::array<std::uint8_t, 4>{std::uint8_t(m >> 16), std::uint8_t(m >> 8), std::uint8_t(m),
                                       std::uint8_t(std::int8_t(e))};
}

Built CoefficientsWrite(const std::array<QString, 6> &texts, const std::array<QString, 6> &names)
{
    Built b;
    Bytes data;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // A refused value leaves frame empty and names the field. Six accepted values make 24 data
        // bytes, in a frame whose length byte is 29.
        const auto bytes = DecimalFloatWrite(tk::StrToFloat(texts[k]));
        if (!bytes) {
            b.refused = names[k];
            return b;
        }
        data.insert(data.end(), bytes->begin(), bytes->end());
    }
    b.frame = OlderFrame(CmdWCL, data);
    return b;
}

QString GeneralFloatText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits; the exponent form below 1E-5 and from 1E15 on.
    char buf[64];
    // %.14e prints one digit before the point and 14 after, 15 significant in all. The exponent is
    // read back from the text after the 'e'.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s = buf;
    const std::size_t ePos = s.find('e');
    const int exponent = std::stoi(s.substr(ePos + 1));
    std::string mantissa = s.substr(0, ePos);
    // In exponent form, trailing zeros and a bare point are dropped: 1.5e-7 → "1.5E-7".
    if (exponent < -5 || exponent >= 15) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
        return WithSeparator(mantissa + "E" + std::to_string(exponent));
    }
    // The fixed form with 14 - exponent decimals keeps 15 significant digits: 123.456 gets 12
    // decimals, and the trailing zeros then go. Only a text with a point is trimmed, so "100"
    // keeps its zeros. At exponent 14 no decimals are printed.
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 14 - exponent), value);
    std::string fixed = buf;
    if (fixed.find('.') != std::string::npos) {
        while (fixed.back() == '0')
            fixed.pop_back();
        if (fixed.back() == '.')
            fixed.pop_back();
    }
    return WithSeparator(fixed);
}

QString ScientificText(double value)
{
    char buf[64];
    // %.6E gives seven significant digits and a signed exponent: 123.4567 → "1.234567E+02".
    std::snprintf(buf, sizeof buf, "%.6E", value);
    return WithSeparator(buf);
}

std::array<std::uint8_t, UltrasonicRecordSize> UltrasonicRecord(const UltrasonicSettings &s)
{
    // A combo index of -1 (none) goes as FF.
    const auto index = [](int i) { return i < 0 ? std::uint8_t(0xFF) : std::uint8_t(i); };
    // Bit 6 is set for plus20, otherwise bit 5 for minus20, so only one is ever set. The low five
    // bits hold cmpThrs22 as five-bit two's complement: -3 → 29, or 0x5D together with plus20.
    std::uint8_t thresholds = s.plus20 ? 0x40 : s.minus20 ? 0x20 : 0;
    thresholds = std::uint8_t(thresholds + s.cmpThrs22 + (s.cmpThrs22 < 0 ? 32 : 0));
    // Floor division as a signed byte.
    const auto quarter = [](int v) { return std::uint8_t(v >= 0 ? v / 4 : (v + 256) / 4 + 0xC0); };
    // A negative v is taken as the byte 256 + v, divided, and its sign bits are put back.
    // quarter(-5) = 251/4 + 0xC0 = FE, that is -2; half(-3) = 253/2 + 0x80 = FE, also -2.
    // ReadUltrasonicRecord multiplies back, so -5 returns as -8.
    const auto half = [](int v) { return std::uint8_t(v >= 0 ? v / 2 : (v + 256) / 2 + 0x80); };
    // Thirteen bytes in field order. divFire goes minus one; every other field goes as its low
    // eight bits.
    return {std::uint8_t(s.taAmount), index(s.anzFake), index(s.tPortDir), index(s.tStart),
            std::uint8_t(s.firePulses), std::uint8_t(s.divFire - 1), index(s.divHClk),
            std::uint8_t(s.hitsNum), std::uint8_t(s.faAmount), thresholds, quarter(s.cmpThrs30),
            half(s.cmpThrsOffs30), std::uint8_t(s.stopHitNum)};
}

UltrasonicSettings ReadUltrasonicRecord(std::span<const std::uint8_t, UltrasonicRecordSize> r)
{
    UltrasonicSettings s;
    s.taAmount = r[0];
    s.anzFake = r[1];
    s.tPortDir = r[2];
    s.tStart = r[3];
    s.firePulses = r[4];
    // Undoes UltrasonicRecord field by field: divFire comes back plus one, and each flag bit is
    // read on its own.
    s.divFire = r[5] + 1;
    s.divHClk = r[6];
    s.hitsNum = r[7];
    s.faAmount = r[8];
    s.plus20 = r[9] & 0x40;
    s.minus20 = r[9] & 0x20;
    const int low = r[9] & 0x1F;
    // The low five bits go back to -16..15: 29 → -3.
    s.cmpThrs22 = low >= 16 ? low - 32 : low;
    // Bytes 10 and 11 are read as signed bytes and scaled back: FE gives -8 and -4.
    s.cmpThrs30 = std::int8_t(r[10]) * 4;
    s.cmpThrsOffs30 = std::int8_t(r[11]) * 2;
    s.stopHitNum = r[12];
    return s;
}

pvyr::Request EnergyTest(double cubicMetres)
{
    pvyr::Request r{CmdEnergyTest, {}, AnswerTimeout};
    // Cubic metres become litres in 16 bits: 0.05 → 50.
    Put16(r.data, std::uint32_t(Rounded(cubicMetres * 1000.0)));
    return r;
}

pvyr::Request FlowTestCommand(bool start)
{
    // 0x11 starts the test and 0x02 stops it.
    return {CmdFlowTest, {std::uint8_t(start ? 0x11 : 0x02)}, AnswerTimeout};
}

} // namespace factory
