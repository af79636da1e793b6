// The serial port component over a fake line: what a pseudo-terminal cannot show.
#include "FakeLine.h"
#include "TestSupport.h"
#include "vesk_serial.h"

#include "Dialogs.h"
#include "Synchronize.h"
#include "QueuedHandOver.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QThread>

#include <filesystem>

using namespace comm;
using testsupport::WaitUntil;

namespace {

std::vector<BYTE> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

// Each test gets a fake backend scope holding one line, /dev/COM3, and a port named COM3 that
// opens it; a name with no fake line, such as COM9, fails to open.
class SerialFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::TestApp();
        // Port listing reads a directory that does not exist, so a port made in a test finds no
        // system ports; TearDown points it back at /sys/class/tty.
        SetPortListRoot("/nonexistent-tty-class");
        line = scope.backend.AddLine("/dev/COM3");
        port = std::make_unique<TveskSerial>();
        port->SetPort("COM3");
    }
    void TearDown() override
    {
        // The port is closed and destroyed here, while the line, the scope and any message hook
        // still exist.
        port.reset();
        tk::SetMessageHook(nullptr);
        SetPortListRoot("/sys/class/tty");
    }
    // Records every notification into the line's log, so device calls and events share one order.
    void LogNotifications()
    {
        auto log = [this](const std::string &s) { line->Append(s); };
        port->OnBeforeOpen = [log](QObject *) { log("BeforeOpen"); };
        port->OnAfterOpen = [log](QObject *) { log("AfterOpen"); };
        port->OnBeforeClose = [log](QObject *) { log("BeforeClose"); };
        port->OnAfterClose = [log](QObject *) { log("AfterClose"); };
        port->OnCTSChange = [log](QObject *, bool on) { log(std::string("CTS ") + (on ? "1" : "0")); };
        port->OnDSRChange = [log](QObject *, bool on) { log(std::string("DSR ") + (on ? "1" : "0")); };
        port->OnRLSDChange = [log](QObject *, bool on) { log(std::string("RLSD ") + (on ? "1" : "0")); };
    }
    struct Reported {
        std::int32_t code;
        QString text;
    };
    std::vector<Reported> &CollectErrors()
    {
        // Reports land in the fixture's own vector, so the returned reference stays valid for the
        // whole test.
        port->OnError = [this](QObject *, std::int32_t code, const QString &text) { errors.push_back({code, text}); };
        return errors;
    }

    // Declared first, so it is destroyed after the line and the port that use it.
    FakeBackendScope scope;
    std::shared_ptr<FakeLine> line;
    std::unique_ptr<TveskSerial> port;
    std::vector<Reported> errors;
};

