// The simulated meter seen from a plain POSIX client on its pseudo-terminal: what the program
// will see, byte for byte.
#include "SimChecksums.h"
#include "SimLine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

using namespace sim;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Opens the simulator's pseudo-terminal the way a program would, in raw mode, so neither direction
// alters bytes. The descriptor is non-blocking, and every wait goes through poll.
class Client {
public:
    explicit Client(const std::string &path) { Open(path); }
    ~Client() { Close(); }

    void Open(const std::string &path)
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal, and
        // O_NONBLOCK lets read return whatever poll has reported.
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // An ASSERT in a void function returns from Open only, leaving fd_ negative, which Close
        // then skips.
        ASSERT_GE(fd_, 0) << path;
        termios t{};
        tcgetattr(fd_, &t);
        // cfmakeraw turns off echo, canonical input and character translation, so binary frames
        // pass through unchanged.
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    void Close()
    {
        // Resetting fd_ to -1 lets Close run twice, so the destructor does nothing after an
        // explicit Close.
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    // The whole request must go out in a single write call.
    void Write(const Bytes &bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    struct Piece {
        Bytes bytes;
        Clock::time_point at;
    };
    // What arrives until count bytes have come or timeoutMs has passed, read by read.
    std::vector<Piece> ReadPieces(std::size_t count, int timeoutMs = 3000)
    {
        std::vector<Piece> pieces;
        std::size_t got = 0;
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got < count && Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            // Stops on timeout, a poll error or an event without input, such as a hang-up; the
            // poll wait is the time left, clamped at 0.
            if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0 || !(p.revents & POLLIN)) break;
            std::uint8_t buf[16384];
            const ssize_t n = read(fd_, buf, std::min(sizeof buf, count - got));
            if (n <= 0) break;
            pieces.push_back({Bytes(buf, buf + n), Clock::now()});
            got += static_cast<std::size_t>(n);
        }
        return pieces;
    }
    // Joins the pieces into one buffer, which may hold fewer than count bytes when time runs out.
    Bytes Read(std::size_t count, int timeoutMs = 3000)
    {
        Bytes all;
        for (const Piece &p : ReadPieces(count, timeoutMs)) all.insert(all.end(), p.bytes.begin(), p.bytes.end());
        return all;
    }
    // What answers a request: the bytes expected (or what came within the time) and any byte
    // that follows them within quietMs.
    Bytes Ask(const std::string &request, std::size_t answerLength, int quietMs = 100)
    {
        Write(Hex(request));
        Bytes got = Read(answerLength);
        const Bytes more = Read(1, quietMs);
        got.insert(got.end(), more.begin(), more.end());
        return got;
    }
    bool WaitHangUp(int timeoutMs)
    {
        pollfd p{fd_, POLLIN, 0};
        // Only POLLHUP counts; poll reports it even though only POLLIN was requested.
        return poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLHUP);
    }

private:
    int fd_ = -1;
};

// One request and what answers it, in hex ("" for silence).
struct Step {
    const char *what;
    const char *request;
    const char *answer;
};

// Runs the steps in order on one client, so state left by earlier steps, such as an open session
// or a changed address, carries into later ones.
template <std::size_t N>
void Converse(Client &client, const Step (&steps)[N])
{
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const Bytes expected = Hex(s.answer);
        EXPECT_EQ(HexText(client.Ask(s.request, expected.size())), HexText(expected));
    }
}

// A meter alone on a new line, one request, what answers it.
struct MeterCase {
    const char *what;
    MeterState state;
    const char *request;
    const char *answer;
};

// Gives each case its own line and client, so no case sees another's state.
template <std::size_t N>
void AskFreshMeters(const MeterCase (&cases)[N])
{
    for (const MeterCase &c : cases) {
        SCOPED_TRACE(c.what);
        SimLine line;
        line.AddMeter(c.state);
        line.Start();
        Client client(line.SlavePath());
        const Bytes expected = Hex(c.answer);
        EXPECT_EQ(HexText(client.Ask(c.request, expected.size())), HexText(expected));
    }
}

MeterState Meter(Family family, std::uint16_t fw)
{
    MeterState s = MeterState::Of(family);
    s.identity.fwVersion = fw;
    return s;
}

