// The device search's step machine: start and stop, and the tick that judges the last frame and
// sends the next, by mode (primary address, wildcard secondary address, list) and protocol.
#include "DevSearch.h"

#include <QTime>

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "BusSearch.h"
#include "Dialogs.h"
#include "Exchange.h"
#include "ExchangeTexts.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "MBusTelegrams.h"
#include "ModbusAnswer.h"
#include "ModbusRequests.h"
#include "Progress.h"
#include "StringGrid.h"

namespace {

const QString CannotSearch = QStringLiteral("Невозможно осуществить поиск счетчиков по выбранному интерфейсу");
const QString FoundSuffix = QStringLiteral(" Обнаружено приборов учета - ");
const QString AssignedText = QStringLiteral("Присвоение первичных адресов завершено.");

// The C field of SND_NKE, used for the primary probe and for the deselection.
constexpr quint8 SndNkeC = 0x40;
// The C field of the selection frame. It is stored in MBusCField, and the next SND_UD or REQ_UD2 C
// field is derived from that stored value.
constexpr qint32 MBusSelectC = 0x53;

bool MBusSelected() { return Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus; }

} // namespace

void TFrm_DevSrch::Btn_SearchClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // One button both starts and stops a search; RequestKind tells which of the two a click means.
    if (m->RequestKind == ReqBusSearch) {
        // Stop: the next tick only ends the mode; no frame goes out after this.
        ShowExchangeStatus(QString());
        m->RequestKind = ReqIdle;
        Btn_Search->setText(QStringLiteral("Начать поиск"));
        // SearchPos is moved past the end of the primary range. The tick still pending sees
        // RequestKind idle and finishes through EndAfterStop.
        SearchPos = SpEdit_AddrMax->value() + 1;
        tk::SetProgress(PrBar_Search, 100);
        ReenableControls();
        return;
    }
    ShowExchangeStatus(QString());
    FoundCount = 0;
    // The mode and setting controls stay locked for the whole run; ReenableControls unlocks them
    // again by mode.
    for (QWidget *w : std::initializer_list<QWidget *>{RdBtn_PrimAddr, RdBtn_AllSecAddr, RdBtn_ListSecAddr,
                                                       SpEdit_AddrMin, SpEdit_AddrMax, ChBox_LSB, Btn_ListRead,
                                                       SpEdit_Addr, ChBox_SetPrimAddr})
        w->setEnabled(false);
    Lbl_SecAddrSrch2->clear();
    Lbl_DevFind2->clear();
    for (QWidget *w : std::initializer_list<QWidget *>{Lbl_SecAddrSrch1, Lbl_SecAddrSrch2, Lbl_DevFind1, Lbl_DevFind2})
        w->setVisible(false);
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol != TFrm_IrDA_Cfg::ProtocolMBus && protocol != TFrm_IrDA_Cfg::ProtocolModbus) {
        ShowExchangeStatus(CannotSearch);
        tk::MessageDlg(CannotSearch + u'.', tk::MsgDlgType::Information, tk::mbOK);
        return;
    }
    const bool mbus = protocol == TFrm_IrDA_Cfg::ProtocolMBus;
    tk::StringGrid *grid = StrGrid_Dev;
    // List mode keeps the table rows and clears every cell except the serial number in column 1.
    if (RdBtn_ListSecAddr->isChecked()) {
        // The serial numbers stay; what a search finds is filled in anew.
        for (int row = 1; row < grid->RowCount(); ++row) {
            for (int col : {0, 2, 3, 4, 5})
                grid->SetCells(col, row, QString());
        }
        ShowExchangeStatus(QStringLiteral(
            "Производится присвоение первичных адресов по списку вторичных адресов счетчиков. Ожидайте ..."));
        // The list search starts at row 1. M-Bus starts by selecting the row's serial number, and
        // Modbus reads the identification by serial number. Assigned addresses count up from
        // SpEdit_Addr.
        SearchStep = mbus ? StepSelect : StepModbusIdentBySerial;
        SearchPos = 1;
        NextAssignAddr = SpEdit_Addr->value();
    } else {
        // The primary and wildcard modes build a new table below the header.
        grid->SetRowCount(1);
        if (RdBtn_PrimAddr->isChecked()) {
            ShowExchangeStatus(
                QStringLiteral("Производится поиск счетчиков по первичным адресам. Ожидайте ..."));
            SearchPos = SpEdit_AddrMin->value();
            SearchStep = mbus ? StepPrimaryProbe : StepModbusProbe;
            Lbl_SecAddrSrch2->setText(QString::number(SearchPos));
        } else {
            ShowExchangeStatus(QStringLiteral(
                "Производится присвоение первичных адресов по вторичным адресам счетчиков. Ожидайте ..."));
            SearchPos = 1;
            NextAssignAddr = SpEdit_Addr->value();
            SearchStep = StepSelect;
            // FirstMask gives the starting mask and the digit it varies, according to the digit
            // order.
            const mbus::SearchMask first = mbus::FirstMask(ChBox_LSB->isChecked());
            SearchMask = first.mask;
            SearchDigit = first.digit;
            Lbl_SecAddrSrch2->setText(SearchMask);
        }
        Lbl_SecAddrSrch1->setVisible(true);
        Lbl_SecAddrSrch2->setVisible(true);
    }
    Lbl_DevFind2->setText(QString::number(FoundCount));
    Lbl_DevFind1->setVisible(true);
    Lbl_DevFind2->setVisible(true);
    m->RequestKind = ReqBusSearch;
    tk::SetProgress(PrBar_Search, 0);
    // Starting at -1 means the first tick, which has nothing to judge yet, is not counted as a
    // failed try. With a repeat count of 3, that tick raises the count to 0, and only three silent
    // ticks after that fail the step.
    NoAnswerCount = -1;
    ProbeAnswered = 0;
    // The first tick comes after the M-Bus send timeout for either protocol, and that tick sends
    // the first frame.
    WaitTimer->SetInterval(m->MBusSendTO);
    WaitTimer->SetEnabled(true);
    Btn_Search->setText(QStringLiteral("Прервать поиск"));
}

