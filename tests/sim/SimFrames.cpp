/*
 * Cuts received bytes into frames for each protocol, parses proprietary, M-Bus and Modbus
 * requests, and builds their answers with the matching checksum. A cutter returns a default Cut
 * (Wait), a Frame or a Skip over the pending bytes. The parsed Request carries the address, code,
 * data and a checksum flag. Each answer builder echoes the request's address.
 */
#include "SimFrames.h"

#include "SimChecksums.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {
// Drops everything before the next possible start byte (or all of it).
Cut SkipTo(std::span<const std::uint8_t> pending, std::initializer_list<std::uint8_t> starts)
{
    // The search starts at index 1, so the current first byte is always dropped, and pending must
    // be non-empty. With no start byte found, it is end and everything is skipped.
    const auto it = std::find_if(pending.begin() + 1, pending.end(), [&](std::uint8_t b) {
        return std::find(starts.begin(), starts.end(), b) != starts.end();
    });
    return {Cut::Skip, static_cast<std::size_t>(it - pending.begin())};
}
} // namespace

Cut CutPvyr(std::span<const std::uint8_t> pending, bool gap)
{
    if (pending.empty()) return {};
    if (pending[0] != pvyr::kStart) return SkipTo(pending, {pvyr::kStart});
    // The factory's older layout (5A, length, command, data, 16-bit sum) of its two commands.
    if (pending.size() >= 3 && ((pending[1] == 6 && pending[2] == 0x22) || (pending[1] == 29 && pending[2] == 0x12))) {
        const std::size_t n = pending[1];
        if (pending.size() >= n) return {Cut::Frame, n};   // its sum is the meter's to check
        // On a gap this falls through to the normal rules; for example, 5A 06 22 reads 0x22 as the
        // length, is unfinished and is skipped whole.
        if (!gap) return {};
    }
    // No frame is shorter than 5 bytes, so only the 5A is dropped and the search resumes at the
    // next byte.
    if (pending.size() >= 3 && pending[2] < 5) return {Cut::Skip, 1};
    // For example, 5A 00 05 01 A1 is cut as a 5-byte frame.
    if (pending.size() >= 3 && pending.size() >= pending[2]) return {Cut::Frame, pending[2]};
    if (gap) return {Cut::Skip, pending.size()};
    return {};
}

Cut CutMBus(std::span<const std::uint8_t> pending, bool gap)
{
    if (pending.empty()) return {};
    if (pending[0] == 0x10) {
        // A short frame is always 5 bytes; a shorter one waits, or is dropped on a gap.
        if (pending.size() >= 5) return {Cut::Frame, 5};
    } else if (pending[0] == 0x68) {
        // A long header needs matching L bytes and a second 68; otherwise only this 68 is dropped.
        if (pending.size() >= 4 && (pending[1] != pending[2] || pending[3] != 0x68)) return {Cut::Skip, 1};
        // L counts C through the data; the 6 extra bytes are 68 L L 68 and CS 16. For example, L=3
        // gives 9 bytes.
        if (pending.size() >= 4 && pending.size() >= pending[1] + 6u) return {Cut::Frame, pending[1] + 6u};
    } else {
        return SkipTo(pending, {0x10, 0x68});
    }
    if (gap) return {Cut::Skip, pending.size()};
    return {};
}

Cut CutModbus(std::span<const std::uint8_t> pending, bool gap)
{
    if (pending.empty()) return {};
    // Requests of known size are cut at once; any other frame ends by the silence after it.
    if (pending.size() >= 2) {
        const std::uint8_t f = pending[1];
        // Functions 03, 04 and 06 have address, function, 4 data bytes and a 2-byte CRC: 8 bytes.
        if ((f == 0x03 || f == 0x04 || f == 0x06) && pending.size() >= 8) return {Cut::Frame, 8};
        // Function 10 has a byte count at index 6 after 2 start and 2 quantity bytes, so a count
        // of 4 gives 9+4 = 13 bytes.
        if (f == 0x10 && pending.size() >= 7 && pending.size() >= 9u + pending[6]) return {Cut::Frame, 9u + pending[6]};
    }
    // On silence the pending bytes become a frame even if they are incomplete; Parse and the CRC
    // then judge them.
    if (gap) return {Cut::Frame, pending.size()};
    return {};
}

Cutter DefaultCutter(Protocol protocol)
{
    switch (protocol) {
    case Protocol::MBus: return CutMBus;
    case Protocol::Modbus: return CutModbus;
    case Protocol::Pvyr: break;
    }
    // Pvyr, and any value outside the enum, gets the proprietary cutter.
    return CutPvyr;
}

