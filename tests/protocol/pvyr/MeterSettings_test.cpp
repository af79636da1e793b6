// The clock, parameter, pulse-device and sensor answers read field by field and never past
// their length; the checks of a typed date and time; the writes of the clock's direct form,
// the sensors and the initial totals as bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Convert.h"
#include "Exchange.h"
#include "HexTokens.h"
#include "MeterClock.h"
#include "MeterParams.h"
#include "ModbusRequests.h"
#include "PvyrFrame.h"
#include "SensorConfig.h"

using namespace pvyr;

namespace {

// Mc and Us give a meter of either family with firmware fw and a zero third field. The decoders
// below choose their fields by family and firmware, so Mc(0x903) and Mc(0x904) read the same
// answer differently.
constexpr Meter Mc(qint32 fw) { return {FamilyMc, fw, 0}; }
constexpr Meter Us(qint32 fw) { return {FamilyUs, fw, 0}; }

// An answer frame around data given in hex: 5A 00 length code data checksum.
std::vector<std::uint8_t> Answer(std::uint8_t code, std::string_view data)
{
    // The data length plus 5 counts the start byte, address, length byte, code and checksum, so
    // nine data bytes give a length byte of 14. The checksum byte is pushed as 0, not computed.
    const std::vector<std::uint8_t> d = data.empty() ? std::vector<std::uint8_t>{} : *testsupport::HexTokens(data);
    std::vector<std::uint8_t> f{0x5A, 0x00, std::uint8_t(d.size() + 5), code};
    f.insert(f.end(), d.begin(), d.end());
    f.push_back(0);
    return f;
}

// Upper-case pairs are joined by single blanks with none in front, so the result reads like the
// expected strings. buf holds a blank, two digits and the terminator.
std::string Hex(const std::vector<std::uint8_t> &bytes)
{
    std::string s;
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b);
        s += buf;
    }
    return s;
}

// The command byte goes first, so a request reads as code then data, for example 22 then the clock
// bytes.
std::string Hex(const Request &r)
{
    std::vector<std::uint8_t> all{r.cmd};
    all.insert(all.end(), r.data.begin(), r.data.end());
    return Hex(all);
}

} // namespace

// In full, 0x17 0x3B 0x3A give 23:59:58 and 0x1F 0x0C 0x18 give 31.12.2024. 0x02 is weekday item
// 1, and the ninth byte 0x01 sets summer time. 0x1E is report day 30 and FE D4 the signed 16-bit
// offset -300. Which of the last two are read depends on family and firmware: Mc up to 0x799 reads
// neither, up to 0x903 the report day, above it both; Us reads both. A report day of 31 has no
// item, and an offset of 841 is refused where 840 is kept.
TEST(MeterClock, AnswerFieldsByGeneration)
{
    const char *const full = "17 3B 3A 1F 0C 18 02 00 01 1E FE D4";
    const struct {
        const char *what;
        Meter meter;
        const char *data;
        std::optional<int> reportDay, utc;
    } cases[] = {
        {"older meter: no report day, no offset", Mc(0x799), full, std::nullopt, std::nullopt},
        {"newer up to 0x903: report day", Mc(0x903), full, 30, std::nullopt},
        {"above 0x903: offset", Mc(0x904), full, 30, -300},
        {"Us family", Us(0x100), full, 30, -300},
        {"answer without report day or offset", Us(0x100), "17 3B 3A 1F 0C 18 02 00 01", std::nullopt, std::nullopt},
        {"answer without offset", Mc(0x1000), "17 3B 3A 1F 0C 18 02 00 01 1E FE", 30, std::nullopt},
        {"report day without an item", Mc(0x1000), "17 3B 3A 1F 0C 18 02 00 01 1F 03 48", std::nullopt, 840},
        {"offset outside its range", Mc(0x1000), "17 3B 3A 1F 0C 18 02 00 01 00 03 49", 0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = DecodeClock(Answer(0x85, c.data), c.meter);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->time, "23:59:58");
        EXPECT_EQ(r->date, "31.12.2024");
        EXPECT_EQ(r->weekdayIndex, 1);
        EXPECT_TRUE(r->summerTime);
        EXPECT_EQ(r->reportDay, c.reportDay);
        EXPECT_EQ(r->utcOffset, c.utc);
    }
    // Eight data bytes lack the summer-time byte, and a two-byte frame has no code or data, so
    // neither yields a reading.
    EXPECT_FALSE(DecodeClock(Answer(0x85, "17 3B 3A 1F 0C 18 02 00"), Mc(0x901))) << "no summer-time byte";
    EXPECT_FALSE(DecodeClock(std::vector<std::uint8_t>{0x5A, 0x00}, Mc(0x901)));
    // Weekday byte n maps to item n-1 for 1 to 7, and 0 and 8 have no item. The data string builds
    // its weekday token as a zero and one digit, so only values up to 9 fit.
    const struct {
        int weekday;
        std::optional<int> item;
    } weekdays[] = {{0, std::nullopt}, {1, 0}, {7, 6}, {8, std::nullopt}};
    for (const auto &w : weekdays) {
        const std::string data = "05 06 07 01 02 03 0" + std::to_string(w.weekday) + " 00 00";
        const auto r = DecodeClock(Answer(0x85, data), Mc(0x799));
        EXPECT_EQ(r->weekdayIndex, w.item) << w.weekday;
        EXPECT_EQ(r->time, "05:06:07");
        EXPECT_EQ(r->date, "01.02.2003");
        EXPECT_FALSE(r->summerTime);
    }
}

