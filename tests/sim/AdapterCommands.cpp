#include "SimAdapter.h"

#include "SimMeter.h"

namespace sim {

namespace {
enum Command : std::uint8_t {
    kReadInfo = 0x61,
    kReadAddress = 0x65,
    kWriteAddress = 0x66,
    kReadLine = 0x67,
    kWriteLine = 0x68,
};

bool IsOwn(std::uint8_t command)
{
    switch (command) {
    case kReadInfo: case kReadAddress: case kWriteAddress: case kReadLine: case kWriteLine: return true;
    default: return false;
    }
}
} // namespace

AdapterState::AdapterState() : info{0x01, 0x02, 3, 0x04, 0x05, 0x06, 0x07, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
{
    SetSerial(12345678);
}

void AdapterState::SetSerial(std::uint32_t serial)
{
    info.resize(19, 0);
    info[15] = static_cast<std::uint8_t>(serial >> 24);
    info[16] = static_cast<std::uint8_t>(serial >> 16);
    info[17] = static_cast<std::uint8_t>(serial >> 8);
    info[18] = static_cast<std::uint8_t>(serial);
}

SimAdapter::SimAdapter(std::mutex &lineLock, AdapterState state) : lock_(lineLock), state_(std::move(state)) {}

void SimAdapter::WithState(const std::function<void(AdapterState &)> &change)
{
    std::lock_guard<std::mutex> hold(lock_);
    change(state_);
}

AdapterState SimAdapter::State() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

void SimAdapter::SetMeter(SimMeter *meter)
{
    meter_ = meter;
}

std::optional<Bytes> SimAdapter::Answer(Protocol protocol, std::span<const std::uint8_t> frame)
{
    if (protocol != Protocol::Pvyr) return std::nullopt;
    const auto r = pvyr::Parse(frame);
    if (!r) return std::nullopt;
    if (IsOwn(r->command) && (r->address == state_.address || r->address == kAnyAdapter)) return Own(*r);
    if (r->address == state_.address && meter_) return meter_->AnswerPassedOn(frame);
    return std::nullopt;
}

std::optional<Bytes> SimAdapter::Own(const pvyr::Request &r)
{
    if (!r.checksumOk) return pvyr::Status(r, pvyr::kBadChecksum);
    const std::size_t n = r.frame.size();
    switch (r.command) {
    case kReadInfo:
        if (n != 5) break;
        return pvyr::Answer(r, state_.info);
    case kReadAddress: {
        if (n != 5) break;
        const std::uint8_t a[] = {state_.address};
        return pvyr::Answer(r, a);
    }
    case kWriteAddress:
        if (n != 6) break;
        state_.address = r.data[0];
        return pvyr::Status(r, pvyr::kOk);
    case kReadLine: {
        if (n != 5) break;
        const std::uint8_t line[] = {state_.baudCode, state_.dataBits, state_.parity, state_.stopBits};
        return pvyr::Answer(r, line);
    }
    case kWriteLine:
        if (n != 9) break;
        state_.baudCode = r.data[0];
        state_.dataBits = r.data[1];
        state_.parity = r.data[2];
        state_.stopBits = r.data[3];
        return pvyr::Status(r, pvyr::kOk);
    default:
        break;
    }
    return pvyr::Status(r, pvyr::kUnknownCommand);
}

} // namespace sim
