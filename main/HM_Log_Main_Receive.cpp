// The receive side of the exchange engine: bytes from the port into the frame buffer, the
// proprietary answer's check and its dispatch to the decoder of the window that asked, the
// pulse-check steps and the archive-block tail.
#include "HM_Log_Main.h"

#include <QDateTime>

#include <algorithm>

#include "AlarmLog.h"
#include "AnswerLength.h"
#include "CalendarLog.h"
#include "Colors.h"
#include "EI_Config.h"
#include "ExchangeTexts.h"
#include "ExtInterface.h"
#include "FlowTest.h"
#include "HM_Config.h"
#include "HM_Log_Main_pVYR.h"
#include "IrDA_Cfg.h"
#include "IrDA_Veltar.h"
#include "LoRaWAN_Config.h"
#include "NBFi_Config.h"
#include "Other.h"
#include "PulsesCheck.h"
#include "RFPktLog.h"
#include "RTC.h"
#include "Remote.h"
#include "Sns_Config.h"
#include "eFuse.h"

namespace {

constexpr int ReadChunk = 256;   // one read per event

} // namespace

void TFrm_HM_Log::OnReceiveChars(QObject *)
{
    // The flow test's stream is no answer: its reader takes the port's bytes.
    if (Frm_Flow->FlowTestActive)
        return;
    quint8 local[ReadChunk];
    const int n = SerialPort->Read(local, ReadChunk);
    // After a handled answer the rest is read and dropped; the next send purges the port.
    if (AnswerDone)
        return;
    // Nothing is stored past the buffer; a full buffer ends the answer.
    const int take = std::clamp(n, 0, FrameBufSize - RxCount);
    std::copy_n(local, take, FrameBuf + RxCount);
    RxCount += take;
    if (Frm_Flow->StopAnswerDue && !SkipStreamTail())
        return;
    // Before anything counts as this request's answer: what belongs to another request neither
    // stops its time-out nor stands for its answer.
    DropOtherModbusAnswers();
    DropOtherMBusFrames();
    if (RxCount <= 2) {
        ReceiveMBusShort();
        // A line still open takes its next bytes at once: they may be its own CR LF, which
        // held back would begin the next answer and drop the line.
        if (!TextLineBuf.isEmpty())
            ReceiveTextLines();
        return;
    }
    ExTOTimer->SetEnabled(false);
    AnswerStarted = 1;
    const bool proprietary = Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR;
    if (proprietary) {
        if (ReceivePvyr())
            return;
        RestartAnswerTimeout();
    }
    if (EditionCode == EditionFactory)
        ShowExchangeStatus(StatusBar->PanelText(0) + QLatin1Char(' ') + QString::number(RxCount));
    ReceiveMBus();
    ReceiveTextLines();
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolModbus)
        ReceiveModbus();
}

bool TFrm_HM_Log::SkipStreamTail()
{
    const flow::TailSkip tail = flow::SkipStreamTail(std::span<const quint8>(FrameBuf, std::size_t(RxCount)));
    DropReceived(int(tail.skip));
    if (!tail.wait)
        Frm_Flow->StopAnswerDue = 0;
    return !tail.wait;
}

void TFrm_HM_Log::RestartAnswerTimeout()
{
    ExTOTimer->SetEnabled(false);
    ExTOTimer->SetInterval(AnswerTimeoutMs);
    ExTOTimer->SetEnabled(true);
}

void TFrm_HM_Log::DropReceived(int count)
{
    count = std::clamp(count, 0, RxCount);
    std::copy(FrameBuf + count, FrameBuf + RxCount, FrameBuf);
    RxCount -= count;
    FrameStart = 0;
}

void TFrm_HM_Log::AddExchangeLogLine(const QString &line)
{
    Frm_Remote->Memo_AT->appendPlainText(line);
}

