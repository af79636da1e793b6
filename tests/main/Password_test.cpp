// The password prompt and the password-change window: what the keys make of the texts that
// the frame builders send, masking, Enter, and the start of a password change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "Colors.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "Password.h"
#include "ProgramFixture.h"
#include "PswChange.h"

namespace {

using testsupport::ProgramWindows;

// Collects the message boxes shown meanwhile, answering each with OK.
class Messages {
public:
    // The hook is installed on construction and removed in the destructor, so message boxes are
    // collected only while this object lives.
    Messages()
    {
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            texts.push_back(r.text.toStdString());
            return int(tk::mrOk);
        });
    }
    ~Messages() { tk::SetMessageHook(nullptr); }
    std::vector<std::string> texts;
};

// Types key by key into the focused edit: ASCII characters as key clicks, any other character as a
// key event carrying only its text.
void Type(QLineEdit *edit, const QString &keys)
{
    edit->setFocus();
    for (QChar key : keys) {
        if (key.unicode() < 0x80)
            QTest::keyClick(edit, key.toLatin1());
        else   // a letter of another layout, as the keyboard delivers it
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(key), Qt::NoModifier);
    }
}

// version picks the program version the windows are built for, and that version sets how many
// digits each edit takes.
struct KeyCase {
    const char *version;
    const char *edit;     // which edit the keys go to
    const char *keys;
    const char *text;     // the edit's text, which is what is sent
};

class PasswordKeys : public testing::TestWithParam<KeyCase> {};

// Any name not listed falls back to Edit_DblPsw, and SentText below does the same.
QLineEdit *EditByName(const char *name)
{
    const std::string n = name;
    if (n == "Edit_Psw")
        return Frm_Password->Edit_Psw;
    if (n == "Edit_CurPsw")
        return Frm_PswChange->Edit_CurPsw;
    if (n == "Edit_NewPsw")
        return Frm_PswChange->Edit_NewPsw;
    return Frm_PswChange->Edit_DblPsw;
}

QString SentText(const char *name)
{
    const std::string n = name;
    if (n == "Edit_Psw")
        return Frm_Password->PswText;
    if (n == "Edit_CurPsw")
        return Frm_PswChange->CurPswText;
    if (n == "Edit_NewPsw")
        return Frm_PswChange->NewPswText;
    return Frm_PswChange->DblPswText;
}

// The windows are rebuilt for the row's version. After typing, the edit and the text that goes out
// must both equal the expected digits.
TEST_P(PasswordKeys, OnlyDigitsUpToTheLimitReachTheText)
{
    const KeyCase &c = GetParam();
    ProgramWindows windows(QString::fromLatin1(c.version));
    QLineEdit *edit = EditByName(c.edit);
    Type(edit, QString::fromUtf8(c.keys));
    EXPECT_EQ(edit->text().toStdString(), c.text);
    EXPECT_EQ(SentText(c.edit).toStdString(), c.text);
}

// The prompt takes four digits in 9.21.051 and 9.21.056. The current-password edit takes five in
// 9.21.050, .052 and .056, but four in .051 and .055. Spaces, signs, Latin letters and Cyrillic
// letters are dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordKeys,
    testing::Values(KeyCase{"9.21.051", "Edit_Psw", "12345", "1234"},
                    KeyCase{"9.21.051", "Edit_Psw", "a1 b2-3.+Я", "123"},
                    KeyCase{"9.21.056", "Edit_Psw", "98765", "9876"},
                    KeyCase{"9.21.050", "Edit_CurPsw", "654321", "65432"},
                    KeyCase{"9.21.052", "Edit_CurPsw", "654321", "65432"},
                    KeyCase{"9.21.056", "Edit_CurPsw", "654321", "65432"},
                    KeyCase{"9.21.051", "Edit_CurPsw", "654321", "6543"},
                    KeyCase{"9.21.055", "Edit_CurPsw", "654321", "6543"},
                    KeyCase{"9.21.050", "Edit_NewPsw", "12345", "1234"},
                    KeyCase{"9.21.050", "Edit_DblPsw", "x9y8z7w6v5", "9876"}));

TEST(PasswordPrompt, BackspaceAndEditsInsideTheTextKeepEditAndSentTextOne)
{
    ProgramWindows windows(QStringLiteral("9.21.051"));
    QLineEdit *edit = Frm_Password->Edit_Psw;
    Type(edit, QStringLiteral("123"));
    // Backspace removes the last digit from both texts.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(QString(Frm_Password->PswText).toStdString(), "12");

    // A digit typed at the start, with the cursor moved, lands where the user sees it.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, QStringLiteral("9"));
    EXPECT_EQ(QString(Frm_Password->PswText).toStdString(), "912");

    // Pastes are held to the same rule: a text with a letter is refused whole, and of digits
    // only what fits goes in, so the edit never holds more than what is sent.
    edit->clear();
    Type(edit, QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("a3"));
    // a3 holds a letter, so none of it is pasted.
    edit->paste();
    EXPECT_EQ(QString(Frm_Password->PswText).toStdString(), "12");
    QApplication::clipboard()->setText(QStringLiteral("34567"));
    // After 12 there is room for two digits, so only 34 goes in, giving 1234.
    edit->paste();
    EXPECT_EQ(QString(Frm_Password->PswText).toStdString(), "1234");
    // Four stars for four digits.
    EXPECT_EQ(edit->displayText().toStdString(), "****");

    // Typing over a selection replaces it in the sent text too.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_EQ(QString(Frm_Password->PswText).toStdString(), "5");
}

