/*
 * Turns one 64-byte radio-packet record into table cells: the record time, packet number and
 * packet bytes in hex always, then a kind name and value text chosen by the packet's type byte
 * (byte 4). The helpers read little-endian fields at fixed offsets inside the packet and format
 * energy, voltage and flags for the kind text.
 */
#include "RadioPacketRecords.h"

#include "ArchiveValues.h"
#include "ValueFormat.h"

namespace archive {

namespace {

constexpr quint8 SerialPacket = 0xEE;

// Both ends are inclusive, so 4..9 gives six bytes (12 digits) and 4..11 gives eight.
QString HexBytes(std::span<const quint8> r, std::size_t from, std::size_t to)
{
    QString text;
    for (std::size_t i = from; i <= to; ++i)
        text += QStringLiteral("%1").arg(r[i], 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// Little-endian: the byte at the highest offset is shifted in first, so bytes 34 12 with width 2
// give 0x1234.
quint32 Le(std::span<const quint8> r, std::size_t at, int width)
{
    quint32 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | r[at + std::size_t(i)];
    return v;
}

QString Thousandths(quint32 raw) { return FloatToFixedStr(raw / 1000.0, 3); }

QString EnergyText(quint32 thousandths) { return QStringLiteral("Q = ") + Thousandths(thousandths) + QStringLiteral(" Gcal; "); }

// Byte 11: hundredths above 2 V, or above 3 V when bit 7 is set.
QString VoltageText(quint8 b)
{
    // For example, 0x85 gives 5 + 300 = 305, shown as "3.05 V", and 0x20 gives 32 + 200 = 232,
    // shown as "2.32 V".
    const int hundredths = (b & 0x7F) + ((b & 0x80) ? 300 : 200);
    return QStringLiteral("U = ") + FloatToFixedStr(hundredths / 100.0, 2) + QStringLiteral(" V");
}

// One flag alone has a name; none or several give no text.
QString FlagText(quint8 b)
{
    // Only the four single-bit values match, so b = 3 (two flags) gives an empty string.
    switch (b) {
    case 1: return QStringLiteral("TDir; ");
    case 2: return QStringLiteral("TRev; ");
    case 4: return QStringLiteral("Flow; ");
    case 8: return QStringLiteral("Magn; ");
    default: return QString();
    }
}

} // namespace

std::vector<Cell> RadioPacketCells(std::span<const quint8> r)
{
    // A short record yields no cells at all, not even the time.
    if (r.size() < 64)
        return {};
    const quint8 type = r[4];
    // The serial packet's hex stops at byte 9 because its kind text covers only bytes 6..9.
    std::vector<Cell> cells{
        {0, TimeStampText(Be32(r, 0))},
        {1, QString::number(r[12])},
        {2, HexBytes(r, 4, type == SerialPacket ? 9 : 11)},
    };
    const auto kind = [&](const char *name, const QString &text) {
        cells.push_back({3, QString::fromLatin1(name)});
        cells.push_back({4, text});
    };
    if (type == SerialPacket) {
        kind("W5S", QStringLiteral("Ser.# ") + HexBytes(r, 6, 9));
    } else if ((type & 0x01) == 0) {
        // The kind bit is bit 0 of the word: the rest counts thousandths.
        kind("W5D", EnergyText(Le(r, 4, 2) >> 1));
    } else if (type == 0x61) {
        kind("W5M", EnergyText(Le(r, 5, 4)) + QStringLiteral("UL total = ") + QString::number(Le(r, 9, 2)));
    } else if (type == 0x73) {
        // The top five bits of the 32-bit word are masked off before it is read as thousandths.
        kind("W5W", EnergyText(Le(r, 5, 4) & 0x07FFFFFF) + VoltageText(r[11]));
    } else if (type == 0x51) {
        kind("W5A", FlagText(r[9]) + EnergyText(Le(r, 5, 4)) + QStringLiteral("T = ") + QString::number(r[10])
                        + QStringLiteral(" C; ") + VoltageText(r[11]));
    }
    return cells;
}

} // namespace archive
