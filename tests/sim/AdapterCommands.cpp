/*
 * Simulates a line adapter that answers its own proprietary commands and hands other frames
 * addressed to it to the simulated meter behind it. Answer parses a frame and picks the adapter's
 * own command set by code and address; otherwise it forwards the raw frame. Own checks the
 * checksum and the exact frame length, then reads or writes AdapterState. Tests reach the state
 * through WithState and State, which hold the line's mutex passed in at construction. Multi-byte
 * fields on the wire are big-endian.
 */
#include "SimAdapter.h"

#include "SimMeter.h"

namespace sim {

namespace {
enum Command : std::uint8_t {
    kReadInfo = 0x61,
    kWriteSerial = 0x62,
    kReadMode = 0x63,
    kWriteMode = 0x64,
    kReadAddress = 0x65,
    kWriteAddress = 0x66,
    kReadLine = 0x67,
    kWriteLine = 0x68,
    kReadRefPulses = 0x6B,
    kReadMeterPulses = 0x6C,
    kClearCounters = 0x6D,
};

bool IsOwn(std::uint8_t command)
{
    // The own set is 0x61 to 0x6D without 0x69 and 0x6A; any other code, even one sent to the
    // adapter's address, goes to the meter.
    return command >= kReadInfo && command <= kClearCounters && command != 0x69 && command != 0x6A;
}

void Put32(Bytes &out, std::uint32_t v)
{
    // Appends big-endian, so 0x01020304 appends 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t Get32(const Bytes &d, std::size_t at)
{
    // The caller must make sure at + 3 lies inside d; in Own that rests on the frame-length check
    // of each command.
    return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}
} // namespace

// Bytes 15 to 18 of these 19 are overwritten with the serial in the body.
AdapterState::AdapterState() : info{0x01, 0x02, 3, 0x04, 0x05, 0x06, 0x07, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
{
    // 12345678 is 0x00BC614E, so info ends with 00 BC 61 4E.
    SetSerial(12345678);
}

void AdapterState::SetSerial(std::uint32_t serial)
{
    // Pads a shorter info with zeros, or cuts a longer one, so the serial always fills the last
    // four of 19 bytes.
    info.resize(19, 0);
    info[15] = static_cast<std::uint8_t>(serial >> 24);
    info[16] = static_cast<std::uint8_t>(serial >> 16);
    info[17] = static_cast<std::uint8_t>(serial >> 8);
    info[18] = static_cast<std::uint8_t>(serial);
}

// Only a reference to the mutex is kept, so it must outlive the adapter.
SimAdapter::SimAdapter(std::mutex &lineLock, AdapterState state) : lock_(lineLock), state_(std::move(state)) {}

void SimAdapter::WithState(const std::function<void(AdapterState &)> &change)
{
    std::lock_guard<std::mutex> hold(lock_);
    change(state_);
}

AdapterState SimAdapter::State() const
{
    std::lock_guard<std::mutex> hold(lock_);
    // Returns a copy made under the lock, which gives a test a consistent snapshot.
    return state_;
}

void SimAdapter::SetMeter(SimMeter *meter)
{
    // The meter is not owned here; with none set, frames that are not the adapter's own go
    // unanswered.
    meter_ = meter;
}

std::optional<Bytes> SimAdapter::Answer(Protocol protocol, std::span<const std::uint8_t> frame)
{
    if (protocol != Protocol::Pvyr) return std::nullopt;
    const auto r = pvyr::Parse(frame);
    if (!r) return std::nullopt;
    // The kAnyAdapter address reaches only own commands; forwarding below needs the adapter's
    // exact address.
    if (IsOwn(r->command) && (r->address == state_.address || r->address == kAnyAdapter)) return Own(*r);
    if (r->address == state_.address && meter_) return meter_->AnswerPassedOn(frame);
    return std::nullopt;
}

std::optional<Bytes> SimAdapter::Own(const pvyr::Request &r)
{
    // A bad checksum is reported before the code or the length is looked at.
    if (!r.checksumOk) return pvyr::Status(r, pvyr::kBadChecksum);
    // Each command accepts one exact frame length, and that check stands before the data reads of
    // its case; any other length falls through to kUnknownCommand.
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
    case kWriteSerial:
        if (n != 9) break;
        state_.SetSerial(Get32(r.data, 0));
        return pvyr::Status(r, pvyr::kOk);
    case kReadMode: {
        if (n != 5) break;
        Bytes a{std::uint8_t(state_.commandMode), std::uint8_t(state_.pulsesMode)};
        Put32(a, state_.pulseValueCode);
        return pvyr::Answer(r, a);
    }
    case kWriteMode:
        if (n != 13) break;
        state_.commandMode = r.data[0] != 0;
        state_.pulsesMode = r.data[1] != 0;
        state_.pulseValueCode = Get32(r.data, 2);
        return pvyr::Status(r, pvyr::kOk);
    case kReadMeterPulses: {
        if (n != 5) break;
        Bytes a;
        Put32(a, state_.meterPulses);
        // Only the low 32 bits of the microlitre count are sent.
        Put32(a, static_cast<std::uint32_t>(state_.meterMicrolitres));
        return pvyr::Answer(r, a);
    }
    case kReadRefPulses: {
        if (n != 5) break;
        Bytes a;
        Put32(a, state_.refPulses1);
        Put32(a, state_.refPulses2);
        return pvyr::Answer(r, a);
    }
    case kClearCounters:
        if (n != 7) break;
        // Only the value 1 clears; any other byte leaves that group of counters as it is.
        if (r.data[0] == 1) state_.meterPulses = 0, state_.meterMicrolitres = 0;
        if (r.data[1] == 1) state_.refPulses1 = state_.refPulses2 = 0;
        return pvyr::Status(r, pvyr::kOk);
    default:
        break;
    }
    return pvyr::Status(r, pvyr::kUnknownCommand);
}

} // namespace sim
