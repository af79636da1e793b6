/*
 * Checks Bind and Guarded. A handler bound to a signal gets the signal's arguments or none. An
 * exception of any type leaving a handler is caught and shown through the message function as an
 * error with OK and Cancel. Answers installs a message hook for its own lifetime that records each
 * request and returns a chosen answer, while other tests answer the real dialog by polling for the
 * active modal widget with timers. Continuing lets the program go on, and answering Cancel ends
 * the running event loop with exit code 1.
 */
#include "Bind.h"
#include "Convert.h"
#include "Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <functional>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tk;

namespace {

// clicks counts the steps a handler ran, so a test can see where a handler stopped.
class Receiver : public QObject {
public:
    int clicks = 0;
    int lastValue = 0;
    QString text = "abc";
    void Click() { ++clicks; }
    void Convert()
    {
        ++clicks;
        lastValue = StrToInt(text);   // the conversion error leaves the handler here
        ++clicks;
    }
    void Toggled(bool checked) { lastValue = checked ? 1 : -1; }
    // Throws an int, which carries no message text, yet the error path must still show something.
    void ThrowUnknown() { throw 42; }
};

// Installs a message hook on construction and removes it on destruction, so the test's scope
// bounds the hook.
struct Answers {
    std::vector<MessageRequest> seen;
    int answer = mrOk;
    Answers()
    {
        // The hook captures this, so an Answers object must outlive every message shown while it
        // is installed.
        SetMessageHook([this](const MessageRequest &r) {
            seen.push_back(r);
            return answer;
        });
    }
    ~Answers() { SetMessageHook(nullptr); }
};

} // namespace

TEST(Bind, HandlerGetsTheSignalsArgumentsOrNone)
{
    QPushButton button;
    button.setCheckable(true);
    Receiver r;
    // One click of a checkable button fires both connections. Click drops clicked's checked
    // argument, while toggled passes its state to Toggled.
    Bind(&button, &QPushButton::clicked, &r, &Receiver::Click);
    Bind(&button, &QPushButton::toggled, &r, &Receiver::Toggled);
    button.click();
    EXPECT_EQ(r.clicks, 1);
    EXPECT_EQ(r.lastValue, 1);
    // The second click unchecks the button, so Toggled gets false and stores -1.
    button.click();
    EXPECT_EQ(r.clicks, 2);
    EXPECT_EQ(r.lastValue, -1);
}

TEST(Bind, ExceptionLeavingAHandlerGoesToTheErrorDialogAndTheProgramContinues)
{
    Answers answers;
    QPushButton button;
    Receiver r;
    Bind(&button, &QPushButton::clicked, &r, &Receiver::Convert);

    button.click();
    EXPECT_EQ(r.clicks, 1);   // stopped at the conversion
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "'abc' is not a valid integer value");
    EXPECT_EQ(answers.seen[0].type, MsgDlgType::Error);
    // The error dialog offers both OK and Cancel.
    EXPECT_EQ(answers.seen[0].buttons, unsigned(mbOK | mbCancel));

    // Continue: the same handler runs normally on the next click.
    r.text = "$1F";
    button.click();
    // $1F is read as hex, giving 31, and both increments run this time, taking clicks from 1 to 3.
    EXPECT_EQ(r.clicks, 3);
    EXPECT_EQ(r.lastValue, 31);
    EXPECT_EQ(answers.seen.size(), 1u);
}

TEST(Bind, ExceptionOfAnyTypeIsShown)
{
    Answers answers;
    QPushButton button;
    Receiver r;
    Bind(&button, &QPushButton::clicked, &r, &Receiver::ThrowUnknown);
    button.click();
    ASSERT_EQ(answers.seen.size(), 1u);
    // An int carries no text, so only a non-empty message is required.
    EXPECT_FALSE(answers.seen[0].text.isEmpty());

    // Guarded runs the code at once with the same handling as a bound handler; a std::exception's
    // what() text, UTF-8 included, becomes the message.
    Guarded([] { throw std::runtime_error("Порт занят"); });
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].text, QString::fromUtf8("Порт занят"));
}

TEST(Bind, EndingFromTheErrorDialogLeavesTheEventLoop)
{
    Answers answers;
    // Cancel chooses ending the program over continuing.
    answers.answer = mrCancel;
    QPushButton button;
    Receiver r;
    Bind(&button, &QPushButton::clicked, &r, &Receiver::Convert);

    QEventLoop loop;
    // The click runs from inside loop, so the handler's error meets a running event loop.
    QTimer::singleShot(0, &button, [&] { button.click(); });
    // Only the error dialog's answer can end this loop; the guard timer fails the test instead
    // of hanging it.
    bool timedOut = false;
    QTimer::singleShot(20000, &loop, [&] {
        timedOut = true;
        loop.exit(0);
    });
    // Ending exits the innermost loop with code 1, while the guard timer exits it with 0.
    EXPECT_EQ(loop.exec(), 1);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(answers.seen.size(), 1u);

    // Once ended, Qt runs no further loop until the application's own loop starts again;
    // start and leave it so that the tests after this one can run.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(Bind, RealErrorDialogOffersContinueAndEnd)
{
    QStringList buttons;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Polls every 10 ms until the message box is the active modal widget, since the box only
    // appears once button.click() below enters its modal loop.
    std::function<void()> answer = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        text = box->text();
        icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        // Only the Continue button is clicked; its Russian text is matched as shown.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QString::fromUtf8("Продолжить"))
                b->click();
    };
    QTimer::singleShot(0, answer);
    QPushButton button;
    Receiver r;
    Bind(&button, &QPushButton::clicked, &r, &Receiver::Convert);
    button.click();

    EXPECT_EQ(text, "'abc' is not a valid integer value");
    EXPECT_EQ(icon, QMessageBox::Critical);
    // Sorting makes the check independent of button order.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QString::fromUtf8("Завершить"), QString::fromUtf8("Продолжить")}));
    // Continued: the program goes on and the next click is handled.
    r.text = "5";
    button.click();
    EXPECT_EQ(r.lastValue, 5);
}

TEST(Bind, EscOnTheErrorDialogContinues)
{
    bool shown = false;
    std::function<void()> answer = [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        shown = true;
        // Esc closes the box as Continue, so the program goes on and leaves no exit pending.
        QTest::keyClick(box, Qt::Key_Escape);
    };
    QTimer::singleShot(0, answer);
    Guarded([] { throw std::runtime_error("x"); });
    EXPECT_TRUE(shown);

    // No exit is pending: a loop runs until its own end.
    QEventLoop loop;
    // A pending exit would end this loop with another code before the 50 ms timer fires; 7 shows
    // that the loop ran until its own timer.
    QTimer::singleShot(50, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}
