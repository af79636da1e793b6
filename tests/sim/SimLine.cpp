/*
 * Runs a simulated serial line on one background thread. Run polls the pty master and a wake
 * eventfd, Take cuts the gathered bytes into frames with the cutter, Dispatch offers each frame to
 * the modem and then to the devices on the line, and Queue and WriteDue send the shaped answer
 * pieces at their due times. Test threads reach that thread only through the shared mutex and the
 * eventfd; the out_ queue belongs to the thread alone. A hang-up piece closes both pty descriptors
 * and ends the thread, and Start refuses to run again after it.
 */
#include "SimLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {
// Caps every poll wait, so unsolicited device output and bytes given to Send are picked up at
// least this often even when nothing arrives.
constexpr int kTickMs = 20;   // how often devices may send of their own accord

// Milliseconds from now to t, rounded up so a wait never ends before t, then clamped to
// 0..kTickMs: 35.2 ms ahead gives 36 and then 20, a time already past gives 0.
int MsUntil(SimLine::Clock::time_point t, SimLine::Clock::time_point now)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, kTickMs));
}

// Answers that overlap in time on one line: a 0 bit of any sender wins.
Bytes Collide(const Bytes &a, const Bytes &b)
{
    // The longer answer is kept in full and only its first other.size() bytes are ANDed: a = F0 11
    // and b = 3C give 30 11.
    Bytes out = a.size() >= b.size() ? a : b;
    const Bytes &other = a.size() >= b.size() ? b : a;
    for (std::size_t i = 0; i < other.size(); ++i) out[i] &= other[i];
    return out;
}
} // namespace

SimLine::SimLine(Protocol protocol) : protocol_(protocol), cutter_(DefaultCutter(protocol))
{
    // Modbus RTU frames end by silence: a short gap; the others drop a broken frame after a long one.
    gapMs_ = protocol == Protocol::Modbus ? 20 : 500;
    char name[256] = {};
    termios raw{};
    // Raw mode on the slave, so the terminal layer does no echo, line editing or character
    // translation on the bytes the program sends or reads.
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // openpty wrote the slave's device path into name; this string is what SlavePath hands to
    // tests and to meter-sim.
    slavePath_ = name;
    // Non-blocking master: the drain loop in Run stops when read has nothing left, and a write
    // that would block in WriteDue returns instead of stalling the thread.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Stop and Send write to this eventfd to cut a poll wait short.
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        // The pty is closed here because the destructor does not run when the constructor throws.
        CloseLine();
        throw std::runtime_error("eventfd failed");
    }
}

SimLine::~SimLine()
{
    // Stop runs first so the thread has left poll, read and write before the descriptors it uses
    // are closed.
    Stop();
    CloseLine();
    if (wake_ >= 0) close(wake_);
}

SimMeter &SimLine::NewMeter(MeterState state)
{
    // Every meter is given the line's mutex, so a test's WithState and the line thread's answering
    // exclude each other.
    auto meter = std::make_unique<SimMeter>(mutex_, std::move(state));
    SimMeter &m = *meter;
    devices_.push_back(std::move(meter));
    // first_ is the first meter made, whether straight on the line or behind an adapter; Meter()
    // returns it.
    if (!first_) first_ = &m;
    return m;
}

SimMeter &SimLine::AddMeter(MeterState state)
{
    std::lock_guard<std::mutex> hold(mutex_);
    SimMeter &m = NewMeter(std::move(state));
    onLine_.push_back(&m);
    return m;
}

SimAdapter &SimLine::AddAdapter(AdapterState state)
{
    std::lock_guard<std::mutex> hold(mutex_);
    auto adapter = std::make_unique<SimAdapter>(mutex_, std::move(state));
    SimAdapter &a = *adapter;
    devices_.push_back(std::move(adapter));
    onLine_.push_back(&a);
    return a;
}

SimMeter &SimLine::AddMeterBehind(SimAdapter &adapter, MeterState state)
{
    std::lock_guard<std::mutex> hold(mutex_);
    SimMeter &m = NewMeter(std::move(state));
    // This meter is not put into onLine_, so it sees only the frames the adapter passes on.
    adapter.SetMeter(&m);
    return m;
}

SimMeter &SimLine::Meter()
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (!first_) throw std::logic_error("the line has no meter");
    return *first_;
}

void SimLine::Start()
{
    // A second Start while running does nothing, and neither does a Start after a hang-up, when
    // the descriptors are already closed.
    if (thread_.joinable() || hungUp_) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void SimLine::Stop()
{
    // stop_ is set before the wake, so Run sees it as soon as poll returns; on a line never
    // started there is just nothing to join.
    stop_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
}

std::vector<SimLine::Record> SimLine::Requests() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
}