void TFrm_DevSrch::WaitTimerTimer()
{
    // The timer works as one-shot: it is stopped here and started again only by a send path. A
    // tick that ends the search therefore leaves the timer stopped.
    WaitTimer->SetEnabled(false);
    if (Frm_HM_Log->RequestKind != ReqBusSearch) {
        EndAfterStop();
        return;
    }
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    const bool mbus = protocol == TFrm_IrDA_Cfg::ProtocolMBus;
    if (!mbus && protocol != TFrm_IrDA_Cfg::ProtocolModbus) {
        // The line changed under the search: nothing is sent on it.
        Frm_HM_Log->RequestKind = ReqIdle;
        EndAfterStop();
        return;
    }
    // Primary mode serves both protocols, list mode has one tick for each protocol, and the
    // wildcard search runs on M-Bus only.
    if (RdBtn_PrimAddr->isChecked())
        PrimaryTick(mbus);
    else if (RdBtn_ListSecAddr->isChecked())
        mbus ? ListMBusTick() : ListModbusTick();
    else if (mbus)
        SecondaryTick();
    else {
        // No wildcard search on Modbus: the machine stops.
        Frm_HM_Log->RequestKind = ReqIdle;
        EndAfterStop();
    }
}

// A step that was answered clears the flag and is not a failure. Otherwise the silence is counted,
// and the step fails once NoAnswerCount reaches repeats. Example with repeats 3 and the count at
// 0: ticks raise it to 1, 2 and 3, and the third returns true. A step that has not failed is sent
// again by the caller.
bool TFrm_DevSrch::StepFailed(int repeats)
{
    if (ProbeAnswered) {
        ProbeAnswered = 0;
        return false;
    }
    ShowExchangeStatus(QStringLiteral("Нет ответа."));
    ++NoAnswerCount;
    return NoAnswerCount > repeats - 1;
}

