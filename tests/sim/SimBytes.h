// Byte strings of the simulated meter: frames in tests are written as hex text.
//
//   Bytes               the bytes of one frame or answer
//   Hex("5A 00 05")     bytes from hex text; blanks are ignored, anything else that is not a
//                       hex digit pair throws std::invalid_argument
//   HexText(bytes)      upper-case hex with one blank between bytes ("5A 00 05")
//   Join(head, tail)    head followed by tail
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(std::string_view text);
std::string HexText(std::span<const std::uint8_t> bytes);
Bytes Join(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail);
Bytes Join(std::initializer_list<std::uint8_t> head, std::span<const std::uint8_t> tail);

} // namespace sim
