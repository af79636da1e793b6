// The meter's M-Bus side: SND_NKE and SND_UD are acknowledged with 0xE5, the SND_UD records
// applied one by one as the meter understands them (password session, clock, parameters,
// interface module, pulse-input devices, readout selections; an older meter's clock and pulse
// inputs only inside the password session); the baud-rate telegrams (CI 0xBA
// to 0xBD) acknowledged; REQ_UD2 answered with RSP_UD (C 0x08, CI 0x72) carrying the selected
// readout, or the current values when none was selected.
#include "SimHandlers.h"

#include <string>

namespace sim {

namespace {

// The C fields of the three link commands handled here; SND_UD with CI 0x51 carries records, and
// AddMBus maps the other CIs.
constexpr std::uint8_t kSndNke = 0x40, kSndUd = 0x53, kReqUd2 = 0x5B;
constexpr std::uint8_t kRspUd = 0x08, kVariableData = 0x72, kSndUdCi = 0x51;

Bytes Ack() { return Bytes{mbus::kAck}; }

// Little-endian, with bytes past the end taken as zero: {34 12} with n 3 gives 0x1234.
std::uint64_t Little(const Bytes &d, std::size_t at, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = n; i > 0; --i) v = v << 8 | (at + i - 1 < d.size() ? d[at + i - 1] : 0);
    return v;
}

std::uint32_t Bcd(std::uint32_t v)
{
    std::uint32_t out = 0;
    // Eight decimal digits into nibbles, lowest first: 12345678 becomes 0x12345678, and higher
    // digits are lost.
    for (int i = 0; i < 8; ++i, v /= 10) out |= (v % 10) << (4 * i);
    return out;
}


// One record of a SND_UD as the meter reads it.
struct Rec {
    std::uint8_t dif = 0;
    // Sum of the 0x40 bits of the DIFEs, the first DIFE weighted 1, the next 2, and so on.
    int sub = 0;
    Bytes vif;          // VIF and VIFEs
    std::string name;   // plain-text VIF, reading order
    Bytes data;
};

std::size_t DataLength(std::uint8_t dif, const Bytes &d, std::size_t at, std::size_t &skip)
{
    // The length comes from the DIF's low nibble. Nibble 0x0D is variable: its length is the next
    // byte, which is then skipped. Nibble 0x08, a readout selection, has no data.
    static const int lengths[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, -1, 6, 0};
    skip = 0;
    const int n = lengths[dif & 0x0F];
    if (n >= 0) return static_cast<std::size_t>(n);
    skip = 1;
    return at < d.size() ? d[at] : 0;   // the meter takes only plain text lengths here
}

std::vector<Rec> Records(const Bytes &d)
{
    std::vector<Rec> out;
    std::size_t i = 0;
    while (i < d.size()) {
        Rec r;
        r.dif = d[i];
        // A DIF with low nibble 0x0F ends the parse; nothing after it is read.
        if ((r.dif & 0x0F) == 0x0F) break;
        int weight = 1;
        // Steps over each DIFE: 84 40 gives sub 1 and 84 80 40 gives sub 2, the two channels that
        // Channel writes.
        while (i < d.size() && (d[i] & 0x80)) {
            ++i;
            if (i < d.size() && (d[i] & 0x40)) r.sub += weight;
            weight *= 2;
        }
        ++i;
        if (i >= d.size()) break;
        const std::uint8_t first = d[i++];
        r.vif.push_back(first);
        // A plain-text VIF is followed by a length and the text, last character first; the name is
        // reversed back, so 02 'L' 'P' gives "PL". VIFEs of a plain-text VIF with bit 7 follow the
        // text.
        if ((first & 0x7F) == 0x7C && i < d.size()) {
            const std::size_t n = d[i++];
            for (std::size_t k = 0; k < n && i + n - 1 - k < d.size(); ++k) r.name += static_cast<char>(d[i + n - 1 - k]);
            i += n;
        }
        if (first & 0x80) {
            while (i < d.size()) {
                r.vif.push_back(d[i]);
                if (!(d[i++] & 0x80)) break;
            }
        }
        std::size_t skip = 0;
        const std::size_t n = DataLength(r.dif, d, i, skip);
        i += skip;
        // Data cut short by the end of the telegram is kept as far as it goes.
        for (std::size_t k = 0; k < n && i < d.size(); ++k) r.data.push_back(d[i++]);
        out.push_back(r);
    }
    return out;
}

std::string Text(const Bytes &data)
{
    std::string s;
    // Undoes the reversed byte order of text on the wire.
    for (auto it = data.rbegin(); it != data.rend(); ++it) s += static_cast<char>(*it);
    return s;
}

// The whole VIF chain must match; a plain-text VIF keeps only 0x7C, so its name is compared
// separately.
bool Is(const Rec &r, std::initializer_list<std::uint8_t> vif) { return r.vif == Bytes(vif); }

// An older meter (Mc family up to firmware 0x799) sets its clock and pulse inputs only inside
// the password session.
bool NeedsSession(const MeterState &s, const Rec &r, int ch)
{
    // Clock records are the date-time and 0xFD 0x72; pulse records are MD or the pulse weight, and
    // only on a channel.
    const bool older = s.identity.family == Family::Mc && s.identity.fwVersion <= 0x799;
    const bool clock = Is(r, {0x6D}) || Is(r, {0xFD, 0x72});
    const bool pulses = ch >= 0 && ((Is(r, {0x7C}) && r.name == "MD") || Is(r, {0x92, 0x28}));
    return older && (clock || pulses);
}

// Applies one record; false when the meter refuses the telegram (a wrong password, a record
// that needs the session outside it).
bool Apply(MeterState &s, const Rec &r)
{
    MBusSide &m = s.mbus;
    const auto v = [&](std::size_t n) { return Little(r.data, 0, n); };
    // Sub 1 is channel 0 and sub 2 channel 1; any other value means no channel.
    const int ch = r.sub == 1 ? 0 : r.sub == 2 ? 1 : -1;
    if (!s.session.open && NeedsSession(s, r, ch)) return false;
    // A selection record (DIF low nibble 8) with a three-letter name picks the next readout.
    if ((r.dif & 0x0F) == 0x08 && r.name.size() == 3) {
        m.selected = r.name;
    } else if (Is(r, {0xFD, 0x13}) && r.data.size() == 3) {
        // Three bytes: the password little-endian, then a flag where 1 opens the session and
        // anything else closes it. A wrong password refuses the telegram.
        if (v(2) != s.session.password) return false;
        s.session.open = r.data[2] == 1;
    } else if (Is(r, {0xFD, 0x13}) && r.data.size() == 6) {
        // Six bytes: the current password at 0 and the new one at 4; bytes 2 and 3 are not read.
        if (v(2) != s.session.password) return false;
        s.session.password = static_cast<std::uint16_t>(Little(r.data, 4, 2));
    } else if (Is(r, {0x7A}) && ch < 0) {
        // Empty data keeps the address.
        s.address = r.data.empty() ? s.address : r.data[0];
    } else if (Is(r, {0x6D}) && r.data.size() == 6) {
        const auto &t = r.data;
        MeterClock::Civil c;
        // Type F date-time: the weekday sits in the top three bits of the hour byte, the year's
        // low three bits above the day and its next four above the month. 15 March 2024 arrives as
        // 0F 33, which gives 2000 + (0 | 0x30 >> 1) = 2024.
        c.second = t[0] & 0x3F;
        c.minute = t[1] & 0x3F;
        c.hour = t[2] & 0x1F;
        c.day = t[3] & 0x1F;
        c.month = t[4] & 0x0F;
        c.year = 2000 + ((t[3] >> 5) | (t[4] & 0xF0) >> 1);
        s.clock.Set(c, t[2] >> 5);
    } else if (Is(r, {0xFD, 0x72}) && r.data.size() == 4) {
        // Summer time is bit 7 of the second byte.
        s.clock.summerTime = r.data[1] & 0x80;
    } else if (Is(r, {0x7C}) && r.name == "MENU") {
        m.menu = Text(r.data);
    } else if (Is(r, {0x7C}) && r.name == "PL") {
        m.paramList = static_cast<std::uint32_t>(v(3));
    } else if (Is(r, {0x7C}) && r.name == "MD" && ch >= 0) {
        m.pulseMode[ch] = static_cast<std::uint8_t>(v(1));
    } else if (Is(r, {0x7C}) && r.name == "AvrT") {
        m.averaging = static_cast<std::uint8_t>(v(1));
    } else if (Is(r, {0x7C}) && r.name == "RpDt") {
        m.reportDay = static_cast<std::uint8_t>(v(1));
    } else if (Is(r, {0x92, 0x28}) && ch >= 0) {
        m.pulseWeight[ch] = static_cast<std::uint16_t>(v(2));
    } else if (Is(r, {0xFB, 0xF5, 0x40})) {
        m.tInMin = static_cast<std::uint8_t>(v(1));
    } else if (Is(r, {0xFB, 0xF5, 0x48})) {
        m.tInMax = static_cast<std::uint8_t>(v(1));
    } else if (Is(r, {0x78}) && ch >= 0) {
        m.deviceSerial[ch] = static_cast<std::uint32_t>(v(4));
    } else if (Is(r, {0xFD, 0x0A}) && ch >= 0) {
        m.deviceMaker[ch] = static_cast<std::uint16_t>(v(2));
    } else if (Is(r, {0xFD, 0x09})) {
        if (ch >= 0) m.deviceMedium[ch] = static_cast<std::uint8_t>(v(1));
        else m.position = static_cast<std::uint8_t>(v(1));
    } else if (Is(r, {0x14}) && ch >= 0) {
        m.initialVolume[ch] = static_cast<std::uint32_t>(v(4));
    }
    // Records this meter does not know are passed over without refusing the telegram.
    return true;
}

// Record writers for the answers.
void Put(Bytes &out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }
void PutLE(Bytes &out, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutName(Bytes &out, const std::string &name)
{
    out.push_back(static_cast<std::uint8_t>(name.size()));
    // Writes the length, then the name last character first, the form Records reads back.
    for (auto it = name.rbegin(); it != name.rend(); ++it) out.push_back(static_cast<std::uint8_t>(*it));
}
void Channel(Bytes &out, int ch)
{
    // Channel 0 gets DIFE 0x40 (sub 1) and channel 1 gets 0x80 then 0x40 (sub 2); the caller's DIF
    // must have bit 7 set.
    if (ch == 1) out.push_back(0x80);
    out.push_back(0x40);
}

Bytes CurrentValues(const MeterState &s)
{
    const MBusSide &m = s.mbus;
    Bytes r;
    Put(r, {0x04, 0xFB, 0x0C});
    PutLE(r, m.energy, 4);
    Put(r, {0x04, 0x13});
    PutLE(r, m.volume, 4);
    Put(r, {0x04, 0x1B});
    PutLE(r, m.mass, 4);
    Put(r, {0x02, 0x59});
    // Temperatures go out as 16-bit two's complement.
    PutLE(r, static_cast<std::uint16_t>(m.tHot), 2);
    Put(r, {0x02, 0x5D});
    PutLE(r, static_cast<std::uint16_t>(m.tCool), 2);
    Put(r, {0x02, 0x61});
    PutLE(r, static_cast<std::uint16_t>(m.dT), 2);
    Put(r, {0x03, 0xFD, 0x17});
    PutLE(r, m.errorWord, 3);
    // Each channel's initial volume follows with DIF 0x84 and its DIFEs.
    for (int ch = 0; ch < 2; ++ch) {
        r.push_back(0x84);
        Channel(r, ch);
        r.push_back(0x14);
        PutLE(r, m.initialVolume[ch], 4);
    }
    return r;
}

Bytes Identification(const MeterState &s)
{
    const Identity &id = s.identity;
    Bytes r;
    Put(r, {0x02, 0xFD, 0x0C});
    PutLE(r, id.typeWord, 2);
    // The firmware version goes low byte first, then version2 and version1.
    Put(r, {0x0C, 0xFD, 0x0E, static_cast<std::uint8_t>(id.fwVersion), static_cast<std::uint8_t>(id.fwVersion >> 8),
            id.version2, id.version1});
    Put(r, {0x0C, 0xFD, 0x0D});
    PutLE(r, Bcd(id.serial), 4);
    Put(r, {0x0A, 0x7C});
    PutName(r, "DN");
    Put(r, {id.dn, 0x00});
    return r;
}

Bytes Parameters(const MeterState &s)
{
    const MBusSide &m = s.mbus;
    Bytes r;
    const std::pair<const char *, std::uint16_t> limits[] = {{"FMn", m.flowMin}, {"FMx", m.flowMax}};
    for (const auto &[name, value] : limits) {
        Put(r, {0x0A, 0x7C});
        PutName(r, name);
        PutLE(r, value, 2);   // read back as the hex digits of the two bytes
    }
    const std::pair<const char *, std::uint8_t> bytes[] = {{"TIMn", m.tInMin}, {"TIMx", m.tInMax}, {"TOMn", m.tOutMin},
                                                          {"TOMx", m.tOutMax}, {"RpDt", m.reportDay}, {"AvrT", m.averaging}};
    for (const auto &[name, value] : bytes) {
        Put(r, {0x09, 0x7C});
        PutName(r, name);
        r.push_back(value);
    }
    for (int ch = 0; ch < 2; ++ch) {
        r.push_back(0x81);
        Channel(r, ch);
        r.push_back(0x7C);
        PutName(r, "MD");
        r.push_back(m.pulseMode[ch]);
        r.push_back(0x82);
        Channel(r, ch);
        Put(r, {0x92, 0x28});
        PutLE(r, m.pulseWeight[ch], 2);
    }
    return r;
}

Bytes PulseDevices(const MeterState &s)
{
    const MBusSide &m = s.mbus;
    Bytes r;
    for (int ch = 0; ch < 2; ++ch) {
        r.push_back(0x8C);
        Channel(r, ch);
        r.push_back(0x78);
        PutLE(r, m.deviceSerial[ch], 4);
        r.push_back(0x82);
        Channel(r, ch);
        Put(r, {0xFD, 0x0A});
        PutLE(r, m.deviceMaker[ch], 2);
        r.push_back(0x81);
        Channel(r, ch);
        Put(r, {0xFD, 0x09, m.deviceMedium[ch]});
        r.push_back(0x84);
        Channel(r, ch);
        r.push_back(0x14);
        PutLE(r, m.initialVolume[ch], 4);
    }
    return r;
}

Bytes Interface(const MeterState &s)
{
    const MBusSide &m = s.mbus;
    Bytes r;
    Put(r, {0x01, 0x7A, s.address});
    for (int ch = 0; ch < 2; ++ch) {
        r.push_back(0x81);
        Channel(r, ch);
        Put(r, {0x7A, m.inputAddress[ch]});
    }
    Put(r, {0x01, 0x7C});
    PutName(r, "BR");
    r.push_back(m.baudCode);
    Put(r, {0x04, 0x7C});
    PutName(r, "PL");
    PutLE(r, m.paramList, 4);
    return r;
}

Bytes Clock(const MeterState &s)
{
    // Uses the layout Apply decodes, with the clock's weekday in the hour byte: the year 2024 puts
    // 0 above the day and 0x30 above the month.
    const MeterClock::Civil c = s.clock.NowCivil();
    const int yy = c.year % 100;
    return {0x06, 0x6D, static_cast<std::uint8_t>(c.second), static_cast<std::uint8_t>(c.minute),
            static_cast<std::uint8_t>(c.hour | s.clock.Weekday() << 5), static_cast<std::uint8_t>(c.day | (yy & 7) << 5),
            static_cast<std::uint8_t>(c.month | (yy & 0x78) << 1), 0x00};
}

Reply RequestUserData(MeterState &s, const mbus::Request &)
{
    MBusSide &m = s.mbus;
    // With neverReadsOut set, no REQ_UD2 is answered; rawAnswer, when set, goes out as stored.
    if (m.neverReadsOut) return std::nullopt;
    if (m.rawAnswer) return *m.rawAnswer;
    const Identity &id = s.identity;
    const auto letter = [&](std::size_t i) -> unsigned {
        // Each manufacturer letter takes five bits, 'A' being 1: "ABC" gives 1<<10 | 2<<5 | 3 =
        // 0x0443, and missing letters count as 0.
        return i < id.manufacturer.size() ? static_cast<unsigned>(id.manufacturer[i] - 64) & 31 : 0;
    };
    const unsigned man = letter(0) << 10 | letter(1) << 5 | letter(2);
    Bytes data;
    PutLE(data, Bcd(id.serial), 4);
    PutLE(data, man, 2);
    // The header is the BCD serial, manufacturer, version, device type, an access number that
    // rises with each readout, and three zero bytes.
    Put(data, {id.version1, id.deviceType, m.accessNumber++, 0x00, 0x00, 0x00});
    Bytes records;
    if (m.selected == "RHC") records = Identification(s);
    else if (m.selected == "RSC") records = Parameters(s);
    else if (m.selected == "RED") records = PulseDevices(s);
    else if (m.selected == "REI") records = Interface(s);
    else if (m.selected == "RRC") records = Clock(s);
    else records = CurrentValues(s);
    // A selection serves one readout; the next REQ_UD2 gives the current values unless something
    // is selected again.
    m.selected.clear();
    data.insert(data.end(), records.begin(), records.end());
    return mbus::LongFrame(kRspUd, s.address, kVariableData, data);
}

Reply SendUserData(MeterState &s, const mbus::Request &r)
{
    const Bytes data = r.data;
    // With ignoresSetAddress, a telegram that starts with the address record 01 7A changes nothing
    // and gets no acknowledgement.
    if (s.mbus.ignoresSetAddress && data.size() >= 2 && data[0] == 0x01 && data[1] == 0x7A) return std::nullopt;
    const std::uint16_t passwordBefore = s.session.password;
    // Records apply in order. A refusal restores only the password, so records before it keep
    // their effect, and the telegram gets no acknowledgement.
    for (const Rec &rec : Records(data)) {
        if (!Apply(s, rec)) {
            s.session.password = passwordBefore;
            return std::nullopt;
        }
    }
    return Ack();
}

} // namespace

void AddMBus(MBusTable &table)
{
    table[{kSndNke, -1}] = [](MeterState &s, const mbus::Request &) -> Reply {
        // SND_NKE drops any pending readout selection.
        s.mbus.selected.clear();
        return Ack();
    };
    table[{kReqUd2, -1}] = RequestUserData;
    table[{kSndUd, kSndUdCi}] = SendUserData;
    for (int ci = 0xBA; ci <= 0xBD; ++ci) {
        table[{kSndUd, ci}] = [ci](MeterState &s, const mbus::Request &) -> Reply {
            // The CI itself becomes the baud code, which Interface reports under "BR".
            s.mbus.baudCode = static_cast<std::uint8_t>(ci);
            return Ack();
        };
    }
}

} // namespace sim
