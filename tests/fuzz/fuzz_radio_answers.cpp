// Any answer to the radio-module reads: a group decodes exactly when all its data bytes came
// before the checksum, and a group whose codes all name items writes back the bytes it was read
// from, but for the bits and bytes the writes fix.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "RadioAnswers.h"

using namespace pvyr;

namespace {

using Bytes = std::vector<std::uint8_t>;

QByteArray Shown(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); }

struct Answer {
    const uint8_t *frame;
    ident::IdentAnswer a;
    Bytes Data(int count) const { return Bytes(frame + 4, frame + 4 + count); }
};

template <typename Decoded>
void CheckPresence(const Answer &x, const std::optional<Decoded> &d, int count)
{
    FUZZ_CHECK(d.has_value() == x.a.Has(4, count), QStringLiteral("group of %1 bytes").arg(count));
}

void CheckWrite(const Bytes &written, const Bytes &expected)
{
    FUZZ_CHECK(written == expected, "wrote " + Escaped(Shown(written)) + " for " + Escaped(Shown(expected)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Answer x{data, ident::IdentAnswer(data, int(std::min<size_t>(size, 4096)))};

    const auto protocol = DecodeNBFiDataProtocol(x.a);
    CheckPresence(x, protocol, 4);
    if (protocol) {
        Bytes expected = x.Data(4);
        expected[0] &= 0x87;
        expected[1] &= 0xBF;
        CheckWrite(WriteNBFiDataProtocol(*protocol).data, expected);
    }

    const auto radio = DecodeNBFiRadio(x.a);
    CheckPresence(x, radio, 5);
    if (radio && radio->uplinkIndex >= 0 && radio->downlinkIndex >= 0 && radio->bandIndex >= 0)
        CheckWrite(WriteNBFiRadio(*radio).data, x.Data(5));

    const auto stack = DecodeNBFiStack(x.a);
    CheckPresence(x, stack, 14);
    if (stack && stack->modeIndex >= 0 && stack->handshakeIndex >= 0 && stack->ackIndex >= 0)
        CheckWrite(WriteNBFiStack(*stack).data, x.Data(14));

    const auto ids = DecodeNBFiIds(x.a);
    CheckPresence(x, ids, 40);
    if (ids) {
        Bytes expected = x.Data(40);
        expected[0] = expected[4] = 0;
        CheckWrite(WriteNBFiIds(*ids).data, expected);
    }

    const auto loraIds = DecodeLoRaWANIds(x.a);
    CheckPresence(x, loraIds, 36);
    if (loraIds)
        CheckWrite(WriteLoRaWANIds(*loraIds).data, x.Data(36));

    for (const bool minutes : {false, true}) {
        const auto params = DecodeLoRaWANParams(x.a, minutes);
        CheckPresence(x, params, 13);
        if (!params || params->sendPeriodIndex < 0)
            continue;
        const auto &p = *params;
        if (p.modeIndex < 0 || p.txPowerIndex < 0 || p.dataRateIndex < 0 || p.confirmIndex < 0 ||
            p.serviceMsgIndex < 0 || p.techMsgIndex < 0 || p.packetFormatIndex < 0)
            continue;
        Bytes expected = x.Data(13);
        expected[0] = 0;
        expected[2] = 1;
        expected[3] = 0x63;
        // A period the list does not hold reads as a day, and is written so.
        const int code = expected[9];
        if (code > 6 && !(minutes && code >= 0x10 && code <= 0x12))
            expected[9] = 6;
        CheckWrite(WriteLoRaWANParams(p).data, expected);
    }
    return 0;
}
