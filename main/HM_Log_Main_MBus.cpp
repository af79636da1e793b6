// The M-Bus telegrams of step lists: one telegram per step-timer tick, with the list's C field,
// sent through the send tail and written to the exchange log.
#include "HM_Log_Main.h"

#include <QTime>

#include <algorithm>

#include "Application.h"
#include "BroadcastSet.h"
#include "EI_Config.h"
#include "ExchangeTexts.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "MBusTelegrams.h"
#include "Password.h"
#include "PcClock.h"
#include "PswChange.h"
#include "RTC.h"

namespace {

quint32 ParamListMask()
{
    const TFrm_EI_Cfg *e = Frm_EI_Cfg;
    const std::pair<QCheckBox *, quint32> boxes[] = {
        {e->ChBox_Q, mbus::PlQ},         {e->ChBox_Qh, mbus::PlQh},     {e->ChBox_V, mbus::PlV},
        {e->ChBox_Vh, mbus::PlVh},       {e->ChBox_M, mbus::PlM},       {e->ChBox_Mh, mbus::PlMh},
        {e->ChBox_Tin, mbus::PlTin},     {e->ChBox_Tout, mbus::PlTout}, {e->ChBox_dT, mbus::PlDT},
        {e->ChBox_trun, mbus::PlTrun},   {e->ChBox_tacc, mbus::PlTacc}, {e->ChBox_Flags, mbus::PlFlags},
        {e->ChBox_Qlm, mbus::PlQlm},     {e->ChBox_Qly, mbus::PlQly},   {e->ChBox_VP1, mbus::PlVP1},
        {e->ChBox_VhP1, mbus::PlVhP1},   {e->ChBox_VP2, mbus::PlVP2},   {e->ChBox_VhP2, mbus::PlVhP2},
    };
    quint32 mask = 0;
    for (const auto &[box, bit] : boxes)
        if (box->isChecked())
            mask |= bit;
    return mask;
}

mbus::StepInputs ReadStepInputs(qint32 kind)
{
    const TFrm_HM_Cfg *c = Frm_HM_Cfg;
    const TFrm_RTC *r = Frm_RTC;
    mbus::StepInputs in;
    in.password = Frm_Password->PswText;
    in.currentPassword = Frm_PswChange->CurPswText;
    in.newPassword = Frm_PswChange->NewPswText;
    in.baudIndex = Frm_EI_Cfg->CmBox_BaudRate->currentIndex();
    in.primaryAddress = Frm_EI_Cfg->SpEdit_PrimAddr->value();
    in.time = r->Edit_Clock->text();
    in.date = r->Edit_Data->text();
    in.weekdayIndex = r->CmBox_Day->currentIndex();
    in.autoSummerTime = r->ChBox_AutoSW->isChecked();
    in.paramMask = ParamListMask();
    in.pulseModeIndex[0] = c->CmBox_Pulses1Mode->currentIndex();
    in.pulseModeIndex[1] = c->CmBox_Pulses2Mode->currentIndex();
    in.weightText[0] = c->CmBox_P1Value->currentText();
    in.weightText[1] = c->CmBox_P2Value->currentText();
    in.busConfig = kind == ReqBusConfig;
    in.busWeightText = Frm_BroadSet->CmBox_PValue->currentText();
    in.tInMin = c->SpEdit_TInMin->value();
    in.tInMax = c->SpEdit_TInMax->value();
    in.serial[0] = c->Edit_SerialP1->text();
    in.serial[1] = c->Edit_SerialP2->text();
    in.maker[0] = c->Edit_ManP1->text();
    in.maker[1] = c->Edit_ManP2->text();
    in.mediumIndex[0] = c->CmBox_TypeP1->currentIndex();
    in.mediumIndex[1] = c->CmBox_TypeP2->currentIndex();
    in.initialVolume[0] = c->SpEdit_InitP1->value();
    in.initialVolume[1] = c->SpEdit_InitP2->value();
    in.devTypeIndex = c->CmBox_DevType->currentIndex();
    in.averagingIndex = c->CmBox_AverageT->currentIndex();
    in.reportDayIndex = c->CmBox_ReportData->currentIndex();
    return in;
}

// Every telegram of the list is built once before the first goes out: a value that cannot be
// sent stops the list there, before a session is opened that it could not close. The clock
// step is tried on the PC's time, which it will carry.
void CheckListInputs(const qint32 *steps, int count, qint32 kind)
{
    mbus::StepInputs in = ReadStepInputs(kind);
    const QDateTime now = PcWallClock();
    in.time = tk::TimeToStr(now.time());
    in.date = tk::DateToStr(now.date());
    for (int i = 0; i < count && steps[i] != StepEnd; ++i)
        mbus::StepData(steps[i], in);
}

} // namespace

void TFrm_HM_Log::SendMsg_MBus()
{
    if (RequestKind != ReqProtectedWrite && RequestKind != ReqBusConfig)
        return;
    // A list read past its end or a code no list holds sends nothing.
    if (StepIndex < 0 || StepIndex >= StepListSize)
        return;
    const qint32 code = StepList[StepIndex];
    if (code == StepEnd || !mbus::IsStepCode(code))
        return;
    if (StepIndex == 0)
        CheckListInputs(StepList, StepListSize, RequestKind);

    TFrm_ExtInt *values = Frm_ExtInt;
    values->MBusCField = mbus::NextListCField(values->MBusCField);
    mbus::Bytes frame;
    if (code == StepReqUD2) {
        frame = mbus::ShortFrame(mbus::ReqUD2C, quint8(MeterAddr));
    } else {
        if (code == StepSetDateTime)
            Frm_RTC->SetCurRTC();
        const bool readout = code >= StepSelectReadoutRHC && code <= StepReqUD2;
        const qint32 address = RequestKind == ReqBusConfig && !readout ? Frm_BroadSet->CurDevice : MeterAddr;
        frame = mbus::LongFrame(quint8(values->MBusCField), quint8(address),
                                *mbus::StepData(code, ReadStepInputs(RequestKind)));
    }
    PutFrame(frame);
    SendFrame(code == StepReqUD2 ? mbus::ReqUD2C : frame[4], AnswerTimeout);
    AddExchangeLogLine(SentFrameLine(QTime::currentTime(), {FrameBuf, std::size_t(TxLen)}));
}
