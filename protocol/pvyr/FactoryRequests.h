// The factory window's requests as bytes, from plain values: identity, service code, display
// test, calibration and coefficient writes, ultrasonic settings and bench tests, and the
// decimal floating value of the thermometer coefficients. No window code.
//
// Wire rules: multi-byte fields most significant byte first; scaled values are rounded to the
// nearest unit. A text that is not a number raises tk::EConvertError (the toolkit's error
// dialog); a number that does not fit its field is refused by name (Built::refused), so
// nothing half-built or wrapped is ever sent.
#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PvyrRequests.h"

namespace factory {

using Bytes = std::vector<std::uint8_t>;

struct Built {
    pvyr::Request request;   // a frame of the usual layout
    Bytes frame;             // a whole frame of the older layout
    QString refused;         // the field whose value does not fit; empty when built
};

// Older layout: 5A, frame length, command, data, 16-bit sum of all bytes before it.
Bytes OlderFrame(std::uint8_t cmd, std::span<const std::uint8_t> data);

// Three capital letters A..Z, the only texts the manufacturer field can carry.
bool ManufacturerCodeOk(const QString &text);

struct IdentityInput {
    QString serial;                 // eight decimal digits
    QString manCode;                // ManufacturerCodeOk
    int devTypeIndex = 0;           // 1: supply side (0C), else 04
    int dnIndex = 0;                // 1: DN 20, else 15
    std::array<QString, 4> board;   // 2, 2, 4 and 8 decimal digits
};
// 13 bytes; 21 with the board number when FwVersion > 0x507 or family 1. The serial goes packed
// (two digits a byte) above 0x503 or in family 1, else as a 32-bit number; both take only digits.
pvyr::Request IdentityWrite(const IdentityInput &in, const pvyr::Meter &meter);

// SDP and RPS: the command with the meter's service code.
pvyr::Request ServiceCommand(std::uint8_t cmd);

Bytes DisplayTestFrame(int pattern);

// Six flow coefficients, each a number of at most ±2147.483647 sent in millionths.
Built FlowCoefficientsWrite(const std::array<QString, 6> &texts, const std::array<QString, 6> &names);
pvyr::Request CalibrationModeWrite(bool disableCalibration, bool flowTest);
pvyr::Request DiffThresholdWrite(int threshold, int filterLength);
pvyr::Request TemperatureCalibrationWrite(double shiftIn, double shiftOut, double scaleIn, double scaleOut);
pvyr::Request ResistanceCalibration(double rIn, double rOut, bool writeNominal);
// Offset and compensation: integers -32768..65535.
Built ClockCalibrationWrite(const QString &offset, const QString &compensation,
                            const QString &offsetName, const QString &compensationName);
pvyr::Request CalibrationPoint(int point, double temperature);

// The decimal floating value of the coefficient read: 24-bit magnitude, sign in bit 7 of the
// fourth byte, 7-bit two's complement exponent.
double DecimalFloatRead(std::span<const std::uint8_t, 4> bytes);
// The write's form: 24-bit two's complement mantissa of six digits, signed exponent byte; none
// when the exponent leaves -128..127.
std::optional<std::array<std::uint8_t, 4>> DecimalFloatWrite(double value);
// The six coefficients in the older layout.
Built CoefficientsWrite(const std::array<QString, 6> &texts, const std::array<QString, 6> &names);
// R0 as the general number format shows it; the others with seven significant digits.
QString GeneralFloatText(double value);
QString ScientificText(double value);

struct UltrasonicSettings {
    int taAmount = 1, anzFake = 0, tPortDir = 0, tStart = 0;   // combo indexes: -1 none
    int firePulses = 0, divFire = 1, divHClk = 0, hitsNum = 0, faAmount = 1;
    int cmpThrs22 = 0;
    bool plus20 = false, minus20 = false;
    int cmpThrs30 = 0, cmpThrsOffs30 = 0, stopHitNum = 1;
};
constexpr std::size_t UltrasonicRecordSize = 13;
std::array<std::uint8_t, UltrasonicRecordSize> UltrasonicRecord(const UltrasonicSettings &s);
UltrasonicSettings ReadUltrasonicRecord(std::span<const std::uint8_t, UltrasonicRecordSize> record);

// The test volume in litres, rounded.
pvyr::Request EnergyTest(double cubicMetres);
pvyr::Request FlowTestCommand(bool start);

} // namespace factory
