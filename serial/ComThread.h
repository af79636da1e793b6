// The event thread of an open port: waits for the device's events and hands each batch to the
// user-interface thread, where DispatchEvents turns it into the port's notifications.
#pragma once
#include "Synchronize.h"
#include "vesk_serial.h"

class TComThread : public tk::SyncThread {
public:
    static constexpr std::size_t StackSize = 4 * 1024 * 1024;

    // Sets the device's event mask from the port's Events; Start begins waiting.
    explicit TComThread(TCustomSerialPort *port);
    ~TComThread() override;
    // Signals the thread to end (the owner then waits for it).
    void Stop();
    void DispatchEvents();

    static comm::DWORD EventsToMask(TComEvents events);
    static TComEvents MaskToEvents(comm::DWORD mask);

    TCustomSerialPort *ComPort;
    comm::HANDLE StopEvent;
    TComEvents CaughtEvents;

protected:
    void Execute() override;

private:
    bool Stopping() const;
    comm::HANDLE device_;   // the port's handle when the thread began; the port may close first
    bool reannounce_ = false;
};
