// The program's own time per exchange beside a plain POSIX read of the same bytes, both against
// the simulated meter, each on a pseudo-terminal pair of its own. Two requests, N times each
// (default 1000) in rounds that alternate the two sides, so that a changing load falls on both:
// a password-session open, whose 6-byte status answer needs the transport and the status text
// only, and the identification request, whose 40-byte answer runs its decoder. The meter
// answers each in one write. Both times run from the return of that write: the program's to
// the return of the receive handler that completed, dispatched and reported the answer, its
// user-interface thread waiting in its event loop between exchanges as the program's does; the
// plain read's to its read of the last byte, checksum checked.
// Prints medians, p99 and ratios. Prints figures only.
//
//   exchange_overhead [N]
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "Application.h"
#include "Exchange.h"
#include "Forms.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "PvyrFrame.h"
#include "SimLine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LimitMs = 5000;

struct Exchange {
    const char *name;
    std::vector<std::uint8_t> request;
    int expectedCmd;
    std::size_t answerLength;
    QString status;   // what the status bar shows after the answer
};

std::vector<std::uint8_t> Frame(std::uint8_t cmd, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> frame(64);
    frame.resize(pvyr::BuildFrame(frame, 0x00, cmd, data));
    return frame;
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// When the meter's last write (the whole answer) returned; its record comes just after the write.
std::optional<Clock::time_point> AnswerWritten(const sim::SimLine &line, std::size_t answerLength)
{
    const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
    while (Clock::now() < until) {
        const auto writes = line.Writes();
        if (!writes.empty()) {
            if (writes.size() != 1 || writes[0].bytes.size() != answerLength)
                return std::nullopt;
            return writes[0].at;
        }
        std::this_thread::yield();
    }
    return std::nullopt;
}

// The program: the main window's send tail and receive handler on a simulated line of its own.
class ProgramSide {
public:
    bool Open()
    {
        line_.AddMeter();
        line_.Start();
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
        m_->SerialPort->SetPort(QString::fromStdString(line_.SlavePath()));
        m_->SerialPort->SetBaudRate(br19200);
        m_->SerialPort->OnRxChar = [this](QObject *sender) {
            m_->OnReceiveChars(sender);
            if (!done_ && m_->AnswerDone) {
                handled_ = Clock::now();
                done_ = true;
                loop_.quit();
            }
        };
        m_->SerialPort->Open();
        if (!m_->SerialPort->Connected()) {
            std::fprintf(stderr, "cannot open %s\n", line_.SlavePath().c_str());
            return false;
        }
        limit_.setSingleShot(true);
        QObject::connect(&limit_, &QTimer::timeout, &loop_, &QEventLoop::quit);
        return true;
    }
    ~ProgramSide()
    {
        m_->ExTOTimer->SetEnabled(false);
        m_->SerialPort->Close();
        m_->SerialPort->OnRxChar = nullptr;
    }

    bool Run(const Exchange &x, int exchanges, std::vector<double> &out)
    {
        for (int i = 0; i < exchanges; ++i) {
            line_.ClearRecords();
            m_->StatusBar->SetPanelText(0, QString());
            done_ = false;
            std::copy(x.request.begin(), x.request.end(), m_->FrameBuf);
            m_->TxLen = int(x.request.size());
            m_->RequestKind = ReqSingleFrame;
            m_->SendFrame(x.expectedCmd, AnswerTimeout);
            limit_.start(LimitMs);
            if (!done_)
                loop_.exec();   // sleeps until the handler has the answer, as the program's loop does
            limit_.stop();
            const auto written = AnswerWritten(line_, x.answerLength);
            if (!done_ || !written || m_->StatusBar->PanelText(0) != x.status) {
                std::fprintf(stderr, "program: %s exchange failed: %s\n", x.name,
                             m_->StatusBar->PanelText(0).toLocal8Bit().constData());
                return false;
            }
            out.push_back(Us(handled_ - *written));
        }
        return true;
    }

private:
    sim::SimLine line_;
    TFrm_HM_Log *m_ = Frm_HM_Log;
    QEventLoop loop_;
    QTimer limit_;
    bool done_ = false;
    Clock::time_point handled_;
};

bool ReadAnswer(int fd, std::uint8_t *buf, std::size_t length, Clock::time_point &last)
{
    std::size_t have = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(LimitMs);
    while (have < length && Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fd, buf + have, length - have);
        if (n <= 0)
            return false;
        have += std::size_t(n);
        last = Clock::now();
    }
    return have == length;
}

