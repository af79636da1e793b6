// The proprietary requests as bytes: command and data of each request from plain values, the
// layouts by family and firmware, and the values that have no byte and are refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Convert.h"
#include "Exchange.h"
#include "PvyrRequests.h"

using namespace pvyr;

namespace {

// Command and data bytes as upper-case hex separated by blanks.
std::string Hex(const Request &r)
{
    std::string s;
    // buf holds a blank, two digits and the terminator.
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", r.cmd);
    s += buf;
    for (std::uint8_t b : r.data) {
        std::snprintf(buf, sizeof buf, " %02X", b);
        s += buf;
    }
    return s;
}

// A meter of either family with firmware fw and a zero third field.
constexpr Meter Mc(qint32 fw) { return {FamilyMc, fw, 0}; }
constexpr Meter Us(qint32 fw) { return {FamilyUs, fw, 0}; }

// Each case builds its request only inside the loop, under its name, so a mismatch or an
// unexpected throw is reported against that case.
struct BytesCase {
    const char *name;
    std::function<Request()> build;
    const char *bytes;
};

void ExpectBytes(std::initializer_list<BytesCase> cases)
{
    for (const BytesCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(c.build()), c.bytes);
    }
}

struct RefusedCase {
    const char *name;
    std::function<Request()> build;
};

// Every builder must throw tk::EConvertError, and any other exception type, or none, fails the
// case.
void ExpectRefused(std::initializer_list<RefusedCase> cases)
{
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.build(), tk::EConvertError);
    }
}

// Flows 0.008 and 3.5 go out as 8 and 3500 thousandths, and modes 4 and 3 give codes 2 and 9.
// Weights 10 кг and 1 т give 100 and 10000, and in the long form the third and fourth give 1000
// and 10000. The last two fields give 0C and 02 where the form has them.
DeviceParamsInput Params()
{
    return {0.008, 3.5, 30, 120, 20, 120, 1, 1, {4, 3, 0, 0}, {"10 кг", "1 т", "100 л", "1 куб.м"}, 1, 2};
}

// q with tout and dT with qly fill the two flag bytes, 0x81 and 0x21. vp and vhp mark the inputs,
// and the two addresses go out as 07 08.
ExtInterfaceInput Interface()
{
    ExtInterfaceInput in{};
    in.mbus = {5, 3, 1, 1};
    in.modbus = {17, 2, 2, 0};
    in.q = in.tout = true;         // 0x81
    in.dT = in.qly = true;         // 0x21
    in.vp = {true, false, true, false};
    in.vhp = {false, true, false, true};
    in.addrP1 = 7;
    in.addrP2 = 8;
    return in;
}

// The first serial is padded to 00000123 and the second is cut to 12345678. Values go out in
// thousandths, 12.345 as 0x3039 and 999999.0 as 0x3B9AC618.
std::array<PulseDeviceInput, 4> Devices()
{
    return {{{"123", "ABC", 1, 12.345},
             {"1234567890", "ZQK", 2, 0.001},
             {"87654321", "AAA", 0, 1.001},
             {"00000001", "ZZZ", 5, 999999.0}}};
}

// Base inputs that the radio cases change one field at a time.
NBFiRadioInput Radio() { return {0, 3, 5, 15, 1}; }
NBFiStackInput Stack() { return {2, 1, 5, 2, 8, 255, 43200, 2592000}; }
LoRaWANParamsInput LoRaParams() { return {1, 7, 5, 1, 5, 3, 3, false, 1, 0, 2}; }

} // namespace

