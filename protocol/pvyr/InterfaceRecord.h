// The interface settings record of the answer 0x9B, 11 data bytes from answer byte 4, read as the
// values its write 0x2B takes (PvyrRequests.h), for the M-Bus and the Modbus module windows at
// once: 0 the address, 1 the baud rate (an M-Bus code 0xBA..0xBD, or a Modbus list index 0..3),
// 2 and 3 the transmitted meter values, 5 the pulse-input volumes (the flow bits are never
// read back), 6 and 7 the pulse devices' addresses, 9 the parity code (0, 3 even, 2 odd), 10
// the stop bits (1, 2). A baud code of neither kind leaves the M-Bus list at 2400 and the Modbus
// list at 9600; other parity and stop-bit codes read as none and one.
//
// An answer whose 11 bytes do not all lie before its checksum gives nothing.
#pragma once
#include <optional>

#include "IdentAnswer.h"
#include "PvyrRequests.h"

namespace pvyr {

std::optional<ExtInterfaceInput> DecodeExtInterface(const ident::IdentAnswer &a);

} // namespace pvyr
