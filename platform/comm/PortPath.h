// Which device a port name opens: "\\.\" + name is /dev/<name>, a name beginning with '/' is a
// path (pseudo-terminals, /dev/serial/by-id/...). Names that climb out with ".." are refused
// outright, so a typed name can never reach a file outside what it names.
#pragma once
#include "Comm.h"

#include <string>

namespace comm {

struct PortPath {
    std::string path;     // empty when refused
    DWORD error = 0;      // ERROR_INVALID_NAME or ERROR_FILE_NOT_FOUND when refused
};

PortPath PortPathFromName(const std::string &name);

} // namespace comm
