#include "Bind.h"

#include "Dialogs.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

namespace tk {

namespace {

QString MessageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

} // namespace

void HandleException(std::exception_ptr error)
{
    if (!error)
        return;
    MessageRequest request;
    request.text = MessageOf(error);
    request.caption = QCoreApplication::applicationName();
    request.type = MsgDlgType::Error;
    request.buttons = mbOK | mbCancel;   // OK continues, Cancel ends the program
    int answer = mrCancel;
    try {
        // Esc or the close box continues: only the explicit choice ends the program.
        answer = ShowMessageBox(request, {QStringLiteral("Продолжить"), QStringLiteral("Завершить")}, mrOk);
    } catch (...) {
        // The dialog itself failed: nothing sensible is left but to end.
    }
    if (answer == mrOk)
        return;
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(1);   // leaves every running loop, a modal window's too
    else if (auto *app = QCoreApplication::instance())
        // Before the event loop runs (a creation handler): end as soon as it starts.
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void Guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

} // namespace tk
