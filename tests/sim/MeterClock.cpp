/*
 * Keeps the simulated meter's clock as a setting plus the steady-clock time elapsed since it plus
 * a drift offset, and converts Unix seconds to and from civil dates. Set records the seconds, the
 * moment and the weekday at that moment; Now adds the whole seconds elapsed and the error. Weekday
 * advances the recorded weekday by the calendar days passed since the setting. The date
 * conversions count days in March-based years grouped into 400-year eras of 146097 days.
 */
#include "MeterState.h"

namespace sim {

namespace {

constexpr std::int64_t kDay = 86400;

// Rounds toward minus infinity: FloorDiv(-1, 86400) is -1 where plain division gives 0, so seconds
// before 1970 fall on the previous day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysOf(int year, int month, int day)
{
    // January and February count to the previous year so the leap day ends the year; DaysOf(1970,
    // 1, 1) traces to doe 135080 plus era 4 times 146097, which is 719468, hence 0.
    const std::int64_t y = year - (month <= 2);
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

std::int64_t MeterClock::Now() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - setAt);
    return setTo + elapsed.count() + error;
}

MeterClock::Civil MeterClock::NowCivil() const { return CivilOf(Now()); }

int MeterClock::Weekday() const
{
    // A negative error can put Now before setTo; the double modulo then keeps the weekday in 1..7.
    const std::int64_t days = FloorDiv(Now(), kDay) - FloorDiv(setTo, kDay);
    return static_cast<int>(((weekdayAtSet - 1 + days) % 7 + 7) % 7) + 1;
}

void MeterClock::Set(std::int64_t seconds)
{
    setTo = seconds;
    setAt = std::chrono::steady_clock::now();
    // 1970-01-01 was a Thursday.
    weekdayAtSet = static_cast<int>(((FloorDiv(seconds, kDay) + 3) % 7 + 7) % 7) + 1;
}

// The weekday is taken as told, even if it disagrees with the date, and Weekday advances from it.
void MeterClock::Set(const Civil &civil, int weekday)
{
    setTo = SecondsOf(civil);
    setAt = std::chrono::steady_clock::now();
    weekdayAtSet = weekday;
}

std::int64_t MeterClock::SecondsOf(const Civil &c)
{
    return DaysOf(c.year, c.month, c.day) * kDay + c.hour * 3600 + c.minute * 60 + c.second;
}

MeterClock::Civil MeterClock::CivilOf(std::int64_t seconds)
{
    const std::int64_t days = FloorDiv(seconds, kDay);
    const std::int64_t rest = seconds - days * kDay;
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // The subtracted and added quotients remove the era's leap days before dividing by 365.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    Civil c;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

} // namespace sim
