// The meter at the secondary address 253, as the bus search finds it: a selection telegram
// (SND_UD, CI 0x52: identification number least significant byte first, manufacturer, version,
// medium) selects the meter when every nibble that is not F matches its number and each of the
// other fields is FF or its own; a selection that does not match deselects it. While selected
// it takes the telegrams at 253 as at its own address; SND_NKE at 253 deselects it.
#include "SimHandlers.h"

namespace sim {

namespace {

constexpr std::uint8_t kSelectCi = 0x52;
constexpr std::uint8_t kSndNke = 0x40;

std::uint32_t BcdNumber(std::uint32_t v)
{
    std::uint32_t out = 0;
    for (int i = 0; i < 8; ++i, v /= 10) out |= (v % 10) << (4 * i);
    return out;
}

std::uint16_t ManufacturerWord(const std::string &letters)
{
    unsigned w = 0;
    for (std::size_t i = 0; i < 3; ++i)
        w = w << 5 | (i < letters.size() ? static_cast<unsigned>(letters[i] - 64) & 31 : 0);
    return static_cast<std::uint16_t>(w);
}

bool Matches(const MeterState &s, const Bytes &d)
{
    if (d.size() < 8) return false;
    const std::uint32_t id = BcdNumber(s.identity.serial);
    for (int nibble = 0; nibble < 8; ++nibble) {
        const unsigned asked = d[static_cast<std::size_t>(nibble / 2)] >> (4 * (nibble % 2)) & 0x0F;
        if (asked != 0x0F && asked != (id >> (4 * nibble) & 0x0F)) return false;
    }
    const std::uint16_t man = ManufacturerWord(s.identity.manufacturer);
    const bool manOk = (d[4] == 0xFF && d[5] == 0xFF) || (d[4] == (man & 0xFF) && d[5] == man >> 8);
    const bool versionOk = d[6] == 0xFF || d[6] == s.identity.version1;
    const bool mediumOk = d[7] == 0xFF || d[7] == s.identity.deviceType;
    return manOk && versionOk && mediumOk;
}

} // namespace

Reply AnswerAt253(MeterState &state, const MBusTable &table, const mbus::Request &r)
{
    MBusSide &m = state.mbus;
    if (r.isLong && r.ci == kSelectCi) {
        m.selected253 = Matches(state, r.data);
        if (!m.selected253) return std::nullopt;
        return Bytes{mbus::kAck};
    }
    if (!m.selected253) return std::nullopt;
    const std::uint8_t c = static_cast<std::uint8_t>(r.c & ~0x20);
    const auto it = table.find({c, r.isLong ? r.ci : -1});
    if (it == table.end()) return std::nullopt;
    Reply reply = it->second(state, r);
    if (!r.isLong && c == kSndNke) m.selected253 = false;
    return reply;
}

} // namespace sim
