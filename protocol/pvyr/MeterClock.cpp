/*
 * Reads the proprietary clock answer into display texts, plus optional fields chosen by firmware
 * and family. It also checks typed date and time texts field by field. DecodeClock takes every
 * length from the answer's own length byte, clipped to what arrived. CheckClockInput collects
 * messages through Fields, which keeps the conversion error and lets the caller return at once.
 */
#include "MeterClock.h"

#include <QDate>

#include "Convert.h"
#include "Exchange.h"

namespace pvyr {

namespace {

// Two digits with a leading zero: 7 → "07". Values above 99 keep all their digits.
QString Two(int v) { return QString::number(v).rightJustified(2, u'0'); }

// The conversion of one field; a text that is no number ends the checks.
struct Fields {
    ClockInputCheck &check;
    // Gives none for a text that is no number, and keeps the error's text in the check.
    std::optional<int> Number(const QString &text)
    {
        try {
            return tk::StrToInt(text);
        } catch (const tk::EConvertError &e) {
            check.conversionError = QString::fromStdString(e.what());
            return std::nullopt;
        }
    }
    void Fail(const char16_t *message) { check.messages.push_back(QString::fromUtf16(message)); }
};

} // namespace

bool NewerMeter(const Meter &meter) { return meter.fwVersion > 0x799 || meter.family == FamilyUs; }

std::optional<ClockReading> DecodeClock(std::span<const std::uint8_t> answer, const Meter &meter)
{
    if (answer.size() < 3)
        return std::nullopt;
    // The length byte is clipped to what arrived, so a frame cut short is read only as far as its
    // bytes go. A length byte of 14 leaves 9 data bytes, just enough.
    const std::size_t length = std::min<std::size_t>(answer[2], answer.size());
    // Data bytes lie between the four head bytes and the checksum.
    const std::size_t data = length > 5 ? length - 5 : 0;
    const auto d = [&](std::size_t i) { return int(answer[4 + i]); };
    if (data < 9)
        return std::nullopt;
    ClockReading r;
    r.time = Two(d(0)) + u':' + Two(d(1)) + u':' + Two(d(2));
    r.date = Two(d(3)) + u'.' + Two(d(4)) + QStringLiteral(".20") + Two(d(5));
    // A weekday outside 1..7 leaves the index empty rather than picking an item.
    if (d(6) >= 1 && d(6) <= 7)
        r.weekdayIndex = d(6) - 1;
    r.summerTime = d(8) != 0;
    if (NewerMeter(meter) && data >= 10 && d(9) <= 30)
        r.reportDay = d(9);
    if ((meter.fwVersion > 0x903 || meter.family == FamilyUs) && data >= 12) {
        // Two bytes read as a signed 16-bit value: FE D4 → -300 minutes.
        const int offset = std::int16_t(d(10) << 8 | d(11));
        if (offset >= -720 && offset <= 840)
            r.utcOffset = offset;
    }
    return r;
}

ClockInputCheck CheckClockInput(const QString &date, const QString &time)
{
    ClockInputCheck check;
    Fields f{check};
    const auto dateFormat = u"Неверный формат даты.";
    const auto timeFormat = u"Неверный формат времени.";
    // A failed format check adds a message but the checks go on, so one bad text can give several
    // messages. Only a field that is no number stops them.
    if (date.size() != 10)
        f.Fail(dateFormat);
    if (date.mid(2, 1) != u"." || date.mid(5, 1) != u".")
        f.Fail(dateFormat);
    const auto day = f.Number(date.mid(0, 2));
    if (!day)
        return check;
    // Kept so that the calendar check runs only on a day and month already in range, without
    // adding a second message for them.
    const bool dayInRange = *day >= 1 && *day <= 31;
    if (!dayInRange)
        f.Fail(u"Неверная дата.");
    const auto month = f.Number(date.mid(3, 2));
    if (!month)
        return check;
    const bool monthInRange = *month >= 1 && *month <= 12;
    if (!monthInRange)
        f.Fail(u"Неверный месяц.");
    const auto year = f.Number(date.mid(6, 4));
    if (!year)
        return check;
    if (*year < 2003 || *year > 2099)
        f.Fail(u"Неверный год.");
    // A day the month does not have (31.04, 29.02 outside leap years).
    if (dayInRange && monthInRange && !QDate::isValid(*year > 0 ? *year : 2000, *month, *day))
        f.Fail(u"Неверная дата.");
    if (time.size() != 8)
        f.Fail(timeFormat);
    if (time.mid(2, 1) != u":" || time.mid(5, 1) != u":")
        f.Fail(timeFormat);
    const auto hours = f.Number(time.mid(0, 2));
    if (!hours)
        return check;
    if (*hours < 0 || *hours > 23)
        f.Fail(u"Неверно введены часы.");
    const auto minutes = f.Number(time.mid(3, 2));
    if (!minutes)
        return check;
    if (*minutes < 0 || *minutes > 59)
        f.Fail(u"Неверно введены минуты.");
    const auto seconds = f.Number(time.mid(6, 2));
    if (!seconds)
        return check;
    // A bad second count reports the time-format message, not a message of its own.
    if (*seconds < 0 || *seconds > 59)
        f.Fail(timeFormat);
    return check;
}

} // namespace pvyr
