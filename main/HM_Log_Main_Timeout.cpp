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
#include "Progress.h"
#include "PulsesCheck.h"
#include "RequestStart.h"
#include "StringGrid.h"

namespace {

const QString BroadcastSentText = QStringLiteral("Широковещательная команда записи успешно передана.");

void SetGridCell(tk::StringGrid *grid, int col, int row, const QString &text)
{
    if (row >= grid->FixedRows() && row < grid->RowCount() && col < grid->ColCount())
        grid->SetCells(col, row, text);
}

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
        broadcast = MeterAddr == BroadcastAddress && (mbus || (modbus && ExpectedCmd == ModbusWriteRegisters));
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

void TFrm_HM_Log::BusConfigDeviceFailed()
{
    TFrm_BroadSet *run = Frm_BroadSet;
    tk::StringGrid *grid = run->StrGrid_BroadAddr;
    const bool mbus = Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus;
    const bool byList = run->RdBtn_ListSecAddr->isChecked();
    QString endText;
    bool last = false;
    if (byList && !mbus) {
        ShowExchangeStatus(QStringLiteral("Извините, ошибка обмена. Не удалось передать параметры счетчику с зав.№ ")
               + (run->CurDevice < grid->RowCount() ? grid->Cells(0, run->CurDevice) : QString()) + ".");
        tk::SetProgress(run->PrBar_Set, run->CurDevice, grid->RowCount() - 1);
        SetGridCell(grid, 1, run->CurDevice, QStringLiteral("Ошибка"));
        ++run->CurDevice;
        last = run->CurDevice > grid->RowCount() - 1;
        endText = QStringLiteral("Извините, ошибка обмена. Не удалось передать параметры всем счетчикам с указанными зав.№.");
    } else {
        const int first = run->SpEdit_AddrSt->value();
        const int final = run->SpEdit_AddrFin->value();
        ShowExchangeStatus(QStringLiteral("Извините, ошибка обмена. Не удалось передать параметры счетчику с адресом ")
               + QString::number(run->CurDevice) + ".");
        tk::SetProgress(run->PrBar_Set, run->CurDevice, final);
        if (byList) {
            // An M-Bus run over the list marks the list row; its serial number stays.
            SetGridCell(grid, 1, run->CurDevice, QStringLiteral("Ошибка"));
        } else {
            const int row = run->CurDevice - first + 1;
            if (row >= grid->FixedRows() && row >= grid->RowCount() && row <= BroadcastAddress)
                grid->SetRowCount(row + 1);
            SetGridCell(grid, 0, row, QString::number(run->CurDevice));
            SetGridCell(grid, 1, row, QStringLiteral("Ошибка"));
        }
        ++run->CurDevice;
        last = run->CurDevice > final;
        endText = QStringLiteral("Извините, ошибка обмена. Не удалось передать параметры всем счетчикам в указанном "
                                 "диапазоне адресов.");
    }
    if (!mbus)
        run->CurDevFailed = 1;
    if (last) {
        ShowExchangeStatus(endText);
        RequestKind = ReqIdle;
    } else if (run->AbortRequested) {
        run->PrBar_Set->setValue(100);
        ShowExchangeStatus(endText);
        ExTimer->SetEnabled(false);
        RequestKind = ReqIdle;
    } else {
        // The same list runs for the next device.
        StepIndex = 0;
        if (mbus)
            Frm_ExtInt->MBusCField = MBusCFieldFirst;
        else
            run->CurDevFailed = 0;
        StartRequest(ReqBusConfig, MBusSendTO);
    }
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
