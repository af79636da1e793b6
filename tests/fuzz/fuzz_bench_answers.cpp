// Adapter and eFuse answers of any length and content: the decoders read nothing beyond the
// bytes the answer's length byte covers or beyond those received, so bytes there change no
// decoded value. The pulse check's interface reply: a valid one is exactly the answer's size
// after any echo.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QStringList>

#include "BenchRequests.h"
#include "FuzzCheck.h"
#include "InterfacePoll.h"

namespace {

QStringList Decoded(const std::vector<std::uint8_t> &a)
{
    QStringList out;
    if (const auto m = bench::DecodeAdapterMode(a))
        out << QStringLiteral("mode %1 %2 %3").arg(m->commandMode).arg(m->pulsesMode).arg(m->pulseValueCode);
    if (const auto p = bench::DecodeMeterPulses(a))
        out << QStringLiteral("meter %1 %2").arg(p->count).arg(p->volumeMicrolitres);
    if (const auto r = bench::DecodeRefPulses(a))
        out << QStringLiteral("ref %1 %2").arg(r->meter1).arg(r->meter2);
    out << bench::EFuseResultText(a).value_or(QStringLiteral("<none>"));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    const mb::PollCheck poll = mb::CheckInterfacePoll(bytes);
    FUZZ_CHECK(poll.kind != mb::PollCheck::Valid || size == poll.echo + 37, "a valid poll answer of another size");
    FUZZ_CHECK(poll.echo + poll.count == size, "the echo and the answer are not what was held");
    const QStringList first = Decoded(bytes);
    if (bytes.size() < 3)
        return 0;
    // From the checksum on (length byte - 1) nothing is read.
    const std::size_t end = std::min<std::size_t>(bytes.size(), bytes[2] > 0 ? bytes[2] - 1u : 0u);
    for (std::size_t i = std::max<std::size_t>(end, 3); i < bytes.size(); ++i)
        bytes[i] ^= 0xA5;
    FUZZ_CHECK(Decoded(bytes) == first, "bytes after the fields changed a decoded value");
    return 0;
}
