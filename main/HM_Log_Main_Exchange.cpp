// The send side of the exchange engine: the send tail every request goes through, the
// checksums over the frame buffer, and the step timer that builds requests started by kind.
#include "HM_Log_Main.h"

#include <algorithm>
#include <span>

#include "FlowTest.h"
#include "IrDA_Cfg.h"
#include "PvyrFrame.h"

namespace {
// FrameBuf[first..last] within the buffer; empty when first > last.
std::span<const quint8> Range(const quint8 *buf, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, TFrm_HM_Log::FrameBufSize - 1);
    if (first > last)
        return {};
    return {buf + first, std::size_t(last - first + 1)};
}
} // namespace

quint8 TFrm_HM_Log::CalcCRC(int first, int last) const
{
    return pvyr::Crc8(Range(FrameBuf, first, last));
}

quint8 TFrm_HM_Log::Reverse8(quint8 b)
{
    return pvyr::Reverse8(b);
}

quint16 TFrm_HM_Log::CalcModBusCRC(int first, int last) const
{
    return pvyr::Crc16Modbus(Range(FrameBuf, first, last));
}

quint8 TFrm_HM_Log::PvyrAddressByte() const
{
    return Frm_IrDA_Cfg->ChBox_IrDA->isChecked() ? quint8(Frm_IrDA_Cfg->SpEdit_Addr->value()) : 0;
}

void TFrm_HM_Log::PutFrame(std::span<const quint8> frame)
{
    TxLen = int(std::min<std::size_t>(frame.size(), FrameBufSize));
    std::copy_n(frame.begin(), TxLen, FrameBuf);
}

void TFrm_HM_Log::SendFrame(int expectedCmd, int timeoutMs)
{
    ExpectedCmd = expectedCmd;
    RxCount = 0;
    FrameStart = 0;
    AdapterCfgMode = 0;
    AnswerDone = 0;
    AnswerErrorShown = 0;
    AnswerTimeoutMs = timeoutMs;
    FrameWritten = 0;
    SentHeadLen = std::clamp(TxLen, 0, SentHeadSize);
    std::copy_n(FrameBuf, SentHeadLen, SentHead);
    Frm_Flow->StopAnswerDue = 0;
    if (SerialPort && SerialPort->Connected()) {
        // What is still queued belongs to an earlier request and must not start this answer;
        // while the flow test runs it is the stream, which its reader still wants.
        if (!Frm_Flow->FlowTestActive)
            SerialPort->ClearBuffers();
        const int count = std::clamp(TxLen, 0, FrameBufSize);
        FrameWritten = count > 0 && SerialPort->Write(FrameBuf, count) == count;
    }
    // The time-out runs from this send, even when the last one's is still running.
    ExTOTimer->SetEnabled(false);
    ExTOTimer->SetInterval(timeoutMs);
    ExTOTimer->SetEnabled(true);
}

void TFrm_HM_Log::ExTimerTimer()
{
    ExTimer->SetEnabled(false);
    switch (Frm_IrDA_Cfg->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        if (RequestKind == ReqPortSearch) {
            TxLen = int(pvyr::BuildProbe(FrameBuf, PvyrAddressByte()));
            SendFrame(CmdReadIdentification, AnswerTimeout);
        } else {
            SendMsg_pVYR();
        }
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        SendMsg_MBus();
        break;
    case TFrm_IrDA_Cfg::ProtocolModbus:
        SendMsg_ModBus();
        break;
    default:
        break;   // the modem terminal sends its own lines
    }
}
