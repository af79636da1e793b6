// How the configuration windows start their requests: the password prompt and the proprietary
// password chain of protected writes, and the M-Bus step lists.
#include <gtest/gtest.h>

#include "TestWindows.h"

using namespace testwin;

namespace {

// The name feeds SCOPED_TRACE, so a failure shows which button it came from.
struct ButtonCase {
    const char *name;
    QPushButton *button;
};

// A protected write and the step its password chain opens with.
struct ChainCase {
    ButtonCase b;
    // This is the first RequestStep that the chain must be on right after the click.
    int step;
    int interval = 200;   // the step timer's first arming
};

// Confirms the prompt, clicks and checks that the chain started at the case's step.
void ExpectChainStarts(const ChainCase &c, int interval)
{
    // The prompt is answered with OK, and the returned flag is read only after the click to prove
    // the prompt actually appeared.
    auto shown = AnswerPassword(tk::mrOk);
    c.b.button->click();
    EXPECT_TRUE(*shown);
    // Every protected write starts request kind 5, and the cases differ only in their opening
    // step.
    EXPECT_EQ(Frm_HM_Log->RequestKind, 5);
    EXPECT_EQ(Frm_HM_Log->RequestStep, c.step);
    EXPECT_EQ(Frm_HM_Log->ExTimer->Interval(), interval);
    EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());
}

} // namespace

TEST(Requests, ProtectedWritesOpenThePasswordChain)
{
    ProgramWindows windows;
    const ChainCase cases[] = {
        {{"clock write, older meter", Frm_RTC->Btn_RCWrite}, 0},
        {{"clock sync, older meter", Frm_RTC->Btn_RCSyncWrite}, 0},
        {{"meter parameters", Frm_HM_Cfg->Btn_WriteDevParam}, 1},
        {{"M-Bus module", Frm_EI_Cfg->Btn_WriteExInt}, 3},
        {{"Modbus module", Frm_ModBus_Cfg->Btn_WriteExInt}, 3, 500},   // the Modbus send time-out as set
        {{"NB-Fi data protocol", Frm_NBFi_Cfg->Btn_WriteExInt}, 4},
        {{"pulse devices", Frm_HM_Cfg->Btn_WriteExDevParam}, 5},
        {{"NB-Fi radio", Frm_NBFi_Cfg->Btn_WriteRF}, 7},
        {{"NB-Fi stack", Frm_NBFi_Cfg->Btn_WriteNBFi}, 8},
        {{"NB-Fi identifiers", Frm_NBFi_Cfg->Btn_WriteID}, 9},
        {{"LoRaWAN identifiers", Frm_LoRaWAN_Cfg->Btn_WriteID}, 10},
        {{"LoRaWAN parameters", Frm_LoRaWAN_Cfg->Btn_WriteParam}, 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.b.name);
        ResetExchange();
        // Firmware 0x799 makes the clock buttons take the password path; in the M-Bus list below,
        // 0x800 does not.
        Frm_HM_Log->FwVersion = 0x799;   // an older meter for the clock
        ExpectChainStarts(c, c.interval);
        // Starting the chain leaves status panel 0 empty.
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "");

        ResetExchange();
        Frm_HM_Log->FwVersion = 0x799;
        // The same button is clicked again with the prompt refused, and the helper checks that
        // nothing was started.
        ExpectRefusalStartsNothing(c.b.button);
    }
    ResetExchange();
}

TEST(Requests, PromptOffersTheFactoryPasswordOnlyInEditionSix)
{
    ProgramWindows windows;
    const struct {
        int edition;
        QString text;
        bool showTicked;
    } cases[] = {{EditionMakerService, DefaultMeterPassword, true}, {EditionBrandService, "", false}};
    for (const auto &c : cases) {
        ResetExchange();
        Frm_HM_Log->EditionCode = c.edition;
        Frm_Password->ChBox_PswShow->setChecked(false);
        // The text is seeded with "12" so that the empty result in the brand-service edition shows
        // the prompt cleared it.
        Frm_Password->PswText = QStringLiteral("12");
        QString seen;
        bool ticked = false;
        // The callback runs while the prompt is open, records its text and tick, and the prompt is
        // then cancelled so the click returns.
        auto shown = AnswerPassword(tk::mrCancel, [&] {
            seen = Frm_Password->PswText;
            ticked = Frm_Password->ChBox_PswShow->isChecked();
        });
        Frm_HM_Cfg->Btn_WriteDevParam->click();
        EXPECT_TRUE(*shown);
        EXPECT_EQ(seen, c.text) << c.edition;
        EXPECT_EQ(ticked, c.showTicked) << c.edition;
    }
    ResetExchange();
}

