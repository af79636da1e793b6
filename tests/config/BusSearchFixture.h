// The device search against a simulated line of many meters: the meters, the search window
// opened as the user opens it, and what it shows (the table, the exchange log without times).
#pragma once
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include <QRegularExpression>
#include <QTimer>

#include <vector>

#include "AccessibleTable.h"
#include "DevSearch.h"
#include "Remote.h"
#include "SimLine.h"
#include "StringGrid.h"

namespace bussearch {

using namespace enginetest;

// A meter at a primary address with an identification number (decimal digits, as the M-Bus
// header carries them) and a medium.
inline sim::MeterState Meter(int address, std::uint32_t serial, std::uint8_t medium = 0x04)
{
    sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
    s.address = std::uint8_t(address);
    s.identity.serial = serial;
    s.identity.deviceType = medium;
    return s;
}

using Row = std::vector<QString>;

class BusSearchSim : public SimLineTest {
public:
    static constexpr int SendInterval = 500;
    // A whole search's wait, far above what it takes; an exchange waits ExchangeLimit.
    static constexpr int SearchLimit = 150000;

    explicit BusSearchSim(sim::Protocol protocol = sim::Protocol::MBus) : SimLineTest(protocol) {}

    // The meters on the line, the program's port open on it, the search window opened from the
    // menu and closed again, so that it holds what the menu gives it.
    void StartMeters(const std::vector<sim::MeterState> &meters)
    {
        const bool modbus = line.LineProtocol() == sim::Protocol::Modbus;
        // The first meter given is the line's first (line.State()); Start adds the last.
        for (std::size_t i = 0; i + 1 < meters.size(); ++i)
            line.AddMeter(meters[i]);
        Start(meters.back(), modbus ? TFrm_IrDA_Cfg::ProtocolModbus : TFrm_IrDA_Cfg::ProtocolMBus);
        TFrm_HM_Log *m = Frm_HM_Log;
        // Each step waits this long and gives the meter 150 ms less to answer: room enough for a
        // loaded machine to carry the answer across, where a shorter wait would rightly take a
        // late answer for none.
        m->MBusSendTO = SendInterval;
        m->ModbusSendTO = SendInterval;
        m->MBusSendRpt = 1;
        m->ModbusSendRpt = 1;
        Frm_IrDA_Cfg->CmBox_BaudRate->setCurrentIndex(3);
        QTimer::singleShot(0, [] { Frm_DevSrch->Close(); });
        m->ItemIntSearchClick();
        Frm_Remote->Memo_AT->clear();
    }

    // Starts the search and waits for its end.
    bool Search(int limitMs = SearchLimit)
    {
        Frm_DevSrch->Btn_Search->click();
        return WaitUntil([] { return Frm_HM_Log->RequestKind != ReqBusSearch; }, limitMs);
    }

    // Waits until the meters have heard every frame that the exchange log shows sent: the line
    // reads a frame a moment after the program has written it.
    bool SentFramesHeard()
    {
        static const QRegularExpression frame(QStringLiteral("^PC -> Dev:   [0-9A-F]{2} "));
        const auto sent = std::size_t(Log().filter(frame).size());
        return WaitUntil([this, sent] { return line.RequestCount() >= sent; }, ExchangeLimit);
    }

    // The result table below its caption row, as its accessible table gives it.
    static std::vector<Row> Table()
    {
        tk::StringGrid *grid = Frm_DevSrch->StrGrid_Dev;
        std::vector<Row> rows;
        for (int r = 1; r < testsupport::AccessibleRowCount(grid); ++r) {
            const QStringList cells = testsupport::AccessibleRow(grid, r);
            rows.emplace_back(cells.begin(), cells.end());
        }
        return rows;
    }

    // The exchange log's lines with their time stamps left out.
    static QStringList Log()
    {
        static const QRegularExpression time(QStringLiteral(R"( \[\d\d:\d\d:\d\d\.\d\d\d\])"));
        QStringList lines = Frm_Remote->Memo_AT->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        for (QString &line : lines)
            line.remove(time);
        return lines;
    }
};

} // namespace bussearch
