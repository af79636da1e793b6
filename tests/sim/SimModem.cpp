/*
 * Acts as a modem's command and data modes around the line's own framing. Wrap returns a cutter
 * that reads connected_ to choose between CR-ended command lines and the inner protocol's frames,
 * and Take answers what that cutter cuts and flips connected_. The two share the flag through
 * this, so the modem must outlive the cutter it handed out.
 */
#include "SimModem.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace sim {

namespace {

constexpr std::uint8_t kCr = 0x0D;

bool IsEscape(std::span<const std::uint8_t> bytes)
{
    // Only the first three bytes are tested, so "+++" is recognised at the start of the held bytes
    // in either mode.
    return bytes.size() >= 3 && bytes[0] == '+' && bytes[1] == '+' && bytes[2] == '+';
}

Bytes Lines(std::initializer_list<const char *> lines)
{
    Bytes out;
    for (const char *line : lines) {
        // Each line is framed as CR LF, text, CR LF: {"+CREG: 0,1", "OK"} gives two such blocks
        // back to back.
        out.insert(out.end(), {'\r', '\n'});
        out.insert(out.end(), line, line + std::char_traits<char>::length(line));
        out.insert(out.end(), {'\r', '\n'});
    }
    return out;
}

} // namespace

Cutter SimModem::Wrap(Cutter inner)
{
    return [this, inner = std::move(inner)](std::span<const std::uint8_t> pending, bool gap) -> Cut {
        if (IsEscape(pending)) return {Cut::Frame, 3};
        if (connected_) {
            // A frame that might still become the escape waits for its third byte.
            if (!gap && pending.size() < 3 && std::all_of(pending.begin(), pending.end(), [](std::uint8_t b) { return b == '+'; }))
                return {Cut::Wait, 0};
            return inner(pending, gap);
        }
        const auto cr = std::find(pending.begin(), pending.end(), kCr);
        if (cr != pending.end()) return {Cut::Frame, static_cast<std::size_t>(cr - pending.begin()) + 1};
        // In command mode, text with no CR is dropped whole once the silence has passed.
        return gap ? Cut{Cut::Skip, pending.size()} : Cut{Cut::Wait, 0};
    };
}

std::optional<Bytes> SimModem::Take(std::span<const std::uint8_t> request)
{
    if (IsEscape(request)) {
        connected_ = false;
        return Lines({"OK"});
    }
    if (connected_) return std::nullopt;
    std::string line(request.begin(), request.end());
    // The CR the cutter kept at the end is removed before matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string upper = line;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Matched without regard to case, and whatever follows ATD is ignored, so every dial connects.
    if (upper.rfind("ATD", 0) == 0) {
        connected_ = true;
        return Lines({"CONNECT 9600"});
    }
    if (upper == "AT+CREG?") return Lines({"+CREG: 0,1", "OK"});
    if (upper.rfind("AT", 0) == 0) return Lines({"OK"});
    return Lines({"ERROR"});
}

} // namespace sim
