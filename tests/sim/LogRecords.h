// Records of the logs beyond the Mc family's 32-byte archives, as the meter codes them: events of
// every generation, the 64-byte archive records of the Us family and the newer Mc meters, and
// radio packets. Multi-byte fields are big-endian, except the values inside a radio packet.
#pragma once
#include "MeterState.h"

#include <array>
#include <cstdint>

namespace sim {

// An event. Its generation by family and firmware:
//   Mc up to 0x515   16 bytes: packed date, hour, minute, flow, temperatures, five state codes
//   Mc to 0x799      32 bytes: the same, and the service bytes from byte 16
//   Mc to 0x999      32 bytes: Unix seconds instead of the packed date, service bytes from 24
//   Mc to 0x1500     32 bytes: Unix seconds, the four event bytes at 20 (code at 21, flags at 23)
//   Us below 0x112   32 bytes: as the last, with single-bit codes and the change source at 22
//   Us above 0x114, Mc above 0x1500   64 bytes: the last form, and the counters from byte 35
struct EventRecord {
    std::int64_t time = 0;                // Unix seconds
    std::uint16_t flow = 0;               // ten-thousandths of m3/h
    std::uint16_t tIn = 0, tOut = 0;      // hundredths of a degree
    std::array<std::uint8_t, 5> states{6, 6, 6, 6, 4};   // flow, inlet, outlet, difference, magnet
    std::array<std::uint8_t, 4> event{0x00, 0x10, 0x00, 0x00};   // bytes 20-23: code at 21, flags at 23
    Bytes service;                        // from byte 16 (packed 32-byte form) or 24 (the others)
    std::uint8_t counterByte = 0;         // byte 35 of the 64-byte form
    std::array<std::uint32_t, 4> counters{};   // bytes 36-51 of the 64-byte form
    Bytes Encode(Family family, std::uint16_t fw) const;
};

// A 64-byte hour, day, month or year record of the Us family above 0x114 and the newer Mc meters.
struct WideRecord {
    std::int64_t time = 0;
    std::uint32_t q = 0, v = 0, m = 0;   // thousandths (V and M tenths on Us firmware up to 0x117)
    std::int16_t tIn = 0, tOut = 0;
    std::uint16_t normal = 0, gMin = 0, gMax = 0, dTMin = 0;
    std::array<std::uint16_t, 4> service{};   // MCU temperature in tenths, three voltages in hundredths
    Bytes Encode() const;
};

// A radio packet as the log keeps it: its time, the eight packet bytes, its number.
struct RadioPacket {
    std::int64_t time = 0;
    std::array<std::uint8_t, 8> packet{};
    std::uint8_t number = 0;
    Bytes Encode() const;
};

// The samples of AddSampleRecords for the logs beyond the Mc 32-byte archives: events of the
// meter's generation, the archives of the 64-byte and older Us layouts, and radio packets of
// every kind on Mc meters above 0x1101.
void AddSampleLogs(MeterState &state, std::int64_t now);

} // namespace sim
