/*
 * Builds the derived answers and default contents of a simulated meter: the serial coding and
 * identification payload, the radio setting groups and their command lookup, factory calibration
 * defaults and the per-family starting state.
 */
#include "MeterState.h"

#include <algorithm>
#include <iterator>

namespace sim {

std::uint32_t Identity::SerialWord() const
{
    if (serialWord) return *serialWord;
    // An explicit serialWord wins; otherwise Mc firmware up to 0x503 answers the binary number,
    // and every other meter answers BCD digits, so 12345678 becomes 0x12345678 and only the low
    // eight decimal digits survive.
    if (family == Family::Mc && fwVersion <= 0x503) return serial;
    std::uint32_t bcd = 0;
    std::uint32_t v = serial;
    for (int i = 0; i < 8; ++i, v /= 10) bcd |= (v % 10) << (4 * i);
    return bcd;
}

bool Identity::Newer() const { return family == Family::Us || fwVersion > 0x799; }

bool Identity::ModbusModule() const
{
    // The byte is read as two BCD digits: the default 0x10 gives 10, not a Modbus module, while
    // 0x16 gives 16.
    const int code = (board[1] >> 4) * 10 + (board[1] & 0x0F);
    const bool modbus = code == 16 || code == 18 || code == 20 || code == 22;
    return modbus || (family == Family::Us && (code == 46 || code == 48));
}

Bytes Identity::Payload() const
{
    auto letter = [&](std::size_t i) -> unsigned {
        return i < manufacturer.size() ? static_cast<unsigned>(manufacturer[i] - 64) & 31 : 0;
    };
    // Five bits a letter with A as 1: "ZKP" gives 26, 11, 16, packed to 0x6970; missing letters
    // count as 0.
    const unsigned man = letter(0) << 10 | letter(1) << 5 | letter(2);
    const std::uint32_t sn = SerialWord();
    const std::uint8_t fields[] = {
        static_cast<std::uint8_t>(typeWord >> 8), static_cast<std::uint8_t>(typeWord),
        version1, version2,
        static_cast<std::uint8_t>(fwVersion >> 8), static_cast<std::uint8_t>(fwVersion),
        static_cast<std::uint8_t>(letters[0]), static_cast<std::uint8_t>(letters[1]),
        static_cast<std::uint8_t>(sn >> 24), static_cast<std::uint8_t>(sn >> 16),
        static_cast<std::uint8_t>(sn >> 8), static_cast<std::uint8_t>(sn),
        static_cast<std::uint8_t>(man >> 8), static_cast<std::uint8_t>(man),
        deviceType, dn, suffix1, suffix2,
        date[0], date[1], date[2], date[3],
        time[0], time[1], time[2],
        board[0], board[1], board[2], board[3], board[4], board[5], board[6], board[7],
        qn, model,
    };
    // The payload lies between the four head bytes and the CRC: fields past it are cut, a
    // longer answer is filled with zeros.
    Bytes p(length > 5 ? length - 5 : 0, 0);
    // The default length 40 leaves exactly the 35 field bytes; a length of 5 or less gives an
    // empty payload.
    std::copy_n(std::begin(fields), std::min(p.size(), std::size(fields)), p.begin());
    return p;
}

Reads::Reads()
{
    for (std::uint8_t c : {0x02, 0x1C, 0x05, 0x0B, 0x04})
        payloads[c] = Bytes(64, 0);
}

Radio::Radio() : nbfiIds{0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xAB, 0xCD}, loraIds{0x0A, 0x1B, 0x2C, 0x3D, 0x40, 0x00, 0x00, 0x01,
                                                                         0x0A, 0x1B, 0x2C, 0x3D, 0x4F, 0x01, 0x00, 0x01}
{
    // The identifiers group ends up 40 bytes long: eight fixed bytes and a 32-byte key.
    for (int i = 0; i < 32; ++i) nbfiIds.push_back(static_cast<std::uint8_t>(i));
    for (int i = 0; i < 16; ++i) loraIds.push_back(static_cast<std::uint8_t>(i * 0x11));
    for (std::uint8_t b : {0x01, 0x02, 0x03, 0x04}) loraIds.push_back(b);
}

Bytes *Radio::Group(std::uint8_t command)
{
    // Clearing 0x20 maps a write onto its read's group, so 0x35 reaches the same bytes as 0x15.
    switch (command & ~0x20) {
    case 0x14: return &nbfiProtocol;
    case 0x15: return &nbfiIds;
    case 0x18: return &nbfiRadio;
    case 0x19: return &nbfiStack;
    case 0x11: return &loraIds;
    case 0x12: return &loraParams;
    default: return nullptr;
    }
}

Factory::Factory()
{
    // Bytes 0x14 0x21 make 5153 hundredths; the calibration bytes 0x0F4240 make 1000000.
    for (int at : {18, 20}) measured[at] = 0x14, measured[at + 1] = 0x21;   // 51.53
    for (int at : {22, 26}) calibration[at + 1] = 0x0F, calibration[at + 2] = 0x42, calibration[at + 3] = 0x40;
}

MeterState MeterState::Of(Family family)
{
    MeterState s;
    s.identity.family = family;
    // Only the Us family changes the type word; Mc keeps 0x1010.
    if (family == Family::Us) s.identity.typeWord = 0x2010;
    return s;
}

} // namespace sim
