/*
 * Builds the byte images of event, 64-byte archive and radio-packet records in layouts chosen by
 * family and firmware, and fills a MeterState's logs with a fixed set of samples. Each Encode
 * writes its fields big-endian into a zero-filled buffer. FillLog joins the encoded records of one
 * log and cuts them into 128-byte blocks numbered from 1. AddSampleLogs decides from the identity
 * which logs exist and which layout they use, and times the samples relative to the now it is
 * given.
 */
#include "LogRecords.h"

#include <ctime>
#include <vector>

namespace sim {

namespace {

void PutBe(Bytes &b, std::size_t at, std::uint64_t value, int width)
{
    // There is no bounds check: PutBe(b, 4, 0x3039, 2) writes 30 39 to bytes 4 and 5, and callers
    // keep every field inside the buffer.
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

void PutBytes(Bytes &b, std::size_t at, std::span<const std::uint8_t> bytes)
{
    // Copies as much of bytes as fits and drops the rest.
    for (std::size_t i = 0; i < bytes.size() && at + i < b.size(); ++i) b[at + i] = bytes[i];
}

// Records packed into the log's 128-byte blocks from block 1, the last block's rest erased.
void FillLog(MeterState &s, std::uint8_t code, const std::vector<Bytes> &records)
{
    Bytes block;
    int n = 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        block.insert(block.end(), records[i].begin(), records[i].end());
        // A block closes once it holds 128 bytes or the records run out. Records of 16, 32 or 64
        // bytes fill blocks exactly, so five 64-byte packets give blocks 1 and 2 full and block 3
        // with one record and 64 bytes of 0xFF. No records write no block.
        if (block.size() >= 128 || i + 1 == records.size()) {
            block.resize(128, 0xFF);
            s.archives.blocks[code][n++] = block;
            block.clear();
        }
    }
}

bool Wide(const Identity &id)
{
    // Uses the same wide threshold as EventRecord::Encode.
    return id.family == Family::Us ? id.fwVersion > 0x114 : id.fwVersion > 0x1500;
}

} // namespace

Bytes EventRecord::Encode(Family family, std::uint16_t fw) const
{
    const bool us = family == Family::Us;
    const bool wide = us ? fw > 0x114 : fw > 0x1500;
    const bool packed = !us && fw <= 0x799;
    // 64 bytes for the wide generation, 16 for Mc up to 0x515, 32 otherwise.
    Bytes b(wide ? 64 : (!us && fw <= 0x515) ? 16 : 32, 0);
    if (packed) {
        const std::time_t t = static_cast<std::time_t>(time);
        std::tm u{};
        gmtime_r(&t, &u);
        // Packed UTC date: years since 2000 from bit 9, the month from bit 5 and the day in the
        // low five bits. 15 March 2024 gives 24<<9 | 3<<5 | 15 = 0x306F.
        PutBe(b, 0, static_cast<std::uint64_t>((u.tm_year + 1900 - 2000) << 9 | (u.tm_mon + 1) << 5 | u.tm_mday), 2);
        b[2] = static_cast<std::uint8_t>(u.tm_hour);
        b[3] = static_cast<std::uint8_t>(u.tm_min);
    } else {
        // The other forms keep the low 32 bits of the Unix seconds.
        PutBe(b, 0, static_cast<std::uint64_t>(time), 4);
    }
    PutBe(b, 4, flow, 2);
    PutBe(b, 6, tIn, 2);
    PutBe(b, 8, tOut, 2);
    // Mc up to 0x999 has five state codes at byte 10; every later form, and every Us form, has the
    // four event bytes at 20.
    const bool stateCodes = !us && fw <= 0x999;
    if (stateCodes) PutBytes(b, 10, states);
    else PutBytes(b, 20, event);
    // The 16-byte form has no service bytes; PutBytes clips the service bytes to what the record
    // holds.
    if (b.size() > 16) PutBytes(b, packed ? 16 : 24, service);
    if (wide) {
        b[35] = counterByte;
        for (std::size_t i = 0; i < counters.size(); ++i) PutBe(b, 36 + 4 * i, counters[i], 4);
    }
    return b;
}

Bytes WideRecord::Encode() const
{
    Bytes b(64, 0);
    PutBe(b, 0, static_cast<std::uint64_t>(time), 4);
    PutBe(b, 4, q, 4);
    PutBe(b, 8, v, 4);
    PutBe(b, 12, m, 4);
    // Temperatures go in as 16-bit two's complement. Bytes 28 to 47 stay zero, and the service
    // words fill 48 to 55.
    PutBe(b, 16, static_cast<std::uint16_t>(tIn), 2);
    PutBe(b, 18, static_cast<std::uint16_t>(tOut), 2);
    PutBe(b, 20, normal, 2);
    PutBe(b, 22, gMin, 2);
    PutBe(b, 24, gMax, 2);
    PutBe(b, 26, dTMin, 2);
    for (std::size_t i = 0; i < service.size(); ++i) PutBe(b, 48 + 2 * i, service[i], 2);
    return b;
}

Bytes RadioPacket::Encode() const
{
    Bytes b(64, 0);
    PutBe(b, 0, static_cast<std::uint64_t>(time), 4);
    // The eight packet bytes go to 4 to 11 as given, and the number to 12.
    PutBytes(b, 4, packet);
    b[12] = number;
    return b;
}

void AddSampleLogs(MeterState &s, std::int64_t now)
{
    const Identity &id = s.identity;
    const bool us = id.family == Family::Us;
    if (us && id.fwVersion >= 0x112 && id.fwVersion <= 0x114) return;   // a firmware without logs to read
    // now is truncated to the start of its hour.
    const std::int64_t hour = now - now % 3600;

    // Events: a start, an alarm, a change of parameters and an event; state codes where the
    // generation has them.
    const bool singleBits = us && id.fwVersion < 0x112;
    struct Sample {
        std::array<std::uint8_t, 5> states;
        std::uint8_t code, source, flags;
    };
    const Sample samples[] = {
        {{6, 6, 6, 6, 4}, std::uint8_t(singleBits ? 0x01 : 0x10), 0, 0},
        {{1, 5, 6, 4, 1}, std::uint8_t(singleBits ? 0x02 : 0x20), 0, 0x06},
        {{2, 6, 3, 2, 2}, std::uint8_t(singleBits ? 0x08 : 0x82), 0x03, 0x18},
        {{6, 6, 6, 6, 3}, std::uint8_t(singleBits ? 0x04 : 0x40), 0, 0},
    };
    std::vector<Bytes> events;
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        EventRecord e;
        // Four events 5400 s apart, the last 300 s after the hour: with hour h they fall at
        // h-15900, h-10500, h-5100 and h+300.
        e.time = hour - static_cast<std::int64_t>(std::size(samples) - 1 - i) * 5400 + 300;
        e.flow = static_cast<std::uint16_t>(12345 + i);
        e.tIn = static_cast<std::uint16_t>(7000 + i * 10);
        e.tOut = static_cast<std::uint16_t>(4500 + i * 5);
        e.states = samples[i].states;
        e.event = {0x00, samples[i].code, samples[i].source, samples[i].flags};
        e.service = {0x0C, 0x00, 0x00, 0x00, 0x01, 0x2C, 0x01, 0x5E, 0x05};
        events.push_back(e.Encode(id.family, id.fwVersion));
    }
    FillLog(s, Archives::kEvents, events);

