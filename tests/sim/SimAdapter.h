// The test bench's infrared adapter on a simulated proprietary line. It answers its own
// commands (0x61 information, 0x62 serial number, 0x63/0x64 mode, 0x65/0x66 address, 0x67/0x68
// line settings, 0x6B/0x6C counters, 0x6D clearing them) at its address or at 0xFE, and passes every other frame that carries its address byte to the meter behind it
// (SimLine::AddMeterBehind). Made by SimLine::AddAdapter, owned by the line.
#pragma once
#include "SimDevice.h"

#include <functional>
#include <mutex>

namespace sim {

class SimMeter;

struct AdapterState {
    std::uint8_t address = 1;
    // Payload of the information answer 0xE1 (answer bytes 4-22): version bytes 4-11, bytes
    // 12-18 not shown, serial number bytes 19-22.
    Bytes info;
    std::uint8_t baudCode = 5;   // 1..7: 1200 .. 57600
    std::uint8_t dataBits = 8;
    std::uint8_t parity = 0;     // 0 none, 1 even, 2 odd
    std::uint8_t stopBits = 1;
    bool commandMode = false;
    bool pulsesMode = false;
    std::uint32_t pulseValueCode = 17020;   // thousandths of a milligram
    std::uint32_t meterPulses = 0;
    std::int32_t meterMicrolitres = 0;
    std::uint32_t refPulses1 = 0;
    std::uint32_t refPulses2 = 0;
    AdapterState();
    void SetSerial(std::uint32_t serial);   // bytes 19-22, big-endian
};

class SimAdapter : public SimDevice {
public:
    static constexpr std::uint8_t kAnyAdapter = 0xFE;

    SimAdapter(std::mutex &lineLock, AdapterState state);

    void WithState(const std::function<void(AdapterState &)> &change);
    AdapterState State() const;
    void SetMeter(SimMeter *meter);   // the line's, under its lock

    std::optional<Bytes> Answer(Protocol protocol, std::span<const std::uint8_t> frame) override;

private:
    std::optional<Bytes> Own(const pvyr::Request &request);

    std::mutex &lock_;
    AdapterState state_;
    SimMeter *meter_ = nullptr;
};

} // namespace sim
