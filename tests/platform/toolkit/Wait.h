// Bounded waits on a condition while the event loop runs.
#pragma once
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

namespace toolkit_test {

template <class Pred>
bool WaitFor(Pred pred, int limitMs = 5000)
{
    QDeadlineTimer deadline(limitMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Keeps the event loop running until a reference timer of periodMs has fired `ticks` times,
// so that a timer that should stay silent has had every chance to fire.
inline void RunTicks(int periodMs, int ticks)
{
    int fired = 0;
    QTimer reference;
    QObject::connect(&reference, &QTimer::timeout, [&] { ++fired; });
    reference.start(periodMs);
    WaitFor([&] { return fired >= ticks; }, 60000);
}

} // namespace toolkit_test
