// Measured-values answers of any length and content, for either family and any firmware (the
// first three input bytes choose them): nothing is read past the received bytes or from the
// checksum on, so bytes there change no panel text and no table cell.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QStringList>

#include "FuzzCheck.h"
#include "MeasuredValues.h"

namespace {

QStringList Texts(const std::vector<quint8> &bytes, qint32 family, qint32 fw, bool flowTest)
{
    const ident::IdentAnswer a(bytes.data(), int(bytes.size()));
    const factory::MeasuredPanels p = factory::DecodeMeasuredPanels(a, family, fw, 51.53, 51.53);
    QStringList out{p.units.energy, p.units.power, p.units.current};
    for (const factory::Text &t : {p.power, p.energy, p.flow, p.volume, p.tIn, p.tOut, p.dT, p.tInState,
                                   p.tOutState, p.dTState, p.flowState, p.magnet, p.startFlags, p.tPower, p.mass,
                                   p.pulses1, p.pulses2, p.pulses3, p.pulses4})
        out << t.value_or(QStringLiteral("<none>"));
    out << QString::number(p.tInMarked) << QString::number(p.tOutMarked) << QString::number(p.magnetMarked);
    const factory::TechRow row = factory::DecodeTechRow(a, family, fw, flowTest);
    for (const factory::Text &t : row.cells)
        out << t.value_or(QStringLiteral("<none>"));
    out << row.caption6.value_or(QStringLiteral("<none>")) << row.caption8.value_or(QStringLiteral("<none>"));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const qint32 family = data[0] % 3;
    const qint32 fw = data[1] << 5 | (data[2] & 0x1F);
    const bool flowTest = data[2] & 0x80;
    std::vector<quint8> bytes(data + 3, data + size);
    const QStringList first = Texts(bytes, family, fw, flowTest);
    if (bytes.size() < 3)
        return 0;
    const std::size_t fieldsEnd = std::min<std::size_t>(bytes.size(), bytes[2] > 0 ? bytes[2] - 1u : 0u);
    for (std::size_t i = std::max<std::size_t>(fieldsEnd, 3); i < bytes.size(); ++i)
        bytes[i] ^= 0xA5;
    FUZZ_CHECK(Texts(bytes, family, fw, flowTest) == first, "bytes after the fields changed a text");
    return 0;
}
