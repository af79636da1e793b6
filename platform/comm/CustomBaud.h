// A rate that has no termios constant, set through termios2 (BOTHER). Kept in a file of its own:
// the kernel's termios2 header cannot be included next to <termios.h>.
#pragma once

namespace comm {

// Sets input and output speed of the tty to baud bits per second; errno value or 0.
int SetCustomBaud(int fd, unsigned baud);
// The output speed the tty runs at, including custom rates; 0 when it cannot be read.
unsigned GetBaud(int fd);

} // namespace comm
