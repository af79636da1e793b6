// The proprietary frame as bytes: the two checksums of the exchange, the answer check and the
// frame builder. Pure functions over byte ranges, no window code; the main window applies
// them to its frame buffer.
// Frame: 5A, address, total length L (5 without data), command, data (most significant byte
// first), CRC-8 over the address to the last data byte. An answer carries command + 0x80.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace pvyr {

constexpr std::uint8_t StartByte = 0x5A;
constexpr int MinFrameLength = 5;

// The bits of b in reverse order.
std::uint8_t Reverse8(std::uint8_t b);

// CRC-8/MAXIM (polynomial 0x31 reflected, initial 0, no final XOR); 0 over no bytes.
// A message followed by its own checksum checks to 0.
std::uint8_t Crc8(std::span<const std::uint8_t> bytes);

// CRC-16/MODBUS (polynomial 0xA001, initial 0xFFFF); 0xFFFF over no bytes.
std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes);

enum class Check { Incomplete, Valid, BadSync, BadChecksum, WrongCode, Short };

// Judges the answer held in held[0 .. held.size()-1] to a request of command expectedCmd.
// capacity is the size of the receive buffer: a full buffer ends an incomplete answer.
// An answer is complete once it holds as many bytes as its length byte says; a length below
// the shortest frame is a checksum error, since no checksum could be in it.
// The checks run in order: start byte, checksum, answer code, and last a length byte below
// minLength (the length its decoder reads, AnswerLength.h; 0 for none) is Short.
Check CheckAnswer(std::span<const std::uint8_t> held, std::size_t capacity, int expectedCmd,
                  std::size_t minLength = 0);

// True once held has all the bytes its length byte asks for (or fills the buffer).
bool IsComplete(std::span<const std::uint8_t> held, std::size_t capacity);

// Writes a whole frame into out and returns its length, or 0 when it does not fit in out or
// in the length byte.
std::size_t BuildFrame(std::span<std::uint8_t> out, std::uint8_t address, std::uint8_t cmd,
                       std::span<const std::uint8_t> data);

// The identification request, the probe of the port search: 5A addr 05 01 crc.
std::size_t BuildProbe(std::span<std::uint8_t> out, std::uint8_t address);

} // namespace pvyr
