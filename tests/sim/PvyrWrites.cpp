#include "SimHandlers.h"

namespace sim {

void AddSettingsWrites(PvyrTable &table)
{
    table[0x2B] = {AcceptWrite, true, LengthIs(16)};
}

void AddRadioWrites(PvyrTable &table)
{
    table[0x34] = {AcceptWrite, true, LengthIs(9)};
    table[0x38] = {AcceptWrite, true, LengthIs(10)};
    table[0x39] = {AcceptWrite, true, LengthIs(19)};
    table[0x35] = {AcceptWrite, true, LengthIs(45)};
    table[0x31] = {AcceptWrite, true, LengthIs(41)};
    table[0x32] = {AcceptWrite, true, LengthIs(18)};
}

} // namespace sim