// The default meter's identification answer.
const char *const kIdentification =
    "5A 00 28 81 10 10 01 02 09 01 56 31 12 34 56 78 69 70 04 15 01 05 15 03 20 24 10 30 00 "
    "25 10 00 00 00 01 23 45 06 00 D3";
const char *const kOpen = "5A 00 08 40 01 21 B3 A0";         // session open, password 8627
const char *const kClearLogs = "5A 00 06 33 83 C7";          // a protected write
const char *const kClearRefused = "5A 00 06 B3 0E 99";       // status 14: no session

} // namespace

TEST(SimChecksums, CatalogueValuesAndTheProbe)
{
    const std::string check = "123456789";
    const Bytes digits(check.begin(), check.end());
    EXPECT_EQ(Crc8(digits), 0xA1);
    EXPECT_EQ(Crc16Modbus(digits), 0x4B37);
    EXPECT_EQ(pvyr::Frame(0x00, 0x01, {}), Hex("5A 00 05 01 A1"));
    EXPECT_EQ(pvyr::Frame(0x07, 0x01, {}), Hex("5A 07 05 01 DB"));
    const std::uint8_t status3[] = {0x03};
    // A status answer is 6 bytes: start, address, length 6, command with bit 7 set, status and
    // CRC8.
    EXPECT_EQ(pvyr::Frame(0x00, 0x90, status3), Hex("5A 00 06 90 03 F0"));
}

TEST(SimMeter, IdentificationAnswerCarriesEveryField)
{
    const char *const ask = "5A 00 05 01 A1";
    MeterState shortAnswer = Meter(Family::Mc, 0x901);
    // Setting identity.length to 20 cuts the answer to 20 bytes, and the length byte becomes 0x14.
    shortAnswer.identity.length = 20;
    const MeterCase cases[] = {
        {"Mc, serial as BCD digits", Meter(Family::Mc, 0x901), ask, kIdentification},
        {"Mc up to 0x503, serial as a plain number", Meter(Family::Mc, 0x503), ask,
         "5A 00 28 81 10 10 01 02 05 03 56 31 00 BC 61 4E 69 70 04 15 01 05 15 03 20 24 10 30 00 "
         "25 10 00 00 00 01 23 45 06 00 3E"},
        {"Us", Meter(Family::Us, 0x901), ask,
         "5A 00 28 81 20 10 01 02 09 01 56 31 12 34 56 78 69 70 04 15 01 05 15 03 20 24 10 30 00 "
         "25 10 00 00 00 01 23 45 06 00 68"},
        {"shorter answer cuts the fields", shortAnswer, ask,
         "5A 00 14 81 10 10 01 02 09 01 56 31 12 34 56 78 69 70 04 C7"},
    };
    AskFreshMeters(cases);
}

TEST(SimMeter, PasswordSessionGuardsEveryWrite)
{
    SimLine line;
    line.AddMeter(Meter(Family::Mc, 0x901));
    line.Start();
    Client client(line.SlavePath());
    // The order matters: the first write comes before any session, and the password change makes
    // the later kOpen fail with status 13.
    const Step steps[] = {
        {"write outside a session: 14", "5A 00 16 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 2D", "5A 00 06 A0 0E 20"},
        {"wrong password: 13", "5A 00 08 40 01 00 01 2B", "5A 00 06 C0 0D 98"},
        {"bad checksum: 1", "5A 00 05 01 A2", "5A 00 06 81 01 64"},
        {"unknown command: 3", "5A 00 05 7F 46", "5A 00 06 FF 03 B2"},
        {"an adapter's address: not for the meter", "5A 07 05 01 DB", ""},
        {"open", kOpen, "5A 00 06 C0 00 65"},
        {"settings write of the wrong length for 0x901: 3", "5A 00 15 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 18", "5A 00 06 A0 03 DD"},
        {"settings write", "5A 00 16 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 2D", "5A 00 06 A0 00 3F"},
        {"password change to 1234", "5A 00 09 41 21 B3 04 D2 C5", "5A 00 06 C1 00 A1"},
        {"close with the old password, mode 4", "5A 00 08 40 04 21 B3 95", "5A 00 06 C0 00 65"},
        {"close again: 14", "5A 00 08 40 02 21 B3 44", "5A 00 06 C0 0E 7A"},
        {"the old password no longer opens: 13", kOpen, "5A 00 06 C0 0D 98"},
        {"the new one does", "5A 00 08 40 01 04 D2 A5", "5A 00 06 C0 00 65"},
    };
    Converse(client, steps);
    // The last step reopened the session with the new password, so the state ends open with 1234,
    // and the accepted write keeps its 17 zero bytes under command 0x20.
    const MeterState state = line.State();
    EXPECT_TRUE(state.session.open);
    EXPECT_EQ(state.session.password, 1234);
    EXPECT_EQ(state.writes.last.at(0x20), Bytes(17, 0));
}

