// The measured-values answer as texts: every firmware threshold of both families, the
// temperatures and their colour, the state tables, the units, both technology column tables,
// and a short answer that shows nothing of what it does not carry.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "MeasuredValues.h"
#include "Regional.h"

namespace {

// An answer 0x84 whose last data byte is `last`, with the bytes given by answer position.
struct Answer {
    std::vector<quint8> bytes;
    // The vector holds last + 2 bytes, so index last is the final data byte and one checksum place
    // follows; byte 2 gets that full size. Entries beyond last are dropped, which lets the
    // short-answer test pass byte 70 and still leave it out.
    Answer(int last, const std::map<int, quint8> &set = {})
    {
        bytes.assign(std::size_t(last + 2), 0);
        bytes[0] = 0x5A;
        bytes[2] = quint8(last + 2);
        bytes[3] = 0x84;
        for (const auto &[at, v] : set)
            if (at <= last)
                bytes[std::size_t(at)] = v;
    }
    ident::IdentAnswer View() const { return ident::IdentAnswer(bytes.data(), int(bytes.size())); }
};

class Decoded : public testing::Test {
protected:
    void SetUp() override { tk::SetDecimalSeparator(u'.'); }
    void TearDown() override { tk::SetDecimalSeparator(QChar()); }
    // Both reference temperatures are 51.53; the temperature marks tested below are measured
    // against them.
    static factory::MeasuredPanels Panels(const Answer &a, qint32 family, qint32 fw)
    {
        return factory::DecodeMeasuredPanels(a.View(), family, fw, 51.53, 51.53);
    }
};

// Temperatures are two bytes in hundredths. 0x1420 = 5152 reads 51.52, 0x8000 still reads 327.68,
// and 0xFFFE reads -0.02. Against 51.53, the values 51.52 and 51.60 stay unmarked while 51.70 and
// 51.40 are marked.
TEST_F(Decoded, TemperaturesSignedAboveHalfRangeAndMarkedOffTheReference)
{
    const struct {
        quint8 hi, lo;
        const char *text;
        bool marked;
    } cases[] = {
        {0xFF, 0xFE, "-0.02", true}, {0x80, 0x00, "327.68", true}, {0x14, 0x20, "51.52", false},
        {0x14, 0x28, "51.60", false}, {0x14, 0x32, "51.70", true}, {0x14, 0x14, "51.40", true},
    };
    for (const auto &c : cases) {
        // Bytes 18-19 and 20-21 get the same value, so both temperatures match and the difference
        // is 0.00.
        const factory::MeasuredPanels p = Panels(Answer(72, {{18, c.hi}, {19, c.lo}, {20, c.hi}, {21, c.lo}}), 0, 0x1600);
        EXPECT_EQ(p.tIn, c.text);
        EXPECT_EQ(p.tOut, c.text);
        EXPECT_EQ(p.tInMarked, c.marked) << c.text;
        EXPECT_EQ(p.tOutMarked, c.marked) << c.text;
        EXPECT_EQ(p.dT, "0.00");
    }
    // Family 1: 0x1388 = 5000 less 0x0FA0 = 4000 gives a difference of 10.00.
    const factory::MeasuredPanels p = Panels(Answer(72, {{18, 0x13}, {19, 0x88}, {20, 0x0F}, {21, 0xA0}}), 1, 0x300);
    EXPECT_EQ(p.dT, "10.00");
}

// Neighbouring rows pin each boundary. The magnet appears from 0x504, start flags and powers from
// 0x516, and mass from 0x518. Flow and volume use thousandths instead of ten-thousandths from
// 0x800. GJ applies from 0x1600 in family 0 or 0x200 in family 1, with byte 70 = 1 throughout.
TEST_F(Decoded, FirmwareThresholdsOfBothFamilies)
{
    // Power 12345678, energy 87654321, flow 0x3039, volume 1234567, byte 70 GJ.
    const std::map<int, quint8> values{{4, 0x00}, {5, 0xBC}, {6, 0x61}, {7, 0x4E}, {8, 0x05}, {9, 0x39},
                                       {10, 0x7F}, {11, 0xB1}, {12, 0x30}, {13, 0x39}, {14, 0x00}, {15, 0x12},
                                       {16, 0xD6}, {17, 0x87}, {24, 0x02}, {29, 0x01}, {30, 0xA2}, {33, 0x01},
                                       {34, 0x2C}, {35, 0x0F}, {36, 0xA0}, {40, 0x07}, {44, 0x08}, {48, 0x09},
                                       {65, 0x0A}, {69, 0x0B}, {70, 1}};
    const struct {
        qint32 family, fw;
        const char *flow, *volume;
        bool magnet, flags, mass;
        const char *unit;
    } cases[] = {
        {0, 0x503, "1.2345", "123.4567", false, false, false, "Gcal"},
        {0, 0x504, "1.2345", "123.4567", true, false, false, "Gcal"},
        {0, 0x515, "1.2345", "123.4567", true, false, false, "Gcal"},
        {0, 0x516, "1.2345", "123.4567", true, true, false, "Gcal"},
        {0, 0x517, "1.2345", "123.4567", true, true, false, "Gcal"},
        {0, 0x518, "1.2345", "123.4567", true, true, true, "Gcal"},
        {0, 0x799, "1.2345", "123.4567", true, true, true, "Gcal"},
        {0, 0x800, "12.345", "1234.567", true, true, true, "Gcal"},
        {0, 0x1599, "12.345", "1234.567", true, true, true, "Gcal"},
        {0, 0x1600, "12.345", "1234.567", true, true, true, "GJ"},
        {1, 0x199, "12.345", "1234.567", true, true, true, "Gcal"},
        {1, 0x200, "12.345", "1234.567", true, true, true, "GJ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << std::hex << c.fw);
        const factory::MeasuredPanels p = Panels(Answer(72, values), c.family, c.fw);
        EXPECT_EQ(p.power, "1234.5678");
        EXPECT_EQ(p.energy, "8765.4321");
        // Flow 0x3039 = 12345 reads 1.2345 or 12.345, and volume 0x0012D687 = 1234567 reads
        // 123.4567 or 1234.567, on either side of 0x800.
        EXPECT_EQ(p.flow, c.flow);
        EXPECT_EQ(p.volume, c.volume);
        EXPECT_EQ(p.magnetShown, c.magnet);
        EXPECT_EQ(p.flagsShown, c.flags);
        EXPECT_EQ(p.massShown, c.mass);
        EXPECT_EQ(p.units.energy, c.unit);
        // Pulse channels 3 and 4 appear only in family 1.
        EXPECT_EQ(p.pulses34Shown, c.family == 1);
        if (c.magnet) {
            // Byte 24 = 2 reads Было, which is marked.
            EXPECT_EQ(p.magnet, "Было");
            EXPECT_TRUE(p.magnetMarked);
        }
        if (c.flags) {
            // Bytes 29-30 give 01A2 and the zero bytes after them 0000; 0x012C = 300 and 0x0FA0 =
            // 4000 give the two powers.
            EXPECT_EQ(p.startFlags, "01A2 / 0000");
            EXPECT_EQ(p.tPower, "300 / 4000");
        }
        if (c.mass) {
            // Bytes 40, 44 and 48 hold 7, 8 and 9 in their last byte, shown in thousandths; family
            // 1 adds 10 and 11 at 65 and 69.
            EXPECT_EQ(p.mass, "0.007");
            EXPECT_EQ(p.pulses1, "0.008");
            EXPECT_EQ(p.pulses2, "0.009");
        }
        if (c.family == 1) {
            EXPECT_EQ(p.pulses3, "0.010");
            EXPECT_EQ(p.pulses4, "0.011");
        }
    }
    // Byte 70 chooses the units: 2 gives MW*h and kW, 3 an energy column in Гкал, and 1 one in
    // ГДж.
    const factory::MeasuredPanels mw = Panels(Answer(72, {{70, 2}}), 0, 0x1600);
    EXPECT_EQ(mw.units.energy, "MW*h");
    EXPECT_EQ(mw.units.power, "kW");
    EXPECT_EQ(mw.units.current, "Q, МВт*ч");
    EXPECT_EQ(Panels(Answer(72, {{70, 3}}), 0, 0x1600).units.current, "Q, Гкал");
    EXPECT_EQ(Panels(Answer(72, {{70, 1}}), 0, 0x1600).units.current, "Q, ГДж");
}

TEST_F(Decoded, StateTablesByNibble)
{
    const char *sensor[] = {"Ok", "Мин", "Макс", "Обр (I)", "Обр (U)", "КЗ", "Ok", "Ok", "Ok"};
    const char *difference[] = {"Ok", "Отр (< 0)", "Мин (< 3)", "Макс (> 145)", "Ошб", "< -5 C", "< 0,5 C", "Ok", "Ok"};
    const char *flowMc[] = {"Ok", "Мин", "Макс", "Рев", "Стоп", "Oбp", "Ok", "Ok", "Ok"};
    const char *flowUs[] = {"Ok", "Мин", "Макс", "Рев", "Стоп", "Oбp", "КЗ", "Air", "Ok"};
    const char *magnet[] = {"Нет", "Есть", "Было", "Есть", "Нет", "Нет", "Нет", "Нет", "Нет"};
    for (int n = 0; n < 9; ++n) {
        // Index 8 stands for nibble 15, a code outside every table: codes 6, 7 and 15 fall back to
        // Ok, and the magnet falls back to Нет.
        const int nibble = n == 8 ? 15 : n;
        // Bytes 22 and 23 get n in both nibbles and byte 24 gets n, so every state reads the same
        // code whichever nibble it comes from.
        const factory::MeasuredPanels p =
            Panels(Answer(72, {{22, quint8(nibble << 4 | nibble)}, {23, quint8(nibble << 4 | nibble)}, {24, quint8(nibble)}}), 0, 0x600);
        EXPECT_EQ(p.tInState, sensor[n]);
        EXPECT_EQ(p.tOutState, sensor[n]);
        EXPECT_EQ(p.dTState, difference[n]);
        EXPECT_EQ(p.flowState, flowMc[n]);
        EXPECT_EQ(p.magnet, magnet[n]);
        // The magnet is marked for every code except 1 and 3, the two that read Есть.
        EXPECT_EQ(p.magnetMarked, nibble != 1 && nibble != 3) << nibble;
        // The Us flow table differs from the Mc one only at 6 (КЗ) and 7 (Air).
        EXPECT_EQ(factory::FlowStateText(nibble, 1), flowUs[n]);
    }
    // The reverse-flow text is Latin O and p around a Cyrillic б.
    EXPECT_EQ(factory::FlowStateText(5, 0).toStdU32String(), (std::u32string{U'O', U'\u0431', U'p'}));
}

TEST_F(Decoded, ShortAnswerShowsOnlyWhatItCarries)
{
    // The answer ends at byte 20: the return temperature, states and everything after are absent.
    const factory::MeasuredPanels p = Panels(Answer(20, {{18, 0x14}, {19, 0x20}, {20, 0x14}, {70, 1}}), 1, 0x300);
    EXPECT_EQ(p.tIn, "51.52");
    EXPECT_EQ(p.tOut, std::nullopt);
    EXPECT_EQ(p.dT, std::nullopt);
    EXPECT_EQ(p.tInState, std::nullopt);
    EXPECT_EQ(p.magnet, std::nullopt);
    EXPECT_EQ(p.mass, std::nullopt);
    EXPECT_EQ(p.pulses4, std::nullopt);
    EXPECT_EQ(p.units.energy, "Gcal");   // no byte 70: the default units
    // From an answer of zeros ending at byte 20, column 5 still reads 0.00 while columns 7 and 13
    // are absent.
    const factory::TechRow row = factory::DecodeTechRow(Answer(20).View(), 1, 0x300, false);
    EXPECT_EQ(row.cells[5], "0.00");
    EXPECT_EQ(row.cells[7], std::nullopt);
    EXPECT_EQ(row.cells[13], std::nullopt);
    // A meter that is not identified has no values at all.
    EXPECT_EQ(Panels(Answer(72), 2, 0x300).power, std::nullopt);
}

// Firmware and the last argument together choose columns 6 and 8. 0x1104 with true gives the Pper
// captions, and 0x904 with false gives an empty caption 6 and the VR columns. 0x903 has no caption
// 6 and only NA in cell 12, 0x400 no cell 11, and 0x300 no cell 6.
TEST_F(Decoded, McTechnologyColumnsAroundTheFlowTestThreshold)
{
    const std::map<int, quint8> v{{22, 0x12}, {23, 0x34}, {24, 0x05}, {25, 0x07}, {26, 0x08}, {27, 0x09},
                                  {28, 0x00}, {29, 0xAB}, {30, 0xCD}, {33, 0x01}, {34, 0xF4}, {35, 0x10},
                                  {36, 0x68}, {52, 0x64}, {54, 0x02}, {56, 0x03}, {57, 0x01}, {58, 0x9A},
                                  {59, 0x01}, {60, 0xA4}, {71, 0x00}, {72, 0x2A}};
    const factory::TechRow ticked = factory::DecodeTechRow(Answer(72, v).View(), 0, 0x1104, true);
    EXPECT_EQ(ticked.cells[6], "0.100");
    EXPECT_EQ(ticked.cells[8], "2 / 3 / 8 / 9 / 7");
    EXPECT_EQ(ticked.caption6, "Pper, ms");
    EXPECT_EQ(ticked.caption8, "P/Per/In/PpS/RevCnt");
    EXPECT_EQ(ticked.cells[9], "54123h");
    EXPECT_EQ(ticked.cells[10], "ABCDh");
    EXPECT_EQ(ticked.cells[11], "50.0");
    EXPECT_EQ(ticked.cells[12], "NA / 4.10 / NA -- 42");   // 4200: above 41 V
    const factory::TechRow clear = factory::DecodeTechRow(Answer(72, v).View(), 0, 0x904, false);
    EXPECT_EQ(clear.caption6, "");
    EXPECT_EQ(clear.caption8, "VRh / VRc / VRref, code");
    EXPECT_EQ(clear.cells[8], "100 / 131075 / 117967104");
    EXPECT_EQ(clear.cells[6], "18.00");
    EXPECT_EQ(clear.cells[12], "NA / 4.10 / NA");
    const factory::TechRow older = factory::DecodeTechRow(Answer(72, v).View(), 0, 0x903, true);
    EXPECT_EQ(older.caption6, std::nullopt);
    EXPECT_EQ(older.cells[12], "NA");
    // 0x0FA0 = 4000 in bytes 35-36 reads 40.00 on 0x516, where 0x1068 = 4200 above reads NA.
    EXPECT_EQ(factory::DecodeTechRow(Answer(72, {{35, 0x0F}, {36, 0xA0}}).View(), 0, 0x516, false).cells[12], "40.00");
    // At 0x400, cells 9 and 10 read 4123h and 00ABh where 0x1104 read 54123h and ABCDh.
    const factory::TechRow old = factory::DecodeTechRow(Answer(72, v).View(), 0, 0x400, false);
    EXPECT_EQ(old.cells[6], "12.87");   // 0x0507 / 100
    EXPECT_EQ(old.cells[9], "4123h");
    EXPECT_EQ(old.cells[10], "00ABh");
    EXPECT_EQ(old.cells[11], std::nullopt);
    EXPECT_EQ(factory::DecodeTechRow(Answer(72, v).View(), 0, 0x300, false).cells[6], std::nullopt);
}

// Bytes 50-52 are read as 24 bits in millionths. 0x0F4240 = 1000000 gives 1.000000, 0x800000 gives
// -8.388607 and 0xFFFFFF gives 0.000000, as a ones' complement reading would.
TEST_F(Decoded, UsTechnologyColumns)
{
    const struct {
        quint8 b50, b51, b52;
        const char *text;
    } cases[] = {{0xFF, 0xFF, 0xFF, "0.000000"}, {0x80, 0x00, 0x00, "-8.388607"}, {0x0F, 0x42, 0x40, "1.000000"}};
    for (const auto &c : cases) {
        const std::map<int, quint8> v{{50, c.b50}, {51, c.b51}, {52, c.b52}, {33, 0x01}, {34, 0xF4}, {35, 0x0F},
                                      {36, 0xA0}, {57, 0x01}, {58, 0x2C}, {59, 7}, {60, 8}, {61, 9}, {44, 5},
                                      {48, 6}, {63, 1}, {65, 2}, {67, 3}, {69, 4}, {70, 2}};
        const factory::TechRow r = factory::DecodeTechRow(Answer(70, v).View(), 1, 0x300, false);
        EXPECT_EQ(r.cells[6], c.text);
        // Cell 8 takes bytes 63, 65, 67 and 69, and cells 9 and 10 take bytes 44 and 48.
        EXPECT_EQ(r.cells[8], "1 / 2 / 3 / 4");
        EXPECT_EQ(r.cells[9], "5");
        EXPECT_EQ(r.cells[10], "6");
        EXPECT_EQ(r.cells[11], "50.0");
        // Cell 12 shows 0x0FA0 = 4000 as 40.00 and 0x012C = 300 as 3.00 next to byte 60. Cell 13
        // gives 500 and 4000 unscaled, followed by bytes 59 to 61.
        EXPECT_EQ(r.cells[12], "40.00/3.00/8");
        EXPECT_EQ(r.cells[13], "500 / 4000 / 7 / 8 / 9");
        // Byte 70 = 2 gives the MW*h and kW captions of the two unit columns.
        EXPECT_EQ(r.units.column1, "Q, MW*h");
        EXPECT_EQ(r.units.column2, "Q, kW");
    }
}

} // namespace
