// The meter's side of the bench commands: the eFuse and the flow test's measurement stream.
// A test sets the values the meter reports and the faults of the stream; the meter keeps what
// it was sent.
#pragma once
#include "SimBytes.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

struct EFuseState {
    std::uint32_t value = 0;                  // what a read reports; the other operations set it
    std::optional<std::uint8_t> errorCode;    // every operation then answers error 7 with it
    std::vector<std::pair<std::uint8_t, std::uint32_t>> operations;   // operation, value sent
};

// The stream of 10-byte records (5A A5 d0..d7) that the start command (0x3A, 0x21, maximum
// index, period in 1/32768 s) begins: one record per period until the maximum index, in the
// layout of the meter's firmware (the older one up to 0x5DC, with its millisecond counter).
struct FlowStreamState {
    std::array<std::uint8_t, 8> data{};   // d0..d7 of every record; the older layout's counter replaces its bits
    std::uint16_t counterStart = 0;       // the older layout's counter in the first record
    int splitRecord = -1;                 // this record goes in two halves, splitPauseMs apart
    int splitPauseMs = 1500;
    int strayBefore = -1;                 // a stray 5A A5 goes ahead of this record
    int gapBefore = -1;                   // the stream pauses gapMs before this record
    int gapMs = 0;
    int tailOnStop = 0;                   // records still sent ahead of the stop's answer
    std::uint8_t serviceBaud = 6;         // the stream's baud-rate item (0x4D)
    std::vector<Bytes> commands;          // the data of every 0x3A of the 10-byte form

    // The run.
    bool running = false;
    int maxIndex = 0;
    double periodMs = 0;
    int sent = 0;
    bool gapDone = false;
    std::chrono::steady_clock::time_point next;
    Bytes secondHalf;
    std::chrono::steady_clock::time_point secondHalfDue;
};

struct Bench {
    EFuseState efuse;
    FlowStreamState stream;
};

} // namespace sim
