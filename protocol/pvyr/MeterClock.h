// The meter's clock: the proprietary clock answer read, and the checks a typed date and time
// pass before any protocol's clock write is built from them.
//
// Clock answer (0x85), data bytes: hour, minute, second, day, month, year - 2000, weekday
// (1 Monday .. 7 Sunday), an unused byte, the summer-time switch, then on newer meters (firmware
// above 0x799 or the Us family) the report day (0 end of month .. 30), and above firmware 0x903
// or on the Us family the UTC offset in minutes, signed 16 bits, high byte first. Nothing is read
// past the answer's own length.
#pragma once
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PvyrRequests.h"

namespace pvyr {

bool NewerMeter(const Meter &meter);

struct ClockReading {
    QString time;                      // hh:mm:ss
    QString date;                      // dd.mm.20yy
    std::optional<int> weekdayIndex;   // 0 Monday .. 6 Sunday; none for a weekday without an item
    bool summerTime = false;
    std::optional<int> reportDay;      // 0 .. 30; none when not carried or without an item
    std::optional<int> utcOffset;      // -720 .. 840 minutes; none when not carried or outside
};
// answer: the whole frame from its start byte. None for an answer too short for its fields up
// to the summer-time switch.
std::optional<ClockReading> DecodeClock(std::span<const std::uint8_t> answer, const Meter &meter);

// The checks of a typed date (dd.mm.yyyy) and time (hh:mm:ss), in order, each failing one with
// its message; a field that is no number ends them with the conversion error's text, after the
// messages of the checks before it. Dates that do not exist are refused, and the year must fit
// the two digits the proprietary frame carries.
struct ClockInputCheck {
    std::vector<QString> messages;
    QString conversionError;   // empty when every field was a number
    bool Passed() const { return messages.empty() && conversionError.isEmpty(); }
};
ClockInputCheck CheckClockInput(const QString &date, const QString &time);

} // namespace pvyr
