/*
 * Registers command 0x01, which answers the meter identity's payload and needs no session.
 */
#include "SimHandlers.h"

namespace sim {

void AddIdentification(PvyrTable &table)
{
    table[0x01] = {[](MeterState &s, const pvyr::Request &r) -> Reply {
        return pvyr::Answer(r, s.identity.Payload());
    }, false, {}};
}

} // namespace sim
