/*
 * Reads the interface settings record of an identification answer into one ExtInterfaceInput. The
 * M-Bus and Modbus settings are both filled from the same address, baud, parity and stop-bit
 * bytes. The whole record is checked before any byte is read, so every later Byte call lands
 * inside it.
 */
#include "InterfaceRecord.h"

namespace pvyr {

namespace {

constexpr int DataStart = 4;   // data byte n is answer byte 4 + n
constexpr int RecordSize = 11;

} // namespace

std::optional<ExtInterfaceInput> DecodeExtInterface(const ident::IdentAnswer &a)
{
    if (!a.Has(DataStart, RecordSize))
        return std::nullopt;
    const auto byte = [&](int n) { return int(*a.Byte(DataStart + n)); };
    const auto bit = [&](int n, int mask) { return (byte(n) & mask) != 0; };

    const int address = byte(0);
    const int baud = byte(1);
    // One baud byte gives two readings. 0xBB gives M-Bus item 1 and Modbus item 3, while 2 gives
    // M-Bus item 1 and Modbus item 2.
    const int mbusBaud = baud >= 0xBA && baud <= 0xBD ? baud - 0xBA : 1;
    const int modbusBaud = baud <= 3 ? baud : 3;
    const int parity = byte(9) == 3 ? 1 : byte(9) == 2 ? 2 : 0;
    const int stopBits = byte(10) == 1 || byte(10) == 2 ? byte(10) - 1 : 0;

    ExtInterfaceInput in{};
    in.mbus = {address, mbusBaud, parity, stopBits};
    in.modbus = {address, modbusBaud, parity, stopBits};
    in.dT = bit(2, 0x01);
    in.trun = bit(2, 0x02);
    in.tacc = bit(2, 0x04);
    in.flags = bit(2, 0x08);
    in.qlm = bit(2, 0x10);
    in.qly = bit(2, 0x20);
    in.q = bit(3, 0x01);
    in.qh = bit(3, 0x02);
    in.v = bit(3, 0x04);
    in.vh = bit(3, 0x08);
    in.m = bit(3, 0x10);
    in.mh = bit(3, 0x20);
    in.tin = bit(3, 0x40);
    in.tout = bit(3, 0x80);
    in.vp = {bit(5, 0x01), bit(5, 0x04), bit(5, 0x10), bit(5, 0x40)};
    // The pulse-input flow bits are not read back, so all four stay off.
    in.vhp = {false, false, false, false};
    in.addrP1 = byte(6);
    in.addrP2 = byte(7);
    return in;
}

} // namespace pvyr