TEST(SimMeter, ArchiveBlocksByFamilyAndFirmware)
{
    // At 0x901 a block number takes one byte; at 0xA00 it takes two, so block 300 = 0x012C can be
    // asked for.
    MeterState narrow = Meter(Family::Mc, 0x901);
    narrow.archives.blocks[Archives::kHour][3] = Hex("01 02 03 04");
    MeterState wide = Meter(Family::Mc, 0xA00);
    wide.archives.blocks[Archives::kHour][300] = Hex("09 08");
    const MeterCase cases[] = {
        {"one-byte block number", narrow, "5A 00 07 10 50 03 59", "5A 00 0B 90 50 03 01 02 03 04 17"},
        {"two-byte block number above 0x999", wide, "5A 00 08 10 50 01 2C 39", "5A 00 0A 90 50 01 2C 09 08 7F"},
        {"one-byte request to a meter that takes two: 3", wide, "5A 00 07 10 50 03 59", "5A 00 06 90 03 F0"},
    };
    AskFreshMeters(cases);
    SimLine line;
    line.AddMeter(narrow);
    line.Start();
    Client client(line.SlavePath());
    // Block 4 was never set on the narrow meter, so the answer is the full 135 bytes with 128
    // bytes of 0xFF after the six header bytes.
    const Bytes empty = client.Ask("5A 00 07 10 50 04 DA", 135);   // a block never set: empty records
    ASSERT_EQ(empty.size(), 135u);
    EXPECT_EQ(Bytes(empty.begin() + 6, empty.end() - 1), Bytes(128, 0xFF));
    EXPECT_EQ(Crc8(std::span(empty).subspan(1)), 0);
}

TEST(SimLine, FaultsShapeTheNextAnswerOnly)
{
    struct Case {
        Fault fault;
        const char *arrives;
    };
    // Each fault changes one answer to the refused clear request, whose plain answer is
    // kClearRefused. WrongChecksum changes only the last byte, WrongCode drops bit 7 of the
    // command, and Echo repeats the request before the answer.
    const Case cases[] = {
        {Fault::Silence, ""},
        {Fault::WrongChecksum, "5A 00 06 B3 0E 66"},
        {Fault::WrongCode, "5A 00 06 33 0E B6"},
        {Fault::NoiseBefore, "00 FF 33 5A 00 06 B3 0E 99"},
        {Fault::Truncated, "5A 00 06"},
        {Fault::Shortened, "5A 00 05 B3 2F"},
        {Fault::TrailingBytes, "5A 00 06 B3 0E 99 A5 00 FF"},
        {Fault::Echo, "5A 00 06 33 83 C7 5A 00 06 B3 0E 99"},
        {Fault::Late, "5A 00 06 B3 0E 99"},
    };
    SimLine line;
    line.AddMeter();
    line.Start();
    Client client(line.SlavePath());
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // The second argument is the delay that Late waits, checked below as at least 200 ms.
        line.Faults().Next(c.fault, 200);
        const Bytes expected = Hex(c.arrives);
        const auto sent = Clock::now();
        // The expected length can be 0 or 3, and the quiet window then catches any byte the fault
        // should have withheld.
        EXPECT_EQ(HexText(client.Ask(kClearLogs, expected.size())), HexText(expected));
        if (c.fault == Fault::Late) {
            EXPECT_GE(Clock::now() - sent, 200ms);
        }
        EXPECT_EQ(HexText(client.Ask(kClearLogs, 6)), HexText(Hex(kClearRefused))) << "the fault outlived its answer";
    }
    // Burst replaces the answer with kBurstBytes bytes of 0xFF.
    line.Faults().Next(Fault::Burst);
    const Bytes burst = client.Ask(kClearLogs, kBurstBytes);
    EXPECT_EQ(burst, Bytes(kBurstBytes, 0xFF));
}

