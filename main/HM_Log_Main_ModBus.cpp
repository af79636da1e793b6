// The Modbus requests of the password chain, protected writes and bus-wide configuration, read
// from the clock, meter-configuration, Modbus-module and bus-configuration windows.
#include "HM_Log_Main.h"

#include <QDateTime>

#include <algorithm>

#include "BroadcastSet.h"
#include "HM_Log_Main_pVYR.h"
#include "ModBus_Cfg.h"
#include "ModbusAnswer.h"
#include "ModbusRequests.h"
#include "Password.h"
#include "PcClock.h"
#include "RTC.h"
#include "StringGrid.h"

namespace {

enum : quint16 { MbSessionOpen = 1, MbSessionClose = 2 };

// The write of a protected step; none for the steps that exist only in the proprietary protocol.
std::optional<mb::RegisterRequest> ProtectedWrite(qint32 step, qint32 fwVersion)
{
    switch (step) {
    case WriteStepClock:
        if (fwVersion > 0x999)
            return mb::WriteClockSeconds(Frm_HM_Log->PcClockSeconds());
        return mb::WriteClockFields(mb::WithTypedWeekday(Frm_RTC->ClockInput()), fwVersion);
    case WriteStepDeviceParams:
        return mb::WriteDeviceParams(DeviceParamsControls(), fwVersion);
    case WriteStepExtInterface:
        return mb::WriteInterface(Frm_ModBus_Cfg->Line(), fwVersion);
    default:
        return std::nullopt;
    }
}

// The body of the bus-wide step code; none for a code the run does not have.
std::optional<mb::RegisterRequest> BusConfigStep(qint32 code)
{
    switch (code) {
    case StepSelectReadoutRRC: return mb::ReadRegisters(mb::MbCurrentFirst, 2);
    case StepSetDateTime: return mb::WriteClockSeconds(Frm_HM_Log->PcClockSeconds());
    case StepSetPulseMode1: return mb::WriteBusPulseChannel(1, Frm_BroadSet->CmBox_PValue->currentText());
    case StepSetPulseMode2: return mb::WriteBusPulseChannel(2, Frm_BroadSet->CmBox_PValue->currentText());
    default: return std::nullopt;
    }
}

void SendModbusFrame(TFrm_HM_Log &m, const mb::Bytes &frame, int expectedCmd, int timeoutMs)
{
    m.PutFrame(frame);
    m.SendFrame(expectedCmd, timeoutMs);
}

// A step without a frame: nothing is written, so no earlier frame goes out again, and the
// time-out ends the chain.
void SendNoModbusFrame(TFrm_HM_Log &m, int timeoutMs)
{
    m.TxLen = 0;
    m.SendFrame(0, timeoutMs);
}

// The step of the bus-wide run at StepIndex, to the device of the selected address mode.
void SendModbusBusStep(TFrm_HM_Log &m)
{
    TFrm_BroadSet *run = Frm_BroadSet;
    // Its own time-out: the interval a search left behind (as short as 50 ms) would count
    // meters that answer as failed.
    const int timeoutMs = AnswerTimeout;
    const qint32 code =
        m.StepIndex >= 0 && m.StepIndex < TFrm_HM_Log::StepListSize ? m.StepList[m.StepIndex] : StepEnd;
    const auto body = BusConfigStep(code);
    const bool byList = run->RdBtn_ListSecAddr->isChecked();
    if (!body || !(byList || run->RdBtn_PrimAddr->isChecked() || run->RdBtn_BroadAddr->isChecked())) {
        SendNoModbusFrame(m, timeoutMs);
        return;
    }
    m.MbRegAddr = body->first;
    m.MbRegCount = body->count;
    if (byList) {
        const tk::StringGrid *grid = run->StrGrid_BroadAddr;
        const auto serial = mb::SerialBytes(run->CurDevice >= 0 && run->CurDevice < grid->RowCount()
                                                ? grid->Cells(0, run->CurDevice)
                                                : QString());
        if (!serial) {
            SendNoModbusFrame(m, timeoutMs);
            return;
        }
        const quint8 function = body->write ? mb::MbWriteBySerial : mb::MbReadBySerial;
        SendModbusFrame(m, mb::FrameBySerial(*serial, function, body->Body()), function, timeoutMs);
    } else {
        const quint8 function = body->write ? mb::MbWrite : mb::MbRead;
        SendModbusFrame(m, mb::Frame(quint8(run->CurDevice), function, body->Body()), function, timeoutMs);
    }
}

} // namespace

quint32 TFrm_HM_Log::PcClockSeconds() const
{
    QDateTime wall = PcWallClock();
    if (EditionCode == EditionFactory)
        wall = wall.addSecs(qint64(Frm_RTC->SpEdit_TimeZone->value()) * 3600);
    return quint32(wall.toSecsSinceEpoch());
}

void TFrm_HM_Log::SendMsg_ModBus()
{
    const quint8 address = quint8(MeterAddr);
    auto sendRegisters = [&](const mb::RegisterRequest &r, int timeoutMs) {
        MbRegAddr = r.first;
        MbRegCount = r.count;
        const quint8 function = r.write ? mb::MbWrite : mb::MbRead;
        SendModbusFrame(*this, mb::Frame(address, function, r.Body()), function, timeoutMs);
    };
    switch (RequestKind) {
    case ReqOpenSession:
        // The write is checked before the session opens, so a value it cannot send never
        // leaves the meter with a session open and nothing written.
        ProtectedWrite(RequestStep, FwVersion);
        sendRegisters(mb::Session(MbSessionOpen, Frm_Password->PswText), AnswerTimeout);
        break;
    case ReqCloseSession:
        sendRegisters(mb::Session(MbSessionClose, Frm_Password->PswText), AnswerTimeout);
        break;
    case ReqProtectedWrite:
        if (const auto write = ProtectedWrite(RequestStep, FwVersion))
            sendRegisters(*write, AnswerTimeout);
        else
            SendNoModbusFrame(*this, AnswerTimeout);
        break;
    case ReqBusConfig:
        SendModbusBusStep(*this);
        break;
    default:
        break;   // reads are built by the windows that ask for them
    }
}