TEST_F(SerialFake, OpenAndCloseRunTheirStepsInOrder)
{
    // CTS and RLSD on, DSR off: the states announced right after AfterOpen.
    line->SetModemLines(MS_CTS_ON | MS_RLSD_ON);
    LogNotifications();
    port->Open();
    ASSERT_TRUE(port->Connected());
    // The second Open adds nothing to the log, so the expected list has one Open.
    port->Open();   // already open: nothing
    port->Close();
    EXPECT_FALSE(port->Connected());
    port->Close();  // already closed: nothing
    // On close the line states are announced again, all off, before BeforeClose.
    const std::vector<std::string> expected = {
        "BeforeOpen", "Open", "GetState", "SetState", "AfterOpen", "CTS 1", "DSR 0", "RLSD 1",
        "CTS 0", "DSR 0", "RLSD 0", "BeforeClose",
        "Purge 12",   // the event thread on its way out
        "Purge 12",   // clearing the buffers before the handle is closed
        "Close", "AfterClose",
    };
    EXPECT_EQ(line->Log(), expected);
    // A close with no failure leaves no handle and error code 0, whose text is OK.
    EXPECT_EQ(port->Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(port->ErrorCode(), 0);
    EXPECT_EQ(port->ErrorMessage(), "OK");
}

// An open handler that closes (or deletes) the port ends the open there: no line states of a
// closed port are announced, and no failed calls on its closed handle reported.
TEST_F(SerialFake, AnOpenHandlerMayCloseOrDeleteThePort)
{
    auto &reported = CollectErrors();
    LogNotifications();
    port->OnAfterOpen = [this](QObject *) {
        line->Append("AfterOpen");
        port->Close();
    };
    line->SetModemLines(MS_CTS_ON);
    // Closing inside AfterOpen stops the open before it announces line states; the CTS 0, DSR 0
    // and RLSD 0 in the log come from the close.
    port->Open();
    EXPECT_FALSE(port->Connected());
    const std::vector<std::string> expected = {
        "BeforeOpen", "Open", "GetState", "SetState", "AfterOpen",
        "CTS 0", "DSR 0", "RLSD 0", "BeforeClose", "Purge 12", "Purge 12", "Close", "AfterClose",
    };
    EXPECT_EQ(line->Log(), expected);
    EXPECT_TRUE(reported.empty());

    // The handler destroys the port in the middle of Open; Open must return without touching it,
    // and the destruction closes the device.
    port->OnAfterOpen = [this](QObject *) { port.reset(); };
    port->Open();
    EXPECT_EQ(port, nullptr);
    EXPECT_FALSE(line->IsOpen());
}

TEST_F(SerialFake, SettingsGoIntoTheControlBlock)
{
    port->SetBaudRate(br19200);
    port->SetDataBits(dbSeven);
    port->SetStopBits(sbTwoStopBits);
    port->Parity()->SetBits(prEven);
    port->Parity()->SetCheck(true);
    port->Parity()->SetReplace(true);
    port->Parity()->SetReplaceChar('?');
    port->FlowControl()->SetFlowControl(fcHardware);
    // Odd queue sizes are stored one lower, so 4097 becomes 4096.
    port->Buffer()->SetInputSize(4097);
    port->SetDiscardNull(true);
    EXPECT_EQ(port->Buffer()->InputSize(), 4096);
    EXPECT_TRUE(line->Log().empty()) << "a closed port touches no device";
    port->Open();
    const DCB dcb = line->LastState();
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.BaudRate, 19200u);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcb.XonLim, 1024);
    EXPECT_EQ(dcb.XoffLim, 1024);
    // Hardware flow sets CTS output flow and RTS handshake, parity checking with replacement adds
    // fParity and fErrorChar, and discarding nulls adds fNull.
    EXPECT_EQ(dcb.Flags, fBinary | fNull | fOutxCtsFlow | RTS_CONTROL_HANDSHAKE | fParity | fErrorChar);
    EXPECT_EQ(dcb.ErrorChar, '?');
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);

    auto setStates = [&] {
        const auto log = line->Log();
        return std::count(log.begin(), log.end(), "SetState");
    };
    const auto before = setStates();
    // Setting the value it already has applies nothing, so this count is the baseline for the
    // three changes below.
    port->SetBaudRate(br19200);   // the value it has: nothing
    EXPECT_EQ(setStates(), before);
    port->SetBaudRate(brCustom);
    port->SetCustomBaudRate(250000);
    EXPECT_EQ(line->LastState().BaudRate, 250000u);
    port->FlowControl()->SetFlowControl(fcCustom);   // changes nothing, still applies
    // brCustom, the custom rate and fcCustom each apply once: three more SetState calls.
    EXPECT_EQ(setStates(), before + 3);
    port->Parity()->SetCheck(false);
    // Switching checking off clears both flags even though replacement is still set.
    EXPECT_EQ(line->LastState().Flags & (fParity | fErrorChar), 0u) << "replacement needs parity checking";
}

TEST_F(SerialFake, FlowControlPresets)
{
    // A group with no port; presets set the RTS and CTS fields, and changing one such field by
    // hand turns the preset into fcCustom.
    TComFlowControl flow(nullptr);
    EXPECT_EQ(flow.FlowControl(), fcNone);
    // DTR is outside every preset, so enabling it keeps fcNone.
    flow.SetControlDTR(dtrEnable);
    EXPECT_EQ(flow.FlowControl(), fcNone);
    flow.SetFlowControl(fcHardware);
    EXPECT_EQ(flow.FlowControl(), fcHardware);
    EXPECT_EQ(flow.ControlRTS(), rtsHandshake);
    EXPECT_TRUE(flow.OutCTSFlow());
    flow.SetFlowControl(fcSoftware);
    EXPECT_EQ(flow.FlowControl(), fcSoftware);
    EXPECT_EQ(flow.ControlRTS(), rtsDisable);
    EXPECT_FALSE(flow.OutCTSFlow());
    flow.SetXonXoffIn(false);
    EXPECT_EQ(flow.FlowControl(), fcCustom);
    flow.SetFlowControl(fcCustom);
    EXPECT_EQ(flow.FlowControl(), fcCustom);
    EXPECT_EQ(flow.ControlDTR(), dtrEnable) << "presets leave DTR alone";
}

