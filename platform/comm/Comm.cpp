/*
 * Emulates the Win32 serial-port and event calls (CreateFileA, ReadFile, WaitCommEvent,
 * WaitForMultipleObjects and the rest) on POSIX, over Device objects from an installed Backend or
 * from SystemBackend. Handles are keys into a registry of shared objects. Port keeps received
 * bytes in its own queue, pumped from the device, and Event keeps its state in a flag beside an
 * eventfd that only wakes poll. A WaitCommEvent that cannot finish at once leaves a pending wait
 * and makes its port the event's feeder; a thread waiting on that event then polls and pumps the
 * device, and the pump completes the wait into the event.
 */
#include "Comm.h"
#include "CommDevice.h"
#include "PortPath.h"
#include "ReadTimeouts.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace comm {

namespace {

using Clock = std::chrono::steady_clock;

// Kept per thread, like the Win32 last error. Failing calls set it and successful calls leave it
// as it was.
thread_local DWORD lastError = ERROR_SUCCESS;

// Stores code as the last error and also returns it, so a failure can be recorded and passed on in
// one step.
DWORD Fail(DWORD code)
{
    lastError = code;
    return code;
}

// Holds the Backend that SetBackend installed, or null for SystemBackend. It is atomic because
// ports may be opened from any thread.
std::atomic<Backend *> installedBackend{nullptr};

struct Object {
    virtual ~Object() = default;
    std::atomic<bool> closed{false};   // set by CloseHandle, for the look-up caches
};

class Port;

// Signalled state kept in a flag; the eventfd only wakes poll, so it is written only while a
// wait polls it: an event set and reset by one thread alone costs no system call.
class Event : public Object {
public:
    // If eventfd fails, fd_ is -1; CreateEventA checks Valid and refuses such an event.
    Event(bool manualReset, bool initial)
        : manual_(manualReset), fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (initial)
            Set();
    }
    ~Event() override
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // Setting an event that is already set does nothing. The descriptor is made readable only
    // while some wait is watching it.
    void Set()
    {
        std::lock_guard lock(m_);
        if (!signalled_) {
            signalled_ = true;
            if (watchers_)
                ArmLocked();
        }
    }
    // A wait polls the descriptor from now until Unwatch; it is readable while the event is set.
    void Watch()
    {
        std::lock_guard lock(m_);
        ++watchers_;
        // An event set before the wait began must still wake that wait's poll, so it is armed
        // here.
        if (signalled_)
            ArmLocked();
    }
    void Unwatch()
    {
        // The descriptor stays armed after this; the next Reset drains it.
        std::lock_guard lock(m_);
        --watchers_;
    }
    void Reset()
    {
        std::lock_guard lock(m_);
        ResetLocked();
    }
    bool Signalled()
    {
        std::lock_guard lock(m_);
        return signalled_;
    }
    // For a wait: true when signalled; an auto-reset event is reset by it.
    bool TryTake()
    {
        std::lock_guard lock(m_);
        if (!signalled_)
            return false;
        // A manual-reset event stays set for every waiter. An auto-reset event is taken by one
        // wait per Set, since TryTake runs under the lock.
        if (!manual_)
            ResetLocked();
        return true;
    }
    // The port is held weakly, so once it is freed Feeder returns null and no waiter pumps it.
    void SetFeeder(const std::shared_ptr<Port> &port)
    {
        std::lock_guard lock(m_);
        feeder_ = port;
    }
    std::shared_ptr<Port> Feeder()
    {
        std::lock_guard lock(m_);
        return feeder_.lock();
    }

private:
    void ArmLocked()
    {
        // armed_ keeps the eventfd at one count, so a single read in ResetLocked empties it.
        if (!armed_) {
            armed_ = true;
            std::uint64_t one = 1;
            (void)!write(fd_, &one, sizeof one);
        }
    }
    void ResetLocked()
    {
        signalled_ = false;
        // Reading the eventfd clears its counter, so poll stops reporting it readable.
        if (armed_) {
            armed_ = false;
            std::uint64_t value;
            (void)!read(fd_, &value, sizeof value);
        }
    }
    std::mutex m_;
    bool manual_;
    bool signalled_ = false;
    bool armed_ = false;   // the descriptor is readable
    // The number of waits polling fd_ right now; Set arms the descriptor only while this is above
    // zero.
    int watchers_ = 0;
    int fd_;
    std::weak_ptr<Port> feeder_;   // the port whose pending comm wait completes into this event
};

