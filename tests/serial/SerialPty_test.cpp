// The serial port component over a real pseudo-terminal pair.
#include "TestSupport.h"
#include "vesk_serial.h"

#include "Synchronize.h"
#include "QueuedHandOver.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <filesystem>

using testsupport::PtyPair;
using testsupport::WaitUntil;

namespace {

// Counts the entries of /proc/self/fd; the listing includes the descriptor this iteration holds
// open, the same in every call, so only the difference between two counts means anything.
std::size_t OpenDescriptors()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Counts the threads of the process, one entry per thread in /proc/self/task, so a running event
// thread shows as one more.
std::size_t ThreadCount()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

class SerialPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before the port is made, so the application whose thread runs the handlers
        // already exists.
        testsupport::TestApp();
        port = std::make_unique<TveskSerial>();
        port->SetPort(QString::fromStdString(pty.SlavePath()));
        // Every error code the port reports is kept, so a test can require none, or an exact count
        // and value.
        port->OnError = [this](QObject *, std::int32_t code, const QString &) { errors.push_back(code); };
    }
    // errors is declared after port and so would be destroyed before it; resetting the port here
    // destroys it while the vector its OnError writes into still exists.
    void TearDown() override { port.reset(); }

    PtyPair pty;
    std::unique_ptr<TveskSerial> port;
    std::vector<std::int32_t> errors;
};

