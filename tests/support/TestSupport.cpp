/*
 * Supplies the test program's single QApplication, a polling wait that keeps Qt events and
 * deferred deletes flowing, and a raw pseudo-terminal pair whose master end the test reads and
 * writes without blocking. PtyPair keeps both descriptors until destruction or an explicit close,
 * and the closers reset them to -1, so a second close does nothing.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {

QApplication &TestApp()
{
    // argc and argv are static because QApplication keeps references to them for its whole life.
    static int argc = 1;
    static char name[] = "tests";
    static char *argv[] = {name, nullptr};
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *app;
    // The final argument 0 keeps any platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication *app = new QApplication(argc, argv);   // lives to the end of the program
    return *app;
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        // One last check after the deadline counts a condition that became true during the final
        // wait.
        if (timer.elapsed() >= timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside a running event loop nothing else performs deferred deletes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
}

PtyPair::PtyPair()
{
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    // The slave gets raw terminal settings, so bytes pass through unchanged and are not buffered
    // by line.
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed: errno " << errno;
        return;
    }
    slavePath_ = name;
    // The master is non-blocking, so Read and Write can poll under their own time limits instead
    // of hanging.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair()
{
    CloseMaster();
    CloseSlave();
}

void PtyPair::Write(const std::vector<std::uint8_t> &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            ADD_FAILURE() << "write to the pseudo-terminal failed: errno " << errno;
            return;
        }
    }
}

void PtyPair::Write(const std::string &bytes) { Write(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }

std::vector<std::uint8_t> PtyPair::Read(std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> out;
    QElapsedTimer timer;
    timer.start();
    while (out.size() < count) {
        std::uint8_t chunk[4096];
        // Each read asks for no more than is still wanted, so bytes beyond count stay queued for
        // later reads.
        const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - out.size()));
        if (n > 0) {
            out.insert(out.end(), chunk, chunk + n);
            continue;
        }
        const qint64 left = timeoutMs - timer.elapsed();
        // Stops on timeout or a real error; a read of 0 just waits again, in polls of at most 50
        // ms, until time runs out.
        if (left <= 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<qint64>(left, 50)));
    }
    return out;
}

std::vector<std::uint8_t> PtyPair::ReadAvailable()
{
    std::vector<std::uint8_t> out;
    for (;;) {
        std::uint8_t chunk[4096];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        // The first empty or failing read on the non-blocking master means nothing more is
        // waiting.
        if (n <= 0)
            return out;
        out.insert(out.end(), chunk, chunk + n);
    }
}

void PtyPair::CloseMaster()
{
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

void PtyPair::CloseSlave()
{
    if (slave_ >= 0)
        close(slave_);
    slave_ = -1;
}

} // namespace testsupport
