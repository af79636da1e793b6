// The parts of the serial calls that need no device: names, control block, error texts.
#include "Comm.h"
#include "CommErrors.h"
#include "LineTermios.h"
#include "PortPath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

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
        EXPECT_EQ(line.tio.c_cc[VSTART], 17);
        EXPECT_EQ(line.tio.c_cc[VSTOP], 19);
    }
}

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
    SetLastError(77);
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 77u);
}

} // namespace
