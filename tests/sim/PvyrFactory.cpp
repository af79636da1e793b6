// The factory commands as the meter takes them: its identity written, the password reset and
// read with the service code, the measured values, the calibration data and coefficients, the
// calibration points, the ultrasonic settings, the energy and flow tests, and the two commands
// of the older frame layout (display test, thermometer coefficients).
#include "SimHandlers.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kOlderDisplayTest = 0x22, kOlderThermometer = 0x12;

std::uint16_t Word(const Bytes &data, std::size_t at)
{
    // Big-endian 16-bit read at data[at].
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

void PutWord(std::uint8_t *at, std::uint32_t v)
{
    // Writes only the low 16 bits of v, high byte first.
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}

// Packed BCD: 0x47 gives 47.
unsigned Digits(std::uint8_t packed) { return (packed >> 4) * 10u + (packed & 0x0F); }

// The identity: short before the board number came (Mc up to 0x507), else with it.
bool IdentityLength(const MeterState &s, std::size_t n)
{
    const bool board = s.identity.family == Family::Us || s.identity.fwVersion > 0x507;
    // Frames carrying the board number are 8 bytes longer: 21 instead of 13.
    return n == (board ? 21u : 13u);
}

Reply WriteIdentity(MeterState &s, const pvyr::Request &r)
{
    Identity &id = s.identity;
    const Bytes &d = r.data;
    // Mc up to firmware 0x503 sends the serial as a binary 32-bit value. The others send four BCD
    // bytes, so 12 34 56 78 gives 12345678.
    if (id.family == Family::Mc && id.fwVersion <= 0x503) {
        id.serial = std::uint32_t(d[0]) << 24 | std::uint32_t(d[1]) << 16 | std::uint32_t(d[2]) << 8 | d[3];
    } else {
        id.serial = 0;
        for (int k = 0; k < 4; ++k) id.serial = id.serial * 100 + Digits(d[k]);
    }
    // serialWord is cleared along with the new serial.
    id.serialWord.reset();
    const unsigned man = Word(d, 4);
    // The inverse of Manufacturer in ModbusRegisters.cpp: 0x0443 gives "ABC".
    id.manufacturer = {char('@' + (man >> 10 & 31)), char('@' + (man >> 5 & 31)), char('@' + (man & 31))};
    id.deviceType = d[6];
    id.dn = d[7];
    // The board bytes are copied only when the data holds at least 16 bytes.
    if (d.size() >= 16) std::copy_n(d.begin() + 8, 8, id.board.begin());
    return AcceptWrite(s, r);
}

// The first two data bytes must equal the factory service code.
bool ServiceCodeOk(const pvyr::Request &r) { return Word(r.data, 0) == Factory::kServiceCode; }

Reply ResetPassword(MeterState &s, const pvyr::Request &r)
{
    // On success the password becomes the factory default; nothing is echoed back.
    if (!ServiceCodeOk(r)) return pvyr::Status(r, pvyr::kWrongPassword);
    s.session.password = Factory::kDefaultPassword;
    return pvyr::Status(r, pvyr::kOk);
}

Reply ReadPassword(MeterState &s, const pvyr::Request &r)
{
    if (!ServiceCodeOk(r)) return pvyr::Status(r, pvyr::kWrongPassword);
    const std::uint8_t data[] = {std::uint8_t(s.session.password >> 8), std::uint8_t(s.session.password)};
    return pvyr::Answer(r, data);
}

// The last byte of the measured values by family and firmware.
std::size_t MeasuredLastByte(const Identity &id)
{
    // Index of the last byte to answer. ReadMeasured sends from byte 4 through this byte
    // inclusive, so Mc firmware 0x0600 answers bytes 4-56, 53 bytes, and measured must be longer
    // than this index.
    if (id.family == Family::Us) return id.fwVersion > 0x199 ? 70 : 69;
    const std::uint16_t fw = id.fwVersion;
    if (fw <= 0x503) return 29;
    if (fw <= 0x515) return 32;
    if (fw <= 0x517) return 36;
    if (fw <= 0x903) return 56;
    if (fw <= 0x1103) return 69;
    return 72;   // the technology word of bytes 71-72 from 0x1104 on
}

Reply ReadMeasured(MeterState &s, const pvyr::Request &r)
{
    const auto &m = s.factory.measured;
    return pvyr::Answer(r, Bytes(m.begin() + 4, m.begin() + MeasuredLastByte(s.identity) + 1));
}

Reply ReadCalibration(MeterState &s, const pvyr::Request &r)
{
    const auto &c = s.factory.calibration;
    // Calibration is answered from byte 4, so an offset below maps to answer byte offset-4: offset
    // 18 is answer byte 14.
    return pvyr::Answer(r, Bytes(c.begin() + 4, c.end()));
}

Reply WriteTemperatureCalibration(MeterState &s, const pvyr::Request &r)
{
    // Data bytes 0-3 go to offsets 18-21 and bytes 4-11 to offsets 22-29.
    std::copy_n(r.data.begin(), 4, s.factory.calibration.begin() + 18);   // the two shifts
    std::copy_n(r.data.begin() + 4, 8, s.factory.calibration.begin() + 22);   // the two scales
    return AcceptWrite(s, r);
}

Reply WriteDiffThreshold(MeterState &s, const pvyr::Request &r)
{
    // Bytes 0-1 go to offsets 8-9 and byte 2 to offset 34.
    std::copy_n(r.data.begin(), 2, s.factory.calibration.begin() + 8);
    s.factory.calibration[34] = r.data[2];
    return AcceptWrite(s, r);
}

Reply WriteClockCalibration(MeterState &s, const pvyr::Request &r)
{
    std::copy_n(r.data.begin(), 4, s.factory.calibration.begin() + 4);
    return AcceptWrite(s, r);
}

Reply WriteCoefficients(MeterState &s, const pvyr::Request &r)
{
    std::copy_n(r.data.begin(), 24, s.factory.coefficients.begin());
    return AcceptWrite(s, r);
}

Reply CalibrationPoint(MeterState &s, const pvyr::Request &r)
{
    // Point 1 answers with status bits 0x40 and point 2 with 0x80, plus the low nibble of the set
    // result: point 2 with result 3 gives 0x83. Any other point is refused before anything is
    // stored.
    const std::uint8_t point = r.data[0] == 1 ? 0x40 : r.data[0] == 2 ? 0x80 : 0;
    if (point == 0) return pvyr::Status(r, pvyr::kUnknownCommand);
    s.writes.last[r.command] = r.data;
    // The delay set here applies to this answer.
    s.answerDelayMs = s.factory.calibrationDelayMs;
    return pvyr::Status(r, std::uint8_t(point | (s.factory.calibrationResult & 0x0F)));
}

Reply WriteUltrasonic(MeterState &s, const pvyr::Request &r)
{
    std::copy_n(r.data.begin(), 13, s.factory.ultrasonic.begin());
    return AcceptWrite(s, r);
}

Reply EnergyTest(MeterState &s, const pvyr::Request &r)
{
    // Echoes the first two request bytes, then the energy's high and low words, then the inlet and
    // outlet temperatures.
    std::uint8_t a[10] = {r.data[0], r.data[1]};
    const std::uint32_t e = s.factory.energyMicro;
    PutWord(a + 2, e >> 16);
    PutWord(a + 4, e);
    PutWord(a + 6, s.factory.energyTIn);
    PutWord(a + 8, s.factory.energyTOut);
    return pvyr::Answer(r, a);
}

// Start is acknowledged by a status; stop answers with the volume poured since.
Reply FlowTest(MeterState &s, const pvyr::Request &r)
{
    Factory &f = s.factory;
    if (r.data[0] == 0x11) {
        f.flowTestRunning = true;
        return pvyr::Status(r, pvyr::kOk);
    }
    // A stop answers even when no test was started, with the poured litres as they stand,
    // big-endian.
    if (r.data[0] != 0x02) return pvyr::Status(r, pvyr::kUnknownCommand);
    f.flowTestRunning = false;
    const std::uint8_t a[5] = {r.data[0], std::uint8_t(f.pouredLitres >> 24), std::uint8_t(f.pouredLitres >> 16),
                               std::uint8_t(f.pouredLitres >> 8), std::uint8_t(f.pouredLitres)};
    return pvyr::Answer(r, a);
}

Reply Fixed(const Bytes &payload, const pvyr::Request &r) { return pvyr::Answer(r, payload); }

} // namespace

