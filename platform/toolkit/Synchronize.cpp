/*
 * Runs functions from worker threads in the UI thread and blocks each worker until its function
 * has run. HandOver puts a Call that lives on the worker's stack into a shared deque guarded by
 * callMutex. It then posts CheckSynchronize to the application's event loop and waits on
 * callChanged for done. CheckSynchronize takes calls one at a time and runs them outside the lock.
 * SyncThread wraps a pthread so that a stack size can be set, and WaitFor runs queued calls while
 * it waits for the worker. ReleaseWhenFinished keeps workers that cannot be waited for yet and
 * retries them from timers.
 */
#include "Synchronize.h"
#include "Bind.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace tk {

namespace {

// The Call stays valid until done is set, because its worker returns from HandOver only after
// that.
struct Call {
    std::function<void()> fn;
    const void *owner = nullptr;
    bool done = false;
};

std::mutex callMutex;
// One mutex and condition variable serve every call and every SyncThread's finished flag, so
// waiters use notify_all and check their own condition.
std::condition_variable callChanged;   // a call was queued or done, or a thread ended
std::deque<Call *> pending;

// UI thread only: the owners of the hand-overs now running, innermost last.
std::vector<const void *> running;

bool OnUiThread()
{
    auto *app = QCoreApplication::instance();
    // With no application object, every thread counts as the UI thread and runs fn directly.
    return !app || QThread::currentThread() == app->thread();
}

void Run(Call *call)
{
    // The owner is recorded while fn runs so that InOwnHandOver can see it; nested hand-overs
    // stack innermost last.
    running.push_back(call->owner);
    try {
        call->fn();
    } catch (...) {
        HandleException(std::current_exception());
    }
    running.pop_back();
    {
        std::lock_guard lock(callMutex);
        // done is set under the lock so the waiting worker's predicate sees it. Once set, the
        // worker may return and destroy the Call, so call is not used after this.
        call->done = true;
    }
    callChanged.notify_all();
}

void HandOver(const std::function<void()> &fn, const void *owner)
{
    if (OnUiThread()) {
        fn();
        return;
    }
    Call call{fn, owner, false};
    {
        std::lock_guard lock(callMutex);
        pending.push_back(&call);
    }
    callChanged.notify_all();
    // Each hand-over posts one queued run; a run that drains several calls leaves later ones to
    // find the queue empty and return.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &CheckSynchronize, Qt::QueuedConnection);
    std::unique_lock lock(callMutex);
    callChanged.wait(lock, [&] { return call.done; });
}

} // namespace

void Synchronize(const std::function<void()> &fn) { HandOver(fn, nullptr); }

void CheckSynchronize()
{
    for (;;) {
        Call *call = nullptr;
        {
            std::lock_guard lock(callMutex);
            if (pending.empty())
                return;
            // The lock is released before running, so workers can queue calls meanwhile; those are
            // taken in this same loop.
            call = pending.front();
            pending.pop_front();
        }
        Run(call);
    }
}

std::size_t PendingHandOvers()
{
    std::lock_guard lock(callMutex);
    return pending.size();
}

struct SyncThread::State {
    std::size_t stackSize = 0;
    pthread_t thread{};
    bool started = false;
    bool joined = false;
    bool finished = false;   // under callMutex
    SyncThread *self = nullptr;
};

SyncThread::SyncThread(std::size_t stackSize) : state_(std::make_unique<State>())
{
    state_->stackSize = stackSize;
    state_->self = this;
}

SyncThread::~SyncThread()
{
    if (state_->started && !state_->joined)
        pthread_join(state_->thread, nullptr);   // last resort; WaitFor should have run
}

bool SyncThread::Start()
{
    if (state_->started)
        return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A stack size of 0 keeps the default.
    if (state_->stackSize)
        pthread_attr_setstacksize(&attr, state_->stackSize);
    auto body = [](void *arg) -> void * {
        auto *s = static_cast<State *>(arg);
        s->self->Execute();
        {
            std::lock_guard lock(callMutex);
            s->finished = true;
        }
        callChanged.notify_all();
        return nullptr;
    };
    const int rc = pthread_create(&state_->thread, &attr, body, state_.get());
    pthread_attr_destroy(&attr);
    state_->started = rc == 0;
    return state_->started;
}

void SyncThread::WaitFor()
{
    if (!state_->started || state_->joined)
        return;
    for (;;) {
        CheckSynchronize();
        std::unique_lock lock(callMutex);
        if (state_->finished)
            break;
        // This wakes for new hand-overs as well as for the end, so a worker blocked in one gets it
        // completed and can finish.
        callChanged.wait(lock, [&] { return state_->finished || !pending.empty(); });
    }
    pthread_join(state_->thread, nullptr);
    state_->joined = true;
}

bool SyncThread::Finished() const
{
    std::lock_guard lock(callMutex);
    // A thread never started counts as finished.
    return state_->finished || !state_->started;
}

bool SyncThread::InOwnHandOver() const
{
    return std::find(running.begin(), running.end(), this) != running.end();
}

void SyncThread::Synchronize(const std::function<void()> &fn) { HandOver(fn, this); }

namespace {

std::vector<std::unique_ptr<SyncThread>> released;

void ReapReleased()
{
    std::erase_if(released, [](std::unique_ptr<SyncThread> &t) {
        // Workers still running, or inside their own hand-over, are kept and retried after 1 ms;
        // the rest are joined by WaitFor and deleted by the erase.
        if (!t->Finished() || t->InOwnHandOver())
            return false;
        t->WaitFor();
        return true;
    });
    if (!released.empty())
        QTimer::singleShot(1, QCoreApplication::instance(), &ReapReleased);
}

} // namespace

void ReleaseWhenFinished(std::unique_ptr<SyncThread> thread)
{
    if (!thread)
        return;
    released.push_back(std::move(thread));
    // Without an application object, the thread is kept but no timer is started to reap it.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), &ReapReleased);
}

} // namespace tk