TEST(Requests, ModbusProtectedWritesUseTheModbusInterval)
{
    ProgramWindows windows;
    const ChainCase cases[] = {
        {{"clock write, older meter", Frm_RTC->Btn_RCWrite}, 0},
        {{"meter parameters", Frm_HM_Cfg->Btn_WriteDevParam}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.b.name);
        // With Modbus chosen, every chain arms its step timer at 500 ms instead of the default
        // 200.
        ResetExchange(TFrm_IrDA_Cfg::ProtocolModbus);
        // Firmware 0x519 is below 0x800, so the clock write still takes the password chain at step
        // 0.
        Frm_HM_Log->FwVersion = 0x519;
        ExpectChainStarts(c, 500);
    }
    ResetExchange();
}

TEST(Requests, MBusButtonsStartTheirStepLists)
{
    ProgramWindows windows;
    const struct {
        ButtonCase b;
        int family, firmware;
        bool password;
        std::vector<int> steps;
    } cases[] = {
        {{"clock read", Frm_RTC->Btn_RCRead}, 0, 0x901, false, {28, 29, 9}},
        {{"parameter read", Frm_HM_Cfg->Btn_ReadDevParam}, 0, 0x901, false, {25, 29, 9}},
        {{"pulse device read", Frm_HM_Cfg->Btn_ReadExDevParam}, 0, 0x901, false, {26, 29, 9}},
        {{"module read", Frm_EI_Cfg->Btn_ReadExInt}, 0, 0x901, false, {27, 29, 9}},
        {{"clock sync, newer meter", Frm_RTC->Btn_RCSyncWrite}, 0, 0x800, false, {5, 8, 9}},
        {{"clock write, Us meter", Frm_RTC->Btn_RCWrite}, 1, 0x300, false, {5, 8, 9}},
        {{"clock write, older meter", Frm_RTC->Btn_RCWrite}, 0, 0x799, true, {0, 5, 8, 1, 9}},
        {{"clock sync, older meter", Frm_RTC->Btn_RCSyncWrite}, 0, 0x799, true, {0, 5, 8, 1, 9}},
        {{"parameter write 0x901", Frm_HM_Cfg->Btn_WriteDevParam}, 0, 0x901, true,
         {0, 10, 11, 12, 13, 14, 15, 30, 31, 32, 1, 9}},
        {{"parameter write 0x511", Frm_HM_Cfg->Btn_WriteDevParam}, 0, 0x511, true,
         {0, 10, 11, 12, 13, 14, 15, 30, 1, 9}},
        {{"parameter write 0x509", Frm_HM_Cfg->Btn_WriteDevParam}, 0, 0x509, true,
         {0, 10, 11, 12, 13, 14, 15, 1, 9}},
        {{"pulse device write", Frm_HM_Cfg->Btn_WriteExDevParam}, 0, 0x901, true,
         {0, 16, 17, 18, 19, 20, 21, 22, 23, 1, 9}},
        {{"module write", Frm_EI_Cfg->Btn_WriteExInt}, 0, 0x901, true, {0, 3, 4, 7, 6, 1, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.b.name);
        ResetExchange(TFrm_IrDA_Cfg::ProtocolMBus);
        Frm_HM_Log->DeviceFamily = c.family;
        Frm_HM_Log->FwVersion = c.firmware;
        // The step timer must take this M-Bus send time-out as its interval, which is checked as
        // 450 below.
        Frm_HM_Log->MBusSendTO = 450;
        std::shared_ptr<bool> shown;
        // Only the write cases expect the prompt; the reads and the newer-firmware clock cases
        // start without one.
        if (c.password)
            shown = AnswerPassword(tk::mrOk);
        // A parameter read greys the device buttons until the answer names a pulse input.
        c.b.button->setEnabled(true);
        c.b.button->click();
        if (shown) {
            EXPECT_TRUE(*shown);
        }
        // Every list ends with step 9, and each password path wraps its work between step 0 and
        // step 1.
        EXPECT_EQ(StepListOf(), c.steps);
        EXPECT_EQ(Frm_HM_Log->RequestKind, 9);
        EXPECT_EQ(Frm_HM_Log->StepIndex, 0);
        // Each M-Bus step list starts with the C field set to 0x53 and the step index at 0.
        EXPECT_EQ(Frm_ExtInt->MBusCField, 0x53);
        EXPECT_EQ(Frm_HM_Log->ExTimer->Interval(), 450);
        EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());
    }
    ResetExchange();
}

TEST(Requests, ModemCommandSwitchesToTextLines)
{
    ProgramWindows windows;
    ResetExchange(TFrm_IrDA_Cfg::ProtocolMBus);
    // Sending an AT command on an M-Bus line switches the protocol to text lines.
    Frm_Remote->Btn_AT->click();
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, TFrm_IrDA_Cfg::ProtocolTextLines);
    ResetExchange();
}