// Command 0x10 carries a log code and then the block number. The log codes are hour 0x50, day
// 0x20, month 0x30, year 0x60, events 0x40, radio packets 0x70, and 0x10 for all logs or an
// unknown one. The block number is one byte for Mc below 0xA00, so 300 becomes 0x2C, and two
// big-endian bytes for Mc from 0xA00 and for Us. An unknown family gets no request.
TEST(PvyrRequests, ArchiveBlockNumberByFamilyAndFirmware)
{
    ExpectBytes({
        {"hour, Mc 0x901, block 3", [] { return *ReadArchiveBlock(LogHour, 3, Mc(0x901)); }, "10 50 03"},
        {"Mc 0x999 keeps one byte", [] { return *ReadArchiveBlock(LogHour, 300, Mc(0x999)); }, "10 50 2C"},
        {"Mc 0xA00 takes two", [] { return *ReadArchiveBlock(LogHour, 300, Mc(0xA00)); }, "10 50 01 2C"},
        {"Us family takes two", [] { return *ReadArchiveBlock(LogDay, 1, Us(0x100)); }, "10 20 00 01"},
        {"month", [] { return *ReadArchiveBlock(LogMonth, 2, Mc(0x901)); }, "10 30 02"},
        {"year", [] { return *ReadArchiveBlock(LogYear, 2, Mc(0x901)); }, "10 60 02"},
        {"events", [] { return *ReadArchiveBlock(LogEvents, 2, Mc(0x901)); }, "10 40 02"},
        {"radio packets", [] { return *ReadArchiveBlock(LogRadioPackets, 2, Mc(0x901)); }, "10 70 02"},
        {"all logs has no archive", [] { return *ReadArchiveBlock(LogAll, 2, Mc(0x901)); }, "10 10 02"},
        {"unknown log", [] { return *ReadArchiveBlock(5, 2, Mc(0x901)); }, "10 10 02"},
    });
    EXPECT_FALSE(ReadArchiveBlock(LogHour, 1, {FamilyUnknown, 0x901, 0}).has_value());
    EXPECT_EQ(ReadArchiveBlock(LogHour, 1, Mc(0x901))->timeoutMs, 1000);
}

// A session request is 0x40, the action code (open 1, close 2, close after a change 4) and the
// password as a big-endian number keeping its low 16 bits. 8627 is 21 B3, and 99999 is 0x1869F, so
// it goes out as 86 9F. A password change sends 0x41 with both passwords as 16-bit numbers.
TEST(PvyrRequests, PasswordSessionAndReadChain)
{
    ExpectBytes({
        {"open", [] { return PasswordSession(SessionOpen, "8627"); }, "40 01 21 B3"},
        {"close", [] { return PasswordSession(SessionClose, "1"); }, "40 02 00 01"},
        {"close after change, five digits keep 16 bits",
         [] { return PasswordSession(SessionCloseNewPsw, "99999"); }, "40 04 86 9F"},
        {"password change", [] { return ChangePassword("1234", "5678"); }, "41 04 D2 16 2E"},
    });
    ExpectRefused({
        {"empty prompt", [] { return PasswordSession(SessionOpen, ""); }},
        {"not digits", [] { return PasswordSession(SessionOpen, "12a"); }},
        {"empty new password", [] { return ChangePassword("1234", ""); }},
    });

    // Selectors 0 to 13 map to these commands, with both 6 and 7 giving 0x1B, and no request
    // carries data.
    const int commands[] = {0x01, 0x02, 0x1C, 0x05, 0x0B, 0x04, 0x1B, 0x1B, 0x14, 0x15, 0x18, 0x19, 0x11, 0x12};
    for (int selector = 0; selector < 14; ++selector) {
        const auto r = ReadChain(selector);
        ASSERT_TRUE(r.has_value()) << selector;
        EXPECT_EQ(r->cmd, commands[selector]) << selector;
        EXPECT_TRUE(r->data.empty());
    }
    EXPECT_FALSE(ReadChain(14).has_value());
    EXPECT_FALSE(ReadChain(-1).has_value());
}

