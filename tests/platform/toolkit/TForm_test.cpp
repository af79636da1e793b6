/*
 * Tests the toolkit's form layer on Qt: modal and non-modal showing of TForm, its FormCreate,
 * FormActivate and FormClose hooks, Esc and Enter handling, exceptions reported through the
 * message hook, the combo box fill helpers, and closing the main form. Window counts each hook
 * call and button click, so a test checks how many times something ran rather than only whether it
 * did. ShowModal blocks in its own event loop, so WhenModal polls until the window is the active
 * modal widget and only then runs the step that ends it. NoMessages swaps in a message hook that
 * records texts instead of showing them, and removes it again when it goes out of scope.
 */
#include "Controls.h"
#include "Dialogs.h"
#include "TForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tk;
using testsupport::WaitUntil;

namespace {

// Test form with a line edit and two buttons; throwOnClose makes FormClose throw after it has
// counted the call.
class Window : public TForm {
public:
    Window()
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("OK"), this);
        other = new QPushButton(QStringLiteral("Other"), this);
        layout->addWidget(edit);
        layout->addWidget(button);
        layout->addWidget(other);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        connect(other, &QPushButton::clicked, this, [this] { ++otherClicks; });
        // Called only after all three children exist, so whatever it sets up covers them; the key
        // test checks that afterwards no button is default or auto-default.
        InitControls();
    }
    void FormCreate() override { ++creates; }
    void FormActivate() override { ++activations; }
    void FormClose() override
    {
        ++closes;
        // The counter rises before the throw, so a close that fails still counts exactly once.
        if (throwOnClose)
            throw std::runtime_error("close failed");
    }

    QLineEdit *edit;
    QPushButton *button;
    QPushButton *other;
    int clicks = 0, otherClicks = 0, creates = 0, activations = 0, closes = 0;
    bool throwOnClose = false;
};

class MainWindow : public TMainForm {
public:
    void FormActivate() override { ++activations; }
    void FormClose() override { ++closes; }
    int activations = 0, closes = 0;
};

// Runs fn once the window is shown modally.
void WhenModal(Window &w, std::function<void()> fn)
{
    // The timer is parented to w so it dies with the window even if the modal state never comes.
    // It polls every 5 ms because the caller is blocked inside ShowModal, and only an event from
    // that nested loop can act.
    auto *poll = new QTimer(&w);
    QObject::connect(poll, &QTimer::timeout, &w, [&w, poll, fn] {
        // Until ShowModal has made w the active modal widget, an end step would hit a window that
        // is not yet modal.
        if (QApplication::activeModalWidget() != &w)
            return;
        poll->stop();
        // deleteLater, not delete, because this lambda is running inside the timer's own timeout
        // signal.
        poll->deleteLater();
        fn();
    });
    poll->start(5);
}

// Every message request is answered with mrOk, so no dialog blocks the test.
struct NoMessages {
    std::vector<QString> texts;
    NoMessages()
    {
        SetMessageHook([this](const MessageRequest &r) {
            texts.push_back(r.text);
            return int(mrOk);
        });
    }
    // The hook is set through a free function and outlives any one form, so it must be cleared
    // before the next test.
    ~NoMessages() { SetMessageHook(nullptr); }
};

} // namespace

TEST(TForm, ModalEndsAndFormCloseRunsOnceHoweverItEnds)
{
    // Explicit results come back from ShowModal as set; Close, the close box and reject all end
    // the modal with mrCancel.
    const struct { const char *name; std::function<void(Window &)> end; int result; } cases[] = {
        {"modal result", [](Window &w) { w.SetModalResult(mrOk); }, mrOk},
        {"modal result yes", [](Window &w) { w.SetModalResult(mrYes); }, mrYes},
        {"Close", [](Window &w) { w.Close(); }, mrCancel},
        {"close box", [](Window &w) { w.close(); }, mrCancel},
        {"reject", [](Window &w) { w.reject(); }, mrCancel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        WhenModal(w, [&] { c.end(w); });
        EXPECT_EQ(w.ShowModal(), c.result);
        EXPECT_EQ(w.ModalResult(), c.result);
        EXPECT_EQ(w.closes, 1);
        EXPECT_FALSE(w.isVisible());
        // Nothing further closes a window that is no longer shown.
        w.Close();
        w.SetModalResult(mrOk);
        EXPECT_EQ(w.closes, 1);
        // Shown again, it closes again.
        WhenModal(w, [&] { w.SetModalResult(mrCancel); });
        EXPECT_EQ(w.ShowModal(), mrCancel);
        EXPECT_EQ(w.closes, 2);
    }
}

TEST(TForm, ZeroModalResultKeepsTheWindowOpen)
{
    Window w;
    WhenModal(w, [&] {
        // A zero result must not end the modal loop. The check 20 ms later sees the window still
        // shown, and mrNo then ends it and is what ShowModal returns.
        w.SetModalResult(mrNone);
        QTimer::singleShot(20, &w, [&] {
            EXPECT_TRUE(w.isVisible());
            w.SetModalResult(mrNo);
        });
    });
    EXPECT_EQ(w.ShowModal(), mrNo);
    // One close, so the ignored mrNone did not run FormClose.
    EXPECT_EQ(w.closes, 1);
}

TEST(TForm, NonModalWindowClosesOnce)
{
    Window w;
    w.Show();
    ASSERT_TRUE(w.isVisible());
    // A modal result does not end a window that is not modal.
    w.SetModalResult(mrOk);
    EXPECT_TRUE(w.isVisible());
    w.Close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.closes, 1);
    w.Close();
    EXPECT_EQ(w.closes, 1);
}

