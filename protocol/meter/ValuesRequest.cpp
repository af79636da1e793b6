/*
 * Builds the measured-values request for the given line type from the addresses, the C field and
 * the register block in ReadInput, pairing each frame with what the answer must carry.
 */
#include "ValuesRequest.h"

#include "Exchange.h"
#include "MBusTelegrams.h"
#include "ModbusRequests.h"
#include "PvyrFrame.h"

namespace values {

Request MeasuredValuesRequest(Line line, const ReadInput &in)
{
    switch (line) {
    case Line::Pvyr: {
        std::vector<quint8> frame(pvyr::MinFrameLength);
        // The buffer starts at the minimum length, and BuildFrame's result is then used as the
        // frame's length.
        frame.resize(pvyr::BuildFrame(frame, in.pvyrAddress, CmdRMV, {}));
        return {frame, CmdRMV};
    }
    case Line::MBus:
        return {mbus::ShortFrame(in.mbusC, in.meterAddress), in.mbusC};
    case Line::Modbus:
        return {mb::Frame(in.meterAddress, ModbusReadRegisters, mb::ReadRegisters(in.first, in.count).Body()),
                ModbusReadRegisters};
    }
    return {};
}

} // namespace values