TEST(SimLine, SplitAnswerArrivesWholeAfterItsGaps)
{
    SimLine line;
    line.AddMeter();
    line.Start();
    Client client(line.SlavePath());
    // Split sends the 40-byte identification answer in pieces with 150 ms gaps between them.
    line.Faults().Next(Fault::Split, 150);
    client.Write(Hex("5A 00 05 01 A1"));
    const auto pieces = client.ReadPieces(40);
    ASSERT_GE(pieces.size(), 1u);
    Bytes whole;
    for (const auto &p : pieces) whole.insert(whole.end(), p.bytes.begin(), p.bytes.end());
    EXPECT_EQ(HexText(whole), HexText(Hex(kIdentification)));
    // The line records a write once it returns, which may be after the client has read it.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return line.Writes().size() >= 3u; }, 2000));
    const auto writes = line.Writes();
    ASSERT_EQ(writes.size(), 3u) << "one write per piece";
    // Timed where the pieces leave (a client woken late would read two pieces as one). They are
    // due 150 ms apart; the first write may return late by the line's own scheduling.
    EXPECT_GE(writes.back().at - writes.front().at, 250ms);
}

TEST(SimLine, RulesByCountAndByCommand)
{
    SimLine line;
    line.AddMeter();
    line.Start();
    Client client(line.SlavePath());
    // ForCommand silences the next identification once, and Every(2) silences each second answer.
    // The first request meets the command rule, the second and fourth meet the count rule, and
    // only the third is answered.
    line.Faults().Every(2, Fault::Silence);
    line.Faults().ForCommand(0x01, Fault::Silence, 1);
    EXPECT_EQ(client.Ask("5A 00 05 01 A1", 0).size(), 0u) << "identification silenced once";
    EXPECT_EQ(client.Ask(kClearLogs, 0).size(), 0u) << "second answer";
    EXPECT_EQ(client.Ask("5A 00 05 01 A1", 40).size(), 40u);
    EXPECT_EQ(client.Ask(kClearLogs, 0).size(), 0u) << "fourth answer";
    // Silenced requests still count, so all four appear.
    EXPECT_EQ(line.RequestCount(), 4u);
}

TEST(SimLine, HangUpDropsTheLine)
{
    SimLine line;
    line.AddMeter();
    line.Start();
    Client client(line.SlavePath());
    line.Faults().Next(Fault::HangUp);
    client.Write(Hex("5A 00 05 01 A1"));
    // WaitHangUp sees POLLHUP only once the line has dropped its end.
    EXPECT_TRUE(client.WaitHangUp(3000));
    EXPECT_TRUE(line.HungUp());
}

TEST(SimLine, CollidingAnswersAreAnded)
{
    SimLine line;
    line.AddMeter().WithState([](MeterState &s) { s.session.open = true; });   // status 0: B3 00 86
    line.AddMeter();                                                             // status 14: B3 0E 99
    line.Start();
    Client client(line.SlavePath());
    // Both meters answer at once and the line ANDs their bytes: 0x00 & 0x0E = 0x00 and 0x86 & 0x99
    // = 0x80.
    EXPECT_EQ(HexText(client.Ask(kClearLogs, 6)), "5A 00 06 B3 00 80");
}

