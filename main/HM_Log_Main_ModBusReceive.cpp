// The Modbus branch of the receive handler: the answer's check, its exchange-log line, read
// answers handed to the decoder of their register block, family and firmware, write answers
// that move the password chain on, and exceptions in words. A bus-wide run takes its answers
// whole (HM_Log_Main_BusRun.cpp).
#include "HM_Log_Main.h"

#include <QTime>

#include <span>

#include "DevSearch.h"
#include "ExchangeTexts.h"
#include "IrDA_Cfg.h"
#include "ModBus_Cfg.h"
#include "ModbusAnswer.h"
#include "RequestStart.h"

namespace {

void ReceiveRead(TFrm_HM_Log &m, const mb::Answer &a, const QString &suffix);
void ReceiveWrite(TFrm_HM_Log &m, const mb::Answer &a);

// The factory edition's diagnostics: registers asked, the answer's count byte, bytes held.
QString DiagnosticSuffix(const TFrm_HM_Log &m, std::span<const quint8> rx)
{
    if (m.EditionCode != EditionFactory || rx.size() < 3)
        return {};
    const int countByte = rx[1] == mb::MbReadBySerial && rx.size() > 8 ? rx[8] : rx[2];
    return QStringLiteral(" (Rg-%1/Pk-%2/Bf-%3)").arg(m.MbRegCount).arg(countByte).arg(rx.size());
}

// The request an answer is looked for: where the last frame went and what it asked.
mb::Request SentRequest(const TFrm_HM_Log &m)
{
    if (m.SentHeadLen < 2)
        return {};
    return {m.SentHead[0], m.SentHead[1], m.MbRegCount};
}

} // namespace

void TFrm_HM_Log::DropOtherModbusAnswers()
{
    if (Frm_IrDA_Cfg->ProtocolIndex != TFrm_IrDA_Cfg::ProtocolModbus)
        return;
    const mb::Request request = SentRequest(*this);
    for (;;) {
        const std::span<const quint8> rx(FrameBuf, std::size_t(RxCount));
        const mb::Answer a = mb::CheckAnswer(rx, request);
        if (a.kind == mb::Answer::WrongCount) {
            // The request's own read, but not the registers it asked for: nothing of it is shown,
            // and its answer may still follow in time.
            const std::span<const quint8> frame = rx.first(std::size_t(a.length));
            AddExchangeLogLine(ReceivedFrameLine(QTime::currentTime(), frame));
            ShowExchangeStatus(ExchangeErrorText(QStringLiteral("Полученное количество данных не соответствует запрашиваемому"))
                               + DiagnosticSuffix(*this, frame));
            AnswerErrorShown = 1;
        } else if (a.kind != mb::Answer::Foreign) {
            return;
        }
        DropReceived(a.length);
    }
}

void TFrm_HM_Log::ReceiveModbus()
{
    const std::span<const quint8> rx(FrameBuf, std::size_t(RxCount));
    const mb::Answer a = mb::CheckAnswer(rx, SentRequest(*this));
    const QString suffix = DiagnosticSuffix(*this, rx);
    if (a.kind == mb::Answer::BadChecksum) {
        // An answer still arriving fails too: it is checked again with its next bytes, and if
        // none come, the time-out ends it with this text kept.
        ShowExchangeStatus(ExchangeErrorText(QStringLiteral("Ошибка контрольной суммы сообщения")) + suffix);
        if (RxCount >= FrameBufSize) {
            AnswerDone = 1;
        } else {
            AnswerErrorShown = 1;
            RestartAnswerTimeout();
        }
        return;
    }
    AnswerDone = 1;
    AddExchangeLogLine(ReceivedFrameLine(QTime::currentTime(), rx));
    if (RequestKind == ReqBusConfig) {
        ReceiveBusRunModbus(a, suffix);
        return;
    }

    switch (a.kind) {
    case mb::Answer::ReadShort:
        ShowExchangeStatus(ShortAnswerText() + suffix);
        break;
    case mb::Answer::Read:
        ReceiveRead(*this, a, suffix);
        break;
    case mb::Answer::Write:
        ReceiveWrite(*this, a);
        break;
    case mb::Answer::WriteRegBySerial:
        if (a.echoRegister == MbRegAddr) {
            if (RequestKind == ReqBusSearch && Frm_DevSrch->SearchStep == TFrm_DevSrch::StepModbusAddressBySerial)
                Frm_DevSrch->SearchModbusAddressWritten();
            ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
        } else {
            ShowExchangeStatus(ExchangeErrorText(QStringLiteral("Не удалось изменить значение регистра(ов).")));
        }
        break;
    case mb::Answer::WriteBySerial:
        if (a.echoRegister == MbRegAddr && a.echoCount == MbRegCount) {
            ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
        } else {
            ShowExchangeStatus(ExchangeErrorText(QStringLiteral("Не удалось изменить значение регистра(ов).")));
        }
        break;
    case mb::Answer::Exception: {
        // Every refusal is reported, with its reason when the code has one.
        const QString text = a.exceptionCode ? mb::ExceptionStatusText(*a.exceptionCode) : QString();
        ShowExchangeStatus(text.isEmpty() ? ExchangeErrorText() : text);
        break;
    }
    default:
        break;
    }
}