// Counts the applications of the queue sizes.
class QueueSizeCounter : public TveskSerial {
public:
    int applied = 0;

protected:
    // Counts each application, then does the normal one.
    void ApplyQueueSizes() override
    {
        ++applied;
        TveskSerial::ApplyQueueSizes();
    }
};

TEST_F(SerialFake, QueueSizesApplyOnlyWhenWhatIsStoredChanges)
{
    // Never opened: the applications are counted on a closed port.
    QueueSizeCounter counted;
    TComBuffer *buffer = counted.Buffer();
    // Both sizes start at 2048; 2049 stores 2048 again and applies nothing, 4097 stores 4096 and
    // applies, and a repeated -3 applies only the first time.
    struct Step {
        bool input;
        std::int32_t written, stored;
        int applied;   // in all, so far
    } steps[] = {
        {true, 2049, 2048, 0},   // stored as the 2048 it already holds
        {false, 2049, 2048, 0},
        {true, 2048, 2048, 0},
        {true, 4097, 4096, 1},
        {false, 1023, 1022, 2},
        {false, 1022, 1022, 2},
        {true, -3, -3, 3},
        {true, -3, -3, 3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << (s.input ? "input " : "output ") << s.written);
        if (s.input)
            buffer->SetInputSize(s.written);
        else
            buffer->SetOutputSize(s.written);
        EXPECT_EQ(s.input ? buffer->InputSize() : buffer->OutputSize(), s.stored);
        EXPECT_EQ(counted.applied, s.applied);
    }
}

TEST_F(SerialFake, GroupsCopyOnlyTheirOwnClass)
{
    TComBuffer buffer(nullptr);
    // A group without a port stores sizes by the same rule: -3 is kept, 511 becomes 510.
    buffer.SetInputSize(-3);
    EXPECT_EQ(buffer.InputSize(), -3);
    buffer.SetOutputSize(511);
    EXPECT_EQ(buffer.OutputSize(), 510);
    TComBuffer copy(nullptr);
    copy.Assign(buffer);
    EXPECT_EQ(copy.InputSize(), -3);
    EXPECT_EQ(copy.OutputSize(), 510);
    TComTimeouts timeouts(nullptr);
    // Assign takes only a group of its own class and throws std::runtime_error for any other.
    EXPECT_THROW(copy.Assign(timeouts), std::runtime_error);
}

TEST_F(SerialFake, ModemLinesAndControlLines)
{
    int ctsCalls = 0;
    bool ctsOn = false, ring = false;
    port->OnCTSChange = [&](QObject *, bool on) { ++ctsCalls; ctsOn = on; };
    port->OnRing = [&](QObject *) { ring = true; };
    port->Open();
    // Open announces the CTS state it finds once, here off.
    ASSERT_EQ(ctsCalls, 1);   // the state at opening
    line->SetModemLines(MS_CTS_ON | MS_DSR_ON);
    // Line changes are announced from the event thread, so the test polls until the handler has
    // run.
    ASSERT_TRUE(WaitUntil([&] { return ctsCalls == 2; }));
    EXPECT_TRUE(ctsOn);
    EXPECT_EQ(port->ModemSignals(), (TModemSignals{msCTS, msDSR}));
    line->SetModemLines(MS_RING_ON);
    ASSERT_TRUE(WaitUntil([&] { return ring && ctsCalls == 3; }));
    // Only RING is on now, so CTS went off: its third announcement, alongside OnRing.
    EXPECT_FALSE(ctsOn);

    port->SetDTR(true);
    port->SetRTS(true);
    // DTR and RTS are outputs the port sets on the line, read back from the fake.
    EXPECT_TRUE(line->Dtr());
    EXPECT_TRUE(line->Rts());
    port->SetDTR(false);
    EXPECT_FALSE(line->Dtr());
}

