// The proprietary requests that the step timer builds by kind: archive blocks, password
// sessions, read-chain reads and the protected writes, each as its command, data bytes and
// answer time-out, from plain values. No window code: the main window reads its controls into
// the input structs and frames the result (PvyrFrame.h).
//
// Wire rules: 16-bit fields are the value's low 16 bits, 32-bit fields its low 32 bits, both
// most significant byte first; a byte field is the value's low 8 bits. A value that has no
// byte on the wire (a text that is not a number, a list without selection, an index outside
// its code table, a manufacturer name without a code) raises tk::EConvertError,
// so nothing half-built is ever sent.
#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pvyr {

struct Request {
    std::uint8_t cmd = 0;
    std::vector<std::uint8_t> data;   // frame bytes from offset 4 up to the checksum
    int timeoutMs = 1000;
};

// What the layouts depend on of the identified meter.
struct Meter {
    qint32 family = 0;        // DeviceFamily
    qint32 fwVersion = 0x901; // FwVersion
    qint32 modCode = 0;       // ModCode
};

// Conversions the frame builders of every protocol share. A value with no byte on the wire
// raises tk::EConvertError with the list-index message.
// Thousandths, rounded: a value shown as 1.001 is held as 1.00099999..., which truncation
// would send as 1000.
qint64 Thousandths(double value);
[[noreturn]] void NoSuchItem(int index);
// The selected index of a list sent as it is: a list without selection has no byte.
int Selected(int index);
// The code of the selected item in a code table.
template <std::size_t N>
int Coded(int index, const int (&codes)[N])
{
    if (index < 0 || std::size_t(index) >= N)
        NoSuchItem(index);
    return codes[index];
}
// Pulse weight of channels 1 and 2 by the text shown, 100 for any other text.
int WeightCode12(const QString &text);

// Archive block logBlock of the log logKind; none for a meter of no known family, whose
// block numbering is unknown.
std::optional<Request> ReadArchiveBlock(qint32 logKind, qint32 logBlock, const Meter &meter);

// Opens or closes (mode: SessionOpen, SessionClose, SessionCloseNewPsw) the password session.
Request PasswordSession(std::uint8_t mode, const QString &password);

// The read of a read chain; none for a selector without a read.
std::optional<Request> ReadChain(qint32 selector);

struct ClockInput {
    QString time;      // hh:mm:ss
    QString date;      // dd.mm.yyyy
    int weekdayIndex;  // 0 Monday .. 6 Sunday
    bool autoSummerTime;
};
// The clock options a newer meter takes with the clock itself, without a session.
struct ClockOptions {
    int reportDayIndex;  // 0 end of month .. 30
    int utcOffset;       // minutes, sent as 16-bit two's complement
};
// 13 bytes long (in a password session), or with the options 16 bytes long.
Request WriteClock(const ClockInput &in, const std::optional<ClockOptions> &options = std::nullopt);

struct DeviceParamsInput {
    double flowMin, flowMax;             // cubic metres per hour, sent in thousandths
    int tInMin, tInMax, tOutMin, tOutMax;
    int reportDayIndex, averagingIndex;
    std::array<int, 4> pulseModeIndex;   // channels 1 to 4
    std::array<QString, 4> weightText;   // the weight boxes' texts, channels 1 to 4
    int devTypeIndex;                    // 1 supply pipe, else return pipe
    int energyUnitIndex;
};
// 21 bytes, 22 (family 0 above 0x509), 27 (family 0 above 0x1500), 26 or 27 (family 1 above
// 0x305) bytes long.
Request WriteDeviceParams(const DeviceParamsInput &in, const Meter &meter);

Request ChangePassword(const QString &current, const QString &next);

struct ModuleLine {
    int address;
    int baudIndex;
    int parityIndex;   // 0 none, 1 even, 2 odd
    int stopBitsIndex; // 0 one, 1 two
};
struct ExtInterfaceInput {
    ModuleLine mbus;     // the M-Bus module window
    ModuleLine modbus;   // the Modbus module window
    bool q, qh, v, vh, m, mh, tin, tout;
    bool dT, trun, tacc, flags, qlm, qly;
    std::array<bool, 4> vp, vhp;   // volume and flow of pulse inputs 1 to 4
    int addrP1, addrP2;
};
// The interface module a meter's modification code names: family 0 has the M-Bus codes 0x02,
// 0x06, 0x0A, 0x0E and the Modbus codes 0x10, 0x12, 0x14, 0x16; family 1 adds 0x2A, 0x2C and
// 0x2E, 0x30. Any other code, or family, names none.
enum class Module { None, MBus, Modbus };
Module ModuleOf(qint32 family, qint32 modCode);

