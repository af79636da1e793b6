#include "SimHandlers.h"

namespace sim {

namespace {

constexpr std::uint8_t kSerialAddress = 0xFD;
constexpr std::uint8_t kTestAddress = 0xFE;
constexpr std::uint8_t kBroadcastAddress = 0xFF;

// The table's handler of the request's function and first register; none: exception 2 for the
// register functions, 1 for any other.
Reply Run(MeterState &state, const ModbusTable &table, const modbus::Request &r)
{
    const unsigned first = r.data.size() >= 2 ? (r.data[0] << 8 | r.data[1]) : 0x10000;
    for (const ModbusBlock &b : table) {
        if (b.function == r.function && first >= b.first && first < unsigned(b.first) + b.count)
            return b.handle(state, r);
    }
    return modbus::Exception(r, r.function == 0x03 || r.function == 0x10 ? 0x02 : 0x01);
}

// The four serial bytes the meter answers to: its factory number's digits, low word first.
Bytes SerialBytes(const MeterState &s)
{
    const std::uint32_t n = s.identity.SerialWord();
    return {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 24),
            static_cast<std::uint8_t>(n >> 16)};
}

// 0x41 reads and 0x43 writes by serial number: the body of 0x03 or 0x10 after the address part,
// answered in the same form. The count byte of a read covers the six bytes after the function.
Reply BySerial(MeterState &state, const ModbusTable &table, const modbus::Request &r)
{
    if (r.function != 0x41 && r.function != 0x42 && r.function != 0x43) return std::nullopt;
    const Bytes serial = SerialBytes(state);
    if (r.data.size() < 6 || !std::equal(serial.begin(), serial.end(), r.data.begin())) return std::nullopt;
    if (r.function == 0x42) return WriteRegisterBySerial(state, r);
    modbus::Request inner;
    inner.address = state.address;
    inner.function = r.function == 0x41 ? 0x03 : 0x10;
    inner.data.assign(r.data.begin() + 6, r.data.end());
    const Reply plain = Run(state, table, inner);
    if (!plain || plain->size() < 5) return std::nullopt;
    const std::uint8_t function = (*plain)[1] & 0x80 ? static_cast<std::uint8_t>(r.function | 0x80) : r.function;
    if (function & 0x80) {
        const std::uint8_t code[] = {(*plain)[2]};
        return modbus::Frame(kSerialAddress, function, code);
    }
    Bytes body = Join(serial, Bytes{0x00, 0x00});
    if (r.function == 0x41) {
        const std::size_t data = plain->size() - 5;
        body.push_back(static_cast<std::uint8_t>(6 + data));
        body.insert(body.end(), plain->begin() + 3, plain->end() - 2);
    } else {
        body.insert(body.end(), plain->begin() + 2, plain->end() - 2);
    }
    return modbus::Frame(kSerialAddress, function, body);
}

} // namespace

Reply AnswerModbusRequest(MeterState &state, const ModbusTable &table, const modbus::Request &r)
{
    if (r.address == kSerialAddress) return BySerial(state, table, r);
    // The meter's broadcast address is 255 only; 0 is no address of it.
    const bool broadcast = r.address == kBroadcastAddress;
    if (r.address != state.address && r.address != kTestAddress && !broadcast) return std::nullopt;
    Reply reply = Run(state, table, r);
    if (broadcast) return std::nullopt;   // carried out, never answered
    return reply;
}

} // namespace sim
