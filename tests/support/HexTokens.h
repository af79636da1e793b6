// Bytes written as hexadecimal tokens separated by white space, as the outside telegram files
// hold them: a token is one or two hex digits, either case ("8" is 0x08). Header only, so the
// fuzz targets use the same reader as the tests.
#pragma once
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace testsupport {

// nullopt when a token is not one or two hex digits, or when there is no token.
inline std::optional<std::vector<std::uint8_t>> HexTokens(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        for (; i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])); ++i, ++digits) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (!std::isxdigit(c) || digits == 2)
                return std::nullopt;
            value = value * 16 + unsigned(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

} // namespace testsupport
