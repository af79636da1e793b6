// Helpers shared by the test programs.
//
//   TestApp()            the QApplication of the test program, created on first use (offscreen
//                        platform unless QT_QPA_PLATFORM says otherwise); call it before making
//                        widgets or waiting for events.
//   WaitUntil(cond, ms)  processes Qt events until cond() is true or ms milliseconds have passed;
//                        returns cond()'s last value. For bounded waits on a condition, never a
//                        bare sleep. Objects handed to deleteLater() go as they would in the
//                        event loop.
//   PtyPair              a pseudo-terminal pair (openpty) in raw mode: open SlavePath() like any
//                        serial port and play the far side through the master.
#pragma once
#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

QApplication &TestApp();

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

class PtyPair {
public:
    PtyPair();    // fails the running test when no pair can be made
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    const std::string &SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Writes all bytes to the far side's end (the port reads them).
    void Write(const std::vector<std::uint8_t> &bytes);
    void Write(const std::string &bytes);
    // Reads what the port wrote until count bytes have come or timeoutMs has passed.
    std::vector<std::uint8_t> Read(std::size_t count, int timeoutMs = 5000);
    // Everything the port has written that is waiting now.
    std::vector<std::uint8_t> ReadAvailable();
    // Hangs up the far side.
    void CloseMaster();
    // The pair keeps its own slave descriptor so the line stays up between opens; this drops it.
    void CloseSlave();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace testsupport
