// The terminal against a simulated GSM modem with a meter behind it: the AT dialogue, the call,
// and then the meter identified through the call once the terminal is closed; an answer whose
// closing CR LF comes on its own.
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include <QPlainTextEdit>

#include "Remote.h"
#include "SimLine.h"

using namespace enginetest;

namespace {

class ModemSim : public SimLineTest {
protected:
    ModemSim() : SimLineTest(sim::Protocol::Pvyr) { line.UseModem(); }
    static bool Logged(const QString &line)
    {
        return Frm_Remote->Memo_AT->toPlainText().split(u'\n').contains(line);
    }
    static void Command(int index)
    {
        Frm_Remote->CmBox_AT->setCurrentIndex(index);
        Frm_Remote->Btn_AT->click();
    }
};

TEST_F(ModemSim, DialogueCallAndIdentificationThroughIt)
{
    Start(sim::MeterState::Of(sim::Family::Mc), TFrm_IrDA_Cfg::ProtocolPVYR);
    Frm_IrDA_Cfg->RdBtn_pVYR->setChecked(true);
    Command(0);
    ASSERT_TRUE(WaitUntil([] { return Logged("M->PC:  OK"); }, 5000));
    EXPECT_TRUE(Logged("PC->M:  AT"));
    Frm_Remote->Memo_AT->clear();
    Command(7);
    ASSERT_TRUE(WaitUntil([] { return Logged("M->PC:  OK"); }, 5000));
    EXPECT_EQ(Frm_Remote->Memo_AT->toPlainText(), "PC->M:  AT+CREG?\nM->PC:  +CREG: 0,1\nM->PC:  OK");
    Command(8);
    ASSERT_TRUE(WaitUntil([] { return Logged("M->PC:  CONNECT 9600"); }, 5000));
    Frm_Remote->Show();
    Frm_Remote->Close();
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, TFrm_IrDA_Cfg::ProtocolPVYR);
    Frm_HM_Log->Btn_ReadDevType->click();
    ASSERT_TRUE(WaitUntil([] { return Panel0() == "Обмен успешно завершен."; }, 5000)) << Panel0().toStdString();
    EXPECT_TRUE(Frm_HM_Log->Lbl_DevType2->text().startsWith("Зав. номер: 123 45678"))
        << Frm_HM_Log->Lbl_DevType2->text().toStdString();
}

TEST_F(ModemSim, LineEndOnItsOwnClosesTheLine)
{
    Start(sim::MeterState::Of(sim::Family::Mc), TFrm_IrDA_Cfg::ProtocolPVYR);
    // CR LF, then "OK", then its CR LF, each after a pause.
    line.Faults().Next(sim::Fault::Split, 300);
    Command(0);
    ASSERT_TRUE(WaitUntil([] { return Logged("M->PC:  OK"); }, 5000)) << Frm_Remote->Memo_AT->toPlainText().toStdString();
    EXPECT_EQ(Frm_Remote->Memo_AT->toPlainText(), "PC->M:  AT\nM->PC:  OK");
    // The next answer is logged whole after it.
    Command(7);
    ASSERT_TRUE(WaitUntil([] { return Frm_Remote->Memo_AT->toPlainText().endsWith("+CREG: 0,1\nM->PC:  OK"); }, 5000))
        << Frm_Remote->Memo_AT->toPlainText().toStdString();
    EXPECT_EQ(Frm_Remote->Memo_AT->toPlainText(),
              "PC->M:  AT\nM->PC:  OK\nPC->M:  AT+CREG?\nM->PC:  +CREG: 0,1\nM->PC:  OK");
}

} // namespace
