/*
 * Builds bench-adapter commands in the main window's frame buffer, sends them through that
 * window's exchange, and gives decoders the received answer. Both send paths clear status panel 0
 * first. A read goes out through SendFrame with AnswerTimeout. A write goes through
 * SendSingleFrame with the request's own time-out.
 */
#include "AdapterCommands.h"

#include <algorithm>

#include "HM_Log_Main.h"
#include "PvyrFrame.h"
#include "RequestStart.h"

void BuildAdapterCommand(quint8 address, quint8 cmd, std::span<const quint8> data)
{
    Frm_HM_Log->TxLen = int(pvyr::BuildFrame(Frm_HM_Log->FrameBuf, address, cmd, data));
}

void SendAdapterRead(quint8 address, quint8 cmd, std::span<const quint8> data)
{
    ShowExchangeStatus(QString());
    BuildAdapterCommand(address, cmd, data);
    Frm_HM_Log->SendFrame(cmd, AnswerTimeout);
}

void SendAdapterWrite(quint8 address, const pvyr::Request &request)
{
    ShowExchangeStatus(QString());
    BuildAdapterCommand(address, request.cmd, request.data);
    SendSingleFrame(request.cmd, request.timeoutMs);
}

std::span<const quint8> ReceivedAnswer()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    // Start is clamped to [0, FrameBufSize] and end to [start, FrameBufSize], so the span is never
    // negative. For example, FrameStart 10 with RxCount 4 yields an empty answer.
    const int start = std::clamp(m->FrameStart, 0, TFrm_HM_Log::FrameBufSize);
    const int end = std::clamp(m->RxCount, start, TFrm_HM_Log::FrameBufSize);
    return {m->FrameBuf + start, std::size_t(end - start)};
}

unsigned AnswerByte(int n)
{
    return Frm_HM_Log->FrameBuf[Frm_HM_Log->FrameStart + n];
}

bool AnswerHolds(int lastByte)
{
    // For lastByte 5 the answer counts only when its byte 2 is at least 7.
    return int(AnswerByte(2)) >= lastByte + 2;
}
