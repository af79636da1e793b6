/*
 * Checks ListSerialPorts against a fake sysfs class tree that each test builds in a fresh
 * temporary directory, where each tty entry is a directory with an optional device symlink and an
 * optional type file. The expected list shows three rules: entries without a device link are
 * dropped, a port whose type reads 0 is dropped, and the rest are sorted by PortNameLess.
 * PortNameLess is a plain text order that ignores case and does not compare numbers by value.
 */
#include "PortList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so after the call tmpl holds the created
        // directory's name; the ASSERT stops SetUp before root is used.
        char tmpl[] = "/tmp/portlist-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // Every device link made by Tty points at this single directory.
        fs::create_directories(root / "devices" / "dev");
    }
    // Removes the whole tree, links included, so each test starts from an empty directory.
    void TearDown() override { fs::remove_all(root); }
    // A tty entry; withDevice gives it a device link; type is written when not empty.
    void Tty(const std::string &name, bool withDevice, const std::string &type = {})
    {
        const fs::path dir = root / "tty" / name;
        fs::create_directories(dir);
        if (withDevice)
            fs::create_directory_symlink(root / "devices" / "dev", dir / "device");
        if (!type.empty())
            std::ofstream(dir / "type") << type << "\n";
    }
    // Lists the fake tty directory instead of the system's.
    std::vector<std::string> List() { return portlist::ListSerialPorts((root / "tty").string()); }
    fs::path root;
};

TEST_F(FakeSysfs, ListsDevicesSortedIgnoringCase)
{
    Tty("ttyS0", true, "4");
    Tty("ttyS1", true, "0");      // a legacy port with no hardware behind it
    Tty("ttyS10", true, "4");
    Tty("ttyS2", true, "4");
    Tty("ttyUSB0", true);
    Tty("ttyacm1", true);
    Tty("ttyACM0", true);
    Tty("tty1", false);           // a virtual console
    Tty("ptmx", false);
    // ttyACM0 comes before ttyacm1 because case is ignored and 0 < 1, and ttyS10 comes before
    // ttyS2 because '1' < '2' character by character. ttyS1 is absent because its type is 0, and
    // tty1 and ptmx are absent because they have no device link.
    const std::vector<std::string> expected = {"ttyACM0", "ttyacm1", "ttyS0", "ttyS10", "ttyS2", "ttyUSB0"};
    EXPECT_EQ(List(), expected);
}

TEST_F(FakeSysfs, MissingTreeGivesAnEmptyList)
{
    // A directory that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(portlist::ListSerialPorts((root / "absent").string()).empty());
}

TEST(PortNameLess, IsATextOrderIgnoringCase)
{
    struct Case {
        const char *a, *b;
        bool less;
    } cases[] = {
        {"COM10", "COM2", true}, {"COM2", "COM10", false}, {"com3", "COM4", true},
        {"COM3", "com3", true},  {"com3", "COM3", false},  {"COM1", "COM1", false},
    };
    // COM10 < COM2 because the text order compares '1' with '2', and com3 < COM4 because case is
    // ignored. COM3 and com3 are less in one direction only, so names equal apart from case still
    // get a strict order, with upper case first.
    for (const Case &c : cases)
        EXPECT_EQ(portlist::PortNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

} // namespace
