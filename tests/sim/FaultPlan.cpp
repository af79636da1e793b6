/*
 * Turns a test's fault rules into the bytes a simulated line writes. Rules are kept in insertion
 * order under a mutex. CommandOf gives a request's command for matching, Take picks the rule that
 * fires on an answer and counts it, and Shape turns the answer under that rule into timed pieces.
 * Where a fault should leave a well-formed frame, Shape rewrites it per protocol and recomputes
 * the checksum, so only the intended field is wrong.
 */
#include "FaultPlan.h"

#include "SimChecksums.h"

#include <algorithm>
#include <random>

namespace sim {

void FaultPlan::Next(Fault fault, int ms)
{
    // Fires once, on the next answer to any command.
    Add({fault, 1, -1, 1, ms});
}

void FaultPlan::Every(int n, Fault fault, int ms)
{
    // An n below 1 is taken as 1; the rule never runs out.
    Add({fault, std::max(n, 1), -1, -1, ms});
}

void FaultPlan::ForCommand(std::uint8_t command, Fault fault, int times, int ms)
{
    // Fires on every answer to this command until times runs out; -1 never does.
    Add({fault, 1, command, times, ms});
}

void FaultPlan::Add(FaultRule rule)
{
    std::lock_guard<std::mutex> hold(mutex_);
    rules_.push_back({rule, 0});
}

void FaultPlan::Clear()
{
    std::lock_guard<std::mutex> hold(mutex_);
    rules_.clear();
}

std::optional<FaultRule> FaultPlan::Take(int command, bool collision)
{
    std::lock_guard<std::mutex> hold(mutex_);
    std::optional<FaultRule> fired;
    for (Active &a : rules_) {
        if (a.rule.command >= 0 && a.rule.command != command) continue;
        // A Garble rule skips answers that were not collisions and does not count them.
        if (a.rule.fault == Fault::Garble && !collision) continue;
        ++a.seen;
        // Every matching rule counts the answer, but only the first in insertion order can fire.
        // With every 3, a rule fires on its 3rd, 6th and later multiples of three.
        if (fired || a.seen % std::max(a.rule.every, 1) != 0) continue;
        fired = a.rule;
        // Only a positive count goes down, so -1 stays unlimited.
        if (a.rule.times > 0) --a.rule.times;
    }
    // Spent rules go on every call. A rule added with times 0 is dropped at the next Take, firing
    // on that call at most.
    std::erase_if(rules_, [](const Active &a) { return a.rule.times == 0; });
    return fired;
}

int CommandOf(Protocol protocol, std::span<const std::uint8_t> frame)
{
    // A proprietary frame has its command in byte 3, an M-Bus short frame of 5 bytes its C field
    // in byte 1, a long frame in byte 4, and Modbus its function in byte 1. A frame too short
    // gives -1, which matches only rules for any command.
    switch (protocol) {
    case Protocol::Pvyr: return frame.size() > 3 ? frame[3] : -1;
    case Protocol::MBus:
        if (frame.size() == 5) return frame[1];
        return frame.size() > 4 ? frame[4] : -1;
    case Protocol::Modbus: return frame.size() > 1 ? frame[1] : -1;
    }
    return -1;
}

namespace {
void SpoilChecksum(Protocol protocol, Bytes &a)
{
    if (a.empty()) return;
    switch (protocol) {
    // The proprietary CRC is the last byte.
    case Protocol::Pvyr: a.back() ^= 0xFF; break;
    case Protocol::MBus:
        // The M-Bus checksum sits just before the stop byte.
        if (a.size() >= 2) a[a.size() - 2] ^= 0xFF;
        else a[0] ^= 0xFF;   // the single acknowledgement byte has no checksum: it becomes another byte
        break;
    // Modbus puts its CRC low byte first, so the last byte is the CRC's high byte.
    case Protocol::Modbus: a.back() ^= 0xFF; break;
    }
}

void SpoilCode(Protocol protocol, Bytes &a)
{
    switch (protocol) {
    case Protocol::Pvyr:
        if (a.size() >= 5) {
            // Flips the answer bit of the code, then recomputes the CRC over bytes 1 to n-2, so
            // only the code is wrong.
            a[3] ^= pvyr::kAnswerBit;
            a.back() = Crc8(std::span(a).subspan(1, a.size() - 2));
        }
        break;
    case Protocol::MBus:
        if (a.size() >= 9 && a[0] == 0x68) {
            // Changes the C field and rewrites the checksum over the L bytes from offset 4.
            a[4] ^= 0x40;
            a[a.size() - 2] = MBusSum(std::span(a).subspan(4, a.size() - 6));
        } else if (!a.empty()) {
            // A short answer such as the single acknowledgement is inverted instead.
            a[0] ^= 0xFF;
        }
        break;
    case Protocol::Modbus:
        if (a.size() >= 4) {
            a[1] ^= 0x40;
            // CRC over everything but its own two bytes, stored low byte first.
            const std::uint16_t crc = Crc16Modbus(std::span(a).first(a.size() - 2));
            a[a.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
            a[a.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
        }
        break;
    }
}
void Shorten(Protocol protocol, Bytes &a)
{
    switch (protocol) {
    case Protocol::Pvyr:
        // Acts only when the length byte equals the frame's size and at least one data byte
        // precedes the CRC. The byte before the CRC goes, then the length and CRC are made to
        // match.
        if (a.size() >= 6 && a[2] == a.size()) {
            a.erase(a.end() - 2);
            a[2] = static_cast<std::uint8_t>(a.size());
            a.back() = Crc8(std::span(a).subspan(1, a.size() - 2));
        }
        break;
    case Protocol::MBus:
        // 68 L L 68 C A CI data CS 16: a data byte follows the CI field.
        if (a.size() >= 10 && a[0] == 0x68 && a[1] == a.size() - 6) {
            // Removes the last data byte, just ahead of CS and the stop byte, then both L fields
            // and the checksum follow the new size.
            a.erase(a.end() - 3);
            a[1] = a[2] = static_cast<std::uint8_t>(a.size() - 6);
            a[a.size() - 2] = MBusSum(std::span(a).subspan(4, a[1]));
        }
        break;
    case Protocol::Modbus:
        // Only register-read answers whose byte count equals the size minus five (address,
        // function, count and two CRC bytes); the last data byte before the CRC goes.
        if (a.size() >= 6 && (a[1] == 0x03 || a[1] == 0x04) && a[2] == a.size() - 5) {
            a.erase(a.end() - 3);
            --a[2];
            const std::uint16_t crc = Crc16Modbus(std::span(a).first(a.size() - 2));
            a[a.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
            a[a.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
        }
        break;
    }
}
} // namespace

std::vector<AnswerPiece> Shape(Protocol protocol, const Bytes &request, Bytes answer, const std::optional<FaultRule> &fault)
{
    // Without a fault the answer goes at once as one piece.
    if (!fault) return {{0, std::move(answer)}};
    const int ms = fault->ms;
    switch (fault->fault) {
    case Fault::Silence: return {};
    case Fault::WrongChecksum: SpoilChecksum(protocol, answer); break;
    case Fault::WrongCode: SpoilCode(protocol, answer); break;
    case Fault::NoiseBefore: answer.insert(answer.begin(), {0x00, 0xFF, 0x33}); break;
    case Fault::Split: {
        const int gap = ms >= 0 ? ms : 300;
        const std::size_t n = answer.size();
        // Cuts at a third and at two thirds. An answer of 10 bytes gives pieces of 3, 3 and 4
        // bytes: the first without delay, the others gap ms apart. An empty piece is skipped, so 2
        // bytes give two pieces of one byte.
        const std::size_t a = std::max<std::size_t>(n / 3, 1), b = std::max<std::size_t>(2 * n / 3, a);
        std::vector<AnswerPiece> pieces;
        std::size_t from = 0;
        for (std::size_t to : {a, b, n}) {
            if (to <= from) continue;
            pieces.push_back({pieces.empty() ? 0 : gap, Bytes(answer.begin() + from, answer.begin() + to)});
            from = to;
        }
        return pieces;
    }
    case Fault::Late: return {{ms >= 0 ? ms : 1500, std::move(answer)}};
    case Fault::Truncated: {
        // Half the answer, at least three bytes and always one short of all: 10 keeps 5, 4 keeps
        // 3, 2 keeps 1.
        const std::size_t keep = std::min(std::max<std::size_t>(answer.size() / 2, 3), answer.size() - 1);
        answer.resize(answer.empty() ? 0 : keep);
        break;
    }
    case Fault::Shortened: Shorten(protocol, answer); break;
    case Fault::TrailingBytes: answer.insert(answer.end(), {0xA5, 0x00, 0xFF}); break;
    case Fault::Burst: answer.assign(kBurstBytes, 0xFF); break;
    case Fault::Echo: answer.insert(answer.begin(), request.begin(), request.end()); break;
    // The piece carries no bytes, only the hang-up.
    case Fault::HangUp: return {{0, {}, true}};
    case Fault::Garble: {
        // Fixed seed: a run repeats itself.
        static std::minstd_rand noise(21);
        // The engine is static, so successive garbles continue one sequence; the length is 2 to 9
        // bytes.
        answer.resize(2 + noise() % 8);
        for (std::uint8_t &b : answer) b = static_cast<std::uint8_t>(noise());
        break;
    }
    }
    return {{0, std::move(answer)}};
}

} // namespace sim
