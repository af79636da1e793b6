/*
 * Gives the shortest whole proprietary answer for each answer code: five bytes of head and
 * checksum plus the data bytes its decoder reads. The parameter, clock and pulse device answers
 * are counted by meter family and firmware, and the rest come from a fixed table.
 */
#include "AnswerLength.h"

#include "Exchange.h"

namespace pvyr {

namespace {

constexpr int HeadAndChecksum = 5;   // start, address, length, code ... checksum

// Data bytes up to the last field each decoder reads.
int ParamsData(const Meter &m)
{
    if (m.family == FamilyUs)
        return m.fwVersion > 0x305 ? 22 : 21;
    if (m.family == FamilyMc)
        return m.fwVersion > 0x1500 ? 22 : m.fwVersion > 0x509 ? 17 : 16;
    return 16;
}

int ClockData(const Meter &m)
{
    // For example, an Mc meter at firmware 0x850 needs 10 data bytes, a 15-byte frame.
    if (m.family == FamilyUs || (m.family == FamilyMc && m.fwVersion > 0x903))
        return 12;   // the report day and the UTC offset
    if (m.family == FamilyMc && m.fwVersion > 0x799)
        return 10;   // the report day
    return 9;        // up to the summer-time switch
}

int PulseDevicesData(const Meter &m) { return m.family == FamilyUs ? 4 * 16 : 2 * 16; }

int FixedData(std::uint8_t code)
{
    switch (code) {
    case AnswerCode(CmdReadSensorConfig): return 19;
    case AnswerCode(CmdReadLoRaWANIds): return 36;
    case AnswerCode(CmdReadLoRaWANParams): return 13;
    case AnswerCode(CmdReadNBFiDataProtocol): return 4;
    case AnswerCode(CmdReadNBFiIds): return 40;
    case AnswerCode(CmdReadNBFiRadio): return 5;
    case AnswerCode(CmdReadNBFiStack): return 14;
    case AnswerCode(CmdReadExtInterface): return 11;
    case AnswerCode(CmdRPS): return 2;
    case AnswerCode(CmdAdapterReadInfo): return 19;
    case AnswerCode(CmdAdapterReadMode): return 6;
    case AnswerCode(CmdAdapterReadAddress): return 1;
    case AnswerCode(CmdAdapterReadLine): return 4;
    case AnswerCode(CmdAdapterReadRefPulses): return 8;
    case AnswerCode(CmdAdapterReadMeterPulses): return 8;
    // -1 marks a code without a fixed length.
    default: return -1;
    }
}

} // namespace

int MinAnswerLength(std::uint8_t answerCode, const Meter &meter)
{
    int data = -1;
    switch (answerCode) {
    case AnswerCode(CmdReadDeviceParams): data = ParamsData(meter); break;
    case AnswerCode(CmdReadClock): data = ClockData(meter); break;
    case AnswerCode(CmdReadPulseDevices): data = PulseDevicesData(meter); break;
    default: data = FixedData(answerCode); break;
    }
    // A clock answer of 12 data bytes needs 17 bytes in all.
    return data < 0 ? 0 : HeadAndChecksum + data;
}

} // namespace pvyr
