// When a read on a port is done and how long it may wait for more bytes, from the read time-outs
// alone, kept apart from any device so that each case can be checked on its own. By (interval,
// multiplier, constant), in milliseconds:
//  - (MAXDWORD, 0, 0): done at once with what has arrived, possibly nothing.
//  - (MAXDWORD, MAXDWORD, 0 < c < MAXDWORD): done as soon as a byte is there; nothing after c.
//  - any other: a total deadline of multiplier x count + constant (none when both are 0), and,
//    when the interval is neither 0 nor MAXDWORD, at most that long between two bytes, counted
//    from the first byte. Without either limit the read waits for all count bytes.
// A read with all count bytes is always done.
#pragma once
#include "Comm.h"

#include <chrono>
#include <optional>

namespace comm {

using ReadClock = std::chrono::steady_clock;

struct ReadSoFar {
    DWORD wanted = 0;                  // bytes the read asks for
    DWORD got = 0;                     // bytes it has taken
    ReadClock::duration elapsed{};     // since the read began
    ReadClock::duration latestByte{};  // since the read began, when it last took bytes
};

enum class ReadEnd {
    Wait,       // wait for more bytes, at most ReadStep::wait
    Complete,   // the read has what its mode asks for
    TimeUp,     // a time-out has passed first
};

struct ReadStep {
    ReadEnd end = ReadEnd::Wait;
    std::optional<ReadClock::duration> wait;   // with Wait: the longest wait; none means no limit
};

ReadStep NextReadStep(const COMMTIMEOUTS &timeouts, const ReadSoFar &read);

} // namespace comm
