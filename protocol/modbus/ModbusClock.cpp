/*
 * Reads the newer meters' nine-register clock block and writes a typed clock back with the report
 * day and summer-time switch that the block held. ClockBlockOptions needs a Read answer of at
 * least nine registers, and WriteTypedClock then takes its result.
 */
#include "ModbusClock.h"

#include <QDate>

#include "Convert.h"
#include "Exchange.h"

namespace mb {

namespace {
constexpr quint16 ClockBlockRegisters = 9;
constexpr int ReportDayRegister = 7;
constexpr int SummerTimeRegister = 8;
} // namespace

RegisterRequest ReadClockBlock() { return ReadRegisters(MbClockNewerFirst, ClockBlockRegisters); }

std::optional<MeterClockOptions> ClockBlockOptions(std::span<const quint8> rx, const Answer &answer)
{
    if (answer.kind != Answer::Read || answer.Registers() < ClockBlockRegisters)
        return std::nullopt;
    // Only the low byte of each register counts; registers 7 and 8 of the block are 0x0217 and
    // 0x0218.
    const auto low = [&](int n) { return Word(rx, answer.dataStart + 2 * n) & 0xFF; };
    return MeterClockOptions{low(ReportDayRegister), low(SummerTimeRegister) != 0};
}

pvyr::ClockInput WithTypedWeekday(const pvyr::ClockInput &typed)
{
    pvyr::ClockInput in = typed;
    // Day, month and year come from characters 0-1, 3-4 and 6-9 of the date text.
    const QDate date(tk::StrToInt(typed.date.mid(6, 4)), tk::StrToInt(typed.date.mid(3, 2)),
                     tk::StrToInt(typed.date.mid(0, 2)));
    // The write refuses no date itself.
    if (date.isValid())
        in.weekdayIndex = date.dayOfWeek() - 1;
    return in;
}

RegisterRequest WriteTypedClock(const pvyr::ClockInput &typed, const MeterClockOptions &meter)
{
    pvyr::ClockInput in = WithTypedWeekday(typed);
    in.autoSummerTime = meter.summerTime;
    return WriteClockDirect(in, meter.reportDay);
}

std::optional<RegisterRequest> ReadChain(qint32 selector)
{
    if (selector == ReadSelClockBeforeWrite)
        return ReadClockBlock();
    return std::nullopt;
}

} // namespace mb
