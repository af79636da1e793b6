// The Modbus branch of the receive handler: the answer's check, its exchange-log line, read
// answers handed to the decoder of their register block, family and firmware, write answers
// that move the password chain on, and exceptions in words.
#include "HM_Log_Main.h"

#include <QTime>

#include <span>

#include "ExchangeTexts.h"
#include "IrDA_Cfg.h"
#include "ModBus_Cfg.h"
#include "ModbusAnswer.h"
#include "RequestStart.h"

namespace {

const QString ExchangeErrorText = QStringLiteral("Извините, ошибка обмена.");

QString ExchangeError(const QString &words) { return ExchangeErrorText + QLatin1Char(' ') + words; }

} // namespace

void TFrm_HM_Log::ReceiveModbus()
{
    const std::span<const quint8> rx(FrameBuf, std::size_t(RxCount));
    const mb::Answer a = mb::CheckAnswer(rx);
    // The factory edition's diagnostics: registers asked, the answer's count byte, bytes held.
    const int countByte = rx[1] == mb::MbReadBySerial && RxCount > 8 ? rx[8] : rx[2];
    const QString suffix = EditionCode == EditionFactory
                               ? QStringLiteral(" (Rg-%1/Pk-%2/Bf-%3)").arg(MbRegCount).arg(countByte).arg(RxCount)
                               : QString();
    if (a.kind == mb::Answer::BadChecksum) {
        // An answer still arriving fails too: it is checked again with its next bytes, and if
        // none come, the time-out ends it with this text kept.
        ShowExchangeStatus(ExchangeError(QStringLiteral("Ошибка контрольной суммы сообщения")) + suffix);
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

    switch (a.kind) {
    case mb::Answer::ReadShort:
        ShowExchangeStatus(ExchangeError(QStringLiteral("Получен не весь пакет")) + suffix);
        break;
    case mb::Answer::Read:
        ReceiveModbusRead(a, suffix);
        break;
    case mb::Answer::Write:
        ReceiveModbusWrite(a);
        break;
    case mb::Answer::WriteRegBySerial:
        if (a.echoRegister == MbRegAddr) {
            // Bus search: the address-assignment step takes the answer here.
            ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
        } else {
            ShowExchangeStatus(ExchangeError(QStringLiteral("Не удалось изменить значение регистра(ов).")));
        }
        break;
    case mb::Answer::WriteBySerial:
        if (a.echoRegister == MbRegAddr && a.echoCount == MbRegCount) {
            // Bus-wide configuration by serial number: its write step takes the answer here.
        } else {
            ShowExchangeStatus(ExchangeError(QStringLiteral("Не удалось изменить значение регистра(ов).")));
        }
        break;
    case mb::Answer::Exception: {
        // Every refusal is reported, with its reason when the code has one.
        const QString words = a.exceptionCode ? mb::ExceptionText(*a.exceptionCode) : QString();
        ShowExchangeStatus(words.isEmpty() ? ExchangeErrorText : ExchangeError(words));
        break;
    }
    default:
        break;
    }
}

void TFrm_HM_Log::ReceiveModbusRead(const mb::Answer &a, const QString &suffix)
{
    using Decoder = void (TFrm_HM_Log::*)();
    // A decoder is called until the answer's registers are used up; a call that takes none ends
    // the walk, so a register no map lists cannot hold the handler.
    const auto walk = [this](Decoder decoder) {
        while (MbRegCount > 0) {
            const qint32 before = MbRegCount;
            (this->*decoder)();
            if (MbRegCount == before)
                break;
        }
    };
    MbDataStart = a.dataStart;
    MbDataRegs = a.Registers();
    // Only the registers the answer carries are decoded.
    MbRegCount = mb::BoundRegisterCount(MbRegCount, a);
    const std::span<const quint8> rx(FrameBuf, std::size_t(RxCount));
    bool decoded = false;
    switch (mb::BlockOf(MbRegAddr)) {
    case mb::Block::Ident: {
        if (RequestKind == ReqBusSearch) {
            // Bus search: the search's identification step takes the answer here.
            break;
        }
        // Family and firmware come from registers 2, 8 and 9: an answer without them changes
        // nothing.
        if (a.Registers() < 10) {
            ShowExchangeStatus(QStringLiteral("Полученное количество данных не соответствует запрашиваемому"));
            return;
        }
        const auto reg = [&](int n) { return mb::Word(rx, MbDataStart + 2 * n); };
        FwVersion = reg(2);
        DeviceFamily = (reg(8) & 0xF000) == 0x2000 ? FamilyUs : FamilyMc;
        const int generation = reg(9) & 0xFF;
        if (DeviceFamily == FamilyMc) {
            if (generation == 1)
                FwVersion = 0x901;
            else if (generation == 2)
                FwVersion = 0x1701;
            walk(FwVersion > 0x1599 ? &TFrm_HM_Log::DisplayHM_ModBus_Ed2
                 : FwVersion > 0x799 ? &TFrm_HM_Log::DisplayHM_ModBus_901
                 : FwVersion > 0x519 ? &TFrm_HM_Log::DisplayHM_ModBus_521
                                     : &TFrm_HM_Log::DisplayHM_ModBus_519);
        } else {
            if (generation == 1)
                FwVersion = 0x111;
            else if (generation == 2)
                FwVersion = 0x307;
            walk(FwVersion > 0x199 ? &TFrm_HM_Log::DisplayHM_ModBus_Ed2 : &TFrm_HM_Log::DisplayHM_ModBus_901);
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
        // Bus search: the search's interface step takes the answer here.
        walk(&TFrm_HM_Log::DisplayModbusInterface);
        decoded = true;
        break;
    case mb::Block::Current:
        if (RequestKind == ReqBusConfig && MbRegAddr == mb::MbCurrentFirst) {
            // Bus-wide configuration: the clock read-back step takes the answer here.
            decoded = true;
        } else if (DeviceFamily == FamilyMc) {
            walk(FwVersion > 0x799 ? &TFrm_HM_Log::DisplayCurMeas_ModBus_901
                 : FwVersion > 0x519 ? &TFrm_HM_Log::DisplayCurMeas_ModBus_521
                                     : &TFrm_HM_Log::DisplayCurMeas_ModBus_519);
            decoded = true;
        } else if (DeviceFamily == FamilyUs) {
            walk(&TFrm_HM_Log::DisplayCurMeas_ModBus_UsHM);
            decoded = true;
        }
        break;
    case mb::Block::LastHour:
        walk(FwVersion > 0x799 ? &TFrm_HM_Log::DisplayLastHour_ModBus_901 : &TFrm_HM_Log::DisplayLastHour_ModBus_519);
        decoded = true;
        break;
    case mb::Block::LastDay:
        walk(FwVersion > 0x799 ? &TFrm_HM_Log::DisplayLastDay_ModBus_901 : &TFrm_HM_Log::DisplayLastDay_ModBus_519);
        decoded = true;
        break;
    case mb::Block::None:
        break;
    }
    // The walk is over whatever stopped it.
    if (MbRegCount > 0)
        MbRegCount = 0;
    if (decoded)
        ShowExchangeStatus(QStringLiteral("Обмен успешно завершен") + suffix);
    else
        ShowExchangeStatus(ExchangeError(mb::ExceptionText(2)));
}

void TFrm_HM_Log::ReceiveModbusWrite(const mb::Answer &a)
{
    if (a.echoRegister != MbRegAddr || a.echoCount != MbRegCount) {
        ShowExchangeStatus(ExchangeError(QStringLiteral("Не удалось изменить значение регистра(ов).")));
        return;
    }
    if (RequestKind == ReqBusConfig) {
        // Bus-wide configuration: its write step takes the answer here.
        return;
    }
    if (MbRegAddr == mb::MbInterfaceFirst) {
        // The meter answers at its new address from now on.
        const int address = Frm_ModBus_Cfg->SpEdit_Addr->value();
        Frm_IrDA_Cfg->SpEdit_PrimAddr->setValue(address);
        MeterAddr = address;
    }
    ShowExchangeStatus(QStringLiteral("Обмен успешно завершен."));
    if (MbRegAddr == mb::MbPasswordRegister) {
        switch (RequestKind) {
        case ReqOpenSession:
            ShowExchangeStatus(QStringLiteral("Парольная сессия успешно открыта."));
            StartRequest(ReqProtectedWrite, ModbusSendTO);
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
    // A protected write closes its session; the newer meters' clock at 0x1000 too.
    const bool sessionWrite = MbRegAddr == mb::MbParamFirst || MbRegAddr == mb::MbClockFirst ||
                              MbRegAddr == mb::MbClockNewerFirst || MbRegAddr == mb::MbInterfaceFirst ||
                              MbRegAddr == mb::MbCurrentFirst;
    if (sessionWrite && RequestKind == ReqProtectedWrite)
        StartRequest(ReqCloseSession, ModbusSendTO);
}
