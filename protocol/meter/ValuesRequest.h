// The measured-values read that the current-values window, the technology poll and the pulse
// check (its volume reads and its interface poll) send, in the protocol of the line. No window
// code: the windows gather the addresses, the C field and the register block, and send what this
// returns.
//
//   maker's protocol  5A, address byte, 05, 04 (RMV), CRC-8
//   M-Bus             REQ_UD2 short frame: 10, C, A, C + A, 16
//   Modbus            A, 03, first register, register count (high bytes first), CRC-16 low first
#pragma once
#include <QtGlobal>

#include <vector>

namespace values {

enum class Line { Pvyr, MBus, Modbus };

struct ReadInput {
    quint8 pvyrAddress = 0;    // the maker's frame's address byte
    quint8 meterAddress = 0;   // the M-Bus and Modbus address
    quint8 mbusC = 0x7B;
    quint16 first = 0x1000;    // the Modbus register block
    quint16 count = 0;
};

struct Request {
    std::vector<quint8> frame;
    int expectedCmd = 0;   // what the answer must carry: RMV, the C field, or function 0x03
};

Request MeasuredValuesRequest(Line line, const ReadInput &in);

} // namespace values
