#include "TTimer.h"

namespace tk {

TTimer::TTimer(QObject *parent, int interval, bool enabled)
    : QObject(parent), enabled_(enabled), interval_(interval)
{
    timer_.setSingleShot(false);
    // The exchange's pauses are line timings; a coarse timer may fire up to 5% early.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TTimer::Timer);
    Update();
}

bool TTimer::Enabled() const
{
    return enabled_;
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;   // a running timer keeps its phase
    enabled_ = enabled;
    Update();
}

int TTimer::Interval() const
{
    return interval_;
}

void TTimer::SetInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    Update();
}

// Every real change starts the count afresh; interval 0 (or less) never fires.
void TTimer::Update()
{
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

} // namespace tk
