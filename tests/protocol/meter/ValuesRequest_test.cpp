// The measured-values read in each protocol, as the current-values window, the technology poll
// and the pulse check send it.
#include <gtest/gtest.h>

#include "HexTokens.h"
#include "ValuesRequest.h"

using namespace values;

namespace {

TEST(ValuesRequest, FramesOfEachProtocol)
{
    const struct {
        Line line;
        ReadInput in;
        const char *frame;
        int expected;
    } cases[] = {
        {Line::Pvyr, {.pvyrAddress = 0}, "5A 00 05 04 9E", 0x04},
        {Line::Pvyr, {.pvyrAddress = 7, .meterAddress = 9}, "5A 07 05 04 E4", 0x04},   // the address byte, not the meter's
        {Line::Pvyr, {.pvyrAddress = 0xFE}, "5A FE 05 04 E7", 0x04},
        {Line::MBus, {.meterAddress = 1, .mbusC = 0x7B}, "10 7B 01 7C 16", 0x7B},
        {Line::MBus, {.pvyrAddress = 3, .meterAddress = 0xFE, .mbusC = 0x5B}, "10 5B FE 59 16", 0x5B},   // the sum wraps
        {Line::Modbus, {.meterAddress = 1, .first = 0x1000, .count = 16}, "01 03 10 00 00 10 40 C6", 0x03},   // technology and interface poll
        {Line::Modbus, {.meterAddress = 1, .first = 0x1000, .count = 22}, "01 03 10 00 00 16 C0 C4", 0x03},   // current values
        {Line::Modbus, {.meterAddress = 0x2A, .first = 0x1100, .count = 20}, "2A 03 11 00 00 14 46 E2", 0x03},   // last hour
        {Line::Modbus, {.meterAddress = 0xF7, .first = 0x1200, .count = 20}, "F7 03 12 00 00 14 54 2B", 0x03},   // last day
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        const Request r = MeasuredValuesRequest(c.line, c.in);
        EXPECT_EQ(r.frame, *testsupport::HexTokens(c.frame));
        EXPECT_EQ(r.expectedCmd, c.expected);
    }
}

} // namespace
