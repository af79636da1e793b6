// Linked into every test program: the tests run without a display, and the leak checker ignores
// what the system's font configuration library keeps for the life of the process.
#include <cstdlib>

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {
const bool offscreen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();
}
