// The proprietary requests started by kind: archive blocks, password sessions, read chains
// and protected writes.
#include "HM_Log_Main.h"
#include "HM_Log_Main_pVYR.h"

#include "Password.h"
#include "PswChange.h"
#include "PvyrFrame.h"

namespace {

void Send(TFrm_HM_Log &m, const pvyr::Request &r)
{
    m.TxLen = int(pvyr::BuildFrame(m.FrameBuf, m.PvyrAddressByte(), r.cmd, r.data));
    m.SendFrame(r.cmd, r.timeoutMs);
}

std::optional<pvyr::Request> ProtectedWrite(qint32 step, BuildMode mode)
{
    if (auto r = MeterSettingsWrite(step, mode))
        return r;
    return RadioModuleWrite(step);
}

void SendArchiveBlock(TFrm_HM_Log &m)
{
    const auto block = pvyr::ReadArchiveBlock(m.LogKind, m.LogBlock, IdentifiedMeter());
    if (!block) {
        // Without a known family the block layout is unknown: nothing is asked of the meter.
        m.ExTimer->SetEnabled(false);
        m.RequestKind = ReqIdle;
        m.StatusBar->SetPanelText(0, QStringLiteral("Теплосчетчик не обнаружен"));
        return;
    }
    Send(m, *block);
    m.RequestKind = ReqArchiveBlockSent;
    if (m.LogStop) {
        // The block just sent is the last: its answer is no longer awaited.
        m.ExTimer->SetEnabled(false);
        m.ExTOTimer->SetEnabled(false);
        m.ShowLogReadStopped();
    }
}

} // namespace

pvyr::Meter IdentifiedMeter()
{
    return {Frm_HM_Log->DeviceFamily, Frm_HM_Log->FwVersion, Frm_HM_Log->ModCode};
}

void TFrm_HM_Log::SendMsg_pVYR()
{
    switch (RequestKind) {
    case ReqArchiveBlockDue:
        SendArchiveBlock(*this);
        break;
    case ReqOpenSession: {
        // The write is checked before the session opens, so a value it cannot send never
        // leaves the meter with a session open and nothing written.
        ProtectedWrite(RequestStep, BuildMode::Trial);
        Send(*this, pvyr::PasswordSession(SessionOpen, Frm_Password->PswText));
        break;
    }
    case ReqCloseSession:
        Send(*this, pvyr::PasswordSession(SessionClose, Frm_Password->PswText));
        break;
    case ReqCloseSessionNewPsw:
        Send(*this, pvyr::PasswordSession(SessionCloseNewPsw, Frm_PswChange->CurPswText));
        break;
    case ReqProtectedWrite:
        if (const auto write = ProtectedWrite(RequestStep, BuildMode::Send))
            Send(*this, *write);
        break;
    case ReqReadChain:
        if (const auto read = pvyr::ReadChain(ReadAllSelector))
            Send(*this, *read);
        break;
    default:
        break;   // the other kinds are sent by their own windows or not at all
    }
}