// The clock goes out in binary, 13 as 0D and 45 as 2D, with the year as its last two digits. The
// weekday goes out as its item plus one, so item 6 is 07 and item 0 is 01. Weekday items run 0 to
// 6.
TEST(PvyrRequests, ClockWrite)
{
    ExpectBytes({
        {"plain bytes, not BCD", [] { return WriteClock({"13:45:07", "31.12.2024", 6, true}); },
         "22 0D 2D 07 1F 0C 18 07 01"},
        {"Monday, no summer time", [] { return WriteClock({"00:00:00", "07.07.2007", 0, false}); },
         "22 00 00 00 07 07 07 01 00"},
    });
    ExpectRefused({
        {"hour not a number", [] { return WriteClock({"1a:00:00", "07.07.2007", 0, false}); }},
        {"empty date", [] { return WriteClock({"00:00:00", "", 0, false}); }},
        {"short time", [] { return WriteClock({"00:00", "07.07.2007", 0, false}); }},
        {"no weekday", [] { return WriteClock({"00:00:00", "07.07.2007", -1, false}); }},
        {"weekday beyond Sunday", [] { return WriteClock({"00:00:00", "07.07.2007", 7, false}); }},
    });
}

// The data length follows family and firmware. Mc up to 0x509 sends 16 bytes, from 0x510 adds the
// position byte, and from 0x1501 also adds the third and fourth weights and the energy unit. An
// unknown family gets the short form. Us 0x305 packs the modes as bits, 0x0D for 1, 0, 1, 1, and
// Us 0x306 adds the energy unit.
TEST(PvyrRequests, DeviceParamsFormByFamilyAndFirmware)
{
    ExpectBytes({
        {"Mc 0x509: 21 bytes, no position",
         [] { return WriteDeviceParams(Params(), Mc(0x509)); },
         "20 00 08 0D AC 1E 78 14 78 01 01 02 09 00 64 27 10"},
        {"Mc 0x510: position", [] { return WriteDeviceParams(Params(), Mc(0x510)); },
         "20 00 08 0D AC 1E 78 14 78 01 01 02 09 00 64 27 10 0C"},
        {"Mc 0x1501: channels 3 and 4 and the energy unit",
         [] { return WriteDeviceParams(Params(), Mc(0x1501)); },
         "20 00 08 0D AC 1E 78 14 78 01 01 02 09 00 64 27 10 0C 03 E8 27 10 02"},
        {"unknown family: 21 bytes",
         [] { return WriteDeviceParams(Params(), {FamilyUnknown, 0x1501, 0}); },
         "20 00 08 0D AC 1E 78 14 78 01 01 02 09 00 64 27 10"},
        {"Us 0x305: channel mask, 26 bytes",
         [] {
             DeviceParamsInput in = Params();
             in.pulseModeIndex = {1, 0, 1, 1};
             in.weightText = {"1 л", "0,0001 ед.", "1 л", "?"};
             in.devTypeIndex = 0;
             return WriteDeviceParams(in, Us(0x305));
         },
         "20 00 08 0D AC 1E 78 14 78 01 01 0D 00 00 0A 00 01 04 00 0A 00 64"},
        {"Us 0x306: energy unit",
         [] { return WriteDeviceParams(Params(), Us(0x306)); },
         "20 00 08 0D AC 1E 78 14 78 01 01 00 00 00 64 27 10 0C 03 E8 27 10 02"},
        {"thousandths rounded, not truncated",
         [] {
             // 1.001 and 4.999 give 1001 (03 E9) and 4999 (13 87), rounded to the nearest
             // thousandth.
             DeviceParamsInput in = Params();
             in.flowMin = 1.001;
             in.flowMax = 4.999;
             return WriteDeviceParams(in, Mc(0x509));
         },
         "20 03 E9 13 87 1E 78 14 78 01 01 02 09 00 64 27 10"},
    });

    // Mode and weight codes of channel 1; what the lists do not hold has a code too.
    const struct {
        int modeIndex;
        const char *weight;
        int mode, weightCode;
    } codes[] = {{0, "0,0001 ед.", 0, 1}, {1, "0,001 ед.", 1, 10},  {2, "10 л", 5, 100},
                 {3, "100 кг", 9, 1000},  {4, "1 куб.м", 2, 10000}, {-1, "", 0, 100},
                 {5, "0,1 ед.", 0, 1000}, {1, "1 т", 1, 10000},     {1, "0,01 ед.", 1, 100},
                 {1, "1 л", 1, 10},       {1, "100 л", 1, 1000},    {1, "10 кг", 1, 100}};
    // Mode indices 0 to 4 give codes 0, 1, 5, 9, 2, and any other index, such as -1 or 5, gives 0;
    // the mode code sits at data byte 10. The weight code is read from data bytes 12 and 13 as
    // big-endian, and an empty weight text still takes 100.
    for (const auto &c : codes) {
        SCOPED_TRACE(c.weight);
        DeviceParamsInput in = Params();
        in.pulseModeIndex[0] = c.modeIndex;
        in.weightText[0] = QString::fromUtf8(c.weight);
        const Request r = WriteDeviceParams(in, Mc(0x509));
        EXPECT_EQ(r.data[10], c.mode);
        EXPECT_EQ(r.data[12] * 256 + r.data[13], c.weightCode);
    }

    // A field must be selected only when the chosen form sends it. An energy unit index of -1 is
    // refused in the Us 0x306 form but passes in the Mc 0x510 form, which has no energy unit byte.
    ExpectRefused({
        {"no report day", [] { DeviceParamsInput in = Params(); in.reportDayIndex = -1; return WriteDeviceParams(in, Mc(0x509)); }},
        {"no averaging", [] { DeviceParamsInput in = Params(); in.averagingIndex = -1; return WriteDeviceParams(in, Mc(0x509)); }},
        {"no energy unit in the long form", [] { DeviceParamsInput in = Params(); in.energyUnitIndex = -1; return WriteDeviceParams(in, Us(0x306)); }},
    });
    DeviceParamsInput shortForm = Params();
    shortForm.energyUnitIndex = -1;   // not sent, so not needed
    EXPECT_NO_THROW(WriteDeviceParams(shortForm, Mc(0x510)));
}

