// The outside test data (M-Bus telegrams of other projects), read where it stands: the folder
// "shared/testdata" beside the source tree, or beside one of its parent folders (a worktree).
// The project never copies it; tests skip with a message when it is absent.
#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

// The test-data folder, or nullopt when there is none.
std::optional<QString> TestDataDir();

struct HexFile {
    QString name;                      // path below the test-data folder, without ".hex"
    std::vector<std::uint8_t> bytes;
};
// Every .hex file below folder (relative to the test-data folder), sorted by name; a file that
// is not hex tokens fails the running test.
std::vector<HexFile> HexFilesIn(const QString &folder);

} // namespace testsupport

// Skips the running test when the outside test data is absent.
#define SKIP_WITHOUT_TEST_DATA()                                                                   \
    do {                                                                                           \
        if (!testsupport::TestDataDir())                                                           \
            GTEST_SKIP() << "outside test data (../shared/testdata beside the project) is absent"; \
    } while (0)
