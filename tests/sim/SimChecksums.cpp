/*
 * Computes the three line checksums bit by bit, without tables: a reflected CRC-8 starting from 0,
 * a reflected CRC-16 starting from 0xFFFF, and a byte sum.
 */
#include "SimChecksums.h"

namespace sim {

std::uint8_t Crc8(std::span<const std::uint8_t> bytes)
{
    // The reflected form: shifting right with the reversed polynomial 0x8C needs no bit reversal.
    std::uint8_t crc = 0;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
    }
    return crc;
}

std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint8_t MBusSum(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    // The cast keeps the sum modulo 256; for example, 0xFF plus 0x02 gives 0x01.
    return static_cast<std::uint8_t>(sum);
}

} // namespace sim
