// Errno values as the Windows error codes the serial component reports.
#pragma once
#include "Comm.h"

namespace comm {

DWORD ErrorFromErrno(int error);

} // namespace comm
