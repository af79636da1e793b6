// Tests that close a port with a hand-over waiting need the event thread to have queued it
// while the event loop does not run (running it would deliver the hand-over at once).
#pragma once
#include "Synchronize.h"

#include <QThread>

// Returns when a hand-over is queued, or after about five seconds.
inline void WaitForQueuedHandOver()
{
    for (int i = 0; i < 5000 && tk::PendingHandOvers() == 0; ++i)
        QThread::msleep(1);
}
