// Archive answers of any length and content, for every family, firmware and log kind, as the
// calendar-log window decodes them: each record is a row or counted empty, no cell lies outside
// the table's columns, nothing is read from the checksum on (bytes there, an earlier exchange's,
// change nothing), and the block-advance step always moves the read forward.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ArchiveLayouts.h"
#include "FuzzCheck.h"
#include "McArchiveRecords.h"

namespace {

bool IsMcDecoder(archive::Decoder d)
{
    using archive::Decoder;
    return d == Decoder::McHL || d == Decoder::McDL || d == Decoder::McML || d == Decoder::McYL;
}

archive::McBlock Decode(const std::vector<quint8> &held, int logKind, int fw, int edition)
{
    return archive::DecodeMcBlock(archive::AnswerBytes(held), logKind, fw, edition);
}

bool Same(const archive::McBlock &a, const archive::McBlock &b) { return a.empty == b.empty && a.rows == b.rows; }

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

    int empty = layout->records;
    if (IsMcDecoder(layout->decoder)) {
        const archive::McBlock first = Decode(held, logKind, fw, edition);
        FUZZ_CHECK(first.empty + int(first.rows.size()) == layout->records, QString::number(first.empty));
        for (const auto &row : first.rows) {
            FUZZ_CHECK(!row.empty(), "a row without cells");
            for (const archive::Cell &cell : row)
                FUZZ_CHECK(cell.col >= 0 && cell.col <= 13 && cell.col != 11 && !cell.text.isEmpty(),
                           QString::number(cell.col) + " " + cell.text);
        }
        const std::size_t checksumAt = archive::AnswerBytes(held).size();
        if (checksumAt > 0) {
            for (std::size_t i = std::max<std::size_t>(checksumAt - 1, 3); i < held.size(); ++i)
                held[i] ^= 0xA5;
            FUZZ_CHECK(Same(Decode(held, logKind, fw, edition), first), "bytes from the checksum on changed a row");
        }
        empty = first.empty;
    }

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
