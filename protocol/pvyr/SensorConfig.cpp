/*
 * Reads the meter's sensor configuration from an answer frame and builds the two write requests,
 * all fields big-endian. Field reads a fixed-width value from the answer's data and gives nothing
 * when the data stops short. Put appends a value as bytes, high byte first. DecimalTextScaled
 * turns a typed decimal text into a whole count of scaled units by working on its digits, so the
 * write of initial values never rounds through a double.
 */
#include "SensorConfig.h"

#include <algorithm>
#include <cmath>

#include "Convert.h"
#include "Exchange.h"
#include "ValueFormat.h"

namespace pvyr {

namespace {

std::optional<qint64> Field(std::span<const std::uint8_t> data, std::size_t at, std::size_t n)
{
    // A field that runs past the data stays empty, so a short answer fills only its leading
    // fields.
    if (at + n > data.size())
        return std::nullopt;
    qint64 v = 0;
    // High byte first: bytes 01 02 give 0x0102 = 258.
    for (std::size_t k = 0; k < n; ++k)
        v = v << 8 | data[at + k];
    return v;
}

void Put(std::vector<std::uint8_t> &out, qint64 v, int n)
{
    // High byte first, keeping only the low n bytes: 0x1234 with n = 2 gives 12 34.
    for (int k = n - 1; k >= 0; --k)
        out.push_back(std::uint8_t((v >> (8 * k)) & 0xFF));
}

[[noreturn]] void NotANumber(const QString &text)
{
    throw tk::EConvertError(QStringLiteral("'%1' is not a valid number").arg(text).toStdString());
}

qint64 InRange(const QString &text, qint64 v, qint64 max)
{
    if (v < 0 || v > max)
        throw tk::EConvertError(QStringLiteral("'%1' is out of range").arg(text).toStdString());
    return v;
}

} // namespace

SensorReading DecodeSensorConfig(std::span<const std::uint8_t> answer)
{
    // Byte 2 of the answer is taken as the frame length, capped at the bytes actually received;
    // fewer than 3 bytes give length 0.
    const std::size_t length = answer.size() >= 3 ? std::min<std::size_t>(answer[2], answer.size()) : 0;
    // Data runs from byte 4 and stops before the frame's last byte: length 10 gives bytes 4 to 8.
    // A length of 5 or less leaves every field empty.
    const auto data = length > 5 ? answer.subspan(4, length - 5) : std::span<const std::uint8_t>{};
    SensorReading r;
    r.flowRate = Field(data, 0, 4);
    if (const auto v = Field(data, 4, 1))
        r.pressure = int(*v);
    if (const auto v = Field(data, 5, 1))
        r.rtdType = int(*v);
    r.resistance = Field(data, 6, 4);
    r.rwireH = Field(data, 10, 4);
    r.rwireC = Field(data, 14, 4);
    if (const auto v = Field(data, 18, 1))
        r.flowNom = int(*v);
    return r;
}

Request WriteSensorConfig(const SensorConfigInput &in)
{
    // The nominal flow index picks one of these codes, in tenths of m3/h.
    constexpr int flowCodes[] = {6, 15, 25};
    Request r{CmdWriteSensorConfig, {}, AnswerTimeout};
    Put(r.data, Thousandths(in.flowRate), 4);
    Put(r.data, in.pressure, 1);
    Put(r.data, Selected(in.rtdTypeIndex), 1);
    Put(r.data, tk::StrToInt(in.resistanceText), 4);
    // Ohms become rounded hundredths: 1.5 ohm is sent as 150.
    Put(r.data, std::llround(in.rwireH * 100.0), 4);
    Put(r.data, std::llround(in.rwireC * 100.0), 4);
    Put(r.data, Coded(in.flowNomIndex, flowCodes), 1);
    return r;
}

qint64 DecimalTextScaled(const QString &text, int decimals)
{
    QString number = text.trimmed();
    const qsizetype blank = number.indexOf(u' ');
    // The prefix moves the decimal point, so the digits are cut after it has moved.
    const int shift = blank < 0 ? 0 : SIPrefixPower(number.mid(blank + 1, 2));
    number = number.left(blank < 0 ? number.size() : blank);
    if (number.startsWith(u'+'))
        number.remove(0, 1);
    // A dot is the separator when there is one; otherwise the first comma is used.
    const qsizetype point = [&] {
        const qsizetype dot = number.indexOf(u'.');
        return dot >= 0 ? dot : number.indexOf(u',');
    }();
    const QString whole = point >= 0 ? number.left(point) : number;
    const QString fraction = point >= 0 ? number.mid(point + 1) : QString();
    const auto digits = [](const QString &s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // Rejects an empty number, a minus sign, letters and a second separator, since each leaves a
    // non-digit in one part.
    if ((whole.isEmpty() && fraction.isEmpty()) || !digits(whole) || !digits(fraction))
        NotANumber(text);
    // Only the digits the scale keeps count; the rest is cut, never rounded.
    const int places = decimals + shift;
    // For "1.15" with 4 places, "1" + "15" padded to "1500" gives "11500". A negative place count
    // drops whole digits instead: -2 turns "1234" into "12".
    const QString kept = places >= 0 ? whole + fraction.left(places).leftJustified(places, u'0')
                                     : whole.left(std::max<qsizetype>(0, whole.size() + places));
    qsizetype first = 0;
    // Leading zeros are skipped, so only significant digits count towards the length limit.
    while (first < kept.size() && kept[first] == u'0')
        ++first;
    const QString significant = kept.mid(first);
    // More than 10 significant digits can never fit 32 bits; the out-of-range value -1 makes
    // InRange throw before toLongLong could overflow.
    if (significant.size() > 10)
        InRange(text, -1, 0);
    return InRange(text, significant.isEmpty() ? 0 : significant.toLongLong(), 0xFFFFFFFFLL);
}

Request WriteInitialValues(const InitialValuesInput &in)
{
    Request r{CmdWriteInitialValues, {}, AnswerTimeout};
    Put(r.data, DecimalTextScaled(in.energy, 4), 4);
    Put(r.data, DecimalTextScaled(in.volume, 3), 4);
    Put(r.data, DecimalTextScaled(in.mass, 3), 4);
    // Running hours are plain integers, limited to what two bytes hold.
    Put(r.data, InRange(in.runTime, tk::StrToInt64(in.runTime), 65535), 2);
    Put(r.data, InRange(in.errRunTime, tk::StrToInt64(in.errRunTime), 65535), 2);
    return r;
}

} // namespace pvyr
