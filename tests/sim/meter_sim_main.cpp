// meter-sim: a simulated meter line on a pseudo-terminal, for trying the program without a
// meter. Prints the port path as its first line and keeps a symbolic link to it until it ends.
#include "SimLine.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace sim;

namespace {

// Printed after the error text whenever Parse throws BadOption, and main then exits with status 2.
const char kUsage[] =
    "usage: meter-sim [options]\n"
    "  --protocol pvyr|mbus|modbus   line protocol (pvyr)\n"
    "  --family mc|us                meter family (mc)\n"
    "  --type WORD                   type word, hexadecimal (1010 for mc, 2010 for us)\n"
    "  --fw WORD                     firmware version word, hexadecimal (901)\n"
    "  --serial DIGITS               serial number, at most 8 digits (12345678)\n"
    "  --address N                   meter address, 0..255 (1)\n"
    "  --board HEX                   electronics-board number, 16 hexadecimal digits (2510000000012345)\n"
    "  --mod N                       modification code, 0..99: digits 3-4 of the board number (10)\n"
    "  --man LETTERS                 manufacturer, three letters A..Z (ZKP)\n"
    "  --dn N                        nominal diameter, two digits (15)\n"
    "  --qn N                        nominal flow in tenths of m3/h, 0..255 (6)\n"
    "  --pipe return|supply          device type (return)\n"
    "  --model N                     model byte, 0..255 (0)\n"
    "  --password DIGITS             password, 0..65535 (8627)\n"
    "  --poured N                    volume a stopped flow test reports, in thousandths (0)\n"
    "  --calibration N               low four bits of a calibration point's status, 0 success (0)\n"
    "  --calibration-delay MS        how long a calibration point takes to answer (0)\n"
    "  --efuse HEX                   the eFuse value, 8 hexadecimal digits (00000000)\n"
    "  --efuse-error N               every eFuse operation answers error N, 0..255\n"
    "  --stream-data HEX             d0..d7 of every flow-test record, 16 hexadecimal digits\n"
    "  --stream-counter N            the older layout's counter in the first record, 0..65535 (0)\n"
    "  --stream-split K              record K goes in two halves, 1.5 s apart\n"
    "  --stream-stray K              a stray 5A A5 goes ahead of record K\n"
    "  --stream-gap K:MS             the stream pauses MS ms before record K\n"
    "  --stream-tail N               records still sent ahead of the stop's answer (0)\n"
    "  --clock DD.MM.YYYY-HH:MM:SS|now  the meter's clock at start, running on from there\n"
    "                                (15.03.2024-10:30:00); now: the PC's local time\n"
    "  --summer-time on|off          the clock's summer-time flag (off)\n"
    "  --report-day N                report day, 0 end of month, 1..30 (0); clock and parameters\n"
    "  --utc-offset MIN              the clock's UTC offset in minutes (360)\n"
    "  --parameters HEX              the first bytes of the parameters as the proprietary read\n"
    "                                answers them, at most 22; M-Bus takes them too\n"
    "  --devices HEX                 the first bytes of the four 16-byte pulse-device records,\n"
    "                                at most 64; M-Bus takes the first two records too\n"
    "  --sensors HEX                 the first bytes of the sensor configuration, at most 19\n"
    "  --adapter ADDR                an infrared adapter at ADDR (1..254) with the meter behind it\n"
    "  --medium HEX                  M-Bus medium of the answers' header (the pipe's 04 or 0C)\n"
    "  --version HEX                 M-Bus version of the answers' header (01)\n"
    "  --readout never               M-Bus: acknowledges, but answers no readout\n"
    "  --setaddress ignore           M-Bus: leaves a telegram that sets its address unanswered\n"
    "  --clock-error SECONDS         the clock reads this far ahead of its setting (behind when\n"
    "                                negative), also after it is set (0)\n"
    "  --meter KEY=VALUE,...         one more meter on the line; keys family, type, fw, serial,\n"
    "                                address, password, board, mod, man, dn, qn, pipe, model,\n"
    "                                clock, summer-time, report-day, utc-offset, parameters,\n"
    "                                devices, sensors,\n"
    "                                poured, calibration, calibration-delay, medium, version,\n"
    "                                readout, setaddress, clock-error, efuse, efuse-error,\n"
    "                                stream-data, stream-counter, stream-split, stream-stray,\n"
    "                                stream-gap, stream-tail\n"
    "  --fault KIND[,every=N][,ms=T][,cmd=C]\n"
    "                                a fault on every N-th answer (1), or on answers to command C;\n"
    "                                KIND silence, checksum, code, noise, split, late, truncated,\n"
    "                                shortened (valid, one data byte short), trailing, burst, echo,\n"
    "                                hangup, garble (a collision of several meters' answers as 2\n"
    "                                to 9 random bytes); T the gap or delay\n"
    "  --pace BAUD                   answers take the time of a line of BAUD, 11 bits a byte\n"
    "  --modem                       a GSM modem in front of the meters: AT commands answered,\n"
    "                                ATD connects, +++ returns to command mode\n"
    "  --archive sample|empty|endless the archives: a few days of records (sample), none, or\n"
    "                                records in every block\n"
    "  --archive-fault LOG:BLOCK:KIND[,times=N][,ms=T][,status=S][,keep=B]\n"
    "                                a fault of one archive block; LOG hour, day, month, year,\n"
    "                                events, radio; KIND silence, checksum, status, short, late;\n"
    "                                N answers (1, -1 every one), T the delay, S the status code,\n"
    "                                B the record bytes a short answer keeps\n"
    "  --radio GROUP=HEX             a radio-module group as its data bytes; GROUP nbfi-protocol (4 bytes),\n"
    "                                nbfi-ids (40), nbfi-radio (5), nbfi-stack (14), lora-ids (36),\n"
    "                                lora-params (13)\n"
    "  --link PATH                   symbolic link to the port (/tmp/meter-sim)\n"
    "  --trace                       every read and write in hex on stderr\n";

// Every parse error is of this type, so main can tell option errors from other exceptions, which
// it does not catch.
struct BadOption : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses an unsigned number in base up to max; on any failure it throws BadOption naming what and
// quoting the text.
unsigned long Number(const std::string &text, int base, unsigned long max, const char *what)
{
    std::string digits = text;
    // The 0x or 0X prefix is stripped only for base 16.
    if (base == 16 && (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)) digits = digits.substr(2);
    char *end = nullptr;
    // errno is cleared so an overflow reported by strtoul is not mixed up with a stale value.
    errno = 0;
    const unsigned long v = std::strtoul(digits.c_str(), &end, base);
    // strtoul takes a sign, so the first character is tested here; empty text, leftover
    // characters, overflow and values above max also fail: "1F" in base 16 gives 31, "1G" stops at
    // G and fails, "256" with max 255 fails.
    if (digits.empty() || *end != '\0' || errno != 0 || v > max || digits[0] == '-' || digits[0] == '+')
        throw BadOption(std::string("bad ") + what + ": " + text);
    return v;
}

std::vector<std::string> Split(const std::string &text, char by)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    // getline drops a trailing empty field: "a,,b" gives a, empty, b, "a," gives just a, and empty
    // text gives no parts.
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

// Two decimal digits as packed BCD: 15 gives 0x15; callers keep v at most 99.
std::uint8_t Bcd(unsigned long v) { return static_cast<std::uint8_t>(v / 10 << 4 | v % 10); }

// Bytes written as hexadecimal digits, two a byte, from least up to most bytes.
Bytes HexBytes(const std::string &text, std::size_t least, std::size_t most, const char *what)
{
    // n counts whole bytes; an odd number of digits or a byte count outside least..most is refused
    // before any digit is read.
    const std::size_t n = text.size() / 2;
    if (text.size() % 2 != 0 || n < least || n > most) throw BadOption(std::string("bad ") + what + ": " + text);
    Bytes b;
    for (std::size_t i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(Number(text.substr(2 * i, 2), 16, 0xFF, what)));
    return b;
}

template <std::size_t N>
std::array<std::uint8_t, N> HexArray(const std::string &text, const char *what)
{
    // Exactly N bytes, so --board wants 16 digits and --stream-data 16.
    const Bytes b = HexBytes(text, N, N, what);
    std::array<std::uint8_t, N> a{};
    std::copy(b.begin(), b.end(), a.begin());
    return a;
}

// DD.MM.YYYY-HH:MM:SS of a date that exists, years 2000 to 2099 as the meter counts them; "now"
// the PC's local wall time.
MeterClock::Civil ClockReading(const std::string &text)
{
    // "now" is read when the option is parsed, before the line starts.
    if (text == "now") {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    }
    static const std::string shape = "dd.dd.dddd-dd:dd:dd";
    bool fits = text.size() == shape.size();
    // Each d must be a digit and every other character must match exactly, so a one-digit day such
    // as 5.03.2024-10:30:00 is refused.
    for (std::size_t i = 0; fits && i < shape.size(); ++i)
        fits = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i];
    if (!fits) throw BadOption("bad clock: " + text);
    // stoi cannot fail here, since every field has already been checked to be digits.
    const auto field = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    // Fields come out of DD.MM.YYYY-HH:MM:SS: year at offset 6, month at 3, day at 0, hour at 11,
    // minute at 14, second at 17.
    const MeterClock::Civil c{field(6, 4), field(3, 2), field(0, 2), field(11, 2), field(14, 2), field(17, 2)};
    const MeterClock::Civil back = MeterClock::CivilOf(MeterClock::SecondsOf(c));
    // Only the day of the round trip through seconds is compared with the input; year, month and
    // time are checked by range alone.
    if (c.year < 2000 || c.year > 2099 || c.month < 1 || c.month > 12 || c.day < 1 || back.day != c.day || c.hour > 23 ||
        c.minute > 59 || c.second > 59)
        throw BadOption("bad clock: " + text);
    return c;
}

