// The factory window's requests as bytes: identity by firmware and family, the older layout,
// the calibration and coefficient writes, the decimal floating value both ways, the ultrasonic
// record and the bench tests, with the values each refuses.
#include <QByteArray>
#include <gtest/gtest.h>

#include "Convert.h"
#include "Exchange.h"
#include "FactoryRequests.h"
#include "Regional.h"

namespace {

using factory::Bytes;

Bytes Hex(const char *text)
{
    const QByteArray b = QByteArray::fromHex(text);
    return {b.begin(), b.end()};
}

// Sets the decimal separator to a comma for each test using this fixture, and resets it in
// TearDown so the comma does not carry into later tests.
class CommaSeparator : public testing::Test {
protected:
    void SetUp() override { tk::SetDecimalSeparator(u','); }
    void TearDown() override { tk::SetDecimalSeparator(QChar()); }
};

// Gives serial, manufacturer ABC and four board groups of two, two, four and eight digits.
factory::IdentityInput Identity(const char *serial = "12345678")
{
    return {QString::fromLatin1(serial), QStringLiteral("ABC"), 1, 1,
            {QStringLiteral("25"), QStringLiteral("06"), QStringLiteral("0012"), QStringLiteral("12345678")}};
}

// With FamilyMc before 0x504 the serial goes as a binary number (12345678 is 0x00BC614E). From
// 0x504 it goes as its decimal digits, two to a byte. From 0x508, and for FamilyUs, the board
// groups follow in the same digit form.
TEST(IdentityWrite, SerialCodingAndLengthFollowFirmwareAndFamily)
{
    const struct {
        qint32 family, fw;
        const char *data;
    } cases[] = {
        {FamilyMc, 0x503, "00BC614E 0443 0C 20"},
        {FamilyMc, 0x504, "12345678 0443 0C 20"},
        {FamilyMc, 0x507, "12345678 0443 0C 20"},
        {FamilyMc, 0x508, "12345678 0443 0C 20 25 06 0012 12345678"},
        {FamilyUs, 0x100, "12345678 0443 0C 20 25 06 0012 12345678"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fw);
        const pvyr::Request r = factory::IdentityWrite(Identity(), {c.family, c.fw, 0});
        EXPECT_EQ(r.cmd, 0x29);
        EXPECT_EQ(r.data, Hex(c.data));
    }
}

TEST(IdentityWrite, OnlyDecimalDigitsAreSentInEitherForm)
{
    for (qint32 fw : {0x503, 0x508}) {
        for (const char *serial : {"-1234567", "$1234567", "1234567A", "1234 567"}) {
            SCOPED_TRACE(serial);
            EXPECT_THROW(factory::IdentityWrite(Identity(serial), {FamilyMc, fw, 0}), tk::EConvertError);
        }
    }
    // The third board group must have four digits; two digits throw rather than being padded.
    factory::IdentityInput shortGroup = Identity();
    shortGroup.board[2] = QStringLiteral("12");
    EXPECT_THROW(factory::IdentityWrite(shortGroup, {FamilyMc, 0x508, 0}), tk::EConvertError);
}

TEST(IdentityWrite, ManufacturerIsThreeCapitalLetters)
{
    for (const char *text : {"ABC", "ZZZ", "AAA"})
        EXPECT_TRUE(factory::ManufacturerCodeOk(QString::fromLatin1(text))) << text;
    // In ASCII, @ comes just before A and [ just after Z, so these rows test both ends of the
    // letter range.
    for (const char *text : {"", "AB", "ABCD", "abc", "A1C", "AB@", "AB["})
        EXPECT_FALSE(factory::ManufacturerCodeOk(QString::fromLatin1(text))) << text;
}

TEST(OlderLayout, DisplayTestFramesCarryASixteenBitSum)
{
    // The second byte is the frame's length and the last two bytes are its 16-bit sum: 5A+06+22+00
    // makes 0x0082, and each test number adds to it.
    EXPECT_EQ(factory::DisplayTestFrame(0), Hex("5A0622000082"));
    EXPECT_EQ(factory::DisplayTestFrame(1), Hex("5A0622010083"));
    EXPECT_EQ(factory::DisplayTestFrame(5), Hex("5A0622050087"));
    // A sum above one byte keeps its high byte.
    const std::uint8_t data[] = {0xFF, 0xFF};
    // 5A+07+12+FF+FF is 625, which is 0x0271.
    EXPECT_EQ(factory::OlderFrame(0x12, data), Hex("5A0712FFFF0271"));
}

TEST(ServiceCommands, BothCarryTheServiceCode)
{
    for (std::uint8_t cmd : {std::uint8_t(CmdSDP), std::uint8_t(CmdRPS)}) {
        const pvyr::Request r = factory::ServiceCommand(cmd);
        EXPECT_EQ(r.cmd, cmd);
        EXPECT_EQ(r.data, (Bytes{std::uint8_t(FactoryServiceCode >> 8), std::uint8_t(FactoryServiceCode & 0xFF)}));
    }
}

const std::array<QString, 6> KNames{QStringLiteral("Kpor"), QStringLiteral("Kmin"), QStringLiteral("Kper"),
                                    QStringLiteral("Kmid"), QStringLiteral("Knom"), QStringLiteral("Kmax")};

// Each coefficient goes as its value in millionths, signed 32-bit big-endian: 1,0 is 0x000F4240
// and -0,000001 is 0xFFFFFFFF. A point is read as well as the comma, so 0.5 gives 0x0007A120.
// 2147,4837 would be 2147483700, past 0x7FFFFFFF, so its name Kper is returned in refused. Text
// that is no number throws instead.
TEST_F(CommaSeparator, FlowCoefficientsInMillionthsAndTheirLimit)
{
    factory::Built b = factory::FlowCoefficientsWrite(
        {QStringLiteral("1,0"), QStringLiteral("-0,000001"), QStringLiteral("2147,483647"),
         QStringLiteral("-2147,483647"), QStringLiteral("0.5"), QStringLiteral("0")},
        KNames);
    EXPECT_TRUE(b.refused.isEmpty());
    EXPECT_EQ(b.request.data, Hex("000F4240 FFFFFFFF 7FFFFFFF 80000001 0007A120 00000000"));
    b = factory::FlowCoefficientsWrite({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2147,4837"),
                                        QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
                                       KNames);
    EXPECT_EQ(b.refused, "Kper");
    EXPECT_THROW(factory::FlowCoefficientsWrite({QStringLiteral("x"), {}, {}, {}, {}, {}}, KNames), tk::EConvertError);
}

// The first flag sets bit 0 and the second sets bit 1. The temperature write sends its first two
// values in hundredths (-0.5 as 0xFFCE, -50) and its last two in millionths (0.9999 as 999900).
// The resistances go in thousandths (1000.1 as 0x000F42A4, 1000100), followed by a flag byte.
TEST(CalibrationWrites, ByteTables)
{
    EXPECT_EQ(factory::CalibrationModeWrite(true, true).data, Hex("03"));
    EXPECT_EQ(factory::CalibrationModeWrite(false, true).data, Hex("02"));
    EXPECT_EQ(factory::DiffThresholdWrite(150, 9).data, Hex("009609"));
    EXPECT_EQ(factory::TemperatureCalibrationWrite(-0.5, 2.3, 1.0, 0.9999).data,
              Hex("FFCE 00E6 000F4240 000F41DC"));
    EXPECT_EQ(factory::TemperatureCalibrationWrite(-10, 10, 0, 2).data, Hex("FC18 03E8 00000000 001E8480"));
    const pvyr::Request tcc = factory::ResistanceCalibration(1200.0, 1200.0, true);
    EXPECT_EQ(tcc.cmd, 0x37);
    EXPECT_EQ(tcc.data, Hex("00124F80 00124F80 01"));
    EXPECT_EQ(factory::ResistanceCalibration(1000.1, 1299.9, false).data, Hex("000F42A4 0013D5BC 00"));
    // The point number takes one byte and the temperature two bytes in hundredths: 5.0 as 0x01F4
    // (500) and 70.05 as 0x1B5D (7005).
    const pvyr::Request low = factory::CalibrationPoint(1, 5.0);
    EXPECT_EQ(low.data, Hex("0101F4"));
    EXPECT_EQ(low.timeoutMs, 20000);
    EXPECT_EQ(factory::CalibrationPoint(2, 70.05).data, Hex("021B5D"));
}

TEST(CalibrationWrites, ClockOffsetAndCompensationWithinSixteenBits)
{
    // Each value goes as 16 bits, so -1 and 65535 both become FFFF. The range -32768 to 65535 is
    // taken. Outside it, the name of the field out of range is returned, while a fraction throws.
    const QString off = QStringLiteral("RTC Offset"), comp = QStringLiteral("RTC Tcomp");
    factory::Built b = factory::ClockCalibrationWrite(QStringLiteral("-1"), QStringLiteral("65535"), off, comp);
    EXPECT_TRUE(b.refused.isEmpty());
    EXPECT_EQ(b.request.data, Hex("FFFF FFFF"));
    b = factory::ClockCalibrationWrite(QStringLiteral("-32768"), QStringLiteral("0"), off, comp);
    EXPECT_EQ(b.request.data, Hex("8000 0000"));
    EXPECT_EQ(factory::ClockCalibrationWrite(QStringLiteral("-32769"), QStringLiteral("0"), off, comp).refused, off);
    EXPECT_EQ(factory::ClockCalibrationWrite(QStringLiteral("0"), QStringLiteral("65536"), off, comp).refused, comp);
    EXPECT_THROW(factory::ClockCalibrationWrite(QStringLiteral("1,5"), QStringLiteral("0"), off, comp), tk::EConvertError);
}

TEST(DecimalFloat, ReadSignBitAndSevenBitExponent)
{
    // The first three bytes are an unsigned mantissa. In the fourth byte, the top bit makes the
    // value negative and the low seven bits are a signed exponent of ten. For 0x0186A0 with 0xFD:
    // the mantissa is 100000, the sign is set, and 0x7D as seven bits is -3, giving -100. Likewise
    // 0x40 is -64 and 0x3F is 63.
    const struct {
        const char *bytes;
        double value;
    } cases[] = {
        {"0186A0FD", -100}, {"0186A003", 100000000}, {"000001 00", 1}, {"000000 00", 0},
        {"0F4240 40", 1e-58}, {"0F4240 3F", 1e69}, {"000005 FF", -0.5},
    };
    for (const auto &c : cases) {
        const Bytes b = Hex(c.bytes);
        EXPECT_DOUBLE_EQ(factory::DecimalFloatRead(std::span<const std::uint8_t, 4>(b.data(), 4)), c.value) << c.bytes;
    }
}

TEST_F(CommaSeparator, ThermometerCoefficientsWrittenInTheOlderLayout)
{
    // When written, the mantissa is signed 24-bit and the whole fourth byte is a signed exponent.
    // 3.91527e-03 becomes 0x05F967 (391527) with 0xF8 (-8), and -100 becomes 0xF0BDC0 (-1000000)
    // with 0xFC (-4).
    const struct {
        double value;
        const char *bytes;
    } cases[] = {
        {0, "00000000"}, {3.91527e-03, "05F967F8"}, {-6.48051e-07, "F61C8DF4"}, {1.0, "0F4240FA"},
        {100, "0F4240FC"}, {-100, "F0BDC0FC"},
    };
    for (const auto &c : cases) {
        const auto b = factory::DecimalFloatWrite(c.value);
        ASSERT_TRUE(b) << c.value;
        EXPECT_EQ(Bytes(b->begin(), b->end()), Hex(c.bytes)) << c.value;
    }
    // With a mantissa near a million, 1e120 takes an exponent near 114, which fits a signed byte,
    // while 1e200 and 1e-200 would need one outside it.
    EXPECT_FALSE(factory::DecimalFloatWrite(1e200));
    EXPECT_FALSE(factory::DecimalFloatWrite(1e-200));
    EXPECT_TRUE(factory::DecimalFloatWrite(1e120));

    const std::array<QString, 6> names{QStringLiteral("R0 In"), QStringLiteral("A In"), QStringLiteral("B In"),
                                       QStringLiteral("R0 Out"), QStringLiteral("A Out"), QStringLiteral("B Out")};
    factory::Built w = factory::CoefficientsWrite({QStringLiteral("0"), QStringLiteral("3,91527E-03"),
                                                   QStringLiteral("-6,48051E-07"), QStringLiteral("0"),
                                                   QStringLiteral("3,91527E-03"), QStringLiteral("-6,48051E-07")},
                                                  names);
    ASSERT_TRUE(w.refused.isEmpty());
    // The frame is 3 header bytes, six 4-byte values and a 2-byte sum, 29 in all, which matches
    // the length byte 0x1D.
    ASSERT_EQ(w.frame.size(), 29u);
    EXPECT_EQ(Bytes(w.frame.begin(), w.frame.begin() + 3), Hex("5A1D12"));
    EXPECT_EQ(Bytes(w.frame.begin() + 3, w.frame.begin() + 15), Hex("00000000 05F967F8 F61C8DF4"));
    unsigned sum = 0;
    for (int i = 0; i < 27; ++i)
        sum += w.frame[i];
    EXPECT_EQ(w.frame[27] << 8 | w.frame[28], int(sum & 0xFFFF));
    w = factory::CoefficientsWrite({QStringLiteral("1"), QStringLiteral("1E200"), {}, {}, {}, {}}, names);
    EXPECT_EQ(w.refused, "A In");
    // A refused value leaves no frame at all, and refused names the field, A In.
    EXPECT_TRUE(w.frame.empty());
}

TEST_F(CommaSeparator, CoefficientTexts)
{
    // GeneralFloatText drops a zero fraction, pads no exponent and uses the comma. ScientificText
    // keeps six decimals and a signed two-digit exponent.
    EXPECT_EQ(factory::GeneralFloatText(-100), "-100");
    EXPECT_EQ(factory::GeneralFloatText(100000000), "100000000");
    EXPECT_EQ(factory::GeneralFloatText(1.5), "1,5");
    EXPECT_EQ(factory::GeneralFloatText(0), "0");
    EXPECT_EQ(factory::GeneralFloatText(1e-7), "1E-7");
    EXPECT_EQ(factory::ScientificText(3.91527e-03), "3,915270E-03");
    EXPECT_EQ(factory::ScientificText(-100), "-1,000000E+02");
}

TEST(Ultrasonic, RecordBothWays)
{
    // The record's bytes in order are taAmount, anzFake, tPortDir, tStart as a signed byte,
    // firePulses, divFire less one, divHClk, hitsNum, faAmount, the 22 threshold with the offset
    // flags, the 30 threshold over four, its offset over two, and stopHitNum.
    factory::UltrasonicSettings s;
    s.taAmount = 1;
    s.anzFake = 0;
    s.tPortDir = 1;
    s.tStart = -1;
    s.firePulses = 15;
    s.divFire = 1;
    s.divHClk = 3;
    s.hitsNum = 4;
    s.faAmount = 8;
    s.cmpThrs22 = -1;
    s.minus20 = true;
    s.cmpThrs30 = -128;
    s.cmpThrsOffs30 = -2;
    s.stopHitNum = 3;
    auto r = factory::UltrasonicRecord(s);
    // Byte 9 is 0x20 for minus20 plus -1 in its low five bits (0x1F). -128 over four is -32, which
    // is 0xE0, and -2 over two is -1, which is 0xFF.
    EXPECT_EQ(Bytes(r.begin(), r.end()), Hex("01 00 01 FF 0F 00 03 04 08 3F E0 FF 03"));
    const factory::UltrasonicSettings back = factory::ReadUltrasonicRecord(r);
    EXPECT_EQ(back.cmpThrs22, -1);
    EXPECT_TRUE(back.minus20);
    EXPECT_FALSE(back.plus20);
    EXPECT_EQ(back.cmpThrs30, -128);
    EXPECT_EQ(back.cmpThrsOffs30, -2);
    EXPECT_EQ(back.divFire, 1);

    // Both offsets ticked: only +20 mV goes; positive thresholds divide down.
    s.plus20 = true;
    s.cmpThrs22 = 15;
    s.cmpThrs30 = 124;
    s.cmpThrsOffs30 = 126;
    // 15 with plus20 gives 0x40 | 0x0F, 124 / 4 gives 31, and 126 / 2 gives 63.
    r = factory::UltrasonicRecord(s);
    EXPECT_EQ(r[9], 0x4F);
    EXPECT_EQ(r[10], 0x1F);
    EXPECT_EQ(r[11], 0x3F);
    // Read back: 0x50 is plus20 with 0x10, which as five signed bits is -16. 0x03 times four is
    // 12. 0x81 as a signed byte is -127, and times two it is -254. A divFire byte of 0x0F reads as
    // 16.
    const Bytes read = Hex("01 00 01 00 0F 0F 00 04 08 50 03 81 03");
    const factory::UltrasonicSettings got = factory::ReadUltrasonicRecord(std::span<const std::uint8_t, 13>(read.data(), 13));
    EXPECT_EQ(got.divFire, 16);
    EXPECT_TRUE(got.plus20);
    EXPECT_EQ(got.cmpThrs22, -16);
    EXPECT_EQ(got.cmpThrs30, 12);
    EXPECT_EQ(got.cmpThrsOffs30, -254);
}

TEST(BenchTests, EnergyVolumeInLitresRoundedAndFlowTestCodes)
{
    // The value goes times 1000 in 16 bits: 2.0 is 2000 (0x07D0) and 1.001 is 1001 (0x03E9).
    EXPECT_EQ(factory::EnergyTest(2.0).data, Hex("07D0"));
    EXPECT_EQ(factory::EnergyTest(1.001).data, Hex("03E9"));
    EXPECT_EQ(factory::FlowTestCommand(true).data, Hex("11"));
    EXPECT_EQ(factory::FlowTestCommand(false).data, Hex("02"));
}

} // namespace