TEST(TForm, ExceptionInFormCloseIsShownAndTheWindowStillCloses)
{
    NoMessages messages;
    Window w;
    w.throwOnClose = true;
    WhenModal(w, [&] { w.SetModalResult(mrOk); });
    EXPECT_EQ(w.ShowModal(), mrOk);
    EXPECT_FALSE(w.isVisible());
    // The exception's what() text reaches the hook once, and ShowModal still returns the result
    // that was set.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "close failed");
}

TEST(TForm, EscAndEnterDoNothingUnlessOnAFocusedButton)
{
    Window w;
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_FALSE(w.button->autoDefault());
    EXPECT_FALSE(w.button->isDefault());
    EXPECT_FALSE(w.other->autoDefault());

    w.edit->setFocus();
    // The keys go first to the edit and then Esc to the form itself; none of them may click a
    // button or close the window.
    for (const auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(w.edit, key);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.clicks, 0);
    EXPECT_EQ(w.otherClicks, 0);
    EXPECT_EQ(w.closes, 0);

    // Enter on the focused button presses that button, and only it.
    w.other->setFocus();
    QTest::keyClick(w.other, Qt::Key_Return);
    EXPECT_EQ(w.otherClicks, 1);
    EXPECT_EQ(w.clicks, 0);
    QTest::keyClick(w.other, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    w.Close();
}

TEST(TForm, EscAndEnterDoNotEndAModalWindow)
{
    Window w;
    WhenModal(w, [&] {
        w.edit->setFocus();
        QTest::keyClick(w.edit, Qt::Key_Escape);
        QTest::keyClick(w.edit, Qt::Key_Return);
        QTimer::singleShot(20, &w, [&] {
            EXPECT_TRUE(w.isVisible());
            w.SetModalResult(mrOk);
        });
    });
    EXPECT_EQ(w.ShowModal(), mrOk);
    EXPECT_EQ(w.clicks, 0);
}

TEST(TForm, ActivationHandlersRunWhenAnotherWindowBecomesActive)
{
    MainWindow main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Showing may activate the main window more than once, so later counts are taken relative to
    // this value.
    const int mainBefore = main.activations;
    EXPECT_GE(mainBefore, 1);

    Window w;
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.activations, 1);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Activation arrives asynchronously from the window system, so the test waits for the count
    // rather than reading it at once.
    EXPECT_TRUE(WaitUntil([&] { return main.activations == mainBefore + 1; }));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(WaitUntil([&] { return w.activations == 2; }));
    w.Close();
    main.close();
    EXPECT_EQ(main.closes, 1);
}

TEST(TForm, ShownAgainTheWindowIsActivatedAgain)
{
    Window w;
    // Each Show after a Close activates the form again, giving counts 1 and 2; the modal showing
    // below then makes 3.
    for (int showing = 1; showing <= 2; ++showing) {
        w.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_TRUE(WaitUntil([&] { return w.activations == showing; }));
        w.Close();
    }
    WhenModal(w, [&] {
        EXPECT_TRUE(WaitUntil([&] { return w.activations == 3; }));
        w.SetModalResult(mrOk);
    });
    EXPECT_EQ(w.ShowModal(), mrOk);
}

TEST(TForm, CreateHandlersRunOnceInOrderOfConstruction)
{
    NoMessages messages;
    std::vector<int> order;
    struct Ordered : Window {
        std::vector<int> *order;
        int id;
        Ordered(std::vector<int> *o, int i) : order(o), id(i) {}
        void FormCreate() override
        {
            order->push_back(id);
            if (id == 2)
                throw std::runtime_error("create failed");
        }
    };
    // Constructed in order 1, 2, 3. RunCreateHandlers must call each FormCreate in that order, and
    // b's exception goes to the hook without stopping c. The second call adds nothing, because
    // each form's handler runs only once.
    Ordered a(&order, 1), b(&order, 2), c(&order, 3);
    RunCreateHandlers();
    EXPECT_EQ(order, std::vector<int>({1, 2, 3}));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "create failed");
    RunCreateHandlers();
    EXPECT_EQ(order.size(), 3u);
}

TEST(Controls, ComboBoxesFilledFromCodeHaveNoSelection)
{
    QComboBox box;
    // FillCombo replaces the items and leaves no selection, even when one was set before.
    FillCombo(&box, {"COM1", "COM2", "COM3"});
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), "");

    box.setCurrentIndex(1);
    FillCombo(&box, {"A", "B"});
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.itemText(1), "B");

    QComboBox empty;
    // AddComboItem keeps the current selection as it is: -1 stays -1 and index 1 stays 1, and on
    // an editable box the typed text stays.
    AddComboItem(&empty, "first");
    EXPECT_EQ(empty.currentIndex(), -1);
    AddComboItem(&empty, "second");
    empty.setCurrentIndex(1);
    AddComboItem(&empty, "third");
    EXPECT_EQ(empty.currentIndex(), 1);

    QComboBox editable;
    editable.setEditable(true);
    editable.setEditText("/dev/pts/3");
    AddComboItem(&editable, "ttyUSB0");
    EXPECT_EQ(editable.currentIndex(), -1);
    EXPECT_EQ(editable.currentText(), "/dev/pts/3");
}

TEST(TMainForm, ClosingTheMainWindowEndsTheProgramWhateverIsOpen)
{
    MainWindow main;
    SetMainForm(&main);
    main.show();
    Window other;
    other.Show();

    QEventLoop loop;
    QTimer::singleShot(0, &main, [&] { main.close(); });
    // Exit code 7 comes only from this 20-second guard. The expected 0 means closing the main form
    // ended the running loop even though another window was still shown.
    QTimer::singleShot(20000, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_EQ(main.closes, 1);
    // The main form is cleared before the other window closes, so that close is not handled as the
    // main form's.
    SetMainForm(nullptr);
    other.Close();

    // Qt runs no further loop after an exit until the application's loop starts again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
