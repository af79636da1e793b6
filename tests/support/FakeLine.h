// A serial line in memory behind the platform seam, to show what a pseudo-terminal cannot:
// modem lines, DTR and RTS, line errors, failing calls, a transmitter that is held, the order of
// device calls. Test code drives the far side from the test thread; the port's threads see it
// through a FakeDevice.
#pragma once
#include "CommDevice.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FakeLine {
public:
    FakeLine();
    ~FakeLine();

    // The far side
    void Send(const std::vector<comm::BYTE> &bytes);   // bytes the port will receive
    void RaiseLineErrors(comm::DWORD ceFlags);
    void SetModemLines(comm::DWORD msFlags);           // raises EV_CTS/EV_DSR/EV_RLSD/EV_RING for changes
    void HangUp();
    // Makes the named device call fail with error from now on ("SetState", "ModemStatus",
    // "EscapeFunction", "Purge", "Transmit", "GetState"); several calls may fail at once, and
    // an error of 0 lets the call succeed again. "" clears them all.
    void FailCall(const std::string &call, comm::DWORD error);
    // The transmitter takes this many more bytes, then holds (as CTS flow control would).
    void HoldTransmitterAfter(std::size_t bytes);

    std::vector<comm::BYTE> Sent();   // what the port has put on the line
    std::vector<std::string> Log();   // device calls and what the test appended, in order
    void Append(const std::string &entry);
    comm::DCB LastState();
    bool Dtr();
    bool Rts();
    std::size_t HeldBytes();          // written but held in the output queue
    bool IsOpen();

private:
    friend class FakeDevice;
    friend class FakeBackend;
    void Wake();
    std::mutex m_;
    int wake_;
    bool open_ = false;
    std::vector<comm::BYTE> incoming_;
    comm::DWORD lineErrors_ = 0;
    comm::DWORD modem_ = 0;
    comm::DWORD modemEvents_ = 0;
    bool hungUp_ = false;
    std::map<std::string, comm::DWORD> failing_;
    std::size_t holdAfter_ = SIZE_MAX;
    std::vector<comm::BYTE> sent_;
    std::vector<comm::BYTE> held_;
    std::vector<std::string> log_;
    comm::DCB state_{};
    bool dtr_ = false;
    bool rts_ = false;
};

// Opens the lines registered under a path; any other path goes to the system (a pseudo-terminal
// of a simulated line beside the fake, a path that does not exist).
class FakeBackend : public comm::Backend {
public:
    std::shared_ptr<FakeLine> AddLine(const std::string &path);
    std::unique_ptr<comm::Device> Open(const std::string &path, comm::DWORD &error) override;

private:
    std::map<std::string, std::shared_ptr<FakeLine>> lines_;
};

// Installs a fake backend for the lifetime of the object.
class FakeBackendScope {
public:
    FakeBackendScope() { comm::SetBackend(&backend); }
    ~FakeBackendScope() { comm::SetBackend(nullptr); }
    FakeBackend backend;
};