long SignedNumber(const std::string &text, long min, long max, const char *what)
{
    // Only a leading minus is taken; the magnitude is parsed with the larger of -min and max as
    // its bound, then the signed value is checked against both ends: for -32768..32767, "-32768"
    // passes and "32768" passes Number but fails here.
    const bool negative = !text.empty() && text[0] == '-';
    const long v = static_cast<long>(Number(negative ? text.substr(1) : text, 10, static_cast<unsigned long>(std::max(-min, max)), what));
    if ((negative ? -v : v) < min || (negative ? -v : v) > max) throw BadOption(std::string("bad ") + what + ": " + text);
    return negative ? -v : v;
}

// Big-endian: bytes 12 34 at i give 0x1234; i + 1 must be inside b.
std::uint16_t Word(const Bytes &b, std::size_t i) { return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]); }
// Big-endian from two words: 00 01 86 A0 gives 100000.
std::uint32_t Long(const Bytes &b, std::size_t i) { return static_cast<std::uint32_t>(Word(b, i)) << 16 | Word(b, i + 2); }

// The M-Bus side of one meter shows what the proprietary parameters hold: limits, report day,
// averaging, and in the Mc family's layout channels 1 and 2 and the position.
void ParametersToMBus(MeterState &s)
{
    // Needs p to hold at least 17 bytes; Build calls this after copying the given bytes over the
    // start of the stored parameters, so bytes not given are read from the family's state.
    const Bytes &p = s.settings.parameters;
    MBusSide &m = s.mbus;
    m.flowMin = Word(p, 0);
    m.flowMax = Word(p, 2);
    // The temperature limits are single bytes at 4..7, unlike the 16-bit flow limits at 0 and 2.
    m.tInMin = p[4], m.tInMax = p[5], m.tOutMin = p[6], m.tOutMax = p[7];
    m.reportDay = p[8];
    m.averaging = p[9];
    // Only the Mc layout carries pulse settings and the position at offsets 10..16; for Us those
    // M-Bus fields keep their earlier values.
    if (s.identity.family == Family::Mc) {
        m.pulseMode = {p[10], p[11]};
        m.pulseWeight = {Word(p, 12), Word(p, 14)};
        m.position = p[16];
    }
}

