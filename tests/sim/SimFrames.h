// Frames of the three line protocols, from the meter's side: how the bytes from the program are
// cut into requests, how a request reads, how an answer is built. Nothing here is shared with
// the program's own frame code, so a fault in one is not mirrored in the other.
//
// Cutting: a Cutter looks at the bytes received and not yet taken and says Wait (a frame has
// begun), Frame (the first `length` bytes are one request) or Skip (drop `length` bytes of
// noise). `gap` is true when nothing has arrived for the line's gap time: then an unfinished
// frame is dropped (proprietary, M-Bus) or ends (Modbus RTU frames end by silence).
#pragma once
#include "SimBytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace sim {

enum class Protocol { Pvyr, MBus, Modbus };

struct Cut {
    enum Kind { Wait, Frame, Skip } kind = Wait;
    std::size_t length = 0;
};
using Cutter = std::function<Cut(std::span<const std::uint8_t> pending, bool gap)>;

Cut CutPvyr(std::span<const std::uint8_t> pending, bool gap);
Cut CutMBus(std::span<const std::uint8_t> pending, bool gap);
Cut CutModbus(std::span<const std::uint8_t> pending, bool gap);
Cutter DefaultCutter(Protocol protocol);

// The proprietary frame: 5A, address, total length L, command, data, CRC-8 over bytes 1..L-2.
namespace pvyr {
constexpr std::uint8_t kStart = 0x5A;
constexpr std::uint8_t kAnswerBit = 0x80;

// Status codes of the six-byte status answer.
enum Status : std::uint8_t {
    kOk = 0,
    kBadChecksum = 1,
    kBadStart = 2,
    kUnknownCommand = 3,   // also a wrong length
    kWrongPassword = 13,
    kNoSession = 14,
};

struct Request {
    std::uint8_t address = 0;
    std::uint8_t command = 0;
    Bytes data;             // bytes 4 .. L-2
    Bytes frame;            // the whole frame as received
    bool checksumOk = false;
};
// nullopt for fewer than 5 bytes or a length byte that disagrees with the frame.
std::optional<Request> Parse(std::span<const std::uint8_t> frame);

// Any frame with its length and CRC: Frame(0, 0x01, {}) is 5A 00 05 01 A1.
Bytes Frame(std::uint8_t address, std::uint8_t code, std::span<const std::uint8_t> data);
// The answer to a request: its code + 0x80, the request's address byte.
Bytes Answer(const Request &request, std::span<const std::uint8_t> payload);
Bytes Status(const Request &request, std::uint8_t status);
} // namespace pvyr

// M-Bus telegrams from the master: short frame 10 C A CS 16, long frame 68 L L 68 C A CI data CS 16.
namespace mbus {
constexpr std::uint8_t kAck = 0xE5;
struct Request {
    bool isLong = false;
    std::uint8_t c = 0, a = 0, ci = 0;
    Bytes data;             // after CI (long frames)
    Bytes frame;
    bool checksumOk = false;
};
std::optional<Request> Parse(std::span<const std::uint8_t> frame);
// A long answer 68 L L 68 C A CI data CS 16.
Bytes LongFrame(std::uint8_t c, std::uint8_t a, std::uint8_t ci, std::span<const std::uint8_t> data);
} // namespace mbus

// Modbus RTU: address, function, data, CRC-16 low byte first.
namespace modbus {
struct Request {
    std::uint8_t address = 0;
    std::uint8_t function = 0;
    Bytes data;
    Bytes frame;
    bool checksumOk = false;
};
std::optional<Request> Parse(std::span<const std::uint8_t> frame);
Bytes Frame(std::uint8_t address, std::uint8_t function, std::span<const std::uint8_t> data);
Bytes Exception(const Request &request, std::uint8_t code);
} // namespace modbus

} // namespace sim
