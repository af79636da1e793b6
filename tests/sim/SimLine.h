// A simulated serial line: a pseudo-terminal pair whose slave path the program opens like any
// port, with meters and adapters on the far end.
//
//   SimLine line(Protocol::Pvyr);
//   SimMeter &m = line.AddMeter(MeterState{});       any number, before or after Start
//   line.Start();
//   open line.SlavePath() in the program ...
//   line.Requests()                                  every request cut, with its arrival time
//   line.Faults().Next(Fault::Silence);              FaultPlan.h
//   line.WithState([](MeterState &s) { ... });       the first meter's state, under the lock
//   line.Stop();                                     or the destructor
//   line.SetPaceBaud(2400);                          answers take the line's time (SimModem.h for UseModem)
//
// A thread polls the master, cuts the bytes into requests by the protocol's Cutter (after a
// silence of GapMs, 500 ms or 20 ms for Modbus, a partial request is dropped or, in Modbus, ends), offers each request to the devices, and writes
// their answers through the fault plan. Answers of several devices to one request collide:
// their bytes are ANDed, as on an M-Bus line. The line keeps a slave descriptor of its own open,
// so the program may close and reopen the port; it hangs up only by the HangUp fault.
#pragma once
#include "FaultPlan.h"
#include "SimAdapter.h"
#include "SimMeter.h"
#include "SimModem.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class SimLine {
public:
    using Clock = std::chrono::steady_clock;
    struct Record {
        Bytes bytes;
        Clock::time_point at;   // requests: when the last byte was read; writes: when the write returned
        // Writes: just before the first byte was handed to the line, so the program cannot
        // have had the answer earlier; requests: as at.
        Clock::time_point begun = at;
    };

    explicit SimLine(Protocol protocol = Protocol::Pvyr);   // throws std::runtime_error without a pty
    ~SimLine();
    SimLine(const SimLine &) = delete;
    SimLine &operator=(const SimLine &) = delete;

    SimMeter &AddMeter(MeterState state = {});
    SimAdapter &AddAdapter(AdapterState state = {});
    // A meter that only the adapter reaches.
    SimMeter &AddMeterBehind(SimAdapter &adapter, MeterState state = {});

    void Start();
    void Stop();

    const std::string &SlavePath() const { return slavePath_; }
    Protocol LineProtocol() const { return protocol_; }

    // The first meter added (the line must have one).
    SimMeter &Meter();
    void WithState(const std::function<void(MeterState &)> &change) { Meter().WithState(change); }
    MeterState State() { return Meter().State(); }

    std::vector<Record> Requests() const;
    std::size_t RequestCount() const;
    std::vector<Record> Writes() const;   // each answer piece as it left
    void ClearRecords();

    FaultPlan &Faults() { return faults_; }
    // Bytes sent at once from the meter's side, outside any exchange.
    void Send(Bytes bytes);
    void SetCutter(Cutter cutter);
    void SetGapMs(int ms) { gapMs_ = ms; }
    // Each read (RX) and write (TX) in hex on stderr, as the program traces its side.
    void SetTrace(bool on) { trace_ = on; }
    bool HungUp() const { return hungUp_; }
    // Each answer leaves when the request and the answer would have crossed a line of this
    // speed, 11 bits a byte; 0 (the default) answers at once.
    void SetPaceBaud(int baud) { paceBaud_ = baud; }
    // A GSM modem stands in front of the meters (SimModem.h); call before Start.
    void UseModem();

private:
    struct Pending {
        Clock::time_point due;
        Bytes bytes;
        std::size_t sent = 0;
        bool hangUp = false;
        Clock::time_point begun{};
    };

    SimMeter &NewMeter(MeterState state);   // under the lock
    void Run();
    void Take(Bytes &input, Clock::time_point lastRead, Clock::time_point now);
    void Dispatch(Bytes frame, Clock::time_point now);
    void Queue(std::vector<AnswerPiece> pieces, Clock::time_point now);
    bool WriteDue(Clock::time_point now);   // false once the line has hung up
    void Wake();
    void Trace(const char *direction, std::span<const std::uint8_t> bytes) const;
    void CloseLine();

    const Protocol protocol_;
    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;
    std::string slavePath_;

    mutable std::mutex mutex_;   // the devices' state, the records, the cutter, bytes to send
    std::vector<std::unique_ptr<SimDevice>> devices_;
    std::vector<SimDevice *> onLine_;   // offered every request (not the meters behind adapters)
    SimMeter *first_ = nullptr;
    std::vector<Record> requests_;
    std::vector<Record> writes_;
    Cutter cutter_;
    Bytes toSend_;

    FaultPlan faults_;
    std::deque<Pending> out_;   // the line thread's own
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> trace_{false};
    std::atomic<int> gapMs_{500};
    std::atomic<int> paceBaud_{0};
    std::unique_ptr<SimModem> modem_;
};

} // namespace sim
