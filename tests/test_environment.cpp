// Linked into every test program: the tests run without a display, the application object is
// TestApp() and exists before the first test, and the leak checker ignores what the system's font
// configuration and message bus libraries keep for the life of the process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {

// Also when only the test list is asked for, which runs without the test environment.
const bool offscreen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

class Application : public testing::Environment {
public:
    void SetUp() override { testsupport::TestApp(); }
};

[[maybe_unused]] testing::Environment *const application =
    testing::AddGlobalTestEnvironment(new Application);

} // namespace
