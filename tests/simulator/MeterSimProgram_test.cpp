// The meter-sim program as a user starts it: built beside this test program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace {

std::string MeterSimPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "meter-sim").string();
}

// Starts meter-sim with the arguments, its standard output on a pipe; -1 when it cannot start.
pid_t Start(const std::vector<std::string> &args, int &stdoutFd)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string exe = MeterSimPath();
    std::vector<char *> argv{const_cast<char *>(exe.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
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
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The answer of the meter behind the port to a request, up to count bytes.
std::vector<unsigned char> Ask(const std::string &port, const std::vector<unsigned char> &request, std::size_t count)
{
    std::vector<unsigned char> answer;
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return answer;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        pollfd p{fd, POLLIN, 0};
        unsigned char buf[64];
        while (answer.size() < count && poll(&p, 1, 3000) > 0) {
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

} // namespace

TEST(MeterSimProgram, IdentityKeysSetTheAnswerFields)
{
    char dir[] = "/tmp/meter-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/port";
    int out = -1;
    const pid_t sim = Start({"--link", link, "--family", "us", "--type", "2036", "--fw", "101", "--board",
                             "2510000000000421", "--mod", "70", "--man", "ABC", "--dn", "20", "--qn", "25",
                             "--pipe", "supply", "--model", "7"},
                            out);
    ASSERT_GT(sim, 0);
    ASSERT_EQ(ReadLine(out, 20000).rfind("/dev/pts/", 0), 0u);
    close(out);
    const std::vector<unsigned char> answer = Identification(link);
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
    const std::vector<unsigned char> answer = Ask(link, {0x5A, 0x00, 0x05, 0x18, 0xA0}, 10);
    kill(pid, SIGTERM);
    EXPECT_EQ(ExitCode(pid), 0);
    rmdir(dir);
    ASSERT_EQ(answer.size(), 10u);
    EXPECT_EQ(std::vector<unsigned char>(answer.begin() + 2, answer.begin() + 9),
              (std::vector<unsigned char>{0x0A, 0x98, 0x32, 0x11, 0x0F, 0x01, 0x02}));
}

TEST(MeterSimProgram, BadOptionsExitWithTwo)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--bogus"}, {"--fw", "90x"},
                                                  {"--fault", "late,every=0"}, {"--meter", "colour=red"}, {"stray"},
                                                  {"--mod", "100"}, {"--man", "AbC"}, {"--board", "25"},
                                                  {"--pipe", "up"}, {"--dn", "1A"},
                                                  {"--radio", "nbfi-radio=1500010F"}, {"--radio", "wifi=00"},
                                                  {"--radio", "nbfi-radio=1500010FXX"}, {"--clock-error", "5s"},
                                                  {"--meter", "clock-error=--5"}}) {
        SCOPED_TRACE(args[0]);
        int out = -1;
        const pid_t pid = Start(args, out);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(ExitCode(pid), 2);
        EXPECT_EQ(ReadLine(out, 1000), "") << "nothing on standard output";
        close(out);
    }
}
