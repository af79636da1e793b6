// Over a pseudo-terminal pair: the time from bytes written on the far side to the port's
// OnRxChar running in the user-interface thread, and the time of a Write. Prints figures only.
#include "vesk_serial.h"

#include <QApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Nearest-rank percentile on a sorted copy; with 1,000 values and p = 0.99 the index is 0.99 × 999
// + 0.5 = 989.51, truncated to 989.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

void Print(const char *what, const std::vector<double> &us)
{
    std::printf("%-36s n=%zu  median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, us.size(),
                Percentile(us, 0.5), Percentile(us, 0.99), *std::max_element(us.begin(), us.end()));
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 10 exchanges; 1,000 when none is given.
    const int exchanges = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

    int master = -1, slave = -1;
    char name[256] = {};
    termios raw{};
    // Raw mode on the pseudo-terminal passes the frame bytes unchanged, with no echo or line
    // editing.
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }

    TveskSerial port;
    port.SetPort(QString::fromLocal8Bit(name));
    port.SetBaudRate(br115200);
    bool received = false;
    Clock::time_point arrived;
    // The arrival time is taken before Read, so the handler's own read is not part of the measured
    // delay.
    port.OnRxChar = [&](QObject *) {
        arrived = Clock::now();
        char buf[256];
        port.Read(buf, sizeof buf);
        received = true;
    };
    port.Open();
    if (!port.Connected()) {
        std::fprintf(stderr, "cannot open %s\n", name);
        return 1;
    }

    const char frame[] = {0x5A, 0x00, 0x05, 0x01, 0x00};
    std::vector<double> toHandler, writes;
    toHandler.reserve(exchanges);
    writes.reserve(exchanges);
    for (int i = 0; i < exchanges; ++i) {
        // Reset before each write, so the wait below only ends on this exchange's event.
        received = false;
        const auto sent = Clock::now();
        if (write(master, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
            std::perror("write");
            return 1;
        }
        QElapsedTimer limit;
        limit.start();
        // Events are processed in waits of up to 100 ms until the handler has run, for 5 s at
        // most.
        while (!received && limit.elapsed() < 5000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (!received) {
            std::fprintf(stderr, "no event within 5 s at exchange %d\n", i);
            return 1;
        }
        toHandler.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());

        // Only the call to Write is timed, not the bytes' arrival on the far side.
        const auto before = Clock::now();
        port.Write(frame, sizeof frame);
        writes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        char sink[64];
        pollfd p{master, POLLIN, 0};
        // A zero-timeout poll drains whatever Write delivered to the master, so the next exchange
        // starts with no leftover bytes.
        while (poll(&p, 1, 0) > 0 && read(master, sink, sizeof sink) > 0) {
        }
    }
    std::printf("serial_latency over %s, %d exchanges of %zu bytes\n", name, exchanges, sizeof frame);
    Print("far side write -> OnRxChar (UI thread)", toHandler);
    Print("Write of 5 bytes", writes);
    port.Close();
    close(master);
    close(slave);
    return 0;
}
