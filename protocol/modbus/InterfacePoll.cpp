/*
 * Builds the fixed Modbus read of 16 registers from 0x1000 at address 1, and judges the bytes held
 * on the interface port. A leading echo of that request is skipped, and the rest is then checked
 * in order for length, CRC, exception and exact shape.
 */
#include "InterfacePoll.h"

#include <algorithm>

#include "PvyrFrame.h"
#include "ValuesRequest.h"

namespace mb {

namespace {
constexpr std::uint8_t PollAddress = 1;
constexpr std::uint16_t CurrentValuesFirst = 0x1000, CurrentValuesCount = 16;
// Address, function, byte count and two CRC bytes, plus 32 data bytes: 37 in all.
constexpr std::size_t AnswerSize = 5 + 2 * CurrentValuesCount;
} // namespace

std::vector<std::uint8_t> InterfacePollRequest()
{
    return values::MeasuredValuesRequest(
               values::Line::Modbus,
               {.meterAddress = PollAddress, .first = CurrentValuesFirst, .count = CurrentValuesCount})
        .frame;
}

PollCheck CheckInterfacePoll(std::span<const std::uint8_t> held)
{
    PollCheck c;
    const std::vector<std::uint8_t> request = InterfacePollRequest();
    // Only a full, exact copy of the request is taken as echo. A partial echo is left in and
    // judged as answer bytes.
    if (held.size() >= request.size() && std::equal(request.begin(), request.end(), held.begin()))
        c.echo = request.size();
    const auto answer = held.subspan(c.echo);
    c.count = answer.size();
    if (answer.size() <= 2)
        return c;
    c.lengthByte = answer[2];
    // The CRC-16/MODBUS of a frame with its CRC appended low byte first is 0, so any nonzero
    // result means the frame is incomplete or damaged.
    if (pvyr::Crc16Modbus(answer) != 0) {
        c.kind = PollCheck::BadChecksum;
        return c;
    }
    if (answer[1] == 0x83 || answer[1] == 0x90) {
        c.kind = PollCheck::Exception;
        c.exceptionCode = answer[2];
        return c;
    }
    // A good CRC alone is not enough: the length, address, function and byte count must all match
    // too.
    if (answer.size() == AnswerSize && answer[0] == PollAddress && answer[1] == 0x03 && answer[2] == 2 * CurrentValuesCount)
        c.kind = PollCheck::Valid;
    return c;
}

} // namespace mb
