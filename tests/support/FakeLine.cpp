/*
 * Simulates a serial line in memory. The test thread changes a shared FakeLine under its mutex and
 * then writes to an eventfd; the holder of a FakeDevice waits on that descriptor and drains
 * pending bytes, line errors and modem events in Receive. FakeBackend maps paths to lines, hands
 * out at most one open FakeDevice per line and passes other paths to the system backend. Device
 * calls are appended to the log and can be made to fail by name, and Transmit splits data into
 * what reaches sent_ and what is held once the hold budget runs out.
 */
#include "FakeLine.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

using namespace comm;

// The eventfd counter starts at 0 and is non-blocking, so a read with nothing posted returns at
// once instead of stalling Receive.
FakeLine::FakeLine() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
FakeLine::~FakeLine() { close(wake_); }

void FakeLine::Wake()
{
    // Adding 1 to the eventfd counter makes the descriptor readable; several wakes before a read
    // add up, and one read clears them all.
    std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

void FakeLine::Send(const std::vector<BYTE> &bytes)
{
    {
        std::lock_guard lock(m_);
        incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    }
    Wake();
}

void FakeLine::RaiseLineErrors(DWORD ceFlags)
{
    {
        std::lock_guard lock(m_);
        lineErrors_ |= ceFlags;
    }
    Wake();
}

void FakeLine::SetModemLines(DWORD msFlags)
{
    {
        std::lock_guard lock(m_);
        // Events come only for lines that differ from the last state, and only while open. For
        // example, modem_ = MS_CTS_ON and msFlags = MS_DSR_ON give changed = both, raising EV_CTS
        // and EV_DSR; ring reports only its rising edge. While closed, the new state is stored
        // with no events.
        const DWORD changed = open_ ? modem_ ^ msFlags : 0;
        if (changed & MS_CTS_ON) modemEvents_ |= EV_CTS;
        if (changed & MS_DSR_ON) modemEvents_ |= EV_DSR;
        if (changed & MS_RLSD_ON) modemEvents_ |= EV_RLSD;
        if ((changed & MS_RING_ON) && (msFlags & MS_RING_ON)) modemEvents_ |= EV_RING;
        modem_ = msFlags;
    }
    Wake();
}

void FakeLine::HangUp()
{
    {
        std::lock_guard lock(m_);
        hungUp_ = true;
    }
    Wake();
}

void FakeLine::FailCall(const std::string &call, DWORD error)
{
    std::lock_guard lock(m_);
    // An empty name clears every failure, while a repeated name replaces that call's earlier
    // error.
    if (call.empty())
        failing_.clear();
    else
        failing_[call] = error;
}

void FakeLine::HoldTransmitterAfter(std::size_t bytes)
{
    std::lock_guard lock(m_);
    // SIZE_MAX, the default, means nothing is ever held, and Transmit never decrements it.
    holdAfter_ = bytes;
}

std::vector<BYTE> FakeLine::Sent()
{
    std::lock_guard lock(m_);
    return sent_;
}

std::vector<std::string> FakeLine::Log()
{
    std::lock_guard lock(m_);
    return log_;
}

void FakeLine::Append(const std::string &entry)
{
    std::lock_guard lock(m_);
    log_.push_back(entry);
}

DCB FakeLine::LastState()
{
    std::lock_guard lock(m_);
    return state_;
}

bool FakeLine::Dtr()
{
    std::lock_guard lock(m_);
    return dtr_;
}

bool FakeLine::Rts()
{
    std::lock_guard lock(m_);
    return rts_;
}

std::size_t FakeLine::HeldBytes()
{
    std::lock_guard lock(m_);
    return held_.size();
}

bool FakeLine::IsOpen()
{
    std::lock_guard lock(m_);
    return open_;
}

class FakeDevice : public Device {
public:
    explicit FakeDevice(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
    // Destroying the device marks the line closed again, so FakeBackend::Open can hand it out once
    // more.
    ~FakeDevice() override
    {
        std::lock_guard lock(line_->m_);
        line_->open_ = false;
        line_->log_.push_back("Close");
    }

    int PollFd() const override { return line_->wake_; }

    Input Receive(std::vector<BYTE> &out, std::size_t max) override
    {
        // Reading the eventfd first resets its counter. If bytes remain after taking max (10
        // queued, max 4 leaves 6), Wake posts again so the poller returns for the rest. Errors and
        // events are handed over once each through exchange.
        std::uint64_t value;
        (void)!read(line_->wake_, &value, sizeof value);
        std::lock_guard lock(line_->m_);
        Input in;
        const std::size_t take = std::min(max, line_->incoming_.size());
        out.insert(out.end(), line_->incoming_.begin(), line_->incoming_.begin() + static_cast<std::ptrdiff_t>(take));
        line_->incoming_.erase(line_->incoming_.begin(), line_->incoming_.begin() + static_cast<std::ptrdiff_t>(take));
        if (!line_->incoming_.empty())
            line_->Wake();
        in.lineErrors = std::exchange(line_->lineErrors_, 0);
        in.events = std::exchange(line_->modemEvents_, 0);
        // A hang-up is reported only after every received byte has been delivered.
        if (line_->hungUp_ && line_->incoming_.empty())
            in.error = ERROR_DEVICE_NOT_CONNECTED;
        return in;
    }

    Output Transmit(const BYTE *data, DWORD count, int timeoutMs) override
    {
        Output out;
        {
            std::lock_guard lock(line_->m_);
            line_->log_.push_back("Transmit " + std::to_string(count));
            if (DWORD e = Failing("Transmit")) {
                out.error = e;
                return out;
            }
            // With holdAfter_ = 3 and count = 5, 3 bytes go to sent_ and 2 to held_, holdAfter_
            // becomes 0, and later writes are held entirely.
            const std::size_t take = std::min<std::size_t>(count, line_->holdAfter_);
            if (line_->holdAfter_ != SIZE_MAX)
                line_->holdAfter_ -= take;
            line_->sent_.insert(line_->sent_.end(), data, data + take);
            line_->held_.insert(line_->held_.end(), data + take, data + count);
            out.sent = static_cast<DWORD>(take);
            if (take == count)
                return out;
        }
        // Held: the time limit runs out (it has to be given for this).
        if (timeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        out.timedOut = true;
        return out;
    }

    DWORD GetState(DCB &dcb) override
    {
        std::lock_guard lock(line_->m_);
        line_->log_.push_back("GetState");
        dcb = line_->state_;
        return Failing("GetState");
    }

    DWORD SetState(const DCB &dcb) override
    {
        std::lock_guard lock(line_->m_);
        line_->log_.push_back("SetState");
        if (DWORD e = Failing("SetState"))
            return e;
        line_->state_ = dcb;
        return ERROR_SUCCESS;
    }

    DWORD ModemStatus(DWORD &status) override
    {
        std::lock_guard lock(line_->m_);
        if (DWORD e = Failing("ModemStatus"))
            return e;
        status = line_->modem_;
        return ERROR_SUCCESS;
    }

    DWORD EscapeFunction(DWORD function) override
    {
        std::lock_guard lock(line_->m_);
        line_->log_.push_back("Escape " + std::to_string(function));
        if (DWORD e = Failing("EscapeFunction"))
            return e;
        // SETDTR and CLRDTR set DTR; any other function code sets RTS to whether it equals SETRTS.
        if (function == SETDTR || function == CLRDTR)
            line_->dtr_ = function == SETDTR;
        else
            line_->rts_ = function == SETRTS;
        return ERROR_SUCCESS;
    }

    DWORD Purge(DWORD flags) override
    {
        std::lock_guard lock(line_->m_);
        line_->log_.push_back("Purge " + std::to_string(flags));
        if (DWORD e = Failing("Purge"))
            return e;
        // Purging the transmit queue drops held bytes but leaves holdAfter_ as it is, so later
        // writes still hold.
        if (flags & PURGE_TXCLEAR)
            line_->held_.clear();
        if (flags & PURGE_RXCLEAR)
            line_->incoming_.clear();
        return ERROR_SUCCESS;
    }

private:
    // Every caller holds m_ already; this returns the error stored by FailCall, or ERROR_SUCCESS.
    DWORD Failing(const std::string &call) const
    {
        const auto it = line_->failing_.find(call);
        return it == line_->failing_.end() ? ERROR_SUCCESS : it->second;
    }
    std::shared_ptr<FakeLine> line_;
};

std::shared_ptr<FakeLine> FakeBackend::AddLine(const std::string &path)
{
    auto line = std::make_shared<FakeLine>();
    lines_[path] = line;
    return line;
}

std::unique_ptr<Device> FakeBackend::Open(const std::string &path, DWORD &error)
{
    auto it = lines_.find(path);
    if (it == lines_.end())
        return comm::SystemBackend().Open(path, error);   // a pseudo-terminal beside the fakes
    std::lock_guard lock(it->second->m_);
    // A line admits one open device at a time; a second Open fails with ERROR_ACCESS_DENIED until
    // the first device is destroyed.
    if (it->second->open_) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    it->second->open_ = true;
    it->second->log_.push_back("Open");
    return std::make_unique<FakeDevice>(it->second);
}