TEST(SimLine, RequestsAreCutAcrossReadsAndPartialOnesDropped)
{
    SimLine line;
    // A request ends after 300 ms without bytes, and a request still incomplete then is dropped.
    line.SetGapMs(300);
    line.AddMeter();
    line.Start();
    Client client(line.SlavePath());
    client.Write(Hex("5A 00 05"));   // dropped after the gap: nothing answers it
    // The 700 ms read outlasts the 300 ms gap, so the half frame has been dropped before the next
    // one is sent.
    EXPECT_TRUE(client.Read(1, 700).empty());
    client.Write(Hex("5A 00 05"));
    // Only 50 ms pass, well within the gap, so this half is still pending when the rest arrives.
    EXPECT_TRUE(client.Read(1, 50).empty());
    const auto beforeEnd = Clock::now();
    // The two writes join into one complete identification request, recorded once.
    EXPECT_EQ(client.Ask("01 A1", 40).size(), 40u);
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, Hex("5A 00 05 01 A1"));
    EXPECT_GE(requests[0].at, beforeEnd) << "a request's time is its last byte's";
}

TEST(SimLine, SurvivesThePortClosingAndReopening)
{
    SimLine line;
    line.AddMeter();
    line.Start();
    Client client(line.SlavePath());
    EXPECT_EQ(client.Ask("5A 00 05 01 A1", 40).size(), 40u);
    client.Close();
    client.Open(line.SlavePath());
    EXPECT_EQ(client.Ask("5A 00 05 01 A1", 40).size(), 40u);
    // Send puts bytes on the line without a request, and they reach the reopened client.
    line.Send(Hex("01 02 03"));
    EXPECT_EQ(client.Read(3), Hex("01 02 03")) << "bytes of the meter's own accord";
}

TEST(SimMeter, BusProtocolsAnswerThroughTheirHandlerTables)
{
    int broadcasts = 0;
    SimLine mbusLine(Protocol::MBus);
    // The 0x40 handler counts requests to address 0xFF and acknowledges each one; the steps show
    // the line still keeps broadcasts and other addresses unanswered.
    mbusLine.AddMeter().WithHandlers([&](HandlerTables &t) {
        t.mbus[{0x40, -1}] = [&](MeterState &, const mbus::Request &r) -> Reply {
            broadcasts += r.a == 0xFF;
            return Bytes{mbus::kAck};
        };
        t.mbus[{0x53, 0x51}] = [](MeterState &s, const mbus::Request &r) -> Reply {
            s.writes.last[0x51] = r.data;
            return Bytes{mbus::kAck};
        };
    });
    mbusLine.Start();
    Client mbusClient(mbusLine.SlavePath());
    // Each short frame's checksum is control plus address: 40 + 01 = 41, so 40 is wrong. The long
    // frame sums 73 + 01 + 51 + 01 + 02 = C8, and the 0x53 handler catches it with the FCB bit
    // set.
    const Step mbusSteps[] = {
        {"short frame to the primary address", "10 40 01 41 16", "E5"},
        {"to another address", "10 40 02 42 16", ""},
        {"broadcast: carried out, not answered", "10 40 FF 3F 16", ""},
        {"bad checksum", "10 40 01 40 16", ""},
        {"long frame, FCB set", "68 05 05 68 73 01 51 01 02 C8 16", "E5"},
    };
    Converse(mbusClient, mbusSteps);
    mbusLine.WithState([&](MeterState &) { EXPECT_EQ(broadcasts, 1); });   // read under the line's lock
    EXPECT_EQ(mbusLine.State().writes.last.at(0x51), Hex("01 02"));

    SimLine modbusLine(Protocol::Modbus);
    modbusLine.AddMeter().WithHandlers([](HandlerTables &t) {
        t.modbus.clear();   // the meter's own register blocks left out
        // Any read in this block gets a byte count of 2 and 0x1234, whichever registers were asked
        // for.
        t.modbus.push_back({0x03, 0x0000, 0x12, [](MeterState &s, const modbus::Request &r) -> Reply {
                                const std::uint8_t data[] = {0x02, 0x12, 0x34};
                                return modbus::Frame(s.address, r.function, data);
                            }});
    });
    modbusLine.Start();
    Client modbusClient(modbusLine.SlavePath());
    // These requests carry their CRC16. Function 0x41 gets exception 1 because the cleared table
    // holds only the 0x03 block.
    const Step modbusSteps[] = {
        {"register block", "01 03 00 00 00 01 84 0A", "01 03 02 12 34 B5 33"},
        {"register outside every block", "01 03 01 00 00 01 85 F6", "01 83 02 C0 F1"},
        {"another slave", "02 03 00 00 00 01 84 39", ""},
        {"unknown function, cut by the silence after it", "01 41 00 00 00 01 FC 05", "01 C1 01 B0 50"},
    };
    Converse(modbusClient, modbusSteps);
}

