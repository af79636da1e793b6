// The bus-wide configuration's answer side on the main window: a meter done when its step list
// is acknowledged to the end, failed on silence or on any answer that is no acknowledgement, its
// row and the progress written, then the next meter or the run's end.
//
// A run never stands still: every answer ends its request, and every meter ends done or failed.
// Every end of a run leaves RequestKind 0, so a late acknowledgement counts for no meter; a run
// in which any meter failed ends with the failure text of its mode.
#include "HM_Log_Main.h"

#include <QDateTime>

#include <cstdlib>
#include <span>

#include "Application.h"
#include "BroadcastSet.h"
#include "ExtInterface.h"
#include "IrDA_Cfg.h"
#include "ModbusAnswer.h"
#include "Progress.h"
#include "RTC.h"
#include "RequestStart.h"
#include "StringGrid.h"

namespace {

const QString Done = QStringLiteral("Удачно");
const QString Failed = QStringLiteral("Ошибка");

// The meter's clock read back may be this far from the PC's.
constexpr qint64 ClockTolerance = 5;

bool ListRun() { return Frm_BroadSet->RdBtn_ListSecAddr->isChecked(); }

QString RowSerial()
{
    const TFrm_BroadSet *run = Frm_BroadSet;
    const tk::StringGrid *grid = run->StrGrid_BroadAddr;
    return run->CurDevice >= 0 && run->CurDevice < grid->RowCount() ? grid->Cells(0, run->CurDevice) : QString();
}

// The meter's progress and row: the list row keeps its serial number; a range row gets the
// address, the table growing for an address past its prepared rows.
void MarkMeter(const QString &result)
{
    TFrm_BroadSet *run = Frm_BroadSet;
    tk::StringGrid *grid = run->StrGrid_BroadAddr;
    if (ListRun()) {
        tk::SetProgress(run->PrBar_Set, run->CurDevice, grid->RowCount() - 1);
        if (run->CurDevice >= grid->FixedRows() && run->CurDevice < grid->RowCount())
            grid->SetCells(1, run->CurDevice, result);
        return;
    }
    tk::SetProgress(run->PrBar_Set, run->CurDevice, run->SpEdit_AddrFin->value());
    const int row = run->CurDevice - run->SpEdit_AddrSt->value() + 1;
    if (row < grid->FixedRows() || row > BroadcastAddress)
        return;
    if (row >= grid->RowCount())
        grid->SetRowCount(row + 1);
    grid->SetCells(0, row, QString::number(run->CurDevice));
    grid->SetCells(1, row, result);
}

QString MeterName()
{
    return ListRun() ? QStringLiteral("с зав.№ ") + RowSerial()
                     : QStringLiteral("с адресом ") + QString::number(Frm_BroadSet->CurDevice);
}

} // namespace

void TFrm_HM_Log::BusConfigDeviceDone()
{
    TFrm_BroadSet *run = Frm_BroadSet;
    ShowExchangeStatus(QStringLiteral("Обмен успешно завершен. Все параметры счетчику ") + MeterName()
                       + QStringLiteral(" переданы."));
    const bool clockOff = run->CurDevFailed;
    MarkMeter(clockOff ? Failed : Done);
    if (clockOff)
        run->RunFailed = 1;
    ++run->CurDevice;
    BusConfigNextDevice();
}

void TFrm_HM_Log::BusConfigDeviceFailed()
{
    TFrm_BroadSet *run = Frm_BroadSet;
    // What the meter still sends is no answer of the next one, and its time-out is over.
    ExTOTimer->SetEnabled(false);
    ShowExchangeStatus(QStringLiteral("Извините, ошибка обмена. Не удалось передать параметры счетчику ") + MeterName()
                       + QStringLiteral("."));
    MarkMeter(Failed);
    run->RunFailed = 1;
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolModbus)
        run->CurDevFailed = 1;
    ++run->CurDevice;
    BusConfigNextDevice();
}

void TFrm_HM_Log::BusConfigNextDevice()
{
    TFrm_BroadSet *run = Frm_BroadSet;
    const bool byList = ListRun();
    const bool last = byList ? run->CurDevice > run->StrGrid_BroadAddr->RowCount() - 1
                             : run->CurDevice > run->SpEdit_AddrFin->value();
    const QString failure =
        byList ? QStringLiteral("Извините, ошибка обмена. Не удалось передать параметры всем счетчикам с указанными зав.№.")
               : QStringLiteral("Извините, ошибка обмена. Не удалось передать параметры всем счетчикам в указанном "
                                "диапазоне адресов.");
    const QString success =
        byList ? QStringLiteral("Обмен успешно завершен. Все параметры всем счетчикам, с указанными зав.№, переданы.")
               : QStringLiteral("Обмен успешно завершен. Все параметры всем счетчикам, в указаном диапазоне адресов, "
                                "переданы.");
    // The end test comes before the abort test: an abort during the last meter ends as usual.
    if (last || run->AbortRequested) {
        if (!last)
            run->PrBar_Set->setValue(100);
        ShowExchangeStatus(last && !run->RunFailed ? success : failure);
        ExTimer->SetEnabled(false);
        RequestKind = ReqIdle;
        return;
    }
    // The same list runs for the next meter; an M-Bus list opens with a first SND_UD.
    StepIndex = 0;
    run->CurDevFailed = 0;
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
        Frm_ExtInt->MBusCField = MBusCFieldFirst;
    StartRequest(ReqBusConfig, MBusSendTO);
}

void TFrm_HM_Log::BusConfigNextStep(const QString &text)
{
    ShowExchangeStatus(text);
    ++StepIndex;
    if (StepIndex >= StepListSize || StepList[StepIndex] == StepEnd)
        BusConfigDeviceDone();
    else
        StartRequest(ReqBusConfig, MBusSendTO);
}

void TFrm_HM_Log::ReceiveBusRunModbus(const mb::Answer &a, const QString &suffix)
{
    const bool write = a.kind == mb::Answer::Write || a.kind == mb::Answer::WriteBySerial;
    if (write && a.echoRegister == MbRegAddr && a.echoCount == MbRegCount) {
        BusConfigNextStep(QStringLiteral("Обмен успешно завершен. ") + QString::number(StepIndex));
        return;
    }
    if (a.kind == mb::Answer::Read && MbRegAddr == mb::MbCurrentFirst && a.Registers() >= 2) {
        // The clock read back: registers 0x1000 and 0x1001, low word first.
        const std::span<const quint8> rx(FrameBuf, std::size_t(RxCount));
        const quint32 meter = mb::Long(rx, a.dataStart);
        const QString text = tk::DateTimeToStr(QDateTime::fromSecsSinceEpoch(meter, Qt::UTC));
        Frm_ExtInt->Pnl_Time->setText(text);
        Frm_RTC->Edit_Clock->setText(text.mid(11, 8));
        Frm_RTC->Edit_Data->setText(text.left(10));
        if (std::llabs(qint64(meter) - qint64(PcClockSeconds())) > ClockTolerance)
            Frm_BroadSet->CurDevFailed = 1;
        BusConfigNextStep(QStringLiteral("Обмен успешно завершен") + suffix);
        return;
    }
    // An exception, a short read, an echo of other registers: the meter fails as in silence.
    BusConfigDeviceFailed();
}
