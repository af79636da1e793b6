/*
 * Decodes the 32-byte Mc records, and the older Us ones, into column cells. The firmware decides
 * the record layout: packed date records go through PackedDateCells and time-stamped records
 * through TimeStampCells. AnswerBytes trims a received answer to its own length byte before
 * records are read from it. Each Cell names its column, so the order of the cells in the vector is
 * free.
 */
#include "McArchiveRecords.h"

#include <algorithm>

#include "ArchiveLayouts.h"
#include "Exchange.h"
#include "ValueFormat.h"

namespace archive {

namespace {

constexpr int EditionFactoryCode = 0;

// Hour records give day and hour with ":00" appended; the other logs give a packed date.
QString PackedDateText(int logKind, std::span<const quint8> r)
{
    return logKind == LogHour ? PackedDayHourToStr(r[0], r[1], QStringLiteral(":00")) : PackedDateToStr(r[0], r[1]);
}

// Up to 0x799: the date, the quantities, two temperatures and five counters.
std::vector<Cell> PackedDateCells(int logKind, std::span<const quint8> r)
{
    const bool hour = logKind == LogHour;
    // The older month and year records carry unsigned temperatures.
    const bool unsignedTemps = logKind == LogMonth || logKind == LogYear;
    const auto temperature = [&](std::size_t at) {
        return unsignedTemps ? UnsignedTemperatureText(r[at], r[at + 1]) : TemperatureText(r[at], r[at + 1]);
    };
    const auto counter = [&](std::size_t at) {
        return hour ? CounterText(Be16(r, at)) : CounterTwoDecimalsText(Be16(r, at));
    };
    // Cells follow the byte order of the record, which is why column 3 comes after columns 4 and
    // 5.
    return {
        {0, PackedDateText(logKind, r)},
        {1, QuantityText(Be24(r, 2), 1000.0f, 3)},
        {2, QuantityText(Be24(r, 5), 100.0f, 2)},
        {4, temperature(8)},
        {5, temperature(10)},
        {3, QuantityText(Be24(r, 12), 100.0f, 2)},
        {6, counter(15)},
        {7, counter(17)},
        {8, counter(19)},
        {9, counter(21)},
        {10, counter(23)},
    };
}

// runTimes is false only for the older Us hour record, which has no operating-hour words at 22-25.
std::vector<Cell> TimeStampCells(int logKind, std::span<const quint8> r, int editionCode, bool runTimes = true)
{
    const quint32 stamp = Be32(r, 0);
    const quint32 normal = Be16(r, 17);
    // The abnormal time is derived against the period length: 60 for hour records, otherwise what
    // PeriodHours gives for the record's own date.
    const int period = logKind == LogHour ? 60 : PeriodHours(logKind, TimeStampDateTime(stamp).date());
    std::vector<Cell> cells{
        {0, TimeStampText(stamp)},
        {1, QuantityText(Be24(r, 4), 1000.0f, 3)},
        {2, QuantityText(Be24(r, 7), 100.0f, 2)},
        {3, QuantityText(Be24(r, 10), 100.0f, 2)},
        {4, TemperatureText(r[13], r[14])},
        {5, TemperatureText(r[15], r[16])},
        {6, CounterText(normal)},
        {7, AbnormalTimeText(period, normal)},
    };
    // Editions other than the factory one stop at columns 0-7.
    if (editionCode != EditionFactoryCode)
        return cells;
    // Hour records keep one-byte service counters at 19-21, while day, month and year records use
    // words at 19-24.
    if (logKind == LogHour) {
        cells.push_back({8, ByteCounterText(r[19])});
        cells.push_back({9, ByteCounterText(r[20])});
        cells.push_back({10, ByteCounterText(r[21])});
        if (runTimes) {
            cells.push_back({12, CounterText(Be16(r, 22))});
            cells.push_back({13, CounterText(Be16(r, 24))});
        }
    } else {
        cells.push_back({8, CounterText(Be16(r, 19))});
        cells.push_back({9, CounterText(Be16(r, 21))});
        cells.push_back({10, CounterText(Be16(r, 23))});
    }
    return cells;
}

} // namespace

DateField McDateField(int logKind, int fwVersion)
{
    if (McTimeStamped(fwVersion))
        return DateField::TimeStamp;
    return logKind == LogHour ? DateField::PackedDayHour : DateField::PackedDate;
}

// Byte 2 is the answer's length. With 40 bytes held and a length byte of 37 the span is 37 bytes;
// with a length byte of 50 it stays 40. Fewer than 3 bytes give an empty span.
std::span<const quint8> AnswerBytes(std::span<const quint8> held)
{
    if (held.size() < 3)
        return {};
    return held.first(std::min<std::size_t>(held[2], held.size()));
}

std::vector<Cell> McRecordCells(int logKind, std::span<const quint8> record, int fwVersion, int editionCode)
{
    // A record shorter than 32 bytes yields no cells rather than reading past its end.
    if (record.size() < std::size_t(McRecordSize))
        return {};
    return McTimeStamped(fwVersion) ? TimeStampCells(logKind, record, editionCode) : PackedDateCells(logKind, record);
}

std::vector<Cell> OlderUsRecordCells(int logKind, std::span<const quint8> record, int editionCode)
{
    if (record.size() < std::size_t(McRecordSize))
        return {};
    return TimeStampCells(logKind, record, editionCode, false);
}

} // namespace archive