// An open port: the device, its receive queue and the state of the comm wait.
class Port : public Object, public std::enable_shared_from_this<Port> {
public:
    // kick_ is a second eventfd that a wait polls to learn that a full queue has room again.
    explicit Port(std::unique_ptr<Device> device)
        : device_(std::move(device)), kick_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~Port() override
    {
        if (kick_ >= 0)
            close(kick_);
    }

    void Close()
    {
        // writeMutex_ is taken before m_, so a Write in progress, which runs without m_, finishes
        // before the device is destroyed. failed_ is set first, so a pending wait completes with
        // ERROR_INVALID_HANDLE unless events are already recorded.
        std::lock_guard writing(writeMutex_);
        std::lock_guard lock(m_);
        failed_ = ERROR_INVALID_HANDLE;
        CompleteLocked();
        device_.reset();
    }

    DWORD GetState(DCB &dcb)
    {
        return WithDevice([&](Device &device) { return device.GetState(dcb); });
    }
    DWORD SetState(const DCB &dcb)
    {
        return WithDevice([&](Device &device) {
            const DWORD error = device.SetState(dcb);
            // discardNull_ follows fNull only once the device has accepted the DCB; PumpLocked
            // then drops zero bytes.
            if (!error)
                discardNull_ = (dcb.Flags & fNull) != 0;
            return error;
        });
    }
    void SetTimeouts(const COMMTIMEOUTS &t)
    {
        std::lock_guard lock(m_);
        timeouts_ = t;
    }
    COMMTIMEOUTS Timeouts()
    {
        std::lock_guard lock(m_);
        return timeouts_;
    }
    void SetQueueSize(DWORD in)
    {
        std::lock_guard lock(m_);
        // The queue holds at least 4096 bytes: a request for 1024 still gives 4096, while 8192
        // gives 8192.
        capacity_ = std::max<std::size_t>(in, 4096);
    }

    DWORD SetMask(DWORD mask)
    {
        std::lock_guard lock(m_);
        mask_ = mask;
        // Recorded events outside the new mask are forgotten. For example, a history of
        // EV_RXCHAR|EV_ERR with the mask EV_ERR keeps only EV_ERR.
        history_ &= mask;
        if (pending_) {
            // A new mask ends the pending wait with no events.
            *pending_->mask = 0;
            pending_->overlapped->Internal = ERROR_SUCCESS;
            FinishPendingLocked();
        }
        return ERROR_SUCCESS;
    }

