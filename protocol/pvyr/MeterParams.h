// The meter's parameters answer (0x82) and pulse-input devices answer (0x9C) read, field by
// field, never past the answer's own length.
//
// Parameters, data bytes (multi-byte values high byte first): 0-1 minimum and 2-3 maximum flow
// in thousandths, 4-7 inlet and outlet temperature limits, 8 report day, 9 averaging; family 0:
// 10, 11 the mode codes of channels 1 and 2, 12-13 and 14-15 their weights, 16 the position
// (above firmware 0x509), 21 the energy unit (above 0x1500); family 1: 10 the mask of pulse
// inputs (bit n-1 channel n), 12-13, 14-15, 17-18, 19-20 the weights of channels 1 to 4, 21 the
// energy unit (above 0x305). An unidentified meter is read as family 0.
// Pulse-input devices: 16-byte records back to back, two (family 0) or four (family 1): serial
// as 8 BCD digits, manufacturer (MakerCode.h), medium, 0, start value in litres (32 bits), 0.
#pragma once
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PvyrRequests.h"

namespace pvyr {

struct DeviceParamsReading {
    std::optional<int> flowMin, flowMax;                 // thousandths of m3/h
    std::optional<int> tInMin, tInMax, tOutMin, tOutMax;
    std::optional<int> reportDay, averaging;
    // Family 0: the mode codes of channels 1 and 2; family 1: 1 for a pulse input, else 0.
    std::array<std::optional<int>, 4> mode;
    std::array<std::optional<int>, 4> weight;
    std::optional<int> position;                         // family 0 above 0x509
    std::optional<int> energyUnit;
};
DeviceParamsReading DecodeDeviceParams(std::span<const std::uint8_t> answer, const Meter &meter);

struct PulseDeviceReading {
    QString serial;     // eight digits
    QString maker;      // three letters, or "---" for code 0
    int mediumIndex;    // 0 cold water (0x16), 1 hot water (0x06), 2 any other
    double initialValue; // cubic metres
};
// The whole records the answer carries, at most as many as the family has.
std::vector<PulseDeviceReading> DecodePulseDevices(std::span<const std::uint8_t> answer, const Meter &meter);

// A device row as it goes out: the serial cut or filled to eight digits, the manufacturer in
// capitals, three characters long. error: the message a row that cannot go out shows, empty
// when it can; a serial that is not all digits raises tk::EConvertError.
struct PulseDeviceText {
    QString serial;
    QString maker;
    QString error;
};
PulseDeviceText CheckPulseDeviceText(const QString &serial, const QString &maker);

} // namespace pvyr
