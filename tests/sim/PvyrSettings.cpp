// The meter's clock, parameters, pulse-input devices, sensors and initial values in the
// proprietary protocol: each read answers what the meter keeps in the length its family and
// firmware have, each write keeps what it brings. A newer meter (the Us family, firmware above
// 0x799) takes the 16-byte clock write without a session; the 13-byte one only inside one.
#include "SimHandlers.h"

#include <algorithm>

namespace sim {

namespace {

bool Newer(const Identity &id) { return id.family == Family::Us || id.fwVersion > 0x799; }

std::size_t ParameterBytes(const Identity &id)
{
    if (id.family == Family::Us) return id.fwVersion > 0x305 ? 22 : 21;
    return id.fwVersion > 0x1500 ? 22 : id.fwVersion > 0x509 ? 17 : 16;
}

std::size_t DeviceBytes(const Identity &id) { return id.family == Family::Us ? 64 : 32; }

Bytes First(const Bytes &kept, std::size_t n)
{
    Bytes out(n, 0);
    std::copy_n(kept.begin(), std::min(n, kept.size()), out.begin());
    return out;
}

// What a write brings over what the meter keeps.
void Keep(Bytes &kept, const Bytes &data)
{
    if (kept.size() < data.size()) kept.resize(data.size(), 0);
    std::copy(data.begin(), data.end(), kept.begin());
}

Reply ReadClock(MeterState &s, const pvyr::Request &r)
{
    const MeterClock::Civil c = s.clock.NowCivil();
    Bytes p{static_cast<std::uint8_t>(c.hour), static_cast<std::uint8_t>(c.minute), static_cast<std::uint8_t>(c.second),
            static_cast<std::uint8_t>(c.day), static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.year % 100),
            static_cast<std::uint8_t>(s.clock.Weekday()), 0x00, static_cast<std::uint8_t>(s.clock.summerTime ? 1 : 0)};
    const Identity &id = s.identity;
    if (Newer(id)) p.push_back(s.clock.reportDay);
    if (id.family == Family::Us || id.fwVersion > 0x903) {
        const auto offset = static_cast<std::uint16_t>(s.clock.utcOffset);
        p.push_back(static_cast<std::uint8_t>(offset >> 8));
        p.push_back(static_cast<std::uint8_t>(offset));
    }
    return pvyr::Answer(r, p);
}

Reply WriteClock(MeterState &s, const pvyr::Request &r)
{
    if (r.frame.size() == 13 && !s.session.open) return pvyr::Status(r, pvyr::kNoSession);
    const Bytes &d = r.data;
    s.clock.Set({2000 + d[5], d[4], d[3], d[0], d[1], d[2]}, d[6]);
    s.clock.summerTime = d[7] != 0;
    if (d.size() >= 11) {
        s.clock.reportDay = d[8];
        s.clock.utcOffset = static_cast<std::int16_t>(d[9] << 8 | d[10]);
    }
    return AcceptWrite(s, r);
}

bool ClockWriteLength(const MeterState &s, std::size_t n) { return n == 13 || (n == 16 && Newer(s.identity)); }

bool ParametersLength(const MeterState &s, std::size_t n) { return n == ParameterBytes(s.identity) + 5; }

bool DevicesLength(const MeterState &s, std::size_t n) { return n == DeviceBytes(s.identity) + 5; }

// A read of what the meter keeps, cut to the length it answers.
PvyrCommand Read(Bytes Settings::*kept, std::size_t (*length)(const Identity &))
{
    return {[kept, length](MeterState &s, const pvyr::Request &r) -> Reply {
                return pvyr::Answer(r, First(s.settings.*kept, length(s.identity)));
            }, false, LengthIs(5)};
}

PvyrCommand Write(Bytes Settings::*kept, bool needsSession, std::function<bool(const MeterState &, std::size_t)> lengthOk)
{
    return {[kept](MeterState &s, const pvyr::Request &r) -> Reply {
                Keep(s.settings.*kept, r.data);
                return AcceptWrite(s, r);
            }, needsSession, std::move(lengthOk)};
}

std::size_t SensorBytes(const Identity &) { return 19; }

} // namespace

void AddMeterSettings(PvyrTable &table)
{
    table[0x05] = {ReadClock, false, LengthIs(5)};
    table[0x22] = {WriteClock, false, ClockWriteLength};
    table[0x02] = Read(&Settings::parameters, ParameterBytes);
    table[0x20] = Write(&Settings::parameters, true, ParametersLength);
    table[0x1C] = Read(&Settings::pulseDevices, DeviceBytes);
    table[0x3C] = Write(&Settings::pulseDevices, true, DevicesLength);
    table[0x0B] = Read(&Settings::sensors, SensorBytes);
    table[0x2D] = Write(&Settings::sensors, false, LengthIs(24));
    table[0x4B] = {[](MeterState &s, const pvyr::Request &r) -> Reply {
                       s.settings.initialValues = r.data;
                       return AcceptWrite(s, r);
                   }, false, LengthIs(21)};
}

} // namespace sim
