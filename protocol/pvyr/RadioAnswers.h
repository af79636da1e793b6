// The answers of the radio-module reads, as the values their writes take (PvyrRequests.h), so a
// group read and written back unchanged sends the bytes it read (but for the bits the writes
// keep at zero and the constant bytes of the LoRaWAN parameters).
//
// An answer whose data is shorter than its group gives nothing. A code that names no item of its
// list gives the index -1, which the window leaves as it was. Identifiers come as upper-case
// hexadecimal texts, two digits a byte.
#pragma once
#include <optional>

#include "IdentAnswer.h"
#include "PvyrRequests.h"

namespace pvyr {

std::optional<NBFiDataProtocolInput> DecodeNBFiDataProtocol(const ident::IdentAnswer &a);
std::optional<NBFiRadioInput> DecodeNBFiRadio(const ident::IdentAnswer &a);
std::optional<NBFiStackInput> DecodeNBFiStack(const ident::IdentAnswer &a);
std::optional<NBFiIdsInput> DecodeNBFiIds(const ident::IdentAnswer &a);
std::optional<LoRaWANIdsInput> DecodeLoRaWANIds(const ident::IdentAnswer &a);
// The sending period: codes 3 to 6 are the hour items 0 to 3, any code above 6 "24 ч" (3) but,
// with minutePeriods, 16 to 18 the minute items 4 to 6; a code below 3 names none.
std::optional<LoRaWANParamsInput> DecodeLoRaWANParams(const ident::IdentAnswer &a, bool minutePeriods);

} // namespace pvyr
