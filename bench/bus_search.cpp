// The device search against simulated M-Bus lines paced at 2400 Bd (11 bits a byte): a primary
// search over addresses 0..250 with 5 meters, and a wildcard search with 10 meters, each beside
// the sum of its pauses (the search's own ticks) and the line time of its bytes; then a list of
// 6,000 serial numbers read and saved through the window, and 100,000 lines added to the
// exchange log. Prints figures only.
//
//   bus_search [primary] [wildcard] [files] [log]      (all when none is named)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "Application.h"
#include "DevSearch.h"
#include "Dialogs.h"
#include "Forms.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "Remote.h"
#include "SimLine.h"
#include "StringGrid.h"

namespace {

// Pacing rate of every simulated line here; LineMs and the heading printed by main both use it.
constexpr int Baud = 2400;
// Index of the 2400 Bd entry in the configuration window's baud-rate combo box, chosen in
// OpenLine; it must stay in step with Baud.
constexpr int BaudIndex2400 = 1;

double LineMs(std::size_t bytes) { return double(bytes) * 11 * 1000.0 / Baud; }

// Runs the search set up in the window to its end; false when it did not end in time.
bool RunSearch(QApplication &app, int limitMs, double &elapsedMs)
{
    QElapsedTimer t;
    t.start();
    // The click starts the search, which sets RequestKind to ReqBusSearch; the loop below waits
    // for it to change.
    Frm_DevSrch->Btn_Search->click();
    // WaitForMoreEvents with a 50 ms cap sleeps between events instead of spinning, while the
    // limit is still checked at least that often.
    while (Frm_HM_Log->RequestKind == ReqBusSearch && t.elapsed() < limitMs)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The elapsed time is taken even when the limit ran out, so a search that did not end still
    // gets a printed figure.
    elapsedMs = double(t.nsecsElapsed()) / 1e6;
    // Checked again after the loop, because it may have stopped on the limit alone.
    return Frm_HM_Log->RequestKind != ReqBusSearch;
}

bool OpenLine(sim::SimLine &line)
{
    // The pace is set before Start, so the line is paced from its first byte.
    line.SetPaceBaud(Baud);
    line.Start();
    TFrm_HM_Log *m = Frm_HM_Log;
    // Protocol and baud index are set before the port opens, so the open uses M-Bus at 2400 Bd.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    Frm_IrDA_Cfg->CmBox_BaudRate->setCurrentIndex(BaudIndex2400);
    m->SerialPort->SetPort(QString::fromStdString(line.SlavePath()));
    m->SerialPort->Open();
    // 300 ms matches the send interval printed in main's heading; with one repeat a step, every
    // frame the search sends is counted once in Report.
    m->MBusSendTO = 300;
    m->MBusSendRpt = 1;
    // The exchange log starts empty for each part.
    Frm_Remote->Memo_AT->clear();
    return m->SerialPort->Connected();
}

// Pauses of a search: one send interval a frame, the readout of a primary address longer.
void Report(const char *what, double totalMs, const sim::SimLine &line, int readouts)
{
    // Bytes are summed over both directions, the requests the program sent and the meters' writes,
    // since both take line time.
    const auto requests = line.Requests();
    const auto writes = line.Writes();
    std::size_t bytes = 0;
    for (const auto &r : requests)
        bytes += r.bytes.size();
    for (const auto &w : writes)
        bytes += w.bytes.size();
    const int interval = Frm_HM_Log->MBusSendTO;
    // Expected pauses are one send interval a request plus 500 ms a primary readout; for example
    // 300 frames and 5 readouts give 300 × 300 + 5 × 500 = 92,500 ms.
    const double pausesMs = double(requests.size()) * interval + readouts * 500.0;
    // The last figure is how far the measured total lies above (or below) pauses plus line time,
    // as a percentage of that sum.
    std::printf("%-34s %5zu frames  total %9.1f ms  pauses %9.1f ms + line %8.1f ms = %9.1f ms  (%+.1f%%)\n", what,
                requests.size(), totalMs, pausesMs, LineMs(bytes), pausesMs + LineMs(bytes),
                100.0 * (totalMs - pausesMs - LineMs(bytes)) / (pausesMs + LineMs(bytes)));
    // The window's found label is printed as it stands after the search.
    std::printf("%-34s found %s\n", "", Frm_DevSrch->Lbl_DevFind2->text().toLocal8Bit().constData());
}

bool Primary(QApplication &app)
{
    sim::SimLine line(sim::Protocol::MBus);
    // Addresses spread over the searched range, including both ends of its upper part; each serial
    // is 10000000 plus the address, e.g. 10000120 at address 120.
    const int addresses[] = {3, 50, 120, 200, 250};
    for (int a : addresses) {
        sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
        s.address = std::uint8_t(a);
        s.identity.serial = 10000000u + std::uint32_t(a);
        line.AddMeter(s);
    }
    if (!OpenLine(line))
        return false;
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_PrimAddr->setChecked(true);
    w->SpEdit_AddrMin->setValue(0);
    w->SpEdit_AddrMax->setValue(250);
    double ms = 0;
    // Ten-minute limit.
    const bool ended = RunSearch(app, 600000, ms);
    // One readout for each meter placed.
    Report("primary 0..250, 5 meters", ms, line, int(std::size(addresses)));
    // The port is closed so the next part can open its own line.
    Frm_HM_Log->SerialPort->Close();
    return ended;
}

bool Wildcard(QApplication &app)
{
    sim::SimLine line(sim::Protocol::MBus);
    // A fixed seed gives the same ten serials on every run; the set drops repeats, so the loop
    // draws until ten distinct ones are found, each below 100,000,000.
    std::mt19937 random(21);
    std::set<std::uint32_t> serials;
    while (serials.size() < 10)
        serials.insert(random() % 100000000u);
    int address = 1;
    // The set yields the serials in ascending order, so addresses 1 to 10 follow that order.
    for (std::uint32_t serial : serials) {
        sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
        s.address = std::uint8_t(address++);
        s.identity.serial = serial;
        line.AddMeter(s);
    }
    if (!OpenLine(line))
        return false;
    TFrm_DevSrch *w = Frm_DevSrch;
    // These window settings are read when the search starts in RunSearch.
    w->RdBtn_AllSecAddr->setChecked(true);
    w->ChBox_LSB->setChecked(true);
    w->ChBox_SetPrimAddr->setChecked(true);
    w->SpEdit_Addr->setValue(100);
    double ms = 0;
    // Thirty-minute limit.
    const bool ended = RunSearch(app, 1800000, ms);
    // No primary readouts here, so the pauses are send intervals only.
    Report("wildcard lsd, 10 meters", ms, line, 0);
    Frm_HM_Log->SerialPort->Close();
    return ended;
}

bool Files()
{
    // The temporary directory and everything in it are removed when it leaves scope at the end of
    // this function.
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // Serial numbers 30000000 to 30005999, one per CRLF-ended line.
        for (int i = 0; i < 6000; ++i)
            f.write(QByteArray::number(30000000 + i) + "\r\n");
    }
    // The hook answers the window's file dialogs without showing them: the open dialog gets the
    // list with filter index 1, the save dialog the name "saved" with filter index 3.
    tk::SetFileDialogHook([&](const tk::FileDialogRequest &r) -> std::optional<tk::FileDialogResult> {
        if (!r.save)
            return tk::FileDialogResult{list, 1};
        return tk::FileDialogResult{dir.filePath(QStringLiteral("saved")), 3};
    });
    Frm_DevSrch->RdBtn_ListSecAddr->setChecked(true);
    QElapsedTimer t;
    t.start();
    Frm_DevSrch->Btn_ListRead->click();
    const double readMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    Frm_DevSrch->Btn_SaveList->click();
    const double savedMs = double(t.nsecsElapsed()) / 1e6;
    // The hook captures dir and list by reference, so it is removed before they go out of scope.
    tk::SetFileDialogHook(nullptr);
    // The size is read from saved.trs, the name the saved file is expected to have.
    std::printf("%-34s %d rows  read %.1f ms  saved as .trs %.1f ms (%lld bytes)\n", "list of 6,000 serial numbers",
                Frm_DevSrch->StrGrid_Dev->RowCount() - 1, readMs, savedMs,
                static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("saved.trs"))).size()));
    // 6,001 rows: the header row plus one row a serial number.
    return Frm_DevSrch->StrGrid_Dev->RowCount() == 6001;
}