bool IsOlderLayout(std::span<const std::uint8_t> f)
{
    // Byte 1 must equal the frame length, and only command 0x22 at 6 bytes or 0x12 at 29 bytes
    // qualify.
    return f.size() >= 6 && f[0] == pvyr::kStart && f[1] == f.size() &&
           ((f[2] == kOlderDisplayTest && f.size() == 6) || (f[2] == kOlderThermometer && f.size() == 29));
}

std::optional<Bytes> AnswerOlderLayout(MeterState &s, std::span<const std::uint8_t> f)
{
    if (!IsOlderLayout(f)) return std::nullopt;
    // Its answer is the usual status answer, to the address byte 0.
    pvyr::Request r;
    r.command = f[2];
    unsigned sum = 0;
    // The checksum is the 16-bit sum of every byte but the last two, compared with those two bytes
    // read big-endian.
    for (std::size_t i = 0; i + 2 < f.size(); ++i) sum += f[i];
    if ((sum & 0xFFFF) != unsigned(f[f.size() - 2] << 8 | f[f.size() - 1])) return pvyr::Status(r, pvyr::kBadChecksum);
    if (f[2] == kOlderDisplayTest)
        s.factory.displayPattern = f[3];
    else
        s.factory.thermometerWritten.assign(f.begin() + 3, f.end() - 2);
    return pvyr::Status(r, pvyr::kOk);
}

