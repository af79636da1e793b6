/*
 * Converts between hex text and bytes, and concatenates byte spans. Hex reads digits in pairs and
 * allows blanks only between whole bytes. On a stray character or an unpaired digit it throws
 * std::invalid_argument with the whole text in the message.
 */
#include "SimBytes.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {
int Nibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

Bytes Hex(std::string_view text)
{
    Bytes out;
    // Holds the first digit of an open pair, or -1 when no pair is open.
    int high = -1;
    for (char c : text) {
        if (c == ' ') {
            // A blank inside a pair, as in "5 A", is rejected rather than skipped.
            if (high >= 0) throw std::invalid_argument("odd hex digit in: " + std::string(text));
            continue;
        }
        const int n = Nibble(c);
        if (n < 0) throw std::invalid_argument("not hex: " + std::string(text));
        if (high < 0) {
            high = n;
        } else {
            // For example, '5' then 'A' gives 5*16+10 = 0x5A.
            out.push_back(static_cast<std::uint8_t>(high * 16 + n));
            high = -1;
        }
    }
    // Catches a trailing single digit, as in "5A 0".
    if (high >= 0) throw std::invalid_argument("odd hex digit in: " + std::string(text));
    return out;
}

std::string HexText(std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Two digits and a blank per byte; the last byte has no blank after it, so this reserves one
    // character more than needed.
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes Join(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail)
{
    // Sized once and copied: no growth of a vector built from a brace list (which also keeps
    // GCC's array-bounds check quiet at -O2).
    Bytes out(head.size() + tail.size());
    std::copy(head.begin(), head.end(), out.begin());
    std::copy(tail.begin(), tail.end(), out.begin() + static_cast<std::ptrdiff_t>(head.size()));
    return out;
}

Bytes Join(std::initializer_list<std::uint8_t> head, std::span<const std::uint8_t> tail)
{
    // An initializer list's elements are contiguous, so a span over them can be passed on.
    return Join(std::span<const std::uint8_t>(head.begin(), head.size()), tail);
}

} // namespace sim