// ... and the first two pulse-input devices.
void DevicesToMBus(MeterState &s)
{
    const Bytes &d = s.settings.pulseDevices;
    // Only records 0 and 1 of the four are copied.
    for (std::size_t ch = 0; ch < 2; ++ch) {
        // Each record takes 16 bytes: serial at 0, maker at 4, medium at 6, initial volume at 8;
        // record 1's serial is bytes 16..19.
        const std::size_t at = 16 * ch;
        s.mbus.deviceSerial[ch] = Long(d, at);
        s.mbus.deviceMaker[ch] = Word(d, at + 4);
        s.mbus.deviceMedium[ch] = d[at + 6];
        s.mbus.initialVolume[ch] = Long(d, at + 8);
    }
}

// The meter options, applied in an order that lets --family choose the default type word.
struct MeterOptions {
    // Every field is optional so Build changes only what was given and keeps the family's state
    // for the rest.
    std::optional<Family> family;
    std::optional<std::uint16_t> type;
    std::optional<std::uint16_t> fw;
    std::optional<std::uint32_t> serial;
    std::optional<std::uint8_t> address;
    std::optional<std::uint16_t> password;
    std::optional<std::array<std::uint8_t, 8>> board;
    // mod and dn hold the BCD byte rather than the number typed, and pipe holds 0x04 or 0x0C.
    std::optional<std::uint8_t> mod, dn, qn, pipe, model;
    std::optional<std::string> man;
    std::optional<std::uint32_t> poured;
    std::optional<std::uint8_t> calibration;
    std::optional<int> calibrationDelay;
    std::optional<std::uint8_t> medium, version;
    bool neverReadsOut = false, ignoresSetAddress = false;
    std::optional<std::uint32_t> efuse;
    std::optional<std::uint8_t> efuseError;
    std::optional<std::array<std::uint8_t, 8>> streamData;
    std::optional<std::uint16_t> streamCounter;
    std::optional<int> streamSplit, streamStray, streamTail;
    // The record index first, then the pause in milliseconds.
    std::optional<std::pair<int, int>> streamGap;
    // Seconds, negative for a clock behind its setting.
    std::optional<std::int64_t> clockError;
    std::optional<MeterClock::Civil> clock;
    std::optional<bool> summerTime;
    std::optional<std::uint8_t> reportDay;
    std::optional<std::int16_t> utcOffset;
    // Leading bytes of the stored blocks, copied over their start in Build.
    std::optional<Bytes> parameters, devices, sensors;

