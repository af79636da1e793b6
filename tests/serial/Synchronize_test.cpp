// The synchronous hand-over to the user-interface thread and the wait for a worker's end.
#include "Synchronize.h"
#include "TestSupport.h"

#include "Dialogs.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

using testsupport::WaitUntil;

namespace {

// Test thread that runs the given body as its Execute and exposes the protected Synchronize as
// HandOver.
class Worker : public tk::SyncThread {
public:
    explicit Worker(std::function<void(Worker &)> body) : tk::SyncThread(4 * 1024 * 1024), body_(std::move(body)) {}
    // Waits in the destructor so the body, which refers to the test's locals, has finished before
    // they go away.
    ~Worker() override { WaitFor(); }
    void HandOver(const std::function<void()> &fn) { Synchronize(fn); }

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(Worker &)> body_;
};

TEST(Synchronize, RunsDirectlyOnTheUserInterfaceThread)
{
    testsupport::TestApp();
    bool ran = false;
    // Called on the user-interface thread itself, the function runs at once, with no event loop
    // needed.
    tk::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Synchronize, AWorkerWaitsUntilItsFunctionHasRunInTheUserInterfaceThread)
{
    testsupport::TestApp();
    QThread *ranOn = nullptr;
    // Atomic because the worker sets it while the test thread polls it; ranOn is written only in
    // the user-interface thread.
    std::atomic<bool> returned{false};
    Worker worker([&](Worker &self) {
        // HandOver returns only after the function has run, so returned being true means ranOn is
        // already set.
        self.HandOver([&] { ranOn = QThread::currentThread(); });
        returned = true;
    });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
    EXPECT_EQ(ranOn, testsupport::TestApp().thread());
}

TEST(Synchronize, AnExceptionGoesToTheErrorDialogAndTheWorkerCarriesOn)
{
    testsupport::TestApp();
    std::vector<QString> shown;
    // Every message box is answered with mrOk and its text kept, so the error dialog is seen
    // without being shown.
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        shown.push_back(r.text);
        return int(tk::mrOk);
    });
    std::atomic<int> step{0};
    Worker worker([&](Worker &self) {
        self.HandOver([] { throw std::runtime_error("failed in the hand-over"); });
        // Reaching step 2 shows the worker went on after the throwing hand-over and could still
        // hand over again.
        step = 1;
        self.HandOver([&] { step = 2; });
    });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return step.load() == 2; }));
    tk::SetMessageHook(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "failed in the hand-over");
}

TEST(Synchronize, WaitingForAWorkerRunsItsPendingHandOvers)
{
    testsupport::TestApp();
    int ran = 0;
    Worker worker([&](Worker &self) {
        for (int i = 0; i < 3; ++i)
            self.HandOver([&] { ++ran; });
    });
    ASSERT_TRUE(worker.Start());
    // Waiting here, outside any event loop, must still run the three hand-overs, or the worker
    // could never finish.
    worker.WaitFor();   // no event loop runs here
    EXPECT_EQ(ran, 3);
    EXPECT_TRUE(worker.Finished());
}

TEST(Synchronize, AThreadKnowsWhenItsOwnHandOverIsRunning)
{
    testsupport::TestApp();
    bool inside = false, outside = true;
    Worker *self = nullptr;
    Worker worker([&](Worker &w) { w.HandOver([&] { inside = self->InOwnHandOver(); }); });
    // Set after construction but before Start, so the body finds it when it runs.
    self = &worker;
    ASSERT_TRUE(worker.Start());
    worker.WaitFor();
    // Outside its hand-over, the same call reads false.
    outside = worker.InOwnHandOver();
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
}

} // namespace
