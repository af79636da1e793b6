// The settings groups of a port.
#include "vesk_serial.h"
#include "StoreChanged.h"

#include <algorithm>
#include <iterator>

using serial_impl::StoreChanged;

// Copies the sizes only; applying them to the device is left to the caller, as SetBuffer does.
void TComBuffer::Assign(const TComGroup &source)
{
    auto *other = dynamic_cast<const TComBuffer *>(&source);
    // AssignError throws, so a group of another class never reaches the copy below.
    if (!other)
        AssignError(source);
    inputSize_ = other->inputSize_;
    outputSize_ = other->outputSize_;
}

namespace {
// An odd positive size is rounded down to even: 1025 becomes 1024. Zero and negative values pass
// unchanged.
std::int32_t EvenSize(std::int32_t value) { return value > 0 && value % 2 != 0 ? value - 1 : value; }
} // namespace

void TComBuffer::SetInputSize(std::int32_t value)
{
    // The device is resized only when the stored value really changed and the group belongs to a
    // port.
    if (StoreChanged(inputSize_, EvenSize(value)) && ComPort)
        ComPort->ApplyQueueSizes();
}

void TComBuffer::SetOutputSize(std::int32_t value)
{
    if (StoreChanged(outputSize_, EvenSize(value)) && ComPort)
        ComPort->ApplyQueueSizes();
}

void TComParity::Assign(const TComGroup &source)
{
    auto *other = dynamic_cast<const TComParity *>(&source);
    if (!other)
        AssignError(source);
    bits_ = other->bits_;
    check_ = other->check_;
    replace_ = other->replace_;
    replaceChar_ = other->replaceChar_;
}

void TComParity::SetBits(TParityBits value)
{
    if (StoreChanged(bits_, value) && ComPort)
        ComPort->ApplyLineSettings();
}

void TComParity::SetCheck(bool value)
{
    if (StoreChanged(check_, value) && ComPort)
        ComPort->ApplyLineSettings();
}

void TComParity::SetReplace(bool value)
{
    if (StoreChanged(replace_, value) && ComPort)
        ComPort->ApplyLineSettings();
}

void TComParity::SetReplaceChar(char value)
{
    if (StoreChanged(replaceChar_, value) && ComPort)
        ComPort->ApplyLineSettings();
}

void TComTimeouts::Assign(const TComGroup &source)
{
    auto *other = dynamic_cast<const TComTimeouts *>(&source);
    if (!other)
        AssignError(source);
    // The whole array of timeout values is copied in one step.
    std::copy(std::begin(other->values_), std::end(other->values_), values_);
}

void TComTimeouts::Set(int index, std::int32_t value)
{
    // Re-applies all the timeouts, but only when the chosen one changed and a port owns the group.
    if (StoreChanged(values_[index], value) && ComPort)
        ComPort->ApplyTimeouts();
}

void TComFlowControl::Assign(const TComGroup &source)
{
    auto *other = dynamic_cast<const TComFlowControl *>(&source);
    if (!other)
        AssignError(source);
    outCTSFlow_ = other->outCTSFlow_;
    outDSRFlow_ = other->outDSRFlow_;
    controlDTR_ = other->controlDTR_;
    controlRTS_ = other->controlRTS_;
    xonXoffOut_ = other->xonXoffOut_;
    xonXoffIn_ = other->xonXoffIn_;
    dsrSensitivity_ = other->dsrSensitivity_;
    txContinueOnXoff_ = other->txContinueOnXoff_;
    xonChar_ = other->xonChar_;
    xoffChar_ = other->xoffChar_;
}

// Every flow-control change goes through this. While the port is closed, ApplyLineSettings returns
// without touching the device.
void TComFlowControl::Apply()
{
    if (ComPort)
        ComPort->ApplyLineSettings();
}

TFlowControl TComFlowControl::FlowControl() const
{
    // Names only the three standard combinations. Any other mix, such as RTS handshake together
    // with XON/XOFF, is fcCustom.
    if (controlRTS_ == rtsHandshake && outCTSFlow_ && !xonXoffIn_ && !xonXoffOut_)
        return fcHardware;
    if (controlRTS_ == rtsDisable && !outCTSFlow_ && xonXoffIn_ && xonXoffOut_)
        return fcSoftware;
    if (controlRTS_ == rtsDisable && !outCTSFlow_ && !xonXoffIn_ && !xonXoffOut_)
        return fcNone;
    return fcCustom;
}

void TComFlowControl::SetFlowControl(TFlowControl value)
{
    // Each standard mode starts from the fcNone settings and then adds its own. fcCustom keeps the
    // fields as they are but still re-applies them.
    if (value != fcCustom) {
        controlRTS_ = rtsDisable;
        outCTSFlow_ = false;
        xonXoffIn_ = false;
        xonXoffOut_ = false;
        if (value == fcHardware) {
            controlRTS_ = rtsHandshake;
            outCTSFlow_ = true;
        } else if (value == fcSoftware) {
            xonXoffIn_ = true;
            xonXoffOut_ = true;
        }
    }
    Apply();
}
