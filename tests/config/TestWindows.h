// The program's windows for the archive and configuration tests, the answers a test gives to the
// password prompt, and the exchange state a test starts from.
#pragma once
#include <QAbstractButton>
#include <QComboBox>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AlarmLog.h"
#include "BroadcastSet.h"
#include "CalendarLog.h"
#include "DevSearch.h"
#include "Dialogs.h"
#include "EI_Config.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "HM_Log_Main.h"
#include "InterfSelect.h"
#include "IrDA_Cfg.h"
#include "LoRaWAN_Config.h"
#include "LocalSet.h"
#include "ModBus_Cfg.h"
#include "NBFi_Config.h"
#include "Password.h"
#include "ProgramFixture.h"
#include "RFPktLog.h"
#include "RTC.h"
#include "Remote.h"
#include "Sns_Config.h"
#include "TForm.h"
#include "TestSupport.h"

namespace testwin {

using testsupport::ProgramWindows;

// Answers the password prompt as soon as it is shown: inspect sees it open, then it closes
// with result (tk::mrOk or tk::mrCancel). Returns a flag that tells whether it was shown.
inline std::shared_ptr<bool> AnswerPassword(int result, std::function<void()> inspect = {})
{
    auto shown = std::make_shared<bool>(false);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=]() {
        if (!Frm_Password->isVisible()) {
            QTimer::singleShot(1, *poll);
            return;
        }
        *shown = true;
        if (inspect)
            inspect();
        Frm_Password->SetModalResult(result);
        *poll = nullptr;   // breaks the self-reference
    };
    QTimer::singleShot(0, *poll);
    return shown;
}

// Refuses the prompt of a protected command: the click starts nothing and the refusal is
// reported in status panel 0.
inline void ExpectRefusalStartsNothing(QAbstractButton *button)
{
    auto shown = AnswerPassword(tk::mrCancel);
    button->click();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(Frm_HM_Log->RequestKind, 0);
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Пароль не указан, выполнение команды прервано.");
}

// The exchange state a test starts from: idle, step timer off, proprietary protocol.
inline void ResetExchange(int protocol = TFrm_IrDA_Cfg::ProtocolPVYR)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->ExTimer->SetEnabled(false);
    m->ExTimer->SetInterval(1000);
    m->RequestKind = 0;
    m->RequestStep = -1;
    m->StepIndex = -1;
    std::fill(std::begin(m->StepList), std::end(m->StepList), -1);
    m->EditionCode = EditionBrandUser;
    m->DeviceFamily = 0;
    m->FwVersion = 0x901;
    m->MBusSendTO = 300;
    m->ModbusSendTO = 500;
    m->StatusBar->SetPanelText(0, QStringLiteral("-"));
    Frm_IrDA_Cfg->ProtocolIndex = protocol;
    Frm_ExtInt->MBusCField = 0x5B;
}

// A combo box's item texts in their order.
inline QStringList ComboItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The step list up to and including its end code 9.
inline std::vector<int> StepListOf()
{
    std::vector<int> steps;
    for (int step : Frm_HM_Log->StepList) {
        steps.push_back(step);
        if (step == 9)
            break;
    }
    return steps;
}

// The last frame the program put into its buffer to send, as hex bytes: "10 7B 05 80 16".
inline QString SentFrame()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    QString s;
    for (int i = 0; i < m->TxLen; ++i)
        s += QStringLiteral("%1 ").arg(m->FrameBuf[i], 2, 16, QLatin1Char('0')).toUpper();
    return s.trimmed();
}

} // namespace testwin
