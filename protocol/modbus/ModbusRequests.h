// The Modbus requests that the step timer builds by kind: the password session, the protected
// writes of clock, parameters and interface, and the steps of the bus-wide configuration, as
// register blocks from plain values, then framed with their address (or the serial number) and
// CRC. No window code: the main window reads its controls into the inputs.
//
// Wire rules: every 16-bit field high byte first, a register value is the low 16 bits of the
// value, a 32-bit value takes two registers low word first. A value that has no register on the
// wire (a text that is not a number, a list without selection) raises tk::EConvertError, so
// nothing half-built is ever sent.
#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "PvyrRequests.h"

namespace mb {

using Bytes = std::vector<std::uint8_t>;

// A read (function 0x03 body: first, count) or a write (0x10 body: first, count, byte count,
// the registers).
struct RegisterRequest {
    bool write = false;
    quint16 first = 0;
    quint16 count = 0;
    std::vector<quint16> values;   // a write's registers
    Bytes Body() const;
};

RegisterRequest ReadRegisters(quint16 first, quint16 count);
RegisterRequest WriteRegisters(quint16 first, std::vector<quint16> values);

// Address, function, body, CRC-16 low byte first.
Bytes Frame(quint8 address, quint8 function, const Bytes &body);
// FD, function, the four serial bytes, 00 00, body, CRC.
Bytes FrameBySerial(const std::array<quint8, 4> &serial, quint8 function, const Bytes &body);
// The body of a single register write by serial number (function 0x42): register, value.
Bytes WriteRegisterBody(quint16 reg, quint16 value);
// The four bytes of a serial number given as eight hexadecimal digits d1..d8: d5d6, d7d8, d1d2,
// d3d4 (the number low word first); none for any other text.
std::optional<std::array<quint8, 4>> SerialBytes(const QString &text);

// The session register pair: the password, then 1 to open or 2 to close.
RegisterRequest Session(quint16 mode, const QString &password);

// Newer meters keep the clock as Unix seconds at 0x1000.
RegisterRequest WriteClockSeconds(quint32 seconds);
// Older meters: eight registers at 0x0200 (firmware up to 0x519) or 0x0210.
RegisterRequest WriteClockFields(const pvyr::ClockInput &in, qint32 fwVersion);
// Newer meters take nine registers at 0x0210 without a session: the eight fields with the report
// day before the summer-time switch.
RegisterRequest WriteClockDirect(const pvyr::ClockInput &in, int reportDayIndex);
// The typed values with the typed date's own weekday: Modbus hides the weekday box, so it may
// hold another date's. A date that does not exist keeps the weekday given.
pvyr::ClockInput WithTypedWeekday(const pvyr::ClockInput &typed);

// The parameter block at 0x0100: 13 registers, 12 above firmware 0x799, in three layouts.
RegisterRequest WriteDeviceParams(const pvyr::DeviceParamsInput &in, qint32 fwVersion);

// Address and baud rate at 0x0300, above firmware 0x519 also parity and stop bits.
RegisterRequest WriteInterface(const pvyr::ModuleLine &line, qint32 fwVersion);
// Newer meters, without a session: address, baud rate, parity and stop bits from 0x0300; a
// broadcast sets the line of every meter from 0x0301 and leaves each one's address.
RegisterRequest WriteInterfaceDirect(const pvyr::ModuleLine &line, bool broadcast);

// Pulse channel 1 (register 0x0306) or 2 (0x030A) of the bus-wide configuration as a pulse
// input with the weight of the bus window's text: "1 л" 1, "10 л" 10, "100 л" 100, other 10.
RegisterRequest WriteBusPulseChannel(int channel, const QString &weightText);

} // namespace mb
