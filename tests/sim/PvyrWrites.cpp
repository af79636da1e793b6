/*
 * Registers 0x2B as a session-only, 16-byte write handled by AcceptWrite alone.
 */
#include "SimHandlers.h"

namespace sim {

void AddSettingsWrites(PvyrTable &table)
{
    table[0x2B] = {AcceptWrite, true, LengthIs(16)};
}

} // namespace sim
