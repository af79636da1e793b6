// While a FullDisk lives, a write that takes any file past `bytes` fails as on a full disk (the
// process's file-size limit, its signal ignored); unlike a read-only folder it stops root too.
#pragma once
#include <sys/resource.h>

namespace testsupport {

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace testsupport
