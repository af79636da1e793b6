// The port search: the ports of the interface dialog's list opened in turn at 19200 8N1 and
// probed, a port that does not open passed over, the next port on silence, the end of the
// list, and a meter found on a simulated line.
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "ProgramFixture.h"
#include "SimLine.h"
#include "TestSupport.h"
#include "vesk_serial.h"

namespace {

using testsupport::PtyPair;
using testsupport::WaitUntil;

// A path in a directory that does not exist, so opening it fails. The tests use it as a port the
// search must pass over.
const QString Missing = QStringLiteral("/nonexistent/ttyMissing0");
const QString Searching = QStringLiteral("Идет поиск, пожалуйста подождите.");
const QString Silent = QStringLiteral("Извините, ошибка обмена. Устройство не отвечает.");
// The exact bytes the search sends to every port it opens. Each test compares what a line receives
// against this vector.
const std::vector<std::uint8_t> Probe{0x5A, 0x00, 0x05, 0x01, 0xA1};

// Panel 0 carries the exchange message and panel 1 the name of the port being probed, as the
// checks below rely on.
QString Panel(int index) { return Frm_HM_Log->StatusBar->PanelText(index); }
QString Path(const std::string &path) { return QString::fromStdString(path); }

class PortSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows = std::make_unique<testsupport::ProgramWindows>(QStringLiteral("9.21.050"));
        // Both timers are stopped so nothing fires on its own. The stepped test calls ExTimerTimer
        // and ExTOTimerTimer by hand, and any other start of these timers must come from the
        // search itself.
        Frm_HM_Log->ExTimer->SetEnabled(false);
        Frm_HM_Log->ExTOTimer->SetEnabled(false);
        // Both labels are set to "old" so a test can tell whether the search touched them, as the
        // refused M-Bus case checks.
        Frm_HM_Log->Lbl_DevType->setText(QStringLiteral("old"));
        Frm_HM_Log->Lbl_DevType2->setText(QStringLiteral("old"));
    }
    void TearDown() override
    {
        // Closes whatever port a search left open, before the windows that hold the port are torn
        // down.
        Frm_HM_Log->SerialPort->Close();
        windows.reset();
    }
    // Replaces the interface dialog's port list. The search walks this list by index and keeps the
    // box's current index on the port it has reached.
    static void SetPorts(const QStringList &ports)
    {
        Frm_IrDA_Cfg->CmBox_Port->clear();
        Frm_IrDA_Cfg->CmBox_Port->addItems(ports);
    }

    std::unique_ptr<testsupport::ProgramWindows> windows;
};

// Under M-Bus the search is refused before it changes anything. Under PVYR it sets its labels
// first and only then finds the list empty, so the step timer is never started.
TEST_F(PortSearch, RefusedOutsideTheProprietaryProtocolAndWithoutPorts)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
    m->ItemDevSeachClick();
    EXPECT_EQ(Panel(0), QStringLiteral("Не возможно осуществить поиск счетчиков в данном режиме."));
    EXPECT_EQ(m->Lbl_DevType->text(), QStringLiteral("old"));
    EXPECT_EQ(m->Lbl_DevType2->text(), QStringLiteral("old"));

    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolPVYR;
    SetPorts({});
    m->ItemDevSeachClick();
    EXPECT_EQ(Panel(0), QStringLiteral("Ни один последовательный порт не определен."));
    EXPECT_EQ(m->Lbl_DevType->text(), Searching);
    EXPECT_TRUE(m->Lbl_DevType2->text().isEmpty());
    EXPECT_FALSE(m->ExTimer->Enabled());
}

