// The system backend: a tty driven through termios and ioctl.
#include "CommDevice.h"
#include "CommErrors.h"
#include "CustomBaud.h"
#include "LineTermios.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

namespace comm {

namespace {

using Clock = std::chrono::steady_clock;

// One open tty. It caches the control block last set, so GetState never touches the device. It
// keeps the kernel's line counters from the previous Receive, so each call reports only what
// changed since then.
class PosixDevice : public Device {
public:
    // Each probe is done once. A failed ioctl, as on a pseudo-terminal, turns the matching feature
    // off for the device's lifetime.
    PosixDevice(int fd, const termios &tio) : fd_(fd)
    {
        int lines = 0;
        hasModemLines_ = ioctl(fd_, TIOCMGET, &lines) == 0;
        hasCounters_ = ioctl(fd_, TIOCGICOUNT, &counters_) == 0;
        dcb_ = DcbFromTermios(tio);
        // A rate set through termios2 has no constant, so DcbFromTermios gives 0; the true rate is
        // then read through termios2.
        if (dcb_.BaudRate == 0)
            dcb_.BaudRate = GetBaud(fd_);
    }
    // The device owns the descriptor; closing it also drops the flock taken in Open.
    ~PosixDevice() override { close(fd_); }

    int PollFd() const override { return fd_; }

    // -1 tells the caller to poll with no timeout; 100 ms applies only when counters exist and a
    // line event is watched.
    int PollIntervalMs(DWORD commMask) const override
    {
        // Modem-line changes wake no poll; the kernel counts them, so look every so often.
        return hasCounters_ && (commMask & (EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_ERR)) ? 100 : -1;
    }

    // Reads until max bytes are taken, the driver runs dry (EAGAIN or a short read) or an error
    // occurs. It then compares the counters once, whatever the read gave.
    Input Receive(std::vector<BYTE> &out, std::size_t max) override
    {
        Input in;
        BYTE chunk[4096];
        while (max > 0) {
            const std::size_t asked = std::min(sizeof chunk, max);
            const ssize_t n = read(fd_, chunk, asked);
            if (n > 0) {
                out.insert(out.end(), chunk, chunk + n);
                max -= static_cast<std::size_t>(n);
                // Less than asked: the driver held no more, and a read to hear so is a wasted
                // system call. What arrives next, or a hang-up, wakes the next poll.
                if (static_cast<std::size_t>(n) < asked)
                    break;
                continue;
            }
            if (n == 0) {   // VMIN 1 and non-blocking: 0 only after a hang-up
                in.error = ERROR_DEVICE_NOT_CONNECTED;
                break;
            }
            if (errno == EINTR)
                continue;
            // EAGAIN only means empty and leaves error at 0; EIO is treated like a hang-up.
            if (errno != EAGAIN)
                in.error = errno == EIO ? ERROR_DEVICE_NOT_CONNECTED : ErrorFromErrno(errno);
            break;
        }
        if (hasCounters_) {
            serial_icounter_struct now{};
            if (ioctl(fd_, TIOCGICOUNT, &now) == 0) {
                if (now.frame != counters_.frame) in.lineErrors |= CE_FRAME;
                if (now.parity != counters_.parity) in.lineErrors |= CE_RXPARITY;
                if (now.overrun != counters_.overrun) in.lineErrors |= CE_OVERRUN;
                if (now.buf_overrun != counters_.buf_overrun) in.lineErrors |= CE_RXOVER;
                if (now.brk != counters_.brk) in.lineErrors |= CE_BREAK;
                if (now.cts != counters_.cts) in.events |= EV_CTS;
                if (now.dsr != counters_.dsr) in.events |= EV_DSR;
                if (now.dcd != counters_.dcd) in.events |= EV_RLSD;
                if (now.rng != counters_.rng) in.events |= EV_RING;
                // Stored only after a successful read of the counters, so a failed ioctl leaves
                // the changes to be reported next time.
                counters_ = now;
            }
        }
        return in;
    }