// Which module window gives the record's address, baud rate, parity and stop bits.
//   ByFirmware (the protected write): the Modbus window's address and baud rate above firmware
//     0x517, its parity and stop bits above 0x519, for family 0's Modbus codes; else the M-Bus
//     window's.
//   ByModule (the direct write of newer meters): all four from the Modbus window when the
//     meter's family names a Modbus module (ModuleOf), else from the M-Bus window.
enum class LineRule { ByFirmware, ByModule };
Request WriteExtInterface(const ExtInterfaceInput &in, const Meter &meter, LineRule rule = LineRule::ByFirmware);

struct PulseDeviceInput {
    QString serial;     // decimal digits, made eight long (SerialText8)
    QString maker;      // up to three letters, padded with "@" (MakerCode.h); "---" is 0
    int mediumIndex;    // 0 cold water, 1 hot water, else water
    double initialValue; // cubic metres, sent in litres
};
// Cut to its first eight characters or filled on the left with "0".
QString SerialText8(const QString &text);
// Devices 1 and 2; with family 1 also 3 and 4.
Request WritePulseDevices(const std::array<PulseDeviceInput, 4> &devices, const Meter &meter);

// The meters that clear one log at a time (family 1, family 0 above 0x1101) name it.
Request ClearLogs(qint32 logKind, const Meter &meter);

// The radio modules' lists: the code on the wire of each item, or the number of items of a list
// whose item index is its code.
inline constexpr int NBFiUplinkCodes[] = {0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                                          0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x32};
inline constexpr int NBFiDownlinkCodes[] = {0x00, 0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
inline constexpr int NBFiAckCodes[] = {0, 1, 2, 4, 8, 16, 32};
inline constexpr int LoRaWANPeriodCodes[] = {3, 4, 5, 6, 0x10, 0x11, 0x12};   // the last three: minutes
inline constexpr int NBFiBandCount = 21, NBFiModeCount = 5, NBFiHandshakeCount = 2;
inline constexpr int LoRaWANModeCount = 2, LoRaWANTxPowerCount = 8, LoRaWANDataRateCount = 6,
                     LoRaWANConfirmCount = 2, LoRaWANPacketPolicyCount = 4, LoRaWANPacketFormatCount = 3;

struct NBFiDataProtocolInput {
    bool w5, daily, weekly, month;
    bool w7, q, v, m, tout, tin, flags;
    int userPacketInterval;
};
Request WriteNBFiDataProtocol(const NBFiDataProtocolInput &in);

struct NBFiRadioInput {
    int uplinkIndex, downlinkIndex, bandIndex;
    int txPower, rfPower;
};
Request WriteNBFiRadio(const NBFiRadioInput &in);

struct NBFiStackInput {
    int modeIndex, handshakeIndex, ackIndex;
    int retries, payloadLength, heartbeats;
    qint64 heartbeatInterval, infoInterval;
};
Request WriteNBFiStack(const NBFiStackInput &in);

// Identifiers are hexadecimal texts of either case, one byte a digit pair: the broadcast ID
// 6 digits, the key 64; of the modem ID the first 6 characters count (a list mark may follow).
// A text that does not hold its digits raises tk::EConvertError naming the field.
struct NBFiIdsInput {
    QString broadcastId, modemId, key;
};
Request WriteNBFiIds(const NBFiIdsInput &in);

// The AppEUI 16 digits, the AppKey 32, the device address 8; of the DevEUI the first 16
// characters count.
struct LoRaWANIdsInput {
    QString devEui, appEui, appKey, devAddr;
};
Request WriteLoRaWANIds(const LoRaWANIdsInput &in);

struct LoRaWANParamsInput {
    int modeIndex, txPowerIndex, dataRateIndex, confirmIndex;
    int joinRequests, sendRequests;
    int sendPeriodIndex;
    bool minutePeriods;   // the factory edition's list adds three minute periods
    int serviceMsgIndex, techMsgIndex, packetFormatIndex;
};
Request WriteLoRaWANParams(const LoRaWANParamsInput &in);

} // namespace pvyr
