// The machine's serial ports: ttys under /sys/class/tty that belong to a device, without the
// legacy 8250 ports that answer for no hardware (port type 0). Names sort as text ignoring
// letter case, so COM10 comes before COM2 and ttyS10 before ttyS2.
#pragma once
#include <string>
#include <vector>

namespace portlist {

// sysfsRoot: the tty class directory; tests give a tree of their own.
std::vector<std::string> ListSerialPorts(const std::string &sysfsRoot = "/sys/class/tty");

// The order the list uses: case-insensitive text order; names that differ only in case in plain
// byte order, so the order never depends on how the names were found.
bool PortNameLess(const std::string &a, const std::string &b);

} // namespace portlist