// The least a client must do: write the request, read the answer, check its checksum.
class PlainSide {
public:
    bool Open()
    {
        line_.AddMeter();
        line_.Start();
        fd_ = open(line_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        if (fd_ < 0 || tcgetattr(fd_, &raw) != 0) {
            std::perror("plain read: open");
            return false;
        }
        cfmakeraw(&raw);
        cfsetspeed(&raw, B19200);
        tcsetattr(fd_, TCSANOW, &raw);
        return true;
    }
    ~PlainSide()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    bool Run(const Exchange &x, int exchanges, std::vector<double> &out)
    {
        std::vector<std::uint8_t> answer(x.answerLength);
        for (int i = 0; i < exchanges; ++i) {
            line_.ClearRecords();
            tcflush(fd_, TCIFLUSH);
            Clock::time_point last;
            bool ok = write(fd_, x.request.data(), x.request.size()) == ssize_t(x.request.size()) &&
                      ReadAnswer(fd_, answer.data(), answer.size(), last) && answer[2] == x.answerLength &&
                      pvyr::Crc8(std::span(answer).subspan(1)) == 0;
            const auto written = AnswerWritten(line_, x.answerLength);
            if (!ok || !written) {
                std::fprintf(stderr, "plain read: %s exchange failed\n", x.name);
                return false;
            }
            out.push_back(Us(last - *written));
        }
        return true;
    }

private:
    sim::SimLine line_;
    int fd_ = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tk::InitApplication(app, QStringLiteral("Veltar_Service"));
    const int exchanges = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    CreateForms();

    const std::uint8_t openSession[] = {0x01, 8627 >> 8, 8627 & 0xFF};
    const QString success = QStringLiteral("Обмен успешно завершен.");
    const Exchange exchangesToRun[] = {
        {"status (6 bytes)", Frame(CmdPasswordSession, openSession), CmdPasswordSession, 6, success},
        {"identification (40 bytes)", Frame(CmdReadIdentification, {}), CmdReadIdentification, 40, success},
    };
    constexpr int Rounds = 20;
    const int perRound = std::max(1, exchanges / Rounds);
    std::vector<double> program[2], plain[2];
    bool ok = true;
    {
        ProgramSide programSide;
        PlainSide plainSide;
        ok = programSide.Open() && plainSide.Open();
        for (int r = 0; r < Rounds && ok; ++r)
            for (int k = 0; k < 2 && ok; ++k)
                ok = programSide.Run(exchangesToRun[k], perRound, program[k]) &&
                     plainSide.Run(exchangesToRun[k], perRound, plain[k]);
    }
    DestroyForms();
    if (!ok)
        return 1;

    std::printf("exchange_overhead: %d exchanges each, from the meter's answer written to it handled (program) "
                "or read (plain read), in us\n", Rounds * perRound);
    std::printf("%-26s %9s %9s %12s %9s %9s\n", "answer", "median", "p99", "plain median", "p99", "ratio");
    for (int k = 0; k < 2; ++k)
        std::printf("%-26s %9.1f %9.1f %12.1f %9.1f %9.2f\n", exchangesToRun[k].name, Percentile(program[k], 0.5),
                    Percentile(program[k], 0.99), Percentile(plain[k], 0.5), Percentile(plain[k], 0.99),
                    Percentile(program[k], 0.5) / Percentile(plain[k], 0.5));
    std::printf("identification / status (medians): %.2f\n",
                Percentile(program[1], 0.5) / Percentile(program[0], 0.5));
    return 0;
}
