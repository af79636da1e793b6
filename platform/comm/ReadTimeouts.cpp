/*
 * Decides, from the read time-outs and how far a read has come, whether the read is done, has
 * timed out, or may wait and for how long. The caller calls NextReadStep after each wake-up with
 * fresh elapsed times. The shorter of the time left to the total deadline and the inter-byte
 * interval becomes the wait.
 */
#include "ReadTimeouts.h"

#include <cstdint>

namespace comm {

namespace {

using Duration = ReadClock::duration;
using std::chrono::milliseconds;

bool FirstByteOnly(const COMMTIMEOUTS &t)
{
    return t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
           t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
}

std::optional<Duration> TotalDeadline(const COMMTIMEOUTS &t, DWORD wanted)
{
    // At most (2^32 - 1)^2 + 2^32 - 1, which fits.
    const std::uint64_t ms = std::uint64_t(t.ReadTotalTimeoutMultiplier) * wanted + t.ReadTotalTimeoutConstant;
    if (ms == 0)
        return std::nullopt;
    // A deadline the clock cannot count to (centuries away) is none in practice.
    constexpr auto longest = std::chrono::duration_cast<milliseconds>(Duration::max()).count();
    if (ms > std::uint64_t(longest))
        return std::nullopt;
    return milliseconds(static_cast<milliseconds::rep>(ms));
}

} // namespace

ReadStep NextReadStep(const COMMTIMEOUTS &t, const ReadSoFar &read)
{
    if (read.got >= read.wanted)
        return {ReadEnd::Complete, std::nullopt};
    // Checked before any deadline, so this mode never waits, even with nothing read.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0)
        return {ReadEnd::Complete, std::nullopt};

    std::optional<Duration> deadline;
    if (FirstByteOnly(t)) {
        if (read.got > 0)
            return {ReadEnd::Complete, std::nullopt};
        deadline = milliseconds(t.ReadTotalTimeoutConstant);
    } else {
        deadline = TotalDeadline(t, read.wanted);
    }

    std::optional<Duration> left;
    if (deadline) {
        if (read.elapsed >= *deadline)
            return {ReadEnd::TimeUp, std::nullopt};
        left = *deadline - read.elapsed;
    }
    // The interval runs from the latest byte, so a steady trickle keeps the read going.
    if (t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD && read.got > 0) {
        const Duration interval = milliseconds(t.ReadIntervalTimeout);
        // Example: interval 50, latest byte at 100 ms, now 120 ms: quiet is 20, so the read waits
        // at most 30 ms more unless the total deadline is nearer.
        const Duration quiet = read.elapsed - read.latestByte;
        if (quiet >= interval)
            return {ReadEnd::TimeUp, std::nullopt};
        if (!left || interval - quiet < *left)
            left = interval - quiet;
    }
    return {ReadEnd::Wait, left};
}

} // namespace comm
