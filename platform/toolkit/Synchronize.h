// The synchronous hand-over from a worker thread to the user-interface thread, and the wait for a
// worker's end that keeps running its pending hand-overs.
//
// A hand-over blocks the worker until the function has run in the UI thread, from its event loop
// (also inside a modal window's loop). An exception leaving the function is shown by the
// toolkit's error dialog (tk::HandleException) in the UI thread; the worker carries on.
// Waiting for a worker from the UI thread runs the hand-overs queued meanwhile, so a worker that
// was blocked in one completes it and can end: stopping a worker never deadlocks on them.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

namespace tk {

// Runs fn in the UI thread and returns when it has run there. Called in the UI thread (or with
// no application object), it runs fn directly.
void Synchronize(const std::function<void()> &fn);

// Runs the hand-overs queued so far (the UI thread does this from its event loop).
void CheckSynchronize();
// How many hand-overs are waiting to run (for tests and diagnostics).
std::size_t PendingHandOvers();

// A worker thread with a stack size of its own (std::thread cannot set one).
class SyncThread {
public:
    explicit SyncThread(std::size_t stackSize);
    virtual ~SyncThread();   // the thread must have been waited for (WaitFor) or never started
    SyncThread(const SyncThread &) = delete;
    SyncThread &operator=(const SyncThread &) = delete;

    // Starts Execute on the new thread; false when the thread could not be created.
    bool Start();
    // UI thread: waits for Execute to end, running pending hand-overs meanwhile, then joins.
    // Must not be called from inside a hand-over of this thread (see InOwnHandOver).
    void WaitFor();
    bool Finished() const;
    // True while the UI thread is running a hand-over of this thread: the thread is blocked
    // until that returns, so it cannot be waited for there.
    bool InOwnHandOver() const;

protected:
    virtual void Execute() = 0;
    // Hands fn over to the UI thread, recorded as this thread's.
    void Synchronize(const std::function<void()> &fn);

private:
    struct State;
    // The worker holds its address; it is freed only after the destructor has joined the worker.
    std::unique_ptr<State> state_;
};

// For a worker that cannot be waited for now (its own hand-over is running): the UI thread joins
// and deletes it as soon as it has ended.
void ReleaseWhenFinished(std::unique_ptr<SyncThread> thread);

} // namespace tk
