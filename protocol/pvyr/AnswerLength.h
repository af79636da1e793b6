// The shortest proprietary answer each decoder reads in full, so that an answer whose checks
// pass but which stops before its decoder's last field is reported instead of half shown.
// Lengths are whole frames (head, data, checksum). A field that only some meters carry counts
// for an identified meter of that family and firmware; an unidentified meter needs the fields
// every meter carries. Answers laid out by their own contents (identification, measured
// values, archive blocks, eFuse) have no fixed length here, nor have the factory window's
// calibration, ultrasonic and bench-test answers: their decoders show each field the answer
// carries and blank the rest, and every flow-test answer ends the flow test.
#pragma once
#include <cstdint>

#include "PvyrRequests.h"

namespace pvyr {

// 0 when the answer code has no fixed length.
int MinAnswerLength(std::uint8_t answerCode, const Meter &meter);

} // namespace pvyr
