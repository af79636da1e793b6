// Silence after a request: the time-out report, archive block retries and skips, the next
// port of the port search, the end of the pulse check, broadcasts that get no answer, the
// next device of a bus-wide run, and the time-out lines of the M-Bus search.
#include "HM_Log_Main.h"

#include <QTime>

#include <algorithm>

#include "ArchiveLayouts.h"
#include "BroadcastSet.h"
#include "CalendarLog.h"
#include "DevSearch.h"
#include "ExchangeTexts.h"
#include "ExtInterface.h"
#include "IrDA_Cfg.h"
#include "MBusRecords.h"
#include "Progress.h"
#include "PulsesCheck.h"
#include "RequestStart.h"
#include "StringGrid.h"

namespace {

const QString BroadcastSentText = QStringLiteral("Широковещательная команда записи успешно передана.");

} // namespace

void TFrm_HM_Log::ExTOTimerTimer()
{
    ExTOTimer->SetEnabled(false);
    ExTimer->SetEnabled(false);
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    // The answer is given up: what still comes of it is not taken for the next request's.
    // The modem's text lines are no answers and keep coming.
    if (protocol != TFrm_IrDA_Cfg::ProtocolTextLines)
        AnswerDone = 1;
    if (!AnswerErrorShown)
        ShowExchangeStatus(QStringLiteral("Извините, ошибка обмена. Устройство не отвечает."));
    const bool proprietary = protocol == TFrm_IrDA_Cfg::ProtocolPVYR;
    const bool mbus = protocol == TFrm_IrDA_Cfg::ProtocolMBus;

    if (RequestKind == ReqArchiveBlockSent && ExpectedCmd == CmdReadArchiveBlock) {
        ShowExchangeStatus(QStringLiteral("Извините, ошибка связи. Теплосчетчик не отвечает.  ") + QString::number(LogRetries));
        ArchiveBlockRetry(true);
    }
    if (proprietary && RequestKind == ReqPortSearch && ExpectedCmd == CmdReadIdentification)
        PortSearchNext();
    if (proprietary && Frm_PlsChk->CheckStep != 0) {
        TFrm_PlsChk *check = Frm_PlsChk;
        check->Lbl_Satus->setText(QStringLiteral("Устройство не отвечает. Проверка прервана."));
        check->CheckStep = 0;
        check->Timer_Check->SetEnabled(false);
        check->Timer_Pulses->SetEnabled(false);
    }
    if (!MoveBroadcastOn() && RequestKind == ReqBusConfig && (mbus || protocol == TFrm_IrDA_Cfg::ProtocolModbus))
        BusConfigDeviceFailed();
    if (mbus && (RequestKind == ReqBusSearch || RequestKind == ReqSetAddress)) {
        AddExchangeLogLine(ReceivedFrameLine(QTime::currentTime(), {})
                           + TimeoutStepName(Frm_DevSrch->SearchStep, RequestKind == ReqSetAddress));
    }
}

// No answer comes to the broadcast address, so each frame's time-out moves a step list or
// password chain on as its acknowledgement would; only the last frame reports the write.
// A telegram a window addressed to 255 itself (the single commands' reset) is answered by none.
bool TFrm_HM_Log::SentToBroadcast() const
{
    return mbus::TelegramAddress({SentHead, std::size_t(SentHeadLen)}) == quint8(BroadcastAddress);
}

bool TFrm_HM_Log::MoveBroadcastOn()
{
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    const bool mbus = protocol == TFrm_IrDA_Cfg::ProtocolMBus;
    const bool modbus = protocol == TFrm_IrDA_Cfg::ProtocolModbus;
    const bool busRun = RequestKind == ReqBusConfig;
    bool broadcast = false;
    if (busRun)
        broadcast = (mbus || modbus) && Frm_BroadSet->RdBtn_BroadAddr->isChecked();
    else
        broadcast = (MeterAddr == BroadcastAddress && (mbus || (modbus && ExpectedCmd == ModbusWriteRegisters)))
                    || (mbus && SentToBroadcast());
    if (!broadcast)
        return false;

    const auto finish = [this, busRun] {
        if (FrameWritten)
            ShowExchangeStatus(BroadcastSentText);
        if (busRun) {
            Frm_BroadSet->PrBar_Set->setValue(100);
            RequestKind = ReqIdle;
        }
    };
    const bool stepList = busRun || (mbus && RequestKind == ReqProtectedWrite);
    if (stepList) {
        const int next = StepIndex + 1;
        if (next >= 0 && next < StepListSize && StepList[next] != StepEnd) {
            StepIndex = next;
            StartRequest(RequestKind, MBusSendTO);
        } else {
            finish();
        }
    } else if (modbus && RequestKind == ReqOpenSession) {
        StartRequest(ReqProtectedWrite, ModbusSendTO);
    } else if (modbus && RequestKind == ReqProtectedWrite) {
        StartRequest(ReqCloseSession, ModbusSendTO);
    } else {
        finish();
    }
    return true;
}

void TFrm_HM_Log::ArchiveBlockRetry(bool fullStop)
{
    ++LogRetries;
    if (LogRetries < 5) {
        StartArchiveBlock(ArchiveRepeatInterval);
        return;
    }
    ++LogBlock;
    if (LogBlock < archive::SkipLimit(DeviceFamily, LogKind, FwVersion)) {
        ShowExchangeStatus(QStringLiteral("Переход на следующий блок ") + QString::number(LogBlock)
               + (fullStop ? QStringLiteral(".") : QString()));
        LogRetries = 0;
        Frm_CalendarLog->LogRowCount += 8;
        StartArchiveBlock(ArchiveSkipInterval);
    } else {
        ShowExchangeStatus(StatusBar->PanelText(0) + QStringLiteral("  Окончание повторных запросов."));
    }
}
