/*
 * Decodes the radio modules' read answers into the same input structs that the matching write
 * builders take, so values read from a meter can be shown and written back. Each decoder first
 * requires its whole data group, a fixed count of bytes from answer byte 4, and gives none
 * otherwise. Wire codes are turned back into list indices with ItemOf or Item, where -1 marks a
 * value with no list item. Numbers and identifier texts are taken as they arrive.
 */
#include "RadioAnswers.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace pvyr {

namespace {

constexpr int DataStart = 4;   // data byte n is answer byte 4 + n

// The answer's data bytes of a group of the given size, when all of them came.
class Group {
public:
    // Whole is fixed at construction. Byte and Long dereference the answer's optional without
    // checking, so they are read only after Whole held, as each decoder does.
    Group(const ident::IdentAnswer &a, int size) : a_(a), whole_(a.Has(DataStart, size)) {}
    bool Whole() const { return whole_; }
    int Byte(int n) const { return *a_.Byte(DataStart + n); }
    bool Bit(int n, int mask) const { return (Byte(n) & mask) != 0; }
    qint64 Long(int n) const { return *a_.Long(DataStart + n); }
    QString Hex(int first, int count) const
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += ident::Hex2(quint8(Byte(first + i)));
        return text;
    }

private:
    const ident::IdentAnswer &a_;
    bool whole_;
};

// The item whose code it is, -1 for a code of no item.
template <std::size_t N>
int ItemOf(int code, const int (&codes)[N])
{
    // The first matching entry wins. For example, 0x32 among the uplink codes gives 14, and 0x22
    // gives -1.
    const auto at = std::find(std::begin(codes), std::end(codes), code);
    return at == std::end(codes) ? -1 : int(at - std::begin(codes));
}

// An index sent as it is, -1 beyond the list's items.
int Item(int index, int count) { return index < count ? index : -1; }

} // namespace

std::optional<NBFiDataProtocolInput> DecodeNBFiDataProtocol(const ident::IdentAnswer &a)
{
    const Group g(a, 4);
    if (!g.Whole())
        return std::nullopt;
    // The interval is rebuilt high byte first from data bytes 2 and 3, the reverse of Put16.
    return NBFiDataProtocolInput{g.Bit(0, 0x80), g.Bit(0, 0x01), g.Bit(0, 0x02), g.Bit(0, 0x04),
                                 g.Bit(1, 0x80), g.Bit(1, 0x01), g.Bit(1, 0x02), g.Bit(1, 0x04),
                                 g.Bit(1, 0x08), g.Bit(1, 0x10), g.Bit(1, 0x20), g.Byte(2) << 8 | g.Byte(3)};
}

std::optional<NBFiRadioInput> DecodeNBFiRadio(const ident::IdentAnswer &a)
{
    const Group g(a, 5);
    if (!g.Whole())
        return std::nullopt;
    // A band byte of 21 or more gives -1, since NBFiBandCount is 21.
    return NBFiRadioInput{ItemOf(g.Byte(0), NBFiUplinkCodes), ItemOf(g.Byte(1), NBFiDownlinkCodes),
                          Item(g.Byte(2), NBFiBandCount), g.Byte(3), g.Byte(4)};
}

std::optional<NBFiStackInput> DecodeNBFiStack(const ident::IdentAnswer &a)
{
    const Group g(a, 14);
    if (!g.Whole())
        return std::nullopt;
    // The two intervals come from data offsets 6 and 10, which end the 14-byte group.
    return NBFiStackInput{Item(g.Byte(0), NBFiModeCount), Item(g.Byte(1), NBFiHandshakeCount),
                          ItemOf(g.Byte(2), NBFiAckCodes), g.Byte(3), g.Byte(4), g.Byte(5), g.Long(6), g.Long(10)};
}

std::optional<NBFiIdsInput> DecodeNBFiIds(const ident::IdentAnswer &a)
{
    const Group g(a, 40);
    if (!g.Whole())
        return std::nullopt;
    // Offsets 0 and 4 hold the zero bytes of the write and are skipped.
    return NBFiIdsInput{g.Hex(1, 3), g.Hex(5, 3), g.Hex(8, 32)};
}

std::optional<LoRaWANIdsInput> DecodeLoRaWANIds(const ident::IdentAnswer &a)
{
    const Group g(a, 36);
    if (!g.Whole())
        return std::nullopt;
    return LoRaWANIdsInput{g.Hex(0, 8), g.Hex(8, 8), g.Hex(16, 16), g.Hex(32, 4)};
}

std::optional<LoRaWANParamsInput> DecodeLoRaWANParams(const ident::IdentAnswer &a, bool minutePeriods)
{
    const Group g(a, 13);
    if (!g.Whole())
        return std::nullopt;
    const int code = g.Byte(9);
    int period = -1;
    // Codes 3 to 6 give items 0 to 3, any code above 6 gives 3, and a code below 3 gives -1.
    if (code >= 3)
        period = code <= 6 ? code - 3 : 3;
    // With the minute list, codes 0x10 to 0x12 give items 4 to 6. For example, 0x11 gives 5 here
    // but 3 without the list.
    if (minutePeriods && code >= 0x10 && code <= 0x12)
        period = code - 0x10 + 4;
    return LoRaWANParamsInput{Item(g.Byte(1), LoRaWANModeCount),    Item(g.Byte(4), LoRaWANTxPowerCount),
                              Item(g.Byte(5), LoRaWANDataRateCount), Item(g.Byte(6), LoRaWANConfirmCount),
                              g.Byte(7),
                              g.Byte(8),
                              period,
                              minutePeriods,
                              Item(g.Byte(10), LoRaWANPacketPolicyCount),
                              Item(g.Byte(11), LoRaWANPacketPolicyCount),
                              Item(g.Byte(12), LoRaWANPacketFormatCount)};
}

} // namespace pvyr
