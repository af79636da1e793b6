// The port's error state and its reports, the exception class, and the port list.
#include "vesk_serial.h"

#include "Convert.h"
#include "PortList.h"

#include <QComboBox>

using namespace comm;

namespace {
// A function-local static is set up on first use, so SetPortListRoot can change it before or after
// any listing.
std::string &PortListRoot()
{
    static std::string root = "/sys/class/tty";
    return root;
}
} // namespace

ESerialError::ESerialError(std::int32_t errorCode, const QString &errorMessage)
    : std::runtime_error(QString::asprintf("Communication error %d: %s", errorCode, errorMessage.toUtf8().constData())
                             .toStdString()),
      ErrorCode(errorCode), ErrorMessage(errorMessage)
{
}

void SetPortListRoot(const std::string &sysfsRoot) { PortListRoot() = sysfsRoot; }

void ListSerialPorts(QStringList &list)
{
    list.clear();
    for (const std::string &name : portlist::ListSerialPorts(PortListRoot()))
        list.append(QString::fromStdString(name));
}

int TCustomSerialPort::FillPortList(QStringList &items)
{
    QStringList names;
    ListSerialPorts(names);
    items = names;
    // Gives the position of the current port in the new list, or -1 when that port is no longer
    // present.
    return static_cast<int>(names.indexOf(port_));
}

int TCustomSerialPort::FillPortList(QComboBox *box)
{
    QStringList names;
    const int index = FillPortList(names);
    // The box is emptied and refilled with the current names. The caller gets the index so it can
    // select the current port.
    box->clear();
    box->addItems(names);
    return index;
}

QString TCustomSerialPort::ErrorText(std::int32_t code)
{
    // The library's own codes 9991 to 10006 map to these 16 texts, in order.
    static const char *const own[] = {
        "Port owned by other process",    "Instance already in use",
        "Wrong parameter at call",        "Instance not yet connected",
        "No device answer detected",      "Maximal buffer length exceeded",
        "Timeout during operation",       "Reading of data failed",
        "Receive framing error",          "Receive Overrun Error",
        "Receive Queue overflow",         "Receive Parity Error",
        "Tranceive Queue is full",        "Invalid Async parameter",
        "Store settings failed",          "Load settings failed",
    };
    if (code == 0)
        return QStringLiteral("OK");
    // For example, code 9991 gives the first text and 10006 the last.
    if (code >= 9991 && code <= 10006)
        return QString::fromLatin1(own[code - 9991]);
    // Any other code is looked up as a system error. A code with no system text gets a generic
    // line that includes the number.
    const std::string text = SystemErrorText(static_cast<DWORD>(code));
    if (!text.empty())
        return QString::fromStdString(text);
    return QStringLiteral("Unknown error %1").arg(code);
}

void TCustomSerialPort::SetErrorCode(std::int32_t code)
{
    errorCode_ = code;
    errorMessage_ = ErrorText(code);
}

void TCustomSerialPort::SetErrorFromSystem() { SetErrorCode(static_cast<std::int32_t>(comm::GetLastError())); }

// With raiseExcept_ set, the error is thrown and the code stays set. Otherwise it goes to OnError
// when error events are wanted, and is then reset to 0.
void TCustomSerialPort::CheckError()
{
    if (errorCode_ == 0)
        return;
    if (raiseExcept_)
        throw ESerialError(errorCode_, errorMessage_);
    if (events_.Contains(evError))
        ReportLineErrors();
    SetErrorCode(0);
}

void TCustomSerialPort::ReportLineErrors()
{
    // A pending error code is reported as it stands, with its code and text, instead of reading
    // the line errors.
    if (errorCode_ != 0) {
        if (auto handler = OnError)
            handler(this, errorCode_, errorMessage_);
        return;
    }
    DWORD errors = 0;
    COMSTAT stat;
    // ClearCommError also clears the device's error flags. Its result is reported only when the
    // port wants error events.
    if (!ClearCommError(handle_, &errors, &stat) || !events_.Contains(evError))
        return;
    struct LineError {
        DWORD flag;
        const char *text;
    };
    static const LineError lineErrors[] = {
        {CE_FRAME, "Frame error. "},   {CE_RXPARITY, "Parity Error. "}, {CE_OVERRUN, "Overrun error. "},
        {CE_RXOVER, "Rxover error. "}, {CE_TXFULL, "Txfull error. "},   {CE_BREAK, "Break error. "},
        {CE_IOE, "Ioe error. "},       {CE_MODE, "Mode error. "},
    };
    QString text;
    for (const LineError &e : lineErrors) {
        if (!(errors & e.flag))
            continue;
        // Parity errors are dropped while parity checking is off.
        if (e.flag == CE_RXPARITY && !parity_->Check())
            continue;
        text += QString::fromLatin1(e.text);
    }
    // Every flagged error goes into one text and one OnError call with code -1.
    if (!text.isEmpty())
        if (auto handler = OnError)
            handler(this, -1, text);
}

void TComGroup::AssignError(const TComGroup &source) const
{
    // Always throws, so an Assign that calls it never reaches its copy.
    throw tk::EConvertError(std::string("Cannot assign a ") + source.ClassName() + " to a " + ClassName());
}
