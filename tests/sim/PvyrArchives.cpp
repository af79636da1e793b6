// Archive blocks (0x10) and clearing the logs (0x33), as the meter keeps them: blocks of records
// by log, block faults that tests set, and a few days of records to start with.
#include "LogRecords.h"
#include "SimHandlers.h"

#include <ctime>

namespace sim {

namespace {
// Mc meters up to firmware 0x999 take a one-byte block number, the others two bytes.
bool WideBlockNumber(const MeterState &s)
{
    return s.identity.family == Family::Us || s.identity.fwVersion > 0x999;
}

// Mc meters up to firmware 0x1500 get McRecord-encoded archive records and sample blocks; the
// others get fixed filler blocks and no sample records here.
bool McLayouts(const MeterState &s)
{
    return s.identity.family == Family::Mc && s.identity.fwVersion <= 0x1500;
}

void Put(Bytes &b, std::size_t at, std::uint64_t value, int width)
{
    // Writes value big-endian in width bytes: Put(b, 0, 0x123456, 3) gives 12 34 56.
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

std::tm Utc(std::int64_t t)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm out{};
    // gmtime_r is POSIX; the record dates are taken in UTC.
    gmtime_r(&tt, &out);
    return out;
}

// Records that never run out: the block number in every record, so each block differs.
Bytes EndlessBlock(const MeterState &s, std::uint8_t code, int block)
{
    if (!McLayouts(s)) {
        // Filler of 0x01 bytes, with only byte 1 changed to the low byte of the block number.
        Bytes b(128, 0x01);
        b[1] = static_cast<std::uint8_t>(block);
        return b;
    }
    Bytes b;
    for (int i = 0; i < 4; ++i) {
        McRecord r;
        // Four records per block, an hour apart, so the time advances four hours per block from
        // the fixed base, and q counts the records across blocks.
        r.time = 1704067200 + (static_cast<std::int64_t>(block) * 4 + i) * 3600;
        r.q = static_cast<std::uint32_t>(block * 4 + i);
        const Bytes one = r.Encode(code, s.identity.fwVersion);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

Reply ArchiveBlock(MeterState &s, const pvyr::Request &r)
{
    const std::uint8_t code = r.data[0];
    const int block = WideBlockNumber(s) ? r.data[1] << 8 | r.data[2] : r.data[1];
    // Order of precedence: a block stored for this log and number overrides the endless or empty
    // filler, and faults then act on the result.
    Bytes records = s.archives.endless ? EndlessBlock(s, code, block) : s.archives.emptyBlock;
    if (const auto log = s.archives.blocks.find(code); log != s.archives.blocks.end()) {
        if (const auto b = log->second.find(block); b != log->second.end()) records = b->second;
    }
    // A fault with times of 0 is spent. A positive count goes down by one per use, and a negative
    // count is never decremented, so it applies to every request.
    if (const auto f = s.archives.faults.find({code, block}); f != s.archives.faults.end() && f->second.times != 0) {
        BlockFault &fault = f->second;
        if (fault.times > 0) --fault.times;
        switch (fault.kind) {
        case BlockFault::Silence: return std::nullopt;
        case BlockFault::Status: return pvyr::Status(r, fault.status);
        case BlockFault::Short: records.resize(std::min(records.size(), fault.keep)); break;
        // A late answer only sets the delay; the normal answer still follows.
        case BlockFault::Late: s.answerDelayMs = fault.ms; break;
        case BlockFault::BadChecksum: {
            // Builds the full answer, then flips bits in its last byte so the frame's check fails.
            Bytes answer = pvyr::Answer(r, Join(r.data, records));
            answer.back() ^= 0x5A;
            return answer;
        }
        }
    }
    // The answer repeats the request's archive code and block number before the records.
    return pvyr::Answer(r, Join(r.data, records));
}

// The mask names the logs to erase; the older meters send 0x03 alone for every log.
Reply ClearLogs(MeterState &s, const pvyr::Request &r)
{
    const std::uint8_t mask = r.data[0];
    const std::pair<std::uint8_t, std::uint8_t> bits[] = {
        {0x80, Archives::kHour},   {0x40, Archives::kDay},    {0x20, Archives::kMonth},
        {0x10, Archives::kYear},   {0x08, Archives::kEvents}, {0x04, Archives::kRadio},
    };
    for (const auto &[bit, code] : bits)
        if ((mask & 0xFC) == 0 || (mask & bit)) s.archives.blocks.erase(code);
    return AcceptWrite(s, r);
}
} // namespace

Bytes McRecord::Encode(std::uint8_t code, std::uint16_t fw) const
{
    // Records are always 32 bytes. The older layout fills 17 bytes and the newer one 19; the rest
    // stay 0.
    Bytes b(32, 0);
    if (fw <= 0x799) {
        const std::tm t = Utc(time);
        const int month = t.tm_mon + 1, day = t.tm_mday, year = (t.tm_year + 1900) % 100;
        if (code == Archives::kHour) {
            // The hour log packs month, day and hour into two bytes. For month 3, day 13, hour 5,
            // byte 0 is 3<<2 | 13>>3 = 0x0D and byte 1 is (13&7)<<5 | 5 = 0xA5.
            b[0] = static_cast<std::uint8_t>(month << 2 | day >> 3);
            b[1] = static_cast<std::uint8_t>((day & 7) << 5 | t.tm_hour);
        } else {
            // The other logs pack the two-digit year, month and day: year 24, month 3, day 13 give
            // 24<<9 | 3<<5 | 13 = 0x306D.
            Put(b, 0, static_cast<std::uint64_t>(year << 9 | month << 5 | day), 2);
        }
        Put(b, 2, q, 3);
        Put(b, 5, v, 3);
        // Temperatures are written as 16-bit two's complement, so negative values survive.
        Put(b, 8, static_cast<std::uint16_t>(tIn), 2);
        Put(b, 10, static_cast<std::uint16_t>(tOut), 2);
        Put(b, 12, m, 3);
        Put(b, 15, normal, 2);
        return b;
    }
    Put(b, 0, static_cast<std::uint64_t>(time), 4);
    Put(b, 4, q, 3);
    Put(b, 7, v, 3);
    Put(b, 10, m, 3);
    Put(b, 13, static_cast<std::uint16_t>(tIn), 2);
    Put(b, 15, static_cast<std::uint16_t>(tOut), 2);
    Put(b, 17, normal, 2);
    return b;
}

void AddSampleRecords(MeterState &s, std::int64_t now)
{
    AddSampleLogs(s, now);
    if (!McLayouts(s)) return;
    const std::uint16_t fw = s.identity.fwVersion;
    const auto fill = [&](std::uint8_t code, int count, std::int64_t step, std::uint16_t normal) {
        // The newest record falls on the last whole step at or before now, and earlier ones go
        // back one step each.
        const std::int64_t last = now - now % step;
        Bytes block;
        int n = 1;
        for (int i = 0; i < count; ++i) {
            McRecord r;
            r.time = last - static_cast<std::int64_t>(count - 1 - i) * step;
            r.q = 1000000 + static_cast<std::uint32_t>(i) * 37;
            r.v = 250000 + static_cast<std::uint32_t>(i) * 51;
            r.m = 249000 + static_cast<std::uint32_t>(i) * 50;
            r.tIn = static_cast<std::int16_t>(7000 + i % 24 * 10);
            r.tOut = static_cast<std::int16_t>(4500 + i % 24 * 5);
            r.normal = normal;
            const Bytes one = r.Encode(code, fw);
            block.insert(block.end(), one.begin(), one.end());
            // Four 32-byte records fill a 128-byte block, numbered from 1. The last block is
            // padded with 0xFF, so 72 hour records make 18 blocks, and 3 day records make one
            // block with 32 bytes of padding.
            if (block.size() == 128 || i == count - 1) {
                block.resize(128, 0xFF);
                s.archives.blocks[code][n++] = block;
                block.clear();
            }
        }
    };
    fill(Archives::kHour, 72, 3600, 60);
    fill(Archives::kDay, 3, 86400, 24);
    // The month and year logs each hold one record at the start of the current UTC day, with only
    // their normal value differing.
    fill(Archives::kMonth, 1, 86400, 24 * 30);
    fill(Archives::kYear, 1, 86400, 24 * 365);
}

void AddArchives(PvyrTable &table)
{
    table[0x10] = {ArchiveBlock, false, [](const MeterState &s, std::size_t n) {
        // A two-byte block number makes the request one byte longer: 8 instead of 7.
        return n == (WideBlockNumber(s) ? 8u : 7u);
    }};
    table[0x33] = {ClearLogs, true, LengthIs(6)};
}

} // namespace sim