    // Serves both the long options and the --meter keys, so a key reads the same in both; a
    // repeated key overwrites the earlier value.
    void Set(const std::string &key, const std::string &value)
    {
        if (key == "family") {
            if (value == "mc") family = Family::Mc;
            else if (value == "us") family = Family::Us;
            else throw BadOption("bad family: " + value);
        } else if (key == "type") {
            type = static_cast<std::uint16_t>(Number(value, 16, 0xFFFF, "type word"));
        } else if (key == "fw") {
            fw = static_cast<std::uint16_t>(Number(value, 16, 0xFFFF, "firmware word"));
        } else if (key == "serial") {
            // The length test catches leading zeros the numeric bound would let through:
            // "000012345" has 9 characters and is refused.
            if (value.size() > 8) throw BadOption("bad serial: " + value);
            serial = static_cast<std::uint32_t>(Number(value, 10, 99999999, "serial"));
        } else if (key == "address") {
            address = static_cast<std::uint8_t>(Number(value, 10, 255, "address"));
        } else if (key == "password") {
            password = static_cast<std::uint16_t>(Number(value, 10, 0xFFFF, "password"));
        } else if (key == "board") {
            board = HexArray<8>(value, "board number");
        } else if (key == "mod") {
            // Kept as BCD, so --mod 10 puts 0x10 into the board number's second byte in Build.
            mod = Bcd(Number(value, 10, 99, "modification code"));
        } else if (key == "man") {
            // Exactly three capital letters A..Z; lower case is refused, not converted.
            if (value.size() != 3 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
                throw BadOption("bad manufacturer: " + value);
            man = value;
        } else if (key == "dn") {
            dn = Bcd(Number(value, 10, 99, "DN"));
        } else if (key == "qn") {
            qn = static_cast<std::uint8_t>(Number(value, 10, 255, "Qn"));
        } else if (key == "pipe") {
            if (value == "return") pipe = 0x04;
            else if (value == "supply") pipe = 0x0C;
            else throw BadOption("bad pipe: " + value);
        } else if (key == "poured") {
            poured = static_cast<std::uint32_t>(Number(value, 10, 0xFFFFFFFF, "poured volume"));
        } else if (key == "calibration-delay") {
            calibrationDelay = static_cast<int>(Number(value, 10, 60000, "calibration delay"));
        } else if (key == "calibration") {
            // Four bits of result, so 0..15.
            calibration = static_cast<std::uint8_t>(Number(value, 10, 15, "calibration result"));
        } else if (key == "medium") {
            medium = static_cast<std::uint8_t>(Number(value, 16, 0xFF, "medium"));
        } else if (key == "version") {
            version = static_cast<std::uint8_t>(Number(value, 16, 0xFF, "version"));
        } else if (key == "readout") {
            if (value != "never") throw BadOption("bad readout: " + value);
            neverReadsOut = true;
        } else if (key == "setaddress") {
            if (value != "ignore") throw BadOption("bad setaddress: " + value);
            ignoresSetAddress = true;
        } else if (key == "efuse") {
            // Exactly 8 digits, so 00000001 is taken and 1 is not.
            if (value.size() != 8) throw BadOption("bad eFuse value: " + value);
            efuse = static_cast<std::uint32_t>(Number(value, 16, 0xFFFFFFFF, "eFuse value"));
        } else if (key == "efuse-error") {
            efuseError = static_cast<std::uint8_t>(Number(value, 10, 255, "eFuse error"));
        } else if (key == "stream-data") {
            streamData = HexArray<8>(value, "stream data");
        } else if (key == "stream-counter") {
            streamCounter = static_cast<std::uint16_t>(Number(value, 10, 0xFFFF, "stream counter"));
        } else if (key == "stream-split") {
            streamSplit = static_cast<int>(Number(value, 10, 0xFFFF, "stream split"));
        } else if (key == "stream-stray") {
            streamStray = static_cast<int>(Number(value, 10, 0xFFFF, "stream stray"));
        } else if (key == "stream-tail") {
            streamTail = static_cast<int>(Number(value, 10, 1000, "stream tail"));
        } else if (key == "stream-gap") {
            // K:MS, e.g. 3:2000 pauses 2000 ms before record 3; more or fewer colons are refused.
            const auto parts = Split(value, ':');
            if (parts.size() != 2) throw BadOption("bad stream gap: " + value);
            streamGap = {static_cast<int>(Number(parts[0], 10, 0xFFFF, "stream gap")),
                         static_cast<int>(Number(parts[1], 10, 600000, "stream gap"))};
        } else if (key == "clock-error") {
            // Sign and magnitude as in SignedNumber, with ten years of seconds as the bound either
            // way: -86400 gives -86400.
            const bool behind = !value.empty() && value[0] == '-';
            const auto seconds = static_cast<std::int64_t>(
                Number(behind ? value.substr(1) : value, 10, 10L * 365 * 86400, "clock error"));
            clockError = behind ? -seconds : seconds;
        } else if (key == "clock") {
            clock = ClockReading(value);
        } else if (key == "summer-time") {
            if (value != "on" && value != "off") throw BadOption("bad summer time: " + value);
            summerTime = value == "on";
        } else if (key == "report-day") {
            reportDay = static_cast<std::uint8_t>(Number(value, 10, 255, "report day"));
        } else if (key == "utc-offset") {
            utcOffset = static_cast<std::int16_t>(SignedNumber(value, -32768, 32767, "UTC offset"));
        } else if (key == "parameters") {
            parameters = HexBytes(value, 1, 22, "parameters");
        } else if (key == "devices") {
            devices = HexBytes(value, 1, 64, "devices");
        } else if (key == "sensors") {
            sensors = HexBytes(value, 1, 19, "sensors");
        } else if (key == "model") {
            model = static_cast<std::uint8_t>(Number(value, 10, 255, "model"));
        } else {
            throw BadOption("unknown meter key: " + key);
        }
    }

    // Starts from the family's state and applies each option given; the order of the steps below
    // matters where two options write the same field.
    MeterState Build() const
    {
        // Without a family option the Mc state is the base.
        MeterState s = MeterState::Of(family.value_or(Family::Mc));
        if (type) s.identity.typeWord = *type;
        if (fw) s.identity.fwVersion = *fw;
        if (serial) s.identity.serial = *serial;
        if (address) s.address = *address;
        if (password) s.session.password = *password;
        if (board) s.identity.board = *board;
        // After board, so a given mod replaces the second byte of a given board number.
        if (mod) s.identity.board[1] = *mod;
        if (man) s.identity.manufacturer = *man;
        if (dn) s.identity.dn = *dn;
        if (qn) s.identity.qn = *qn;
        if (pipe) s.identity.deviceType = *pipe;
        if (model) s.identity.model = *model;
        if (poured) s.factory.pouredLitres = *poured;
        if (calibration) s.factory.calibrationResult = *calibration;
        if (calibrationDelay) s.factory.calibrationDelayMs = *calibrationDelay;
        // medium writes the same deviceType as pipe and comes later, so it wins when both are
        // given.
        if (medium) s.identity.deviceType = *medium;
        if (version) s.identity.version1 = *version;
        s.mbus.neverReadsOut = neverReadsOut;
        s.mbus.ignoresSetAddress = ignoresSetAddress;
        if (efuse) s.bench.efuse.value = *efuse;
        if (efuseError) s.bench.efuse.errorCode = *efuseError;
        FlowStreamState &stream = s.bench.stream;
        if (streamData) stream.data = *streamData;
        if (streamCounter) stream.counterStart = *streamCounter;
        if (streamSplit) stream.splitRecord = *streamSplit;
        if (streamStray) stream.strayBefore = *streamStray;
        if (streamTail) stream.tailOnStop = *streamTail;
        if (clockError) s.clock.error = *clockError;
        if (streamGap) stream.gapBefore = streamGap->first, stream.gapMs = streamGap->second;
        // The civil time is turned into seconds and the meter's clock is set from them.
        if (clock) s.clock.Set(MeterClock::SecondsOf(*clock));
        if (summerTime) s.clock.summerTime = *summerTime;
        if (utcOffset) s.clock.utcOffset = *utcOffset;
        // Given bytes replace the first ones the meter keeps, as a write does.
        const auto keep = [](Bytes &kept, const std::optional<Bytes> &given) {
            // kept keeps its length; only its first given->size() bytes change, so --parameters
            // 0102 replaces bytes 0 and 1 and leaves the rest.
            if (given) std::copy(given->begin(), given->end(), kept.begin());
        };
        keep(s.settings.parameters, parameters);
        keep(s.settings.pulseDevices, devices);
        keep(s.settings.sensors, sensors);
        // The M-Bus side is overwritten only when the bytes were given, so otherwise it keeps the
        // family's state.
        if (parameters) ParametersToMBus(s);
        if (devices) DevicesToMBus(s);
        // Last, so a report day overrides byte 8 of given parameters and the M-Bus value
        // ParametersToMBus copied from it; one value lands in all three places.
        if (reportDay) s.clock.reportDay = s.settings.parameters[8] = s.mbus.reportDay = *reportDay;
        return s;
    }
};

// KIND first, then key=value settings in any order; a later setting of the same key overrides an
// earlier one.
FaultRule ParseFault(const std::string &text)
{
    static const std::pair<const char *, Fault> kinds[] = {
        {"silence", Fault::Silence}, {"checksum", Fault::WrongChecksum}, {"code", Fault::WrongCode},
        {"noise", Fault::NoiseBefore}, {"split", Fault::Split}, {"late", Fault::Late},
        {"truncated", Fault::Truncated}, {"shortened", Fault::Shortened}, {"trailing", Fault::TrailingBytes},
        {"burst", Fault::Burst}, {"echo", Fault::Echo}, {"hangup", Fault::HangUp}, {"garble", Fault::Garble},
    };
    const auto parts = Split(text, ',');
    FaultRule rule;
    bool known = false;
    // The loop checks every kind without stopping; the names differ, so at most one matches.
    for (const auto &[name, fault] : kinds) {
        if (!parts.empty() && parts[0] == name) {
            rule.fault = fault;
            known = true;
        }
    }
    if (!known) throw BadOption("unknown fault: " + text);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        const std::string key = parts[i].substr(0, eq);
        // A key with no = gets an empty value, which Number refuses, so "every" alone is an error.
        const std::string value = eq == std::string::npos ? "" : parts[i].substr(eq + 1);
        if (key == "every") rule.every = static_cast<int>(Number(value, 10, 1000000, "every"));
        else if (key == "ms") rule.ms = static_cast<int>(Number(value, 10, 600000, "ms"));
        else if (key == "cmd") rule.command = static_cast<int>(Number(value, 16, 0xFF, "cmd"));
        else throw BadOption("unknown fault key: " + key);
    }
    // every=0 is within Number's range, so it is refused here.
    if (rule.every < 1) throw BadOption("bad every: " + text);
    return rule;
}