// Address and line settings come from either the M-Bus or the Modbus window. By firmware, with
// third field 0x12 or 0x16, 0x517 takes everything from M-Bus, 0x518 takes address and baud from
// Modbus, and 0x51A takes all four from Modbus. With LineRule::ByModule, a module that ModuleOf
// names Modbus gives all four from its window and anything else uses the M-Bus one. The Us family
// sets the bits for inputs 3 and 4, so 0x09 becomes 0x99.
TEST(PvyrRequests, InterfaceModuleFromEitherWindow)
{
    ExpectBytes({
        {"M-Bus module", [] { return WriteExtInterface(Interface(), Mc(0x901)); },
         "2B 05 BD 21 81 00 09 07 08 FF 03 02"},
        {"Us family adds inputs 3 and 4", [] { return WriteExtInterface(Interface(), Us(0x100)); },
         "2B 05 BD 21 81 00 99 07 08 FF 03 02"},
        {"Modbus module 0x517: all from the M-Bus window",
         [] { return WriteExtInterface(Interface(), {FamilyMc, 0x517, 0x12}); },
         "2B 05 BD 21 81 00 09 07 08 FF 03 02"},
        {"Modbus module 0x518: address and baud from its own window",
         [] { return WriteExtInterface(Interface(), {FamilyMc, 0x518, 0x12}); },
         "2B 11 02 21 81 00 09 07 08 FF 03 02"},
        {"Modbus module 0x51A: all four from its own window",
         [] { return WriteExtInterface(Interface(), {FamilyMc, 0x51A, 0x16}); },
         "2B 11 02 21 81 00 09 07 08 FF 02 01"},
        {"no baud or parity chosen: 2400 Bd, no parity",
         [] {
             // An unselected baud and parity fall back to 2400 Bd and no parity instead of being
             // refused, turning BD into BB and 03 into 00.
             ExtInterfaceInput in = Interface();
             in.mbus.baudIndex = -1;
             in.mbus.parityIndex = -1;
             return WriteExtInterface(in, {FamilyMc, 0x901, 0x11});
         },
         "2B 05 BB 21 81 00 09 07 08 FF 00 02"},
        // The direct write of newer meters: the module the family's codes name gives all four.
        {"direct, family 0 Modbus module",
         [] { return WriteExtInterface(Interface(), {FamilyMc, 0x903, 0x16}, LineRule::ByModule); },
         "2B 11 02 21 81 00 09 07 08 FF 02 01"},
        {"direct, family 0 code 0x2E: no module of its family, the M-Bus window",
         [] { return WriteExtInterface(Interface(), {FamilyMc, 0x903, 0x2E}, LineRule::ByModule); },
         "2B 05 BD 21 81 00 09 07 08 FF 03 02"},
        {"direct, family 1 code 0x30 is a Modbus module",
         [] { return WriteExtInterface(Interface(), {FamilyUs, 0x111, 0x30}, LineRule::ByModule); },
         "2B 11 02 21 81 00 99 07 08 FF 02 01"},
        {"direct, family 1 M-Bus module 0x2C",
         [] { return WriteExtInterface(Interface(), {FamilyUs, 0x111, 0x2C}, LineRule::ByModule); },
         "2B 05 BD 21 81 00 99 07 08 FF 03 02"},
    });
    // Stop bits have no fallback, and a baud index of 4 is refused. The Modbus baud is required
    // only when its window is used, as on firmware 0x518.
    ExpectRefused({
        {"no stop bits", [] { ExtInterfaceInput in = Interface(); in.mbus.stopBitsIndex = -1; return WriteExtInterface(in, Mc(0x901)); }},
        {"baud beyond the list", [] { ExtInterfaceInput in = Interface(); in.mbus.baudIndex = 4; return WriteExtInterface(in, Mc(0x901)); }},
        {"no Modbus baud", [] { ExtInterfaceInput in = Interface(); in.modbus.baudIndex = -1; return WriteExtInterface(in, {FamilyMc, 0x518, 0x10}); }},
    });
}

