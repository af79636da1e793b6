// Start-up time and memory at rest of the program beside those of an empty Qt main window.
// Without arguments it runs itself several times in each mode, offscreen, and prints the
// figures and their ratios. A child run ("program" or "empty") prints one line when its main
// window is on screen and one with its memory after a short rest, then ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QEventLoop>
#include <QWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Application.h"
#include "Forms.h"
#include "HM_Log_Main.h"

namespace {

// Each mode runs five times; the median is the third value in order.
constexpr int kRuns = 5;
// Memory is read after this rest, once the window is shown.
constexpr int kRestMs = 500;

// Reads a kB figure from the process's status file: for a line "VmRSS:   12345 kB" the text after
// the prefix, trimmed and split at spaces, gives 12345. Returns -1 when the file cannot be opened
// or the key is missing.
long StatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

int Child(int argc, char *argv[], bool program)
{
    QApplication app(argc, argv);
    // The empty window is always made; in program mode the main form takes its place as the window
    // that is shown and watched.
    QMainWindow empty;
    QWidget *window = &empty;
    if (program) {
        tk::InitApplication(app, QStringLiteral("Veltar_Service"));
        CreateForms();
        window = Frm_HM_Log;
    }
    window->show();
    QElapsedTimer waited;
    waited.start();
    // Waits until the platform reports the window exposed, which is what "shown" stands for; after
    // 30 s the child exits with 2.
    while (!(window->windowHandle() && window->windowHandle()->isExposed())) {
        if (waited.elapsed() > 30000)
            return 2;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    std::printf("shown\n");
    // Flushed at once, since stdout is a pipe to the parent, which stops its start-up clock when
    // this line arrives.
    std::fflush(stdout);
    QEventLoop rest;
    QTimer::singleShot(kRestMs, &rest, &QEventLoop::quit);
    rest.exec();
    // Both figures are in kB; VmHWM is the peak resident size so far, VmRSS the current one.
    std::printf("memory %ld %ld\n", StatusKb("VmHWM"), StatusKb("VmRSS"));
    std::fflush(stdout);
    if (program)
        DestroyForms();
    return 0;
}

struct Figures {
    double startMs = 0;
    long hwmKb = 0;
    long rssKb = 0;
};

// Runs one child in the given mode and fills out; false when the child fails to report within 30 s
// at any step or its memory line has too few words.
bool RunChild(const QString &self, const QString &mode, Figures &out)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child's stderr goes to this process's stderr, so only stdout is parsed.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QElapsedTimer clock;
    // The clock starts before the process is launched, so start-up includes process creation and
    // loading.
    clock.start();
    child.start(self, {mode});
    QByteArray output;
    // Output may arrive in pieces, so it is gathered until the whole marker is present.
    while (!output.contains("shown\n")) {
        if (!child.waitForReadyRead(30000))
            return false;
        output += child.readAllStandardOutput();
    }
    out.startMs = clock.nsecsElapsed() / 1e6;
    while (!output.contains("memory")) {
        if (!child.waitForReadyRead(30000))
            return false;
        output += child.readAllStandardOutput();
    }
    child.waitForFinished(30000);
    output += child.readAllStandardOutput();
    // From "memory 812 640" the split gives three words: the label, VmHWM and VmRSS.
    const QList<QByteArray> words = output.mid(output.indexOf("memory")).trimmed().split(' ');
    if (words.size() < 3)
        return false;
    out.hwmKb = words[1].toLong();
    out.rssKb = words[2].toLong();
    return true;
}

// Takes a copy and returns the element at size / 2: the middle one for an odd count, the upper of
// the two middle ones for an even count.
template <class T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // A first argument of "program" or "empty" makes this run a child; any other start is the
    // parent.
    if (argc > 1 && (qstrcmp(argv[1], "program") == 0 || qstrcmp(argv[1], "empty") == 0))
        return Child(argc, argv, qstrcmp(argv[1], "program") == 0);

    // The parent relaunches its own executable by the path it was started with.
    const QString self = QString::fromLocal8Bit(argv[0]);
    std::vector<double> start[2];
    std::vector<long> hwm[2], rss[2];
    const char *const modes[2] = {"empty", "program"};
    // Alternate the two so that a disturbance of the machine touches both alike.
    for (int run = 0; run < kRuns; ++run) {
        for (int m = 0; m < 2; ++m) {
            Figures f;
            if (!RunChild(self, QString::fromLatin1(modes[m]), f)) {
                std::fprintf(stderr, "the %s run did not report\n", modes[m]);
                return 1;
            }
            start[m].push_back(f.startMs);
            hwm[m].push_back(f.hwmKb);
            rss[m].push_back(f.rssKb);
        }
    }
    const double startEmpty = Median(start[0]), startProgram = Median(start[1]);
    const long hwmEmpty = Median(hwm[0]), hwmProgram = Median(hwm[1]);
    const long rssEmpty = Median(rss[0]), rssProgram = Median(rss[1]);
    std::printf("median of %d runs, offscreen        empty window   program   ratio\n", kRuns);
    std::printf("start-up to main window shown, ms  %12.1f  %8.1f  %6.2f\n", startEmpty, startProgram,
                startProgram / startEmpty);
    std::printf("peak memory VmHWM, KiB             %12ld  %8ld  %6.2f\n", hwmEmpty, hwmProgram,
                double(hwmProgram) / hwmEmpty);
    std::printf("memory at rest VmRSS, KiB          %12ld  %8ld  %6.2f\n", rssEmpty, rssProgram,
                double(rssProgram) / rssEmpty);
    return 0;
}
