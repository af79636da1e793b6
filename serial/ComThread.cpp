#include "ComThread.h"

#include <QPointer>

using namespace comm;

namespace {
struct MaskBit {
    TComEvent event;
    DWORD bit;
};
constexpr MaskBit maskBits[] = {
    {evRxChar, EV_RXCHAR}, {evRing, EV_RING}, {evCTS, EV_CTS},
    {evDSR, EV_DSR},       {evRLSD, EV_RLSD}, {evError, EV_ERR},
};
} // namespace

DWORD TComThread::EventsToMask(TComEvents events)
{
    DWORD mask = 0;
    for (const auto &m : maskBits)
        if (events.Contains(m.event))
            mask |= m.bit;
    return mask;
}

TComEvents TComThread::MaskToEvents(DWORD mask)
{
    TComEvents events;
    for (const auto &m : maskBits)
        if (mask & m.bit)
            events.Include(m.event);
    return events;
}

TComThread::TComThread(TCustomSerialPort *port)
    : tk::SyncThread(StackSize), ComPort(port), StopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      device_(port->Handle())
{
    SetCommMask(device_, EventsToMask(port->Events()));
}

TComThread::~TComThread()
{
    // The worker uses this object until it ends: make sure it has, even when the owner did not
    // wait (a thread released from inside its own hand-over and still unreaped at exit).
    Stop();
    if (!InOwnHandOver())
        WaitFor();
    // Closed here rather than by the worker, so that Stop stays valid whenever it is called.
    CloseHandle(StopEvent);
}

void TComThread::Stop()
{
    SetEvent(StopEvent);
    comm::Sleep(0);
}

bool TComThread::Stopping() const { return WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0; }

void TComThread::Execute()
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    const HANDLE waitList[2] = {StopEvent, overlapped.hEvent};
    DWORD mask = 0;
    DWORD failure = ERROR_SUCCESS;
    for (;;) {
        if (reannounce_) {
            // The handler left bytes behind: announce them again rather than strand them.
            reannounce_ = false;
            if (Stopping())
                break;
            CaughtEvents = TComEvents{evRxChar};
            Synchronize([this] { DispatchEvents(); });
            continue;
        }
        mask = 0;
        if (!WaitCommEvent(device_, &mask, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
            // Fails at once (the device has gone): waiting again would only spin.
            failure = GetLastError();
            break;
        }
        const DWORD r = WaitForMultipleObjects(2, waitList, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0 + 1) {
            if (r != WAIT_OBJECT_0)
                failure = GetLastError();
            break;
        }
        DWORD unused = 0;
        if (!GetOverlappedResult(device_, &overlapped, &unused, FALSE)) {
            failure = GetLastError();
            break;
        }
        CaughtEvents = MaskToEvents(mask);
        Synchronize([this] { DispatchEvents(); });
        if (Stopping())
            break;
    }
    if (failure != ERROR_SUCCESS && !Stopping()) {
        // Report why the port stopped delivering events, through the port's error path.
        Synchronize([this, failure] {
            if (ComPort->Connected() && ComPort->Handle() == device_) {
                ComPort->SetErrorCode(static_cast<std::int32_t>(failure));
                ComPort->CheckError();
            }
        });
    }
    // Also completes a wait still pending on this thread's mask and OVERLAPPED.
    SetCommMask(device_, 0);
    if (failure == ERROR_SUCCESS)   // after a failure the bytes received before it stay readable
        PurgeComm(device_, PURGE_TXCLEAR | PURGE_RXCLEAR);
    CloseHandle(overlapped.hEvent);
}

void TComThread::DispatchEvents()
{
    // A handler may close the port, reopen it, or even delete it; check after each one.
    QPointer<TCustomSerialPort> guard(ComPort);
    auto portGone = [&] { return !guard || !guard->Connected() || guard->Handle() != device_; };
    TCustomSerialPort &port = *ComPort;
    const TComEvents caught = CaughtEvents;
    const std::int64_t readBefore = port.bytesRead_;
    if (caught.Contains(evRxChar)) {
        // Bytes the port already holds answer the question without reading the device again.
        const std::int32_t held = port.InputHeld();
        if (held > 0 || (held == 0 && port.InputCount() > 0)) {
            port.NotifyRxChar();
            if (portGone())
                return;
        }
    }
    if (caught.Contains(evRing)) {
        port.NotifyRing();
        if (portGone())
            return;
    }
    if (caught.Contains(evCTS)) {
        port.NotifyCTSChange(port.ModemSignals().Contains(msCTS));
        if (portGone())
            return;
    }
    if (caught.Contains(evDSR)) {
        port.NotifyDSRChange(port.ModemSignals().Contains(msDSR));
        if (portGone())
            return;
    }
    if (caught.Contains(evRLSD)) {
        port.NotifyRLSDChange(port.ModemSignals().Contains(msRLSD));
        if (portGone())
            return;
    }
    if (caught.Contains(evError)) {
        port.ReportLineErrors();
        if (portGone())
            return;
    }
    // A handler that read, but not everything, hears of the rest again; one that read nothing
    // does not, or it would be called over and over for bytes it leaves alone. Bytes still in
    // the device need no look here: they complete the thread's next wait at once.
    if (caught.Contains(evRxChar) && !Stopping() && port.bytesRead_ != readBefore && port.InputHeld() > 0)
        reannounce_ = true;
}