void TFrm_DevSrch::PrimaryTick(bool mbus)
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    if (StepFailed(mbus ? m->MBusSendRpt : m->ModbusSendRpt)) {
        // The device acknowledged the probe, and its row was added then, but no readout could be
        // taken from it.
        if (SearchStep == StepPrimaryRead) {
            // It answered the probe but gave no readout that could be read.
            StrGrid_Dev->SetCells(2, StrGrid_Dev->RowCount() - 1, QStringLiteral("Некорректный пакет"));
        } else if (ChBox_AddEmptyAddr->isChecked()) {
            StrGrid_Dev->SetCells(0, AddRow(), QString::number(SearchPos));
        }
        ++SearchPos;
        ShowProgress(SearchPos, SpEdit_AddrMax->value());
        Lbl_SecAddrSrch2->setText(QString::number(SearchPos));
        Lbl_DevFind2->setText(QString::number(FoundCount));
        NoAnswerCount = 0;
        SearchStep = mbus ? StepPrimaryProbe : StepModbusProbe;
    }
    // The range includes its end. Example with From 1 and To 3: addresses 1, 2 and 3 are probed,
    // and the search ends when SearchPos reaches 4.
    if (SearchPos > SpEdit_AddrMax->value()) {
        EndSearch();
        return;
    }
    mbus ? SendMBusStep() : SendModbusStep();
}

void TFrm_DevSrch::SecondaryTick()
{
    static const char *const names[] = {"mbPSRC", "mbREAD", "mbSSRC", "mbPSET", "mbSNKE", "mbPREQ", "mbPRRD"};
    // The step name is logged before the tick judges the step, so each tick's line names the step
    // that is about to be judged or resent.
    if (SearchStep >= 0 && SearchStep < int(std::size(names))) {
        Frm_HM_Log->AddExchangeLogLine(SentFrameLine(QTime::currentTime(), {}) + QStringLiteral("Send CMD - ")
                                       + QLatin1String(names[SearchStep]));
    }
    if (StepFailed(Frm_HM_Log->MBusSendRpt)) {
        NoAnswerCount = 0;
        switch (SearchStep) {
        // An unanswered readout selection still goes on to the read.
        case StepSelectReadout:
            SearchStep = StepReadSelected;
            break;
        // No readout after a selection means several devices matched the mask, so the mask is
        // narrowed.
        case StepReadSelected:
            NarrowMask();
            break;
        // A selection with no answer moves the mask on. This case is also reached right after an
        // acknowledged deselection, which leaves the count one short of failing.
        case StepSelect:
            NextMaskValue();
            break;
        case StepSetAddress:
            // The device keeps its address: it is still deselected.
            SearchStep = StepDeselect;
            break;
        case StepDeselect:
            // When addresses are assigned, the address is used up even though the deselection went
            // unanswered.
            if (ChBox_SetPrimAddr->isChecked())
                ++NextAssignAddr;
            SearchStep = StepSelect;
            NextMaskValue();
            break;
        default:
            break;
        }
    }
    // A mask move can end the search, and EndSearch sets RequestKind to idle, so nothing is sent
    // after that.
    if (Frm_HM_Log->RequestKind == ReqBusSearch)
        SendMBusStep();
}

void TFrm_DevSrch::ListMBusTick()
{
    if (StepFailed(Frm_HM_Log->MBusSendRpt)) {
        NoAnswerCount = 0;
        // A failed readout still deselects the device; any other failure gives up on the row and
        // moves to the next.
        if (SearchStep == StepSelectReadout || SearchStep == StepReadSelected) {
            SearchStep = StepDeselect;
        } else {
            SearchStep = StepSelect;
            ++SearchPos;
            // The address of a device that did not answer is not given to another.
            if (ChBox_SetPrimAddr->isChecked())
                ++NextAssignAddr;
            ShowProgress(SearchPos, StrGrid_Dev->RowCount());
        }
    }
    // RowCount - 1 is the last list row, so the search ends once every row has been tried.
    if (SearchPos > StrGrid_Dev->RowCount() - 1) {
        EndSearch();
        return;
    }
    SendMBusStep();
}