TEST_F(SerialPty, AllByteValuesBothWays)
{
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> received;
    // The 256 bytes may come in several events, so each call reads what it can and appends, and
    // the test waits for the total rather than for one call.
    port->OnRxChar = [&](QObject *) {
        std::uint8_t buf[256];
        const int n = port->Read(buf, sizeof buf);
        received.insert(received.end(), buf, buf + n);
    };
    port->Open();
    ASSERT_TRUE(port->Connected());
    EXPECT_EQ(port->Write(all.data(), 256), 256);
    EXPECT_EQ(pty.Read(256), all);
    pty.Write(all);
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= 256; }));
    EXPECT_EQ(received, all);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SerialPty, ReadTakesWhatIsAskedAndLeavesTheRest)
{
    // The event set is emptied, so arriving bytes stay queued and every read here is the test's
    // own.
    port->SetEvents({});
    port->Open();
    char buf[16] = {};
    EXPECT_EQ(port->Read(buf, 16), 0) << "nothing received: returns at once";
    pty.Write("0123456789");
    ASSERT_TRUE(WaitUntil([&] { return port->InputCount() == 10; }));
    // Reading 3 of 10 queued bytes leaves 7, which the next, larger read returns in full and no
    // more.
    ASSERT_EQ(port->Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    EXPECT_EQ(port->InputCount(), 7);
    ASSERT_EQ(port->Read(buf, 16), 7);
    EXPECT_EQ(std::string(buf, 7), "3456789");
}

TEST_F(SerialPty, EventsRunInTheUserInterfaceThread)
{
    QThread *handlerThread = nullptr;
    // The sender must be the port itself; the handler reads the byte so it is not left queued.
    port->OnRxChar = [&](QObject *sender) {
        EXPECT_EQ(sender, port.get());
        handlerThread = QThread::currentThread();
        char buf[8];
        port->Read(buf, 8);
    };
    port->Open();
    pty.Write("x");
    ASSERT_TRUE(WaitUntil([&] { return handlerThread != nullptr; }));
    EXPECT_EQ(handlerThread, testsupport::TestApp().thread());
}

TEST_F(SerialPty, NoEventStormWhenTheHandlerReadsNothing)
{
    int calls = 0;
    // The handler reads nothing, so the bytes stay queued: the port must report them once, not
    // again and again, report once more when a fourth byte arrives, and keep all 4 queued.
    port->OnRxChar = [&](QObject *) { ++calls; };
    port->Open();
    pty.Write("abc");
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    // For 300 ms no second call may come while the same bytes sit unread.
    EXPECT_FALSE(WaitUntil([&] { return calls > 1; }, 300));
    pty.Write("d");
    ASSERT_TRUE(WaitUntil([&] { return calls == 2; }));
    EXPECT_EQ(port->InputCount(), 4);
}

TEST_F(SerialPty, AnswerTailBeyondOneReadIsNotStranded)
{
    std::string got;
    port->OnRxChar = [&](QObject *) {
        char buf[256];
        // 1000 bytes need at least 4 reads of 256, so the handler must be called again while bytes
        // remain after a read.
        got.append(buf, port->Read(buf, sizeof buf));
    };
    port->Open();
    const std::string answer(1000, 'z');
    pty.Write(answer);
    ASSERT_TRUE(WaitUntil([&] { return got.size() == answer.size(); }));
}

TEST_F(SerialPty, CloseWithAQueuedHandOver)
{
    int calls = 0;
    port->OnRxChar = [&](QObject *) { ++calls; };
    port->Open();
    pty.Write("q");
    // Waits until the arrival of q has been queued as a hand-over that no event loop has run yet.
    WaitForQueuedHandOver();
    ASSERT_EQ(tk::PendingHandOvers(), 1u);
    // No event loop runs between the queueing and Close, so calls being 1 afterwards shows the
    // queued handler ran within Close, exactly once.
    port->Close();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(port->Connected());
}

TEST_F(SerialPty, CloseFromATimerInsideAModalLoopWithAHandOverQueued)
{
    int calls = 0;
    port->OnRxChar = [&](QObject *) { ++calls; };
    port->Open();
    pty.Write("q");
    WaitForQueuedHandOver();
    QEventLoop modal;   // as a modal window's loop
    // The zero timer fires inside modal.exec, so Close runs from a nested loop while the hand-over
    // is still queued.
    QTimer::singleShot(0, &modal, [&] {
        port->Close();
        modal.quit();
    });
    // Ends the loop with 1 if Close has not come back within 10 seconds, so exec returning 0 shows
    // Close returned and quit ran.
    QTimer::singleShot(10000, &modal, [&] { modal.exit(1); });
    EXPECT_EQ(modal.exec(), 0);
    EXPECT_FALSE(port->Connected());
    EXPECT_EQ(calls, 1);
}

TEST_F(SerialPty, CloseFromInsideTheHandler)
{
    // Closing from the handler must not wait on the very hand-over that is running it.
    port->OnRxChar = [&](QObject *) { port->Close(); };
    port->Open();
    pty.Write("q");
    ASSERT_TRUE(WaitUntil([&] { return !port->Connected(); }));
    // The device is free again.
    port->OnRxChar = nullptr;
    port->Open();
    EXPECT_TRUE(port->Connected());
}

TEST_F(SerialPty, FarSideHangingUpEndsTheEventThread)
{
    port->Open();
    const std::size_t withThread = ThreadCount();
    // Closing the master side makes the slave side the port holds see a hang-up.
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !errors.empty(); }));
    // Exactly one error must come, with code 1167, and afterwards the event thread must end on its
    // own.
    EXPECT_EQ(errors[0], 1167);
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() < withThread; })) << "the event thread did not end";
    EXPECT_EQ(errors.size(), 1u);
    port->Close();
}

TEST_F(SerialPty, SecondOpenOfTheSamePortFails)
{
    port->Open();
    ASSERT_TRUE(port->Connected());
    TveskSerial second;
    std::vector<std::int32_t> secondErrors;
    second.OnError = [&](QObject *, std::int32_t code, const QString &) { secondErrors.push_back(code); };
    second.SetPort(port->Port());
    // The device is already held by port, so this open leaves second unconnected and reports code
    // 5 once; after port closes, the same object opens.
    second.Open();
    EXPECT_FALSE(second.Connected());
    ASSERT_EQ(secondErrors.size(), 1u);
    EXPECT_EQ(secondErrors[0], 5);
    port->Close();
    second.Open();
    EXPECT_TRUE(second.Connected());
}

