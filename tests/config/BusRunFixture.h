// The bus-wide configuration against a simulated line of many meters: the window opened as the
// user opens it, a run started and waited for, and its result table read as a screen reader
// reads it, through the grid's accessible table.
#pragma once
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"
#include "TestWindows.h"

#include <QTimer>

#include <vector>

#include "AccessibleTable.h"
#include "BroadcastSet.h"
#include "SimLine.h"
#include "StringGrid.h"

namespace busrun {

using namespace enginetest;

using Row = std::vector<QString>;

class BusRunSim : public SimLineTest {
public:
    explicit BusRunSim(sim::Protocol protocol) : SimLineTest(protocol) {}

    // The meters on the line (the first given is the line's first), the program's port open on
    // it, the window opened from the menu and closed again, so that it holds what the menu gives.
    void StartMeters(const std::vector<sim::MeterState> &meters)
    {
        const bool modbus = line.LineProtocol() == sim::Protocol::Modbus;
        for (std::size_t i = 0; i + 1 < meters.size(); ++i)
            onLine.push_back(&line.AddMeter(meters[i]));
        Start(meters.back(), modbus ? TFrm_IrDA_Cfg::ProtocolModbus : TFrm_IrDA_Cfg::ProtocolMBus);
        onLine.push_back(started);
        TFrm_HM_Log *m = Frm_HM_Log;
        m->MBusSendTO = 50;
        m->ExTOTimer->SetInterval(AnswerTimeout);
        QTimer::singleShot(0, [] { Frm_BroadSet->Close(); });
        m->ItemSetParamClick();
    }

    // A range run of the options; M-Bus answers the password prompt with password.
    void ChooseRange(int first, int last, bool clock, bool pulses)
    {
        TFrm_BroadSet *w = Frm_BroadSet;
        w->RdBtn_PrimAddr->setChecked(true);
        w->SpEdit_AddrSt->setValue(first);
        w->SpEdit_AddrFin->setValue(last);
        w->ChBox_RET_Set->setChecked(clock);
        w->ChBox_PulsesSet->setChecked(pulses);
    }

    // Presses "Начать" (typing password into the prompt when one shows) and waits for the end.
    bool Run(int limitMs, const QString &password = QStringLiteral("8627"))
    {
        if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
            testwin::AnswerPassword(tk::mrOk, [password] { Frm_Password->Edit_Psw->setText(password); });
        Frm_BroadSet->Btn_Start->click();
        return WaitUntil([] { return Frm_HM_Log->RequestKind == ReqIdle; }, limitMs);
    }

    // The result table's rows, heading included, as its accessible table gives them.
    static std::vector<Row> Table()
    {
        tk::StringGrid *grid = Frm_BroadSet->StrGrid_BroadAddr;
        std::vector<Row> rows;
        for (int r = 0; r < testsupport::AccessibleRowCount(grid); ++r) {
            const QStringList cells = testsupport::AccessibleRow(grid, r);
            rows.emplace_back(cells.begin(), cells.end());
        }
        return rows;
    }

    std::vector<sim::SimMeter *> onLine;   // the meters in the order given
};

} // namespace busrun