// One code can name different modules in each family: 0x2A and 0x30 are None for Mc but M-Bus and
// Modbus for Us. An unknown family has no module.
TEST(PvyrRequests, ModuleByFamilyAndCode)
{
    const struct {
        qint32 family, code;
        Module module;
    } cases[] = {
        {FamilyMc, 0x02, Module::MBus},   {FamilyMc, 0x0E, Module::MBus},     {FamilyMc, 0x10, Module::Modbus},
        {FamilyMc, 0x16, Module::Modbus}, {FamilyMc, 0x2A, Module::None},     {FamilyMc, 0x30, Module::None},
        {FamilyMc, 0x00, Module::None},   {FamilyMc, 0x11, Module::None},     {FamilyUs, 0x2A, Module::MBus},
        {FamilyUs, 0x2C, Module::MBus},   {FamilyUs, 0x2E, Module::Modbus},   {FamilyUs, 0x30, Module::Modbus},
        {FamilyUs, 0x12, Module::Modbus}, {FamilyUs, 0xC8, Module::None},     {FamilyUnknown, 0x16, Module::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ModuleOf(c.family, c.code), c.module) << c.family << " " << std::hex << c.code;
}

TEST(PvyrRequests, PulseDevicesRecords)
{
    // The Mc family sends two 16-byte records after 0x3C. Each holds the serial digits as nibbles,
    // three maker letters at five bits each (ZQK is 0x6A2B), the medium code (index 1 as 06, 2 as
    // 07), a zero byte, the value in thousandths as four bytes and four zero bytes.
    const Request mc = WritePulseDevices(Devices(), Mc(0x901));
    EXPECT_EQ(Hex(mc), "3C"
                       " 00 00 01 23 04 43 06 00 00 00 30 39 00 00 00 00"
                       " 12 34 56 78 6A 2B 07 00 00 00 00 01 00 00 00 00");
    // The Us family sends all four records, 64 bytes, and skipping 33 tokens leaves the last two.
    // Medium index 0 goes out as 0x16 and index 5 as 07.
    const Request us = WritePulseDevices(Devices(), Us(0x100));
    ASSERT_EQ(us.data.size(), 64u);
    EXPECT_EQ(Hex(us).substr(3 * 33), "87 65 43 21 04 21 16 00 00 00 03 E9 00 00 00 00"
                                      " 00 00 00 01 6B 5A 07 00 3B 9A C6 18 00 00 00 00");

    const struct {
        const char *in, *out;
    } serials[] = {{"123", "00000123"}, {"1234567890", "12345678"}, {"", "00000000"}, {"12345678", "12345678"}};
    // SerialText8 pads with leading zeros to eight digits and keeps the first eight digits of
    // longer text.
    for (const auto &s : serials)
        EXPECT_EQ(SerialText8(s.in), s.out);

    // with changes only device 2's serial and maker and returns a builder, so the same texts serve
    // the refused cases and the byte checks alike.
    const auto with = [](const char *serial, const char *maker) {
        return [=] {
            auto d = Devices();
            d[1].serial = serial;
            d[1].maker = QString::fromUtf8(maker);
            return WritePulseDevices(d, Mc(0x901));
        };
    };
    ExpectRefused({
        {"letter in the serial", with("12a45678", "ABC")},
        {"blank in the serial", with("1 345678", "ABC")},
        {"sign in the serial", with("+1234567", "ABC")},
        {"padding between letters", with("1", "A@C")},
        {"Cyrillic letter", with("1", "AБC")},
        {"digit", with("1", "A1C")},
        {"blank", with("1", " AB")},
    });
    // Short names are padded with "@" (code 0), small letters go out as capitals, "---" is 0.
    const struct {
        const char *maker, *code;
    } makers[] = {{"AB", "00 22"}, {"", "00 00"}, {"abc", "04 43"}, {"ABCD", "04 43"}, {"---", "00 00"},
                  {"@@Z", "00 1A"}};
    // Token 21 is device 2's maker, after the command, device 1's sixteen bytes and four serial
    // bytes, so 3 × 21 characters skip them. A fourth letter is dropped.
    for (const auto &m : makers)
        EXPECT_EQ(Hex(with("12345", m.maker)()).substr(3 * 21, 5), m.code) << m.maker;
    // Tokens 17 to 20 are device 2's serial, cut from ten digits to eight.
    EXPECT_EQ(Hex(with("1234567890", "ABC")()).substr(3 * 17, 11), "12 34 56 78");
    // Devices 3 and 4 are not sent to the Mc family, so their texts are not read.
    auto d = Devices();
    d[3].maker = "1AB";
    EXPECT_NO_THROW(WritePulseDevices(d, Mc(0x901)));
    // Us(0x901) sends all four records, so device 4's maker is checked and refused.
    EXPECT_THROW(WritePulseDevices(d, Us(0x901)), tk::EConvertError);
}

// Command 0x33 carries a log mask. Mc below 0x1102 and an unknown family always send 03. Newer
// meters add one bit per log to 03: day 0x40, hour 0x80, month 0x20, year 0x10, events 0x08, radio
// packets 0x04. All logs send FF, and every request waits 2000 ms.
TEST(PvyrRequests, ClearLogsNamesTheLogOnNewerMeters)
{
    const struct {
        qint32 log;
        Meter meter;
        const char *bytes;
    } cases[] = {{LogDay, Mc(0x1101), "33 03"},          {LogDay, Mc(0x1102), "33 43"},
                 {LogHour, Us(0x100), "33 83"},          {LogMonth, Us(0x100), "33 23"},
                 {LogYear, Us(0x100), "33 13"},          {LogEvents, Us(0x100), "33 0B"},
                 {LogRadioPackets, Us(0x100), "33 07"},  {LogAll, Us(0x100), "33 FF"},
                 {LogAll, {FamilyUnknown, 0x2000, 0}, "33 03"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const Request r = ClearLogs(c.log, c.meter);
        EXPECT_EQ(Hex(r), c.bytes);
        EXPECT_EQ(r.timeoutMs, 2000);
    }
}

// The data protocol's last field goes out as two big-endian bytes, so 1440 becomes 05 A0. Radio
// bytes come from tables by index, and the stack sends its two periods as four big-endian bytes
// each, 43200 as 00 00 A8 C0.
TEST(PvyrRequests, RadioModuleWrites)
{
    ExpectBytes({
        {"NB-Fi data protocol",
         [] { return WriteNBFiDataProtocol({true, true, true, true, true, true, true, true, true, true, true, 1440}); },
         "34 87 BF 05 A0"},
        {"NB-Fi data protocol, nothing ticked",
         [] { return WriteNBFiDataProtocol({false, false, true, false, false, false, true, false, true, false, false, 3}); },
         "34 02 0A 00 03"},
        {"NB-Fi radio", [] { return WriteNBFiRadio(Radio()); }, "38 14 03 05 0F 01"},
        {"NB-Fi radio, last channels",
         [] { return WriteNBFiRadio({13, 4, 0, 1, 15}); }, "38 21 0A 00 01 0F"},
        {"NB-Fi radio, carrier",
         [] { return WriteNBFiRadio({14, 11, 20, 1, 15}); }, "38 32 11 14 01 0F"},
        {"NB-Fi stack", [] { return WriteNBFiStack(Stack()); },
         "39 02 01 10 02 08 FF 00 00 A8 C0 00 27 8D 00"},
        {"LoRaWAN parameters", [] { return WriteLoRaWANParams(LoRaParams()); },
         "32 00 01 01 63 07 05 01 05 03 06 01 00 02"},
        {"LoRaWAN, three minutes in the factory edition",
         [] { auto in = LoRaParams(); in.minutePeriods = true; in.sendPeriodIndex = 6; return WriteLoRaWANParams(in); },
         "32 00 01 01 63 07 05 01 05 03 12 01 00 02"},
    });
    // Acknowledgement index 0 sends 0, and index n from 1 to 6 sends 2 to the power n-1, at data
    // byte 2.
    const struct {
        int ack, code;
    } acks[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 32}};
    for (const auto &a : acks) {
        NBFiStackInput in = Stack();
        in.ackIndex = a.ack;
        EXPECT_EQ(WriteNBFiStack(in).data[2], a.code);
    }
    // Uplink indices run only to 14, downlink to 11 and acknowledgement to 6. A minute period
    // index is refused unless minutePeriods is set, and with it set index 6 sends 0x12.
    ExpectRefused({
        {"uplink beyond the table", [] { auto in = Radio(); in.uplinkIndex = 15; return WriteNBFiRadio(in); }},
        {"no uplink", [] { auto in = Radio(); in.uplinkIndex = -1; return WriteNBFiRadio(in); }},
        {"downlink beyond the table", [] { auto in = Radio(); in.downlinkIndex = 12; return WriteNBFiRadio(in); }},
        {"no band", [] { auto in = Radio(); in.bandIndex = -1; return WriteNBFiRadio(in); }},
        {"no mode", [] { auto in = Stack(); in.modeIndex = -1; return WriteNBFiStack(in); }},
        {"no handshake", [] { auto in = Stack(); in.handshakeIndex = -1; return WriteNBFiStack(in); }},
        {"acknowledgement beyond the table", [] { auto in = Stack(); in.ackIndex = 7; return WriteNBFiStack(in); }},
        {"minute period outside the factory edition",
         [] { auto in = LoRaParams(); in.sendPeriodIndex = 4; return WriteLoRaWANParams(in); }},
        {"no LoRaWAN mode", [] { auto in = LoRaParams(); in.modeIndex = -1; return WriteLoRaWANParams(in); }},
        {"no packet format", [] { auto in = LoRaParams(); in.packetFormatIndex = -1; return WriteLoRaWANParams(in); }},
    });
}

// Each identifier must have exactly its count of hex digits, in either case, with no blank or
// sign. The broadcast and modem IDs take six digits, each sent as four bytes with a leading 00,
// and the NB-Fi key takes 64. DevEUI and AppEUI take 16, the AppKey 32 and the device address 8.
// Text after a blank, an asterisk and a further blank is ignored.
TEST(PvyrRequests, IdentifierWritesTakeHexadecimalDigitsOfEitherCase)
{
    const QString key = "00112233445566778899AABBCCDDEEFF0123456789abcdefFEDCBA9876543210";
    const QString appKey = "00CF3BA3E3CC6CC2887CA4115725F521";
    ExpectBytes({
        {"NB-Fi identifiers", [&] { return WriteNBFiIds({"FF0000", "0A1b2C", key}); },
         "35 00 FF 00 00 00 0A 1B 2C 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 01 23 45 67 89 AB CD EF FE DC BA 98"
         " 76 54 32 10"},
        {"a list mark after the modem ID", [&] { return WriteNBFiIds({"ff0000", "00ABCD * 12345678", key}); },
         "35 00 FF 00 00 00 00 AB CD 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 01 23 45 67 89 AB CD EF FE DC BA 98"
         " 76 54 32 10"},
        {"LoRaWAN identifiers", [&] { return WriteLoRaWANIds({"0011223344556677", "0AAA97D9567FA8AB", appKey, "deadbeef"}); },
         "31 00 11 22 33 44 55 66 77 0A 1B 2C 3D 4F 01 00 01 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F DE AD BE EF"},
        {"a list mark after the DevEUI",
         [&] { return WriteLoRaWANIds({"0011223344556677 * 1", "0AAA97D9567FA8AB", appKey, "DEADBEEF"}); },
         "31 00 11 22 33 44 55 66 77 0A 1B 2C 3D 4F 01 00 01 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F DE AD BE EF"},
    });
    // Short or foreign texts have no bytes: the write is refused, naming the field.
    ExpectRefused({
        {"short broadcast ID", [&] { return WriteNBFiIds({"ABC", "0A1B2C", key}); }},
        {"long broadcast ID", [&] { return WriteNBFiIds({"FF00000", "0A1B2C", key}); }},
        {"empty modem ID", [&] { return WriteNBFiIds({"FF0000", "", key}); }},
        {"modem ID not hexadecimal", [&] { return WriteNBFiIds({"FF0000", "G5x123", key}); }},
        {"short key", [&] { return WriteNBFiIds({"FF0000", "0A1B2C", key.left(63)}); }},
        {"key with a blank", [&] { return WriteNBFiIds({"FF0000", "0A1B2C", " " + key.mid(1)}); }},
        {"short DevEUI", [&] { return WriteLoRaWANIds({"001122334455667", "0AAA97D9567FA8AB", appKey, "DEADBEEF"}); }},
        {"AppEUI with a sign", [&] { return WriteLoRaWANIds({"0011223344556677", "+A1B2C3D4F010001", appKey, "DEADBEEF"}); }},
        {"empty AppKey", [&] { return WriteLoRaWANIds({"0011223344556677", "0AAA97D9567FA8AB", "", "DEADBEEF"}); }},
        {"long device address", [&] { return WriteLoRaWANIds({"0011223344556677", "0AAA97D9567FA8AB", appKey, "DEADBEEF0"}); }},
    });
    // The error names the field, so an empty key must mention Key in what().
    try {
        WriteNBFiIds({"FF0000", "0A1B2C", ""});
        ADD_FAILURE() << "an empty key was taken";
    } catch (const tk::EConvertError &e) {
        EXPECT_NE(std::string(e.what()).find("Key"), std::string::npos) << e.what();
    }
}
