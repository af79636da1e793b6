// The program's own time per exchange beside a minimal client's, both against the simulated
// meter, each on a pseudo-terminal pair of its own. N identification requests (default 1000)
// go out; the meter answers each in one 40-byte write. Both times run from the return of that
// write: the program's to the return of the OnReceiveChars call that completed, dispatched and
// reported the answer, the client's (plain POSIX calls) to its read of the last byte, checksum
// checked. Prints medians, p99, their ratio and the line's own time. Prints figures only.
//
//   exchange_overhead [N]
#include <QApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "Application.h"
#include "Forms.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "PvyrFrame.h"
#include "SimLine.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::uint8_t Request[] = {0x5A, 0x00, 0x05, 0x01, 0xA1};
constexpr std::size_t AnswerLength = 40;
constexpr int LimitMs = 5000;

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// When the meter's last write (the whole answer) returned; its record comes just after the write.
std::optional<Clock::time_point> AnswerWritten(const sim::SimLine &line)
{
    const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
    while (Clock::now() < until) {
        const auto writes = line.Writes();
        if (!writes.empty()) {
            if (writes.size() != 1 || writes[0].bytes.size() != AnswerLength)
                return std::nullopt;
            return writes[0].at;
        }
        std::this_thread::yield();
    }
    return std::nullopt;
}

// The program: the main window's send tail and receive handler on the simulated line.
bool MeasureProgram(QApplication &app, int exchanges, std::vector<double> &out)
{
    sim::SimLine line;
    line.AddMeter();
    line.Start();
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
    m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
    m->SerialPort->SetBaudRate(br19200);
    bool done = false;
    Clock::time_point handled;
    m->SerialPort->OnRxChar = [&](QObject *sender) {
        m->OnReceiveChars(sender);
        if (!done && m->AnswerDone) {
            handled = Clock::now();
            done = true;
        }
    };
    m->SerialPort->Open();
    if (!m->SerialPort->Connected()) {
        std::fprintf(stderr, "cannot open %s\n", line.SlavePath().c_str());
        return false;
    }
    const QString success = QStringLiteral("Обмен успешно завершен.");
    for (int i = 0; i < exchanges; ++i) {
        line.ClearRecords();
        m->StatusBar->SetPanelText(0, QString());
        done = false;
        std::copy(std::begin(Request), std::end(Request), m->FrameBuf);
        m->TxLen = int(std::size(Request));
        m->RequestKind = ReqSingleFrame;
        m->SendFrame(CmdReadIdentification, AnswerTimeout);
        QElapsedTimer limit;
        limit.start();
        while (!done && limit.elapsed() < LimitMs)
            app.processEvents(QEventLoop::WaitForMoreEvents, 100);
        const auto written = AnswerWritten(line);
        if (!done || !written || m->StatusBar->PanelText(0) != success || m->RxCount != int(AnswerLength)) {
            std::fprintf(stderr, "program: exchange %d failed: %s\n", i,
                         m->StatusBar->PanelText(0).toLocal8Bit().constData());
            return false;
        }
        out.push_back(Us(handled - *written));
    }
    m->ExTOTimer->SetEnabled(false);
    m->SerialPort->Close();
    return true;
}

bool ReadAnswer(int fd, std::uint8_t *buf, Clock::time_point &last)
{
    std::size_t have = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
    while (have < AnswerLength && Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fd, buf + have, AnswerLength - have);
        if (n <= 0)
            return false;
        have += std::size_t(n);
        last = Clock::now();
    }
    return have == AnswerLength;
}

// The least a client must do: write the request, read the answer, check its checksum.
bool MeasureClient(int exchanges, std::vector<double> &out)
{
    sim::SimLine line;
    line.AddMeter();
    line.Start();
    const int fd = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (fd < 0 || tcgetattr(fd, &raw) != 0) {
        std::perror("client open");
        return false;
    }
    cfmakeraw(&raw);
    cfsetspeed(&raw, B19200);
    tcsetattr(fd, TCSANOW, &raw);
    bool ok = true;
    for (int i = 0; i < exchanges && ok; ++i) {
        line.ClearRecords();
        tcflush(fd, TCIFLUSH);
        std::uint8_t answer[AnswerLength];
        Clock::time_point last;
        ok = write(fd, Request, sizeof Request) == ssize_t(sizeof Request) && ReadAnswer(fd, answer, last)
             && answer[2] == AnswerLength && pvyr::Crc8(std::span(answer + 1, AnswerLength - 1)) == 0;
        const auto written = AnswerWritten(line);
        ok = ok && written;
        if (ok)
            out.push_back(Us(last - *written));
        else
            std::fprintf(stderr, "client: exchange %d failed\n", i);
    }
    close(fd);
    return ok;
}

void Print(const char *what, const std::vector<double> &us)
{
    std::printf("%-44s median %8.1f us  p99 %8.1f us\n", what, Percentile(us, 0.5), Percentile(us, 0.99));
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tk::InitApplication(app, QStringLiteral("Veltar_Service"));
    const int exchanges = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    CreateForms();

    std::vector<double> program, client;
    program.reserve(std::size_t(exchanges));
    client.reserve(std::size_t(exchanges));
    const bool ok = MeasureProgram(app, exchanges, program) && MeasureClient(exchanges, client);
    DestroyForms();
    if (!ok)
        return 1;

    // 5 request and 40 answer bytes of 10 bits (start, 8 data, stop) each.
    const double lineMs = (std::size(Request) + AnswerLength) * 10 * 1000.0 / 19200;
    std::printf("exchange_overhead: %d exchanges of %zu + %zu bytes against the simulated meter\n", exchanges,
                std::size(Request), AnswerLength);
    Print("program: answer written -> handled", program);
    Print("minimal client: answer written -> read", client);
    std::printf("%-44s median %8.2f      p99 %8.2f\n", "ratio program / client", Percentile(program, 0.5) / Percentile(client, 0.5),
                Percentile(program, 0.99) / Percentile(client, 0.99));
    std::printf("%-44s %.1f ms\n", "line time of the 45 bytes at 19200 Bd", lineMs);
    return 0;
}
