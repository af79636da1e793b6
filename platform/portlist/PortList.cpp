#include "PortList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace portlist {

namespace fs = std::filesystem;

namespace {

bool ReportsNoHardware(const fs::path &tty)
{
    std::ifstream in(tty / "type");
    long type = -1;
    return in >> type && type == 0;
}

} // namespace

bool PortNameLess(const std::string &a, const std::string &b)
{
    const bool less = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) < std::tolower(y);
        });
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
    std::error_code ec;
    fs::directory_iterator it(sysfsRoot, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path tty = it->path();
        std::error_code linkError;
        if (!fs::exists(tty / "device", linkError) || ReportsNoHardware(tty))
            continue;
        names.push_back(tty.filename().string());
    }
    std::sort(names.begin(), names.end(), PortNameLess);
    return names;
}

} // namespace portlist
