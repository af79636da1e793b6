// The meter's Modbus registers: an image of each block made from its state in the layout of its
// family and firmware, 0x03 reads of any part of it, and 0x10 writes: the password session at
// 0x2000, then the parameter, clock and interface blocks, which need the session open; the clock
// at 0x1000, a newer meter's clock block at 0x0210 and interface registers, and the bus-wide
// pulse channels are taken without one. The clock blocks and the current values read and set
// the meter's one clock.
#include "SimHandlers.h"

#include <ctime>

namespace sim {

namespace {

using Regs = std::vector<std::uint16_t>;

// Exception codes the handlers answer with: 2 when the first register lies past the image, 3 for a
// malformed request or a range that runs past its block, 13 for a wrong password, 14 when a
// protected write arrives with no session open.
enum : std::uint8_t { kIllegalAddress = 2, kIllegalValue = 3, kWrongPassword = 13, kNoSession = 14 };

// Lo and Hi split a 32-bit value into its low and high halves; PutLong stores Lo first, so
// 0x00012345 becomes 0x2345 then 0x0001.
std::uint16_t Lo(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
std::uint16_t Hi(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }
// Packs two bytes with the first one high: Pair(0x12, 0x34) is 0x1234.
std::uint16_t Pair(std::uint8_t high, std::uint8_t low) { return static_cast<std::uint16_t>(high << 8 | low); }

// The four identification layouts IdentImage fills; MapOf picks one from family and firmware.
enum class Map { Ed2, M901, M521, M519 };

// The identification layout the meter's firmware has.
Map MapOf(const Identity &id)
{
    // The thresholds compare hex firmware words. The Us family splits at 0x199, and the others
    // step down: 0x1600 gives Ed2, 0x0901 gives M901, 0x0520 gives M521, and 0x0519 or lower gives
    // M519.
    if (id.family == Family::Us) return id.fwVersion > 0x199 ? Map::Ed2 : Map::M901;
    if (id.fwVersion > 0x1599) return Map::Ed2;
    if (id.fwVersion > 0x799) return Map::M901;
    if (id.fwVersion > 0x519) return Map::M521;
    return Map::M519;
}

std::uint16_t Manufacturer(const Identity &id)
{
    auto letter = [&](std::size_t i) -> unsigned {
        return i < id.manufacturer.size() ? static_cast<unsigned>(id.manufacturer[i] - 64) & 31 : 0;
    };
    return static_cast<std::uint16_t>(letter(0) << 10 | letter(1) << 5 | letter(2));
}

// Board registers from the lowest: the last two bytes of the number first.
void PutBoard(Regs &r, std::size_t at, const Identity &id)
{
    // Reads board[0..7], so board needs at least eight bytes. k = 0 puts Pair(board[6], board[7])
    // at `at`, and k = 3 puts Pair(board[0], board[1]) at at+3.
    for (std::size_t k = 0; k < 4; ++k) r[at + k] = Pair(id.board[6 - 2 * k], id.board[7 - 2 * k]);
}

// Builds the 0x1C-register identification image from the identity. Registers a layout does not
// name stay 0, so every layout answers reads over the whole span registered in AddModbusRegisters.
Regs IdentImage(const MeterState &s)
{
    const Identity &id = s.identity;
    const std::uint32_t sn = id.SerialWord();
    Regs r(0x1C, 0);
    switch (MapOf(id)) {
    case Map::Ed2:
    case Map::M901:
        r[0x00] = Pair(id.version1, id.version2);
        r[0x02] = id.fwVersion;
        r[0x04] = Lo(sn);
        r[0x05] = Hi(sn);
        r[0x08] = id.typeWord;
        r[0x09] = s.modbus.generation;
        // Ed2 shares M901's first ten registers and adds the extended version, manufacturer, dn,
        // qn, model and a flag that is 2 only for device type 0x0C.
        if (MapOf(id) == Map::Ed2) {
            r[0x0A] = s.modbus.extVersion[0];
            r[0x0B] = s.modbus.extVersion[1];
            r[0x0C] = Manufacturer(id);
            r[0x0D] = id.dn;
            r[0x0E] = id.qn;
            r[0x0F] = id.model;
            r[0x10] = id.deviceType == 0x0C ? 2 : 1;
        }
        break;
    case Map::M521:
        r[0x00] = Pair(id.version1, id.version2);
        r[0x02] = id.fwVersion;
        r[0x03] = Pair(id.suffix1, id.suffix2);
        r[0x04] = Pair(id.date[2], id.date[3]);          // year
        r[0x05] = Pair(id.date[0], id.date[1]);          // day, month
        r[0x06] = Pair(id.time[1], id.time[2]);          // minute, second
        r[0x07] = id.time[0];                            // hour
        r[0x08] = Pair(id.deviceType, 0);
        r[0x09] = id.typeWord;
        r[0x0A] = Pair(static_cast<std::uint8_t>(id.letters[0]), static_cast<std::uint8_t>(id.letters[1]));
        PutBoard(r, 0x0C, id);
        r[0x10] = Lo(sn);
        r[0x11] = Hi(sn);
        r[0x12] = Manufacturer(id);
        r[0x13] = id.dn;
        r[0x14] = id.qn;
        break;
    case Map::M519:
        r[0x00] = id.typeWord;
        r[0x01] = Pair(id.version1, id.version2);
        r[0x02] = id.fwVersion;
        r[0x03] = Pair(static_cast<std::uint8_t>(id.letters[0]), static_cast<std::uint8_t>(id.letters[1]));
        r[0x04] = Lo(sn);
        r[0x05] = Hi(sn);
        r[0x06] = Manufacturer(id);
        r[0x07] = id.dn;
        r[0x08] = Pair(id.suffix1, id.suffix2);
        r[0x09] = Pair(id.date[2], id.date[3]);
        r[0x0A] = Pair(id.date[0], id.date[1]);
        r[0x0B] = Pair(id.time[1], id.time[2]);
        r[0x0C] = Pair(id.time[0], 0);
        // M519 puts the board at 0x0D-0x10 and qn at 0x16, which leaves 0x11-0x15 at 0.
        PutBoard(r, 0x0D, id);
        r[0x16] = id.qn;
        break;
    }
    return r;
}

void PutLong(Regs &r, std::size_t at, std::uint32_t v)
{
    r[at] = Lo(v);
    r[at + 1] = Hi(v);
}

// Unlike PutLong, the first register holds the high part. It keeps only bits 16-23 of e, and the
// next register holds bits 0-15; bits 24-31 are dropped.
void PutErrors(Regs &r, std::size_t at, std::uint32_t e)
{
    r[at] = static_cast<std::uint16_t>((e >> 16) & 0xFF);
    r[at + 1] = Lo(e);
}

// Current values (last false) and the last-hour and last-day blocks (last true), 22 registers.
Regs ValuesImage(const MeterState &s, const MeasuredValues &v, bool last)
{
    // Always 22 registers, matching the 0x16 span ReadValues registers. Fields a layout does not
    // use stay 0.
    Regs r(0x16, 0);
    const bool us = s.identity.family == Family::Us;
    const std::uint16_t fw = s.identity.fwVersion;
    // Branches, checked in order. The last-hour and last-day blocks at firmware up to 0x799 take
    // the first, for any family. The other archive blocks, and current values on the Us family or
    // above 0x799, take the second. Current values on other meters from 0x51A to 0x799 take the
    // third, and those up to 0x519 take the fourth.
    if (last && fw <= 0x799) {
        PutLong(r, 0x00, v.energy);
        PutLong(r, 0x02, v.volume);
        PutLong(r, 0x04, v.mass);
        r[0x06] = v.supply;
        r[0x07] = v.ret;
        PutLong(r, 0x0C, v.time);
        PutLong(r, 0x0E, v.pulses[0]);
        PutLong(r, 0x10, v.pulses[1]);
    } else if (last || us || fw > 0x799) {
        PutLong(r, 0x00, v.time);
        PutLong(r, 0x02, v.energy);
        PutLong(r, 0x04, v.volume);
        PutLong(r, 0x06, v.mass);
        r[0x08] = v.supply;
        r[0x09] = v.ret;
        // Archive blocks leave 0x0A-0x0B at 0; only current values carry the error word.
        if (!last) PutErrors(r, 0x0A, v.errors);
        PutLong(r, 0x0C, v.pulses[0]);
        PutLong(r, 0x0E, v.pulses[1]);
        // Only the Us family's current block carries pulse channels 2 and 3.
        if (us && !last) {
            PutLong(r, 0x10, v.pulses[2]);
            PutLong(r, 0x12, v.pulses[3]);
        }
        r[0x14] = v.energyUnit;
    } else if (fw > 0x519) {
        PutLong(r, 0x02, v.energy);
        PutLong(r, 0x06, v.volume);
        PutLong(r, 0x08, v.mass);
        r[0x0A] = v.supply;
        r[0x0B] = v.ret;
        PutErrors(r, 0x0C, v.errors);
        PutLong(r, 0x0E, v.time);
        PutLong(r, 0x10, v.pulses[0]);
        PutLong(r, 0x12, v.pulses[1]);
    } else {
        // The oldest layout puts volume at the odd offset 0x05 and mass at the end, 0x0F.
        PutLong(r, 0x02, v.energy);
        PutLong(r, 0x05, v.volume);
        r[0x07] = v.supply;
        r[0x08] = v.ret;
        PutErrors(r, 0x09, v.errors);
        PutLong(r, 0x0B, v.pulses[0]);
        PutLong(r, 0x0D, v.pulses[1]);
        PutLong(r, 0x0F, v.mass);
    }
    return r;
}

// Registers that writes keep, over the defaults of the block from first on.
Regs Held(const MeterState &s, std::uint16_t first, Regs defaults)
{
    // Overlays each register that a write stored in s.modbus.held, for addresses first to
    // first+size-1, on the defaults. Addresses never written keep their default, so parameters
    // written through WriteBlock read back.
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const auto it = s.modbus.held.find(static_cast<std::uint16_t>(first + i));
        if (it != s.modbus.held.end()) defaults[i] = it->second;
    }
    return defaults;
}

Regs ParamImage(const MeterState &s)
{
    const std::uint16_t fw = s.identity.fwVersion;
    // Above firmware 0x519, four of the defaults are scaled by 100, so 30 reads as 3000.
    const std::uint16_t t = fw > 0x519 ? 100 : 1;
    const std::uint16_t position = s.identity.deviceType;
    // Six shared defaults, then seven that depend on firmware, 13 in all, which is the 0x0D span.
    // The device type sits at index 7 above 0x799, at index 8 from 0x51A to 0x799, and at index 12
    // up to 0x519.
    Regs r{8, 3500, static_cast<std::uint16_t>(30 * t), static_cast<std::uint16_t>(120 * t),
           static_cast<std::uint16_t>(20 * t), static_cast<std::uint16_t>(120 * t)};
    if (fw > 0x799) r.insert(r.end(), {1, position, 5, 10000, 0, 100, 0});
    else if (fw > 0x519) r.insert(r.end(), {0, 1, position, 5, 10000, 0, 100});
    else r.insert(r.end(), {0, 1, 5, 0, 10000, 100, position});
    return Held(s, 0x0100, r);
}

// Declared ahead because WriteClockBlock, defined before them, calls both.
std::optional<Regs> WriteValues(const modbus::Request &r);
Bytes WriteEcho(const modbus::Request &r);

// Where the clock's fields lie: from 0x0200 up to firmware 0x519, from 0x0210 above it; newer
// meters (the Us family, firmware above 0x799) add the report day before the summer-time flag.
struct ClockLayout {
    std::size_t at;
    bool reportDay;
};
ClockLayout ClockLayoutOf(const Identity &id)
{
    const bool newer = id.family == Family::Us || id.fwVersion > 0x799;
    // A newer meter always gets offset 0x10, because newer implies the 0x10 branch. Only non-newer
    // meters at or below 0x519 start at 0x00.
    return {newer || id.fwVersion > 0x519 ? std::size_t{0x10} : std::size_t{0x00}, newer};
}

// The clock registers from 0x0200 (up to 0x218): the meter's running clock.
Regs ClockImage(const MeterState &s)
{
    // The fields run hour, minute, second, day, month, year, weekday, the optional report day,
    // then the summer flag. A newer meter's image is 0x10 + 9 = 0x19 registers, the full
    // registered span. A meter up to 0x519 has 8 registers, and one from 0x51A to 0x799 has 0x10 +
    // 8, with the registers before the offset left at 0.
    const MeterClock::Civil c = s.clock.NowCivil();
    const ClockLayout layout = ClockLayoutOf(s.identity);
    Regs fields{static_cast<std::uint16_t>(c.hour), static_cast<std::uint16_t>(c.minute),
                static_cast<std::uint16_t>(c.second), static_cast<std::uint16_t>(c.day),
                static_cast<std::uint16_t>(c.month), static_cast<std::uint16_t>(c.year),
                static_cast<std::uint16_t>(s.clock.Weekday())};
    if (layout.reportDay) fields.push_back(s.clock.reportDay);
    fields.push_back(s.clock.summerTime ? 1 : 0);
    Regs r(layout.at + fields.size(), 0);
    std::copy(fields.begin(), fields.end(), r.begin() + static_cast<std::ptrdiff_t>(layout.at));
    return r;
}

// A write into the clock block sets the clock: the registers written over the clock as it reads.
Reply WriteClockBlock(MeterState &s, const modbus::Request &r)
{
    // Merges the written registers into the clock as it reads now, then sets the clock from the
    // merged image. A write of only the minute at 0x0211 therefore keeps every other field as it
    // currently reads.
    const auto v = WriteValues(r);
    Regs image = ClockImage(s);
    // Guards the read of the start register; such a short request has already failed WriteValues,
    // so the check below rejects it.
    const unsigned at = r.data.size() >= 2 ? (r.data[0] << 8 | r.data[1]) : 0;
    const ClockLayout layout = ClockLayoutOf(s.identity);
    // The write must lie within the clock fields. On a newer meter, 9 registers from 0x0210 end at
    // 0x0219, which equals 0x0200 + 0x19 and passes; 10 registers fail, as does any start below
    // 0x0210.
    if (!v || at < 0x0200 + layout.at || at + v->size() > 0x0200 + image.size())
        return modbus::Exception(r, kIllegalValue);
    const bool newer = layout.reportDay;
    // Only a newer meter's write starting exactly at 0x0210 skips the session; a write starting at
    // 0x0211 still needs it.
    if (!(newer && at == 0x0210) && !s.session.open) return modbus::Exception(r, kNoSession);
    s.modbus.writes.push_back({static_cast<std::uint16_t>(at), *v});
    std::copy(v->begin(), v->end(), image.begin() + static_cast<std::ptrdiff_t>(at - 0x0200));
    const auto f = [&](std::size_t i) { return static_cast<int>(image[layout.at + i]); };
    // Passes year, month, day, hour, minute and second from the merged fields, with the weekday as
    // a separate argument.
    s.clock.Set({f(5), f(4), f(3), f(0), f(1), f(2)}, f(6));
    if (newer) s.clock.reportDay = static_cast<std::uint8_t>(f(7));
    // The summer flag follows the report day on newer meters, at index 8, and the weekday
    // otherwise, at index 7.
    s.clock.summerTime = f(newer ? 8 : 7) != 0;
    return WriteEcho(r);
}

Regs InterfaceImage(const MeterState &s)
{
    // Fourteen registers, the registered span 0x0E; up to firmware 0x799 only the first three
    // exist, so reads beyond them fail in ReadAnswer.
    Regs r{s.address, 3, 0x0001, 0, 1, 0, 0, 10, 0, 0, 0, 10, 0, 0};
    if (s.identity.fwVersion <= 0x799) r.resize(3);
    r = Held(s, 0x0300, r);
    // The address register always reads the live address, overriding any value held from a write.
    r[0] = s.address;
    return r;
}

Bytes ReadAnswer(const modbus::Request &r, const Regs &image, std::uint16_t base)
{
    // The request data must be exactly the first register and the count, two bytes each.
    if (r.data.size() != 4) return modbus::Exception(r, kIllegalValue);
    const unsigned first = r.data[0] << 8 | r.data[1];
    const unsigned count = r.data[2] << 8 | r.data[3];
    // This compares against the image's actual size, which can be shorter than the registered span
    // (an older clock or interface image), so reads past it fail even inside the block.
    if (first >= base + image.size()) return modbus::Exception(r, kIllegalAddress);
    // With count capped at 125, the byte count 2*count is at most 250 and fits the single length
    // byte. Example: first 0x1002, count 2, base 0x1000 answers image[2] and image[3] with a byte
    // count of 4.
    if (count == 0 || count > 125 || first + count > base + image.size()) return modbus::Exception(r, kIllegalValue);
    Bytes data{static_cast<std::uint8_t>(2 * count)};
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t v = image[first - base + i];
        data.push_back(static_cast<std::uint8_t>(v >> 8));
        data.push_back(static_cast<std::uint8_t>(v));
    }
    return modbus::Frame(r.address, r.function, data);
}

using Image = Regs (*)(const MeterState &);

ModbusBlock ReadBlock(std::uint16_t first, std::uint16_t span, Image image)
{
    // The image is rebuilt from the state on every request, so each read shows the state at that
    // moment.
    return {0x03, first, span, [first, image](MeterState &s, const modbus::Request &r) -> Reply {
                return ReadAnswer(r, image(s), first);
            }};
}

ModbusBlock ReadValues(std::uint16_t first, MeasuredValues ModbusRegisters::*values, bool last)
{
    return {0x03, first, 0x16, [first, values, last](MeterState &s, const modbus::Request &r) -> Reply {
                // Works on a copy, so replacing the time below leaves the stored values unchanged.
                MeasuredValues v = s.modbus.*values;
                // The current values carry the meter's running clock.
                if (!last) v.time = static_cast<std::uint32_t>(s.clock.Now());
                return ReadAnswer(r, ValuesImage(s, v, last), first);
            }};
}

// The registers of a write request; none when its counts disagree.
std::optional<Regs> WriteValues(const modbus::Request &r)
{
    // Data layout: first register (2 bytes), count (2 bytes), byte count (1 byte), then the
    // values. A count of 2 needs a byte count of 4 and exactly 9 data bytes.
    if (r.data.size() < 5) return std::nullopt;
    const unsigned count = r.data[2] << 8 | r.data[3];
    if (count == 0 || count > 123 || r.data[4] != 2 * count || r.data.size() != 5 + 2 * count) return std::nullopt;
    Regs v;
    for (unsigned i = 0; i < count; ++i) v.push_back(static_cast<std::uint16_t>(r.data[5 + 2 * i] << 8 | r.data[6 + 2 * i]));
    return v;
}

Bytes WriteEcho(const modbus::Request &r)
{
    // Echoes the first register and the count. Callers reach it only after WriteValues has
    // accepted the data, which guarantees these four bytes.
    return modbus::Frame(r.address, r.function, std::span(r.data).first(4));
}

Reply PasswordSession(MeterState &s, const modbus::Request &r)
{
    const auto v = WriteValues(r);
    const unsigned first = r.data[0] << 8 | r.data[1];
    // Exactly two registers at 0x2000: the password, then the action.
    if (!v || first != 0x2000 || v->size() != 2) return modbus::Exception(r, kIllegalValue);
    const bool passwordOk = (*v)[0] == s.session.password;
    // Action 1 opens the session with the right password and also succeeds when the session is
    // already open. Action 2 closes it, but only when it is open and the password matches; a
    // closed session is reported before a wrong password.
    switch ((*v)[1]) {
    case 1:
        if (!passwordOk) return modbus::Exception(r, kWrongPassword);
        s.session.open = true;
        break;
    case 2:
        if (!s.session.open) return modbus::Exception(r, kNoSession);
        if (!passwordOk) return modbus::Exception(r, kWrongPassword);
        s.session.open = false;
        break;
    default:
        return modbus::Exception(r, kIllegalValue);
    }
    return WriteEcho(r);
}

// Who needs the session open to write a block: nobody, every meter, or the older meters only.
enum class Guard { None, Session, OlderSession };

// A write inside one block; protected blocks need the session open.
ModbusBlock WriteBlock(std::uint16_t first, std::uint16_t span, Guard guard)
{
    return {0x10, first, span, [first, span, guard](MeterState &s, const modbus::Request &r) -> Reply {
                const auto v = WriteValues(r);
                const unsigned at = r.data[0] << 8 | r.data[1];
                // Only the end of the write is checked against the block; the start register is
                // taken from the request as it stands.
                if (!v || at + v->size() > unsigned(first) + span) return modbus::Exception(r, kIllegalValue);
                const bool guarded = guard == Guard::Session || (guard == Guard::OlderSession && !s.identity.Newer());
                if (guarded && !s.session.open) return modbus::Exception(r, kNoSession);
                // Every accepted write is logged before it takes effect.
                s.modbus.writes.push_back({static_cast<std::uint16_t>(at), *v});
                // A write of at least two registers at 0x1000 sets the clock as a 32-bit value,
                // low register first: {0x5678, 0x1234} gives 0x12345678. Every other write is
                // stored for Held to overlay on later reads.
                if (at == 0x1000 && v->size() >= 2) {
                    s.clock.Set((*v)[0] | static_cast<std::int64_t>((*v)[1]) << 16);
                } else {
                    for (std::size_t i = 0; i < v->size(); ++i) s.modbus.held[static_cast<std::uint16_t>(at + i)] = (*v)[i];
                }
                // A new address holds from the next request; the echo names the one asked.
                if (at == 0x0300) s.address = static_cast<std::uint8_t>((*v)[0]);
                // The echo comes from the request, so it still carries the old address.
                return WriteEcho(r);
            }};
}

} // namespace

