// Any answer to the interface-module read: the record decodes exactly when its 11 data bytes came
// before the checksum, and written back by either module's rule it gives the bytes it was read
// from, but for the codes no list item has, the reserved bytes and the flow bits never read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Exchange.h"
#include "FuzzCheck.h"
#include "InterfaceRecord.h"

using namespace pvyr;

namespace {

using Bytes = std::vector<std::uint8_t>;

QByteArray Shown(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); }

// The record as a write takes it back through the module's own window.
Bytes Expected(Bytes r, bool modbus)
{
    const int baud = r[1];
    if (modbus)
        r[1] = baud <= 3 ? std::uint8_t(baud) : 3;
    else
        r[1] = baud >= 0xBA && baud <= 0xBD ? std::uint8_t(baud) : 0xBB;
    r[2] &= 0x3F;
    r[4] = 0;
    r[5] &= 0x55;   // inputs 1 to 4 of the Us family; their flows are never read
    r[8] = 0xFF;
    if (r[9] != 2 && r[9] != 3)
        r[9] = 0;
    if (r[10] != 1 && r[10] != 2)
        r[10] = 1;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ident::IdentAnswer a(data, int(std::min<size_t>(size, 4096)));
    const auto record = DecodeExtInterface(a);
    FUZZ_CHECK(record.has_value() == a.Has(4, 11), "record presence");
    if (!record)
        return 0;
    const Bytes read(data + 4, data + 15);
    for (const bool modbus : {false, true}) {
        const Meter meter{FamilyUs, 0x111, modbus ? 0x2E : 0x2C};
        const Bytes written = WriteExtInterface(*record, meter, LineRule::ByModule).data;
        const Bytes expected = Expected(read, modbus);
        FUZZ_CHECK(written == expected, "wrote " + Escaped(Shown(written)) + " for " + Escaped(Shown(expected)));
    }
    return 0;
}
