#include "TTimer.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tk;
using testsupport::WaitUntil;

namespace {

// Keeps the event loop running until a reference timer of periodMs has fired `ticks` times,
// so that a timer that should stay silent has had every chance to fire.
void RunTicks(int periodMs, int ticks)
{
    int fired = 0;
    QTimer reference;
    QObject::connect(&reference, &QTimer::timeout, [&] { ++fired; });
    reference.start(periodMs);
    WaitUntil([&] { return fired >= ticks; }, 60000);
}

} // namespace

TEST(TTimer, RepeatsWhileEnabledAndStopsWhenDisabled)
{
    TTimer timer(nullptr, 10, true);
    QSignalSpy spy(&timer, &TTimer::Timer);
    ASSERT_TRUE(WaitUntil([&] { return spy.count() >= 3; }));
    timer.SetEnabled(false);
    const auto fired = spy.count();
    RunTicks(10, 5);
    EXPECT_EQ(spy.count(), fired);
    EXPECT_FALSE(timer.Enabled());
}

TEST(TTimer, StartsDisabledByDefaultAndIntervalZeroNeverFires)
{
    TTimer idle;
    EXPECT_FALSE(idle.Enabled());
    EXPECT_EQ(idle.Interval(), 1000);

    TTimer timer(nullptr, 0, true);
    QSignalSpy spy(&timer, &TTimer::Timer);
    EXPECT_TRUE(timer.Enabled());
    RunTicks(10, 5);
    EXPECT_EQ(spy.count(), 0);
    // Enabled with interval 0 and then given an interval: it runs.
    timer.SetInterval(10);
    EXPECT_TRUE(WaitUntil([&] { return spy.count() >= 1; }));
    timer.SetInterval(0);
    const auto fired = spy.count();
    RunTicks(10, 5);
    EXPECT_EQ(spy.count(), fired);
}

// A running timer that is enabled again, or given the interval it has, keeps counting: were it
// restarted by the repeated calls below it would never fire.
TEST(TTimer, RepeatingTheSameSettingDoesNotRestart)
{
    const struct { const char *name; void (*repeat)(TTimer &); } cases[] = {
        {"enable", [](TTimer &t) { t.SetEnabled(true); }},
        {"same interval", [](TTimer &t) { t.SetInterval(100); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTimer timer(nullptr, 100, true);
        QSignalSpy spy(&timer, &TTimer::Timer);
        QTimer poke;
        QObject::connect(&poke, &QTimer::timeout, [&] { c.repeat(timer); });
        poke.start(5);
        EXPECT_TRUE(WaitUntil([&] { return spy.count() >= 2; }, 20000));
    }
}

TEST(TTimer, NewIntervalWhileEnabledTakesEffect)
{
    TTimer timer(nullptr, 3600 * 1000, true);
    QSignalSpy spy(&timer, &TTimer::Timer);
    timer.SetInterval(10);
    EXPECT_EQ(timer.Interval(), 10);
    EXPECT_TRUE(WaitUntil([&] { return spy.count() >= 2; }));
}

TEST(TTimer, HandlerThatSwitchesItsTimerOffRunsOnce)
{
    TTimer timer(nullptr, 5, false);
    int calls = 0;
    QObject::connect(&timer, &TTimer::Timer, [&] {
        timer.SetEnabled(false);
        ++calls;
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    RunTicks(5, 10);
    EXPECT_EQ(calls, 1);
    // Each arming gives one call.
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return calls == 2; }));
    RunTicks(5, 10);
    EXPECT_EQ(calls, 2);
}