std::pair<std::pair<std::uint8_t, int>, BlockFault> ParseBlockFault(const std::string &text)
{
    const auto parts = Split(text, ',');
    // The head must be exactly LOG:BLOCK:KIND; a missing or extra part is refused.
    const auto head = parts.empty() ? std::vector<std::string>{} : Split(parts[0], ':');
    if (head.size() != 3) throw BadOption("bad archive fault: " + text);
    static const std::pair<const char *, std::uint8_t> logs[] = {
        {"hour", Archives::kHour},     {"day", Archives::kDay},      {"month", Archives::kMonth},
        {"year", Archives::kYear},     {"events", Archives::kEvents}, {"radio", Archives::kRadio},
    };
    static const std::pair<const char *, BlockFault::Kind> kinds[] = {
        {"silence", BlockFault::Silence}, {"checksum", BlockFault::BadChecksum}, {"status", BlockFault::Status},
        {"short", BlockFault::Short},     {"late", BlockFault::Late},
    };
    int code = -1;
    for (const auto &[name, c] : logs)
        if (head[0] == name) code = c;
    if (code < 0) throw BadOption("bad archive log: " + head[0]);
    const int block = static_cast<int>(Number(head[1], 10, 0xFFFF, "block"));
    BlockFault f;
    bool known = false;
    for (const auto &[name, k] : kinds) {
        if (head[2] == name) {
            f.kind = k;
            known = true;
        }
    }
    if (!known) throw BadOption("bad archive fault kind: " + head[2]);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        const std::string key = parts[i].substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : parts[i].substr(eq + 1);
        // times=-1 is matched as text before Number, which would refuse the sign; any other value
        // must be 0..1000000.
        if (key == "times") f.times = value == "-1" ? -1 : static_cast<int>(Number(value, 10, 1000000, "times"));
        else if (key == "ms") f.ms = static_cast<int>(Number(value, 10, 600000, "ms"));
        else if (key == "status") f.status = static_cast<std::uint8_t>(Number(value, 10, 255, "status"));
        else if (key == "keep") f.keep = Number(value, 10, 128, "keep");
        else throw BadOption("unknown archive fault key: " + key);
    }
    // The key pairs the log code with the block; Parse inserts into a map, so a second fault for
    // the same log and block is dropped and the first kept.
    return {{static_cast<std::uint8_t>(code), block}, f};
}

