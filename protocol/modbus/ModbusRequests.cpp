/*
 * Builds Modbus register requests and frames them. RegisterRequest turns into a read or write
 * body, and Frame and FrameBySerial put the address or serial head in front and append the CRC.
 * The Write functions lay out meter settings as register lists whose start and layout depend on
 * the firmware version.
 */
#include "ModbusRequests.h"

#include <QDate>

#include "Convert.h"
#include "PvyrFrame.h"

namespace mb {

namespace {

// High byte first; only the low 16 bits of v are written.
void Put16(Bytes &out, qint64 v)
{
    out.push_back(std::uint8_t((v >> 8) & 0xFF));
    out.push_back(std::uint8_t(v & 0xFF));
}

// For example, 0x12345 becomes 0x2345.
quint16 Reg(qint64 v) { return quint16(v & 0xFFFF); }

using pvyr::Coded;
using pvyr::Selected;

int PulseModeCode(int index)
{
    // The codes of the pulse mode list, in list order.
    constexpr int codes[] = {0, 1, 5, 9, 2};
    return Coded(index, codes);
}

Bytes WithCrc(Bytes f)
{
    // Appending the CRC low byte first makes the CRC over the whole frame 0, which is what
    // CheckAnswer tests.
    const quint16 crc = pvyr::Crc16Modbus(f);
    f.push_back(std::uint8_t(crc & 0xFF));
    f.push_back(std::uint8_t(crc >> 8));
    return f;
}

} // namespace

Bytes RegisterRequest::Body() const
{
    Bytes b;
    Put16(b, first);
    Put16(b, count);
    if (write) {
        // The byte count follows values, while count is the field the caller set; WriteRegisters
        // keeps the two equal.
        b.push_back(std::uint8_t(2 * values.size()));
        for (quint16 v : values)
            Put16(b, v);
    }
    return b;
}

RegisterRequest ReadRegisters(quint16 first, quint16 count) { return {false, first, count, {}}; }

RegisterRequest WriteRegisters(quint16 first, std::vector<quint16> values)
{
    const auto count = quint16(values.size());
    return {true, first, count, std::move(values)};
}

Bytes Frame(quint8 address, quint8 function, const Bytes &body)
{
    Bytes f{address, function};
    f.insert(f.end(), body.begin(), body.end());
    return WithCrc(std::move(f));
}

Bytes FrameBySerial(const std::array<quint8, 4> &serial, quint8 function, const Bytes &body)
{
    // Answers by serial number are read with the same eight-byte head, and Judge takes their
    // fields from byte 8 on.
    Bytes f{0xFD, function, serial[0], serial[1], serial[2], serial[3], 0x00, 0x00};
    f.insert(f.end(), body.begin(), body.end());
    return WithCrc(std::move(f));
}

Bytes WriteRegisterBody(quint16 reg, quint16 value)
{
    return {quint8(reg >> 8), quint8(reg), quint8(value >> 8), quint8(value)};
}

std::optional<std::array<quint8, 4>> SerialBytes(const QString &text)
{
    if (text.size() != 8)
        return std::nullopt;
    std::array<quint8, 8> digits{};
    for (int i = 0; i < 8; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            digits[i] = quint8(c - u'0');
        else if (c >= u'A' && c <= u'F')
            digits[i] = quint8(c - u'A' + 10);
        else if (c >= u'a' && c <= u'f')
            digits[i] = quint8(c - u'a' + 10);
        else
            return std::nullopt;
    }
    auto pair = [&](int i) { return quint8(digits[i] << 4 | digits[i + 1]); };
    // For "12345678" the bytes are 56 78 12 34.
    return std::array<quint8, 4>{pair(4), pair(6), pair(0), pair(2)};
}

RegisterRequest Session(quint16 mode, const QString &password)
{
    // The password text becomes a number and keeps only its low 16 bits.
    return WriteRegisters(0x2000, {Reg(tk::StrToInt(password)), mode});
}

RegisterRequest WriteClockSeconds(quint32 seconds)
{
    // Low word first: 0x00012345 gives 0x2345, then 0x0001.
    return WriteRegisters(0x1000, {Reg(seconds), Reg(seconds >> 16)});
}

RegisterRequest WriteClockFields(const pvyr::ClockInput &in, qint32 fwVersion)
{
    constexpr int weekdays[] = {1, 2, 3, 4, 5, 6, 7};
    // Hour, minute and second come from characters 0, 3 and 6 of the time text; weekday index 0..6
    // becomes code 1..7.
    return WriteRegisters(fwVersion > 0x519 ? 0x0210 : 0x0200,
                          {Reg(tk::StrToInt(in.time.mid(0, 2))), Reg(tk::StrToInt(in.time.mid(3, 2))),
                           Reg(tk::StrToInt(in.time.mid(6, 2))), Reg(tk::StrToInt(in.date.mid(0, 2))),
                           Reg(tk::StrToInt(in.date.mid(3, 2))), Reg(tk::StrToInt(in.date.mid(6, 4))),
                           Reg(Coded(in.weekdayIndex, weekdays)), Reg(in.autoSummerTime ? 1 : 0)});
}

RegisterRequest WriteClockDirect(const pvyr::ClockInput &in, int reportDayIndex)
{
    // 0x799 is above 0x519, so the fields start at 0x0210. The report day goes in before the last
    // value, the summer-time switch, which gives nine registers at the offsets ClockBlockOptions
    // reads.
    RegisterRequest r = WriteClockFields(in, 0x799);
    r.values.insert(r.values.end() - 1, Reg(Selected(reportDayIndex)));
    r.count = quint16(r.values.size());
    return r;
}

pvyr::ClockInput WithTypedWeekday(const pvyr::ClockInput &typed)
{
    pvyr::ClockInput in = typed;
    const QDate date(tk::StrToInt(typed.date.mid(6, 4)), tk::StrToInt(typed.date.mid(3, 2)),
                     tk::StrToInt(typed.date.mid(0, 2)));
    // The write refuses no date itself.
    if (date.isValid())
        in.weekdayIndex = date.dayOfWeek() - 1;
    return in;
}

RegisterRequest WriteDeviceParams(const pvyr::DeviceParamsInput &in, qint32 fwVersion)
{
    const bool older = fwVersion <= 0x519;
    // Firmware up to 0x519 takes whole degrees and later firmware takes hundredths, so 90 is sent
    // as 9000.
    auto degrees = [older](int t) { return Reg(older ? t : t * 100); };
    const quint16 position = in.devTypeIndex == 1 ? 12 : 4;
    const quint16 mode1 = Reg(PulseModeCode(in.pulseModeIndex[0]));
    const quint16 mode2 = Reg(PulseModeCode(in.pulseModeIndex[1]));
    const quint16 weight1 = Reg(pvyr::WeightCode12(in.weightText[0]));
    const quint16 weight2 = Reg(pvyr::WeightCode12(in.weightText[1]));
    std::vector<quint16> v{Reg(pvyr::Thousandths(in.flowMin)), Reg(pvyr::Thousandths(in.flowMax)), degrees(in.tInMin),
                           degrees(in.tInMax), degrees(in.tOutMin), degrees(in.tOutMax)};
    // Above 0x799 the report day is left out, giving 6 + 6 = 12 registers. The other two layouts
    // carry 6 + 7 = 13 and differ in where position and the mode and weight pairs go.
    if (fwVersion > 0x799) {
        v.insert(v.end(), {Reg(Selected(in.averagingIndex)), position, mode1, weight1, mode2, weight2});
    } else if (older) {
        v.insert(v.end(), {Reg(Selected(in.reportDayIndex)), Reg(Selected(in.averagingIndex)), mode1, mode2,
                           weight1, weight2, position});
    } else {
        v.insert(v.end(), {Reg(Selected(in.reportDayIndex)), Reg(Selected(in.averagingIndex)), position, mode1,
                           weight1, mode2, weight2});
    }
    return WriteRegisters(0x0100, std::move(v));
}

namespace {

// Register 0x0302: the parity code high, the stop bits low.
quint16 LineFormat(const pvyr::ModuleLine &line)
{
    constexpr int parity[] = {0, 3, 2};
    constexpr int stopBits[] = {1, 2};
    // Parity index 1 with stop bits index 0 gives 3 * 256 + 1 = 0x0301.
    return Reg(Coded(line.parityIndex, parity) * 256 + Coded(line.stopBitsIndex, stopBits));
}

} // namespace

RegisterRequest WriteInterface(const pvyr::ModuleLine &line, qint32 fwVersion)
{
    std::vector<quint16> v{Reg(line.address), Reg(Selected(line.baudIndex))};
    // Firmware up to 0x519 gets the address and baud rate only.
    if (fwVersion > 0x519)
        v.push_back(LineFormat(line));
    return WriteRegisters(0x0300, std::move(v));
}

RegisterRequest WriteInterfaceDirect(const pvyr::ModuleLine &line, bool broadcast)
{
    if (broadcast)
        return WriteRegisters(0x0301, {Reg(Selected(line.baudIndex)), LineFormat(line)});
    return WriteRegisters(0x0300, {Reg(line.address), Reg(Selected(line.baudIndex)), LineFormat(line)});
}

RegisterRequest WriteBusPulseChannel(int channel, const QString &weightText)
{
    // Any text other than the two below, including "10 л", keeps 10.
    quint16 weight = 10;
    if (weightText == u"1 л")
        weight = 1;
    else if (weightText == u"100 л")
        weight = 100;
    // The first register is 2 for either channel, and the second is the weight.
    return WriteRegisters(channel == 2 ? 0x030A : 0x0306, {2, weight});
}

} // namespace mb
