// M-Bus answers on the main window: the long frame with its header and records, the
// acknowledgement that moves a step list on, the short replies that are errors; and the modem's
// text lines.
//
// A long frame that reached its length (valid or not) and a lone 0xE5 complete the answer. One
// other byte, two bytes and three to nine bytes are reported but leave it open, as they may
// begin a long frame: the answer time-out, restarted on every such event, ends a request that
// gets only those.
//
// The bus tools (device search, bus-wide configuration, single address setting) take their own
// steps at the points marked "Bus tools:".
#include "HM_Log_Main.h"

#include <QTime>

#include "Application.h"
#include "BroadcastSet.h"
#include "Colors.h"
#include "DevSearch.h"
#include "EI_Config.h"
#include "ExchangeTexts.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "IrDA_Cfg.h"
#include "LocalSet.h"
#include "MBusRecords.h"
#include "Other.h"
#include "RequestStart.h"
#include "StringGrid.h"
#include "TechWin.h"

namespace {

QString Hex2(int b) { return QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

bool MBusChosen() { return Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus; }

// The modem's lines are cut at this length when no CR comes.
constexpr int TextLineLimit = TFrm_HM_Log::FrameBufSize;

// A short answer that the device search takes ends the answer: no time-out follows it.
bool TakenBySearch(TFrm_HM_Log &m)
{
    if (m.RequestKind != ReqBusSearch || !Frm_DevSrch->SearchShortAnswer())
        return false;
    m.AnswerDone = 1;
    m.ExTOTimer->SetEnabled(false);
    return true;
}

} // namespace

void TFrm_HM_Log::AddMBusAnswerLine(const QString &suffix)
{
    AddExchangeLogLine(ReceivedFrameLine(QTime::currentTime(), {FrameBuf, std::size_t(RxCount)}) + suffix);
}

void TFrm_HM_Log::ShowMBusAnswerError(const QString &text)
{
    ShowExchangeStatus(text);
    AnswerErrorShown = 1;
}

void TFrm_HM_Log::DropOtherMBusFrames()
{
    if (!MBusChosen())
        return;
    // An acknowledgement names no device: only long frames are told apart.
    const std::optional<quint8> asked = mbus::AnsweringAddress({SentHead, std::size_t(SentHeadLen)});
    if (!asked)
        return;
    for (;;) {
        const mbus::LongFrame f = mbus::CheckLongFrame({FrameBuf, std::size_t(RxCount)});
        if (f.check != mbus::LongCheck::Valid || FrameBuf[f.start + mbus::LongA] == *asked)
            return;
        // A device asked before, answering late.
        DropReceived(f.ChecksumPos() + 2);
    }
}

void TFrm_HM_Log::ReceiveMBus()
{
    if (!MBusChosen())
        return;
    if (RxCount <= 9) {
        ShowMBusAnswerError(ExchangeErrorText());
        // Several devices answering a search's selection at once garble each other.
        if (TakenBySearch(*this))
            return;
        RestartAnswerTimeout();
        return;
    }
    const mbus::LongFrame f = mbus::CheckLongFrame({FrameBuf, std::size_t(RxCount)});
    FrameStart = f.start;
    if (f.check == mbus::LongCheck::Incomplete) {
        RestartAnswerTimeout();
        return;
    }
    AnswerDone = 1;
    ShowMBusLongFrame(f);
    // Bus tools: a long frame acknowledges no step of a bus-wide run; its meter fails as in
    // silence, and the run goes on.
    if (RequestKind == ReqBusConfig)
        BusConfigDeviceFailed();
}

void TFrm_HM_Log::ShowMBusLongFrame(const struct mbus::LongFrame &f)
{
    const int step = Frm_DevSrch->SearchStep;
    switch (f.check) {
    case mbus::LongCheck::BadSync:
        ShowMBusAnswerError(QStringLiteral("Извините, ошибка обмена. Неверный синхробайт сообщения."));
        AddMBusAnswerLine(StepErrorSuffix(QStringLiteral("SYN"), step));
        return;
    case mbus::LongCheck::BadCommand:
        ShowMBusAnswerError(QStringLiteral(
            "Извините, ошибка обмена. Получен неверный код команды или неверный адрес устройства."));
        AddMBusAnswerLine(StepErrorSuffix(QStringLiteral("CMD"), step));
        // A long frame is no answer to a search's selection, even one garbled by several devices.
        return;
    case mbus::LongCheck::BadChecksum:
        ShowMBusAnswerError(QStringLiteral("Извините, ошибка обмена. Ошибка контрольной суммы сообщения."));
        AddMBusAnswerLine(StepErrorSuffix(QStringLiteral("CRC"), step));
        return;
    case mbus::LongCheck::BadRecords:
        // Refused whole: no panel shows part of a telegram that cannot be read to its end.
        ShowMBusAnswerError(ExchangeErrorText());
        AddMBusAnswerLine({});
        return;
    default:
        break;
    }
    AddMBusAnswerLine({});
    ShowMBusHeader(f.start);
    FrameStart = f.start + mbus::LongRecords;
    while (FrameStart < f.ChecksumPos())
        DisplayUnsw_MBus();
    if (Frm_Other->TechPolling == 1)
        AddTechnologyRow();
    if (RequestKind == ReqBusSearch)
        Frm_DevSrch->SearchReadout();
    ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
}

void TFrm_HM_Log::ShowMBusHeader(int F)
{
    const quint8 *h = FrameBuf + F;
    TFrm_ExtInt *v = Frm_ExtInt;
    MBusAnswerAddr = h[mbus::LongA];
    const int id = mbus::LongIdent;
    v->Pnl_Serial->setText(Hex2(h[id + 3]) + Hex2(h[id + 2]) + Hex2(h[id + 1]) + Hex2(h[id]));
    v->Pnl_Type->setText(Hex2(h[mbus::LongMedium]));
    if (FwVersion > 0x509)
        Frm_HM_Cfg->CmBox_DevType->setCurrentIndex(h[mbus::LongMedium] == 0x04 ? 0 : 1);
    v->Pnl_Version->setText(Hex2(h[mbus::LongVersion]));
    const int w = h[mbus::LongManufacturer + 1] * 256 + h[mbus::LongManufacturer];
    v->Pnl_Man->setText(QString(QChar(w / 1024 + 64)) + QChar(w % 1024 / 32 + 64) + QChar(w % 32 + 64));
}

void TFrm_HM_Log::AddTechnologyRow()
{
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    const TFrm_ExtInt *v = Frm_ExtInt;
    const int r = grid->RowCount() - 1;
    grid->SetCells(0, r, tk::DateTimeToStr(QDateTime::currentDateTime()));
    grid->SetRowCount(grid->RowCount() + 1);
    Frm_TechWin->Lbl_Count->setText(QStringLiteral("Count: ") + QString::number(grid->RowCount() - 2));
    grid->SetCells(1, 0, v->Lbl_Q->text());
    grid->SetCells(1, r, v->Pnl_Q->text());
    grid->SetCells(3, r, v->Pnl_V->text());
    grid->SetCells(5, r, v->Pnl_Thot->text());
    grid->SetCells(7, r, v->Pnl_Tcool->text());
}

void TFrm_HM_Log::ReceiveMBusShort()
{
    if (!MBusChosen() || (RxCount != 1 && RxCount != 2))
        return;
    ExTOTimer->SetEnabled(false);
    if (RxCount == 1 && FrameBuf[0] == mbus::Ack) {
        AnswerDone = 1;
        MBusAcknowledged();
        return;
    }
    ShowMBusAnswerError(ExchangeErrorText());
    if (RxCount == 2)
        AddMBusAnswerLine(StepErrorSuffix(QStringLiteral("Len2"), Frm_DevSrch->SearchStep));
    if (TakenBySearch(*this))
        return;
    // Bus tools: a wrong single byte fails the bus-wide run's meter at once; one or two bytes
    // fail the single address setting. Either ends the answer, so no time-out follows it.
    if (RequestKind == ReqBusConfig && RxCount == 1) {
        AnswerDone = 1;
        tk::SetColor(Frm_BroadSet->PrBar_Set, tk::clRed);
        BusConfigDeviceFailed();
        return;
    }
    if (RequestKind == ReqSetAddress) {
        AnswerDone = 1;
        Frm_LocalSet->AssignFailed();
        return;
    }
    RestartAnswerTimeout();
}

void TFrm_HM_Log::MBusAcknowledged()
{
    const bool list = (RequestKind == ReqProtectedWrite || RequestKind == ReqBusConfig) && StepIndex >= 0
                      && StepIndex < StepListSize;
    if (!list) {
        ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
    } else {
        ShowExchangeStatus(QStringLiteral("Обмен успешно завершен. ") + QString::number(StepIndex));
        if (StepList[StepIndex] == StepSetPrimaryAddress) {
            // The meter answers at its new address from now on; the test and broadcast
            // addresses stay what they are.
            const qint32 kept = MeterAddr;
            const int address = Frm_EI_Cfg->SpEdit_PrimAddr->value();
            Frm_IrDA_Cfg->SpEdit_PrimAddr->setValue(address);
            MeterAddr = Frm_IrDA_Cfg->RdBtn_PrimaryAddr->isChecked() ? address : kept;
        }
        ++StepIndex;
        if (StepIndex >= StepListSize || StepList[StepIndex] == StepEnd) {
            ShowExchangeStatus(QStringLiteral("Обмен успешно завершен. Все параметры переданы."));
            // Bus tools: the bus-wide run's meter is done.
            if (RequestKind == ReqBusConfig)
                BusConfigDeviceDone();
        } else {
            StartRequest(RequestKind, MBusSendTO);
        }
    }
    AddMBusAnswerLine({});
    if (RequestKind == ReqBusSearch)
        Frm_DevSrch->SearchAcknowledged();
    // Bus tools: the acknowledgement step of the single address setting.
    if (RequestKind == ReqSetAddress)
        Frm_LocalSet->AssignAcknowledged();
}

void TFrm_HM_Log::ReceiveTextLines()
{
    if (Frm_IrDA_Cfg->ProtocolIndex != TFrm_IrDA_Cfg::ProtocolTextLines)
        return;
    int i = 0;
    // A new answer drops what an earlier one left unfinished; a CR LF with nothing after it is
    // the end of that line instead.
    if (RxCount > 2 && FrameBuf[0] == 0x0D && FrameBuf[1] == 0x0A) {
        TextLineBuf.clear();
        i = 2;
    }
    const auto logLine = [this] {
        if (!TextLineBuf.isEmpty())
            AddExchangeLogLine(QStringLiteral("M->PC:  ") + TextLineBuf);
        TextLineBuf.clear();
    };
    while (i < RxCount) {
        for (; i < RxCount && FrameBuf[i] != 0x0D; ++i) {
            TextLineBuf += QChar(FrameBuf[i]);
            if (TextLineBuf.size() >= TextLineLimit)
                logLine();
        }
        if (i < RxCount) {
            logLine();
            i += 2;   // the CR and the LF taken to follow it
        }
    }
    DropReceived(RxCount);
}