// CheckClockInput gathers every message that applies, in the order year, date, hours, minutes,
// time format, as the 31.04.2100 24:60:60 case shows, so ordered lists are compared. Years run
// 2003 to 2099, and seconds out of range report the time format rather than a message of their
// own. Text that does not split into numbers sets a conversion error, alone or beside messages, as
// with 1.2.2024. Passed holds only with no message and no conversion error.
TEST(MeterClock, TypedDateAndTimeChecks)
{
    const QString date = "Неверная дата.", month = "Неверный месяц.", year = "Неверный год.";
    const QString dateFormat = "Неверный формат даты.", timeFormat = "Неверный формат времени.";
    const QString hours = "Неверно введены часы.", minutes = "Неверно введены минуты.";
    const struct {
        const char *date, *time;
        std::vector<QString> messages;
        bool conversion;
    } cases[] = {
        {"31.12.2024", "23:59:59", {}, false},
        {"29.02.2024", "00:00:00", {}, false},
        {"31.05.2003", "12:00:00", {}, false},
        {"31.12.2099", "12:00:00", {}, false},
        {"29.02.2023", "12:00:00", {date}, false},
        {"31.04.2024", "12:00:00", {date}, false},
        {"00.01.2024", "12:00:00", {date}, false},
        {"32.01.2024", "12:00:00", {date}, false},
        {"-1.01.2024", "12:00:00", {date}, false},
        {"01.00.2024", "12:00:00", {month}, false},
        {"01.13.2024", "12:00:00", {month}, false},
        {"01.01.2002", "12:00:00", {year}, false},
        {"01.01.2100", "12:00:00", {year}, false},
        {"31.04.2100", "24:60:60", {year, date, hours, minutes, timeFormat}, false},
        {"01.01.2024", "23:59:60", {timeFormat}, false},
        {"01.01.2024", "-1:00:00", {hours}, false},
        {"01.01.2024", "00:-1:00", {minutes}, false},
        {"01.01.2024", "00:00:-1", {timeFormat}, false},
        {"01-01-2024", "12:00:00", {dateFormat}, false},
        {"1.2.2024", "12:00:00", {dateFormat, dateFormat}, true},
        {"01.01.2024", "12.00.00", {timeFormat}, false},
        {"01.01.2024", "12:00", {timeFormat, timeFormat}, true},
        {"01.01.20x4", "12:00:00", {}, true},
        {"32.01.2024", "1a:00:00", {date}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        const ClockInputCheck check = CheckClockInput(c.date, c.time);
        EXPECT_EQ(check.messages, c.messages);
        EXPECT_EQ(!check.conversionError.isEmpty(), c.conversion);
        EXPECT_EQ(check.Passed(), c.messages.empty() && !c.conversion);
    }
}

// With options, the report day and then the offset as big-endian two's complement follow the clock
// bytes, so -300 gives FE D4. The write leaves out the answer's eighth byte, so nine bytes come
// before them, not ten.
TEST(MeterClock, DirectWritesOfNewerMeters)
{
    const ClockInput in{"23:59:58", "31.12.2024", 1, true};
    EXPECT_EQ(Hex(WriteClock(in, ClockOptions{30, -300})), "22 17 3B 3A 1F 0C 18 02 01 1E FE D4");
    const Request direct = WriteClock(in, ClockOptions{30, -300});
    std::vector<std::uint8_t> frame(64);
    // BuildFrame returns the frame length, 16 here: five framing bytes plus eleven data bytes, as
    // the length byte 0x10 shows. The vector is cut to that length.
    frame.resize(BuildFrame(frame, 0, direct.cmd, direct.data));
    EXPECT_EQ(Hex(frame), "5A 00 10 22 17 3B 3A 1F 0C 18 02 01 1E FE D4 E1");
    EXPECT_EQ(Hex(WriteClock(in)), "22 17 3B 3A 1F 0C 18 02 01");
    // A report day of -1 means none is selected, and it is refused rather than written.
    EXPECT_THROW(WriteClock(in, ClockOptions{-1, 0}), tk::EConvertError) << "no report day selected";
    // The Modbus form writes nine registers from 0x0210, which is 18 data bytes. Each field takes
    // a whole register: the year goes out in full as 07 E8 and the weekday as 2 for item 1, then
    // report day 30 and summer time. No offset is sent, and the last two bytes are the CRC.
    EXPECT_EQ(Hex(mb::Frame(1, 0x10, mb::WriteClockDirect(in, 30).Body())),
              "01 10 02 10 00 09 12 00 17 00 3B 00 3A 00 1F 00 0C 07 E8 00 02 00 1E 00 01 5B 3F");
    // Reads four registers from 0x1000 of unit 1 with function 3.
    EXPECT_EQ(Hex(mb::Frame(1, 0x03, mb::ReadRegisters(0x1000, 4).Body())), "01 03 10 00 00 04 40 C9");
}

// The Mc answer holds big-endian 16-bit flows (0x0DAC is 3500), single-byte temperatures, report
// day 0x0F, averaging, two channel modes, two 16-bit weights (0x2710 is 10000), the position byte
// and, last, the energy unit. Position is read only above firmware 0x509 and the energy unit only
// above 0x1500.
TEST(MeterParams, AnswerByFamilyAndFirmware)
{
    const char *const mc = "00 08 0D AC 1E 78 14 78 0F 01 09 02 27 10 00 64 0C 00 00 00 00 02";
    DeviceParamsReading r = DecodeDeviceParams(Answer(0x82, mc), Mc(0x1501));
    EXPECT_EQ(r.flowMin, 8);
    EXPECT_EQ(r.flowMax, 3500);
    EXPECT_EQ(r.tInMin, 30);
    EXPECT_EQ(r.tInMax, 120);
    EXPECT_EQ(r.tOutMin, 20);
    EXPECT_EQ(r.tOutMax, 120);
    EXPECT_EQ(r.reportDay, 15);
    EXPECT_EQ(r.averaging, 1);
    EXPECT_EQ(r.mode[0], 9);
    EXPECT_EQ(r.mode[1], 2);
    EXPECT_EQ(r.weight[0], 10000);
    EXPECT_EQ(r.weight[1], 100);
    EXPECT_EQ(r.position, 0x0C);
    EXPECT_EQ(r.energyUnit, 2);
    EXPECT_FALSE(r.mode[2]);

    // Fields the firmware has not are not read, nor those beyond the answer.
    EXPECT_FALSE(DecodeDeviceParams(Answer(0x82, mc), Mc(0x1500)).energyUnit);
    EXPECT_FALSE(DecodeDeviceParams(Answer(0x82, mc), Mc(0x509)).position);
    // Sixteen data bytes make a 21-byte frame: the fields through the second weight are whole and
    // the later ones are absent.
    const auto shortAnswer = Answer(0x82, "00 08 0D AC 1E 78 14 78 0F 01 09 02 27 10 00 64");   // 21 bytes
    r = DecodeDeviceParams(shortAnswer, Mc(0x1501));
    EXPECT_FALSE(r.position);
    EXPECT_FALSE(r.energyUnit);
    EXPECT_EQ(r.weight[1], 100);
    // A field is read only when all its bytes are there. flowMin has both its bytes but flowMax
    // only one, so flowMax stays empty.
    r = DecodeDeviceParams(Answer(0x82, "00 08 0D"), Mc(0x901));
    EXPECT_EQ(r.flowMin, 8);
    EXPECT_FALSE(r.flowMax);
    EXPECT_FALSE(r.mode[0]);

    // In the Us answer a single byte, 05, holds all four modes as bits with the lowest for channel
    // 1, giving 1, 0, 1, 0. All four weights are read, and the energy unit only from firmware
    // 0x306 on.
    const char *const us = "00 08 0D AC 1E 78 14 78 00 01 05 00 00 0A 03 E8 00 00 64 27 10 01";
    r = DecodeDeviceParams(Answer(0x82, us), Us(0x306));
    EXPECT_EQ(r.mode, (std::array<std::optional<int>, 4>{1, 0, 1, 0}));
    EXPECT_EQ(r.weight, (std::array<std::optional<int>, 4>{10, 1000, 100, 10000}));
    EXPECT_EQ(r.energyUnit, 1);
    EXPECT_FALSE(r.position);
    EXPECT_FALSE(DecodeDeviceParams(Answer(0x82, us), Us(0x305)).energyUnit);
}

// Each record is 16 bytes: a four-byte serial in nibbles, two bytes of maker letters, the medium
// byte and a four-byte value in thousandths (0x0001E240 is 123456, so 123.456). Maker bytes 00 00
// read as ---, while 04 43 packs A, B, C at five bits each.
TEST(MeterParams, PulseDeviceRecords)
{
    const char *const two = "00 01 23 45 00 00 16 00 00 01 E2 40 00 00 00 00 "
                            "12 34 56 78 04 43 07 00 00 00 00 00 00 00 00 00";
    const auto mc = DecodePulseDevices(Answer(0x9C, two), Mc(0x901));
    ASSERT_EQ(mc.size(), 2u);
    EXPECT_EQ(mc[0].serial, "00012345");
    EXPECT_EQ(mc[0].maker, "---");
    EXPECT_EQ(mc[0].mediumIndex, 0);
    EXPECT_DOUBLE_EQ(mc[0].initialValue, 123.456);
    EXPECT_EQ(mc[1].serial, "12345678");
    EXPECT_EQ(mc[1].maker, "ABC");
    EXPECT_EQ(mc[1].mediumIndex, 2);
    // Two records for a family that has four: only those two; a record cut short: none of it.
    EXPECT_EQ(DecodePulseDevices(Answer(0x9C, two), Us(0x100)).size(), 2u);
    // Sixty characters are twenty tokens: one whole record and four bytes of the next, and that
    // partial record is dropped.
    EXPECT_EQ(DecodePulseDevices(Answer(0x9C, std::string(two).substr(0, 3 * 20)), Mc(0x901)).size(), 1u);
    // The serial nibble A prints as 10, so eight nibbles give nine characters.
    const auto odd = DecodePulseDevices(Answer(0x9C, "A0 00 00 01 00 22 06 00 00 00 00 00 00 00 00 00"), Mc(0x901));
    EXPECT_EQ(odd[0].serial, "100000001") << "nibbles are not checked";
    EXPECT_EQ(odd[0].maker, "@AB");
    EXPECT_EQ(odd[0].mediumIndex, 1);

    // CheckPulseDeviceText pads serials with leading zeros to eight digits and keeps only the
    // first eight. It upper-cases makers and pads them with @ on the left, while --- stays as it
    // is. A padding mark between letters, a non-Latin letter or a digit sets an error but leaves
    // the maker returned as typed.
    const struct {
        const char *serial, *maker, *outSerial, *outMaker;
        bool error;
    } texts[] = {
        {"12345", "ab", "00012345", "@AB", false}, {"1234567890", "---", "12345678", "---", false},
        {"", "", "00000000", "@@@", false},        {"1", "A@B", "00000001", "A@B", true},
        {"1", "AБC", "00000001", "AБC", true},      {"1", "1AB", "00000001", "1AB", true},
    };
    for (const auto &t : texts) {
        const PulseDeviceText out = CheckPulseDeviceText(QString::fromUtf8(t.serial), QString::fromUtf8(t.maker));
        EXPECT_EQ(out.serial, t.outSerial);
        EXPECT_EQ(out.maker, QString::fromUtf8(t.outMaker));
        EXPECT_EQ(!out.error.isEmpty(), t.error) << t.maker;
    }
    // A serial that is not all digits throws instead of setting an error.
    EXPECT_THROW(CheckPulseDeviceText("1234a678", "ABC"), tk::EConvertError);
    EXPECT_THROW(CheckPulseDeviceText("-1", "ABC"), tk::EConvertError);
}

// The answer reads flow rate as four bytes (0x4281 is 17025), pressure and RTD type as one byte
// each, and resistance and both wires as four bytes each (0x041A is 1050). Nominal flow is one
// byte. A cut answer leaves every later field empty.
TEST(SensorConfig, AnswerAndWrites)
{
    const SensorReading r = DecodeSensorConfig(Answer(0x8B, "00 00 42 81 00 04 00 00 00 64 00 00 04 1A 00 00 00 0A 05"));
    EXPECT_EQ(r.flowRate, 17025);
    EXPECT_EQ(r.pressure, 0);
    EXPECT_EQ(r.rtdType, 4);
    EXPECT_EQ(r.resistance, 100);
    EXPECT_EQ(r.rwireH, 1050);
    EXPECT_EQ(r.rwireC, 10);
    EXPECT_EQ(r.flowNom, 5);
    const SensorReading cut = DecodeSensorConfig(Answer(0x8B, "00 00 42 81 06"));
    EXPECT_EQ(cut.pressure, 6);
    EXPECT_FALSE(cut.rtdType);
    EXPECT_FALSE(cut.flowNom);

    // Flow goes out in thousandths, rounded, so 17.0246 becomes 17025 (0x4281). Wire resistances
    // go out in hundredths, so 0.15 becomes 0x0F and 10.0 becomes 1000, and the resistance text
    // 1000 becomes 03 E8. The last byte comes from the final index: 1 gave 0x0F and 2 gave 0x19.
    EXPECT_EQ(Hex(WriteSensorConfig({17.0246, 6, 3, "1000", 0.15, 10.0, 1})),
              "2D 00 00 42 81 06 03 00 00 03 E8 00 00 00 0F 00 00 03 E8 0F");
    EXPECT_EQ(Hex(WriteSensorConfig({52, 25, 0, "500", 0, 0, 2})),
              "2D 00 00 CB 20 19 00 00 00 01 F4 00 00 00 00 00 00 00 00 19");
    // An index of -1 has no byte and is refused.
    EXPECT_THROW(WriteSensorConfig({17, 6, 0, "1000", 0, 0, -1}), tk::EConvertError);

    // Initial values are three four-byte totals followed by two two-byte fields. 1.15 at four
    // decimals is 11500 (2C EC), 1,23456 cut to three decimals is 1234 (04 D2), +7 is 7000, and
    // 65535 fills FF FF.
    EXPECT_EQ(Hex(WriteInitialValues({"1.15", "1,23456", "+7", "65535", "0"})),
              "4B 00 00 2C EC 00 00 04 D2 00 00 1B 58 FF FF 00 00");
    EXPECT_EQ(Hex(WriteInitialValues({"1.23456", "100.010", "0.5 т", "12", "3"})),
              "4B 00 00 30 39 00 01 86 AA 00 00 01 F4 00 0C 00 03");
}

// DecimalTextScaled shifts the decimal point by the given count and drops further digits without
// rounding. It takes a comma or a point, a leading plus, outer blanks and leading zeros. The
// result must fit 32 bits unsigned: 429496.7295 at four decimals is 4294967295 and one more is
// refused, as are signs, exponents and a lone point.
TEST(SensorConfig, TypedTotalsAreCutAsDecimalText)
{
    const struct {
        const char *text;
        int decimals;
        qint64 value;
    } cases[] = {{"1.15", 4, 11500},         {"1,23456", 4, 12345}, {"0,0", 4, 0},      {".5", 3, 500},
                 {"7.", 3, 7000},            {"+2", 3, 2000},       {" 3.5 ", 3, 3500}, {"429496.7295", 4, 4294967295},
                 {"0004294967.295", 3, 4294967295}};
    for (const auto &c : cases)
        EXPECT_EQ(DecimalTextScaled(c.text, c.decimals), c.value) << c.text;
    for (const char *bad : {"", "-1", "-0.1", "1.2.3", "1e3", "abc", ".", "429496.7296", "99999999999"})
        EXPECT_THROW(DecimalTextScaled(bad, 4), tk::EConvertError) << bad;
    // The fourth field must fit 16 bits unsigned, so -1, 65536 and text are refused.
    for (const char *hours : {"-1", "65536", "x"})
        EXPECT_THROW(WriteInitialValues({"0", "0", "0", hours, "0"}), tk::EConvertError) << hours;
}

// A unit after one blank scales the value by its first letter: к multiplies by 1000 and М by a
// million. м, мк and н divide by a thousand, a million and a billion and cut the rest, so 1,9999 м
// at three decimals is 1. т and Гкал leave the value unscaled. With two blanks, 1,5  к is read
// unscaled as 15000, and a blank after the unit is allowed.
TEST(SensorConfig, TypedTotalsAreScaledByTheirPrefix)
{
    const struct {
        const char *text;
        int decimals;
        qint64 value;
    } cases[] = {{"1,5 к", 4, 15000000},     {"+0.0015 к", 3, 1500},     {"2 М", 3, 2000000000},
                 {"4,294967295 М", 3, 4294967295}, {"1500 м", 3, 1500},  {"1,9999 м", 3, 1},
                 {"1234567 мк", 3, 1234},     {"123456789 н", 4, 1234},  {"999 н", 4, 0},
                 {"0,5 т", 3, 500},           {"1.5 Гкал", 4, 15000},    {"1,5 кг", 3, 1500000},
                 {"1,5  к", 4, 15000},        {"1,5 к ", 4, 15000000}};
    for (const auto &c : cases)
        EXPECT_EQ(DecimalTextScaled(QString::fromUtf8(c.text), c.decimals), c.value) << c.text;
    // 5 М at three decimals would be 5000000000, beyond 32 bits, so a scaled value is held to the
    // same limit as a plain one.
    for (const char *bad : {"5 М", "4,294967296 М", "x к", "-1 к"})
        EXPECT_THROW(DecimalTextScaled(QString::fromUtf8(bad), 3), tk::EConvertError) << bad;
    // 1,5 к at four decimals is 15000000 (00 E4 E1 C0), 2 к at three decimals is 2000000, and 250
    // м is 250.
    EXPECT_EQ(Hex(WriteInitialValues({"1,5 к", "2 к", "250 м", "0", "0"})),
              "4B 00 E4 E1 C0 00 1E 84 80 00 00 00 FA 00 00 00 00");
}
