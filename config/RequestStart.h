// The ways a window of the archive and configuration group starts a request on the main
// window's exchange engine: the password prompt of protected commands, the proprietary
// password chain, and an M-Bus step list.
#pragma once
#include <vector>

#include <QString>

#include "Dialogs.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "Password.h"

// Empties status panel 0 and the prompt (edition 6 offers the meter's factory password in
// clear), shows the prompt modally and tells whether the user confirmed it. A refusal is
// reported in status panel 0.
inline bool AskMeterPassword()
{
    Frm_HM_Log->StatusBar->SetPanelText(0, QString());
    Frm_Password->Edit_Psw->clear();
    Frm_Password->PswText = QString();
    if (Frm_HM_Log->EditionCode == EditionMakerService) {
        Frm_Password->PswText = DefaultMeterPassword;
        Frm_Password->ChBox_PswShow->setChecked(true);
    }
    if (Frm_Password->ShowModal() == tk::mrOk)
        return true;
    Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("Пароль не указан, выполнение команды прервано."));
    return false;
}

// Opens the password session; the write selected by step follows once the meter accepts it.
inline void StartPasswordChain(int step, int interval)
{
    Frm_HM_Log->RequestKind = 5;
    Frm_HM_Log->RequestStep = step;
    Frm_HM_Log->ExTimer->SetInterval(interval);
    Frm_HM_Log->ExTimer->SetEnabled(true);
}

// Runs a step list (the last code is the end code 9) from its first step, paced by the M-Bus
// step interval.
inline void StartStepList(const std::vector<int> &steps, int requestKind)
{
    int i = 0;
    for (int step : steps) {
        if (i >= TFrm_HM_Log::StepListSize)
            break;
        Frm_HM_Log->StepList[i++] = step;
    }
    Frm_HM_Log->RequestKind = requestKind;
    Frm_HM_Log->StepIndex = 0;
    Frm_HM_Log->ExTimer->SetInterval(Frm_HM_Log->MBusSendTO);
    Frm_HM_Log->ExTimer->SetEnabled(true);
}

// An M-Bus step list starts with the C field of a first SND_UD.
inline void StartMBusStepList(const std::vector<int> &steps, int requestKind = 9)
{
    Frm_ExtInt->MBusCField = 0x53;
    StartStepList(steps, requestKind);
}
