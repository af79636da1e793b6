// The flow test's measurement stream as bytes: the search for its 10-byte records
// (5A A5 d0..d7), their two layouts, the older layout's millisecond counter, and the tail that
// waits for the next read. No window code.
//
// Records are taken where 5A A5 stands; anywhere else the search moves on byte by byte. Bytes
// that may still become a record (a started record, a trailing 5A) wait for the next read.
// Ahead of the first record the status answer to the start command may stand; it is handed back
// apart. The older layout's 16-bit counter wraps when it falls below the previous record's.
#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace flow {

constexpr std::uint8_t Marker0 = 0x5A, Marker1 = 0xA5;
constexpr std::size_t RecordSize = 10;
constexpr int Columns = 10;
// The newer layout from this firmware word on (the number 1501, not a version word).
constexpr qint32 NewerLayoutAbove = 0x5DC;

// Cells of one table row; a column the layout does not fill is nullopt.
using Row = std::array<std::optional<QString>, Columns>;

// What a run remembers between reads; a new run starts from a fresh state.
struct StreamState {
    bool newerLayout = false;
    qint64 wrap = 0;           // added to the older layout's counter
    int lastCounter = -1;      // the older layout's counter of the previous record
    bool recordSeen = false;   // the start's answer can only stand ahead of the first record
    bool answerSeen = false;
};

struct Scan {
    std::vector<Row> rows;
    std::size_t consumed = 0;          // bytes done with; the rest waits for the next read
    std::vector<std::uint8_t> answer;  // a status answer to the start, whole, or empty
};

// The rows of the records held, in order.
Scan ScanStream(std::span<const std::uint8_t> held, StreamState &state);

// One record's cells (record[0..9], the marker included).
Row DecodeRecord(std::span<const std::uint8_t, RecordSize> record, StreamState &state);

// After the stop command: the stream records still ahead of its answer. skip bytes are records
// (or bytes before any frame) to drop; wait tells that what is left may still be a record.
struct TailSkip {
    std::size_t skip = 0;
    bool wait = false;
};
TailSkip SkipStreamTail(std::span<const std::uint8_t> held);

} // namespace flow
