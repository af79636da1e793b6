#include "PvyrFrame.h"

namespace pvyr {

std::uint8_t Reverse8(std::uint8_t b)
{
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= std::uint8_t(0x80u >> i);
    return r;
}

// Computed MSB-first on reversed bytes and reversed at the end, as the meter does; this is
// the reflected CRC-8/MAXIM.
std::uint8_t Crc8(std::span<const std::uint8_t> bytes)
{
    std::uint8_t r = 0;
    for (std::uint8_t byte : bytes) {
        r ^= Reverse8(byte);
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80) ? std::uint8_t((r << 1) ^ 0x31) : std::uint8_t(r << 1);
    }
    return Reverse8(r);
}

std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes)
{
    std::uint16_t r = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        r ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? std::uint16_t((r >> 1) ^ 0xA001) : std::uint16_t(r >> 1);
    }
    return r;
}

bool IsComplete(std::span<const std::uint8_t> held, std::size_t capacity)
{
    if (held.size() >= capacity)
        return true;
    return held.size() >= 3 && held.size() >= held[2];
}

Check CheckAnswer(std::span<const std::uint8_t> held, std::size_t capacity, int expectedCmd, std::size_t minLength)
{
    if (!IsComplete(held, capacity))
        return Check::Incomplete;
    if (held[0] != StartByte)
        return Check::BadSync;
    const std::size_t length = held.size() >= 3 ? held[2] : 0;
    // A full buffer without its length reached is cut, and a length below the shortest frame
    // leaves no room for a checksum: both are judged by the checksum they cannot pass.
    if (length < MinFrameLength || length > held.size())
        return Check::BadChecksum;
    if (Crc8(held.subspan(1, length - 1)) != 0)
        return Check::BadChecksum;
    if (held[3] != std::uint8_t(expectedCmd + 0x80))
        return Check::WrongCode;
    if (length < minLength)
        return Check::Short;
    return Check::Valid;
}

std::size_t BuildFrame(std::span<std::uint8_t> out, std::uint8_t address, std::uint8_t cmd,
                       std::span<const std::uint8_t> data)
{
    const std::size_t length = MinFrameLength + data.size();
    if (length > 255 || length > out.size())
        return 0;
    out[0] = StartByte;
    out[1] = address;
    out[2] = std::uint8_t(length);
    out[3] = cmd;
    for (std::size_t i = 0; i < data.size(); ++i)
        out[4 + i] = data[i];
    out[length - 1] = Crc8(out.subspan(1, length - 2));
    return length;
}

std::size_t BuildProbe(std::span<std::uint8_t> out, std::uint8_t address)
{
    return BuildFrame(out, address, 0x01, {});
}

} // namespace pvyr
