// The status answer of commands without data, and the password chain it drives:
// open session -> write -> close session, 500 ms apart.
#include "HM_Log_Main.h"

#include "Colors.h"
#include "ExchangeTexts.h"
#include "LoRaWAN_Config.h"
#include "NBFi_Config.h"
#include "Other.h"
#include "PulsesCheck.h"
#include "RequestStart.h"

namespace {

// The calibration point reports in its own coding: the high four bits name the point (4 low,
// 8 high), the low four bits 0 is success.
void ShowCalibrationPoint(quint8 status)
{
    const bool ok = (status & 0x0F) == 0;
    const std::uint32_t colour = ok ? tk::clGreen : tk::clRed;
    if (status >> 4 == 4)
        tk::SetColor(Frm_Other->Shape_Low, colour);
    if (status >> 4 == 8)
        tk::SetColor(Frm_Other->Shape_High, colour);
    ShowExchangeStatus(ok ? QStringLiteral("Калибровка успешно завершена.") : QStringLiteral("Не удалось провести калибровку."));
}
} // namespace

void TFrm_HM_Log::HM_ErrMsg_Read()
{
    const std::span<const quint8> held(FrameBuf + FrameStart, std::size_t(RxCount - FrameStart));
    const pvyr::Check check = pvyr::CheckAnswer(held, std::size_t(FrameBufSize - FrameStart), ExpectedCmd);
    if (check != pvyr::Check::Valid) {
        ShowAnswerCheckError(check);
        return;
    }
    const quint8 status = held[4];
    if (status != StatusOk) {
        if (ExpectedCmd == CmdCalibrationPoint)
            ShowCalibrationPoint(status);
        else
            ShowExchangeStatus(ExchangeErrorText() + StatusErrorText(status));
        // A refused step (a wrong password, a value out of range) ends the pulse check.
        if (Frm_PlsChk->CheckStep != 0)
            Frm_PlsChk->Abort();
        DropReceived(RxCount);
        return;   // the chain stops; a failed write leaves the session to the meter
    }

    ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
    const bool session = ExpectedCmd == CmdPasswordSession;
    if (ExpectedCmd == CmdResistanceCalibration)
        ShowExchangeStatus(QStringLiteral("Калибровка успешно завершена."));
    if (session && RequestKind == ReqOpenSession)
        ShowExchangeStatus(QStringLiteral("Парольная сессия успешно открыта."));
    if (session && RequestKind == ReqCloseSession)
        ShowExchangeStatus(QStringLiteral("Парольная сессия успешно закрыта."));
    if (session && RequestKind == ReqCloseSessionNewPsw)
        ShowExchangeStatus(QStringLiteral("Парольная сессия успешно закрыта с изменением пароля."));
    if (ExpectedCmd == CmdChangePassword)
        ShowExchangeStatus(QStringLiteral("Новый пароль успешно принят."));

    // The chain moves on only for the answer to its own frame: an adapter command sent in
    // between leaves RequestKind as it was and must not open or close anything.
    if (RequestKind == ReqOpenSession && session) {
        StartRequest(ReqProtectedWrite, NextStepInterval);
    } else if (RequestKind == ReqProtectedWrite && ExpectedCmd == ProtectedWriteCommand(RequestStep)) {
        StartRequest(RequestStep == WriteStepChangePassword ? ReqCloseSessionNewPsw : ReqCloseSession,
                     NextStepInterval);
        // A list entry is marked as written only once the meter has taken it.
        if (RequestStep == WriteStepNBFiIds)
            Frm_NBFi_Cfg->IdentifiersAccepted();
        else if (RequestStep == WriteStepLoRaWANIds)
            Frm_LoRaWAN_Cfg->IdentifiersAccepted();
        TFrm_PlsChk *check = Frm_PlsChk;
        if ((check->CheckStep == 1 || check->CheckStep == 2) && RequestStep == WriteStepDeviceParams) {
            // The pulse check leaves the session to the meter and goes on with its own steps.
            ExTimer->SetEnabled(false);
            check->Timer_Check->SetInterval(FirstStepInterval);
            check->Timer_Check->SetEnabled(true);
        }
    } else {
        DropReceived(RxCount);
    }
}
