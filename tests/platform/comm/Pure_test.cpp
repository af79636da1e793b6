// The parts of the serial calls that need no device: names, control block, read time-outs, error
// texts.
#include "Comm.h"
#include "CommErrors.h"
#include "LineTermios.h"
#include "PortPath.h"
#include "ReadTimeouts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

using namespace comm;

namespace {

TEST(PortPath, NamesMapToDevicePaths)
{
    struct Case {
        const char *name;
        const char *path;
        DWORD error;
    } cases[] = {
        {"\\\\.\\ttyUSB0", "/dev/ttyUSB0", 0},
        {"\\\\.\\COM3", "/dev/COM3", 0},
        {"\\\\.\\/dev/pts/3", "/dev/pts/3", 0},
        {"\\\\.\\serial/by-id/usb-x", "/dev/serial/by-id/usb-x", 0},
        {"/dev/ttyS0", "/dev/ttyS0", 0},
        {"\\\\.\\", "", ERROR_FILE_NOT_FOUND},
        {"\\\\.\\..", "", ERROR_INVALID_NAME},
        {"\\\\.\\../etc/passwd", "", ERROR_INVALID_NAME},
        {"\\\\.\\/dev/../etc/passwd", "", ERROR_INVALID_NAME},
        {"\\\\.\\pts/..", "", ERROR_INVALID_NAME},
        {"\\\\.\\a\\b", "", ERROR_INVALID_NAME},
        {"\\\\.\\..hidden", "/dev/..hidden", 0},
    };
    for (const Case &c : cases) {
        const PortPath p = PortPathFromName(c.name);
        EXPECT_EQ(p.path, c.path) << c.name;
        EXPECT_EQ(p.error, c.error) << c.name;
    }
}

// fBinary is always set on top of the given flags, and the usual XON and XOFF codes 17 and 19 are
// filled in so the termios start and stop characters can be checked.
DCB Block(DWORD baud, BYTE size, BYTE parity, BYTE stop, DWORD flags)
{
    DCB dcb;
    dcb.BaudRate = baud;
    dcb.ByteSize = size;
    dcb.Parity = parity;
    dcb.StopBits = stop;
    dcb.Flags = fBinary | flags;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    return dcb;
}

// Each row names cflag and iflag bits that must be set and bits that must be clear. Odd parity
// sets PARODD, mark sets PARODD with CMSPAR, space sets CMSPAR without PARODD, and INPCK comes
// only with fParity. ONE5STOPBITS maps to CSTOPB; CTS flow or RTS handshake give CRTSCTS; fOutX
// and fInX give IXON and IXOFF. 250000 has no speed constant, so termios holds B38400 and
// customSpeed marks it.
TEST(LineTermios, ControlBlockToTermios)
{
    struct Case {
        DCB dcb;
        tcflag_t cflagSet;     // must be set
        tcflag_t cflagClear;   // must be clear
        tcflag_t iflagSet;
        tcflag_t iflagClear;
        speed_t speed;
        bool custom;
    } cases[] = {
        {Block(9600, 8, NOPARITY, ONESTOPBIT, 0), CS8 | CREAD | CLOCAL, PARENB | CSTOPB | CRTSCTS, 0,
         IXON | IXOFF | INPCK | IGNPAR, B9600, false},
        {Block(115200, 7, EVENPARITY, TWOSTOPBITS, 0), CS7 | PARENB | CSTOPB, PARODD | CMSPAR, 0, 0, B115200,
         false},
        {Block(1200, 8, ODDPARITY, ONESTOPBIT, fParity), PARENB | PARODD, CMSPAR, INPCK, 0, B1200, false},
        {Block(19200, 8, MARKPARITY, ONESTOPBIT, 0), PARENB | PARODD | CMSPAR, 0, 0, 0, B19200, false},
        {Block(19200, 8, SPACEPARITY, ONESTOPBIT, 0), PARENB | CMSPAR, PARODD, 0, 0, B19200, false},
        {Block(110, 5, NOPARITY, ONE5STOPBITS, 0), CS5 | CSTOPB, 0, 0, 0, B110, false},
        {Block(300, 6, NOPARITY, ONESTOPBIT, fOutxCtsFlow), CS6 | CRTSCTS, 0, 0, 0, B300, false},
        {Block(57600, 8, NOPARITY, ONESTOPBIT, RTS_CONTROL_HANDSHAKE), CRTSCTS, 0, 0, 0, B57600, false},
        {Block(38400, 8, NOPARITY, ONESTOPBIT, fOutX | fInX), 0, CRTSCTS, IXON | IXOFF, 0, B38400, false},
        {Block(250000, 8, NOPARITY, ONESTOPBIT, 0), CS8, 0, 0, 0, B38400, true},
    };
    for (const Case &c : cases) {
        const LineTermios line = TermiosFromDcb(c.dcb);
        SCOPED_TRACE(testing::Message() << "baud " << c.dcb.BaudRate << " parity " << int(c.dcb.Parity));
        EXPECT_EQ(line.tio.c_cflag & c.cflagSet, c.cflagSet);
        EXPECT_EQ(line.tio.c_cflag & c.cflagClear, 0u);
        EXPECT_EQ(line.tio.c_iflag & c.iflagSet, c.iflagSet);
        EXPECT_EQ(line.tio.c_iflag & c.iflagClear, 0u);
        EXPECT_EQ(cfgetospeed(&line.tio), c.speed);
        EXPECT_EQ(line.customSpeed, c.custom);
        // Always raw: no echo, no line editing, no output processing.
        EXPECT_EQ(line.tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(line.tio.c_oflag & OPOST, 0u);
        // The XON and XOFF codes from Block land in VSTART and VSTOP.
        EXPECT_EQ(line.tio.c_cc[VSTART], 17);
        EXPECT_EQ(line.tio.c_cc[VSTOP], 19);
    }
}

// DTR and RTS are on for the enable and handshake modes and off only when disabled.
TEST(LineTermios, ControlLinesFollowTheirControlModes)
{
    struct Case {
        DWORD flags;
        bool dtr, rts;
    } cases[] = {
        {DTR_CONTROL_DISABLE | RTS_CONTROL_DISABLE, false, false},
        {DTR_CONTROL_ENABLE | RTS_CONTROL_DISABLE, true, false},
        {DTR_CONTROL_DISABLE | RTS_CONTROL_ENABLE, false, true},
        {DTR_CONTROL_HANDSHAKE | RTS_CONTROL_HANDSHAKE, true, true},
    };
    for (const Case &c : cases) {
        const LineTermios line = TermiosFromDcb(Block(9600, 8, NOPARITY, ONESTOPBIT, c.flags));
        EXPECT_EQ(line.dtrOn, c.dtr) << c.flags;
        EXPECT_EQ(line.rtsOn, c.rts) << c.flags;
    }
}

TEST(LineTermios, TermiosBackToControlBlock)
{
    // Converting to termios and back at 4800, 7 bits, two stop bits and fOutX must keep every one
    // of the five parities, mark and space included.
    for (BYTE parity : {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY}) {
        const DCB in = Block(4800, 7, parity, TWOSTOPBITS, fOutX);
        const DCB out = DcbFromTermios(TermiosFromDcb(in).tio);
        EXPECT_EQ(out.BaudRate, 4800u);
        EXPECT_EQ(out.ByteSize, 7);
        EXPECT_EQ(out.Parity, parity);
        EXPECT_EQ(out.StopBits, TWOSTOPBITS);
        EXPECT_TRUE(out.Flags & fOutX);
    }
}

// Fills the three read time-outs in the order interval, multiplier, constant.
COMMTIMEOUTS Reading(DWORD interval, DWORD multiplier, DWORD constant)
{
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    return t;
}

constexpr DWORD Max = MAXDWORD;
using Ms = std::chrono::milliseconds;

// NextReadStep takes the time-outs and the read so far, and answers Complete, TimeUp or Wait with
// a duration, where none means no limit. Worked rows: 10 × 5 + 100 gives 150 ms, so at 149 ms 1
// remains; an interval of 50 with the latest byte at 980 leaves 30 at 1000. With a constant of
// MAXDWORD first-byte mode no longer applies, so the total is 10 × Max + Max = 11 × Max. Reaching
// the deadline or a quiet gap equal to the interval counts as TimeUp.
TEST(ReadTimeouts, EachModeSaysWhenTheReadIsDoneAndHowLongItMayWait)
{
    constexpr long long none = -1;   // no limit on the wait
    struct Case {
        const char *name;
        COMMTIMEOUTS t;
        DWORD wanted, got;
        long long elapsed, latestByte;   // ms since the read began
        ReadEnd end;
        long long waitMs;   // with Wait
    } cases[] = {
        {"immediate, nothing there", Reading(Max, 0, 0), 10, 0, 0, 0, ReadEnd::Complete, 0},
        {"immediate, some there", Reading(Max, 0, 0), 10, 3, 0, 0, ReadEnd::Complete, 0},
        {"all bytes there", Reading(0, 0, 0), 4, 4, 0, 0, ReadEnd::Complete, 0},
        {"nothing asked for", Reading(0, 0, 100), 0, 0, 0, 0, ReadEnd::Complete, 0},
        {"no limits: waits for all", Reading(0, 0, 0), 4, 2, 60000, 10, ReadEnd::Wait, none},

        {"first byte: none yet", Reading(Max, Max, 200), 10, 0, 0, 0, ReadEnd::Wait, 200},
        {"first byte: time left", Reading(Max, Max, 200), 10, 0, 150, 0, ReadEnd::Wait, 50},
        {"first byte: none in time", Reading(Max, Max, 200), 10, 0, 200, 0, ReadEnd::TimeUp, 0},
        {"first byte: one came", Reading(Max, Max, 200), 10, 1, 50, 50, ReadEnd::Complete, 0},
        {"first byte needs a constant below MAXDWORD", Reading(Max, Max, Max), 10, 1, 0, 0, ReadEnd::Wait,
         11ll * Max},

        {"total: multiplier x count + constant", Reading(0, 10, 100), 5, 0, 0, 0, ReadEnd::Wait, 150},
        {"total: time left", Reading(0, 10, 100), 5, 2, 149, 20, ReadEnd::Wait, 1},
        {"total: deadline passed", Reading(0, 10, 100), 5, 2, 150, 20, ReadEnd::TimeUp, 0},
        {"total with a MAXDWORD interval", Reading(Max, 0, 100), 5, 2, 90, 10, ReadEnd::Wait, 10},
        {"total: largest constant", Reading(0, 0, Max), 5, 0, 0, 0, ReadEnd::Wait, Max},
        {"total beyond the clock: no limit", Reading(0, Max, 0), Max, 0, 0, 0, ReadEnd::Wait, none},

        {"interval: no clock before the first byte", Reading(50, 0, 0), 5, 0, 60000, 0, ReadEnd::Wait, none},
        {"interval: from the latest byte", Reading(50, 0, 0), 5, 1, 1000, 980, ReadEnd::Wait, 30},
        {"interval: quiet too long", Reading(50, 0, 0), 5, 1, 1030, 980, ReadEnd::TimeUp, 0},
        {"interval: long read, bytes still coming", Reading(50, 0, 0), 5, 3, 5000, 4990, ReadEnd::Wait, 40},

        {"both: deadline nearer", Reading(50, 0, 300), 5, 2, 280, 270, ReadEnd::Wait, 20},
        {"both: interval nearer", Reading(50, 0, 300), 5, 2, 100, 90, ReadEnd::Wait, 40},
        {"both: deadline while bytes come", Reading(50, 0, 300), 5, 2, 300, 299, ReadEnd::TimeUp, 0},
        {"both: interval before the deadline", Reading(50, 0, 300), 5, 2, 150, 100, ReadEnd::TimeUp, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadSoFar read;
        read.wanted = c.wanted;
        read.got = c.got;
        read.elapsed = Ms(c.elapsed);
        read.latestByte = Ms(c.latestByte);
        const ReadStep step = NextReadStep(c.t, read);
        EXPECT_EQ(step.end, c.end);
        // Only a Wait step carries a wait worth checking, so other ends skip that comparison.
        if (c.end != ReadEnd::Wait)
            continue;
        using Wait = std::optional<ReadClock::duration>;
        EXPECT_EQ(step.wait, c.waitMs == none ? Wait() : Wait(Ms(c.waitMs)));
    }
}

// Follows the rule as a reading loop does, with bytes arriving at the given times (ms since the
// read began): takes what has come, then waits for the next byte or the end of the allowed wait.
struct Walked {
    DWORD got;
    long long endedMs;
    ReadEnd end;   // Wait: the read would wait for ever
};

// Simulated time: each step counts the arrivals due by now, up to wanted and in list order, and
// moves latestByte to now only if one came. Time then jumps to the next arrival or the end of the
// allowed wait, whichever is sooner; with neither, the read would block for ever and Wait is
// returned.
Walked WalkRead(const COMMTIMEOUTS &t, DWORD wanted, const std::vector<long long> &arrivals)
{
    ReadSoFar read;
    read.wanted = wanted;
    std::size_t next = 0;
    ReadClock::duration now{};
    for (;;) {
        bool took = false;
        for (; next < arrivals.size() && Ms(arrivals[next]) <= now && read.got < wanted; ++next, took = true)
            ++read.got;
        read.elapsed = now;
        if (took)
            read.latestByte = now;
        const ReadStep step = NextReadStep(t, read);
        const auto ended = std::chrono::duration_cast<Ms>(now).count();
        if (step.end != ReadEnd::Wait)
            return {read.got, ended, step.end};
        std::optional<ReadClock::duration> until;
        if (step.wait)
            until = now + *step.wait;
        // A byte due exactly when the wait ends goes to the else branch, but the next step still
        // counts it before asking NextReadStep; max keeps time from going back.
        if (next < arrivals.size() && (!until || Ms(arrivals[next]) < *until))
            now = std::max<ReadClock::duration>(now, Ms(arrivals[next]));
        else if (until)
            now = *until;
        else
            return {read.got, ended, ReadEnd::Wait};
    }
}

// Every(0, 60, 20) gives 0, 60, 120 and so on up to 1140.
std::vector<long long> Every(long long first, long long gap, int count)
{
    std::vector<long long> times;
    for (int i = 0; i < count; ++i)
        times.push_back(first + i * gap);
    return times;
}

// Worked rows: a steady trickle ends 100 ms after the last byte at 1140, so 1240 ms with all 20.
// With a 500 ms total the bytes at 0 to 480 give 9. With 10 × 5 + 100 = 150 ms and bytes every 40
// ms, 4 come in time. An immediate read takes both bytes at 0 and not the one at 50. Too few bytes
// with no limits leave the read waiting.
TEST(ReadTimeouts, AReadFollowsItsBytesAndNeverPassesItsDeadline)
{
    struct Case {
        const char *name;
        COMMTIMEOUTS t;
        DWORD wanted;
        std::vector<long long> arrivals;
        Walked expected;
    } cases[] = {
        // Twenty bytes 60 ms apart take far longer than the 100 ms interval, and all arrive.
        {"interval, steady trickle", Reading(100, 0, 0), 50, Every(0, 60, 20), {20, 1240, ReadEnd::TimeUp}},
        {"interval, late first byte", Reading(100, 0, 0), 50, {5000, 5050}, {2, 5150, ReadEnd::TimeUp}},
        {"interval and total, trickle", Reading(100, 0, 500), 50, Every(0, 60, 20), {9, 500, ReadEnd::TimeUp}},
        {"total, all in time", Reading(0, 10, 100), 5, Every(0, 10, 5), {5, 40, ReadEnd::Complete}},
        {"total, too slow", Reading(0, 10, 100), 5, Every(0, 40, 5), {4, 150, ReadEnd::TimeUp}},
        {"first byte", Reading(Max, Max, 200), 10, {120, 130}, {1, 120, ReadEnd::Complete}},
        {"first byte, none", Reading(Max, Max, 200), 10, {}, {0, 200, ReadEnd::TimeUp}},
        {"immediate", Reading(Max, 0, 0), 10, {0, 0, 50}, {2, 0, ReadEnd::Complete}},
        {"no limits, all", Reading(0, 0, 0), 3, {0, 5000, 90000}, {3, 90000, ReadEnd::Complete}},
        {"no limits, too few", Reading(0, 0, 0), 5, {0, 10}, {2, 10, ReadEnd::Wait}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Walked walked = WalkRead(c.t, c.wanted, c.arrivals);
        EXPECT_EQ(walked.got, c.expected.got);
        EXPECT_EQ(walked.endedMs, c.expected.endedMs);
        EXPECT_EQ(walked.end, c.expected.end);
    }
}

// EBUSY maps to access denied like EACCES, and an errno with no mapping of its own, such as EDOM,
// becomes a general failure. Known codes get their fixed English texts and an unknown code an
// empty string.
TEST(CommErrors, ErrnoAndTexts)
{
    struct Case {
        int error;
        DWORD code;
    } cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED}, {EBUSY, ERROR_ACCESS_DENIED},
        {ENOTTY, ERROR_NOT_SUPPORTED},  {EINVAL, ERROR_INVALID_PARAMETER}, {EIO, ERROR_IO_DEVICE},
        {EBADF, ERROR_INVALID_HANDLE},  {EDOM, ERROR_GEN_FAILURE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorFromErrno(c.error), c.code) << c.error;
    EXPECT_EQ(SystemErrorText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.");
    EXPECT_EQ(SystemErrorText(ERROR_ACCESS_DENIED), "Access is denied.");
    EXPECT_EQ(SystemErrorText(ERROR_DEVICE_NOT_CONNECTED), "The device is not connected.");
    EXPECT_EQ(SystemErrorText(123456), "");
}

TEST(CommErrors, LastErrorIsPerThread)
{
    // A new thread starts with 0 and does not see this thread's 77, which stays unchanged after
    // the join.
    SetLastError(77);
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 77u);
}

} // namespace