void AddModbusRegisters(ModbusTable &table)
{
    // Reads of every block come first. Each span bounds what the table accepts; ReadAnswer then
    // limits reads further to the image's actual size.
    table.push_back(ReadBlock(0x0000, 0x1C, IdentImage));
    table.push_back(ReadBlock(0x0100, 0x0D, ParamImage));
    table.push_back(ReadBlock(0x0200, 0x19, ClockImage));
    table.push_back(ReadBlock(0x0300, 0x0E, InterfaceImage));
    table.push_back(ReadValues(0x1000, &ModbusRegisters::current, false));
    table.push_back(ReadValues(0x1100, &ModbusRegisters::lastHour, true));
    table.push_back(ReadValues(0x1200, &ModbusRegisters::lastDay, true));
    // The password session takes exactly the two registers at 0x2000.
    table.push_back({0x10, 0x2000, 2, PasswordSession});
    table.push_back(WriteBlock(0x0100, 0x0D, Guard::Session));
    table.push_back({0x10, 0x0200, 0x19, WriteClockBlock});
    // Only 0x0300-0x0302 are writable here, under a session on older meters. 0x0306-0x030D are
    // open to writes, and 0x0303-0x0305 have no write entry in this table.
    table.push_back(WriteBlock(0x0300, 0x03, Guard::OlderSession));
    table.push_back(WriteBlock(0x0306, 0x08, Guard::None));
    // Two registers at 0x1000, open without a session, set the meter's clock.
    table.push_back(WriteBlock(0x1000, 0x02, Guard::None));
}

} // namespace sim