TEST(PasswordPrompt, MaskShowsOneStarPerDigitUntilTheBoxIsTicked)
{
    ProgramWindows windows(QStringLiteral("9.21.051"));
    QLineEdit *edit = Frm_Password->Edit_Psw;
    // The show box starts unticked, so the edit shows stars.
    ASSERT_FALSE(Frm_Password->ChBox_PswShow->isChecked());
    Type(edit, QStringLiteral("123"));
    EXPECT_EQ(edit->displayText().toStdString(), "***");
    Frm_Password->ChBox_PswShow->setChecked(true);
    EXPECT_EQ(edit->displayText().toStdString(), "123");
    Frm_Password->ChBox_PswShow->setChecked(false);
    EXPECT_EQ(edit->displayText().toStdString(), "***");
    // Masking changes the display only; the sent text keeps its digits.
    EXPECT_EQ(QString(Frm_Password->PswText).toStdString(), "123");
}

TEST(PasswordChange, ShowBoxUnmasksAllThreeEdits)
{
    ProgramWindows windows(QStringLiteral("9.21.050"));
    // Texts set directly reach the edits. The empty third edit shows nothing even when unmasked.
    Frm_PswChange->CurPswText = QStringLiteral("12345");
    Frm_PswChange->NewPswText = QStringLiteral("1");
    Frm_PswChange->DblPswText = QString();
    for (QLineEdit *e : {Frm_PswChange->Edit_CurPsw, Frm_PswChange->Edit_NewPsw})
        EXPECT_TRUE(e->displayText().startsWith(QLatin1Char('*'))) << e->objectName().toStdString();
    Frm_PswChange->ChBox_PswShow->setChecked(true);
    EXPECT_EQ(Frm_PswChange->Edit_CurPsw->displayText().toStdString(), "12345");
    EXPECT_EQ(Frm_PswChange->Edit_NewPsw->displayText().toStdString(), "1");
    EXPECT_TRUE(Frm_PswChange->Edit_DblPsw->displayText().isEmpty());
}

// Shows a window modally; a timer presses Enter in the given edit once the window is up, and
// closes it with its close box should Enter not end it.
int ShowAndPressEnter(tk::TForm *window, QLineEdit *edit, bool *closedByEnter)
{
    *closedByEnter = false;
    // ticks counts only timer ticks while the window is visible. Past 500 ticks the handler does
    // nothing more.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!window->isVisible() || ++ticks > 500)
            return;
        // Enter is pressed once, on the first tick after the window appears. If the window is
        // still up then, its close box ends the modal loop.
        if (ticks == 1) {
            QTest::keyClick(edit, Qt::Key_Return);
            *closedByEnter = !window->isVisible();
            if (!*closedByEnter)
                window->Close();
        }
    });
    timer.start(5);
    return window->ShowModal();
}

TEST(PasswordPrompt, EnterConfirmsThePromptOnly)
{
    ProgramWindows windows(QStringLiteral("9.21.051"));
    bool closedByEnter = false;
    Frm_Password->PswText = QStringLiteral("12");
    // Enter in the prompt closes it with the OK result.
    EXPECT_EQ(ShowAndPressEnter(Frm_Password, Frm_Password->Edit_Psw, &closedByEnter), int(tk::mrOk));
    EXPECT_TRUE(closedByEnter);

    // Enter in the change window does not close it. Closing it by the close box gives Cancel, and
    // no change chain starts.
    EXPECT_EQ(ShowAndPressEnter(Frm_PswChange, Frm_PswChange->Edit_NewPsw, &closedByEnter), int(tk::mrCancel));
    EXPECT_FALSE(closedByEnter);
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
}

TEST(PasswordChange, WorkplaceCaptionGreyWhileTheWindowIsUp)
{
    ProgramWindows windows(QStringLiteral("9.21.051"));
    // The colour starts as black, so a handler that never ran fails the grey check.
    std::uint32_t whileShown = tk::clBlack;
    int ticks = 0;
    QTimer timer;
    // The activation handler runs once the window has become the active one.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!Frm_PswChange->isVisible())
            return;
        // Activation is requested on each tick until the window is active, or until 500 tries have
        // passed. Then the caption colour is read and the window is closed.
        if (!Frm_PswChange->isActiveWindow() && ++ticks < 500) {
            Frm_PswChange->activateWindow();
            return;
        }
        whileShown = tk::FontColor(Frm_HM_Log->Lbl_WP);
        Frm_PswChange->Close();
    });
    timer.start(5);
    Frm_PswChange->ShowModal();
    EXPECT_EQ(whileShown, tk::clGray);
    // Once the window has closed, the caption is black again.
    EXPECT_EQ(tk::FontColor(Frm_HM_Log->Lbl_WP), tk::clBlack);
}

