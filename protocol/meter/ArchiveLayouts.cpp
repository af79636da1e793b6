/*
 * Chooses the record layout of an archive answer from meter family, log kind and firmware, and
 * moves the block read on after each answer. SelectLayout dispatches to one table per family and
 * firmware range. SkipLimit bounds the engine's limit by the chosen layout's block limit.
 * AdvanceBlock keeps the read's progress in the caller's BlockState, setting empty-group flags it
 * never clears here, and reports the gauge through GaugePercent.
 */
#include "ArchiveLayouts.h"

#include <algorithm>

#include "Exchange.h"
#include "ExchangeTexts.h"

namespace archive {

namespace {

constexpr int McLastFirmware = 0x1500;

// The 32-byte layouts by log kind: hour, day, month, year.
Layout Mc32(Decoder d, int limit, bool twoByte) { return {d, 4, 32, limit, 32, twoByte}; }
// Two 64-byte records per answer, groups of 64 and the two-byte head.
Layout Wide64(Decoder d, int limit) { return {d, 2, 64, limit, 64, true}; }

std::optional<Layout> McLayout(int logKind, int fw)
{
    // Firmware above 0x999 moves records one byte later in the answer. The event log of firmware
    // up to 0x515 has eight 16-byte records, a limit of 64 and the short head whatever the
    // firmware.
    const bool twoByte = fw > 0x999;
    switch (logKind) {
    case LogHour: return Mc32(Decoder::McHL, 416, twoByte);
    case LogDay: return Mc32(Decoder::McDL, 160, twoByte);
    case LogMonth: return Mc32(Decoder::McML, 96, twoByte);
    case LogYear: return Mc32(Decoder::McYL, 64, twoByte);
    case LogEvents:
        if (fw <= 0x515)
            return Layout{Decoder::McEL, 8, 16, 64, 32, false};
        return Mc32(Decoder::McEL, 128, twoByte);
    case LogRadioPackets:
        // Radio-packet logs exist only above firmware 0x1101; older Mc firmware gets none.
        if (fw > 0x1101)
            return Layout{Decoder::McPL, 2, 64, 320, 32, true};
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<Layout> NewerMcLayout(int logKind)
{
    switch (logKind) {
    case LogHour: return Wide64(Decoder::NwMcHL, 800);
    case LogDay: return Wide64(Decoder::NwMcDL, 288);
    case LogMonth: return Wide64(Decoder::NwMcML, 160);
    case LogYear: return Wide64(Decoder::NwMcYL, 128);
    case LogEvents: return Wide64(Decoder::NwMcEL, 288);
    case LogRadioPackets: return Layout{Decoder::McPL, 2, 64, 320, 32, true};
    default: return std::nullopt;
    }
}

std::optional<Layout> OlderUsLayout(int logKind)
{
    switch (logKind) {
    // Older Us firmware has 32-byte records like Mc, but always with the two-byte head.
    case LogHour: return Layout{Decoder::SFUsHL, 4, 32, 416, 32, true};
    case LogDay: return Layout{Decoder::SFUsDL, 4, 32, 160, 32, true};
    case LogMonth: return Layout{Decoder::SFUsML, 4, 32, 96, 32, true};
    case LogYear: return Layout{Decoder::SFUsYL, 4, 32, 64, 32, true};
    case LogEvents: return Layout{Decoder::SFUsEL, 4, 32, 128, 32, true};
    default: return std::nullopt;
    }
}

std::optional<Layout> UsLayout(int logKind)
{
    switch (logKind) {
    case LogHour: return Wide64(Decoder::UsHL, 800);
    case LogDay: return Wide64(Decoder::UsDL, 288);
    case LogMonth: return Wide64(Decoder::UsML, 160);
    case LogYear: return Wide64(Decoder::UsYL, 128);
    case LogEvents: return Wide64(Decoder::UsEL, 288);
    default: return std::nullopt;
    }
}

} // namespace

std::optional<Layout> SelectLayout(int logKind, int family, int fwVersion)
{
    // Mc firmware up to 0x1500 uses the 32-byte tables and anything later the 64-byte ones;
    // families other than Mc and Us get none.
    if (family == FamilyMc)
        return fwVersion <= McLastFirmware ? McLayout(logKind, fwVersion) : NewerMcLayout(logKind);
    if (family == FamilyUs) {
        // 0x112 to 0x114 have no layout.
        if (fwVersion < 0x112)
            return OlderUsLayout(logKind);
        if (fwVersion > 0x114)
            return UsLayout(logKind);
    }
    return std::nullopt;
}

int SkipLimit(int family, int logKind, int fwVersion)
{
    const int engine = ArchiveBlockLimit(family, logKind, fwVersion);
    // With an engine limit of 1000 and the Mc hour layout (416), the read stops retrying at 416;
    // without a layout, the engine's value stands.
    if (const auto layout = SelectLayout(logKind, family, fwVersion))
        return std::min(engine, layout->blockLimit);
    return engine;
}

int GaugePercent(qint64 block, qint64 limit)
{
    if (limit <= 0)
        return 100;
    // Integer rounding, half to even: block 1 of 8 is 12.5 and shows 12, while block 3 of 8 is
    // 37.5 and shows 38. A limit of 0 or less shows 100.
    const qint64 scaled = block * 100;
    qint64 q = scaled / limit;
    const qint64 twice = 2 * (scaled % limit);
    if (twice > limit || (twice == limit && (q & 1)))
        ++q;
    return int(std::clamp<qint64>(q, 0, 100));
}

BlockAdvance AdvanceBlock(BlockState &s, int empty, const Layout &layout)
{
    // With G = 32, an all-empty answer at block 32 flags group 1 and ends the read if group 0 was
    // flagged. An all-empty answer at block 1 jumps to 32 without flagging, since 1 is not a group
    // start.
    const int g = s.block / layout.groupSize;
    if (empty == layout.records) {
        if (s.block % layout.groupSize == 0 && g >= 0 && g < EmptyGroupFlags) {
            s.emptyGroups[std::size_t(g)] = 1;
            if (g > 0 && s.emptyGroups[std::size_t(g - 1)] == 1) {
                s.stop = 1;
                s.endReached = 1;
            }
        }
        // An all-empty answer skips the rest of its group whether or not a flag was set.
        s.block = (g + 1) * layout.groupSize;
    } else {
        ++s.block;
    }
    if (s.stop)
        return {BlockNext::Stopped, 0};
    if (s.block < layout.blockLimit)
        return {BlockNext::Request, GaugePercent(s.block, layout.blockLimit)};
    return {BlockNext::Complete, 100};
}

} // namespace archive
