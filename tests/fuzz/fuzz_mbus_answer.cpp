// M-Bus answers of any length and content, as raw bytes or as the hexadecimal tokens of the
// telegram files that seed it: the long-frame check and the record walk never read past the
// bytes held, a frame is taken only when its records walk to the checksum byte or stop at
// manufacturer data, every record moves forward within the frame, and bytes after the stop byte
// change nothing; the address a request's answer comes from is read within its bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "../support/HexTokens.h"
#include "FuzzCheck.h"
#include "MBusRecords.h"

namespace {

struct Walk {
    bool clean = false;
    std::vector<mbus::Record> records;
};

Walk WalkRecords(const std::vector<quint8> &bytes, int first, int end)
{
    Walk w;
    int pos = first;
    while (pos < end) {
        const mbus::Record r = mbus::ParseRecord(bytes, pos, end);
        if (r.kind == mbus::Record::Bad)
            return w;
        if (r.kind == mbus::Record::End) {
            w.clean = true;
            return w;
        }
        FUZZ_CHECK(r.next > pos && r.next <= end, QString("record at %1 moves to %2 of %3").arg(pos).arg(r.next).arg(end));
        FUZZ_CHECK(r.name.size() <= mbus::MaxNameLength, r.name);
        w.records.push_back(r);
        pos = r.next;
    }
    w.clean = pos == end;
    return w;
}

bool Same(const mbus::Record &a, const mbus::Record &b)
{
    return a.kind == b.kind && a.next == b.next && a.dataCode == b.dataCode && a.subUnit == b.subUnit && a.vif == b.vif
           && a.name == b.name && a.value == b.value && a.digits == b.digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto tokens = testsupport::HexTokens(std::string_view(reinterpret_cast<const char *>(data), size));
    // Exactly the bytes held, so a read past them is caught.
    std::vector<quint8> bytes = tokens ? std::vector<quint8>(tokens->begin(), tokens->end())
                                       : std::vector<quint8>(data, data + size);
    const mbus::LongFrame f = mbus::CheckLongFrame(bytes);
    const int n = int(bytes.size());
    // Read as the request sent: its answer comes from a primary address, or from any device.
    if (const std::optional<quint8> asked = mbus::AnsweringAddress(bytes))
        FUZZ_CHECK(*asked <= mbus::MaxPrimaryAddress && n >= 5, QString::number(*asked));
    FUZZ_CHECK(f.start >= 0 && f.start <= n, QString::number(f.start));

    // Any position, any end: nothing is read past the end given.
    for (int pos = 0; pos < n && pos < 64; ++pos) {
        const mbus::Record r = mbus::ParseRecord(bytes, pos, n);
        if (r.kind != mbus::Record::Bad)
            FUZZ_CHECK(r.next > pos && r.next <= n, QString::number(pos));
    }

    if (f.check == mbus::LongCheck::Incomplete)
        return 0;
    const int stop = f.start + f.length + 5;
    FUZZ_CHECK(stop < n, "a complete frame's stop byte lies within the bytes held");
    if (f.check == mbus::LongCheck::Valid) {
        FUZZ_CHECK(f.length >= mbus::MinHeaderLength, QString::number(f.length));
        const Walk walk = WalkRecords(bytes, f.start + mbus::LongRecords, f.ChecksumPos());
        FUZZ_CHECK(walk.clean, "a taken frame's records walk to the checksum byte or to manufacturer data");
    }
    // Bytes after the stop byte belong to nothing.
    if (stop + 1 < n) {
        std::vector<quint8> changed = bytes;
        for (int i = stop + 1; i < n; ++i)
            changed[i] ^= 0x5A;
        const mbus::LongFrame g = mbus::CheckLongFrame(changed);
        FUZZ_CHECK(g.check == f.check && g.start == f.start && g.length == f.length, "trailing bytes changed the check");
        if (f.check == mbus::LongCheck::Valid) {
            const Walk a = WalkRecords(bytes, f.start + mbus::LongRecords, f.ChecksumPos());
            const Walk b = WalkRecords(changed, f.start + mbus::LongRecords, f.ChecksumPos());
            FUZZ_CHECK(a.records.size() == b.records.size(), "trailing bytes changed the records");
            for (std::size_t i = 0; i < a.records.size(); ++i)
                FUZZ_CHECK(Same(a.records[i], b.records[i]), QString::number(i));
        }
    }
    // One byte fewer is never a complete frame at the same place.
    const mbus::LongFrame cut = mbus::CheckLongFrame({bytes.data(), std::size_t(stop)});
    FUZZ_CHECK(cut.check == mbus::LongCheck::Incomplete || cut.start != f.start, "a frame short of its stop byte");
    return 0;
}
