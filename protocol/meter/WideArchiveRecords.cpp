/*
 * Turns one 64-byte wide-format archive record into table cells. It reads big-endian fields at
 * fixed offsets, picks decimals and divisors for V and M from family, firmware and log kind,
 * derives abnormal time from the normal-operation count, and adds service columns only for certain
 * edition codes.
 */
#include "WideArchiveRecords.h"

#include "Exchange.h"
#include "ValueFormat.h"

namespace archive {

namespace {

constexpr quint32 Missing16 = 0xFFFF;
constexpr int EditionFactoryCode = 0, EditionBrandServiceCode = 2, EditionMakerServiceCode = 6;

bool ServiceEdition(int edition)
{
    return edition == EditionFactoryCode || edition == EditionBrandServiceCode || edition == EditionMakerServiceCode;
}

} // namespace

std::vector<Cell> WideArchiveCells(WideFamily family, int logKind, std::span<const quint8> r, int fw, int editionCode)
{
    if (r.size() < std::size_t(WideRecordSize))
        return {};
    const bool us = family == WideFamily::Us;
    const bool hour = logKind == LogHour;
    const quint32 stamp = Be32(r, 0);
    // V and M: the older Us firmware counts tenths.
    const bool tenths = us && fw <= 0x117;
    // Us firmware 0x117 or lower shows one decimal of value/10. Newer Mc month logs show two
    // decimals of value/1000. All other cases show three decimals.
    const int vmDecimals = tenths ? 1 : (!us && logKind == LogMonth ? 2 : 3);
    const float vmDivisor = tenths ? 10.0f : 1000.0f;
    // The Us hour log takes a missing count as none.
    const auto count = [&](std::size_t at) {
        const quint32 raw = Be16(r, at);
        return us && hour && raw == Missing16 ? 0u : raw;
    };
    // The count at byte 20 feeds both column 6 and the abnormal time, so both see the same Us hour
    // replacement of 0xFFFF.
    const quint32 normal = count(20);
    // Hour records use a 60-minute period. Other logs ask PeriodHours, using the record's date.
    const int period = hour ? 60 : PeriodHours(logKind, TimeStampDateTime(stamp).date());
    std::vector<Cell> cells{
        {0, TimeStampText(stamp)},
        {1, QuantityText(Be32(r, 4), 1000.0f, 3)},
        {2, QuantityText(Be32(r, 8), vmDivisor, vmDecimals)},
        {3, QuantityText(Be32(r, 12), vmDivisor, vmDecimals)},
        {4, TemperatureText(r[16], r[17])},
        {5, TemperatureText(r[18], r[19])},
        {6, CounterText(normal)},
        {7, AbnormalTimeText(period, normal)},
    };
    // Us shows the extra counters only for the factory code 0. Newer Mc shows them for any of 0, 2
    // and 6.
    if (us ? editionCode != EditionFactoryCode : !ServiceEdition(editionCode))
        return cells;
    cells.push_back({8, CounterText(count(22))});
    cells.push_back({9, CounterText(count(24))});
    cells.push_back({10, CounterText(count(26))});
    if (us)
        return cells;
    // The service values start at column 14 in hour logs and at column 12 otherwise, so columns 11
    // (and 12 and 13 for hour logs) stay unwritten.
    const int first = hour ? 14 : 12;
    cells.push_back({first, FloatToFixedStr(Be16(r, 48) / 10.0, 1)});
    cells.push_back({first + 1, FloatToFixedStr(Be16(r, 50) / 100.0, 2)});
    cells.push_back({first + 2, FloatToFixedStr(Be16(r, 52) / 100.0, 2)});
    cells.push_back({first + 3, FloatToFixedStr(Be16(r, 54) / 100.0, 2)});
    return cells;
}

} // namespace archive
