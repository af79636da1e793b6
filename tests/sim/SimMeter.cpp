/*
 * Turns a frame of the line's protocol into this meter's reply by parsing it and looking it up in
 * the meter's own HandlerTables, with every handler working directly on state_. The line thread
 * calls Answer, TakeAnswerDelayMs and Unsolicited while holding the line's mutex, the same one
 * that WithState, State and WithHandlers take for test threads, so the handlers take no lock of
 * their own.
 */
#include "SimMeter.h"

#include <utility>

namespace sim {

SimMeter::SimMeter(std::mutex &lineLock, MeterState state) : lock_(lineLock), state_(std::move(state)) {}

void SimMeter::WithState(const std::function<void(MeterState &)> &change)
{
    std::lock_guard<std::mutex> hold(lock_);
    change(state_);
}

MeterState SimMeter::State() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

void SimMeter::WithHandlers(const std::function<void(HandlerTables &)> &change)
{
    std::lock_guard<std::mutex> hold(lock_);
    change(handlers_);
}

std::optional<Bytes> SimMeter::Answer(Protocol protocol, std::span<const std::uint8_t> frame)
{
    switch (protocol) {
    case Protocol::Pvyr: {
        // The older layout is tried before the parser, and such a frame is answered with no
        // address test.
        if (IsOlderLayout(frame)) return AnswerOlderLayout(state_, frame);
        const auto r = pvyr::Parse(frame);
        // Straight on the line a meter takes address byte 0; other addresses are adapters'.
        if (!r || r->address != 0) return std::nullopt;
        return AnswerPvyr(*r);
    }
    case Protocol::MBus: return AnswerMBus(frame);
    case Protocol::Modbus: return AnswerModbus(frame);
    }
    return std::nullopt;
}

std::optional<Bytes> SimMeter::AnswerPassedOn(std::span<const std::uint8_t> frame)
{
    const auto r = pvyr::Parse(frame);
    if (!r) return std::nullopt;
    return AnswerPvyr(*r);
}

int SimMeter::TakeAnswerDelayMs()
{
    // Returns the delay once and clears it, so it applies only to the answer to the next request.
    return std::exchange(state_.answerDelayMs, 0);
}

Bytes SimMeter::Unsolicited(std::chrono::steady_clock::time_point now)
{
    return FlowStreamDue(state_, now);
}

std::optional<Bytes> SimMeter::AnswerPvyr(const pvyr::Request &r)
{
    // Checks run in this order: checksum, handler lookup, length rule, session, and only then the
    // handler.
    if (!r.checksumOk) return pvyr::Status(r, pvyr::kBadChecksum);
    const auto it = handlers_.pvyr.find(r.command);
    if (it == handlers_.pvyr.end()) {
        const auto read = state_.reads.payloads.find(r.command);
        // A stored read payload with no handler is answered only for a 5-byte frame; any other
        // length gets the unknown-command status.
        if (read != state_.reads.payloads.end() && r.frame.size() == 5) return pvyr::Answer(r, read->second);
        return pvyr::Status(r, pvyr::kUnknownCommand);
    }
    const PvyrCommand &c = it->second;
    if (c.lengthOk && !c.lengthOk(state_, r.frame.size())) return pvyr::Status(r, pvyr::kUnknownCommand);
    if (c.needsSession && !state_.session.open) return pvyr::Status(r, pvyr::kNoSession);
    return c.handle(state_, r);
}

std::optional<Bytes> SimMeter::AnswerMBus(std::span<const std::uint8_t> frame)
{
    const auto r = mbus::Parse(frame);
    if (!r || !r->checksumOk) return std::nullopt;   // a meter ignores a telegram it cannot read
    // A telegram to 0xFD goes to the secondary-address logic whatever the meter's own address, and
    // its C field is logged all the same.
    if (r->a == 0xFD) {
        state_.mbus.cFields.push_back(r->c);
        return AnswerAt253(state_, handlers_.mbus, *r);
    }
    if (r->a != state_.address && r->a != 0xFE && r->a != 0xFF) return std::nullopt;
    state_.mbus.cFields.push_back(r->c);
    // C 0x7B and 0x5B both look up 0x5B; short frames use CI -1 as their key.
    const auto it = handlers_.mbus.find({static_cast<std::uint8_t>(r->c & ~0x20), r->isLong ? r->ci : -1});
    if (it == handlers_.mbus.end()) return std::nullopt;
    // The handler runs even for a broadcast, so its state changes take effect although the reply
    // is dropped.
    Reply reply = it->second(state_, *r);
    if (r->a == 0xFF) return std::nullopt;   // broadcast: carried out, never answered
    return reply;
}

std::optional<Bytes> SimMeter::AnswerModbus(std::span<const std::uint8_t> frame)
{
    const auto r = modbus::Parse(frame);
    if (!r || !r->checksumOk) return std::nullopt;
    return AnswerModbusRequest(state_, handlers_.modbus, *r);
}

} // namespace sim