TEST_F(SerialPty, ControlLinesOnAPseudoTerminalAreReportedAsFailures)
{
    port->Open();
    // The opening itself may change no control line, since a pseudo-terminal has none to change.
    ASSERT_TRUE(errors.empty()) << "opening touches no line a pseudo-terminal lacks";
    // Each control-line change that fails reports one non-zero error, so two calls give two
    // entries.
    port->SetDTR(true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0], 0);
    port->SetRTS(false);
    EXPECT_EQ(errors.size(), 2u);
}

// Far side never reads: the pseudo-terminal fills up, and the write ends by its time-out with
// what went out, instead of holding the user-interface thread.
TEST_F(SerialPty, AWriteNobodyReadsEndsByTheWriteTimeOut)
{
    // With a zero multiplier the write's total time-out is the constant 100 alone, whatever the
    // length of the data.
    port->Timeouts()->SetWriteTotalMultiplier(0);
    port->Timeouts()->SetWriteTotalConstant(100);
    port->Open();
    std::vector<char> big(4 * 1024 * 1024, 'x');
    // 4 MiB that nobody reads: some bytes go out before the time-out, not all, and running out of
    // time is not reported as an error.
    const std::int32_t sent = port->Write(big.data(), static_cast<std::int32_t>(big.size()));
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<std::int32_t>(big.size()));
    EXPECT_TRUE(errors.empty());
}

// Read after read on one open port, as exchanges follow each other: each read takes its own
// bytes, and the port reads the same after it is opened again.
TEST_F(SerialPty, ManyReadsInARowOnOnePort)
{
    std::string got;
    port->OnRxChar = [&](QObject *) {
        char buf[64];
        const int n = port->Read(buf, sizeof buf);
        // A negative result from Read adds nothing.
        got.append(buf, static_cast<std::size_t>(std::max(n, 0)));
    };
    for (int opening = 0; opening < 2; ++opening) {
        port->Open();
        ASSERT_TRUE(port->Connected());
        for (int i = 0; i < 200; ++i) {
            const std::string answer = "answer " + std::to_string(i) + ";";
            // Cleared before each answer so got holds only that answer's bytes.
            got.clear();
            pty.Write(answer);
            ASSERT_TRUE(WaitUntil([&] { return got.size() >= answer.size(); })) << "read " << i;
            EXPECT_EQ(got, answer);
        }
        char buf[4];
        // After 200 answers nothing may stay queued for a later read.
        EXPECT_EQ(port->Read(buf, 4), 0) << "nothing left over";
        port->Close();
    }
    EXPECT_TRUE(errors.empty());
}

// Every way in and out of a port gives back its descriptors: the device, the wake-up and
// event descriptors of the port and of its event thread.
TEST_F(SerialPty, OpeningAndClosingLeaveNoDescriptorsBehind)
{
    // Counted before any opening in this test, as the level every round must come back to.
    const std::size_t before = OpenDescriptors();
    for (int round = 0; round < 3; ++round) {
        port->OnRxChar = nullptr;
        port->Open();
        ASSERT_TRUE(port->Connected());
        // The refused opening must give back whatever it took before failing.
        TveskSerial second;   // refused: the device is in use
        second.SetPort(port->Port());
        second.Open();
        EXPECT_FALSE(second.Connected());
        pty.Write("ab");
        char buf[4];
        ASSERT_TRUE(WaitUntil([&] { return port->InputCount() == 2; }));
        EXPECT_EQ(port->Read(buf, 4), 2);
        port->Close();

        // Each round also closes the port from within its own handler.
        port->OnRxChar = [&](QObject *) { port->Close(); };   // closed from its own handler
        port->Open();
        pty.Write("c");
        ASSERT_TRUE(WaitUntil([&] { return !port->Connected(); }));
        // Polled for up to 2000 ms rather than checked once, since descriptors of the event thread
        // may be given back only after Connected already reads false.
        ASSERT_TRUE(WaitUntil([&] { return OpenDescriptors() == before; }, 2000)) << "round " << round;
    }
    port->OnRxChar = nullptr;
}

} // namespace