TEST(SimAdapter, AnswersItsCommandsAndPassesOnItsAddress)
{
    SimLine line;
    AdapterState a;
    a.address = 7;
    // The adapter answers at its address 7 and at 0xFE, and frames sent to 7 for the meter come
    // back from it carrying address 7.
    SimAdapter &adapter = line.AddAdapter(a);
    line.AddMeterBehind(adapter, Meter(Family::Mc, 0x901));
    line.Start();
    Client client(line.SlavePath());
    // The address write at 0xFE changes it to 9 and silences 7, so the later steps use 9.
    const Step steps[] = {
        {"information", "5A 07 05 61 BE",
         "5A 07 18 E1 01 02 03 04 05 06 07 08 00 00 00 00 00 00 00 00 BC 61 4E 4D"},
        {"address at 0xFE", "5A FE 05 65 DC", "5A FE 06 E5 07 BC"},
        {"meter behind the adapter", "5A 07 05 01 DB",
         "5A 07 28 81 10 10 01 02 09 01 56 31 12 34 56 78 69 70 04 15 01 05 15 03 20 24 10 30 00 "
         "25 10 00 00 00 01 23 45 06 00 B4"},
        {"address 0 reaches nobody", "5A 00 05 01 A1", ""},
        {"line settings", "5A 07 05 67 63", "5A 07 09 E7 05 08 00 01 54"},
        {"new address at 0xFE", "5A FE 06 66 09 D9", "5A FE 06 E6 00 6A"},
        {"the old address reaches nobody", "5A 07 05 67 63", ""},
        {"line settings written at the new address", "5A 09 09 68 04 07 01 02 79", "5A 09 06 E8 00 41"},
        {"and read back", "5A 09 05 67 97", "5A 09 09 E7 04 07 01 02 DD"},
        {"the address read at 0xFE", "5A FE 05 65 DC", "5A FE 06 E5 09 A3"},
    };
    Converse(client, steps);
}

namespace {

// Unlike its neighbours, this test sits in an anonymous namespace, which gives its registration
// internal linkage.
TEST(SimMeter, FactoryCommandsFromTheMetersSide)
{
    SimLine line;
    MeterState m = Meter(Family::Mc, 0x901);
    // 10250 litres is 0x280A, the value the flow-test stop answer ends with.
    m.factory.pouredLitres = 10250;
    m.factory.calibrationResult = 8;
    line.AddMeter(m);
    line.Start();
    Client client(line.SlavePath());
    const Step steps[] = {
        {"password read with another service code: 13", "5A 00 07 4F 12 34 4A", "5A 00 06 CF 0D 80"},
        {"password read", "5A 00 07 4F A5 C3 D1", "5A 00 07 CF 21 B3 5F"},
        {"display test in the older layout", "5A 06 22 03 00 85", "5A 00 06 A2 00 AE"},
        {"its sum spoiled: 1", "5A 06 22 03 00 86", "5A 00 06 A2 01 F0"},
        {"short identity for a meter with a board number: 3", "5A 00 0D 29 12 34 56 78 04 43 0C 20 27",
         "5A 00 06 A9 03 6F"},
        {"flow test start: a status", "5A 00 06 3A 11 D8", "5A 00 06 BA 00 34"},
        {"flow test stop: the volume poured", "5A 00 06 3A 02 A7", "5A 00 0A BA 02 00 00 28 0A 09"},
        {"high calibration point failed", "5A 00 08 3F 02 1B 58 75", "5A 00 06 BF 88 85"},
    };
    Converse(client, steps);
    // The display test in the older layout stored its pattern byte 03, and the stop step ended the
    // flow test.
    EXPECT_EQ(line.State().factory.displayPattern, 3);
    EXPECT_FALSE(line.State().factory.flowTestRunning);
}

TEST(SimMeter, MeasuredValuesEndWithTheLastFieldOfTheFirmware)
{
    // Calls the 0x04 handler directly, with no line. An answer whose last data byte sits at index
    // last is last + 1 bytes long, plus 1 for the checksum.
    const struct {
        Family family;
        std::uint16_t fw;
        std::size_t last;   // the answer's last data byte, counted from the start byte
    } cases[] = {
        {Family::Mc, 0x503, 29}, {Family::Mc, 0x504, 32}, {Family::Mc, 0x517, 36}, {Family::Mc, 0x518, 56},
        {Family::Mc, 0x904, 69}, {Family::Mc, 0x1103, 69}, {Family::Mc, 0x1104, 72}, {Family::Mc, 0x1600, 72},
        {Family::Us, 0x199, 69}, {Family::Us, 0x200, 70},
    };
    const HandlerTables tables = HandlerTables::Default();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fw);
        MeterState m = Meter(c.family, c.fw);
        pvyr::Request rmv;
        rmv.command = 0x04;
        // at() throws if the default table lacks 0x04, so a missing handler fails the test instead
        // of inserting an entry.
        const Reply answer = tables.pvyr.at(0x04).handle(m, rmv);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->size(), c.last + 2);   // and the checksum
    }
}

} // namespace