    // Writes everything, polling between EAGAINs, then waits for the driver's output queue to
    // drain, all under one deadline; a timeoutMs below 0 means no deadline.
    Output Transmit(const BYTE *data, DWORD count, int timeoutMs) override
    {
        Output result;
        std::optional<Clock::time_point> deadline;
        if (timeoutMs >= 0)
            deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        auto msLeft = [&]() -> int {
            if (!deadline)
                return -1;
            const auto left = *deadline - Clock::now();
            // Rounds up, so 0 comes back only once the deadline has truly passed: a remainder of
            // 0.2 ms is waited as 1 ms, not treated as expired.
            return left <= Clock::duration::zero()
                       ? 0
                       : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        };
        DWORD written = 0;
        while (written < count) {
            const ssize_t n = write(fd_, data + written, count - written);
            if (n > 0) {
                written += static_cast<DWORD>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN) {
                result.error = errno == EIO ? ERROR_DEVICE_NOT_CONNECTED : ErrorFromErrno(errno);
                result.sent = written;
                return result;
            }
            // Reaching here means the driver took nothing, so the loop waits until the driver can
            // take more or the time runs out, then writes again.
            const int left = msLeft();
            if (left == 0) {
                result.timedOut = true;
                break;
            }
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, left);
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                result.error = ERROR_DEVICE_NOT_CONNECTED;
                result.sent = written;
                return result;
            }
        }
        // Wait until the driver has sent what it holds.
        int queued = 0;
        for (;;) {
            // A failed TIOCOUTQ counts as an empty queue, so the wait never blocks on a driver
            // that cannot report its queue.
            if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) {
                queued = 0;
                break;
            }
            const int left = msLeft();
            if (left == 0) {
                result.timedOut = true;
                break;
            }
            const DWORD baud = std::max<DWORD>(dcb_.BaudRate, 50);
            // Counts about ten bits per byte: 96 bytes at 9600 baud give 100 ms, clamped to 50; 10
            // bytes at 115200 give 0, raised to 1. The floor of 50 baud keeps the divisor above
            // zero.
            int step = static_cast<int>(std::uint64_t(queued) * 10000 / baud);
            step = std::clamp(step, 1, 50);
            if (left > 0)
                step = std::min(step, left);
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
        }
        // Bytes still held by the driver at a timeout count as not sent: 100 written with 20
        // queued reports 80.
        result.sent = written - static_cast<DWORD>(std::min<int>(queued, static_cast<int>(written)));
        return result;
    }

    DWORD GetState(DCB &dcb) override
    {
        dcb = dcb_;
        return ERROR_SUCCESS;
    }

    // The order matters. tcsetattr sets everything else with a placeholder speed, termios2 then
    // sets a custom rate, and the modem lines come last. dcb_ changes only after all of these
    // succeed, so a failure leaves GetState returning the previous block.
    DWORD SetState(const DCB &dcb) override
    {
        const LineTermios line = TermiosFromDcb(dcb);
        if (tcsetattr(fd_, TCSANOW, &line.tio) != 0)
            return ErrorFromErrno(errno);
        if (line.customSpeed)
            if (int e = SetCustomBaud(fd_, dcb.BaudRate))
                return ErrorFromErrno(e);
        if (hasModemLines_) {
            // A pseudo-terminal has no lines; there the levels are simply not there to set.
            int dtr = TIOCM_DTR, rts = TIOCM_RTS;
            if (ioctl(fd_, line.dtrOn ? TIOCMBIS : TIOCMBIC, &dtr) != 0)
                return ErrorFromErrno(errno);
            // Under RTS handshake the driver drives RTS, so its level is left alone.
            if (!line.rtsHandshake && ioctl(fd_, line.rtsOn ? TIOCMBIS : TIOCMBIC, &rts) != 0)
                return ErrorFromErrno(errno);
        }
        dcb_ = dcb;
        return ERROR_SUCCESS;
    }

    DWORD ModemStatus(DWORD &status) override
    {
        status = 0;
        if (!hasModemLines_)
            return ERROR_SUCCESS;   // no lines: none is on
        int lines = 0;
        if (ioctl(fd_, TIOCMGET, &lines) != 0)
            return ErrorFromErrno(errno);
        if (lines & TIOCM_CTS) status |= MS_CTS_ON;
        if (lines & TIOCM_DSR) status |= MS_DSR_ON;
        if (lines & TIOCM_RNG) status |= MS_RING_ON;
        if (lines & TIOCM_CAR) status |= MS_RLSD_ON;
        return ERROR_SUCCESS;
    }

    DWORD EscapeFunction(DWORD function) override
    {
        // Any function other than SETDTR or CLRDTR acts on RTS. Only SETDTR and SETRTS raise a
        // line; any other value lowers it.
        int bit = (function == SETDTR || function == CLRDTR) ? TIOCM_DTR : TIOCM_RTS;
        const bool on = function == SETDTR || function == SETRTS;
        if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
            return ErrorFromErrno(errno);
        return ERROR_SUCCESS;
    }

    DWORD Purge(DWORD flags) override
    {
        if ((flags & PURGE_TXCLEAR) && tcflush(fd_, TCOFLUSH) != 0)
            return ErrorFromErrno(errno);
        if ((flags & PURGE_RXCLEAR) && tcflush(fd_, TCIFLUSH) != 0)
            return ErrorFromErrno(errno);
        return ERROR_SUCCESS;
    }

private:
    int fd_;
    bool hasModemLines_ = false;
    bool hasCounters_ = false;
    serial_icounter_struct counters_{};
    DCB dcb_;
};

// Opens a port: it checks that the path is a character device, and opens it without making it the
// controlling terminal and without blocking. It then confirms the path is still the same device,
// takes an exclusive advisory lock and switches the port to raw mode.
class PosixBackend : public Backend {
public:
    std::unique_ptr<Device> Open(const std::string &path, DWORD &error) override
    {
        // Look before opening: opening some devices has effects of its own.
        struct stat before{};
        if (stat(path.c_str(), &before) != 0) {
            error = ErrorFromErrno(errno);
            return nullptr;
        }
        if (!S_ISCHR(before.st_mode)) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = ErrorFromErrno(errno);
            return nullptr;
        }
        struct stat after{};
        termios tio{};
        // Comparing st_rdev with the stat taken before opening catches a path replaced between the
        // two calls; a failed tcgetattr means the device is not a tty.
        if (fstat(fd, &after) != 0 || !S_ISCHR(after.st_mode) || after.st_rdev != before.st_rdev ||
            tcgetattr(fd, &tio) != 0) {
            close(fd);
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        // LOCK_NB makes a port already locked by another process fail at once instead of waiting.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            error = ERROR_ACCESS_DENIED;   // open elsewhere, as an exclusive open reported it
            return nullptr;
        }
        // A port passes bytes untouched from the start, at the speed it has.
        termios raw = tio;
        cfmakeraw(&raw);
        // cfmakeraw leaves CREAD and CLOCAL as they were; setting them lets the port receive and
        // ignore the carrier line.
        raw.c_cflag |= CREAD | CLOCAL;
        // VMIN 1 with VTIME 0 matches TermiosFromDcb, so a read of 0 bytes keeps meaning a
        // hang-up.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &raw);
        return std::make_unique<PosixDevice>(fd, raw);
    }
};

} // namespace

Backend &SystemBackend()
{
    static PosixBackend backend;
    return backend;
}

} // namespace comm
