// Identification answers of any length and content: nothing is read past the received bytes or
// from the checksum on, so bytes there (an earlier exchange's) change no field and no text; the
// modification code is a two-digit decimal number or 200.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "IdentAnswer.h"

namespace {

struct Decoded {
    ident::TypeClass type;
    std::optional<QString> version, extended, letters, board;
    std::optional<quint32> serial, plain;
    ident::ModelTexts mc, us;
    qint32 mod = -1;

    bool operator==(const Decoded &o) const
    {
        return type.family == o.type.family && type.model == o.type.model && version == o.version &&
               extended == o.extended && letters == o.letters && board == o.board && serial == o.serial &&
               plain == o.plain && mc.model == o.mc.model && mc.iface == o.mc.iface && us.model == o.us.model &&
               us.iface == o.us.iface && mod == o.mod;
    }
};

Decoded Decode(const std::vector<quint8> &bytes)
{
    const ident::IdentAnswer a(bytes.data(), int(bytes.size()));
    Decoded d;
    d.type = ident::ClassifyType(a);
    d.version = ident::VersionText(a, false, d.type.model);
    d.extended = ident::VersionText(a, true, d.type.model);
    d.letters = ident::ManufacturerLetters(a);
    d.board = ident::BoardNumberText(a);
    d.serial = ident::BcdSerial(a);
    d.plain = a.Long(12);
    if (d.board) {
        d.mod = ident::ModCodeOf(*d.board);
        FUZZ_CHECK(d.mod == 200 || (d.mod >= 0 && d.mod <= 99), QString::number(d.mod));
    }
    const quint16 w = a.Word(4).value_or(0);
    d.mc = ident::McModelTexts(w, d.mod);
    d.us = ident::UsModelTexts(w, d.mod);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Exactly the received bytes, so a read past them is caught.
    std::vector<quint8> bytes(data, data + size);
    const Decoded first = Decode(bytes);
    if (size < 3)
        return 0;
    const std::size_t fieldsEnd = std::min<std::size_t>(size, bytes[2] > 0 ? bytes[2] - 1u : 0u);
    for (std::size_t i = std::max<std::size_t>(fieldsEnd, 3); i < size; ++i)
        bytes[i] ^= 0xA5;
    FUZZ_CHECK(Decode(bytes) == first, "bytes after the fields changed a field");
    return 0;
}