void TFrm_HM_Log::ShowAnswerCheckError(pvyr::Check check)
{
    switch (check) {
    case pvyr::Check::BadSync:
        ShowExchangeStatus(QStringLiteral("Извините, ошибка обмена. Неверный синхробайт сообщения."));
        break;
    case pvyr::Check::BadChecksum:
        ShowExchangeStatus(QStringLiteral("Извините, ошибка обмена. Ошибка контрольной суммы сообщения."));
        break;
    case pvyr::Check::WrongCode:
        ShowExchangeStatus(QStringLiteral("Извините, ошибка обмена. Получен неверный код команды."));
        break;
    case pvyr::Check::Short:
        ShowExchangeStatus(ShortAnswerText());
        break;
    default:
        break;
    }
    // A garbled answer ends the pulse check as silence would: left waiting, it would take the
    // next read of another window as its own and write the meter's parameters.
    if (Frm_PlsChk->CheckStep != 0)
        Frm_PlsChk->Abort();
}

bool TFrm_HM_Log::ReceivePvyr()
{
    const std::span<const quint8> held(FrameBuf + FrameStart, std::size_t(RxCount - FrameStart));
    const std::size_t room = std::size_t(FrameBufSize - FrameStart);
    if (!pvyr::IsComplete(held, room))
        return false;
    // One answer per request, valid or not.
    AnswerDone = 1;
    // The adapter's address answer is six bytes long like a status answer; to its own read it
    // is the address.
    if (held[2] == 6 && ExpectedCmd != CmdAdapterReadAddress) {
        HM_ErrMsg_Read();
    } else {
        // An answer short of what its decoder reads reaches no decoder: half its fields would
        // show beside the last read's, and a write would send them back.
        const int minLength = pvyr::MinAnswerLength(AnswerCode(quint8(ExpectedCmd)), IdentifiedMeter());
        const pvyr::Check check = pvyr::CheckAnswer(held, room, ExpectedCmd, std::size_t(minLength));
        if (check == pvyr::Check::Valid) {
            DispatchPvyrAnswer(held[3]);
            ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
            PulseCheckAfterAnswer();
        } else {
            ShowAnswerCheckError(check);
        }
    }
    ArchiveTail();
    return true;
}

void TFrm_HM_Log::DispatchPvyrAnswer(quint8 code)
{
    struct Route {
        quint8 code;
        void (*decode)();
    };
    static const Route routes[] = {
        {AnswerCode(CmdReadIdentification), [] { Frm_HM_Log->DisplayHC_Msg(); }},
        {AnswerCode(CmdReadDeviceParams), [] { Frm_HM_Cfg->DisplaySC_Msg(); }},
        {AnswerCode(CmdReadUltrasonicSettings), [] { Frm_Other->DisplayUS(); }},
        {AnswerCode(CmdRMV), [] { Frm_Other->DisplayMV(); }},
        {AnswerCode(CmdReadClock), [] { Frm_RTC->DisplayRTC_Msg(); }},
        {AnswerCode(CmdRCF), [] { Frm_Other->DisplayCF(); }},
        {AnswerCode(CmdReadSensorConfig), [] { Frm_SnsCfg->DisplaySP_Msg(); }},
        {AnswerCode(CmdRCL), [] { Frm_Other->DisplayCwD(); }},
        {AnswerCode(CmdReadArchiveBlock), [] { Frm_CalendarLog->DisplayMA(); }},
        {AnswerCode(CmdReadLoRaWANIds), [] { Frm_LoRaWAN_Cfg->DisplayID_Msg(); }},
        {AnswerCode(CmdReadLoRaWANParams), [] { Frm_LoRaWAN_Cfg->DisplayParam_Msg(); }},
        {AnswerCode(CmdReadNBFiDataProtocol), [] { Frm_NBFi_Cfg->DisplayAL_Msg(); }},
        {AnswerCode(CmdReadNBFiIds), [] { Frm_NBFi_Cfg->DisplayID_Msg(); }},
        {AnswerCode(CmdReadNBFiRadio), [] { Frm_NBFi_Cfg->DisplayRF_Msg(); }},
        {AnswerCode(CmdReadNBFiStack), [] { Frm_NBFi_Cfg->DisplayNB_Msg(); }},
        {AnswerCode(CmdReadExtInterface), [] { Frm_EI_Cfg->DisplayEI_Msg(); }},
        {AnswerCode(CmdReadPulseDevices), [] { Frm_HM_Cfg->DisplayED_Msg(); }},
        {AnswerCode(CmdRFC), [] { Frm_Other->DisplayFC(); }},
        {AnswerCode(CmdFlowTest), [] { Frm_Other->DisplayFT(); }},
        {AnswerCode(CmdEnergyTest), [] { Frm_Other->DisplayET(); }},
        {AnswerCode(CmdEFuse), [] { Frm_eFuse_Blw->DisplayEFuse(); }},
        {AnswerCode(CmdRPS), [] { Frm_HM_Log->ShowMeterPassword(); }},
        {AnswerCode(CmdAdapterReadInfo), [] { Frm_IrDA_Cfg->DisplayHC(); }},
        {AnswerCode(CmdAdapterReadMode), [] { Frm_IR_Adapter->DisplayMode(); }},
        {AnswerCode(CmdAdapterReadAddress), [] { Frm_IrDA_Cfg->DisplayNA(); }},
        {AnswerCode(CmdAdapterReadLine), [] { Frm_IrDA_Cfg->DisplayIM(); }},
        {AnswerCode(CmdAdapterReadRefPulses), [] { Frm_IR_Adapter->DisplayEtPulses(); }},
        {AnswerCode(CmdAdapterReadMeterPulses), [] { Frm_IR_Adapter->DisplayHMPulses(); }},
    };
    for (const Route &route : routes) {
        if (route.code == code) {
            route.decode();
            return;
        }
    }
}

