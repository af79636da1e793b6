// The newer meters' clock block (nine registers from 0x0210: hour, minute, second, day, month,
// year, weekday, report day, summer-time switch) read ahead of a typed clock write, so the write
// gives the meter back its own report day and switch, which no control shows in Modbus.
#pragma once
#include <QtGlobal>

#include <optional>
#include <span>

#include "ModbusAnswer.h"
#include "ModbusRequests.h"

namespace mb {

// The read of the whole block.
RegisterRequest ReadClockBlock();

struct MeterClockOptions {
    int reportDay = 0;         // low byte of 0x0217
    bool summerTime = false;   // low byte of 0x0218 not 0
};
// From a read answer of the block (rx from the frame's first byte); none for any other answer
// or one that carries fewer than the nine registers.
std::optional<MeterClockOptions> ClockBlockOptions(std::span<const quint8> rx, const Answer &answer);

// The typed values with the typed date's own weekday: Modbus hides the weekday box, so it may
// hold another date's. A date that does not exist keeps the weekday given.
pvyr::ClockInput WithTypedWeekday(const pvyr::ClockInput &typed);

// The typed date and time with the meter's own options; the weekday is the typed date's own.
RegisterRequest WriteTypedClock(const pvyr::ClockInput &typed, const MeterClockOptions &meter);

// The read a read chain's selector asks in Modbus; none for the selectors of the proprietary
// protocol's chains.
std::optional<RegisterRequest> ReadChain(qint32 selector);

} // namespace mb
