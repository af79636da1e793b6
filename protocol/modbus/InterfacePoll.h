// The pulse check's poll of the meter's digital interface: the read of the 16 current-value
// registers at address 1, and the judgement of what came back on the interface port. No window
// code.
//
// Only a whole answer of 37 bytes (address 1, function 0x03, byte count 32, good CRC) counts; an
// echo of the request at the start is dropped, so an interface that hears itself is no answer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mb {

// 01 03 10 00 00 10 40 C6.
std::vector<std::uint8_t> InterfacePollRequest();

struct PollCheck {
    enum Kind {
        Waiting,       // nothing to judge yet (fewer than three bytes, or only the echo)
        BadChecksum,   // incomplete or corrupt: more bytes may still make it whole
        Exception,     // an exception answer (function 0x83 or 0x90), code in exceptionCode
        Valid,
    } kind = Waiting;
    std::size_t echo = 0;           // bytes of the request's echo ahead of the answer
    std::uint8_t lengthByte = 0;    // byte 2 of what follows the echo, for the checksum text
    std::size_t count = 0;          // bytes after the echo
    std::uint8_t exceptionCode = 0;
};
PollCheck CheckInterfacePoll(std::span<const std::uint8_t> held);

} // namespace mb