// --radio GROUP=HEX: the group's read command and its bytes, as long as the group.
std::pair<std::uint8_t, Bytes> ParseRadioGroup(const std::string &text)
{
    // Each group name maps to the read command under which its bytes are stored.
    static const std::pair<const char *, std::uint8_t> groups[] = {
        {"nbfi-protocol", 0x14}, {"nbfi-ids", 0x15}, {"nbfi-radio", 0x18},
        {"nbfi-stack", 0x19},    {"lora-ids", 0x11}, {"lora-params", 0x12},
    };
    const auto eq = text.find('=');
    const std::string name = text.substr(0, eq);
    const std::string hex = eq == std::string::npos ? "" : text.substr(eq + 1);
    for (const auto &[group, command] : groups) {
        if (name != group) continue;
        // The wanted length is the size of a default Radio's buffer for that command.
        const std::size_t length = Radio{}.Group(command)->size();
        // Checked before HexBytes so the error says how many bytes the group takes.
        if (hex.size() != 2 * length) throw BadOption("bad radio group " + name + ": " + std::to_string(length) + " bytes wanted");
        return {command, HexBytes(hex, length, length, "radio group")};
    }
    throw BadOption("unknown radio group: " + text);
}

// Everything Parse gathers from the command line; main turns it into the line and its devices.
struct Options {
    Protocol protocol = Protocol::Pvyr;
    MeterOptions meter;
    std::optional<std::uint8_t> adapter;
    // States of the extra meters, each built when its --meter option is read.
    std::vector<MeterState> more;
    std::vector<FaultRule> faults;
    std::string archive = "sample";
    std::map<std::pair<std::uint8_t, int>, BlockFault> blockFaults;
    std::map<std::uint8_t, Bytes> radio;   // by the group's read command
    std::string link = "/tmp/meter-sim";
    bool trace = false;
    int paceBaud = 0;
    bool modem = false;
};

