// The seam under the serial calls of Comm.h: a Device is the line behind one open port, a
// Backend opens devices by path. The system backend drives a tty with termios; tests install a
// fake to show what a pseudo-terminal cannot (modem lines, line errors, failures).
// A device is used under its port's lock, so it needs no locking of its own against the port
// (a fake that test code drives from another thread locks its own state).
#pragma once
#include "Comm.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace comm {

class Device {
public:
    virtual ~Device() = default;

    // A descriptor that becomes readable (or reports POLLHUP/POLLERR) when Receive has something
    // to deliver; -1 when there is none.
    virtual int PollFd() const = 0;
    // How often Receive must be called anyway to notice changes that wake nothing (modem lines
    // on real hardware) while the comm mask includes mask bits; -1 never.
    virtual int PollIntervalMs(DWORD commMask) const { (void)commMask; return -1; }

    struct Input {
        DWORD lineErrors = 0;   // CE_* seen since the last call
        DWORD events = 0;       // EV_CTS, EV_DSR, EV_RLSD, EV_RING seen since the last call
        DWORD error = 0;        // nonzero: the device failed or the far side hung up
    };
    // Appends what the device has received, at most max bytes, without blocking.
    virtual Input Receive(std::vector<BYTE> &out, std::size_t max) = 0;

    struct Output {
        DWORD error = 0;
        DWORD sent = 0;          // bytes that left the output queue
        bool timedOut = false;   // the time limit passed before all bytes were sent
    };
    // Sends count bytes and waits until they have left the output queue, at most timeoutMs
    // milliseconds (-1: no limit). Bytes not sent by then stay queued; the caller discards them.
    virtual Output Transmit(const BYTE *data, DWORD count, int timeoutMs) = 0;

    virtual DWORD GetState(DCB &dcb) = 0;
    virtual DWORD SetState(const DCB &dcb) = 0;
    virtual DWORD ModemStatus(DWORD &status) = 0;         // MS_* bits
    virtual DWORD EscapeFunction(DWORD function) = 0;     // SETDTR, CLRDTR, SETRTS, CLRRTS
    // Discards what the device itself still holds: PURGE_TXCLEAR its output, PURGE_RXCLEAR its
    // input. The port's own receive queue is cleared by the caller.
    virtual DWORD Purge(DWORD flags) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Opens the device at path exclusively; on failure returns nullptr with error set.
    virtual std::unique_ptr<Device> Open(const std::string &path, DWORD &error) = 0;
};

// The termios backend, used unless another is installed.
Backend &SystemBackend();
// Installs a backend for ports opened from now on; nullptr restores the system backend.
void SetBackend(Backend *backend);

} // namespace comm
