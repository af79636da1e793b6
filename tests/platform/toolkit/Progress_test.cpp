// Progress bars: a value beyond the range shows the nearest bound, a share is truncated, and a
// run with nothing to do is complete.
#include <gtest/gtest.h>

#include <QProgressBar>

#include "Progress.h"

namespace {

TEST(Progress, ValuesBeyondTheRangeShowTheNearestBound)
{
    QProgressBar bar;
    bar.setRange(0, 100);
    struct Case {
        qint64 done, total;
        int shown;
    } cases[] = {{7, 6, 100}, {6, 6, 100}, {1, 3, 33}, {2, 3, 66}, {0, 250, 0}, {-1, 10, 0}, {5, 0, 100}, {5, -2, 100}};
    for (const Case &c : cases) {
        bar.setValue(50);
        tk::SetProgress(&bar, c.done, c.total);
        EXPECT_EQ(bar.value(), c.shown) << c.done << "/" << c.total;
    }
    tk::SetProgress(&bar, 116);
    EXPECT_EQ(bar.value(), 100);
    tk::SetProgress(&bar, -3);
    EXPECT_EQ(bar.value(), 0);
}

} // namespace