Options Parse(int argc, char **argv)
{
    // Codes start at 1000 so none can be mistaken for a character or for getopt's '?'.
    enum { kProtocol = 1000, kFamily, kType, kFw, kSerial, kAddress, kPassword, kAdapter, kMeter, kFault, kLink, kTrace,
           kIdentity, kArchive, kArchiveFault, kPace, kModem, kRadio };
    static const option longOptions[] = {
        {"protocol", required_argument, nullptr, kProtocol}, {"family", required_argument, nullptr, kFamily},
        {"type", required_argument, nullptr, kType},         {"fw", required_argument, nullptr, kFw},
        {"serial", required_argument, nullptr, kSerial},     {"address", required_argument, nullptr, kAddress},
        {"password", required_argument, nullptr, kPassword}, {"adapter", required_argument, nullptr, kAdapter},
        {"meter", required_argument, nullptr, kMeter},       {"fault", required_argument, nullptr, kFault},
        {"link", required_argument, nullptr, kLink},         {"trace", no_argument, nullptr, kTrace},
        {"board", required_argument, nullptr, kIdentity},    {"mod", required_argument, nullptr, kIdentity},
        {"man", required_argument, nullptr, kIdentity},      {"dn", required_argument, nullptr, kIdentity},
        {"qn", required_argument, nullptr, kIdentity},       {"pipe", required_argument, nullptr, kIdentity},
        {"model", required_argument, nullptr, kIdentity},    {"archive", required_argument, nullptr, kArchive},
        {"archive-fault", required_argument, nullptr, kArchiveFault}, {"poured", required_argument, nullptr, kIdentity},
        {"calibration", required_argument, nullptr, kIdentity},
        {"calibration-delay", required_argument, nullptr, kIdentity}, {"medium", required_argument, nullptr, kIdentity},
        {"version", required_argument, nullptr, kIdentity},  {"readout", required_argument, nullptr, kIdentity},
        {"setaddress", required_argument, nullptr, kIdentity}, {"pace", required_argument, nullptr, kPace},
        {"modem", no_argument, nullptr, kModem},             {"radio", required_argument, nullptr, kRadio},
        {"efuse", required_argument, nullptr, kIdentity},
        {"efuse-error", required_argument, nullptr, kIdentity}, {"stream-data", required_argument, nullptr, kIdentity},
        {"stream-counter", required_argument, nullptr, kIdentity}, {"stream-split", required_argument, nullptr, kIdentity},
        {"stream-stray", required_argument, nullptr, kIdentity}, {"stream-gap", required_argument, nullptr, kIdentity},
        {"stream-tail", required_argument, nullptr, kIdentity},
        {"clock-error", required_argument, nullptr, kIdentity},
        {"clock", required_argument, nullptr, kIdentity},
        {"summer-time", required_argument, nullptr, kIdentity}, {"report-day", required_argument, nullptr, kIdentity},
        {"utc-offset", required_argument, nullptr, kIdentity}, {"parameters", required_argument, nullptr, kIdentity},
        {"devices", required_argument, nullptr, kIdentity},   {"sensors", required_argument, nullptr, kIdentity},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    // With opterr 0 getopt prints nothing; an unknown option or one missing its argument returns
    // '?', which falls to default and throws.
    opterr = 0;
    int index = 0;
    // The empty short-option string leaves only long options; index tells which entry matched.
    for (int c; (c = getopt_long(argc, argv, "", longOptions, &index)) != -1;) {
        const std::string arg = optarg ? optarg : "";
        switch (c) {
        case kProtocol:
            if (arg == "pvyr") o.protocol = Protocol::Pvyr;
            else if (arg == "mbus") o.protocol = Protocol::MBus;
            else if (arg == "modbus") o.protocol = Protocol::Modbus;
            else throw BadOption("unknown protocol: " + arg);
            break;
        case kFamily: o.meter.Set("family", arg); break;
        // The options sharing kIdentity are told apart by the matched entry's name, so each such
        // name must equal a key MeterOptions::Set knows.
        case kIdentity: o.meter.Set(longOptions[index].name, arg); break;   // named as in --meter
        case kType: o.meter.Set("type", arg); break;
        case kFw: o.meter.Set("fw", arg); break;
        case kSerial: o.meter.Set("serial", arg); break;
        case kAddress: o.meter.Set("address", arg); break;
        case kPassword: o.meter.Set("password", arg); break;
        case kAdapter: {
            // Number's bound stops at 254 and 0 is refused here, leaving 1..254.
            const auto a = Number(arg, 10, 254, "adapter address");
            if (a < 1) throw BadOption("bad adapter address: " + arg);
            o.adapter = static_cast<std::uint8_t>(a);
            break;
        }
        case kMeter: {
            MeterOptions m;
            // Each --meter starts from fresh MeterOptions, so the top-level meter options do not
            // carry over to it.
            for (const std::string &kv : Split(arg, ',')) {
                const auto eq = kv.find('=');
                if (eq == std::string::npos) throw BadOption("bad meter setting: " + kv);
                m.Set(kv.substr(0, eq), kv.substr(eq + 1));
            }
            // Built at once, so each extra meter's state is fixed when its option is read.
            o.more.push_back(m.Build());
            break;
        }
        case kFault: o.faults.push_back(ParseFault(arg)); break;
        case kArchive:
            if (arg != "sample" && arg != "empty" && arg != "endless") throw BadOption("bad archive: " + arg);
            o.archive = arg;
            break;
        case kArchiveFault: o.blockFaults.insert(ParseBlockFault(arg)); break;
        case kRadio: {
            auto [command, bytes] = ParseRadioGroup(arg);
            // A repeated group replaces the earlier bytes.
            o.radio[command] = std::move(bytes);
            break;
        }
        case kLink:
            if (arg.empty()) throw BadOption("empty link path");
            o.link = arg;
            break;
        case kTrace: o.trace = true; break;
        case kPace: o.paceBaud = static_cast<int>(Number(arg, 10, 1000000, "baud rate")); break;
        case kModem: o.modem = true; break;
        default: throw BadOption(std::string("bad option: ") + (optind > 0 && optind <= argc ? argv[optind - 1] : "?"));
        }
    }
    // Positional arguments are refused.
    if (optind < argc) throw BadOption(std::string("unexpected argument: ") + argv[optind]);
    return o;
}

// The link is replaced only when it is a link; another file of that name is left alone.
bool MakeLink(const std::string &link, const std::string &target)
{
    struct stat st{};
    // lstat rather than stat, so a link whose target no longer exists is still seen as a link and
    // replaced.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "meter-sim: %s exists and is not a link\n", link.c_str());
            return false;
        }
        // symlink fails on an existing name, so the old link is removed first.
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "meter-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void RemoveLink(const std::string &link, const std::string &target)
{
    char buf[4096];
    // One byte is held back and readlink adds no terminator; the returned length n bounds the
    // string instead.
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    // Removed only while it still points at this line's port, so a link that now names another
    // port is left.
    if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) unlink(link.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const BadOption &e) {
        std::fprintf(stderr, "meter-sim: %s\n%s", e.what(), kUsage);
        // Status 2 for option errors; 1 for a link failure or a hang-up.
        return 2;
    }

    // The line's thread must not take the signals: main waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // Blocked before SimLine starts its thread, which inherits the mask, so these signals stay
    // pending for sigtimedwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    SimLine line(o.protocol);
    MeterState first = o.meter.Build();
    // Only the first meter gets sample records, the archive mode, block faults and radio groups;
    // --meter meters keep their family's state for these. The samples are stamped from the current
    // time.
    if (o.archive == "sample") AddSampleRecords(first, static_cast<std::int64_t>(std::time(nullptr)));
    first.archives.endless = o.archive == "endless";
    first.archives.faults = o.blockFaults;
    for (const auto &[command, bytes] : o.radio) *first.radio.Group(command) = bytes;
    if (o.adapter) {
        AdapterState a;
        a.address = *o.adapter;
        // With an adapter the first meter answers only what the adapter passes on; extra meters
        // still go straight on the line.
        line.AddMeterBehind(line.AddAdapter(a), std::move(first));
    } else {
        line.AddMeter(std::move(first));
    }
    for (MeterState &m : o.more) line.AddMeter(std::move(m));
    for (const FaultRule &f : o.faults) line.Faults().Add(f);
    line.SetTrace(o.trace);
    line.SetPaceBaud(o.paceBaud);
    // Set before Start, and the modem wraps whatever cutter the line has at this point.
    if (o.modem) line.UseModem();
    line.Start();

    // The link first: whoever reads the path may use the link at once.
    if (!MakeLink(o.link, line.SlavePath())) return 1;
    // The path is printed only after the link exists, and flushed so a reader on a pipe gets it at
    // once.
    std::printf("%s\n", line.SlavePath().c_str());
    std::fflush(stdout);

    int exitCode = 0;
    // Each 200 ms wait also gives the loop a chance to check HungUp, the only other way out.
    const timespec tick{0, 200 * 1000 * 1000};
    for (;;) {
        // sigtimedwait returns -1 on a timeout, so only a delivered signal's positive number ends
        // the loop.
        const int sig = sigtimedwait(&signals, nullptr, &tick);
        if (sig > 0) break;
        if (line.HungUp()) {
            std::fprintf(stderr, "meter-sim: the line hung up\n");
            exitCode = 1;
            break;
        }
    }
    // Reached after a signal and after a hang-up alike, so both remove the link before the line
    // stops.
    RemoveLink(o.link, line.SlavePath());
    line.Stop();
    return exitCode;
}
