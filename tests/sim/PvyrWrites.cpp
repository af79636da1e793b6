#include "SimHandlers.h"

namespace sim {

namespace {
// The settings write grows with the family and the firmware.
bool DeviceParamsLength(const MeterState &s, std::size_t n)
{
    const std::uint16_t fw = s.identity.fwVersion;
    if (s.identity.family == Family::Us) return n == (fw > 0x305 ? 27u : 26u);
    return n == (fw > 0x1500 ? 27u : fw > 0x509 ? 22u : 21u);
}

bool PulseDevicesLength(const MeterState &s, std::size_t n)
{
    return n == (s.identity.family == Family::Us ? 69u : 37u);
}
} // namespace

void AddSettingsWrites(PvyrTable &table)
{
    // The clock write has an older form of 13 bytes and a direct form of 16.
    table[0x22] = {AcceptWrite, true, [](const MeterState &, std::size_t n) { return n == 13 || n == 16; }};
    table[0x20] = {AcceptWrite, true, DeviceParamsLength};
    table[0x2B] = {AcceptWrite, true, LengthIs(16)};
    table[0x3C] = {AcceptWrite, true, PulseDevicesLength};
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
