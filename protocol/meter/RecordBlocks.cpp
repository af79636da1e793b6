/*
 * Decodes one archive-block answer into table rows by choosing, from the layout's decoder, a log
 * kind, a date field for empty-record detection and a per-record cell function, then walking the
 * fixed record slots. Walk places each record by FirstRecordByte plus its index times the record
 * size and stops short of the answer's last byte. Each slot ends up as exactly one row or one
 * empty count.
 */
#include "RecordBlocks.h"

#include <functional>

#include "EventRecords.h"
#include "Exchange.h"
#include "RadioPacketRecords.h"
#include "WideArchiveRecords.h"

namespace archive {

namespace {

using RecordCells = std::function<std::vector<Cell>(std::span<const quint8> record)>;

RecordBlock Walk(std::span<const quint8> answer, const Layout &layout, DateField date, const RecordCells &cells)
{
    // Every iteration either increments empty or adds one row, so rows plus empty always equals
    // layout.records.
    RecordBlock block;
    // The last byte is the checksum. An empty answer puts the limit at 0, so every slot counts as
    // empty.
    const std::size_t checksumAt = answer.empty() ? 0 : answer.size() - 1;
    for (int i = 0; i < layout.records; ++i) {
        const std::size_t at = std::size_t(FirstRecordByte(layout) + i * layout.recordSize);
        // The record must end at or before the checksum's index. A slot at byte 8 of size 64 needs
        // at least 72, so it is read only when the answer is 73 bytes or longer.
        if (at + std::size_t(layout.recordSize) > checksumAt) {
            ++block.empty;
            continue;
        }
        const auto record = answer.subspan(at, std::size_t(layout.recordSize));
        if (IsEmptyRecord(record, date)) {
            ++block.empty;
            continue;
        }
        // Rows keep slot order. Empty slots leave no gap, and only their number is kept.
        block.rows.push_back(cells(record));
    }
    return block;
}

} // namespace

int LogKindOf(Decoder d)
{
    switch (d) {
    case Decoder::McHL: case Decoder::NwMcHL: case Decoder::SFUsHL: case Decoder::UsHL: return LogHour;
    case Decoder::McDL: case Decoder::NwMcDL: case Decoder::SFUsDL: case Decoder::UsDL: return LogDay;
    case Decoder::McML: case Decoder::NwMcML: case Decoder::SFUsML: case Decoder::UsML: return LogMonth;
    case Decoder::McYL: case Decoder::NwMcYL: case Decoder::SFUsYL: case Decoder::UsYL: return LogYear;
    case Decoder::McEL: case Decoder::NwMcEL: case Decoder::SFUsEL: case Decoder::UsEL: return LogEvents;
    case Decoder::McPL: return LogRadioPackets;
    }
    // This is reached only for a value outside the listed decoders, which is read as the hour log.
    return LogHour;
}

RecordBlock DecodeBlock(std::span<const quint8> answer, const Layout &layout, int fw, int edition)
{
    // The kind is worked out once and captured by reference. The lambdas run inside Walk, before
    // this function returns.
    const int kind = LogKindOf(layout.decoder);
    switch (layout.decoder) {
    case Decoder::McHL: case Decoder::McDL: case Decoder::McML: case Decoder::McYL:
        // Only the older Mc logs take their date field from the firmware and log kind. All other
        // layouts test the record's time stamp.
        return Walk(answer, layout, McDateField(kind, fw), [&](auto r) { return McRecordCells(kind, r, fw, edition); });
    case Decoder::SFUsHL: case Decoder::SFUsDL: case Decoder::SFUsML: case Decoder::SFUsYL:
        return Walk(answer, layout, DateField::TimeStamp, [&](auto r) { return OlderUsRecordCells(kind, r, edition); });
    case Decoder::UsHL: case Decoder::UsDL: case Decoder::UsML: case Decoder::UsYL:
        return Walk(answer, layout, DateField::TimeStamp,
                    [&](auto r) { return WideArchiveCells(WideFamily::Us, kind, r, fw, edition); });
    case Decoder::NwMcHL: case Decoder::NwMcDL: case Decoder::NwMcML: case Decoder::NwMcYL:
        return Walk(answer, layout, DateField::TimeStamp,
                    [&](auto r) { return WideArchiveCells(WideFamily::NewerMc, kind, r, fw, edition); });
    case Decoder::McEL:
        return Walk(answer, layout, McEventDateField(fw), [&](auto r) { return McEventCells(r, fw, edition); });
    case Decoder::SFUsEL:
        return Walk(answer, layout, DateField::TimeStamp, [&](auto r) { return OlderUsEventCells(r, edition); });
    case Decoder::UsEL:
        return Walk(answer, layout, DateField::TimeStamp, [&](auto r) { return WideEventCells(r, true, edition); });
    case Decoder::NwMcEL:
        return Walk(answer, layout, DateField::TimeStamp, [&](auto r) { return WideEventCells(r, false, edition); });
    case Decoder::McPL:
        return Walk(answer, layout, DateField::TimeStamp, [](auto r) { return RadioPacketCells(r); });
    }
    // A decoder not listed above gives no rows and no empty count.
    return {};
}

} // namespace archive
