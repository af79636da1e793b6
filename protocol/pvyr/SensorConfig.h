// The meter's sensor configuration: its answer (0x8B) read, and the two single-frame writes
// that need no session, WriteSensorConfig (0x2D) and WriteInitialValues (0x4B).
//
// Sensor configuration, data bytes (high byte first), the same in the answer and the write:
// 0-3 pulse value of the flow meter in thousandths of a millilitre, 4 nominal pressure (atm),
// 5 thermometer characteristic, 6-9 nominal resistance in ohms, 10-13 and 14-17 lead resistances
// of the hot and cold side in hundredths of an ohm, 18 nominal flow in tenths of m3/h (6, 15, 25).
// Initial values: 0-3 energy in ten-thousandths, 4-7 volume and 8-11 mass in thousandths, 12-13
// normal and 14-15 abnormal running hours.
#pragma once
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

#include "PvyrRequests.h"

namespace pvyr {

struct SensorReading {
    std::optional<qint64> flowRate;     // thousandths of a millilitre per pulse
    std::optional<int> pressure;
    std::optional<int> rtdType;
    std::optional<qint64> resistance;   // ohms
    std::optional<qint64> rwireH, rwireC;   // hundredths of an ohm
    std::optional<int> flowNom;         // tenths of m3/h
};
SensorReading DecodeSensorConfig(std::span<const std::uint8_t> answer);

struct SensorConfigInput {
    double flowRate;          // millilitres per pulse, sent in thousandths, rounded
    int pressure;
    int rtdTypeIndex;
    QString resistanceText;   // the nominal resistance's item, "500" or "1000" ohms
    double rwireH, rwireC;    // ohms, sent in hundredths, rounded
    int flowNomIndex;         // 0, 1, 2: 0.6, 1.5, 2.5 m3/h
};
Request WriteSensorConfig(const SensorConfigInput &in);

// A typed total as a whole number of 10^-decimals units, cut from the decimal text itself (1.15
// with four decimals is 11500, where the binary product gives 11499): digits with "." or "," as
// the separator, an optional "+", a blank ending the number; a prefix after that blank ("н", "к",
// "М", "м", "мк") moves the decimal point before the cut ("1,5 к" is 1500). Anything else, a
// negative number or one beyond 32 bits raises tk::EConvertError.
qint64 DecimalTextScaled(const QString &text, int decimals);

struct InitialValuesInput {
    QString energy, volume, mass;   // typed totals
    QString runTime, errRunTime;    // whole hours, 0 .. 65535
};
Request WriteInitialValues(const InitialValuesInput &in);

} // namespace pvyr