TEST_F(SerialFake, LineErrorsAreReportedAsText)
{
    auto &reported = CollectErrors();
    port->Open();
    line->RaiseLineErrors(CE_FRAME | CE_OVERRUN | CE_RXPARITY);
    ASSERT_TRUE(WaitUntil([&] { return !reported.empty(); }));
    // Line errors are reported with code -1 and one sentence per error, each ending in a space.
    EXPECT_EQ(reported[0].code, -1);
    EXPECT_EQ(reported[0].text, "Frame error. Overrun error. ") << "parity only counts when checked";

    line->RaiseLineErrors(CE_RXPARITY);
    // A parity-only error with checking off gives no report; 300 ms pass without one.
    EXPECT_FALSE(WaitUntil([&] { return reported.size() > 1; }, 300));

    // Checking is switched on while the port is open and counts for the next errors.
    port->Parity()->SetCheck(true);
    line->RaiseLineErrors(CE_RXPARITY | CE_BREAK | CE_MODE);
    ASSERT_TRUE(WaitUntil([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported[1].text, "Parity Error. Break error. Mode error. ");
}

TEST_F(SerialFake, FailedCallsGoToOnErrorOrRaise)
{
    auto &reported = CollectErrors();
    port->Open();
    // SetDTR goes through the call armed to fail, so its failure is reported as code 50 with the
    // system text.
    line->FailCall("EscapeFunction", ERROR_NOT_SUPPORTED);
    port->SetDTR(true);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, 50);
    EXPECT_EQ(reported[0].text, "The request is not supported.");
    EXPECT_EQ(port->ErrorCode(), 0) << "reported errors are cleared";

    // With RaiseExcept the failure throws instead of reaching OnError; SetRTS meets the same armed
    // call.
    port->SetRaiseExcept(true);
    try {
        port->SetRTS(true);
        FAIL() << "no exception";
    } catch (const ESerialError &e) {
        EXPECT_STREQ(e.what(), "Communication error 50: The request is not supported.");
        EXPECT_EQ(e.ErrorCode, 50);
    }

    // Without evError in Events an error is dropped.
    port->SetRaiseExcept(false);
    // The port is closed and reopened around the change of Events.
    port->Close();
    port->SetEvents({evRxChar});
    port->Open();
    port->SetDTR(true);
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(SerialFake, OpenFailures)
{
    auto &reported = CollectErrors();
    // COM9 has no fake line, so opening fails with code 2.
    port->SetPort("COM9");
    port->Open();
    EXPECT_FALSE(port->Connected());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, 2);

    port->SetRaiseExcept(true);
    try {
        port->Open();
        FAIL() << "no exception";
    } catch (const ESerialError &e) {
        EXPECT_STREQ(e.what(), "Communication error 2: The system cannot find the file specified.");
    }
    EXPECT_FALSE(port->Connected());

    // Settings that cannot be applied close the device again and raise.
    port->SetPort("COM3");
    // SetState fails after the device has opened; the open closes it again and throws, since
    // RaiseExcept is still set.
    line->FailCall("SetState", ERROR_INVALID_PARAMETER);
    EXPECT_THROW(port->Open(), ESerialError);
    EXPECT_FALSE(port->Connected());
    EXPECT_FALSE(line->IsOpen());
}

// A device that fails while being closed is closed all the same: an error raised on the way
// must not leave the descriptor and its lock behind, nor end the program from a destructor.
TEST_F(SerialFake, AFailingCloseStillClosesTheDevice)
{
    int afterClose = 0;
    port->OnAfterClose = [&](QObject *) { ++afterClose; };
    port->SetRaiseExcept(true);
    port->Open();
    // Purge fails during Close: the exception still comes out, but only after the handle is
    // invalid, the device closed and AfterClose run once.
    line->FailCall("Purge", ERROR_GEN_FAILURE);
    EXPECT_THROW(port->Close(), ESerialError);
    EXPECT_FALSE(port->Connected());
    EXPECT_EQ(port->Handle(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(line->IsOpen());
    EXPECT_EQ(afterClose, 1);

    // Settings that fail on a device that also fails to purge.
    line->FailCall("SetState", ERROR_INVALID_PARAMETER);
    EXPECT_THROW(port->Open(), ESerialError);
    EXPECT_FALSE(port->Connected());
    EXPECT_FALSE(line->IsOpen());

    // Destroyed while open: the error cannot leave the destructor.
    line->FailCall("SetState", 0);
    // Code 0 lifts the failure from SetState, so this open succeeds while Purge still fails; the
    // destructor's close must absorb that error.
    port->Open();
    ASSERT_TRUE(line->IsOpen());
    port.reset();
    EXPECT_FALSE(line->IsOpen());
}

TEST_F(SerialFake, CloseAllPortsGoesOnPastAPortThatFailsToClose)
{
    auto other = scope.backend.AddLine("/dev/COM5");
    TveskSerial second;
    second.SetPort("COM5");
    second.OnRxChar = [](QObject *) {};
    port->SetRaiseExcept(true);
    second.SetRaiseExcept(true);
    port->Open();
    second.Open();
    line->FailCall("Purge", ERROR_GEN_FAILURE);
    other->FailCall("Purge", ERROR_GEN_FAILURE);
    // Both ports throw on close; CloseAllPorts must still close the second one and keep the
    // exception in, or the test would fail here.
    TCustomSerialPort::CloseAllPorts();
    EXPECT_FALSE(line->IsOpen());
    EXPECT_FALSE(other->IsOpen());
    // Closing all ports also clears handlers, so OnRxChar is empty afterwards.
    EXPECT_FALSE(second.OnRxChar);
}

TEST_F(SerialFake, PortWithoutSystemPortsIsNone)
{
    TveskSerial fresh;
    // With no system ports the default name is None, and opening it gives one error report.
    EXPECT_EQ(fresh.Port(), "None");
    std::vector<Reported> reported;
    fresh.OnError = [&](QObject *, std::int32_t code, const QString &) { reported.push_back({code, {}}); };
    fresh.Open();
    EXPECT_FALSE(fresh.Connected());
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(SerialFake, ChangingThePortReopens)
{
    auto other = scope.backend.AddLine("/dev/COM4");
    int opens = 0, closes = 0;
    port->OnAfterOpen = [&](QObject *) { ++opens; };
    port->OnAfterClose = [&](QObject *) { ++closes; };
    port->Open();
    // Setting the name it already has does not reopen.
    port->SetPort("COM3");
    EXPECT_EQ(opens, 1);
    // A new name while open closes COM3 and opens COM4.
    port->SetPort("COM4");
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(line->IsOpen());
    EXPECT_TRUE(other->IsOpen());
    // The counters are locals, so without this the close in TearDown would run handlers that use
    // them after they are gone.
    port->Close();   // while the counters the handlers use still exist
    EXPECT_EQ(closes, 2);
}

TEST_F(SerialFake, ExceptionInAHandlerShowsTheErrorDialogAndTheThreadLivesOn)
{
    std::vector<QString> dialogs;
    // Records each message request's text and answers it with OK.
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        dialogs.push_back(r.text);
        return int(tk::mrOk);
    });
    int calls = 0;
    port->OnRxChar = [&](QObject *) {
        ++calls;
        char buf[256];
        // Reading empties the queue, so the second byte gets its own announcement.
        port->Read(buf, sizeof buf);
        if (calls == 1)
            throw std::runtime_error("handler failed");
    };
    port->Open();
    line->Send(Bytes("a"));
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.empty(); }));
    EXPECT_EQ(dialogs[0], "handler failed");
    line->Send(Bytes("b"));
    ASSERT_TRUE(WaitUntil([&] { return calls == 2; }));
    // The second call did not throw, so there is still one dialog.
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(SerialFake, RaiseExceptInsideAHandlerReachesTheErrorDialog)
{
    std::vector<QString> dialogs;
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        dialogs.push_back(r.text);
        return int(tk::mrOk);
    });
    port->SetRaiseExcept(true);
    // SetDTR fails inside the handler and throws; the exception reaches the dialog as one from any
    // handler would.
    port->OnRxChar = [&](QObject *) { port->SetDTR(true); };
    port->Open();
    line->FailCall("EscapeFunction", ERROR_GEN_FAILURE);
    line->Send(Bytes("x"));
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.empty(); }));
    // 31 is the code the test expects for the ERROR_GEN_FAILURE armed above.
    EXPECT_TRUE(dialogs[0].startsWith("Communication error 31: "));
}

