/*
 * Strips the device prefix and refuses an empty name as not found. A backslash, a NUL or any
 * '/'-separated ".." component is refused as an invalid name. It then keeps an absolute path as it
 * is or places the name under /dev/.
 */
#include "PortPath.h"

namespace comm {

PortPath PortPathFromName(const std::string &name)
{
    static const std::string devicePrefix = "\\\\.\\";
    std::string rest = name.rfind(devicePrefix, 0) == 0 ? name.substr(devicePrefix.size()) : name;
    if (rest.empty())
        return {{}, ERROR_FILE_NOT_FOUND};
    if (rest.find('\\') != std::string::npos || rest.find('\0') != std::string::npos)
        return {{}, ERROR_INVALID_NAME};
    std::size_t start = 0;
    // start can reach one past the last '/', so the final component, even an empty one, is
    // checked: "a/.." is refused.
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (rest.compare(start, end - start, "..") == 0)
            return {{}, ERROR_INVALID_NAME};
        start = end + 1;
    }
    if (rest.front() == '/')
        return {rest, ERROR_SUCCESS};
    return {"/dev/" + rest, ERROR_SUCCESS};
}

} // namespace comm