std::size_t SimLine::RequestCount() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_.size();
}

std::vector<SimLine::Record> SimLine::Writes() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return writes_;
}

void SimLine::ClearRecords()
{
    std::lock_guard<std::mutex> hold(mutex_);
    requests_.clear();
    writes_.clear();
}

void SimLine::Send(Bytes bytes)
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Bytes from several calls gather here; Run moves them out as one piece on its next pass,
        // which the wake makes immediate.
        toSend_.insert(toSend_.end(), bytes.begin(), bytes.end());
    }
    Wake();
}

void SimLine::SetCutter(Cutter cutter)
{
    std::lock_guard<std::mutex> hold(mutex_);
    cutter_ = std::move(cutter);
}

void SimLine::Wake()
{
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd counter; a failed write is ignored, since a counter that is already
    // nonzero wakes poll anyway.
    [[maybe_unused]] const auto n = write(wake_, &one, sizeof one);
}

void SimLine::CloseLine()
{
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
}

void SimLine::Trace(const char *direction, std::span<const std::uint8_t> bytes) const
{
    if (trace_) std::fprintf(stderr, "meter-sim: %s %s %s\n", slavePath_.c_str(), direction, HexText(bytes).c_str());
}

void SimLine::Run()
{
    // Bytes read but not yet cut; only this thread touches them.
    Bytes input;
    Clock::time_point lastRead = Clock::now();
    while (!stop_) {
        Clock::time_point now = Clock::now();
        int timeout = kTickMs;
        // With a partial frame held, poll wakes no later than the silence deadline so Take can
        // apply the gap on time: with a gap of 500 ms and the last read 490 ms ago the wait is 10
        // ms instead of 20.
        if (!input.empty()) timeout = std::min(timeout, MsUntil(lastRead + std::chrono::milliseconds(gapMs_.load()), now));
        short events = POLLIN;
        // POLLOUT is asked for only when the head piece is due; for a later piece its due time
        // shortens the timeout instead, so poll does not spin on a writable master.
        if (!out_.empty()) {
            if (out_.front().due <= now) events |= POLLOUT;
            else timeout = std::min(timeout, MsUntil(out_.front().due, now));
        }
        pollfd fds[2] = {{master_, events, 0}, {wake_, POLLIN, 0}};
        // EINTR just starts another pass; any other poll failure ends the thread.
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            // Reading resets the eventfd counter so the next poll can block again.
            [[maybe_unused]] const auto n = read(wake_, &count, sizeof count);
        }
        now = Clock::now();
        if (fds[0].revents & POLLIN) {
            std::uint8_t buf[4096];
            // Drains the master until read returns 0 or -1 (no more data on the non-blocking
            // descriptor); each chunk sets lastRead to this pass's time.
            for (;;) {
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0) break;
                Trace("RX", std::span(buf, static_cast<std::size_t>(n)));
                input.insert(input.end(), buf, buf + n);
                lastRead = now;
            }
        }
        // Take runs on every pass, not only after a read, so a held partial frame is decided once
        // its silence has passed.
        Take(input, lastRead, now);
        {
            std::vector<AnswerPiece> own;
            std::lock_guard<std::mutex> hold(mutex_);
            for (const auto &d : devices_) {
                // Devices' own output is taken under the lock because it reads and changes their
                // state.
                Bytes b = d->Unsolicited(now);
                if (!b.empty()) own.push_back({0, std::move(b)});
            }
            if (!toSend_.empty()) own.push_back({0, std::exchange(toSend_, {})});
            // Pushed with due time now, past Queue's delays; they still leave only after any
            // pieces already ahead of them in out_.
            for (AnswerPiece &p : own) out_.push_back({now, std::move(p.bytes)});
        }
        // False means the line hung up and its descriptors are closed, so the thread ends without
        // another poll.
        if (!WriteDue(Clock::now())) return;
    }
}

void SimLine::Take(Bytes &input, Clock::time_point lastRead, Clock::time_point now)
{
    // The gap is judged once per call from the last read; it lets the cutter decide on bytes it
    // would otherwise keep waiting for.
    const bool gap = now - lastRead >= std::chrono::milliseconds(gapMs_.load());
    while (!input.empty()) {
        Cut cut;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            // Asked without the gap first, so a complete frame is cut at once; only if that says
            // Wait and the silence has passed is the cutter asked to decide.
            cut = cutter_(input, false);
            if (cut.kind == Cut::Wait && gap) cut = cutter_(input, true);
        }
        if (cut.kind == Cut::Wait) return;
        // Every cut other than Wait removes at least one byte, so a length of 0 cannot stall the
        // loop, and never more than is held: length 0 on 7 bytes takes 1, length 12 on 7 bytes
        // takes 7.
        const std::size_t n = std::min(std::max<std::size_t>(cut.length, 1), input.size());
        Bytes taken(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
        // Skipped bytes are dropped; only frames are dispatched, stamped with the time their last
        // byte was read.
        if (cut.kind == Cut::Frame) Dispatch(std::move(taken), lastRead);
    }
}

