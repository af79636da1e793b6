// Faults that a simulated line puts into its answers. A rule applies to the next answer, to
// every n-th answer, or to the answers to one command (proprietary command code, M-Bus C field,
// Modbus function); only requests that some device answers count. The first rule that fires
// shapes the answer; every matching rule counts it.
//
//   Silence        nothing is written
//   WrongChecksum  the checksum is spoiled (proprietary CRC byte, M-Bus CS, Modbus CRC)
//   WrongCode      the code is spoiled and the checksum made right again (proprietary: the
//                  request's code without 0x80; M-Bus: the C field; Modbus: the function)
//   NoiseBefore    three bytes of noise (00 FF 33) come first
//   Split          the answer in three pieces with `ms` between them (default 300)
//   Late           the whole answer after `ms` (default 1500)
//   Truncated      only the first half (at least three bytes, never all)
//   Shortened      the last data byte is left out and the frame made valid again: proprietary
//                  length byte and CRC, a Modbus read's byte count and CRC, an M-Bus long
//                  frame's L fields and checksum; an answer without data stays as it is
//   TrailingBytes  three stray bytes (A5 00 FF) follow the answer
//   Burst          9700 bytes of 0xFF instead of the answer, more than the program's buffer
//   Echo           the request's own bytes come back first, then the answer
//   HangUp         the line drops: the pseudo-terminal's master closes, the program's port sees
//                  a hang-up, and the line answers nothing more
//   Garble         a collision (several devices answering at once) arrives as 2 to 9 random
//                  bytes; answers of one device do not count for it
#pragma once
#include "SimFrames.h"

#include <mutex>
#include <optional>
#include <vector>

namespace sim {

enum class Fault { Silence, WrongChecksum, WrongCode, NoiseBefore, Split, Late, Truncated, Shortened, TrailingBytes, Burst, Echo, HangUp, Garble };

struct FaultRule {
    Fault fault = Fault::Silence;
    int every = 1;      // fires on every n-th matching answer
    int command = -1;   // only answers to this command; -1 any
    int times = -1;     // how often it fires; -1 without end
    int ms = -1;        // the gap of Split, the delay of Late; -1 their default
};

// One piece of a shaped answer: written `delayMs` after the piece before it.
struct AnswerPiece {
    int delayMs = 0;
    Bytes bytes;
    bool hangUp = false;
};

constexpr std::size_t kBurstBytes = 9700;

class FaultPlan {
public:
    void Next(Fault fault, int ms = -1);
    void Every(int n, Fault fault, int ms = -1);
    void ForCommand(std::uint8_t command, Fault fault, int times = -1, int ms = -1);
    void Add(FaultRule rule);
    void Clear();

    // For the line: the rule that fires on this answer, if any; counts the answer.
    // collision: several devices answered this request.
    std::optional<FaultRule> Take(int command, bool collision = false);

private:
    struct Active {
        FaultRule rule;
        int seen = 0;
    };
    std::mutex mutex_;
    std::vector<Active> rules_;
};

// The pieces the line writes for an answer under a fault (a plain answer is one piece).
std::vector<AnswerPiece> Shape(Protocol protocol, const Bytes &request, Bytes answer, const std::optional<FaultRule> &fault);

// The command of a request frame for the rules: proprietary byte 3, M-Bus C field, Modbus function.
int CommandOf(Protocol protocol, std::span<const std::uint8_t> frame);

} // namespace sim
