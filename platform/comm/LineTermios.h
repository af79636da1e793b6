// The device control block as termios settings, kept apart from any device so that each case
// can be checked on its own. The line is always raw (bytes pass untouched).
// What termios has no counterpart for is left out: DSR output flow, DTR handshake, DSR
// sensitivity, RTS toggle, continue-on-XOFF; 1.5 stop bits become 2.
#pragma once
#include "Comm.h"

#include <termios.h>

namespace comm {

// The termios speed constant for a standard rate, or B0 when the rate needs a custom setting.
speed_t StandardSpeed(DWORD baud);
// Bits per second of a termios speed constant; 0 for an unknown one.
DWORD SpeedBaud(speed_t speed);

struct LineTermios {
    termios tio{};
    bool customSpeed = false;   // BaudRate is not a standard rate: set it through termios2
    bool dtrOn = false;         // DTR level the control block asks for
    bool rtsOn = false;         // RTS level the control block asks for (not under handshake)
    bool rtsHandshake = false;
};

// Raw-mode termios for the control block.
LineTermios TermiosFromDcb(const DCB &dcb);
// The control block that describes what a tty is set to (used for a port just opened).
DCB DcbFromTermios(const termios &tio);

} // namespace comm