void TFrm_DevSrch::ListModbusTick()
{
    if (StepFailed(Frm_HM_Log->ModbusSendRpt)) {
        // Any failed step gives up on the row. The next address is used up whether or not
        // addresses are being assigned.
        NoAnswerCount = 0;
        SearchStep = StepModbusIdentBySerial;
        ++SearchPos;
        ++NextAssignAddr;
        ShowProgress(SearchPos, StrGrid_Dev->RowCount());
    }
    if (SearchPos > StrGrid_Dev->RowCount() - 1) {
        EndSearch();
        return;
    }
    SendModbusStep();
}

// Column 1 of the row being worked on, as the list read or the Modbus identification filled it.
QString TFrm_DevSrch::RowSerial() const { return StrGrid_Dev->Cells(1, SearchPos); }

void TFrm_DevSrch::SendMBusStep()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_ExtInt *v = Frm_ExtInt;
    // Each case sets MBusCField before building its frame; NextReqUD2CField and NextSndUDCField
    // derive the new C field from the last one sent.
    const int sendTimeout = m->MBusSendTO;
    int interval = sendTimeout;
    std::optional<mbus::Bytes> frame;
    switch (SearchStep) {
    case StepPrimaryProbe:
        v->MBusCField = SndNkeC;
        frame = mbus::ShortFrame(SndNkeC, quint8(SearchPos));
        break;
    case StepPrimaryRead:
        v->MBusCField = TFrm_ExtInt::NextReqUD2CField(v->MBusCField);
        frame = mbus::ShortFrame(quint8(v->MBusCField), quint8(SearchPos));
        // The readout waits longer, by an interval computed from the send timeout and the
        // baud-rate index.
        interval = mbus::ReadoutInterval(sendTimeout, Frm_IrDA_Cfg->CmBox_BaudRate->currentIndex());
        break;
    case StepSelect:
        v->MBusCField = MBusSelectC;
        // List mode selects the row's serial number, while the wildcard search selects the current
        // mask with its open positions.
        frame = mbus::SelectionFrame(RdBtn_ListSecAddr->isChecked() ? RowSerial() : SearchMask);
        break;
    case StepSetAddress: {
        v->MBusCField = TFrm_ExtInt::NextSndUDCField(v->MBusCField);
        mbus::StepInputs in;
        in.primaryAddress = NextAssignAddr;
        frame = mbus::LongFrame(quint8(v->MBusCField), mbus::SecondaryAddress,
                                *mbus::StepData(StepSetPrimaryAddress, in));
        break;
    }
    case StepDeselect:
        v->MBusCField = SndNkeC;
        // When assigning, the deselection goes to the address just given; otherwise it goes to the
        // secondary address.
        frame = mbus::ShortFrame(SndNkeC, ChBox_SetPrimAddr->isChecked() ? quint8(NextAssignAddr)
                                                                        : mbus::SecondaryAddress);
        break;
    case StepSelectReadout:
        v->MBusCField = TFrm_ExtInt::NextSndUDCField(v->MBusCField);
        frame = mbus::LongFrame(quint8(v->MBusCField), mbus::SecondaryAddress,
                                *mbus::StepData(StepSelectReadoutREI, {}));
        break;
    case StepReadSelected:
        v->MBusCField = TFrm_ExtInt::NextReqUD2CField(v->MBusCField);
        frame = mbus::ShortFrame(quint8(v->MBusCField), mbus::SecondaryAddress);
        break;
    default:
        break;
    }
    if (!frame) {
        // A list entry that is no serial number: nothing goes out, and it counts as unanswered.
        WaitTimer->SetInterval(interval);
        WaitTimer->SetEnabled(true);
        return;
    }
    SendSearchFrame(*frame, interval, sendTimeout);
}

