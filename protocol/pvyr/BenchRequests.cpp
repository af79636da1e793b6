/*
 * Builds the bench adapter's and factory requests and decodes their answers. Every 32-bit value is
 * big-endian on the wire. Each decoder first checks with Holds that both the received bytes and
 * the answer's own length byte reach its last field, since Get32 checks no bounds.
 */
#include "BenchRequests.h"

#include <iterator>

#include "Exchange.h"
#include "ValueFormat.h"

namespace bench {

namespace {

// The codes of the pulse value list, in list order; PulseValueCode and PulseValueItem map between
// item and code.
constexpr std::uint32_t PulseValueCodes[] = {10000, 17020, 33020, 100000};

void Put32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    // 100000 goes out as 00 01 86 A0.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

std::uint32_t Get32(std::span<const std::uint8_t> a, std::size_t at)
{
    return std::uint32_t(a[at]) << 24 | std::uint32_t(a[at + 1]) << 16 | std::uint32_t(a[at + 2]) << 8 | a[at + 3];
}

// The answer was received and its length byte covers frame byte lastByte (and the checksum).
bool Holds(std::span<const std::uint8_t> answer, std::size_t lastByte)
{
    // For DecodeAdapterMode, lastByte 9 needs at least 10 bytes received and a length byte of at
    // least 11.
    return answer.size() > 2 && answer[2] >= lastByte + 2 && answer.size() >= lastByte + 1;
}

} // namespace

std::optional<std::uint32_t> PulseValueCode(int item)
{
    if (item < 0 || item >= int(std::size(PulseValueCodes)))
        return std::nullopt;
    return PulseValueCodes[item];
}

int PulseValueItem(std::uint32_t code)
{
    for (int i = 0; i < int(std::size(PulseValueCodes)); ++i)
        if (PulseValueCodes[i] == code)
            return i;
    return -1;
}

pvyr::Request AdapterWriteMode(bool commandMode, bool pulsesMode, std::uint32_t pulseValueCode)
{
    // The data are the two flags, the four-byte code and two zero bytes, eight in all.
    pvyr::Request r{CmdAdapterWriteMode, {std::uint8_t(commandMode), std::uint8_t(pulsesMode)}};
    Put32(r.data, pulseValueCode);
    r.data.insert(r.data.end(), {0, 0});
    return r;
}

pvyr::Request AdapterClearCounters(bool meterCounter, bool referenceCounters)
{
    return {CmdAdapterClearCounters, {std::uint8_t(meterCounter), std::uint8_t(referenceCounters)}};
}

std::optional<pvyr::Request> AdapterWriteSerial(qint64 serial)
{
    // At most eight decimal digits, which fit in the four bytes.
    if (serial < 0 || serial > 99999999)
        return std::nullopt;
    pvyr::Request r{CmdAdapterWriteSerial, {}};
    Put32(r.data, std::uint32_t(serial));
    return r;
}

std::optional<AdapterMode> DecodeAdapterMode(std::span<const std::uint8_t> a)
{
    if (!Holds(a, 9))
        return std::nullopt;
    // Data start at byte 4: the two flags, then the code in bytes 6-9.
    return AdapterMode{a[4] != 0, a[5] != 0, Get32(a, 6)};
}

std::optional<MeterPulses> DecodeMeterPulses(std::span<const std::uint8_t> a)
{
    if (!Holds(a, 11))
        return std::nullopt;
    // The second count is taken as signed.
    return MeterPulses{Get32(a, 4), std::int32_t(Get32(a, 8))};
}

std::optional<RefPulses> DecodeRefPulses(std::span<const std::uint8_t> a)
{
    if (!Holds(a, 11))
        return std::nullopt;
    return RefPulses{Get32(a, 4), Get32(a, 8)};
}

std::optional<pvyr::Request> EFuseCommand(EFuseOperation operation, const QString &value)
{
    if (operation == EFuseRead) {
        // A read changes nothing in the meter, so its value is taken as the text gives it.
        pvyr::Request r{CmdEFuse, {operation}};
        // Each pair of hex characters gives one byte; a text shorter than eight characters sends
        // four zero bytes.
        for (int i = 0; i < 4; ++i)
            r.data.push_back(value.size() < 8 ? 0 : std::uint8_t(HexByteToInt(value.mid(2 * i, 2))));
        return r;
    }
    if (value.size() != 8)
        return std::nullopt;
    for (QChar c : value)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    pvyr::Request r{CmdEFuse, {operation}};
    // All eight characters were checked as hex digits, so the whole text converts; "0000ABCD" goes
    // out as 00 00 AB CD.
    Put32(r.data, value.toUInt(nullptr, 16));
    return r;
}

std::optional<QString> EFuseResultText(std::span<const std::uint8_t> a)
{
    if (!Holds(a, 4))
        return std::nullopt;
    const std::uint8_t kind = a[4];
    // Bytes 5-8 print as eight uppercase hex digits with leading zeros.
    if (kind >= EFuseRead && kind <= EFuseRestore) {
        if (!Holds(a, 8))
            return std::nullopt;
        return QStringLiteral("%1").arg(Get32(a, 5), 8, 16, QLatin1Char('0')).toUpper();
    }
    if (kind == 7) {
        if (!Holds(a, 5))
            return std::nullopt;
        return QStringLiteral("Error ") + QString::number(a[5]);
    }
    return QStringLiteral("Unknown command");
}

std::optional<pvyr::Request> FlowTestStart(qint64 maxIndex, int periodMs)
{
    if (maxIndex < 0 || maxIndex > 0xFFFF)
        return std::nullopt;
    // Periods are in ticks of 1/32768 s, so 500 ms gives 16384.
    const int ticks = periodMs * 32768 / 1000;
    return pvyr::Request{CmdFlowTest,
                         {0x21, std::uint8_t(maxIndex >> 8), std::uint8_t(maxIndex), std::uint8_t(ticks >> 8),
                          std::uint8_t(ticks)}};
}

pvyr::Request FlowTestStop()
{
    // Stop sends the same five data bytes as start, with zeros after the mode byte.
    return {CmdFlowTest, {0x02, 0, 0, 0, 0}};
}

pvyr::Request WriteServiceBaud(int item)
{
    constexpr std::uint8_t LetterP = 0x50;
    return {CmdWriteServiceBaud, {0x04, LetterP, 0x00, std::uint8_t(pvyr::Selected(item))}};
}

} // namespace bench