void TFrm_HM_Log::ShowMeterPassword()
{
    // A password answer without its two bytes shows nothing rather than bytes of another frame.
    if (FrameBuf[FrameStart + 2] < 7)
        return;
    const int password = FrameBuf[FrameStart + 4] * 256 + FrameBuf[FrameStart + 5];
    Frm_Other->Pnl_Psw->setText(QString::number(password));
}

void TFrm_HM_Log::PulseCheckAfterAnswer()
{
    // The check's steps wait for its own reads; another answer must not move them on.
    TFrm_PlsChk *check = Frm_PlsChk;
    if (ExpectedCmd == CmdReadDeviceParams && check->CheckStep == 1 && !check->ParamsRead)
        check->ParamsAnswered();
    else if (ExpectedCmd == CmdRMV)
        check->MeasuredValuesAnswered();
}

void TFrm_HM_Log::ArchiveTail()
{
    // Only the answer to an archive block request moves the archive read.
    if (RequestKind != ReqArchiveBlockSent || ExpectedCmd != CmdReadArchiveBlock)
        return;
    // The archive decoder clears the flag when it takes a block; still set, the block is lost.
    if (AnswerStarted) {
        ShowExchangeStatus(StatusBar->PanelText(0) + QStringLiteral("  ") + QString::number(LogRetries));
        ArchiveBlockRetry(false);
    }
    if (LogStop) {
        ExTimer->SetEnabled(false);
        ExTOTimer->SetEnabled(false);
        ShowLogReadStopped();
    }
}

void TFrm_HM_Log::ShowLogReadStopped()
{
    if (Frm_CalendarLog->LogEndReached)
        // Whether any record came: LogBlock is never 0 once a block has been read.
        ShowExchangeStatus(Frm_CalendarLog->LogRowCount == 0 ? QStringLiteral("Журнал пуст. Чтение журнала завершено.")
                             : QStringLiteral("Последующие записи журнала пусты. Чтение журнала завершено."));
    else
        ShowExchangeStatus(QStringLiteral("Процесс чтения журнала прерван пользователем."));
    QProgressBar *gauge = nullptr;
    switch (LogKind) {
    case LogHour: gauge = Frm_CalendarLog->Gauge_HourLog; break;
    case LogDay: gauge = Frm_CalendarLog->Gauge_DayLog; break;
    case LogMonth: gauge = Frm_CalendarLog->Gauge_MonthLog; break;
    case LogYear: gauge = Frm_CalendarLog->Gauge_YearLog; break;
    case LogEvents: gauge = Frm_AlarmLog->Gauge_ErrorLog; break;
    case LogRadioPackets: gauge = Frm_RFPktLog->Gauge_RFPktLog; break;
    default: break;
    }
    if (gauge)
        gauge->setValue(100);
}