TEST_F(SerialFake, BytesLeftBehindByAHandlerAreAnnouncedAgain)
{
    std::string got;
    int calls = 0;
    port->OnRxChar = [&](QObject *) {
        ++calls;
        char buf[3];
        // Three bytes at most per call, so ten bytes need at least four calls: 3 + 3 + 3 + 1.
        got.append(buf, port->Read(buf, sizeof buf));
    };
    port->Open();
    line->Send(Bytes("0123456789"));
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 10; })) << "the tail was stranded";
    EXPECT_EQ(got, "0123456789");
    EXPECT_GE(calls, 4);
}

TEST_F(SerialFake, BytesArrivingDuringAHandlerAreAnnouncedNext)
{
    std::string got;
    int calls = 0;
    port->OnRxChar = [&](QObject *) {
        ++calls;
        char buf[256];
        got.append(buf, port->Read(buf, sizeof buf));
        // Bytes sent while the handler runs must get exactly one further call rather than wait for
        // more input.
        if (calls == 1)
            line->Send(Bytes("more"));
    };
    port->Open();
    line->Send(Bytes("first"));
    ASSERT_TRUE(WaitUntil([&] { return got == "firstmore"; }));
    EXPECT_EQ(calls, 2);
}

TEST_F(SerialFake, AHandlerThatReadsNothingIsNotCalledOverAndOver)
{
    int calls = 0;
    port->OnRxChar = [&](QObject *) { ++calls; };
    port->Open();
    line->Send(Bytes("12345"));
    // The handler reads nothing, so the five bytes stay queued; they are announced once.
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    EXPECT_FALSE(WaitUntil([&] { return calls > 1; }, 300));
    line->Send(Bytes("6"));
    // New input is announced again, and InputCount shows all six bytes still queued.
    ASSERT_TRUE(WaitUntil([&] { return calls == 2; }));
    EXPECT_EQ(port->InputCount(), 6);
}

