// The interface module in the proprietary protocol: 0x1B answers the 11-byte settings record,
// 0x2B replaces it; older meters take the write only in a password session, newer ones directly.
// The record shares its address and line with what the other protocols reach (MeterState.h).
#include "SimHandlers.h"

namespace sim {

namespace {

enum Byte : std::size_t { kAddress = 0, kBaud = 1, kValues2 = 2, kValues1 = 3, kInputs = 5, kInput1 = 6, kInput2 = 7,
                          kParity = 9, kStopBits = 10, kRecordSize = 11 };

// What the register image shows before any write: 9600 Bd, no parity, one stop bit.
constexpr std::uint16_t kModbusBaud = 3, kModbusFormat = 0x0001;

std::uint16_t Register(const MeterState &s, std::uint16_t reg, std::uint16_t otherwise)
{
    const auto it = s.modbus.held.find(reg);
    return it == s.modbus.held.end() ? otherwise : it->second;
}

Bytes RecordOf(const MeterState &s)
{
    Bytes r = s.interfaceModule.record;
    if (r.size() != kRecordSize) r = Hex("00 BB 3F FF 00 05 00 00 FF 00 01");
    r[kAddress] = s.address;
    if (s.identity.ModbusModule()) {
        r[kBaud] = static_cast<std::uint8_t>(Register(s, 0x0301, kModbusBaud));
        const std::uint16_t format = Register(s, 0x0302, kModbusFormat);
        r[kParity] = static_cast<std::uint8_t>(format >> 8);
        r[kStopBits] = static_cast<std::uint8_t>(format);
    } else {
        // The M-Bus value list is the record's bits: byte 3, byte 2, the low half of byte 5.
        const std::uint32_t list = s.mbus.paramList;
        r[kBaud] = s.mbus.baudCode;
        r[kValues1] = static_cast<std::uint8_t>(list);
        r[kValues2] = static_cast<std::uint8_t>((r[kValues2] & 0xC0) | ((list >> 8) & 0x3F));
        r[kInputs] = static_cast<std::uint8_t>((r[kInputs] & 0xF0) | ((list >> 16) & 0x0F));
        r[kInput1] = s.mbus.inputAddress[0];
        r[kInput2] = s.mbus.inputAddress[1];
    }
    return r;
}

void Store(MeterState &s, const Bytes &r)
{
    s.interfaceModule.record = r;
    s.address = r[kAddress];
    if (s.identity.ModbusModule()) {
        s.modbus.held[0x0301] = r[kBaud];
        s.modbus.held[0x0302] = static_cast<std::uint16_t>(r[kParity] << 8 | r[kStopBits]);
    } else {
        s.mbus.baudCode = r[kBaud];
        s.mbus.paramList = r[kValues1] | (r[kValues2] & 0x3Fu) << 8 | (r[kInputs] & 0x0Fu) << 16;
        s.mbus.inputAddress = {r[kInput1], r[kInput2]};
    }
}

Reply ReadInterface(MeterState &s, const pvyr::Request &r) { return pvyr::Answer(r, RecordOf(s)); }

Reply WriteInterface(MeterState &s, const pvyr::Request &r)
{
    if (!s.identity.Newer() && !s.session.open) return pvyr::Status(r, pvyr::kNoSession);
    Store(s, r.data);
    return AcceptWrite(s, r);
}

} // namespace

void AddInterfaceModule(PvyrTable &table)
{
    table[0x1B] = {ReadInterface, false, LengthIs(5)};
    table[0x2B] = {WriteInterface, false, LengthIs(5 + kRecordSize)};
}

} // namespace sim
