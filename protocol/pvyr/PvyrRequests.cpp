/*
 * Turns plain values read from the window into the data bytes of the proprietary requests, which
 * are later framed by BuildFrame. Each builder starts a Request with its command and time-out and
 * appends fields in wire order through Put8, Put16, Put32 and PutHex. Bits packs flags, and
 * Selected, Coded, WeightCode12 and MakerCode turn list choices and texts into codes. The layout
 * can depend on the Meter's family, firmware version and modification code. Any conversion that
 * throws leaves the local Request unfinished and never returned.
 */
#include "PvyrRequests.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "Convert.h"
#include "Exchange.h"
#include "MakerCode.h"
#include "ValueFormat.h"

namespace pvyr {

qint64 Thousandths(double value) { return std::llround(value * 1000.0); }

void NoSuchItem(int index)
{
    // With index -1, the message reads "List index out of bounds (-1)".
    throw tk::EConvertError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

int Selected(int index)
{
    // Only a negative index is rejected; the upper end is not checked here, and Put8 later sends
    // the value's low 8 bits.
    if (index < 0)
        NoSuchItem(index);
    return index;
}

// Texts are compared whole and exactly; a text with a different spacing or separator falls through
// to 100.
int WeightCode12(const QString &text)
{
    if (text == u"0,0001 ед.")
        return 1;
    if (text == u"1 л" || text == u"0,001 ед.")
        return 10;
    if (text == u"10 кг" || text == u"10 л" || text == u"0,01 ед.")
        return 100;
    if (text == u"100 кг" || text == u"100 л" || text == u"0,1 ед.")
        return 1000;
    if (text == u"1 т" || text == u"1 куб.м")
        return 10000;
    return 100;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Negative values keep their two's-complement low byte, so -1 goes out as FF.
void Put8(Bytes &out, qint64 v) { out.push_back(std::uint8_t(v & 0xFF)); }

// High byte first: 0x1234 gives 12 34, and a UTC offset of -60 gives FF C4.
void Put16(Bytes &out, qint64 v)
{
    Put8(out, v >> 8);
    Put8(out, v);
}

// Both halves go through Put16, so 1001 gives 00 00 03 E9.
void Put32(Bytes &out, qint64 v)
{
    Put16(out, v >> 16);
    Put16(out, v);
}

// Pulse weight of channels 3 and 4 (volume only), 100 for any other text.
int WeightCode34(const QString &text)
{
    if (text == u"1 л")
        return 10;
    if (text == u"10 л")
        return 100;
    if (text == u"100 л")
        return 1000;
    if (text == u"1 куб.м")
        return 10000;
    return 100;
}

// Family-0 channel mode by its list item; items beyond the list switch the channel off.
int PulseModeCode(int index)
{
    // Index 0 gives 0 and index 4 gives 2; -1 and any index from 5 up give 0.
    constexpr int codes[] = {0, 1, 5, 9, 2};
    return index >= 0 && index < 5 ? codes[index] : 0;
}

// The manufacturer as it goes out, padded and in capitals; a name without a code raises.
int MakerCode(const QString &text)
{
    const QString name = meter::MakerText3(text);
    const std::optional<int> code = meter::MakerCode(name);
    if (!code)
        throw tk::EConvertError(
            QStringLiteral("'%1' is not a valid manufacturer code").arg(name).toStdString());
    return *code;
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// count bytes of a hexadecimal text, a digit pair each. The text is exactly its digits, or, with
// more allowed, begins with them.
void PutHex(Bytes &out, const QString &text, int count, const char *field, bool more = false)
{
    // Only the first 2*count characters are converted. For count 3, "0A1B2C" gives 0A 1B 2C, and
    // "0A1B2C x" passes only with more.
    const QString digits = text.left(2 * count);
    const bool valid = digits.size() == 2 * count && (more || text.size() == digits.size()) &&
                       std::all_of(digits.begin(), digits.end(), IsHexDigit);
    // The check runs before any byte is appended, so out is left as it was when the text is
    // rejected.
    if (!valid)
        throw tk::EConvertError(QStringLiteral("'%1' is not a valid %2 of %3 hexadecimal digits")
                                    .arg(text, QLatin1String(field))
                                    .arg(2 * count)
                                    .toStdString());
    for (int i = 0; i < count; ++i)
        Put8(out, HexByteToInt(digits.mid(2 * i, 2)));
}

// ORs the bit of each set flag. For example, {true,0x20},{false,0x10},{true,0x01} gives 0x21.
int Bits(std::initializer_list<std::pair<bool, int>> flags)
{
    int sum = 0;
    for (const auto &[set, bit] : flags)
        if (set)
            sum |= bit;
    return sum;
}

} // namespace

std::optional<Request> ReadArchiveBlock(qint32 logKind, qint32 logBlock, const Meter &meter)
{
    // A log kind missing from the switch keeps code 0x10.
    int code = 0x10;
    switch (logKind) {
    case LogHour: code = 0x50; break;
    case LogDay: code = 0x20; break;
    case LogMonth: code = 0x30; break;
    case LogYear: code = 0x60; break;
    case LogEvents: code = 0x40; break;
    case LogRadioPackets: code = 0x70; break;
    default: break;
    }
    Request r{CmdReadArchiveBlock, {std::uint8_t(code)}, AnswerTimeout};
    // The default Meter (family 0 at firmware 0x901) takes the one-byte block number. Family 0
    // above 0x999 and family 1 take two bytes, high first.
    if (meter.family == FamilyMc && meter.fwVersion <= 0x999)
        Put8(r.data, logBlock);
    else if (meter.family == FamilyMc || meter.family == FamilyUs)
        Put16(r.data, logBlock);
    else
        return std::nullopt;
    return r;
}

Request PasswordSession(std::uint8_t mode, const QString &password)
{
    Request r{CmdPasswordSession, {mode}, AnswerTimeout};
    // The password goes out as a 16-bit number, so "1234" gives 04 D2.
    Put16(r.data, tk::StrToInt(password));
    return r;
}

std::optional<Request> ReadChain(qint32 selector)
{
    // The index into this table is the selector. Selectors 6 and 7 both read the external
    // interface, and 14 and above or below 0 give none.
    constexpr std::uint8_t commands[] = {
        CmdReadIdentification, CmdReadDeviceParams, CmdReadPulseDevices, CmdReadClock,
        CmdReadSensorConfig, CmdRMV, CmdReadExtInterface, CmdReadExtInterface,
        CmdReadNBFiDataProtocol, CmdReadNBFiIds, CmdReadNBFiRadio, CmdReadNBFiStack,
        CmdReadLoRaWANIds, CmdReadLoRaWANParams};
    if (selector < 0 || selector >= qint32(std::size(commands)))
        return std::nullopt;
    return Request{commands[selector], {}, AnswerTimeout};
}

Request WriteClock(const ClockInput &in, const std::optional<ClockOptions> &options)
{
    Request r{CmdWriteClock, {}, AnswerTimeout};
    // Hours, minutes and seconds are taken at positions 0, 3 and 6 of "hh:mm:ss".
    Put8(r.data, tk::StrToInt(in.time.mid(0, 2)));
    Put8(r.data, tk::StrToInt(in.time.mid(3, 2)));
    Put8(r.data, tk::StrToInt(in.time.mid(6, 2)));
    Put8(r.data, tk::StrToInt(in.date.mid(0, 2)));
    Put8(r.data, tk::StrToInt(in.date.mid(3, 2)));
    // Position 8 of "dd.mm.yyyy" holds the year's last two digits, so only those are sent.
    Put8(r.data, tk::StrToInt(in.date.mid(8, 2)));
    constexpr int weekdays[] = {1, 2, 3, 4, 5, 6, 7};
    // Index 0 to 6 goes out as 1 to 7; any other index raises.
    Put8(r.data, Coded(in.weekdayIndex, weekdays));
    Put8(r.data, in.autoSummerTime ? 1 : 0);
    if (options) {
        // The options add three bytes: the report day, then the 16-bit offset.
        Put8(r.data, Selected(options->reportDayIndex));
        Put16(r.data, options->utcOffset);
    }
    return r;
}

Request WriteDeviceParams(const DeviceParamsInput &in, const Meter &meter)
{
    // The order matters: the family-0 checks run from the lowest firmware up, so above 0x1500 the
    // 27 overrides the 22. Family 1 sets its own length. Any other family keeps 21.
    int length = 21;
    if (meter.family == FamilyMc && meter.fwVersion > 0x509)
        length = 22;
    if (meter.family == FamilyMc && meter.fwVersion > 0x1500)
        length = 27;
    if (meter.family == FamilyUs)
        length = meter.fwVersion > 0x305 ? 27 : 26;

    // length is the frame length and is never sent. The fields up to the second weight make 16
    // data bytes, which is 21 with the five frame bytes; each later test adds the bytes that reach
    // 22, 26 or 27.
    Request r{CmdWriteDeviceParams, {}, AnswerTimeout};
    Put16(r.data, Thousandths(in.flowMin));
    Put16(r.data, Thousandths(in.flowMax));
    Put8(r.data, in.tInMin);
    Put8(r.data, in.tInMax);
    Put8(r.data, in.tOutMin);
    Put8(r.data, in.tOutMax);
    Put8(r.data, Selected(in.reportDayIndex));
    Put8(r.data, Selected(in.averagingIndex));
    if (meter.family == FamilyUs) {
        // Four channels that are only on or off, as one mask.
        int mask = 0;
        // Only mode index 1 turns a channel on. With channels 1 and 3 on, the mask is 0x05.
        for (int ch = 0; ch < 4; ++ch)
            if (in.pulseModeIndex[ch] == 1)
                mask |= 1 << ch;
        Put8(r.data, mask);
        // The zero fills the second mode byte, so both branches put two bytes here and the weights
        // keep their offsets.
        Put8(r.data, 0);
    } else {
        Put8(r.data, PulseModeCode(in.pulseModeIndex[0]));
        Put8(r.data, PulseModeCode(in.pulseModeIndex[1]));
    }
    Put16(r.data, WeightCode12(in.weightText[0]));
    Put16(r.data, WeightCode12(in.weightText[1]));
    // Index 1 is sent as 0x0C; every other index, -1 included, as 0x04.
    if (length >= 22)
        Put8(r.data, in.devTypeIndex == 1 ? 0x0C : 0x04);
    if (length >= 26) {
        // Both long forms carry channels 3 and 4, so no byte is left from an earlier frame.
        Put16(r.data, WeightCode34(in.weightText[2]));
        Put16(r.data, WeightCode34(in.weightText[3]));
    }
    // Only the 27-byte forms end with the energy unit; family 1 at 0x305 or below stops at 26.
    if (length == 27)
        Put8(r.data, Selected(in.energyUnitIndex));
    return r;
}

Request ChangePassword(const QString &current, const QString &next)
{
    Request r{CmdChangePassword, {}, AnswerTimeout};
    // Current password first, then the new one, each as a 16-bit number.
    Put16(r.data, tk::StrToInt(current));
    Put16(r.data, tk::StrToInt(next));
    return r;
}

Module ModuleOf(qint32 family, qint32 modCode)
{
    if (family != FamilyMc && family != FamilyUs)
        return Module::None;
    // Family 1 codes 0x2A and 0x2C name M-Bus, and 0x2E and 0x30 name Modbus; in family 0 all four
    // name none.
    switch (modCode) {
    case 0x02: case 0x06: case 0x0A: case 0x0E:
        return Module::MBus;
    case 0x10: case 0x12: case 0x14: case 0x16:
        return Module::Modbus;
    case 0x2A: case 0x2C:
        return family == FamilyUs ? Module::MBus : Module::None;
    case 0x2E: case 0x30:
        return family == FamilyUs ? Module::Modbus : Module::None;
    default:
        return Module::None;
    }
}

Request WriteExtInterface(const ExtInterfaceInput &in, const Meter &meter, LineRule rule)
{
    bool modbusAddress = false, modbusLine = false;
    // ByModule judges the code by the meter's own family, so family 1's added codes count here.
    if (rule == LineRule::ByModule) {
        modbusAddress = modbusLine = ModuleOf(meter.family, meter.modCode) == Module::Modbus;
    } else {
        // ByFirmware always reads the code by family 0's table, so family 1's added codes give
        // M-Bus. At firmware 0x518 or 0x519, address and baud rate come from the Modbus window but
        // parity and stop bits from the M-Bus window.
        const bool modbus = ModuleOf(FamilyMc, meter.modCode) == Module::Modbus;
        modbusAddress = modbus && meter.fwVersion > 0x517;
        modbusLine = modbus && meter.fwVersion > 0x519;
    }
    const ModuleLine &line = modbusLine ? in.modbus : in.mbus;

    Request r{CmdWriteExtInterface, {}, AnswerTimeout};
    if (modbusAddress) {
        Put8(r.data, in.modbus.address);
        Put8(r.data, Selected(in.modbus.baudIndex));
    } else {
        Put8(r.data, in.mbus.address);
        // M-Bus baud-switch codes; a module without a choice stays at 2400 Bd.
        constexpr int bauds[] = {0xBA, 0xBB, 0xBC, 0xBD};
        Put8(r.data, in.mbus.baudIndex == -1 ? 0xBB : Coded(in.mbus.baudIndex, bauds));
    }
    Put8(r.data, Bits({{in.qly, 0x20}, {in.qlm, 0x10}, {in.flags, 0x08}, {in.tacc, 0x04},
                       {in.trun, 0x02}, {in.dT, 0x01}}));
    Put8(r.data, Bits({{in.tout, 0x80}, {in.tin, 0x40}, {in.mh, 0x20}, {in.m, 0x10},
                       {in.vh, 0x08}, {in.v, 0x04}, {in.qh, 0x02}, {in.q, 0x01}}));
    // The record is 11 bytes. This byte and the 0xFF after the second pulse address are constants,
    // not taken from the input.
    Put8(r.data, 0);
    int pulses = Bits({{in.vhp[1], 0x08}, {in.vp[1], 0x04}, {in.vhp[0], 0x02}, {in.vp[0], 0x01}});
    // Family 1's channels 3 and 4 fill the high nibble; family 0 leaves it zero.
    if (meter.family == FamilyUs)
        pulses |= Bits({{in.vhp[3], 0x80}, {in.vp[3], 0x40}, {in.vhp[2], 0x20}, {in.vp[2], 0x10}});
    Put8(r.data, pulses);
    Put8(r.data, in.addrP1);
    Put8(r.data, in.addrP2);
    Put8(r.data, 0xFF);
    constexpr int parities[] = {0, 3, 2};
    // Index 0, 1 and 2 go out as 0, 3 and 2. No selection (-1) sends 0, while any other index
    // outside the table raises.
    Put8(r.data, line.parityIndex == -1 ? 0 : Coded(line.parityIndex, parities));
    constexpr int stopBits[] = {1, 2};
    // Index 0 sends 1 and index 1 sends 2; -1 raises here, unlike parity.
    Put8(r.data, Coded(line.stopBitsIndex, stopBits));
    return r;
}

QString SerialText8(const QString &text)
{
    // "123" gives "00000123", and "123456789" gives "12345678".
    return text.size() >= 8 ? text.left(8) : text.rightJustified(8, u'0');
}

Request WritePulseDevices(const std::array<PulseDeviceInput, 4> &devices, const Meter &meter)
{
    // Each device takes 16 bytes, so the data is 32 bytes for family 0 and 64 for family 1.
    const int count = meter.family == FamilyUs ? 4 : 2;
    Request r{CmdWritePulseDevices, {}, AnswerTimeout};
    for (int n = 0; n < count; ++n) {
        const PulseDeviceInput &d = devices[n];
        const QString serial = SerialText8(d.serial);
        // Each digit pair is packed into one byte as two nibbles, so "12345678" gives 12 34 56 78.
        // A character that is not a number raises in StrToInt.
        for (int k = 0; k < 4; ++k)
            Put8(r.data, tk::StrToInt(serial.mid(2 * k, 1)) * 16 + tk::StrToInt(serial.mid(2 * k + 1, 1)));
        Put16(r.data, MakerCode(d.maker));
        // Index 0 sends 0x16 and index 1 sends 0x06; every other index, -1 included, sends 0x07.
        Put8(r.data, d.mediumIndex == 0 ? 0x16 : d.mediumIndex == 1 ? 0x06 : 0x07);
        Put8(r.data, 0);
        // The start value in thousandths, e.g. 1.5 gives 1500, sent as 00 00 05 DC, followed by
        // four zero bytes.
        Put32(r.data, Thousandths(d.initialValue));
        Put32(r.data, 0);
    }
    return r;
}

Request ClearLogs(qint32 logKind, const Meter &meter)
{
    int logBit = 0;
    switch (logKind) {
    case LogHour: logBit = 0x80; break;
    case LogDay: logBit = 0x40; break;
    case LogMonth: logBit = 0x20; break;
    case LogYear: logBit = 0x10; break;
    case LogEvents: logBit = 0x08; break;
    case LogRadioPackets: logBit = 0x04; break;
    case LogAll: logBit = 0xFC; break;
    default: break;
    }
    const bool namesLog =
        meter.family == FamilyUs || (meter.family == FamilyMc && meter.fwVersion > 0x1101);
    Request r{CmdClearLogs, {}, ClearLogsTimeout};
    // 0x03 is always set. On a meter that names the log, LogDay gives 0x43; on older family-0
    // meters, and for an unlisted kind, the byte stays 0x03.
    Put8(r.data, 0x03 | (namesLog ? logBit : 0));
    return r;
}

Request WriteNBFiDataProtocol(const NBFiDataProtocolInput &in)
{
    Request r{CmdWriteNBFiDataProtocol, {}, AnswerTimeout};
    // Two flag bytes and a 16-bit interval make the 4 bytes that DecodeNBFiDataProtocol reads
    // back.
    Put8(r.data, Bits({{in.w5, 0x80}, {in.daily, 0x01}, {in.weekly, 0x02}, {in.month, 0x04}}));
    Put8(r.data, Bits({{in.w7, 0x80}, {in.q, 0x01}, {in.v, 0x02}, {in.m, 0x04}, {in.tout, 0x08},
                       {in.tin, 0x10}, {in.flags, 0x20}}));
    Put16(r.data, in.userPacketInterval);
    return r;
}

Request WriteNBFiRadio(const NBFiRadioInput &in)
{
    Request r{CmdWriteNBFiRadio, {}, AnswerTimeout};
    // The 5 bytes match DecodeNBFiRadio. The band index has no upper check here.
    Put8(r.data, Coded(in.uplinkIndex, NBFiUplinkCodes));
    Put8(r.data, Coded(in.downlinkIndex, NBFiDownlinkCodes));
    Put8(r.data, Selected(in.bandIndex));
    Put8(r.data, in.txPower);
    Put8(r.data, in.rfPower);
    return r;
}

Request WriteNBFiStack(const NBFiStackInput &in)
{
    Request r{CmdWriteNBFiStack, {}, AnswerTimeout};
    Put8(r.data, Selected(in.modeIndex));
    Put8(r.data, Selected(in.handshakeIndex));
    Put8(r.data, Coded(in.ackIndex, NBFiAckCodes));
    Put8(r.data, in.retries);
    Put8(r.data, in.payloadLength);
    Put8(r.data, in.heartbeats);
    Put32(r.data, in.heartbeatInterval);
    Put32(r.data, in.infoInterval);
    return r;
}

Request WriteNBFiIds(const NBFiIdsInput &in)
{
    Request r{CmdWriteNBFiIds, {}, AnswerTimeout};
    // The zero bytes sit at data offsets 0 and 4, so the IDs start at 1 and 5 and the key at 8, 40
    // bytes in all, as DecodeNBFiIds reads them. The fields are checked in order, so a bad
    // broadcast ID raises before the modem ID is looked at.
    Put8(r.data, 0);
    PutHex(r.data, in.broadcastId, 3, "Broadcast ID");
    Put8(r.data, 0);
    // The modem ID may carry text after its six digits.
    PutHex(r.data, in.modemId, 3, "Modem ID", true);
    PutHex(r.data, in.key, 32, "Key");
    return r;
}

Request WriteLoRaWANIds(const LoRaWANIdsInput &in)
{
    Request r{CmdWriteLoRaWANIds, {}, AnswerTimeout};
    PutHex(r.data, in.devEui, 8, "DevEUI", true);
    PutHex(r.data, in.appEui, 8, "AppEUI");
    PutHex(r.data, in.appKey, 16, "AppKey");
    PutHex(r.data, in.devAddr, 4, "device address");
    return r;
}

Request WriteLoRaWANParams(const LoRaWANParamsInput &in)
{
    // Without the minute list, index 0 to 3 sends 3 to 6. With it, LoRaWANPeriodCodes also lets
    // index 4 to 6 send 0x10 to 0x12.
    constexpr int hourPeriods[] = {3, 4, 5, 6};
    Request r{CmdWriteLoRaWANParams, {}, AnswerTimeout};
    Put8(r.data, 0);
    Put8(r.data, Selected(in.modeIndex));
    // Data bytes 0, 2 and 3 are constants; DecodeLoRaWANParams skips them and reads the 13-byte
    // answer from byte 1.
    Put8(r.data, 1);
    Put8(r.data, 0x63);
    Put8(r.data, Selected(in.txPowerIndex));
    Put8(r.data, Selected(in.dataRateIndex));
    Put8(r.data, Selected(in.confirmIndex));
    Put8(r.data, in.joinRequests);
    Put8(r.data, in.sendRequests);
    Put8(r.data, in.minutePeriods ? Coded(in.sendPeriodIndex, LoRaWANPeriodCodes)
                                  : Coded(in.sendPeriodIndex, hourPeriods));
    Put8(r.data, Selected(in.serviceMsgIndex));
    Put8(r.data, Selected(in.techMsgIndex));
    Put8(r.data, Selected(in.packetFormatIndex));
    return r;
}

} // namespace pvyr
