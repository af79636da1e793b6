// Moving bytes and driving the control lines of an open port.
#include "vesk_serial.h"

#include "WireTrace.h"

using namespace comm;

namespace {
// The record of one overlapped operation: its own event, released whatever happens.
struct OverlappedOp {
    OVERLAPPED overlapped{};
    OverlappedOp() { overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr); }
    ~OverlappedOp()
    {
        if (overlapped.hEvent)
            CloseHandle(overlapped.hEvent);
    }
    OverlappedOp(const OverlappedOp &) = delete;
    OverlappedOp &operator=(const OverlappedOp &) = delete;
};
} // namespace

bool TCustomSerialPort::Checked(bool ok)
{
    SetErrorCode(0);
    if (!ok) {
        SetErrorFromSystem();
        CheckError();
    }
    return ok;
}

bool TCustomSerialPort::Finished(BOOL started, OVERLAPPED &overlapped, DWORD &done)
{
    if (!Checked(started || comm::GetLastError() == ERROR_IO_PENDING))
        return false;
    return Checked(WaitForSingleObject(overlapped.hEvent, INFINITE) == WAIT_OBJECT_0 &&
                   GetOverlappedResult(handle_, &overlapped, &done, FALSE));
}

std::int32_t TCustomSerialPort::Write(const void *buffer, std::int32_t count)
{
    if (count <= 0 || !buffer)
        return 0;   // nothing to send; a negative count must not become a huge one
    OverlappedOp op;
    DWORD done = 0;
    const BOOL started = WriteFile(handle_, buffer, static_cast<DWORD>(count), &done, &op.overlapped);
    if (!Finished(started, op.overlapped, done))
        return 0;
    TraceWire("TX", port_, buffer, static_cast<int>(done));
    return static_cast<std::int32_t>(done);
}

std::int32_t TCustomSerialPort::Read(void *buffer, std::int32_t count)
{
    if (count <= 0 || !buffer)
        return 0;
    // One event for every read of the open port: a read completes before it returns, so the
    // event is signalled when each read is looked at, and none is created per read.
    OVERLAPPED overlapped{};
    overlapped.hEvent = readEvent_;
    DWORD done = 0;
    const BOOL started = ReadFile(handle_, buffer, static_cast<DWORD>(count), &done, &overlapped);
    if (!Finished(started, overlapped, done))
        return 0;
    if (done > static_cast<DWORD>(count))
        done = static_cast<DWORD>(count);
    bytesRead_ += done;
    TraceWire("RX", port_, buffer, static_cast<int>(done));
    return static_cast<std::int32_t>(done);
}

std::int32_t TCustomSerialPort::InputCount()
{
    DWORD errors = 0;
    COMSTAT stat;
    if (!Checked(ClearCommError(handle_, &errors, &stat)))
        return 0;
    return static_cast<std::int32_t>(stat.cbInQue);
}

std::int32_t TCustomSerialPort::InputHeld()
{
    DWORD errors = 0;
    COMSTAT stat;
    if (!Checked(ClearCommErrorHeld(handle_, &errors, &stat)))
        return -1;
    return static_cast<std::int32_t>(stat.cbInQue);
}

TModemSignals TCustomSerialPort::ModemSignals()
{
    DWORD status = 0;
    TModemSignals lines;
    if (!Checked(GetCommModemStatus(handle_, &status)))
        return lines;
    if (status & MS_CTS_ON)
        lines.Include(msCTS);
    if (status & MS_DSR_ON)
        lines.Include(msDSR);
    if (status & MS_RING_ON)
        lines.Include(msRING);
    if (status & MS_RLSD_ON)
        lines.Include(msRLSD);
    return lines;
}

void TCustomSerialPort::SetDTR(bool on) { Checked(EscapeCommFunction(handle_, on ? SETDTR : CLRDTR)); }

void TCustomSerialPort::SetRTS(bool on) { Checked(EscapeCommFunction(handle_, on ? SETRTS : CLRRTS)); }

void TCustomSerialPort::ClearBuffers()
{
    Checked(PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
}

void TCustomSerialPort::AbortIO() { Checked(PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT)); }
