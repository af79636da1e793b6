// The bench's own proprietary commands as bytes, from plain values, and the decoders of their
// answers: the infrared adapter's mode, counters and serial number, the meter's eFuse command,
// and the flow test's start, stop and stream baud rate. No window code.
//
// A value that the wire cannot carry as the user meant it is refused (nullopt), so nothing
// wrapped or half-built is sent. Decoders take the answer from its start byte and read only
// the bytes its length byte covers, and only up to what was received: a short answer decodes
// to nothing.
#pragma once
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <span>

#include "PvyrRequests.h"

namespace bench {

// ---- Infrared adapter ----
// Value of one pulse: item 0..3 of the list "10", "17,02", "33,02", "100" and its code in
// thousandths of a milligram.
std::optional<std::uint32_t> PulseValueCode(int item);
// The item showing a code, or -1 when no item does.
int PulseValueItem(std::uint32_t code);

pvyr::Request AdapterWriteMode(bool commandMode, bool pulsesMode, std::uint32_t pulseValueCode);
pvyr::Request AdapterClearCounters(bool meterCounter, bool referenceCounters);
// The adapter's serial number has eight decimal digits: 0..99999999.
std::optional<pvyr::Request> AdapterWriteSerial(qint64 serial);

struct AdapterMode {
    bool commandMode = false;
    bool pulsesMode = false;
    std::uint32_t pulseValueCode = 0;
};
std::optional<AdapterMode> DecodeAdapterMode(std::span<const std::uint8_t> answer);

struct MeterPulses {
    std::uint32_t count = 0;
    std::int32_t volumeMicrolitres = 0;   // signed: the counter may run backwards
};
std::optional<MeterPulses> DecodeMeterPulses(std::span<const std::uint8_t> answer);

struct RefPulses {
    std::uint32_t meter1 = 0;
    std::uint32_t meter2 = 0;
};
std::optional<RefPulses> DecodeRefPulses(std::span<const std::uint8_t> answer);

// ---- eFuse ----
enum EFuseOperation : std::uint8_t { EFuseRead = 1, EFuseBlow = 2, EFuseReBlow = 3, EFuseRestore = 4 };
// Blow, re-blow and restore take exactly eight hexadecimal digits and refuse anything else. A read
// is never refused: fewer than eight characters send the value 0, and otherwise the first eight
// characters go as four pairs through HexByteToInt (the rest is ignored).
std::optional<pvyr::Request> EFuseCommand(EFuseOperation operation, const QString &value);
// The result text of an eFuse answer: the value as eight hex digits, "Error " + code, or
// "Unknown command"; nothing for an answer too short to say.
std::optional<QString> EFuseResultText(std::span<const std::uint8_t> answer);

// ---- Flow test ----
// Start: maximum index 0..65535, sampling period in milliseconds (sent in 1/32768 s).
std::optional<pvyr::Request> FlowTestStart(qint64 maxIndex, int periodMs);
pvyr::Request FlowTestStop();
// The stream's baud rate: item 0..6 of "1200" .. "57600".
pvyr::Request WriteServiceBaud(int item);

} // namespace bench