namespace {

// A whole read: the block of its start register decoded, walking only the registers it carries.
void ReceiveRead(TFrm_HM_Log &m, const mb::Answer &a, const QString &suffix)
{
    using Decoder = void (TFrm_HM_Log::*)();
    // A decoder is called until the answer's registers are used up; a call that takes none ends
    // the walk, so a register no map lists cannot hold the handler.
    const auto walk = [&m](Decoder decoder) {
        while (m.MbRegCount > 0) {
            const qint32 before = m.MbRegCount;
            (m.*decoder)();
            if (m.MbRegCount == before)
                break;
        }
    };
    m.MbDataStart = a.dataStart;
    m.MbDataRegs = a.Registers();
    // Only the registers the answer carries are decoded.
    m.MbRegCount = mb::BoundRegisterCount(m.MbRegCount, a);
    const std::span<const quint8> rx(m.FrameBuf, std::size_t(m.RxCount));
    bool decoded = false;
    switch (mb::BlockOf(m.MbRegAddr)) {
    case mb::Block::Ident: {
        if (m.RequestKind == ReqBusSearch) {
            // The search reads every meter with map 901, whatever its family and firmware.
            if (Frm_DevSrch->SearchStep == TFrm_DevSrch::StepModbusProbe) {
                walk(&TFrm_HM_Log::DisplayHM_ModBus_901);
                Frm_DevSrch->SearchModbusProbed();
                decoded = true;
            } else if (Frm_DevSrch->SearchStep == TFrm_DevSrch::StepModbusIdentBySerial) {
                decoded = Frm_DevSrch->SearchModbusIdent(rx, a);
            }
            break;
        }
        // Family and firmware come from registers 2, 8 and 9: an answer without them changes
        // nothing.
        if (a.Registers() < 10) {
            ShowExchangeStatus(QStringLiteral("Полученное количество данных не соответствует запрашиваемому"));
            return;
        }
        const auto reg = [&](int n) { return mb::Word(rx, m.MbDataStart + 2 * n); };
        m.FwVersion = reg(2);
        m.DeviceFamily = (reg(8) & 0xF000) == 0x2000 ? FamilyUs : FamilyMc;
        const int generation = reg(9) & 0xFF;
        if (m.DeviceFamily == FamilyMc) {
            if (generation == 1)
                m.FwVersion = 0x901;
            else if (generation == 2)
                m.FwVersion = 0x1701;
            walk(m.FwVersion > 0x1599 ? &TFrm_HM_Log::DisplayHM_ModBus_Ed2
                 : m.FwVersion > 0x799 ? &TFrm_HM_Log::DisplayHM_ModBus_901
                 : m.FwVersion > 0x519 ? &TFrm_HM_Log::DisplayHM_ModBus_521
                                     : &TFrm_HM_Log::DisplayHM_ModBus_519);
        } else {
            if (generation == 1)
                m.FwVersion = 0x111;
            else if (generation == 2)
                m.FwVersion = 0x307;
            walk(m.FwVersion > 0x199 ? &TFrm_HM_Log::DisplayHM_ModBus_Ed2 : &TFrm_HM_Log::DisplayHM_ModBus_901);
        }
        decoded = true;
        break;
    }
    case mb::Block::Param:
        walk(&TFrm_HM_Log::DisplayModbusParams);
        decoded = true;
        break;
    case mb::Block::Clock:
        walk(&TFrm_HM_Log::DisplayModbusClock);
        decoded = true;
        break;
    case mb::Block::Interface:
        walk(&TFrm_HM_Log::DisplayModbusInterface);
        if (m.RequestKind == ReqBusSearch && Frm_DevSrch->SearchStep == TFrm_DevSrch::StepModbusInterfaceBySerial)
            Frm_DevSrch->SearchModbusInterface(rx, a);
        decoded = true;
        break;
    case mb::Block::Current:
        if (m.DeviceFamily == FamilyMc) {
            walk(m.FwVersion > 0x799 ? &TFrm_HM_Log::DisplayCurMeas_ModBus_901
                 : m.FwVersion > 0x519 ? &TFrm_HM_Log::DisplayCurMeas_ModBus_521
                                     : &TFrm_HM_Log::DisplayCurMeas_ModBus_519);
            decoded = true;
        } else if (m.DeviceFamily == FamilyUs) {
            walk(&TFrm_HM_Log::DisplayCurMeas_ModBus_UsHM);
            decoded = true;
        }
        break;
    case mb::Block::LastHour:
        walk(m.FwVersion > 0x799 ? &TFrm_HM_Log::DisplayLastHour_ModBus_901 : &TFrm_HM_Log::DisplayLastHour_ModBus_519);
        decoded = true;
        break;
    case mb::Block::LastDay:
        walk(m.FwVersion > 0x799 ? &TFrm_HM_Log::DisplayLastDay_ModBus_901 : &TFrm_HM_Log::DisplayLastDay_ModBus_519);
        decoded = true;
        break;
    case mb::Block::None:
        break;
    }
    // The walk is over whatever stopped it.
    if (m.MbRegCount > 0)
        m.MbRegCount = 0;
    if (decoded)
        ShowExchangeStatus(QStringLiteral("Обмен успешно завершен") + suffix);
    else
        ShowExchangeStatus(mb::ExceptionStatusText(2));
}

// A write's echo: the password chain moves on, a new meter address is taken.
void ReceiveWrite(TFrm_HM_Log &m, const mb::Answer &a)
{
    if (a.echoRegister != m.MbRegAddr || a.echoCount != m.MbRegCount) {
        ShowExchangeStatus(ExchangeErrorText(QStringLiteral("Не удалось изменить значение регистра(ов).")));
        return;
    }
    if (m.MbRegAddr == mb::MbInterfaceFirst) {
        // The meter answers at its new address from now on.
        const int address = Frm_ModBus_Cfg->SpEdit_Addr->value();
        Frm_IrDA_Cfg->SpEdit_PrimAddr->setValue(address);
        m.MeterAddr = address;
    }
    ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
    if (m.MbRegAddr == mb::MbPasswordRegister) {
        switch (m.RequestKind) {
        case ReqOpenSession:
            ShowExchangeStatus(QStringLiteral("Парольная сессия успешно открыта."));
            StartRequest(ReqProtectedWrite, m.ModbusSendTO);
            break;
        case ReqCloseSession:
            ShowExchangeStatus(QStringLiteral("Парольная сессия успешно закрыта."));
            break;
        case ReqCloseSessionNewPsw:
            ShowExchangeStatus(QStringLiteral("Парольная сессия успешно закрыта с изменением пароля."));
            break;
        default:
            break;
        }
    }
    // The parameter, clock and interface writes close their session.
    const bool sessionWrite = m.MbRegAddr == mb::MbParamFirst || m.MbRegAddr == mb::MbClockFirst ||
                              m.MbRegAddr == mb::MbClockNewerFirst || m.MbRegAddr == mb::MbInterfaceFirst;
    if (sessionWrite && m.RequestKind == ReqProtectedWrite)
        StartRequest(ReqCloseSession, m.ModbusSendTO);
}

} // namespace