// started, requestKind and interval describe the step timer and the chain afterwards. protocol is
// the IrDA window's protocol index.
struct ChangeCase {
    const char *name;
    const char *version;
    int protocol;
    const char *cur, *newPsw, *dbl;
    bool started;
    int requestKind;
    int interval;
    const char *sessionPassword;   // the prompt's text afterwards
    bool refused;                  // a message box was shown
};

class PasswordChangeStart : public testing::TestWithParam<ChangeCase> {};

TEST_P(PasswordChangeStart, ChainOrNothing)
{
    const ChangeCase &c = GetParam();
    ProgramWindows windows(QString::fromLatin1(c.version));
    Messages messages;
    // The M-Bus row expects this 450 ms as its timer interval, while the proprietary rows expect
    // 200.
    Frm_HM_Log->MBusSendTO = 450;
    Frm_HM_Log->RequestKind = 0;
    Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
    // A known C field, so the change the M-Bus start makes to it can be checked.
    Frm_ExtInt->MBusCField = 0x5B;
    Frm_Password->PswText = QStringLiteral("1111");
    Frm_PswChange->CurPswText = QString::fromLatin1(c.cur);
    Frm_PswChange->NewPswText = QString::fromLatin1(c.newPsw);
    Frm_PswChange->DblPswText = QString::fromLatin1(c.dbl);

    // The click checks the three texts and, if they pass, starts the chain; otherwise it either
    // stops quietly or shows a message box.
    Frm_PswChange->Btn_PswChange->click();

    EXPECT_EQ(Frm_HM_Log->ExTimer->Enabled(), c.started);
    EXPECT_EQ(Frm_HM_Log->RequestKind, c.requestKind);
    EXPECT_EQ(QString(Frm_Password->PswText).toStdString(), c.sessionPassword);
    EXPECT_EQ(!messages.texts.empty(), c.refused);
    if (c.started) {
        EXPECT_EQ(Frm_HM_Log->ExTimer->Interval(), c.interval);
    }
    if (c.started && c.protocol == TFrm_IrDA_Cfg::ProtocolPVYR) {
        EXPECT_EQ(Frm_HM_Log->RequestStep, 2);
    }
    if (c.started && c.protocol == TFrm_IrDA_Cfg::ProtocolMBus) {
        EXPECT_EQ(Frm_HM_Log->StepList[0], 2);
        EXPECT_EQ(Frm_HM_Log->StepList[1], 9);
        EXPECT_EQ(Frm_HM_Log->StepIndex, 0);
        EXPECT_EQ(Frm_ExtInt->MBusCField, 0x53);
    }
    // The texts stay as typed; only the chain reads them.
    EXPECT_EQ(QString(Frm_PswChange->CurPswText).toStdString(), c.cur);
}

// A mismatched repeat stops without a message. A five-digit current password above 65535 is
// refused with a message, while 65535 itself is accepted. After a proprietary start the prompt
// holds 8627, the same text DefaultMeterPassword gives below; after an M-Bus start it is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordChangeStart,
    testing::Values(
        ChangeCase{"Proprietary", "9.21.051", 0, "1234", "4321", "4321", true, 5, 200, "8627", false},
        ChangeCase{"MBus", "9.21.051", 1, "1234", "4321", "4321", true, 9, 450, "", false},
        ChangeCase{"Mismatch", "9.21.051", 0, "1234", "4321", "4322", false, 0, 0, "", false},
        ChangeCase{"FiveDigitsInRange", "9.21.050", 0, "65535", "1", "1", true, 5, 200, "8627", false},
        ChangeCase{"FiveDigitsAboveSixteenBits", "9.21.050", 0, "65536", "1", "1", false, 0, 0, "", true},
        ChangeCase{"FiveDigitsAboveSixteenBitsMBus", "9.21.056", 1, "99999", "1", "1", false, 0, 0, "", true}),
    [](const testing::TestParamInfo<ChangeCase> &info) { return std::string(info.param.name); });

TEST(PasswordText, AssignmentsGoToTheEdit)
{
    ProgramWindows windows(QStringLiteral("9.21.056"));
    // Assigning PswText writes the edit, and clearing the edit empties PswText, so the two always
    // agree.
    Frm_Password->PswText = DefaultMeterPassword;
    EXPECT_EQ(Frm_Password->Edit_Psw->text().toStdString(), "8627");
    Frm_Password->Edit_Psw->clear();
    EXPECT_TRUE(Frm_Password->PswText.isEmpty());
}

} // namespace
