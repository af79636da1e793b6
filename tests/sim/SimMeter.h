// A simulated meter of either family and any firmware: MeterState answered through the
// meter's own handler tables (SimHandlers.h). Made by SimLine::AddMeter, owned by the line.
//
//   meter.WithState([](MeterState &s) { s.session.open = true; });   under the line's lock
//   meter.State()                                                     a copy, under the lock
//   meter.WithHandlers([](HandlerTables &t) { t.pvyr[0x05] = ...; }) one meter's own answers
//
// Proprietary frames are for the meter when their address byte is 0, or, behind an adapter,
// whatever the adapter passes on.
#pragma once
#include "MeterState.h"
#include "SimDevice.h"
#include "SimHandlers.h"

#include <functional>
#include <mutex>

namespace sim {

class SimMeter : public SimDevice {
public:
    SimMeter(std::mutex &lineLock, MeterState state);

    void WithState(const std::function<void(MeterState &)> &change);
    MeterState State() const;
    void WithHandlers(const std::function<void(HandlerTables &)> &change);

    std::optional<Bytes> Answer(Protocol protocol, std::span<const std::uint8_t> frame) override;
    // A proprietary frame that an adapter passes on: answered whatever its address byte.
    std::optional<Bytes> AnswerPassedOn(std::span<const std::uint8_t> frame);
    int TakeAnswerDelayMs() override;
    // The flow test's stream while it runs.
    Bytes Unsolicited(std::chrono::steady_clock::time_point now) override;

private:
    std::optional<Bytes> AnswerPvyr(const pvyr::Request &request);
    std::optional<Bytes> AnswerMBus(std::span<const std::uint8_t> frame);
    std::optional<Bytes> AnswerModbus(std::span<const std::uint8_t> frame);

    std::mutex &lock_;
    MeterState state_;
    HandlerTables handlers_ = HandlerTables::Default();
};

} // namespace sim