namespace pvyr {

std::optional<Request> Parse(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 5 || frame[0] != kStart || frame[2] != frame.size()) return std::nullopt;
    Request r;
    r.address = frame[1];
    r.command = frame[3];
    // The data excludes the 4 header bytes and the trailing CRC byte.
    r.data.assign(frame.begin() + 4, frame.end() - 1);
    r.frame.assign(frame.begin(), frame.end());
    // A bad checksum still yields a Request; the caller decides by checksumOk.
    r.checksumOk = Crc8(frame.subspan(1)) == 0;
    return r;
}

Bytes Frame(std::uint8_t address, std::uint8_t code, std::span<const std::uint8_t> data)
{
    // 250 data bytes plus 5 gives 255, the most the length byte can hold.
    if (data.size() > 250) throw std::length_error("proprietary frame over 255 bytes");
    Bytes f = Join({kStart, address, static_cast<std::uint8_t>(data.size() + 5), code}, data);
    // The CRC leaves out the 5A start byte.
    f.push_back(Crc8(std::span(f).subspan(1)));
    return f;
}

Bytes Answer(const Request &request, std::span<const std::uint8_t> payload)
{
    // For example, command 0x1B is answered as 0x9B.
    return Frame(request.address, static_cast<std::uint8_t>(request.command + kAnswerBit), payload);
}

Bytes Status(const Request &request, std::uint8_t status)
{
    const std::uint8_t data[] = {status};
    // One status byte gives the six-byte status answer.
    return Answer(request, data);
}

} // namespace pvyr

namespace mbus {

std::optional<Request> Parse(std::span<const std::uint8_t> frame)
{
    Request r;
    r.frame.assign(frame.begin(), frame.end());
    if (frame.size() == 5 && frame[0] == 0x10 && frame[4] == 0x16) {
        r.c = frame[1];
        r.a = frame[2];
        // The short frame's checksum covers only C and A.
        r.checksumOk = MBusSum(frame.subspan(1, 2)) == frame[3];
        return r;
    }
    // At least 9 bytes: 68 L L 68 C A CI CS 16 with no data, where L=3.
    if (frame.size() >= 9 && frame[0] == 0x68 && frame[3] == 0x68 && frame[1] == frame[2]
        && frame.size() == frame[1] + 6u && frame.back() == 0x16) {
        r.isLong = true;
        r.c = frame[4];
        r.a = frame[5];
        r.ci = frame[6];
        r.data.assign(frame.begin() + 7, frame.end() - 2);
        // The sum covers the L bytes from C through the last data byte.
        r.checksumOk = MBusSum(frame.subspan(4, frame[1])) == frame[frame.size() - 2];
        return r;
    }
    return std::nullopt;
}

Bytes LongFrame(std::uint8_t c, std::uint8_t a, std::uint8_t ci, std::span<const std::uint8_t> data)
{
    // L counts C, A and CI plus the data.
    const auto l = static_cast<std::uint8_t>(data.size() + 3);
    Bytes f = Join({0x68, l, l, 0x68, c, a, ci}, data);
    // The sum runs from C to the end so far, before the 16 stop byte is added.
    f.push_back(MBusSum(std::span(f).subspan(4)));
    f.push_back(0x16);
    return f;
}

} // namespace mbus

namespace modbus {

std::optional<Request> Parse(std::span<const std::uint8_t> frame)
{
    // Fewer than 4 bytes cannot hold the address, the function and the CRC.
    if (frame.size() < 4) return std::nullopt;
    Request r;
    r.address = frame[0];
    r.function = frame[1];
    // The data lies between the function and the CRC; it is empty for a 4-byte frame.
    r.data.assign(frame.begin() + 2, frame.end() - 2);
    r.frame.assign(frame.begin(), frame.end());
    r.checksumOk = Crc16Modbus(frame) == 0;   // the CRC over a frame with its own CRC is 0
    return r;
}

Bytes Frame(std::uint8_t address, std::uint8_t function, std::span<const std::uint8_t> data)
{
    Bytes f = Join({address, function}, data);
    const std::uint16_t crc = Crc16Modbus(f);
    // The CRC is appended low byte first.
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

Bytes Exception(const Request &request, std::uint8_t code)
{
    const std::uint8_t data[] = {code};
    // The high bit of the function marks the exception; for example, 0x03 becomes 0x83, followed
    // by one code byte.
    return Frame(request.address, static_cast<std::uint8_t>(request.function | 0x80), data);
}

} // namespace modbus

} // namespace sim
