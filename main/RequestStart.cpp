/*
 * Starts requests on the main window's exchange engine. Each start stops the previous time-out,
 * sets the request kind and the chain or step state the timer reads, and then arms ExTimer, whose
 * tick builds and sends the request. Single frames skip the timer: the caller's frame is already
 * in FrameBuf and is handed to SendFrame with its expected command and time-out. AskMeterPassword
 * is the modal prompt that protected commands call before any of these.
 */
#include "RequestStart.h"

#include <QString>

#include <algorithm>

#include "Dialogs.h"
#include "Exchange.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "Password.h"
#include "PvyrFrame.h"

bool AskMeterPassword(bool offerDefault)
{
    Frm_HM_Log->StatusBar->SetPanelText(0, QString());
    Frm_Password->Edit_Psw->clear();
    Frm_Password->PswText = QString();
    // Only EditionMakerService is offered the factory password. It is shown in clear, so the user
    // sees what will be sent.
    if (offerDefault && Frm_HM_Log->EditionCode == EditionMakerService) {
        Frm_Password->PswText = DefaultMeterPassword;
        Frm_Password->ChBox_PswShow->setChecked(true);
    }
    if (Frm_Password->ShowModal() == tk::mrOk)
        return true;
    Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("Пароль не указан, выполнение команды прервано."));
    return false;
}

namespace {

// The time-out of a request given up or already answered must not fall in the new request's
// pause, where it would switch the step timer off before the request goes out.
void StopEarlierTimeout() { Frm_HM_Log->ExTOTimer->SetEnabled(false); }

} // namespace

void StartRequest(qint32 kind, int interval)
{
    StopEarlierTimeout();
    // The kind is set before the timer is enabled, so the first tick reads the new kind.
    Frm_HM_Log->RequestKind = kind;
    Frm_HM_Log->ExTimer->SetInterval(interval);
    Frm_HM_Log->ExTimer->SetEnabled(true);
}

void StartReadChain(qint32 selector)
{
    Frm_HM_Log->ReadAllSelector = selector;
    StartRequest(ReqReadChain, FirstStepInterval);
}

void ContinueReadChain(qint32 selector)
{
    Frm_HM_Log->ReadAllSelector = selector;
    // Unlike StartRequest, this keeps RequestKind and the timer's interval as they are; only the
    // selector changes.
    StopEarlierTimeout();
    Frm_HM_Log->ExTimer->SetEnabled(true);
}

void StartPasswordChain(qint32 step, int interval)
{
    Frm_HM_Log->RequestStep = step;
    StartRequest(ReqOpenSession, interval);
}

void StartStepList(const std::vector<int> &steps, qint32 kind)
{
    int i = 0;
    for (int step : steps) {
        if (i >= TFrm_HM_Log::StepListSize)
            break;
        Frm_HM_Log->StepList[i++] = step;
    }
    // The steps run from StepList[0], and the pause before the first one is MBusSendTO.
    Frm_HM_Log->StepIndex = 0;
    StartRequest(kind, Frm_HM_Log->MBusSendTO);
}

void StartMBusStepList(const std::vector<int> &steps, qint32 kind)
{
    Frm_ExtInt->MBusCField = MBusCFieldFirst;
    StartStepList(steps, kind);
}

void StartArchiveBlock(int interval)
{
    StartRequest(ReqArchiveBlockDue, interval);
}

void SendSingleFrame(int expectedCmd, int timeout)
{
    Frm_HM_Log->RequestKind = ReqSingleFrame;
    Frm_HM_Log->SendFrame(expectedCmd, timeout);
}

void SendPvyrFrame(const pvyr::Request &request)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // TxLen is the length BuildFrame returns, and the address byte comes from PvyrAddressByte.
    m->TxLen = int(pvyr::BuildFrame(m->FrameBuf, m->PvyrAddressByte(), request.cmd, request.data));
    SendSingleFrame(request.cmd, request.timeoutMs);
}

void SendModbusRegisters(const mb::RegisterRequest &request)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The function code doubles as the expected command, so the answer is matched against it.
    // MbRegAddr and MbRegCount let the decoder walk the registers from request.first.
    const quint8 function = request.write ? ModbusWriteRegisters : ModbusReadRegisters;
    const mb::Bytes frame = mb::Frame(quint8(m->MeterAddr), function, request.Body());
    m->PutFrame(frame);
    m->MbRegAddr = request.first;
    m->MbRegCount = request.count;
    SendSingleFrame(function, AnswerTimeout);
}

void RefuseForInterface()
{
    Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно"));
}