void TFrm_DevSrch::SendModbusStep()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    std::optional<mb::Bytes> frame;
    // The frame stays empty when no serial bytes can be made from the row's text. MbRegAddr and
    // MbRegCount are then left unchanged.
    const auto bySerial = [&](quint8 function, const mb::Bytes &body, int regAddr, int regCount) {
        const auto serial = mb::SerialBytes(RowSerial());
        if (!serial)
            return;
        frame = mb::FrameBySerial(*serial, function, body);
        m->MbRegAddr = regAddr;
        m->MbRegCount = regCount;
    };
    switch (SearchStep) {
    case StepModbusProbe:
        frame = mb::Frame(quint8(SearchPos), mb::MbRead, mb::ReadRegisters(mb::MbIdentFirst, 10).Body());
        m->MbRegAddr = mb::MbIdentFirst;
        m->MbRegCount = 10;
        break;
    case StepModbusIdentBySerial:
        bySerial(mb::MbReadBySerial, mb::ReadRegisters(mb::MbIdentFirst, 10).Body(), mb::MbIdentFirst, 10);
        break;
    case StepModbusInterfaceBySerial:
        bySerial(mb::MbReadBySerial, mb::ReadRegisters(mb::MbInterfaceFirst, 6).Body(), mb::MbInterfaceFirst, 6);
        break;
    case StepModbusAddressBySerial:
        bySerial(mb::MbWriteRegBySerial, mb::WriteRegisterBody(mb::MbInterfaceFirst, quint16(NextAssignAddr)),
                 mb::MbInterfaceFirst, NextAssignAddr);
        break;
    default:
        break;
    }
    // As on M-Bus, a row with no usable serial number sends nothing and is judged as unanswered on
    // the next tick.
    if (!frame) {
        WaitTimer->SetInterval(m->ModbusSendTO);
        WaitTimer->SetEnabled(true);
        return;
    }
    SendSearchFrame(*frame, m->ModbusSendTO, m->ModbusSendTO);
}

void TFrm_DevSrch::SendSearchFrame(const std::vector<quint8> &frame, int interval, int sendTimeout)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // PutFrame fills FrameBuf and TxLen, and the log line is taken from them. The timer is started
    // before the send, so the tick is measured from the moment the frame goes out.
    m->PutFrame(frame);
    m->AddExchangeLogLine(SentFrameLine(QTime::currentTime(), {m->FrameBuf, std::size_t(m->TxLen)}));
    WaitTimer->SetInterval(interval);
    WaitTimer->SetEnabled(true);
    m->SendFrame(m->FrameBuf[1], mbus::SearchAnswerTimeout(sendTimeout));
}

void TFrm_DevSrch::NextMaskValue()
{
    // Both mask moves build the mask from the window's state, let the mbus function move it, and
    // store the result back through ShowMaskMove.
    mbus::SearchMask mask{SearchMask, SearchDigit, ChBox_LSB->isChecked()};
    ShowMaskMove(mask, mbus::NextMaskValue(mask));
}

void TFrm_DevSrch::NarrowMask()
{
    mbus::SearchMask mask{SearchMask, SearchDigit, ChBox_LSB->isChecked()};
    ShowMaskMove(mask, mbus::NarrowMask(mask));
}

