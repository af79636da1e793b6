// The serial calls over the system backend: which names open, and a pseudo-terminal as the line.
#include "Comm.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace comm;
using testsupport::PtyPair;

namespace {

HANDLE OpenPort(const std::string &name)
{
    return CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

// Every name here must fail: a regular file, a FIFO, a directory, a missing name and /dev/null
// give not found, while a name with a .. part gives an invalid name before any lookup.
TEST(CommOpen, OnlyATerminalDeviceOpens)
{
    // mkdtemp replaces the six X characters in place, giving a fresh folder for the file and FIFO.
    char tmpl[] = "/tmp/comm-open-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::ofstream(dir + "/file") << "data";
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    struct Case {
        std::string name;
        DWORD error;
    } cases[] = {
        {dir + "/file", ERROR_FILE_NOT_FOUND},
        {dir + "/fifo", ERROR_FILE_NOT_FOUND},
        {dir, ERROR_FILE_NOT_FOUND},
        {dir + "/absent", ERROR_FILE_NOT_FOUND},
        {"/dev/null", ERROR_FILE_NOT_FOUND},   // a character device, but no terminal
        {"..", ERROR_INVALID_NAME},
        {"../etc/passwd", ERROR_INVALID_NAME},
        {"COM1", ERROR_FILE_NOT_FOUND},
        {"None", ERROR_FILE_NOT_FOUND},
    };
    // Resetting the last error first keeps a code left by an earlier case from passing the check.
    for (const Case &c : cases) {
        SetLastError(0);
        EXPECT_EQ(OpenPort(c.name), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    std::filesystem::remove_all(dir);
}

// Each test gets a fresh pseudo-terminal pair: the slave side is opened as the port, and the test
// drives the far side through pty.
class CommPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = OpenPort(pty.SlavePath());
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
        // Manual reset and created set; the tests wait on it to learn that an overlapped call has
        // finished.
        event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        overlapped.hEvent = event;
        COMMTIMEOUTS t;
        t.ReadIntervalTimeout = MAXDWORD;
        ASSERT_TRUE(SetCommTimeouts(handle, &t));
    }
    void TearDown() override
    {
        // A mask of 0 ends any WaitCommEvent still pending, so nothing is left waiting on the
        // overlapped block when the handle closes.
        if (handle != INVALID_HANDLE_VALUE) {
            SetCommMask(handle, 0);
            CloseHandle(handle);
        }
        CloseHandle(event);
    }
    PtyPair pty;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
};

// With no sharing, a second open of the same slave fails as access denied until the first handle
// is closed; TearDown closes the reopened handle.
TEST_F(CommPty, OpensOnlyOnce)
{
    EXPECT_EQ(OpenPort(pty.SlavePath()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(handle);
    handle = OpenPort(pty.SlavePath());
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
}

// EV_RXCHAR is reported once when bytes arrive. A new wait while those 5 bytes stay unread remains
// pending, shown by the 200 ms timeout; after the read empties the queue, only a newly arriving
// byte completes that same wait.
TEST_F(CommPty, ReceivedDataIsAnnouncedOnceWhileUnread)
{
    ASSERT_TRUE(SetCommMask(handle, EV_RXCHAR));
    DWORD mask = 0;
    EXPECT_FALSE(WaitCommEvent(handle, &mask, &overlapped));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    pty.Write("hello");
    ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    DWORD n = 0;
    ASSERT_TRUE(GetOverlappedResult(handle, &overlapped, &n, FALSE));
    EXPECT_EQ(mask, EV_RXCHAR);

    // Unread bytes raise no second event.
    EXPECT_FALSE(WaitCommEvent(handle, &mask, &overlapped));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(WaitForSingleObject(event, 200), WAIT_TIMEOUT);

    DWORD errors = 0;
    COMSTAT stat;
    ASSERT_TRUE(ClearCommError(handle, &errors, &stat));
    EXPECT_EQ(stat.cbInQue, 5u);
    char buf[8];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(handle, buf, 8, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "hello");

    // New bytes complete the pending wait.
    pty.Write("!");
    ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetOverlappedResult(handle, &overlapped, &n, FALSE));
    EXPECT_EQ(mask, EV_RXCHAR);
}

// Closing the far side hangs up the line: the pending wait must end in an error rather than
// reporting events again and again, and each later wait fails at once with the same code.
TEST_F(CommPty, HangUpFailsTheWaitInsteadOfSpinning)
{
    ASSERT_TRUE(SetCommMask(handle, EV_RXCHAR | EV_ERR));
    DWORD mask = 0;
    EXPECT_FALSE(WaitCommEvent(handle, &mask, &overlapped));
    pty.CloseMaster();
    ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    DWORD n = 0;
    EXPECT_FALSE(GetOverlappedResult(handle, &overlapped, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    // Any further wait fails at once.
    EXPECT_FALSE(WaitCommEvent(handle, &mask, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

// A pseudo-terminal has no modem lines: raising DTR and dropping RTS both fail, while the status
// query succeeds and reports every line off.
TEST_F(CommPty, ControlLinesFailOnAPseudoTerminal)
{
    EXPECT_FALSE(EscapeCommFunction(handle, SETDTR));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(EscapeCommFunction(handle, CLRRTS));
    // Starting from 0xFF shows the call really wrote the status instead of leaving the variable as
    // it was.
    DWORD status = 0xFF;
    EXPECT_TRUE(GetCommModemStatus(handle, &status));
    EXPECT_EQ(status, 0u) << "no lines, none on";
}

// 8 data bits at 19200 are accepted and read back, 9 bits are rejected as an invalid parameter,
// and the written bytes reach the far side unchanged, CR and LF included.
TEST_F(CommPty, SetStateKeepsTheLineRaw)
{
    DCB dcb;
    ASSERT_TRUE(GetCommState(handle, &dcb));
    dcb.BaudRate = 19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.Flags = fBinary;
    ASSERT_TRUE(SetCommState(handle, &dcb));
    DCB back;
    ASSERT_TRUE(GetCommState(handle, &back));
    EXPECT_EQ(back.BaudRate, 19200u);
    dcb.ByteSize = 9;
    EXPECT_FALSE(SetCommState(handle, &dcb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Raw: a carriage return and a line feed pass unchanged.
    DWORD sent = 0;
    ASSERT_TRUE(WriteFile(handle, "\r\n\x03", 3, &sent, nullptr));
    EXPECT_EQ(pty.Read(3), (std::vector<std::uint8_t>{'\r', '\n', 3}));
}

// With a 100 ms total write limit and 4 MiB that nobody reads, the write stops once the buffers
// are full; it still succeeds and reports only the part that got through.
TEST_F(CommPty, AWriteThatTimesOutReturnsWhatWasSent)
{
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = MAXDWORD;
    t.WriteTotalTimeoutConstant = 100;
    ASSERT_TRUE(SetCommTimeouts(handle, &t));
    // Nobody reads the far side, so the pseudo-terminal's buffers fill up.
    std::vector<char> big(4 * 1024 * 1024, 'x');
    DWORD sent = 0;
    ASSERT_TRUE(WriteFile(handle, big.data(), static_cast<DWORD>(big.size()), &sent, nullptr));
    EXPECT_LT(sent, big.size());
    EXPECT_GT(sent, 0u);
}

// The far side of a read: sends 'a', 'b', ... each after its gap (ms), from a thread of its own,
// until it is done or destroyed.
class Sender {
public:
    // Each gap is a wait on the condition variable, so the destructor's stop cuts a gap short
    // instead of sleeping it out; the predicate also catches a stop made before the wait begins.
    // thread_ is declared last, so the mutex, condition variable and flag exist before the thread
    // uses them.
    Sender(PtyPair &pty, std::vector<int> gapsMs)
        : thread_([this, &pty, gaps = std::move(gapsMs)] {
              char next = 'a';
              for (int gap : gaps) {
                  std::unique_lock lock(m_);
                  if (stopCv_.wait_for(lock, std::chrono::milliseconds(gap), [this] { return stop_; }))
                      return;
                  pty.Write(std::string(1, next++));
              }
          })
    {
    }
    ~Sender()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        stopCv_.notify_all();
        // The join returns once the thread sees stop_ at its current or next wait, or has sent
        // every byte.
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable stopCv_;
    bool stop_ = false;
    std::thread thread_;
};

// One first gap followed by count - 1 equal gaps: Gaps(400, 80, 6) gives {400, 80, 80, 80, 80,
// 80}, so the bytes arrive at 400, 480 and so on up to 800 ms. A count of 0 gives no gaps.
std::vector<int> Gaps(int first, int gap, int count)
{
    std::vector<int> gaps{first};
    gaps.resize(count, gap);
    return gaps;
}

struct TimedRead {
    std::string bytes;
    long long ms;
};

// Sets the three read time-outs, makes one blocking read of up to count bytes and times it on the
// steady clock, returning the bytes actually read and the elapsed ms.
TimedRead ReadWith(HANDLE handle, DWORD interval, DWORD multiplier, DWORD constant, DWORD count)
{
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    EXPECT_TRUE(SetCommTimeouts(handle, &t));
    std::string buffer(count, '\0');
    DWORD got = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ReadFile(handle, buffer.data(), count, &got, nullptr)) << GetLastError();
    const auto took = std::chrono::steady_clock::now() - start;
    buffer.resize(got);
    return {buffer, std::chrono::duration_cast<std::chrono::milliseconds>(took).count()};
}

// Upper time bounds are loose: they only tell "stopped on time" from "waited for the far side".
TEST_F(CommPty, ImmediateReadTakesWhatHasArrived)
{
    pty.Write("ab");
    // Waiting until both bytes are queued keeps the first read from racing the write; the second
    // read then finds nothing and must return at once.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        COMSTAT stat;
        return ClearCommError(handle, nullptr, &stat) && stat.cbInQue == 2;
    }));
    TimedRead r = ReadWith(handle, MAXDWORD, 0, 0, 10);
    EXPECT_EQ(r.bytes, "ab");
    r = ReadWith(handle, MAXDWORD, 0, 0, 10);
    EXPECT_EQ(r.bytes, "");
    EXPECT_LT(r.ms, 500);
}

// MAXDWORD interval and multiplier with a constant below MAXDWORD: the read waits up to the
// constant for a first byte and returns as soon as one comes. 'a' arrives at 150 ms and 'b' 1500
// ms later, so the first read returns 'a' alone and the second, allowed 150 ms, ends long before
// 'b'.
TEST_F(CommPty, FirstByteReadEndsWithItsFirstByte)
{
    Sender sender(pty, {150, 1500});
    TimedRead r = ReadWith(handle, MAXDWORD, MAXDWORD, 5000, 10);
    EXPECT_EQ(r.bytes, "a");
    EXPECT_GE(r.ms, 100);
    EXPECT_LT(r.ms, 1500);
    r = ReadWith(handle, MAXDWORD, MAXDWORD, 150, 10);
    EXPECT_EQ(r.bytes, "") << "nothing within the constant";
    EXPECT_GE(r.ms, 150);
}

TEST_F(CommPty, TotalDeadlineEndsASlowRead)
{
    Sender sender(pty, Gaps(100, 100, 10));   // a byte every 100 ms for a second
    // The deadline is fixed when the read starts, from the requested count and not from the bytes
    // that arrive.
    const TimedRead r = ReadWith(handle, 0, 20, 100, 10);   // 20 x 10 + 100 = 300 ms
    EXPECT_GE(r.ms, 300);
    EXPECT_LT(r.ms, 900);
    EXPECT_GE(r.bytes.size(), 1u);
    EXPECT_LT(r.bytes.size(), 9u);
}

TEST_F(CommPty, IntervalReadLastsWhileBytesKeepComing)
{
    // The first byte comes later than the interval; then six come 80 ms apart, 400 ms in all.
    Sender sender(pty, Gaps(400, 80, 6));
    // The interval is not timed before the first byte, so the 400 ms silence does not end the
    // read. Bytes then come 80 ms apart, inside the 300 ms interval, and the read ends 300 ms
    // after 'f', near 1100 ms.
    const TimedRead r = ReadWith(handle, 300, 0, 0, 20);
    EXPECT_EQ(r.bytes, "abcdef");
    EXPECT_GE(r.ms, 1000) << "the interval runs from the last byte";
}

TEST_F(CommPty, IntervalReadStopsAtItsTotalDeadline)
{
    Sender sender(pty, Gaps(50, 50, 60));   // bytes for three seconds, always within the interval
    // 50 ms gaps never reach the 200 ms interval, so only the 500 ms total ends the read, with
    // roughly ten bytes; the bounds are kept loose.
    const TimedRead r = ReadWith(handle, 200, 0, 500, 100);
    EXPECT_GE(r.ms, 500);
    EXPECT_LT(r.ms, 1500);
    EXPECT_GE(r.bytes.size(), 2u);
    EXPECT_LT(r.bytes.size(), 30u);
}

TEST_F(CommPty, ReadWithoutLimitsWaitsForAllItAsksFor)
{
    Sender sender(pty, {100, 200, 200});
    // With all three values 0 nothing times out: the read returns only after 'c', at 100 + 200 +
    // 200 = 500 ms, and 450 leaves room for timer slack.
    const TimedRead r = ReadWith(handle, 0, 0, 0, 3);
    EXPECT_EQ(r.bytes, "abc");
    EXPECT_GE(r.ms, 450);
}

// One OVERLAPPED and its event serve read after read: each read completes before it returns
// and leaves the event set, whether the caller reset it first or not.
TEST_F(CommPty, ManyReadsInARowWithOneEvent)
{
    // Odd rounds reset the event before reading and even rounds leave it set from the round
    // before; either way the read must finish inside ReadFile with the event set and the
    // overlapped result equal to the direct count.
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const std::string sent = std::to_string(i);
        pty.Write(sent);
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            COMSTAT stat;
            return ClearCommError(handle, nullptr, &stat) && stat.cbInQue == sent.size();
        }));
        if (i % 2) {
            ASSERT_TRUE(ResetEvent(event));
        }
        char buf[8];
        DWORD got = 0;
        ASSERT_TRUE(ReadFile(handle, buf, sizeof buf, &got, &overlapped));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        DWORD n = 0;
        ASSERT_TRUE(GetOverlappedResult(handle, &overlapped, &n, FALSE));
        EXPECT_EQ(n, got);
        EXPECT_EQ(std::string(buf, n), sent);
    }
    // A zero-length read with a null buffer succeeds at once, overwrites the 1 with 0 and still
    // sets the event.
    DWORD got = 1;
    ASSERT_TRUE(ReadFile(handle, nullptr, 0, &got, &overlapped));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
}

// A wait polls an event's descriptor only while it waits: setting the event from another thread
// then wakes it, and an event set and reset in between leaves nothing behind to wake it falsely.
TEST(CommEvents, SetFromAnotherThreadWakesAWait)
{
    // Three set and reset pairs before anyone waits must leave no wake-up behind; then a set made
    // from another thread after 50 ms must end a wait, and a reset afterwards makes a short wait
    // time out again.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(SetEvent(event));
        ASSERT_TRUE(ResetEvent(event));
    }
    EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    setter.join();
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(CommEvents, WaitForAnyOfSeveral)
{
    // a resets manually and b automatically. The wait that returns b consumes its signal; with
    // both set it reports a, index 0, and a stays set. A wait for all of them returns WAIT_FAILED,
    // and so does a wait on a closed handle, with ERROR_INVALID_HANDLE.
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HANDLE both[2] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT) << "auto-reset";
    SetEvent(a);
    std::thread([&] { SetEvent(b); }).join();
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0) << "first signalled wins";
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "manual reset stays set";
    ResetEvent(a);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_FAILED);
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