    // TRUE: completed at once. FALSE with ERROR_IO_PENDING: completes later into the event.
    BOOL WaitEvent(DWORD *mask, OVERLAPPED *ov, const std::shared_ptr<Event> &event)
    {
        std::lock_guard lock(m_);
        // A closed port is marked failed here, so the wait fails instead of pending with no device
        // to complete it.
        if (!device_ && !failed_)
            failed_ = ERROR_INVALID_HANDLE;
        // Only one wait may pend per port, and a zero mask could never complete.
        if (pending_ || mask_ == 0) {
            Fail(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Pumps once, so bytes that have already arrived are counted before deciding to pend.
        PumpLocked(0);
        // Recorded events complete the call at once and are consumed, and the event is set just as
        // a later completion would set it.
        if (history_ & mask_) {
            *mask = history_ & mask_;
            history_ &= ~mask_;
            ov->Internal = ERROR_SUCCESS;
            ov->InternalHigh = 0;
            event->Set();
            return TRUE;
        }
        // A failed port with nothing recorded fails at once with its error instead of pending.
        if (failed_) {
            Fail(failed_);
            return FALSE;
        }
        // The event is reset before pending, so its being set means this wait has completed. The
        // port becomes the feeder that a waiting thread will pump.
        event->Reset();
        pending_ = Pending{mask, ov, event};
        event->SetFeeder(shared_from_this());
        Fail(ERROR_IO_PENDING);
        return FALSE;
    }

    // What a wait on the pending comm event polls besides the event itself.
    void AddPollFds(std::vector<pollfd> &fds, int &timeoutMs)
    {
        std::lock_guard lock(m_);
        if (!device_ || failed_)
            return;
        const int fd = device_->PollFd();
        // The device descriptor is left out while the queue is full, because a pump would have no
        // room. kick_ is always added, so room freed by a read wakes the poll.
        if (fd >= 0 && queue_.size() < capacity_)
            fds.push_back({fd, POLLIN, 0});
        fds.push_back({kick_, POLLIN, 0});
        // A device polled by time (PollIntervalMs of 0 or more) shortens the poll time-out. For
        // example, a time-out of 1000 with an interval of 50 gives 50, and an infinite -1 also
        // becomes 50.
        const int interval = device_->PollIntervalMs(mask_);
        if (interval >= 0 && (timeoutMs < 0 || interval < timeoutMs))
            timeoutMs = interval;
    }
    int DeviceFd()
    {
        std::lock_guard lock(m_);
        return device_ ? device_->PollFd() : -1;
    }
    int KickFd() const { return kick_; }

    void Pump(short revents)
    {
        std::lock_guard lock(m_);
        // Drains kick_ so it stops waking the poll, then pumps with the poll's revents so a
        // hang-up is seen.
        if (kicked_) {
            kicked_ = false;
            std::uint64_t value;
            (void)!read(kick_, &value, sizeof value);
        }
        PumpLocked(revents);
    }

    // Takes up to count bytes, waiting as the read time-outs say (ReadTimeouts.h).
    DWORD Read(BYTE *out, DWORD count, DWORD &done)
    {
        done = 0;
        const COMMTIMEOUTS t = Timeouts();
        const auto start = ReadClock::now();
        // read carries the wanted count, the bytes so far, the elapsed time and when the last byte
        // came. From these and the time-outs, NextReadStep decides whether the read is complete,
        // out of time, or must wait and for how long.
        ReadSoFar read;
        read.wanted = count;
        for (bool first = true;; first = false) {
            int fd = -1;
            ReadStep step;
            {
                std::lock_guard lock(m_);
                if (!device_ && queue_.empty())
                    return ERROR_INVALID_HANDLE;
                // Bytes the queue holds are what a read takes at once, as from a driver's queue;
                // the device is read only when there are none, or when the read waits for more.
                if (!first || queue_.empty())
                    PumpLocked(0);
                // wasFull is taken before bytes are removed: only a read that frees room in a full
                // queue kicks the wait that stopped polling the device.
                const bool wasFull = queue_.size() >= capacity_;
                const std::size_t take = std::min<std::size_t>(count - done, queue_.size());
                std::copy_n(queue_.begin(), take, out + done);
                queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
                if (take && wasFull)
                    KickLocked();
                done += static_cast<DWORD>(take);
                read.got = done;
                read.elapsed = ReadClock::now() - start;
                if (take)
                    read.latestByte = read.elapsed;
                step = NextReadStep(t, read);
                // A read that has all its bytes succeeds even if the port has failed in the
                // meantime.
                if (step.end == ReadEnd::Complete)
                    return ERROR_SUCCESS;
                // A failed device still returns the bytes already taken as success; only a read
                // that took nothing reports the failure.
                if (failed_)
                    return done ? ERROR_SUCCESS : failed_;
                // When time is up the read succeeds with however many bytes it took, possibly
                // none.
                if (step.end == ReadEnd::TimeUp)
                    return ERROR_SUCCESS;
                fd = device_ ? device_->PollFd() : -1;
            }
            // A device with no descriptor is checked by sleeping in slices of at most 10 ms, or
            // less when the step's wait is shorter; a 3 ms wait sleeps 3 ms.
            if (fd < 0) {
                constexpr std::chrono::milliseconds slice(10);
                std::this_thread::sleep_for(step.wait && *step.wait < slice ? *step.wait : slice);
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            timespec limit{};
            // Splits the wait into whole seconds and nanoseconds for ppoll, so 1.25 s gives 1 s
            // and 250000000 ns. With no wait, ppoll blocks until the descriptor is ready.
            if (step.wait) {
                const auto seconds = std::chrono::floor<std::chrono::seconds>(*step.wait);
                limit.tv_sec = static_cast<time_t>(seconds.count());
                limit.tv_nsec = static_cast<long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(*step.wait - seconds).count());
            }
            // Plain readiness just loops back, and the next pass pumps under the lock. A hang-up
            // or error is pumped here with its flags, so PumpLocked can mark the port failed.
            if (ppoll(&p, 1, step.wait ? &limit : nullptr, nullptr) > 0 &&
                (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                std::lock_guard lock(m_);
                PumpLocked(p.revents);
            }
        }
    }

    DWORD Write(const BYTE *data, DWORD count, DWORD &done)
    {
        done = 0;
        // writeMutex_ serialises writes and holds off Close. m_ is held only while the device
        // pointer and time-outs are copied, so reads and pumps can run during a transmit.
        std::lock_guard writing(writeMutex_);
        COMMTIMEOUTS t;
        Device *device = nullptr;
        {
            std::lock_guard lock(m_);
            if (!device_)
                return ERROR_INVALID_HANDLE;
            if (failed_)
                return failed_;
            t = timeouts_;
            device = device_.get();
        }
        if (count == 0)
            return ERROR_SUCCESS;
        // The total is multiplier × count + constant ms: a multiplier of 2, a constant of 100 and
        // 50 bytes give 200 ms. A total of zero means no limit (-1), and totals too large for an
        // int are capped at 0x7FFFFFFF.
        const std::uint64_t total = std::uint64_t(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
        const int timeoutMs = total == 0 ? -1 : static_cast<int>(std::min<std::uint64_t>(total, 0x7FFFFFFF));
        // The device stays while the write runs: Close waits for writeMutex_.
        const Device::Output result = device->Transmit(data, count, timeoutMs);
        // The bytes sent are reported even when the write timed out.
        done = result.sent;
        if (result.timedOut) {
            // Whatever is still queued would go out late, after the caller gave up on it.
            std::lock_guard lock(m_);
            if (device_)
                device_->Purge(PURGE_TXCLEAR);
        }
        return result.error;
    }

    // readDevice false counts only what the queue already holds.
    DWORD ClearError(DWORD &errors, COMSTAT &stat, bool readDevice)
    {
        // The lambda runs under m_, which PumpLocked needs. Line errors recorded since the last
        // call are returned and cleared, and cbInQue is the only COMSTAT field filled.
        return WithDevice([&](Device &) {
            if (readDevice)
                PumpLocked(0);
            errors = lineErrors_;
            lineErrors_ = 0;
            stat = COMSTAT{};
            stat.cbInQue = static_cast<DWORD>(queue_.size());
            return ERROR_SUCCESS;
        });
    }

    DWORD ModemStatus(DWORD &status)
    {
        return WithDevice([&](Device &device) { return device.ModemStatus(status); });
    }
    DWORD Escape(DWORD function)
    {
        return WithDevice([&](Device &device) {
            // Only the set and clear of DTR and RTS are passed to the device; other functions are
            // refused.
            if (function != SETDTR && function != CLRDTR && function != SETRTS && function != CLRRTS)
                return ERROR_INVALID_PARAMETER;
            return device.EscapeFunction(function);
        });
    }
    DWORD Purge(DWORD flags)
    {
        return WithDevice([&](Device &device) {
            if (flags & ~DWORD(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
                return ERROR_INVALID_PARAMETER;
            if (flags & PURGE_RXCLEAR) {
                // Clearing a full queue frees room, so a wait that left the device out is kicked
                // to poll it again.
                if (queue_.size() >= capacity_)
                    KickLocked();
                queue_.clear();
            }
            const DWORD deviceFlags = flags & (PURGE_TXCLEAR | PURGE_RXCLEAR);
            // Reads and writes complete before they return, so there is nothing to abort.
            return deviceFlags ? device.Purge(deviceFlags) : ERROR_SUCCESS;
        });
    }

    // Exposed so that GetOverlappedResult reads a completion under the same lock that writes it.
    std::mutex &Mutex() { return m_; }

private:
    // Runs fn on the device under the port's lock; a closed port has none to run it on.
    template <class Fn>
    DWORD WithDevice(Fn fn)
    {
        std::lock_guard lock(m_);
        if (!device_)
            return ERROR_INVALID_HANDLE;
        return fn(*device_);
    }

    struct Pending {
        DWORD *mask;
        OVERLAPPED *overlapped;
        std::shared_ptr<Event> event;
    };

    // A full queue reads nothing from the device, so a wait leaves its descriptor out; taking
    // from a full queue wakes such a wait to poll it again.
    void KickLocked()
    {
        // kicked_ keeps the eventfd at one count until Pump drains it.
        if (!kicked_) {
            kicked_ = true;
            std::uint64_t one = 1;
            (void)!write(kick_, &one, sizeof one);
        }
    }

    // Reads no more than the queue's free room; with a capacity of 4096 and 4000 queued, that is
    // up to 96 bytes. It then records EV_RXCHAR for kept bytes and EV_ERR for line errors, both
    // filtered by the mask, and tries to complete the pending wait.
    void PumpLocked(short revents)
    {
        if (!device_ || failed_)
            return;
        // The buffer is reused, so each pump starts it empty.
        std::vector<BYTE> &bytes = incoming_;
        bytes.clear();
        const std::size_t room = capacity_ > queue_.size() ? capacity_ - queue_.size() : 0;
        const Device::Input in = device_->Receive(bytes, room);
        // Zero bytes are dropped before queuing, so a read of nothing but zeros raises no
        // EV_RXCHAR.
        if (discardNull_)
            bytes.erase(std::remove(bytes.begin(), bytes.end(), BYTE{0}), bytes.end());
        queue_.insert(queue_.end(), bytes.begin(), bytes.end());
        DWORD events = in.events;
        if (!bytes.empty())
            events |= EV_RXCHAR;
        if (in.lineErrors) {
            lineErrors_ |= in.lineErrors;
            events |= EV_ERR;
        }
        // Events outside the mask are never recorded, so a later SetMask cannot bring them back.
        history_ |= events & mask_;
        // A device error becomes the port's lasting failure, reported by later waits, writes and
        // reads that take nothing.
        if (in.error)
            failed_ = in.error;
        else if (bytes.empty() && (revents & (POLLHUP | POLLERR | POLLNVAL)))
            failed_ = ERROR_DEVICE_NOT_CONNECTED;   // a hung-up line stays readable forever
        CompleteLocked();
    }

    void CompleteLocked()
    {
        if (!pending_)
            return;
        // Recorded events take precedence over a failure: a wait completes with its events even on
        // a failed port, and with the failure only when no events are left.
        if (history_ & mask_) {
            *pending_->mask = history_ & mask_;
            history_ &= ~mask_;
            pending_->overlapped->Internal = ERROR_SUCCESS;
        } else if (failed_) {
            *pending_->mask = 0;
            pending_->overlapped->Internal = failed_;
        } else {
            return;
        }
        FinishPendingLocked();
    }
    void FinishPendingLocked()
    {
        // pending_ and the feeder are cleared before the event is set. A woken waiter then no
        // longer pumps this port, and a new WaitCommEvent may pend at once.
        pending_->overlapped->InternalHigh = 0;
        auto event = pending_->event;
        pending_.reset();
        event->SetFeeder(nullptr);
        event->Set();
    }

    // m_ guards all port state below, and wherever both locks are held writeMutex_ is taken first.
    std::mutex m_;
    std::mutex writeMutex_;
    std::unique_ptr<Device> device_;
    std::deque<BYTE> queue_;
    std::size_t capacity_ = 4096;
    bool discardNull_ = false;
    COMMTIMEOUTS timeouts_{};
    DWORD mask_ = 0;
    DWORD history_ = 0;
    DWORD lineErrors_ = 0;
    // Zero while the port works; otherwise the error that later calls report.
    DWORD failed_ = 0;
    std::optional<Pending> pending_;
    std::vector<BYTE> incoming_;   // what one pump received, kept to spare an allocation per pump
    int kick_;
    bool kicked_ = false;
};

std::mutex registryMutex;
std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> registry;
// Handles start at 0x100 and step by 4 and are never reused, so a handle that has been closed
// finds nothing.
std::uintptr_t nextHandle = 0x100;

HANDLE Register(std::shared_ptr<Object> object)
{
    std::lock_guard lock(registryMutex);
    const std::uintptr_t id = nextHandle;
    nextHandle += 4;
    registry.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

// Each thread keeps the objects it looked up last, so that a loop over the same handles (a
// port's event thread, its reads) does not take the registry's lock every time. Handles are
// never reused, so an entry is right for as long as its object is not closed.
struct CachedObject {
    std::uintptr_t id = 0;
    std::weak_ptr<Object> object;
};
// Eight entries per thread, replaced in turn, so the ninth new handle looked up overwrites the
// first.
thread_local std::array<CachedObject, 8> lookupCache;
thread_local std::size_t lookupCacheNext = 0;

std::shared_ptr<Object> Find(HANDLE handle)
{
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    for (CachedObject &cached : lookupCache) {
        // Empty cache entries have id 0, so a zero handle never matches one.
        if (cached.id != id || id == 0)
            continue;
        // A closed or freed object drops its entry and falls through to the registry, which
        // CloseHandle has already emptied of it.
        if (auto object = cached.object.lock(); object && !object->closed)
            return object;
        cached = CachedObject{};
        break;
    }
    std::shared_ptr<Object> object;
    {
        std::lock_guard lock(registryMutex);
        auto it = registry.find(id);
        if (it == registry.end())
            return nullptr;
        object = it->second;
    }
    // Only registry hits are cached; unknown handles are not.
    lookupCache[lookupCacheNext] = CachedObject{id, object};
    lookupCacheNext = (lookupCacheNext + 1) % lookupCache.size();
    return object;
}

template <class T>
std::shared_ptr<T> Lookup(HANDLE handle)
{
    // A handle of the wrong kind, such as an event passed as a port, gives null just as an unknown
    // handle does.
    return std::dynamic_pointer_cast<T>(Find(handle));
}

// Zero gives TRUE. Any other code is stored as the last error and gives FALSE.
BOOL Result(DWORD error)
{
    if (error) {
        lastError = error;
        return FALSE;
    }
    return TRUE;
}

// Declares name as the port behind handle, or makes the calling function return FALSE with
// ERROR_INVALID_HANDLE.
#define COMM_PORT_OR_FAIL(name, handle)        \
    auto name = Lookup<Port>(handle);          \
    if (!name) {                               \
        lastError = ERROR_INVALID_HANDLE;      \
        return FALSE;                          \
    }

} // namespace

// Applies to ports opened afterwards; ports already open keep their device.
void SetBackend(Backend *backend) { installedBackend = backend; }

HANDLE CreateFileA(const char *name, DWORD access, DWORD shareMode, void *security, DWORD disposition,
                   DWORD flags, HANDLE templateFile)
{
    (void)security;
    (void)flags;
    (void)templateFile;
    (void)shareMode;   // ports are always opened exclusively
    // Only opening an existing port for reading, writing or both is accepted. OPEN_ALWAYS or an
    // access of 0 fails with ERROR_INVALID_PARAMETER.
    if (!name || disposition != OPEN_EXISTING || (access & (GENERIC_READ | GENERIC_WRITE)) == 0) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const PortPath where = PortPathFromName(name);
    if (where.error) {
        Fail(where.error);
        return INVALID_HANDLE_VALUE;
    }
    Backend *backend = installedBackend.load();
    DWORD error = ERROR_SUCCESS;
    std::unique_ptr<Device> device = (backend ? *backend : SystemBackend()).Open(where.path, error);
    if (!device) {
        // A backend that returns no device and no error is reported as ERROR_GEN_FAILURE.
        Fail(error ? error : ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
    }
    return Register(std::make_shared<Port>(std::move(device)));
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<Object> object;
    {
        std::lock_guard lock(registryMutex);
        auto it = registry.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == registry.end()) {
            lastError = ERROR_INVALID_HANDLE;
            return FALSE;
        }
        // The registry entry is removed first, so no new lookup finds the object. closed then
        // voids the entries in every thread's cache, and a port's Close ends its pending wait.
        // Calls that still hold the object keep it alive until they return.
        object = std::move(it->second);
        registry.erase(it);
    }
    object->closed = true;
    if (auto port = std::dynamic_pointer_cast<Port>(object))
        port->Close();
    return TRUE;
}

BOOL GetCommState(HANDLE handle, DCB *dcb)
{
    COMM_PORT_OR_FAIL(port, handle);
    if (!dcb)
        return Result(ERROR_INVALID_PARAMETER);
    return Result(port->GetState(*dcb));
}

BOOL SetCommState(HANDLE handle, const DCB *dcb)
{
    COMM_PORT_OR_FAIL(port, handle);
    // The DCB is checked before the device sees it: 5 to 8 data bits, parity up to SPACEPARITY,
    // stop bits up to TWOSTOPBITS and a nonzero rate.
    if (!dcb || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
        dcb->StopBits > TWOSTOPBITS || dcb->BaudRate == 0)
        return Result(ERROR_INVALID_PARAMETER);
    return Result(port->SetState(*dcb));
}

BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS *timeouts)
{
    COMM_PORT_OR_FAIL(port, handle);
    if (!timeouts)
        return Result(ERROR_INVALID_PARAMETER);
    // Read and Write copy the time-outs when they start, so a change applies from the next call.
    port->SetTimeouts(*timeouts);
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS *timeouts)
{
    COMM_PORT_OR_FAIL(port, handle);
    if (!timeouts)
        return Result(ERROR_INVALID_PARAMETER);
    *timeouts = port->Timeouts();
    return TRUE;
}

BOOL SetupComm(HANDLE handle, DWORD inQueue, DWORD outQueue)
{
    COMM_PORT_OR_FAIL(port, handle);
    (void)outQueue;   // the kernel's output buffer is used as it is
    port->SetQueueSize(inQueue);
    return TRUE;
}

BOOL SetCommMask(HANDLE handle, DWORD mask)
{
    COMM_PORT_OR_FAIL(port, handle);
    return Result(port->SetMask(mask));
}

BOOL WaitCommEvent(HANDLE handle, DWORD *mask, OVERLAPPED *overlapped)
{
    COMM_PORT_OR_FAIL(port, handle);
    if (!mask || !overlapped)
        return Result(ERROR_INVALID_PARAMETER);
    // hEvent must be an event from this module, because the completion is signalled through it.
    auto event = Lookup<Event>(overlapped->hEvent);
    if (!event)
        return Result(ERROR_INVALID_HANDLE);
    return port->WaitEvent(mask, overlapped, event);
}

namespace {
// Reads and writes finish before they return, so an overlapped call is completed at once: its
// result fields are filled and its event is set. The call then returns TRUE or FALSE like a plain
// one.
BOOL CompleteTransfer(DWORD error, DWORD done, DWORD *doneOut, OVERLAPPED *overlapped)
{
    if (doneOut)
        *doneOut = done;
    if (overlapped) {
        overlapped->Internal = error;
        overlapped->InternalHigh = done;
        if (auto event = Lookup<Event>(overlapped->hEvent))
            event->Set();
    }
    return Result(error);
}
} // namespace

BOOL ReadFile(HANDLE handle, void *buffer, DWORD count, DWORD *done, OVERLAPPED *overlapped)
{
    COMM_PORT_OR_FAIL(port, handle);
    if (!buffer && count)
        return Result(ERROR_INVALID_PARAMETER);
    DWORD got = 0;
    const DWORD error = port->Read(static_cast<BYTE *>(buffer), count, got);
    return CompleteTransfer(error, got, done, overlapped);
}

BOOL WriteFile(HANDLE handle, const void *buffer, DWORD count, DWORD *done, OVERLAPPED *overlapped)
{
    COMM_PORT_OR_FAIL(port, handle);
    if (!buffer && count)
        return Result(ERROR_INVALID_PARAMETER);
    DWORD sent = 0;
    const DWORD error = port->Write(static_cast<const BYTE *>(buffer), count, sent);
    return CompleteTransfer(error, sent, done, overlapped);
}

BOOL GetOverlappedResult(HANDLE handle, OVERLAPPED *overlapped, DWORD *count, BOOL wait)
{
    COMM_PORT_OR_FAIL(port, handle);
    if (!overlapped || !count)
        return Result(ERROR_INVALID_PARAMETER);
    auto event = Lookup<Event>(overlapped->hEvent);
    if (!event)
        return Result(ERROR_INVALID_HANDLE);
    if (wait)
        WaitForSingleObject(overlapped->hEvent, INFINITE);
    // Without wait, an event that is not set means the operation is still pending, reported as
    // ERROR_IO_INCOMPLETE.
    if (!event->Signalled())
        return Result(ERROR_IO_INCOMPLETE);
    std::uintptr_t status, transferred;
    {
        // Completion is written under the port's lock.
        std::lock_guard lock(port->Mutex());
        // Internal holds the error code and InternalHigh the count of bytes transferred.
        status = overlapped->Internal;
        transferred = overlapped->InternalHigh;
    }
    *count = static_cast<DWORD>(transferred);
    return Result(static_cast<DWORD>(status));
}

namespace {
BOOL ClearErrors(HANDLE handle, DWORD *errors, COMSTAT *stat, bool readDevice)
{
    COMM_PORT_OR_FAIL(port, handle);
    DWORD e = 0;
    COMSTAT s;
    const DWORD error = port->ClearError(e, s, readDevice);
    if (error)
        return Result(error);
    if (errors)
        *errors = e;
    if (stat)
        *stat = s;
    return TRUE;
}
} // namespace

BOOL ClearCommError(HANDLE handle, DWORD *errors, COMSTAT *stat)
{
    return ClearErrors(handle, errors, stat, true);
}

BOOL ClearCommErrorHeld(HANDLE handle, DWORD *errors, COMSTAT *stat)
{
    // Unlike ClearCommError, the device is not read, so cbInQue counts only bytes already queued.
    return ClearErrors(handle, errors, stat, false);
}

BOOL GetCommModemStatus(HANDLE handle, DWORD *status)
{
    COMM_PORT_OR_FAIL(port, handle);
    if (!status)
        return Result(ERROR_INVALID_PARAMETER);
    DWORD s = 0;
    const DWORD error = port->ModemStatus(s);
    *status = error ? 0 : s;
    return Result(error);
}

BOOL EscapeCommFunction(HANDLE handle, DWORD function)
{
    COMM_PORT_OR_FAIL(port, handle);
    return Result(port->Escape(function));
}

BOOL PurgeComm(HANDLE handle, DWORD flags)
{
    COMM_PORT_OR_FAIL(port, handle);
    return Result(port->Purge(flags));
}

HANDLE CreateEventA(void *security, BOOL manualReset, BOOL initialState, const char *name)
{
    (void)security;
    if (name) {   // named events are shared between processes: not needed here
        Fail(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto event = std::make_shared<Event>(manualReset != FALSE, initialState != FALSE);
    if (!event->Valid()) {
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Register(std::move(event));
}

BOOL SetEvent(HANDLE handle)
{
    auto event = Lookup<Event>(handle);
    if (!event)
        return Result(ERROR_INVALID_HANDLE);
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    auto event = Lookup<Event>(handle);
    if (!event)
        return Result(ERROR_INVALID_HANDLE);
    event->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE *objects, BOOL waitAll, DWORD milliseconds)
{
    // Only waiting for any of 1 to 64 handles is supported, and waitAll fails.
    if (waitAll || count == 0 || count > 64 || !objects) {
        Fail(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Kept per thread: a port's event thread waits again and again.
    thread_local std::vector<std::shared_ptr<Event>> events;
    thread_local std::vector<pollfd> fds;
    thread_local std::vector<std::shared_ptr<Port>> feeders;
    // Drops the shared pointers on every return, so the thread does not keep closed events or
    // ports alive between waits.
    struct Release {
        ~Release()
        {
            events.clear();
            feeders.clear();
        }
    } release;
    events.clear();
    for (DWORD i = 0; i < count; ++i) {
        auto event = Lookup<Event>(objects[i]);
        if (!event) {
            Fail(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        events.push_back(std::move(event));
    }
    std::optional<Clock::time_point> deadline;
    if (milliseconds != INFINITE)
        deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Events are checked in order, so when several are set the lowest index wins and only that
        // one is taken.
        for (DWORD i = 0; i < count; ++i)
            if (events[i]->TryTake())
                return WAIT_OBJECT_0 + i;
        int timeoutMs = -1;
        if (deadline) {
            const auto left = *deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return WAIT_TIMEOUT;
            // The time left is rounded up, so 2.3 ms polls for 3 ms and the loop does not spin
            // just before the deadline.
            timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        fds.clear();
        feeders.clear();
        for (auto &event : events) {
            // Watch runs before poll, so a Set from another thread between the check and the poll
            // still arms the descriptor.
            event->Watch();
            fds.push_back({event->Fd(), POLLIN, 0});
            // When a port's pending comm wait will complete this event, the thread also polls that
            // port's device and kick_, since no other thread reads the device.
            if (auto port = event->Feeder()) {
                feeders.push_back(port);
                port->AddPollFds(fds, timeoutMs);
            }
        }
        const int ready = poll(fds.data(), fds.size(), timeoutMs);
        for (auto &event : events)
            event->Unwatch();
        // EINTR just goes round the loop again.
        if (ready < 0 && errno != EINTR) {
            Fail(ERROR_GEN_FAILURE);
            return WAIT_FAILED;
        }
        // Every feeder port is pumped after each poll, whether woken or timed out, with the
        // revents of its device descriptor. The pump may complete the wait and set the event that
        // the next pass takes.
        for (auto &port : feeders) {
            short revents = 0;
            const int deviceFd = port->DeviceFd();
            for (const pollfd &p : fds)
                if (deviceFd >= 0 && p.fd == deviceFd)
                    revents |= p.revents;
            port->Pump(revents);
        }
    }
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }
void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

} // namespace comm