void Log()
{
    // Starting from an empty log makes the two figures comparable between runs.
    Frm_Remote->Memo_AT->clear();
    const QString line = QStringLiteral("PC -> Dev [12:00:00.000]:   68 0B 0B 68 53 FD 52 FF FF FF 31 FF FF FF FF CC 16 ");
    QElapsedTimer t;
    t.start();
    double firstMs = 0;
    for (int i = 0; i < 100000; ++i) {
        Frm_HM_Log->AddExchangeLogLine(line);
        // The time after 10,000 lines is kept apart, so a cost per line that grows with the log's
        // length shows against the whole-run average.
        if (i == 9999)
            firstMs = double(t.nsecsElapsed()) / 1e6;
    }
    const double totalMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-34s %.2f us a line (first 10,000: %.2f us, whole run %.0f ms)\n", "100,000 exchange-log lines",
                totalMs * 1000.0 / 100000, firstMs * 1000.0 / 10000, totalMs);
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs without a display unless the caller chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tk::InitApplication(app, QStringLiteral("Veltar_Service"));
    std::set<std::string> parts;
    for (int i = 1; i < argc; ++i)
        parts.insert(argv[i]);
    // With no part named on the command line, every part runs.
    const auto wanted = [&](const char *part) { return parts.empty() || parts.count(part) > 0; };
    CreateForms();
    // The edition is set once, before any part runs.
    Frm_HM_Log->EditionCode = EditionBrandUser;
    std::printf("bus_search: M-Bus at %d Bd, send interval 300 ms, one send a step\n", Baud);
    bool ok = true;
    // Each part runs only while every earlier one succeeded; Log reports no result.
    if (ok && wanted("primary"))
        ok = Primary(app);
    if (ok && wanted("wildcard"))
        ok = Wildcard(app);
    if (ok && wanted("files"))
        ok = Files();
    if (ok && wanted("log"))
        Log();
    DestroyForms();
    // Exit status 1 when a part failed or a search ran past its limit.
    return ok ? 0 : 1;
}