void AddFactory(PvyrTable &table)
{
    // Validators check request lengths; WriteIdentity's length depends on family and firmware.
    table[0x29] = {WriteIdentity, false, IdentityLength};
    table[0x42] = {ResetPassword, false, LengthIs(7)};
    table[0x4F] = {ReadPassword, false, LengthIs(7)};
    table[0x04] = {ReadMeasured, false, LengthIs(5)};
    table[0x06] = {ReadCalibration, false, LengthIs(5)};
    table[0x1D] = {[](MeterState &s, const pvyr::Request &r) {
                       return Fixed(Bytes(s.factory.coefficients.begin(), s.factory.coefficients.end()), r);
                   }, false, LengthIs(5)};
    table[0x0C] = {[](MeterState &s, const pvyr::Request &r) {
                       return Fixed(Bytes(s.factory.thermometer.begin(), s.factory.thermometer.end()), r);
                   }, false, LengthIs(5)};
    table[0x03] = {[](MeterState &s, const pvyr::Request &r) {
                       return Fixed(Bytes(s.factory.ultrasonic.begin(), s.factory.ultrasonic.end()), r);
                   }, false, LengthIs(5)};
    table[0x3D] = {WriteCoefficients, false, LengthIs(29)};
    table[0x4C] = {[](MeterState &s, const pvyr::Request &r) {
                       s.factory.calibrationMode = r.data[0];
                       return AcceptWrite(s, r);
                   }, false, LengthIs(6)};
    table[0x3E] = {WriteDiffThreshold, false, LengthIs(8)};
    table[0x36] = {WriteTemperatureCalibration, false, LengthIs(17)};
    table[0x37] = {[](MeterState &s, const pvyr::Request &r) {
                       s.factory.resistanceCalibration = r.data;
                       return AcceptWrite(s, r);
                   }, false, LengthIs(14)};
    table[0x26] = {WriteClockCalibration, false, LengthIs(9)};
    table[0x3F] = {CalibrationPoint, false, LengthIs(8)};
    table[0x23] = {WriteUltrasonic, false, LengthIs(18)};
    table[0x3B] = {EnergyTest, false, LengthIs(7)};
    // The six-byte form that AddBench keeps and wraps under its own 10-byte form.
    table[0x3A] = {FlowTest, false, LengthIs(6)};
}

} // namespace sim