TEST(SimLine, GarbleTurnsOnlyCollisionsIntoAFewBytes)
{
    SimLine line(Protocol::MBus);
    line.AddMeter().WithState([](MeterState &s) { s.address = 5; });
    line.AddMeter().WithState([](MeterState &s) { s.address = 9; });
    line.AddMeter().WithState([](MeterState &s) { s.address = 9; });
    // The Garble rule is added without a count, so it stays in force for every answer.
    line.Faults().Add({Fault::Garble});
    line.Start();
    Client client(line.SlavePath());
    // Address 5 has one answerer, so Garble leaves its acknowledgement unchanged.
    EXPECT_EQ(HexText(client.Ask("10 40 05 45 16", 1)), "E5") << "one meter: untouched";
    // Two meters share address 9 and both answer, and after garbling between 2 and 9 bytes arrive
    // within a 300 ms quiet window.
    const Bytes garbled = client.Ask("10 7B 09 84 16", 9, 300);
    EXPECT_GE(garbled.size(), 2u);
    EXPECT_LE(garbled.size(), 9u);
}

TEST(SimLine, PacedAnswersTakeTheLinesTime)
{
    SimLine line(Protocol::MBus);
    line.AddMeter();
    // Pacing holds each byte for its time on the line at 2400 baud.
    line.SetPaceBaud(2400);
    line.Start();
    Client client(line.SlavePath());
    const auto sent = Clock::now();
    EXPECT_EQ(HexText(client.Ask("10 40 01 41 16", 1)), "E5");
    // 6 bytes of 11 bits at 2400 Bd: 27.5 ms.
    EXPECT_GE(Clock::now() - sent, 27ms);
}

TEST(SimLine, ModemAnswersCommandsAndPassesFramesWhileConnected)
{
    SimLine line;
    line.AddMeter();
    // With a modem the line starts in command mode: AT lines get text answers, and frames reach
    // nobody until a dial connects.
    line.UseModem();
    line.Start();
    Client client(line.SlavePath());
    const auto text = [&](const std::string &request, std::size_t length) {
        client.Write(Bytes(request.begin(), request.end()));
        const Bytes got = client.Read(length);
        return std::string(got.begin(), got.end());
    };
    EXPECT_EQ(text("AT\r", 6), "\r\nOK\r\n");
    EXPECT_EQ(text("AT+CREG?\r", 20), "\r\n+CREG: 0,1\r\n\r\nOK\r\n");
    client.Write(Hex("5A 00 05 01 A1"));
    EXPECT_TRUE(client.Read(1, 800).empty()) << "in command mode a frame is no command line";
    EXPECT_EQ(text("ATD+70000000000\r", 16), "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(client.Ask("5A 00 05 01 A1", 40).size(), 40u) << "connected: the meter answers";
    // +++ returns the modem to command mode, after which AT is answered again.
    EXPECT_EQ(text("+++", 6), "\r\nOK\r\n");
    EXPECT_EQ(text("AT\r", 6), "\r\nOK\r\n");
}
