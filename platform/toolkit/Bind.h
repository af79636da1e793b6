// Connecting a control's signal to a window's handler. Every handler of the program goes
// through here, so an exception leaving a handler never crosses Qt's event loop: it is shown
// by the toolkit's error dialog (message, continue or end), and the user decides whether to go on.
#pragma once
#include <QObject>
#include <exception>
#include <functional>
#include <utility>

namespace tk {

// Shows the error dialog for the exception now being handled (call from a catch block).
// "End" quits the application; "Continue" returns. The message hook (Dialogs.h) sees it as a
// request of type Error with the buttons mbOK | mbCancel: mrOk continues, anything else ends.
void HandleException(std::exception_ptr error);

// Runs fn; an exception leaving it goes to the error dialog.
void Guarded(const std::function<void()> &fn);

// Connects sender's signal to receiver's member handler. The handler may take the signal's
// arguments or none.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection Bind(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](auto &&...args) {
        Guarded([&] {
            if constexpr (std::is_invocable_v<Handler, Receiver *, decltype(args)...>)
                std::invoke(handler, receiver, std::forward<decltype(args)>(args)...);
            else
                std::invoke(handler, receiver);
        });
    });
}

} // namespace tk
