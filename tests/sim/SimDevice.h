// A device on a simulated line: it sees every request frame the line cuts and may answer.
// Both calls run in the line's thread under the line's lock.
#pragma once
#include "SimFrames.h"

#include <chrono>
#include <optional>
#include <span>

namespace sim {

class SimDevice {
public:
    virtual ~SimDevice() = default;
    // The answer to one request, or nullopt when the request is not for this device.
    virtual std::optional<Bytes> Answer(Protocol protocol, std::span<const std::uint8_t> frame) = 0;
    // Bytes the device sends of its own accord at this moment (a measurement stream); the line
    // asks every few milliseconds.
    // How much later than at once the answer just given leaves (taken once per answer).
    virtual int TakeAnswerDelayMs() { return 0; }
    virtual Bytes Unsolicited(std::chrono::steady_clock::time_point now)
    {
        (void)now;
        return {};
    }
};

} // namespace sim