    // Only Mc above 0x1101 keep a radio log here: five packets an hour apart ending at the hour,
    // numbered 200 to 204.
    if (!us && id.fwVersion > 0x1101) {
        const std::array<std::uint8_t, 8> packets[] = {
            {0xEE, 0x00, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00},   // serial number
            {0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},   // daily energy
            {0x61, 0x40, 0xE2, 0x01, 0x00, 0x05, 0x00, 0x00},   // monthly energy and uplinks
            {0x73, 0x40, 0xE2, 0x01, 0xF9, 0x00, 0x00, 0x96},   // weekly energy and voltage
            {0x51, 0x40, 0xE2, 0x01, 0x00, 0x08, 0x15, 0x16},   // alarm: magnet, temperature, voltage
        };
        std::vector<Bytes> sent;
        for (std::size_t i = 0; i < std::size(packets); ++i) {
            RadioPacket p;
            p.time = hour - static_cast<std::int64_t>(std::size(packets) - 1 - i) * 3600;
            p.packet = packets[i];
            p.number = static_cast<std::uint8_t>(200 + i);
            sent.push_back(p.Encode());
        }
        FillLog(s, Archives::kRadio, sent);
    }

    // Past this point only Us meters and Mc above 0x1500 get archives.
    if (!Wide(id) && !us) return;   // the Mc 32-byte archives have their own samples
    const auto fill = [&](std::uint8_t code, int count, std::int64_t step, std::uint16_t normal) {
        // last is now truncated to the step, and count records step seconds apart end there.
        const std::int64_t last = now - now % step;
        std::vector<Bytes> records;
        for (int i = 0; i < count; ++i) {
            const std::int64_t time = last - static_cast<std::int64_t>(count - 1 - i) * step;
            // A meter that is not wide here can only be a Us below 0x112.
            if (!Wide(id)) {
                McRecord r;   // the older Us meters keep the Mc time-stamped record
                r.time = time;
                r.q = 1000000 + static_cast<std::uint32_t>(i) * 37;
                r.v = 250000 + static_cast<std::uint32_t>(i) * 51;
                r.m = 249000 + static_cast<std::uint32_t>(i) * 50;
                // The temperatures repeat every 24 records.
                r.tIn = static_cast<std::int16_t>(7000 + i % 24 * 10);
                r.tOut = static_cast<std::int16_t>(4500 + i % 24 * 5);
                r.normal = normal;
                records.push_back(r.Encode(code, 0x901));
                continue;
            }
            WideRecord r;
            r.time = time;
            r.q = 10000000 + static_cast<std::uint32_t>(i) * 370;
            r.v = 2500000 + static_cast<std::uint32_t>(i) * 510;
            r.m = 2490000 + static_cast<std::uint32_t>(i) * 500;
            r.tIn = static_cast<std::int16_t>(7000 + i % 24 * 10);
            r.tOut = static_cast<std::int16_t>(4500 + i % 24 * 5);
            r.normal = normal;
            r.service = {300, 350, 340, 360};
            records.push_back(r.Encode());
        }
        FillLog(s, code, records);
    };
    // 72 hourly records and three daily ones. Month and year get one record each at the last day
    // boundary, with normal hours of 720 and 8760.
    fill(Archives::kHour, 72, 3600, 60);
    fill(Archives::kDay, 3, 86400, 24);
    fill(Archives::kMonth, 1, 86400, 24 * 30);
    fill(Archives::kYear, 1, 86400, 24 * 365);
}

} // namespace sim
