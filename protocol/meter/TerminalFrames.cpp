/*
 * Builds the bytes the terminal writes: an AT command with CR, or a hex-typed frame with the
 * checksum of the chosen protocol appended.
 */
#include "TerminalFrames.h"

#include "PvyrFrame.h"
#include "ValueFormat.h"

namespace terminal {

namespace {

constexpr quint8 MBusStop = 0x16;
constexpr int MBusShortTyped = 3;
constexpr quint8 ModbusReadFunction = 0x03;

QString Hex2(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

std::optional<Bytes> AtCommand(const QString &text)
{
    const bool escape = text.startsWith(u'+');
    // The CR counts toward the limit, so a command of exactly FrameLimit characters fits only as
    // an escape.
    if (text.size() + (escape ? 0 : 1) > FrameLimit)
        return std::nullopt;
    const QByteArray chars = text.toLatin1();
    Bytes bytes(chars.begin(), chars.end());
    if (!escape)
        bytes.push_back(0x0D);
    return bytes;
}

std::optional<TypedFrame> FrameFromHex(const QString &text, Framing framing)
{
    // Two characters make one byte, so an odd final character is dropped before the length check.
    const qsizetype n = text.size() / 2;
    const qsizetype appended = framing == Framing::Pvyr ? 0 : 2;
    // The appended checksum bytes are counted before anything is built.
    if (n + appended > FrameLimit)
        return std::nullopt;
    TypedFrame f;
    f.bytes.reserve(std::size_t(n + appended));
    for (qsizetype i = 0; i < n; ++i)
        f.bytes.push_back(quint8(HexByteToInt(text.mid(2 * i, 2))));
    switch (framing) {
    case Framing::Pvyr:
        break;
    case Framing::MBus: {
        if (n < MBusShortTyped)
            return std::nullopt;
        quint8 sum = 0;
        // A short frame sums C and A, a long one C to its last byte.
        for (qsizetype i = n == MBusShortTyped ? 1 : 4; i < n; ++i)
            sum = quint8(sum + f.bytes[std::size_t(i)]);
        f.bytes.push_back(sum);
        f.bytes.push_back(MBusStop);
        f.appended = Hex2(sum) + Hex2(MBusStop);
        break;
    }
    case Framing::Modbus: {
        const quint16 crc = pvyr::Crc16Modbus(f.bytes);
        f.bytes.push_back(quint8(crc & 0xFF));
        f.bytes.push_back(quint8(crc >> 8));
        f.appended = Hex2(quint8(crc & 0xFF)) + Hex2(quint8(crc >> 8));
        // Eight bytes means six were typed plus the CRC. For 01 03 10 00 00 10 this gives
        // readFirst 0x1000 and readRegisters 16.
        if (f.bytes.size() >= 8 && f.bytes[1] == ModbusReadFunction) {
            f.readFirst = f.bytes[2] << 8 | f.bytes[3];
            f.readRegisters = f.bytes[4] << 8 | f.bytes[5];
        }
        break;
    }
    }
    return f;
}

} // namespace terminal
