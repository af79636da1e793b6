/*
 * Builds the bytes of step telegrams. StepData turns a step code and the inputs read from the
 * windows into the data from CI on, and LongFrame or ShortFrame wraps that data, or just a C and A
 * field, into a full frame with checksum and stop byte. The helpers in the anonymous namespace
 * append fields to one growing vector: little-endian integers, texts last character first, BCD
 * serials and date-time bytes. Text goes through tk::StrToInt and the maker lookup, which raise
 * EConvertError on bad input before StepData returns.
 */
#include "MBusTelegrams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Convert.h"
#include "Exchange.h"
#include "MakerCode.h"
#include "PvyrRequests.h"

namespace mbus {

namespace {

constexpr quint8 SndUdCI = 0x51;
constexpr quint8 LongStart = 0x68;
constexpr quint8 ShortStart = 0x10;
constexpr quint8 Stop = 0x16;

void Put(Bytes &out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(quint8(b));
}

// A plain text travels last character first.
void PutText(Bytes &out, const char *text)
{
    // "MENU" goes out as U N E M.
    const std::size_t n = std::strlen(text);
    for (std::size_t i = n; i > 0; --i)
        out.push_back(quint8(text[i - 1]));
}

// Little-endian: 0x123456 with count 3 gives 56 34 12; bits above count bytes are dropped.
void PutLE(Bytes &out, qint64 value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(quint8(value >> (8 * i)));
}

// Only the low 16 bits of a password travel.
void PutPassword(Bytes &out, const QString &text) { PutLE(out, tk::StrToInt(text), 2); }

[[noreturn]] void NoItem(int index)
{
    // Raises the same exception type as a failed conversion, with the index in the message: -1
    // gives "List index out of bounds (-1)".
    throw tk::EConvertError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

int Selected(int index)
{
    if (index < 0)
        NoItem(index);
    return index;
}

int PulseModeCode(int index)
{
    // Indices 0 to 4 map to 0, 1, 5, 9 and 2; any other index, including no selection (-1), sends
    // 0.
    constexpr int codes[] = {0, 1, 5, 9, 2};
    return index >= 0 && index < 5 ? codes[index] : 0;
}

int BusWeightCode(const QString &text)
{
    // Only the texts "1 л" and "100 л" are recognised, giving 10 and 1000; every other text gives
    // 100.
    if (text == u"1 л")
        return 10;
    if (text == u"100 л")
        return 1000;
    return 100;
}

// Eight digits as four BCD bytes, the last pair first; each character is a number of its own.
void PutSerial(Bytes &out, const QString &text)
{
    // "12345678" goes out as 0x78 0x56 0x34 0x12.
    for (int pair = 3; pair >= 0; --pair)
        out.push_back(quint8(16 * tk::StrToInt(text.mid(2 * pair, 1)) + tk::StrToInt(text.mid(2 * pair + 1, 1))));
}

void PutMaker(Bytes &out, const QString &text)
{
    // The error message names the text MakerText3 produced, not the input.
    const QString name = meter::MakerText3(text);
    const std::optional<int> code = meter::MakerCode(name);
    if (!code)
        throw tk::EConvertError(QStringLiteral("'%1' is not a valid manufacturer code").arg(name).toStdString());
    PutLE(out, *code, 2);
}

// Index 0 gives 0x16 and index 1 gives 0x06; any other index, -1 included, gives 0x07.
int MediumCode(int index) { return index == 0 ? 0x16 : index == 1 ? 0x06 : 0x07; }

// Litres, rounded: 1.001 m3 is held as 1.00099999... and must not go out as 1000.
void PutLitres(Bytes &out, double cubicMetres) { PutLE(out, std::llround(cubicMetres * 1000.0), 4); }

// The six-byte date and time with the weekday in the hour byte.
void PutDateTime(Bytes &out, const StepInputs &in)
{
    // Fields are cut at the fixed positions of hh:mm:ss and dd.mm.yyyy; yy is the last two digits
    // of the year.
    const int hours = tk::StrToInt(in.time.mid(0, 2));
    const int minutes = tk::StrToInt(in.time.mid(3, 2));
    const int seconds = tk::StrToInt(in.time.mid(6, 2));
    const int day = tk::StrToInt(in.date.mid(0, 2));
    const int month = tk::StrToInt(in.date.mid(3, 2));
    const int yy = tk::StrToInt(in.date.mid(8, 2));
    // No weekday (-1) sends 0 and Monday sends 1. Year bits 0-2 fill the top of the day byte and
    // bits 3-6 the top of the month byte. Monday 14:30:05, day 25, month 12, yy 23 gives 05 1E 2E
    // F9 2C 00.
    const int w = std::max(in.weekdayIndex, -1) + 1;
    Put(out, {seconds & 0x3F, minutes & 0x3F, (hours & 0x1F) + w * 32, (day & 0x1F) + (yy & 0x07) * 32,
              (month & 0x0F) + (yy & 0x78) * 2, 0});
}

// The sub-unit DIFEs of pulse input 1 or 2.
void PutChannel(Bytes &out, int channel)
{
    // Channel 2 is a DIFE without bit 6 followed by one with it, so ParseRecord counts sub-unit 2;
    // channel 1 is the single DIFE 0x40, sub-unit 1.
    if (channel == 2)
        out.push_back(0x80);
    out.push_back(0x40);
}

} // namespace

std::optional<Bytes> StepData(qint32 code, const StepInputs &in)
{
    // Every long step starts with CI 0x51; StepSetBaud replaces the whole data with a single byte.
    Bytes d{SndUdCI};
    // Codes from StepSetDevSerial2 to StepSetDevInitVolume2, plus the second pulse mode and
    // weight, address input 2; k indexes the two-entry arrays of StepInputs.
    const int ch = (code >= StepSetDevSerial2 && code <= StepSetDevInitVolume2) || code == StepSetPulseMode2
                           || code == StepSetPulseWeight2
                       ? 2
                       : 1;
    const int k = ch - 1;
    switch (code) {
    case StepOpenSession:
    case StepCloseSession:
        Put(d, {0x03, 0xFD, 0x13});
        PutPassword(d, in.password);
        d.push_back(code == StepOpenSession ? 0x01 : 0x02);
        break;
    case StepChangePassword:
        Put(d, {0x06, 0xFD, 0x13});
        PutPassword(d, in.currentPassword);
        Put(d, {0x03, 0x03});
        PutPassword(d, in.newPassword);
        break;
    case StepSetBaud:
        // Baud indices 0-3 send 0xBA to 0xBD; no selection or any other index sends 0xBB.
        d = {quint8(in.baudIndex >= 0 && in.baudIndex <= 3 ? 0xBA + in.baudIndex : 0xBB)};
        break;
    case StepSetPrimaryAddress:
        Put(d, {0x01, 0x7A, in.primaryAddress & 0xFF});
        break;
    case StepSetDateTime:
        Put(d, {0x06, 0x6D});
        PutDateTime(d, in);
        break;
    case StepSetMenu:
        Put(d, {0x0D, 0x7C, 0x04});
        PutText(d, "MENU");
        d.push_back(0x06);
        PutText(d, "PrtVYR");
        break;
    case StepSetParamList:
        Put(d, {0x04, 0x7C, 0x02});
        PutText(d, "PL");
        // Only the low 24 bits of the mask go out, little-endian, followed by a zero byte.
        PutLE(d, in.paramMask & 0xFFFFFF, 3);
        d.push_back(0x00);
        break;
    case StepSetClockOptions:
        Put(d, {0x04, 0xFD, 0x72, 0x43, in.autoSummerTime ? 0x80 : 0x00, 0xA0, 0xA3});
        break;
    case StepSetPulseMode1:
    case StepSetPulseMode2:
        d.push_back(0x81);
        PutChannel(d, ch);
        Put(d, {0x7C, 0x02});
        PutText(d, "MD");
        // With busConfig set, mode 2 goes out for either input, and its mode index is ignored.
        d.push_back(quint8(in.busConfig ? 2 : PulseModeCode(in.pulseModeIndex[k])));
        break;
    case StepSetPulseWeight1:
    case StepSetPulseWeight2:
        d.push_back(0x82);
        PutChannel(d, ch);
        Put(d, {0x92, 0x28});
        // With busConfig set, both inputs take the one shared weight text.
        PutLE(d, in.busConfig ? BusWeightCode(in.busWeightText) : pvyr::WeightCode12(in.weightText[k]), 2);
        break;
    case StepSetTInMin:
    case StepSetTInMax:
        Put(d, {0x01, 0xFB, 0xF5, code == StepSetTInMin ? 0x40 : 0x48,
                (code == StepSetTInMin ? in.tInMin : in.tInMax) & 0xFF});
        break;
    case StepSetDevSerial1:
    case StepSetDevSerial2:
        d.push_back(0x8C);
        PutChannel(d, ch);
        d.push_back(0x78);
        PutSerial(d, in.serial[k]);
        break;
    case StepSetDevMaker1:
    case StepSetDevMaker2:
        d.push_back(0x82);
        PutChannel(d, ch);
        Put(d, {0xFD, 0x0A});
        PutMaker(d, in.maker[k]);
        break;
    case StepSetDevMedium1:
    case StepSetDevMedium2:
        d.push_back(0x81);
        PutChannel(d, ch);
        Put(d, {0xFD, 0x09, MediumCode(in.mediumIndex[k])});
        break;
    case StepSetDevInitVolume1:
    case StepSetDevInitVolume2:
        d.push_back(0x84);
        PutChannel(d, ch);
        d.push_back(0x14);
        // A volume of 1.5 m3 goes out as 1500 litres, in four bytes, little-endian.
        PutLitres(d, in.initialVolume[k]);
        break;
    case StepSelectReadoutRHC:
    case StepSelectReadoutRSC:
    case StepSelectReadoutRED:
    case StepSelectReadoutREI:
    case StepSelectReadoutRRC: {
        const char *const names[] = {"RHC", "RSC", "RED", "REI", "RRC"};
        Put(d, {0x08, 0x7C, 0x03});
        // The name is picked by the code's distance from StepSelectReadoutRHC.
        PutText(d, names[code - StepSelectReadoutRHC]);
        break;
    }
    case StepSetPosition:
        // devTypeIndex 1 sends 0x0C; every other index, -1 included, sends 0x04.
        Put(d, {0x01, 0xFD, 0x09, in.devTypeIndex == 1 ? 0x0C : 0x04});
        break;
    case StepSetAveraging:
    case StepSetReportDay:
        // The item index goes as a plain byte, although DIF 0x09 names a BCD field.
        Put(d, {0x09, 0x7C, 0x04});
        PutText(d, code == StepSetAveraging ? "AvrT" : "RpDt");
        // Selected throws when the list has no selection, so no data is returned for that step.
        d.push_back(quint8(Selected(code == StepSetAveraging ? in.averagingIndex : in.reportDayIndex)));
        break;
    default:
        return std::nullopt;   // StepEnd, StepReqUD2 and codes no list holds
    }
    return d;
}

Bytes LongFrame(quint8 c, quint8 a, const Bytes &data)
{
    // Sized once up front: growing a six-byte vector by a range draws a false bounds warning
    // from GCC 12 in release builds.
    Bytes f(6 + data.size());
    f[0] = LongStart;
    // L counts C and A plus the data, and both L bytes carry it.
    f[1] = f[2] = quint8(data.size() + 2);
    f[3] = LongStart;
    f[4] = c;
    f[5] = a;
    std::copy(data.begin(), data.end(), f.begin() + 6);
    quint8 sum = 0;
    // The sum is taken before the checksum and stop byte are appended: C 0x53, A 1 and data {0x51}
    // give L 3 and checksum 0xA5.
    for (std::size_t i = 4; i < f.size(); ++i)
        sum = quint8(sum + f[i]);
    f.push_back(sum);
    f.push_back(Stop);
    return f;
}

// C 0x7B to A 5 gives 10 7B 05 80 16; the checksum wraps modulo 256.
Bytes ShortFrame(quint8 c, quint8 a) { return {ShortStart, c, a, quint8(c + a), Stop}; }

} // namespace mbus
