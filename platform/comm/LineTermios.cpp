/*
 * Converts a device control block into raw termios settings plus the modem-line levels termios
 * cannot hold, and converts termios back into a control block. One table pairs each standard rate
 * with its termios constant and serves both directions; a rate outside it is flagged for the
 * termios2 path. The returned LineTermios carries the DTR and RTS levels and whether RTS follows
 * the handshake, which the caller applies after tcsetattr.
 */
#include "LineTermios.h"

#include <array>
#include <utility>

namespace comm {

namespace {
// Thirty standard rates; a lookup miss yields B0 one way and 0 the other, and neither value occurs
// in the table.
const std::array<std::pair<DWORD, speed_t>, 30> speeds{{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};
}

speed_t StandardSpeed(DWORD baud)
{
    for (const auto &[rate, code] : speeds)
        if (rate == baud)
            return code;
    return B0;
}

DWORD SpeedBaud(speed_t speed)
{
    for (const auto &[rate, code] : speeds)
        if (code == speed)
            return rate;
    return 0;
}

LineTermios TermiosFromDcb(const DCB &dcb)
{
    LineTermios line;
    termios &t = line.tio;
    // No IGNPAR: it would drop bytes with framing errors even when parity is not checked.
    t.c_iflag = IGNBRK;
    if (dcb.Flags & fParity)
        t.c_iflag |= INPCK;
    if (dcb.Flags & fOutX)
        t.c_iflag |= IXON;
    if (dcb.Flags & fInX)
        t.c_iflag |= IXOFF;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = CREAD | CLOCAL;
    switch (dcb.ByteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    switch (dcb.Parity) {
    // With CMSPAR the parity bit is fixed: PARODD makes it 1 (mark), and its absence makes it 0
    // (space).
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (dcb.StopBits == ONE5STOPBITS || dcb.StopBits == TWOSTOPBITS)
        t.c_cflag |= CSTOPB;
    const DWORD rts = dcb.Flags & fRtsControlMask;
    line.rtsHandshake = rts == RTS_CONTROL_HANDSHAKE;
    // CRTSCTS covers both directions at once, so either CTS output flow or RTS handshake turns
    // both on.
    if ((dcb.Flags & fOutxCtsFlow) || line.rtsHandshake)
        t.c_cflag |= CRTSCTS;
    line.rtsOn = rts == RTS_CONTROL_ENABLE || rts == RTS_CONTROL_HANDSHAKE;
    const DWORD dtr = dcb.Flags & fDtrControlMask;
    line.dtrOn = dtr == DTR_CONTROL_ENABLE || dtr == DTR_CONTROL_HANDSHAKE;
    t.c_cc[VMIN] = 1;   // with O_NONBLOCK: "no data" is EAGAIN, so a read of 0 means hang-up
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    speed_t speed = StandardSpeed(dcb.BaudRate);
    // Example: 250000 is not in the table, so customSpeed is set and the tty is first set to
    // 38400, before the exact rate goes through termios2.
    line.customSpeed = speed == B0;
    if (line.customSpeed)
        speed = B38400;   // placeholder until the custom rate is set
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return line;
}

DCB DcbFromTermios(const termios &tio)
{
    DCB dcb;
    dcb.DCBlength = sizeof(DCB);
    // A custom rate set through termios2 has no constant in the table, so BaudRate comes out 0
    // here and the caller must read the rate another way.
    dcb.BaudRate = SpeedBaud(cfgetospeed(&tio));
    dcb.Flags = fBinary;
    if (tio.c_iflag & INPCK)
        dcb.Flags |= fParity;
    if (tio.c_iflag & IXON)
        dcb.Flags |= fOutX;
    if (tio.c_iflag & IXOFF)
        dcb.Flags |= fInX;
    if (tio.c_cflag & CRTSCTS)
        dcb.Flags |= fOutxCtsFlow | RTS_CONTROL_HANDSHAKE;
    switch (tio.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
    }
    if (!(tio.c_cflag & PARENB))
        dcb.Parity = NOPARITY;
    else if (tio.c_cflag & CMSPAR)
        dcb.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        dcb.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    dcb.StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return dcb;
}

} // namespace comm
