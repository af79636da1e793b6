/*
 * Lists serial ports by reading the tty class directory. Each entry that has a device entry and
 * does not report port type 0 is kept. The names are then sorted with PortNameLess, since
 * directory order is not fixed. A directory that cannot be opened gives an empty list.
 */
#include "PortList.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portlist {

namespace {

// Plain POSIX calls relative to the directory: the list is made while the program starts, and
// the C++ file-system and stream machinery would cost more than the few system calls it needs.
bool BelongsToDevice(int dirFd, const std::string &name)
{
    struct stat info;
    return fstatat(dirFd, (name + "/device").c_str(), &info, 0) == 0;
}

// Only a type file that parses to the number 0 drops the port; a missing, empty or unparsable file
// keeps it.
bool ReportsNoHardware(int dirFd, const std::string &name)
{
    const int fd = openat(dirFd, (name + "/type").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[32];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    char *end = nullptr;
    const long type = std::strtol(text, &end, 10);
    return end != text && type == 0;
}

} // namespace

bool PortNameLess(const std::string &a, const std::string &b)
{
    const bool less = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) < std::tolower(y);
        });
    // Names equal but for case fail both tests and are ordered by bytes, so "COM1" comes before
    // "com1".
    if (less)
        return true;
    const bool greater = std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) < std::tolower(y);
        });
    return !greater && a < b;
}

std::vector<std::string> ListSerialPorts(const std::string &sysfsRoot)
{
    std::vector<std::string> names;
    // The DIR owns dirFd, so both stay valid until the unique_ptr closes the directory on return.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(sysfsRoot.c_str()), closedir);
    if (!dir)
        return names;
    const int dirFd = dirfd(dir.get());
    while (const dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!BelongsToDevice(dirFd, name) || ReportsNoHardware(dirFd, name))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), PortNameLess);
    return names;
}

} // namespace portlist
