/*
 * Decodes the parameters and pulse-input devices answers through Data, which cuts an answer down
 * to its data bytes once. It also checks a pulse device's typed row before it goes out. Every
 * field is read with At, so a short answer leaves the fields it cannot hold empty instead of
 * failing the whole reading.
 */
#include "MeterParams.h"

#include "Convert.h"
#include "Exchange.h"
#include "MakerCode.h"

namespace pvyr {

namespace {

// The data bytes an answer carries: from byte 4 up to its checksum, within what arrived.
struct Data {
    std::span<const std::uint8_t> bytes;
    explicit Data(std::span<const std::uint8_t> answer)
    {
        // The length byte counts the whole frame. It is clipped to what arrived, then the four
        // head bytes and the checksum are taken off. Fewer than three bytes, or a length of 5 or
        // less, give no data.
        const std::size_t length = answer.size() >= 3 ? std::min<std::size_t>(answer[2], answer.size()) : 0;
        bytes = length > 5 ? answer.subspan(4, length - 5) : std::span<const std::uint8_t>{};
    }
    // Reads n bytes from i, high first, or gives none when they run past the data: At(0, 2) on 01
    // F4 → 500.
    std::optional<int> At(std::size_t i, std::size_t n = 1) const
    {
        if (i + n > bytes.size())
            return std::nullopt;
        int v = 0;
        for (std::size_t k = 0; k < n; ++k)
            v = v << 8 | bytes[i + k];
        return v;
    }
};

} // namespace

DeviceParamsReading DecodeDeviceParams(std::span<const std::uint8_t> answer, const Meter &meter)
{
    const Data d(answer);
    DeviceParamsReading r;
    r.flowMin = d.At(0, 2);
    r.flowMax = d.At(2, 2);
    r.tInMin = d.At(4);
    r.tInMax = d.At(5);
    r.tOutMin = d.At(6);
    r.tOutMax = d.At(7);
    r.reportDay = d.At(8);
    r.averaging = d.At(9);
    r.weight[0] = d.At(12, 2);
    r.weight[1] = d.At(14, 2);
    if (meter.family == FamilyUs) {
        // On the Us family one mask byte gives the modes, bit ch set for a pulse input on channel
        // ch+1. A missing byte leaves all four modes empty.
        if (const auto mask = d.At(10))
            for (int ch = 0; ch < 4; ++ch)
                r.mode[ch] = (*mask >> ch) & 1;
        r.weight[2] = d.At(17, 2);
        r.weight[3] = d.At(19, 2);
        if (meter.fwVersion > 0x305)
            r.energyUnit = d.At(21);
    } else {
        r.mode[0] = d.At(10);
        r.mode[1] = d.At(11);
        if (meter.fwVersion > 0x509)
            r.position = d.At(16);
        if (meter.fwVersion > 0x1500)
            r.energyUnit = d.At(21);
    }
    return r;
}

std::vector<PulseDeviceReading> DecodePulseDevices(std::span<const std::uint8_t> answer, const Meter &meter)
{
    const Data d(answer);
    // Only whole 16-byte records count, at most two or four by family: 40 data bytes give two
    // records.
    const std::size_t count = std::min<std::size_t>(meter.family == FamilyUs ? 4 : 2, d.bytes.size() / 16);
    std::vector<PulseDeviceReading> devices;
    for (std::size_t n = 0; n < count; ++n) {
        const std::span<const std::uint8_t> rec = d.bytes.subspan(16 * n, 16);
        // The digits as a number: a nibble above 9 is taken at its place's weight, unchecked.
        qint64 serial = 0;
        // 12 34 56 78 → 12345678, and a byte 1A reads as 20.
        for (int k = 0; k < 4; ++k)
            serial = serial * 100 + (rec[k] >> 4) * 10 + (rec[k] & 0x0F);
        const int medium = rec[6];
        // The start value, 32 bits high first, is shown in cubic metres: 1500 litres → 1.5.
        const quint32 litres = quint32(rec[8]) << 24 | quint32(rec[9]) << 16 | quint32(rec[10]) << 8 | rec[11];
        devices.push_back({QString::number(serial).rightJustified(8, u'0'), meter::MakerText(rec[4] << 8 | rec[5]),
                           medium == 0x16 ? 0 : medium == 0x06 ? 1 : 2, litres / 1000.0});
    }
    return devices;
}

PulseDeviceText CheckPulseDeviceText(const QString &serial, const QString &maker)
{
    PulseDeviceText t{SerialText8(serial), meter::MakerText3(maker), {}};
    // The first non-digit in the filled serial raises the conversion error, so no row is returned.
    // A bad maker code only sets error.
    for (QChar c : t.serial)
        if (c < u'0' || c > u'9')
            throw tk::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(c).toStdString());
    if (!meter::MakerCode(t.maker))
        t.error = QStringLiteral("Неверный код производителя.");
    return t;
}

} // namespace pvyr
