#include "SimHandlers.h"

namespace sim {

void AddRadio(PvyrTable &table)
{
    // Each read answers its group; the group's write (the read's code + 0x20) replaces it.
    for (const std::uint8_t read : {0x14, 0x15, 0x18, 0x19, 0x11, 0x12}) {
        table[read] = {[](MeterState &s, const pvyr::Request &r) -> Reply {
            return pvyr::Answer(r, *s.radio.Group(r.command));
        }, false, LengthIs(5)};
        const std::size_t writeLength = Radio{}.Group(read)->size() + 5;
        table[static_cast<std::uint8_t>(read + 0x20)] = {[](MeterState &s, const pvyr::Request &r) -> Reply {
            *s.radio.Group(r.command) = r.data;
            return AcceptWrite(s, r);
        }, true, LengthIs(writeLength)};
    }
}

} // namespace sim
