// Function 0x42 by serial number: FD 42, the four serial bytes, 00 00, register, value, CRC.
// The meter takes only its address register 0x0300, without a password session, and answers
// with the request's own bytes; from the next request on it listens at the new address.
#include "SimHandlers.h"

namespace sim {

namespace {
constexpr std::uint16_t kAddressRegister = 0x0300;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;
} // namespace

Reply WriteRegisterBySerial(MeterState &state, const modbus::Request &r)
{
    if (r.data.size() != 10) return modbus::Exception(r, kIllegalValue);
    const std::uint16_t reg = static_cast<std::uint16_t>(r.data[6] << 8 | r.data[7]);
    const std::uint16_t value = static_cast<std::uint16_t>(r.data[8] << 8 | r.data[9]);
    if (reg != kAddressRegister) return modbus::Exception(r, kIllegalAddress);
    state.modbus.writes.push_back({reg, {value}});
    state.modbus.held[reg] = value;
    state.address = static_cast<std::uint8_t>(value);
    return modbus::Frame(r.address, r.function, r.data);
}

} // namespace sim