void SimLine::UseModem()
{
    std::lock_guard<std::mutex> hold(mutex_);
    modem_ = std::make_unique<SimModem>();
    // The modem's cutter wraps the current one, so a later SetCutter replaces the modem's cutting
    // as well.
    cutter_ = modem_->Wrap(std::move(cutter_));
}

void SimLine::Dispatch(Bytes frame, Clock::time_point now)
{
    bool answered = false;
    int answerers = 0;
    Bytes answer;
    int delayMs = 0;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Every cut frame is recorded, whether or not anything answers it.
        requests_.push_back({frame, now});
        if (modem_) {
            if (auto own = modem_->Take(frame)) {
                answer = std::move(*own);
                answered = true;
                ++answerers;
            }
        }
        // What the modem takes in command mode never reaches the meters.
        const bool modemAnswered = answered;
        for (SimDevice *d : onLine_) {
            if (modemAnswered) break;
            std::optional<Bytes> a;
            try {
                // A device that throws is reported and counted as silent, so it neither stops the
                // others nor ends the thread.
                a = d->Answer(protocol_, frame);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "meter-sim: no answer to %s: %s\n", HexText(frame).c_str(), e.what());
            }
            // Every device is asked for its delay, silent or not, and the largest one applies to
            // the whole answer.
            delayMs = std::max(delayMs, d->TakeAnswerDelayMs());
            if (!a) continue;
            // A second or later answerer's bytes are ANDed into what is already there through
            // Collide.
            answer = answered ? Collide(answer, *a) : std::move(*a);
            answered = true;
            ++answerers;
        }
    }
    // With no answer nothing is queued and the fault plan is not consulted, so no fault is used
    // up.
    if (!answered) return;
    const auto fault = faults_.Take(CommandOf(protocol_, frame), answerers > 1);
    // Counted before Shape, so pacing covers the request plus the answer the devices gave,
    // whatever the fault does to it.
    const std::size_t lineBytes = frame.size() + answer.size();
    auto pieces = Shape(protocol_, frame, std::move(answer), fault);
    // 11 bits a byte, rounded up: a 5-byte request and a 20-byte answer at 2400 baud add (25 * 11
    // * 1000 + 2399) / 2400 = 115 ms.
    if (const int baud = paceBaud_; baud > 0) delayMs += static_cast<int>((lineBytes * 11 * 1000 + baud - 1) / baud);
    // The whole extra delay goes on the first piece, so the spacing Shape set between later pieces
    // is kept.
    if (!pieces.empty()) pieces.front().delayMs += delayMs;
    Queue(std::move(pieces), Clock::now());
}

void SimLine::Queue(std::vector<AnswerPiece> pieces, Clock::time_point now)
{
    // Pieces leave in order: a late answer holds back what is queued after it.
    Clock::time_point at = out_.empty() ? now : std::max(now, out_.back().due);
    for (AnswerPiece &p : pieces) {
        // Delays add up: pieces of 0, 100 and 50 ms queued at t leave at t, t + 100 ms and t + 150
        // ms.
        at += std::chrono::milliseconds(p.delayMs);
        out_.push_back({at, std::move(p.bytes), 0, p.hangUp});
    }
}

bool SimLine::WriteDue(Clock::time_point now)
{
    while (!out_.empty() && out_.front().due <= now) {
        Pending &p = out_.front();
        // A hang-up piece closes both ends under the lock and nothing more is written; hungUp_ is
        // set first, so HungUp() is already true when the descriptors go.
        if (p.hangUp) {
            hungUp_ = true;
            std::lock_guard<std::mutex> hold(mutex_);
            CloseLine();
            return false;
        }
        // begun is stamped only before the first byte, so a piece whose write resumes on a later
        // pass keeps its first start time.
        if (p.sent == 0) p.begun = Clock::now();
        while (p.sent < p.bytes.size()) {
            const ssize_t n = write(master_, p.bytes.data() + p.sent, p.bytes.size() - p.sent);
            if (n <= 0) return true;   // the program's side is full: try again when it reads
            p.sent += static_cast<std::size_t>(n);
        }
        const Clock::time_point done = Clock::now();
        Trace("TX", p.bytes);
        {
            std::lock_guard<std::mutex> hold(mutex_);
            // A piece is recorded only once it is fully written, with the time its last write
            // returned.
            writes_.push_back({std::move(p.bytes), done, p.begun});
        }
        out_.pop_front();
    }
    return true;
}

} // namespace sim
