// The meter's own checksums, written from the meter's side of each protocol.
//
//   Crc8(bytes)         CRC-8 of proprietary frames: polynomial 0x31 reflected, initial 0, no
//                       final XOR (catalogue name CRC-8/MAXIM; check value 0xA1). A frame
//                       followed by its own CRC gives 0.
//   Crc16Modbus(bytes)  CRC-16/MODBUS (check value 0x4B37); sent low byte first.
//   MBusSum(bytes)      the M-Bus checksum: arithmetic sum modulo 256.
#pragma once
#include <cstdint>
#include <span>

namespace sim {

std::uint8_t Crc8(std::span<const std::uint8_t> bytes);
std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes);
std::uint8_t MBusSum(std::span<const std::uint8_t> bytes);

} // namespace sim
