// Archive, event and radio-packet answers of any length and content, for every family, firmware,
// log kind and edition, as the log windows decode them: each record is a row (its time in column
// 0) or counted empty, no cell lies outside its table's columns, nothing is read from the checksum
// on (bytes there, an earlier exchange's, change nothing), and the block-advance step always
// moves the read forward.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ArchiveLayouts.h"
#include "FuzzCheck.h"
#include "McArchiveRecords.h"
#include "RecordBlocks.h"

namespace {

using archive::Decoder;

// The last column of the decoder's table, and a column none of its rows has.
struct Columns {
    int last;
    int never;
};

Columns TableColumns(Decoder d)
{
    switch (d) {
    case Decoder::McEL: case Decoder::NwMcEL: case Decoder::SFUsEL: case Decoder::UsEL: return {7, 5};
    case Decoder::McPL: return {4, 5};
    case Decoder::McHL: case Decoder::SFUsHL: case Decoder::UsHL: case Decoder::NwMcHL: return {17, 11};
    default: return {15, 11};
    }
}

archive::RecordBlock Decode(const std::vector<quint8> &held, const archive::Layout &layout, int fw, int edition)
{
    return archive::DecodeBlock(archive::AnswerBytes(held), layout, fw, edition);
}

bool Same(const archive::RecordBlock &a, const archive::RecordBlock &b) { return a.empty == b.empty && a.rows == b.rows; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 6)
        return 0;
    const int family = data[0] % 3;
    const int fw = data[1] << 8 | data[2];
    const int logKind = data[3] % 8;
    const int edition = (data[3] >> 3) % 7;
    const int block = data[4] << 2 | (data[5] & 3);
    // Exactly the bytes held, so a read past them is caught.
    std::vector<quint8> held(data + 6, data + size);

    const auto layout = archive::SelectLayout(logKind, family, fw);
    if (!layout)
        return 0;
    FUZZ_CHECK(layout->records > 0 && layout->records * layout->recordSize == 128, QString::number(fw, 16));

    const archive::RecordBlock first = Decode(held, *layout, fw, edition);
    FUZZ_CHECK(first.empty + int(first.rows.size()) == layout->records, QString::number(first.empty));
    const Columns columns = TableColumns(layout->decoder);
    for (const auto &row : first.rows) {
        FUZZ_CHECK(!row.empty() && row.front().col == 0 && !row.front().text.isEmpty(), "a row without its time");
        for (const archive::Cell &cell : row)
            FUZZ_CHECK(cell.col >= 0 && cell.col <= columns.last && cell.col != columns.never,
                       QString::number(cell.col) + " " + cell.text);
    }
    const std::size_t checksumAt = archive::AnswerBytes(held).size();
    if (checksumAt > 0) {
        for (std::size_t i = std::max<std::size_t>(checksumAt - 1, 3); i < held.size(); ++i)
            held[i] ^= 0xA5;
        FUZZ_CHECK(Same(Decode(held, *layout, fw, edition), first), "bytes from the checksum on changed a row");
    }
    const int empty = first.empty;

    std::array<quint8, archive::EmptyGroupFlags> flags{};
    for (std::size_t i = 0; i < flags.size() && 6 + i < size; ++i)
        flags[i] = data[6 + i] & 1;
    archive::BlockState state{block, 0, 0, flags};
    const archive::BlockAdvance next = archive::AdvanceBlock(state, empty, *layout);
    FUZZ_CHECK(state.block > block, QString::number(block) + " -> " + QString::number(state.block));
    FUZZ_CHECK(next.gauge >= 0 && next.gauge <= 100, QString::number(next.gauge));
    FUZZ_CHECK((next.next == archive::BlockNext::Stopped) == (state.stop == 1), "stop flag and result disagree");
    return 0;
}