// Stepped by hand: the step timer's tick sends the probe, the time-out moves on.
TEST_F(PortSearch, PassesOverAPortThatDoesNotOpenAndMovesOnAtEachSilence)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    PtyPair first, second;
    // The search must skip index 0 (cannot open) and stop on index 1, then go on to index 2 after
    // a silence.
    SetPorts({Missing, Path(first.SlavePath()), Path(second.SlavePath())});
    // Open before the search at another line: closed first, reopened at the search's line.
    m->SerialPort->SetPort(Path(first.SlavePath()));
    m->SerialPort->SetBaudRate(br2400);
    m->SerialPort->Parity()->SetBits(prEven);
    m->SerialPort->SetStopBits(sbTwoStopBits);
    m->SerialPort->Open();
    ASSERT_TRUE(m->SerialPort->Connected());
    // A pending chain read and a partial reception count are left behind. The search must replace
    // the request kind with its own.
    m->RequestKind = ReqReadChain;
    m->RxCount = 3;

    // The click opens the first port that opens and arms the 200 ms step timer. It sends nothing
    // yet; the probe goes out on the timer's tick.
    m->ItemDevSeachClick();
    EXPECT_EQ(m->PortSearchIndex, 1);
    EXPECT_EQ(Frm_IrDA_Cfg->CmBox_Port->currentIndex(), 1);
    ASSERT_TRUE(m->SerialPort->Connected());
    EXPECT_EQ(m->SerialPort->Port(), Path(first.SlavePath()));
    EXPECT_EQ(Panel(1), Path(first.SlavePath()));
    EXPECT_TRUE(Panel(0).isEmpty());
    EXPECT_EQ(m->Lbl_DevType->text(), Searching);
    EXPECT_TRUE(m->Lbl_DevType2->text().isEmpty());
    // Reopened at 19200 8N1 even though it was open at 2400 with even parity and two stop bits, so
    // the search closes and reopens it rather than reusing the open line.
    EXPECT_EQ(m->SerialPort->BaudRate(), br19200);
    EXPECT_EQ(m->SerialPort->DataBits(), dbEight);
    EXPECT_EQ(m->SerialPort->StopBits(), sbOneStopBit);
    EXPECT_EQ(m->SerialPort->Parity()->Bits(), prNone);
    EXPECT_EQ(m->RequestKind, ReqPortSearch);
    EXPECT_TRUE(m->ExTimer->Enabled());
    EXPECT_EQ(m->ExTimer->Interval(), 200);

    // One tick sends the probe and arms the 1000 ms time-out. The read waits up to 2000 ms for the
    // five bytes.
    m->ExTimerTimer();
    EXPECT_EQ(first.Read(Probe.size(), 2000), Probe);
    EXPECT_TRUE(m->ExTOTimer->Enabled());
    EXPECT_EQ(m->ExTOTimer->Interval(), 1000);

    // A time-out with no answer reports the silence, advances to index 2, opens that port and
    // re-arms the step timer, so the next tick probes the new port.
    m->ExTOTimerTimer();
    EXPECT_EQ(Panel(0), Silent);
    EXPECT_EQ(m->PortSearchIndex, 2);
    EXPECT_EQ(m->SerialPort->Port(), Path(second.SlavePath()));
    EXPECT_EQ(Panel(1), Path(second.SlavePath()));
    EXPECT_TRUE(m->ExTimer->Enabled());
    m->ExTimerTimer();
    EXPECT_EQ(second.Read(Probe.size(), 2000), Probe);

    // A time-out on the last port ends the list. The index goes to 3, the number of ports; the
    // port is closed and the box stays on the last entry, index 2.
    m->ExTOTimerTimer();
    EXPECT_EQ(Panel(0), QStringLiteral("Теплосчетчик не обнаружен."));
    EXPECT_EQ(m->Lbl_DevType->text(), QStringLiteral("Поиск завершен, теплосчетчик не обнаружен."));
    EXPECT_FALSE(m->SerialPort->Connected());
    EXPECT_EQ(m->PortSearchIndex, 3);
    EXPECT_EQ(Frm_IrDA_Cfg->CmBox_Port->currentIndex(), 2);
    EXPECT_FALSE(m->ExTimer->Enabled());
    // The earlier port got only its one probe. Moving on does not write to a port already passed.
    EXPECT_TRUE(first.ReadAvailable().empty());
}

TEST_F(PortSearch, NoPortOpensReportsAtOnce)
{
    // Neither port opens, so the search ends inside the click. The index reaches 2, the count of
    // ports, and no timer is started.
    SetPorts({Missing, Missing + QLatin1Char('1')});
    Frm_HM_Log->ItemDevSeachClick();
    EXPECT_EQ(Panel(0), QStringLiteral("Теплосчетчик не обнаружен."));
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text(), QStringLiteral("Поиск завершен, теплосчетчик не обнаружен."));
    EXPECT_EQ(Frm_HM_Log->PortSearchIndex, 2);
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
}

// A request still pending when the search starts must not cut the search short: its
// time-out would otherwise stop the probe's step timer.
TEST_F(PortSearch, APendingRequestDoesNotStopTheProbe)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    PtyPair port;
    SetPorts({Path(port.SlavePath())});
    m->RequestKind = ReqReadChain;
    // A 50 ms time-out of the earlier request is already running when the search starts. The probe
    // still has to go out in real time, within the 3000 ms wait.
    m->ExTOTimer->SetInterval(50);
    m->ExTOTimer->SetEnabled(true);
    m->ItemDevSeachClick();
    std::vector<std::uint8_t> sent;
    // Bytes are gathered across reads, since the probe may arrive in more than one piece.
    EXPECT_TRUE(WaitUntil([&] {
        const auto more = port.ReadAvailable();
        sent.insert(sent.end(), more.begin(), more.end());
        return sent.size() >= Probe.size();
    }, 3000));
    EXPECT_EQ(sent, Probe);
    EXPECT_EQ(m->RequestKind, ReqPortSearch);
}

// Real time, against the simulated meter: a missing port, a silent one, the meter on the third.
TEST_F(PortSearch, FindsTheMeterBehindAMissingAndASilentPort)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    PtyPair silent;
    sim::SimLine line;
    line.AddMeter();
    line.Start();
    SetPorts({Missing, Path(silent.SlavePath()), Path(line.SlavePath())});

    m->ItemDevSeachClick();
    // The missing port is skipped at once. The silent one costs a 200 ms step and a 1000 ms
    // time-out, and the meter's port another 200 ms step. That is about 1.4 s, well inside the
    // 8000 ms wait.
    ASSERT_TRUE(WaitUntil([] { return Panel(0) == QStringLiteral("Обмен успешно завершен."); }, 8000)) << Panel(0).toStdString();
    // The silent port did get the probe. 100 ms is enough here because it was written long before.
    EXPECT_EQ(silent.Read(Probe.size(), 100), Probe);
    const auto requests = line.Requests();
    // The meter saw exactly one request, so the search stops probing after the first answer.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, sim::Bytes(Probe.begin(), Probe.end()));
    // The search stays on index 2 with the port open at 19200, and both timers are stopped.
    EXPECT_EQ(m->PortSearchIndex, 2);
    EXPECT_TRUE(m->SerialPort->Connected());
    EXPECT_EQ(Panel(1), Path(line.SlavePath()));
    EXPECT_EQ(m->SerialPort->BaudRate(), br19200);
    EXPECT_EQ(m->RequestKind, ReqPortSearch);
    EXPECT_FALSE(m->ExTimer->Enabled());
    EXPECT_FALSE(m->ExTOTimer->Enabled());
}

} // namespace
