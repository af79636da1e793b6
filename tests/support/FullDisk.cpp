/*
 * Lowers the process's soft file-size limit for the object's lifetime and ignores SIGXFSZ, so
 * oversized writes fail instead of ending the process; the destructor restores both.
 */
#include "FullDisk.h"

#include <gtest/gtest.h>

#include <csignal>

namespace testsupport {

FullDisk::FullDisk(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FullDisk::~FullDisk()
{
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

} // namespace testsupport