void TFrm_DevSrch::ShowMaskMove(const mbus::SearchMask &mask, mbus::MaskMove move)
{
    // The mask is stored before the switch, so it is kept even when the move ended the search.
    SearchMask = mask.mask;
    SearchDigit = mask.digit;
    switch (move) {
    case mbus::MaskMove::Ended:
        EndSearch();
        return;
    case mbus::MaskMove::Stepped:
        tk::SetProgress(PrBar_Search, mbus::MaskProgress(mask));
        break;
    case mbus::MaskMove::Narrowed:
        // In least-significant-digit order, the progress bar gains one step when the narrowing
        // reaches digit 6 or 1.
        if (mask.lsd && (SearchDigit == 6 || SearchDigit == 1))
            tk::SetProgress(PrBar_Search, PrBar_Search->value() + 1);
        break;
    case mbus::MaskMove::BackedUp:
        break;
    }
    Lbl_SecAddrSrch2->setText(SearchMask);
    Lbl_DevFind2->setText(QString::number(FoundCount));
    // Every move that does not end the search goes back to a selection with the new mask.
    SearchStep = StepSelect;
}

void TFrm_DevSrch::EndSearch()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->RequestKind = ReqIdle;
    Lbl_DevFind2->setText(QString::number(FoundCount));
    const QString found = FoundSuffix + QString::number(FoundCount) + u'.';
    const bool assigned = ChBox_SetPrimAddr->isChecked();
    // The message depends on the mode and on whether addresses were assigned. Only the wildcard
    // search sets the bar to 100 here, because its progress follows the mask rather than a count.
    if (RdBtn_PrimAddr->isChecked()) {
        ShowExchangeStatus(QStringLiteral("Поиск по первичным адресам завершен.") + found);
        Lbl_SecAddrSrch1->setVisible(false);
        Lbl_SecAddrSrch2->setVisible(false);
    } else if (RdBtn_ListSecAddr->isChecked()) {
        ShowExchangeStatus((assigned ? AssignedText : QStringLiteral("Поиск по списку вторичных адресов завершен."))
                           + found);
    } else {
        ShowExchangeStatus((assigned ? AssignedText : QStringLiteral("Поиск по вторичным адресам завершен.")) + found);
        Lbl_SecAddrSrch1->setVisible(false);
        Lbl_SecAddrSrch2->setVisible(false);
        tk::SetProgress(PrBar_Search, 100);
    }
    Btn_Search->setText(QStringLiteral("Начать поиск"));
    ReenableControls();
}

void TFrm_DevSrch::EndAfterStop()
{
    // Stopped by the user: the primary and list modes report their end; a request of another
    // window, or the wildcard search, ends without a word.
    if (Frm_HM_Log->RequestKind == ReqIdle && !RdBtn_AllSecAddr->isChecked()) {
        EndSearch();
        return;
    }
    Btn_Search->setText(QStringLiteral("Начать поиск"));
    ReenableControls();
}

void TFrm_DevSrch::ReenableControls()
{
    RdBtn_PrimAddr->setEnabled(true);
    RdBtn_AllSecAddr->setEnabled(true);
    // With any protocol other than M-Bus, the wildcard mode is disabled and primary mode is
    // ticked, which runs the mode handlers before the branch below enables controls by mode.
    if (!MBusSelected()) {
        RdBtn_AllSecAddr->setEnabled(false);
        ChBox_LSB->setEnabled(false);
        RdBtn_PrimAddr->setChecked(true);
    }
    RdBtn_ListSecAddr->setEnabled(true);
    if (RdBtn_PrimAddr->isChecked()) {
        SpEdit_AddrMin->setEnabled(true);
        SpEdit_AddrMax->setEnabled(true);
    } else if (RdBtn_AllSecAddr->isChecked()) {
        ChBox_LSB->setEnabled(true);
        SpEdit_Addr->setEnabled(true);
        ChBox_SetPrimAddr->setEnabled(true);
    } else {
        Btn_ListRead->setEnabled(true);
        SpEdit_Addr->setEnabled(true);
        ChBox_SetPrimAddr->setEnabled(true);
    }
}

// The bar shows done out of total, for example row 3 of 10 rows.
void TFrm_DevSrch::ShowProgress(qint64 done, qint64 total) { tk::SetProgress(PrBar_Search, done, total); }
