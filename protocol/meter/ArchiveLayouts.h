// Which record layout decodes an archive answer, and the block-advance rule every layout ends
// with. Pure: the calendar-log window applies the results to its tables, gauges and the
// exchange engine.
//
// A read walks block numbers in groups of G. An answer whose R records are all empty moves the
// read to the next group; when that happens at the first block of two consecutive groups, the
// log has ended. Otherwise the next block follows, up to the layout's block limit L.
#pragma once
#include <QtGlobal>

#include <optional>
#include <span>

namespace archive {

enum class Decoder {
    McHL, McDL, McML, McYL, McEL,
    NwMcHL, NwMcDL, NwMcML, NwMcYL, NwMcEL,
    SFUsHL, SFUsDL, SFUsML, SFUsYL, SFUsEL,
    UsHL, UsDL, UsML, UsYL, UsEL,
    McPL,
};

struct Layout {
    Decoder decoder;
    int records;       // R, records per answer
    int recordSize;    // S, bytes
    int blockLimit;    // L
    int groupSize;     // G
    bool twoByteHead;  // the answer head is one byte longer: records from answer byte 7
};

// The layout of an answer by log kind, family and firmware; none for a meter or log the program
// has no layout for. Mc firmware up to 0x1500 keeps the 32-byte layouts (the meter's parameter
// layouts also switch only above 0x1500).
std::optional<Layout> SelectLayout(int logKind, int family, int fwVersion);

// The block after which a read stops retrying: the engine's skip limit of the family and log
// kind, but never at or beyond the block limit of the layout the answers would have.
int SkipLimit(int family, int logKind, int fwVersion);

// Answer byte where record 0 starts.
constexpr int FirstRecordByte(const Layout &layout) { return layout.twoByteHead ? 7 : 6; }

constexpr int EmptyGroupFlags = 25;

struct BlockState {
    qint32 block = 1;
    quint8 stop = 0;
    quint8 endReached = 0;
    std::span<quint8, EmptyGroupFlags> emptyGroups;
};

enum class BlockNext { Request, Complete, Stopped };

struct BlockAdvance {
    BlockNext next;
    int gauge;   // percent, for Request and Complete; unchanged for Stopped
};

// One answer with `empty` empty records has been decoded: moves the read state on.
BlockAdvance AdvanceBlock(BlockState &state, int empty, const Layout &layout);

// block × 100 / limit rounded to the nearest, ties to even.
int GaugePercent(qint64 block, qint64 limit);

} // namespace archive
