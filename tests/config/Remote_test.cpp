// The remote-access terminal without a line: the AT commands and their explanations, typed
// frames in each framing, what it refuses, and what closing it gives back.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "DevSearch.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "LocalSet.h"
#include "ProgramFixture.h"
#include "Remote.h"
#include "TestWindows.h"

namespace {

using testwin::SentFrame;

// Splits on '\n' and returns the last piece, so a text ending in a line break yields an empty
// string here.
QString LastLine()
{
    const QStringList lines = Frm_Remote->Memo_AT->toPlainText().split(u'\n');
    return lines.last();
}

// The terminal's code does not ask the edition: every case runs in the factory edition and in
// the brand's user edition, by the version text that decides it.
class Terminal : public ::testing::TestWithParam<const char *> {
protected:
    // The eighth character of the version text is the edition digit: "9.21.050" gives '0' and
    // "9.21.051" gives '1', and subtracting '0' turns it into the number EditionCode must already
    // hold.
    void SetUp() override { ASSERT_EQ(Frm_HM_Log->EditionCode, GetParam()[7] - '0'); }
    testsupport::ProgramWindows windows{QString::fromLatin1(GetParam())};
};

INSTANTIATE_TEST_SUITE_P(Editions, Terminal, ::testing::Values("9.21.050", "9.21.051"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // The test names become Edition0 and Edition1, again from the eighth
                             // character of the version text.
                             return "Edition" + std::string(1, info.param[7]);
                         });

TEST_P(Terminal, CommandsWithTheirExplanations)
{
    TFrm_Remote *r = Frm_Remote;
    // The count has to match the explanations array below, which is read by the same index.
    ASSERT_EQ(r->CmBox_AT->count(), 11);
    const char *explanations[] = {"Check modem", "Check baud rate", "Check flow control", "Check frame format",
                                  "Check CSD format", "Check numbering scheme", "Check mobile operator",
                                  "Check mobile network registration", "Call +79001234567", "Disconnect",
                                  "To command mode"};
    for (int i = 0; i < 11; ++i) {
        r->CmBox_AT->setCurrentIndex(i);
        // The handler is called directly after each index change, and only then is the label read.
        r->CmBox_ATChange();
        EXPECT_EQ(r->Lbl_AT->text(), explanations[i]);
    }
    EXPECT_EQ(r->CmBox_AT->itemText(8), "ATD+79001234567");
    // Activating the window puts the combo back on its first command and the label back on that
    // command's explanation.
    r->FormActivate();
    EXPECT_EQ(r->CmBox_AT->currentIndex(), 0);
    EXPECT_EQ(r->Lbl_AT->text(), "Check modem");
}

TEST_P(Terminal, AtCommandsGoOutAsText)
{
    TFrm_Remote *r = Frm_Remote;
    struct Case {
        int index;
        const char *bytes;
    } cases[] = {{0, "41 54 0D"}, {10, "2B 2B 2B"}};
    for (const Case &c : cases) {
        r->CmBox_AT->setCurrentIndex(c.index);
        r->Btn_AT->click();
        EXPECT_EQ(SentFrame(), c.bytes);
        EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, TFrm_IrDA_Cfg::ProtocolTextLines);
        EXPECT_EQ(LastLine(), "PC->M:  " + r->CmBox_AT->itemText(c.index));
        // Each AT command arms the exchange time-out at 4000 ms.
        EXPECT_EQ(Frm_HM_Log->ExTOTimer->Interval(), 4000);
    }
    // Too long for the frame buffer: nothing goes out.
    Frm_HM_Log->TxLen = 0;
    r->CmBox_AT->setEditText(QString(9604, u'A'));
    r->Btn_AT->click();
    // TxLen was zeroed before the click, so a zero here shows that no frame was queued.
    EXPECT_EQ(Frm_HM_Log->TxLen, 0);
}

TEST_P(Terminal, TypedFramesByTheChosenProtocol)
{
    TFrm_Remote *r = Frm_Remote;
    Frm_IrDA_Cfg->RdBtn_MBus->setChecked(true);
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    r->CmBox_Send->setEditText(QStringLiteral("107BFE"));
    r->Btn_Send->click();
    // In M-Bus framing the checksum is the low byte of the sum after the start byte: 7B + FE =
    // 0x179, which gives 79, followed by the stop byte 16.
    EXPECT_EQ(SentFrame(), "10 7B FE 79 16");
    EXPECT_EQ(LastLine(), "107BFE");
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, TFrm_IrDA_Cfg::ProtocolTextLines) << "the framing changes no protocol";
    r->ChBox_CRC->setChecked(true);
    r->Btn_Send->click();
    // With the CRC box ticked, the edit text is rewritten to the complete frame, so the history
    // now holds both "107BFE" and "107BFE7916".
    EXPECT_EQ(r->CmBox_Send->currentText(), "107BFE7916");
    EXPECT_EQ(LastLine(), "107BFE7916");
    r->CmBox_Send->setEditText(QStringLiteral("107BFE"));
    r->Btn_Send->click();
    // Re-sending "107BFE" adds no third entry, because a text already in the history is not added
    // again.
    EXPECT_EQ(r->CmBox_Send->count(), 2) << "each text once in the history";
    r->ChBox_CRC->setChecked(false);
    // Fewer than three bytes in M-Bus: nothing goes out.
    Frm_HM_Log->TxLen = 0;
    // "1040" is only two bytes, below the three that an M-Bus frame needs here.
    r->CmBox_Send->setEditText(QStringLiteral("1040"));
    r->Btn_Send->click();
    EXPECT_EQ(Frm_HM_Log->TxLen, 0);

    Frm_IrDA_Cfg->RdBtn_ModBus->setChecked(true);
    const int lines = r->Memo_AT->blockCount();
    r->CmBox_Send->setEditText(QStringLiteral("010300000002"));
    r->Btn_Send->click();
    // Modbus framing appends the Modbus CRC-16, low byte first.
    EXPECT_EQ(SentFrame(), "01 03 00 00 00 02 C4 0B");
    EXPECT_EQ(r->Memo_AT->blockCount(), lines) << "no memo line in Modbus";

    Frm_IrDA_Cfg->RdBtn_pVYR->setChecked(true);
    r->CmBox_Send->setEditText(QStringLiteral("5A000501A1"));
    r->Btn_Send->click();
    // In the pVYR framing the typed bytes go out unchanged, with nothing appended.
    EXPECT_EQ(SentFrame(), "5A 00 05 01 A1");
}

TEST_P(Terminal, ClosingGivesTheProtocolBack)
{
    Frm_IrDA_Cfg->RdBtn_MBus->setChecked(true);
    Frm_DevSrch->ChBox_Log->setChecked(true);
    Frm_Remote->Btn_AT->click();
    ASSERT_EQ(Frm_IrDA_Cfg->ProtocolIndex, TFrm_IrDA_Cfg::ProtocolTextLines);
    Frm_Remote->Show();
    Frm_Remote->Close();
    // The M-Bus protocol that was chosen before the AT click is restored on close, and the log
    // boxes in both windows end up unticked.
    EXPECT_EQ(Frm_IrDA_Cfg->ProtocolIndex, TFrm_IrDA_Cfg::ProtocolMBus);
    EXPECT_FALSE(Frm_DevSrch->ChBox_Log->isChecked());
    EXPECT_FALSE(Frm_LocalSet->ChBox_Log->isChecked());
}

} // namespace
