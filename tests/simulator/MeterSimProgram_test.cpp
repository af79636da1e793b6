// The meter-sim program as a user starts it: built beside this test program.
#include <gtest/gtest.h>

#include "SimChecksums.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Declared for posix_spawn, so that meter-sim runs with this program's environment.
extern char **environ;

namespace {

std::string MeterSimPath()
{
    // The running executable's path is read from /proc, so meter-sim must lie in the same
    // directory as this test program.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "meter-sim").string();
}

// Starts meter-sim with the arguments, its standard output on a pipe; -1 when it cannot start.
pid_t Start(const std::vector<std::string> &args, int &stdoutFd)
{
    // If the pipe cannot be made, -1 comes back before stdoutFd is set.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard output into the pipe, closes its own copy of the read end and
    // sends standard error to /dev/null. Its messages therefore stay out of the test output.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string exe = MeterSimPath();
    // argv[0] is the program path, and the const_cast only suits posix_spawn's signature. exe and
    // args both outlive the spawn call.
    std::vector<char *> argv{const_cast<char *>(exe.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // A failed spawn leaves pid at -1, but the read end is still handed back open.
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that a read sees end of file once the child's output
    // closes. This makes ReadLine return at once for a program that exits silently.
    close(pipeFds[1]);
    stdoutFd = pipeFds[0];
    return pid;
}

std::string ReadLine(int fd, int timeoutMs)
{
    std::string line;
    char c;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

int ExitCode(pid_t pid)
{
    int status = 0;
    // Gives -1 if waitpid fails or the child ended by a signal. So a 0 after SIGTERM means the
    // program caught the signal and exited normally.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The answer of the meter behind the port to a request, up to count bytes.
std::vector<unsigned char> Ask(const std::string &port, const std::vector<unsigned char> &request, std::size_t count)
{
    std::vector<unsigned char> answer;
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal. Raw mode stops the
    // line discipline from echoing or translating bytes such as 0x0A and 0x0D.
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return answer;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        pollfd p{fd, POLLIN, 0};
        unsigned char buf[64];
        // The answer is whole once the line stays quiet for a moment.
        while (answer.size() < count && poll(&p, 1, answer.empty() ? 3000 : 300) > 0) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            answer.insert(answer.end(), buf, buf + n);
        }
    }
    close(fd);
    return answer;
}

// The identification answer of the meter behind the port.
std::vector<unsigned char> Identification(const std::string &port)
{
    return Ask(port, {0x5A, 0x00, 0x05, 0x01, 0xA1}, 40);
}

using Frame = std::vector<unsigned char>;

Frame PvyrRead(unsigned char command)
{
    Frame f{0x5A, 0x00, 0x05, command};
    // For PvyrRead(0x05), the frame 5A 00 05 05 gets the CRC-8 of 00 05 05 as its fifth byte.
    f.push_back(sim::Crc8(std::span(f).subspan(1)));   // the start byte is not summed
    return f;
}

Frame ModbusRead(unsigned first, unsigned count)
{
    // Address 1, function 3, the first register high byte first, then a count whose high byte is
    // 0. So count must stay below 256.
    Frame f{0x01, 0x03, static_cast<unsigned char>(first >> 8), static_cast<unsigned char>(first), 0x00,
            static_cast<unsigned char>(count)};
    const std::uint16_t crc = sim::Crc16Modbus(f);
    // The Modbus CRC goes low byte first.
    f.push_back(static_cast<unsigned char>(crc));
    f.push_back(static_cast<unsigned char>(crc >> 8));
    return f;
}

// SND_UD to address 1 choosing the readout the next REQ_UD2 returns ("RSC", "RED").
Frame MBusSelectReadout(const char *name)
{
    // The three name characters go last first, so "RSC" is sent as 43 53 52. The length byte,
    // written twice, is the body's size of 9.
    const Frame body{0x53, 0x01, 0x51, 0x08, 0x7C, 0x03, static_cast<unsigned char>(name[2]),
                     static_cast<unsigned char>(name[1]), static_cast<unsigned char>(name[0])};
    Frame f{0x68, static_cast<unsigned char>(body.size()), static_cast<unsigned char>(body.size()), 0x68};
    f.insert(f.end(), body.begin(), body.end());
    // The checksum sums the body from the control field on.
    f.push_back(sim::MBusSum(body));
    f.push_back(0x16);
    return f;
}

// REQ_UD2 to address 1, with checksum 0x5B + 0x01 = 0x5C.
const Frame MBusReqUd2{0x10, 0x5B, 0x01, 0x5C, 0x16};

bool Holds(const Frame &answer, const Frame &run)
{
    // True when run occurs as one contiguous stretch of answer; an empty run always counts as
    // found.
    return std::search(answer.begin(), answer.end(), run.begin(), run.end()) != answer.end();
}

std::string HexText(const Frame &bytes)
{
    std::string s;
    char b[4];
    for (unsigned char c : bytes) {
        // Each byte is followed by a space, which keeps the failure message readable without extra
        // separators.
        std::snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    return s;
}

} // namespace

TEST(MeterSimProgram, IdentityKeysSetTheAnswerFields)
{
    // mkdtemp replaces the X's with a unique name. The link lives inside this directory, so rmdir
    // can remove it once meter-sim has removed the link.
    char dir[] = "/tmp/meter-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/port";
    int out = -1;
    const pid_t sim = Start({"--link", link, "--family", "us", "--type", "2036", "--fw", "101", "--board",
                             "2510000000000421", "--mod", "70", "--man", "ABC", "--dn", "20", "--qn", "25",
                             "--pipe", "supply", "--model", "7"},
                            out);
    ASSERT_GT(sim, 0);
    // rfind with position 0 tests only the start of the string, so this checks that the first line
    // printed is a /dev/pts/ path.
    ASSERT_EQ(ReadLine(out, 20000).rfind("/dev/pts/", 0), 0u);
    close(out);
    const std::vector<unsigned char> answer = Identification(link);
    // The simulator is stopped before the answer is checked, so a failed assertion below does not
    // leave it running.
    kill(sim, SIGTERM);
    EXPECT_EQ(ExitCode(sim), 0);
    rmdir(dir);
    ASSERT_EQ(answer.size(), 40u);
    const std::vector<unsigned char> fields(answer.begin() + 16, answer.begin() + 20);
    EXPECT_EQ(fields, (std::vector<unsigned char>{0x04, 0x43, 0x0C, 0x20}));
    const std::vector<unsigned char> board(answer.begin() + 29, answer.begin() + 39);
    EXPECT_EQ(board, (std::vector<unsigned char>{0x25, 0x70, 0x00, 0x00, 0x00, 0x00, 0x04, 0x21, 25, 7}));
}

TEST(MeterSimProgram, PrintsThePathKeepsTheLinkAndRemovesItOnTerm)
{
    char dir[] = "/tmp/meter-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/port";
    int out = -1;
    // The --serial value 87654321 shows up in answer bytes 12 to 15 as 87 65 43 21.
    const pid_t pid = Start({"--link", link, "--serial", "87654321"}, out);
    ASSERT_GT(pid, 0) << MeterSimPath();
    const std::string path = ReadLine(out, 20000);
    close(out);
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), path);

    const std::vector<unsigned char> answer = Identification(link);
    ASSERT_EQ(answer.size(), 40u);
    EXPECT_EQ(std::vector<unsigned char>(answer.begin() + 12, answer.begin() + 16),
              (std::vector<unsigned char>{0x87, 0x65, 0x43, 0x21}));

    kill(pid, SIGTERM);
    EXPECT_EQ(ExitCode(pid), 0);
    // symlink_status looks at the link itself, so even a dangling link would still count as
    // existing here.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    rmdir(dir);
}

TEST(MeterSimProgram, RadioKeySetsItsGroup)
{
    char dir[] = "/tmp/meter-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/port";
    int out = -1;
    const pid_t pid = Start({"--link", link, "--radio", "nbfi-radio=32110F0102"}, out);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(ReadLine(out, 20000).rfind("/dev/pts/", 0), 0u);
    close(out);
    // Command 0x18. Bytes 2 to 8 of the answer hold 0A 98 followed by the five hex bytes given
    // after nbfi-radio=.
    const std::vector<unsigned char> answer = Ask(link, {0x5A, 0x00, 0x05, 0x18, 0xA0}, 10);
    kill(pid, SIGTERM);
    EXPECT_EQ(ExitCode(pid), 0);
    rmdir(dir);
    ASSERT_EQ(answer.size(), 10u);
    EXPECT_EQ(std::vector<unsigned char>(answer.begin() + 2, answer.begin() + 9),
              (std::vector<unsigned char>{0x0A, 0x98, 0x32, 0x11, 0x0F, 0x01, 0x02}));
}

// The clock, parameter, pulse-device and sensor keys reach the answers of every protocol that
// reads them. The clock runs from its start, so its seconds are left out of the runs looked for.
TEST(MeterSimProgram, SettingKeysReachTheAnswers)
{
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<Frame> requests;   // the last one's answer is looked at
        std::vector<Frame> runs;       // byte runs that answer holds
    } cases[] = {
        {"proprietary clock of a newer meter",
         {"--fw", "1001", "--clock", "29.02.2024-13:45:00", "--summer-time", "on", "--report-day", "30", "--utc-offset", "-300"},
         {PvyrRead(0x05)},
         {{0x85, 0x0D, 0x2D}, {0x1D, 0x02, 0x18, 0x04, 0x00, 0x01, 0x1E, 0xFE, 0xD4}}},
        {"Modbus clock block",
         {"--protocol", "modbus", "--clock", "29.02.2024-13:45:00", "--summer-time", "on", "--report-day", "30"},
         {ModbusRead(0x0210, 9)},
         {{0x01, 0x03, 0x12, 0x00, 0x0D, 0x00, 0x2D}, {0x00, 0x1D, 0x00, 0x02, 0x07, 0xE8, 0x00, 0x04, 0x00, 0x1E, 0x00, 0x01}}},
        {"proprietary parameters", {"--parameters", "00100FA028", "--report-day", "15"}, {PvyrRead(0x02)},
         {{0x82, 0x00, 0x10, 0x0F, 0xA0, 0x28, 0x78, 0x14, 0x78, 0x0F, 0x01}}},
        {"M-Bus parameters",
         {"--protocol", "mbus", "--parameters", "00100FA028", "--report-day", "15"},
         {MBusSelectReadout("RSC"), MBusReqUd2},
         {{0x7C, 0x03, 'n', 'M', 'F', 0x10, 0x00}, {0x7C, 0x03, 'x', 'M', 'F', 0xA0, 0x0F}, {0x7C, 0x04, 'n', 'M', 'I', 'T', 0x28},
          {0x7C, 0x04, 't', 'D', 'p', 'R', 0x0F}}},
        {"proprietary pulse devices", {"--devices", "876543210C54060000000" "3E8"}, {PvyrRead(0x1C)},
         {{0x9C, 0x87, 0x65, 0x43, 0x21, 0x0C, 0x54, 0x06, 0x00, 0x00, 0x00, 0x03, 0xE8}}},
        {"M-Bus pulse devices", {"--protocol", "mbus", "--devices", "876543210C54060000000" "3E8"},
         {MBusSelectReadout("RED"), MBusReqUd2},
         {{0x78, 0x21, 0x43, 0x65, 0x87}, {0xFD, 0x0A, 0x54, 0x0C}, {0xFD, 0x09, 0x06}, {0x14, 0xE8, 0x03, 0x00, 0x00}}},
        {"sensors", {"--sensors", "00004E200A"}, {PvyrRead(0x0B)},
         {{0x8B, 0x00, 0x00, 0x4E, 0x20, 0x0A, 0x00, 0x00, 0x00, 0x03, 0xE8}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char dir[] = "/tmp/meter-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string link = std::string(dir) + "/port";
        std::vector<std::string> args{"--link", link};
        args.insert(args.end(), c.args.begin(), c.args.end());
        int out = -1;
        const pid_t pid = Start(args, out);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(ReadLine(out, 20000).rfind("/dev/pts/", 0), 0u);
        close(out);
        Frame answer;
        // Requests go in order, each over a fresh open of the port, and only the last answer is
        // kept. So an M-Bus selection's acknowledgement is dropped and the following REQ_UD2
        // answer is the one checked.
        for (const Frame &request : c.requests)
            answer = Ask(link, request, 256);
        kill(pid, SIGTERM);
        EXPECT_EQ(ExitCode(pid), 0);
        rmdir(dir);
        for (const Frame &run : c.runs)
            EXPECT_TRUE(Holds(answer, run)) << "no " << HexText(run) << "in " << HexText(answer);
    }
}

TEST(MeterSimProgram, BadOptionsExitWithTwo)
{
    // Each argument list must make meter-sim exit with code 2 and print nothing. SCOPED_TRACE
    // shows only the first argument, so the several --clock cases share one label.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--bogus"}, {"--fw", "90x"},
                                                  {"--fault", "late,every=0"}, {"--meter", "colour=red"}, {"stray"},
                                                  {"--mod", "100"}, {"--man", "AbC"}, {"--board", "25"},
                                                  {"--pipe", "up"}, {"--dn", "1A"},
                                                  {"--radio", "nbfi-radio=1500010F"}, {"--radio", "wifi=00"},
                                                  {"--radio", "nbfi-radio=1500010FXX"}, {"--clock-error", "5s"},
                                                  {"--meter", "clock-error=--5"},
                                                  {"--clock", "31.04.2024-10:00:00"}, {"--clock", "15.03.2024 10:30:00"},
                                                  {"--clock", "15.03.2100-10:30:00"}, {"--clock", "15.03.2024-24:00:00"},
                                                  {"--clock", "+5.03.2024-10:30:00"}, {"--summer-time", "yes"},
                                                  {"--utc-offset", "-40000"}, {"--parameters", "00100FA0281"},
                                                  {"--sensors", std::string(40, '0')}, {"--devices", ""}}) {
        SCOPED_TRACE(args[0]);
        int out = -1;
        const pid_t pid = Start(args, out);
        // The spawn itself must succeed, so the rejection has to come from meter-sim.
        ASSERT_GT(pid, 0);
        EXPECT_EQ(ExitCode(pid), 2);
        // The child has exited, so the pipe is at end of file and ReadLine returns without waiting
        // out the timeout.
        EXPECT_EQ(ReadLine(out, 1000), "") << "nothing on standard output";
        close(out);
    }
}
