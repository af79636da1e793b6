/*
 * Parses the raw byte stream of the flow test. ScanStream walks the held bytes, hands each 10-byte
 * record to DecodeRecord and picks out the status answer to the start command. SkipStreamTail
 * measures which leftover records can be dropped after the stop command. StreamState carries the
 * layout choice, the counter wrap and what has been seen across reads, so one state must last for
 * a whole run. The caller drops the consumed or skipped bytes and keeps the rest for the next
 * read.
 */
#include "FlowStream.h"

#include <limits>

#include "PvyrFrame.h"
#include "ValueFormat.h"

namespace flow {

namespace {

constexpr std::uint8_t StartAnswerCode = 0xBA;   // the flow-test command's answer
// Length of a status answer; its third byte must equal this value.
constexpr std::size_t StatusAnswerSize = 6;

QString Num(unsigned v) { return QString::number(v); }

unsigned Bit(std::uint8_t b, int n) { return (b >> n) & 1u; }

// A whole, valid status answer to the flow-test command at held[at].
bool IsStartAnswer(std::span<const std::uint8_t> held, std::size_t at)
{
    // The callers only pass an at below held.size(), so the subtraction cannot wrap.
    if (held.size() - at < StatusAnswerSize)
        return false;
    const auto frame = held.subspan(at, StatusAnswerSize);
    // The check runs over bytes 1 to 5, skipping the leading marker, and must come out zero.
    return frame[2] == StatusAnswerSize && frame[3] == StartAnswerCode && pvyr::Crc8(frame.subspan(1)) == 0;
}

} // namespace

Row DecodeRecord(std::span<const std::uint8_t, RecordSize> r, StreamState &state)
{
    // Bytes 0 and 1 are the marker, so data bytes d0 to d7 are r[2] to r[9].
    const std::uint8_t d0 = r[2], d1 = r[3], d2 = r[4], d3 = r[5], d4 = r[6], d5 = r[7], d6 = r[8], d7 = r[9];
    Row row;
    // The low six bits of d0 and d2 are the high bits of two 14-bit values. Their top two bits are
    // used differently by each layout.
    row[0] = Num((d0 & 0x3Fu) * 256 + d1);
    row[3] = Num((d2 & 0x3Fu) * 256 + d3);
    if (state.newerLayout) {
        row[1] = Num(d4 & 0x7Fu);
        row[2] = Num(d6 & 0x7Fu);
        row[4] = Num(d5 & 0x7Fu);
        row[5] = Num(d7 & 0x7Fu);
        // Two digits run together, bit 7 of d6 and then the top bits of d0 as 0 to 3, giving for
        // example "13". Columns 6 and 9 stay empty in this layout.
        row[7] = Num(Bit(d6, 7)) + Num(d0 >> 6);
        row[8] = Num(Bit(d2, 6));
        return row;
    }
    row[1] = Num(d4 & 0x1Fu);
    row[2] = Num(16 * Bit(d7, 7) + 8 * Bit(d7, 6) + 4 * Bit(d4, 5));
    row[4] = Num(d5 & 0x1Fu);
    row[5] = Num(16 * Bit(d7, 3) + 8 * Bit(d7, 2) + 4 * Bit(d5, 5));
    row[6] = Num(d6);
    row[7] = Num(d7 & 3u);
    row[8] = Num((d7 >> 4) & 3u);
    // A 16-bit counter: the top two bits of d0, d2, d4 and d5 make bits 15 to 8, and d6 is the low
    // byte.
    const int counter = (d0 >> 6) << 14 | (d2 >> 6) << 12 | (d4 >> 6) << 10 | (d5 >> 6) << 8 | d6;
    // A drop means the counter wrapped. With lastCounter at 65000 and counter at 500, wrap becomes
    // 65536 and column 9 reads 66.036. The limit keeps wrap within qint32 range.
    if (state.lastCounter >= 0 && counter < state.lastCounter && state.wrap <= std::numeric_limits<qint32>::max() - 0x20000)
        state.wrap += 0x10000;
    state.lastCounter = counter;
    row[9] = FloatToFixedStrNaN(double(state.wrap + counter) / 1000.0, 3);
    return row;
}

Scan ScanStream(std::span<const std::uint8_t> held, StreamState &state)
{
    Scan scan;
    const std::size_t size = held.size();
    std::size_t i = 0;
    while (i < size) {
        if (held[i] != Marker0) {
            ++i;
            continue;
        }
        // The answer is looked for only once, and only before the first record.
        const bool answerDue = !state.recordSeen && !state.answerSeen;
        if (answerDue && IsStartAnswer(held, i)) {
            scan.answer.assign(held.begin() + i, held.begin() + i + StatusAnswerSize);
            state.answerSeen = true;
            i += StatusAnswerSize;
            continue;
        }
        if (i + 1 == size)
            break;   // a trailing 5A may begin a record
        if (held[i + 1] != Marker1) {
            // Ahead of the first record a status answer may still be arriving.
            if (answerDue && size - i < StatusAnswerSize)
                break;
            ++i;
            continue;
        }
        // consumed stops at this marker, so the record is decoded from its start once it is whole.
        if (size - i < RecordSize)
            break;   // the rest of the record comes with the next read
        scan.rows.push_back(DecodeRecord(held.subspan(i).first<RecordSize>(), state));
        state.recordSeen = true;
        i += RecordSize;
    }
    // Every byte before i was decoded, taken as the answer or skipped as noise, and bytes from i
    // on wait for the next read.
    scan.consumed = i;
    return scan;
}

// Example: a whole record followed by a valid 6-byte answer gives skip 10 and wait false. A record
// cut after 4 bytes gives a skip up to its marker and wait true.
TailSkip SkipStreamTail(std::span<const std::uint8_t> held)
{
    const std::size_t size = held.size();
    std::size_t i = 0;
    for (;;) {
        // Bytes before any marker are counted as skippable too.
        while (i < size && held[i] != Marker0)
            ++i;
        // With no marker, or a marker as the last byte, everything before it may go while what
        // follows is still unknown.
        if (i + 1 >= size)
            return {i, true};
        // An adapter at address A5 answers with 5A A5 too; its answer is whole and valid.
        if (held[i + 1] != Marker1 || IsStartAnswer(held, i))
            return {i, false};
        if (size - i < RecordSize)
            return {i, true};
        i += RecordSize;
    }
}

} // namespace flow