TEST_F(SerialFake, ZeroAndNegativeCountsMoveNothing)
{
    // With no events there is no event thread, so only the test reads here.
    port->SetEvents({});
    port->Open();
    line->Send(Bytes("abc"));
    ASSERT_TRUE(WaitUntil([&] { return port->InputCount() == 3; }));
    char buf[8] = {};
    // Negative and zero counts return 0 and leave the three queued bytes in place.
    EXPECT_EQ(port->Read(buf, -1), 0);
    EXPECT_EQ(port->Read(buf, 0), 0);
    EXPECT_EQ(port->InputCount(), 3);
    EXPECT_EQ(port->Write(buf, -5), 0);
    EXPECT_EQ(port->Write(buf, 0), 0);
    EXPECT_TRUE(line->Sent().empty());
    // No device call whose name starts with Transmit was made.
    for (const std::string &entry : line->Log())
        EXPECT_NE(entry.rfind("Transmit", 0), 0u) << entry;
}

TEST_F(SerialFake, DiscardNullDropsZeroBytes)
{
    port->SetEvents({});
    port->SetDiscardNull(true);
    port->Open();
    // Two of the four bytes are zeros; they never reach the input queue.
    line->Send({'a', 0, 'b', 0});
    ASSERT_TRUE(WaitUntil([&] { return port->InputCount() == 2; }));
    char buf[4] = {};
    ASSERT_EQ(port->Read(buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
}

TEST_F(SerialFake, BytesStillQueuedWhenAWriteTimesOutAreDiscarded)
{
    // A write may take 50 ms in all, whatever its length.
    port->Timeouts()->SetWriteTotalMultiplier(0);
    port->Timeouts()->SetWriteTotalConstant(50);
    port->Open();
    // The fake takes four bytes and holds the rest, so the write times out with 4 sent.
    line->HoldTransmitterAfter(4);
    EXPECT_EQ(port->Write("0123456789", 10), 4);
    EXPECT_EQ(line->Sent(), Bytes("0123"));
    EXPECT_EQ(line->HeldBytes(), 0u) << "the rest would go out late";
    const auto log = line->Log();
    // The port purged the output still queued rather than let it go out late.
    EXPECT_NE(std::find(log.begin(), log.end(), "Purge 4"), log.end());
}

TEST_F(SerialFake, AHangUpEndsTheEventThreadWithOneReport)
{
    auto &reported = CollectErrors();
    int rx = 0;
    port->OnRxChar = [&](QObject *) { ++rx; };
    port->Open();
    line->Send(Bytes("last"));
    line->HangUp();
    ASSERT_TRUE(WaitUntil([&] { return !reported.empty(); }));
    // The hang-up is reported once with code 1167 and ends the event thread.
    EXPECT_EQ(reported[0].code, 1167);
    EXPECT_EQ(rx, 1) << "bytes before the hang-up are still announced";
    EXPECT_FALSE(WaitUntil([&] { return reported.size() > 1; }, 300));
    char buf[8];
    // The bytes sent before the hang-up are still queued: all four of last.
    EXPECT_EQ(port->Read(buf, 8), 4);
    port->Close();
    EXPECT_FALSE(port->Connected());
}

TEST_F(SerialFake, CloseWithAHandOverQueuedRunsItFirst)
{
    int calls = 0;
    bool connectedInHandler = false;
    // Records whether the port was still connected while its hand-over ran.
    port->OnRxChar = [&](QObject *) {
        ++calls;
        connectedInHandler = port->Connected();
    };
    port->Open();
    line->Send(Bytes("x"));
    WaitForQueuedHandOver();
    ASSERT_EQ(tk::PendingHandOvers(), 1u);
    // Close runs the queued hand-over before it takes the port down, so the handler sees it
    // connected.
    port->Close();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(connectedInHandler);
    EXPECT_FALSE(port->Connected());
}

// The hand-over that Close runs while stopping the event thread may itself close the port, or
// delete it: the close then happens once, and nothing touches the deleted port.
TEST_F(SerialFake, AHandOverRunWhileClosingMayCloseOrDeleteThePort)
{
    enum class Action { Close, Delete };
    for (Action action : {Action::Close, Action::Delete}) {
        SCOPED_TRACE(action == Action::Close ? "close" : "delete");
        if (!port) {
            port = std::make_unique<TveskSerial>();
            port->SetPort("COM3");
        }
        int beforeClose = 0, afterClose = 0, calls = 0;
        port->OnBeforeClose = [&](QObject *) { ++beforeClose; };
        port->OnAfterClose = [&](QObject *) { ++afterClose; };
        port->OnRxChar = [&](QObject *) {
            ++calls;
            if (action == Action::Close)
                port->Close();
            else
                port.reset();
        };
        port->Open();
        line->Send(Bytes("x"));
        WaitForQueuedHandOver();
        ASSERT_EQ(tk::PendingHandOvers(), 1u);
        // The call goes through a raw pointer, since in the Delete round the handler clears port
        // during it.
        TveskSerial *closing = port.get();
        closing->Close();
        EXPECT_EQ(calls, 1);
        // The handler's close and the outer Close together close once: one BeforeClose and one
        // AfterClose.
        EXPECT_EQ(beforeClose, 1);
        EXPECT_EQ(afterClose, 1);
        EXPECT_FALSE(line->IsOpen());
        if (action == Action::Close)
            EXPECT_FALSE(port->Connected());
        else
            EXPECT_EQ(port, nullptr);
    }
}

TEST_F(SerialFake, CloseFromInsideItsOwnHandler)
{
    int calls = 0;
    port->OnRxChar = [&](QObject *) {
        ++calls;
        port->Close();
    };
    port->Open();
    line->Send(Bytes("x"));
    // The close is awaited, since it happens when the handler runs.
    ASSERT_TRUE(WaitUntil([&] { return !port->Connected(); }));
    EXPECT_FALSE(line->IsOpen());
    // The port works again afterwards.
    port->OnRxChar = [&](QObject *) { ++calls; char b[4]; port->Read(b, 4); };
    port->Open();
    line->Send(Bytes("y"));
    ASSERT_TRUE(WaitUntil([&] { return calls == 2; }));
}

TEST_F(SerialFake, AHandlerMayDeleteItsPort)
{
    bool done = false;
    port->OnRxChar = [&](QObject *) {
        // The handler destroys the port it belongs to; the device close is awaited rather than
        // checked at once.
        port.reset();
        done = true;
    };
    port->Open();
    line->Send(Bytes("x"));
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_TRUE(WaitUntil([&] { return !line->IsOpen(); }));
}

TEST_F(SerialFake, DefaultsReachTheDevice)
{
    port->Open();
    EXPECT_EQ(line->LastState().Flags, fBinary) << "DTR and RTS control disabled, no handshake";
    EXPECT_EQ(line->LastState().BaudRate, 9600u);
    EXPECT_EQ(line->LastState().ByteSize, 8);
    COMMTIMEOUTS t;
    ASSERT_TRUE(GetCommTimeouts(port->Handle(), &t));
    // ReadIntervalTimeout MAXDWORD with zero totals makes a read return at once with whatever is
    // queued.
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
    // A write may take 100 ms per byte plus 1000 ms.
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
    // A timeout changed on an open port reaches the device at once.
    port->Timeouts()->SetWriteTotalConstant(250);
    ASSERT_TRUE(GetCommTimeouts(port->Handle(), &t));
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 250u);
}

TEST(SerialErrorText, Table)
{
    // The port's own codes have fixed texts, system codes get the system message, and -7, which is
    // neither, reads Unknown error -7.
    struct Case {
        std::int32_t code;
        const char *text;
    } cases[] = {
        {0, "OK"},
        {9991, "Port owned by other process"},
        {10003, "Tranceive Queue is full"},
        {10004, "Invalid Async parameter"},
        {10006, "Load settings failed"},
        {2, "The system cannot find the file specified."},
        {5, "Access is denied."},
        {-7, "Unknown error -7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCustomSerialPort::ErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    // The exception's text puts the code and the message after Communication error.
    EXPECT_STREQ(ESerialError(10003, "Tranceive Queue is full").what(),
                 "Communication error 10003: Tranceive Queue is full");
}

TEST_F(SerialFake, FillPortListFromTheSystemList)
{
    namespace fs = std::filesystem;
    // mkdtemp replaces the X's in place, so root names the directory it made.
    char tmpl[] = "/tmp/serial-ports-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "hw");
    // Three ports, each a directory under tty with a device link into hw.
    for (const char *name : {"COM2", "COM10", "COM3"}) {
        fs::create_directories(root / "tty" / name);
        fs::create_directory_symlink(root / "hw", root / "tty" / name / "device");
    }
    SetPortListRoot((root / "tty").string());
    TveskSerial fresh;
    // The list is sorted as text, so COM10 comes before COM2 and is the default port.
    EXPECT_EQ(fresh.Port(), "COM10") << "the first of the sorted list";
    QStringList items{"stale"};
    fresh.SetPort("COM3");
    // FillPortList replaces the stale items and returns the index of the current port: COM3 is at
    // 2.
    EXPECT_EQ(fresh.FillPortList(items), 2);
    EXPECT_EQ(items, (QStringList{"COM10", "COM2", "COM3"}));
    fresh.SetPort("com3");
    EXPECT_EQ(fresh.FillPortList(items), -1) << "the index compares letter case";
    QComboBox box;
    box.addItem("stale");
    fresh.SetPort("COM2");
    // The combo box form fills the box the same way, dropping its stale entry; COM2 is at 1.
    EXPECT_EQ(fresh.FillPortList(&box), 1);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), "COM10");
    SetPortListRoot((root / "absent").string());
    // A root that does not exist leaves the list empty and returns -1.
    EXPECT_EQ(fresh.FillPortList(items), -1);
    EXPECT_TRUE(items.isEmpty());
    fs::remove_all(root);
}

TEST_F(SerialFake, CloseAllPortsClosesAndUnbinds)
{
    auto other = scope.backend.AddLine("/dev/COM5");
    TveskSerial second;
    second.SetPort("COM5");
    // Handlers are set so the test can see CloseAllPorts clear them.
    port->OnRxChar = [](QObject *) {};
    second.OnAfterClose = [](QObject *) {};
    port->Open();
    second.Open();
    TCustomSerialPort::CloseAllPorts();
    EXPECT_FALSE(port->Connected());
    EXPECT_FALSE(second.Connected());
    EXPECT_FALSE(port->OnRxChar);
    EXPECT_FALSE(second.OnAfterClose);
    EXPECT_FALSE(other->IsOpen());
}

TEST_F(SerialFake, NoEventsMeansNoThreadAndNoRxChar)
{
    int calls = 0;
    port->OnRxChar = [&](QObject *) { ++calls; };
    port->SetEvents({});
    port->Open();
    line->Send(Bytes("abc"));
    // Input still reaches the queue without events; only the announcement is missing.
    ASSERT_TRUE(WaitUntil([&] { return port->InputCount() == 3; }));
    EXPECT_FALSE(WaitUntil([&] { return calls > 0; }, 200));
}

} // namespace
