/*
 * Reads the tty's termios2 settings, switches both directions to an arbitrary rate through BOTHER,
 * and reads the output rate back; failures come back as an errno value or as 0.
 */
#include "CustomBaud.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace comm {

int SetCustomBaud(int fd, unsigned baud)
{
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    // Clears the output speed bits and the input speed bits above IBSHIFT, so BOTHER selects
    // c_ispeed and c_ospeed instead of a leftover constant.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    if (ioctl(fd, TCSETS2, &t) != 0)
        return errno;
    return 0;
}

unsigned GetBaud(int fd)
{
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}

} // namespace comm
