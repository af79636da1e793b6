// The bench's commands as the meter takes them: the eFuse operations on a stored value, the
// flow test's measurement stream started and stopped by the 10-byte 0x3A, and the stream's
// baud rate.
#include "SimHandlers.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kEFuseError = 7;
constexpr std::uint8_t kStreamStart = 0x21, kStreamStop = 0x02;
constexpr std::uint16_t kNewerLayoutAbove = 0x5DC;
// The first record leaves a little after the start's answer.
constexpr auto kFirstRecordDelay = std::chrono::milliseconds(20);

std::uint32_t Get32(const Bytes &d, std::size_t at)
{
    // Big-endian 32-bit read of d[at] to d[at+3].
    return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}

Reply EFuse(MeterState &s, const pvyr::Request &r)
{
    EFuseState &f = s.bench.efuse;
    const std::uint8_t op = r.data[0];
    // Every request is logged with its value, even one that is then refused.
    f.operations.emplace_back(op, Get32(r.data, 1));
    // A set error code answers 7 and that code for any operation, leaving the stored value
    // untouched.
    if (f.errorCode) {
        const std::uint8_t a[] = {kEFuseError, *f.errorCode};
        return pvyr::Answer(r, a);
    }
    if (op < 1 || op > 4) return pvyr::Status(r, pvyr::kUnknownCommand);
    // Operation 1 leaves the value unchanged, and 2 to 4 store the request's value; all of them
    // answer with the operation and the value as it now stands.
    if (op != 1) f.value = Get32(r.data, 1);
    const std::uint8_t a[] = {op, std::uint8_t(f.value >> 24), std::uint8_t(f.value >> 16), std::uint8_t(f.value >> 8),
                              std::uint8_t(f.value)};
    return pvyr::Answer(r, a);
}

// Record k of the run: the data as set, with the older layout's counter in its bits.
Bytes Record(const MeterState &s, int k)
{
    const FlowStreamState &f = s.bench.stream;
    Bytes r{0x5A, 0xA5};
    r.insert(r.end(), f.data.begin(), f.data.end());
    // Records above firmware 0x5DC are the header and data exactly as set.
    if (s.identity.fwVersion > kNewerLayoutAbove) return r;
    // Data must hold at least seven bytes, since byte 8 of the record is written. The counter
    // advances by the rounded elapsed milliseconds: k = 3 at a period of 10.01 ms adds
    // round(30.03) = 30.
    const unsigned counter = (f.counterStart + unsigned(std::lround(k * f.periodMs))) & 0xFFFF;
    auto top = [](std::uint8_t &b, unsigned bits) { b = std::uint8_t((b & 0x3F) | (bits & 3) << 6); };
    // The top two bits of bytes 2, 4, 6 and 7 take counter bits 14-15, 12-13, 10-11 and 8-9, and
    // byte 8 takes the low byte. For 0x1234 these are 0, 1, 0 and 2, and byte 8 is 0x34.
    top(r[2], counter >> 14);
    top(r[4], counter >> 12);
    top(r[6], counter >> 10);
    top(r[7], counter >> 8);
    r[8] = std::uint8_t(counter);
    return r;
}

// The 10-byte form starts or stops the stream; the factory window's 6-byte form is its own.
Reply StreamCommand(MeterState &s, const pvyr::Request &r, const PvyrCommand &sixByteForm)
{
    // Any frame other than 10 bytes goes to the 0x3A handler that was registered before AddBench.
    if (r.frame.size() != 10) return sixByteForm.handle(s, r);
    FlowStreamState &f = s.bench.stream;
    f.commands.push_back(r.data);
    if (r.data[0] == kStreamStart) {
        f.running = true;
        f.maxIndex = r.data[1] << 8 | r.data[2];
        // The period comes in units of 1/32768 s: 32768 gives 1000 ms and 328 gives about 10.01
        // ms.
        f.periodMs = (r.data[3] << 8 | r.data[4]) * 1000.0 / 32768.0;
        f.sent = 0;
        f.gapDone = false;
        f.secondHalf.clear();
        // The stream's records are then sent by FlowStreamDue once this time has passed.
        f.next = Clock::now() + kFirstRecordDelay;
        return pvyr::Status(r, pvyr::kOk);
    }
    if (r.data[0] != kStreamStop) return pvyr::Status(r, pvyr::kUnknownCommand);
    // Records already on their way arrive ahead of the answer.
    Bytes out;
    if (f.running) {
        // On stop, a held second half goes first, then tailOnStop further records, then the status
        // answer.
        out = f.secondHalf;
        for (int i = 0; i < f.tailOnStop; ++i) {
            const Bytes rec = Record(s, f.sent++);
            out.insert(out.end(), rec.begin(), rec.end());
        }
    }
    f.running = false;
    f.secondHalf.clear();
    const Bytes status = pvyr::Status(r, pvyr::kOk);
    out.insert(out.end(), status.begin(), status.end());
    return out;
}

} // namespace

// Called with the current time, it returns the bytes due by then, or nothing when the stream is
// not running. A held second half must fall due before anything else is sent.
Bytes FlowStreamDue(MeterState &s, Clock::time_point now)
{
    FlowStreamState &f = s.bench.stream;
    Bytes out;
    if (!f.running) return out;
    if (!f.secondHalf.empty()) {
        if (now < f.secondHalfDue) return out;
        out.swap(f.secondHalf);
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(f.periodMs));
    while (f.sent < f.maxIndex && now >= f.next) {
        const int k = f.sent;
        // The gap before record gapBefore happens once per run; that record follows gapMs later.
        if (k == f.gapBefore && !f.gapDone) {
            f.gapDone = true;
            f.next = now + std::chrono::milliseconds(f.gapMs);
            break;
        }
        // Two stray header bytes go out ahead of record strayBefore.
        if (k == f.strayBefore) out.insert(out.end(), {0x5A, 0xA5});
        const Bytes rec = Record(s, k);
        ++f.sent;
        // The next send time advances from the schedule rather than from now, so a late call
        // catches up with several records at once.
        f.next += period;
        // The split record sends its first 5 bytes now and the rest after splitPauseMs, and no
        // later record goes out before the rest.
        if (k == f.splitRecord) {
            out.insert(out.end(), rec.begin(), rec.begin() + 5);
            f.secondHalf.assign(rec.begin() + 5, rec.end());
            f.secondHalfDue = now + std::chrono::milliseconds(f.splitPauseMs);
            f.next = std::max(f.next, f.secondHalfDue);
            break;
        }
        out.insert(out.end(), rec.begin(), rec.end());
    }
    // The run ends once maxIndex records are sent and no half is pending.
    if (f.sent >= f.maxIndex && f.secondHalf.empty()) f.running = false;
    return out;
}

void AddBench(PvyrTable &table)
{
    table[0x4E] = {EFuse, false, LengthIs(10)};
    table[0x4D] = {[](MeterState &s, const pvyr::Request &r) {
                       // Only data byte 3 is kept, as the stream's baud rate.
                       s.bench.stream.serviceBaud = r.data[3];
                       return AcceptWrite(s, r);
                   }, false, LengthIs(9)};
    // Copies the existing 0x3A entry before replacing it, so this must run after the six-byte form
    // is registered, as AddFactory does.
    const PvyrCommand sixByteForm = table[0x3A];
    table[0x3A] = {[sixByteForm](MeterState &s, const pvyr::Request &r) { return StreamCommand(s, r, sixByteForm); },
                   false, [](const MeterState &, std::size_t n) { return n == 6 || n == 10; }};
}

} // namespace sim
