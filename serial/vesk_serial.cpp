// Construction, properties, Open and Close, and applying the settings to the device.
#include "vesk_serial.h"
#include "ComThread.h"
#include "StoreChanged.h"

#include <QPointer>

#include <exception>
#include <set>

using namespace comm;
using serial_impl::StoreChanged;

namespace {
// Ports alive in this program, for CloseAllPorts (user-interface thread only).
std::set<TCustomSerialPort *> &LivePorts()
{
    // Raw pointers: the constructor inserts each port and the destructor erases it, so the set
    // holds only living ports.
    static std::set<TCustomSerialPort *> ports;
    return ports;
}

// Indexed by baudRate_ for every rate except brCustom, which uses customBaudRate_.
const DWORD baudRates[] = {0, 110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
} // namespace

TCustomSerialPort::TCustomSerialPort(QObject *owner) : QObject(owner)
{
    // The other properties start at their declared defaults; the port is the system's first.
    QStringList names;
    // An empty port list leaves port_ at its declared default.
    ListSerialPorts(names);
    if (!names.isEmpty())
        port_ = names.first();
    // Sets the message to match code 0 from the start.
    SetErrorCode(0);
    parity_ = std::make_unique<TComParity>(this);
    flowControl_ = std::make_unique<TComFlowControl>(this);
    timeouts_ = std::make_unique<TComTimeouts>(this);
    buffer_ = std::make_unique<TComBuffer>(this);
    LivePorts().insert(this);
}

TCustomSerialPort::~TCustomSerialPort()
{
    // Erased first, so CloseAllPorts can never reach a port that is being destroyed.
    LivePorts().erase(this);
    try {
        Close();
    } catch (...) {
        // The device is closed all the same; an error cannot leave a destructor.
    }
    // The groups go only after Close, because the close path can reach them, for example parity_
    // through ReportLineErrors.
    buffer_.reset();
    flowControl_.reset();
    timeouts_.reset();
    parity_.reset();
}

void TCustomSerialPort::CloseAllPorts()
{
    // Iterates over a copy: a handler run by one Close can delete other ports and so change the
    // live set.
    const std::set<TCustomSerialPort *> ports = LivePorts();
    for (TCustomSerialPort *port : ports) {
        if (!LivePorts().count(port))
            continue;   // a handler of an earlier port deleted it
        try {
            port->Close();
        } catch (...) {
            // Ending anyway: the device is closed, and the other ports still need closing.
        }
        // Handlers are cleared only after the close, so its own notifications still run but no
        // later event reaches them.
        port->OnRxChar = nullptr;
        port->OnRing = nullptr;
        port->OnAfterOpen = nullptr;
        port->OnAfterClose = nullptr;
        port->OnBeforeOpen = nullptr;
        port->OnBeforeClose = nullptr;
        port->OnCTSChange = nullptr;
        port->OnDSRChange = nullptr;
        port->OnRLSDChange = nullptr;
        port->OnError = nullptr;
    }
}

void TCustomSerialPort::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TCustomSerialPort::SetBaudRate(TBaudRate value)
{
    if (StoreChanged(baudRate_, value))
        ApplyLineSettings();
}

void TCustomSerialPort::SetCustomBaudRate(std::int32_t value)
{
    if (StoreChanged(customBaudRate_, value))
        ApplyLineSettings();
}

void TCustomSerialPort::SetPort(const QString &value)
{
    if (port_ == value)
        return;
    port_ = value;
    // An open port is closed and reopened on the new name. If that reopen fails, the port stays
    // closed.
    if (connected_) {
        Close();
        Open();
    }
}

void TCustomSerialPort::SetStopBits(TStopBits value)
{
    if (StoreChanged(stopBits_, value))
        ApplyLineSettings();
}

void TCustomSerialPort::SetDataBits(TDataBits value)
{
    if (StoreChanged(dataBits_, value))
        ApplyLineSettings();
}

void TCustomSerialPort::SetDiscardNull(bool value)
{
    if (StoreChanged(discardNull_, value))
        ApplyLineSettings();
}

void TCustomSerialPort::SetBuffer(const TComBuffer &value)
{
    // Applied even when nothing changed; each Apply does nothing while the port is closed.
    buffer_->Assign(value);
    ApplyQueueSizes();
}

void TCustomSerialPort::SetParity(const TComParity &value)
{
    parity_->Assign(value);
    ApplyLineSettings();
}

void TCustomSerialPort::SetTimeouts(const TComTimeouts &value)
{
    timeouts_->Assign(value);
    ApplyTimeouts();
}

void TCustomSerialPort::SetFlowControl(const TComFlowControl &value)
{
    flowControl_->Assign(value);
    ApplyLineSettings();
}

void TCustomSerialPort::Open()
{
    if (connected_)
        return;
    NotifyBeforeOpen();
    // Clears any earlier system error, so a failure read later belongs to this open.
    comm::SetLastError(0);
    OpenDevice();
    // Reached only when raiseExcept_ is off. OpenDevice has already reported the error, and the
    // port stays closed.
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    // Set before the settings are applied, because each Apply method returns at once while the
    // port is not connected.
    connected_ = true;
    try {
        ApplyAllSettings();
    } catch (...) {
        connected_ = false;
        try {
            CloseDevice();
        } catch (...) {
            // The settings' error is the one to report.
        }
        throw;
    }
    // An event thread is started only when some event is wanted.
    if (!events_.Empty()) {
        auto thread = std::make_unique<TComThread>(this);
        if (thread->Start()) {
            eventThread_ = std::move(thread);
        } else {
            // A thread that fails to start is reported as out of memory, but the port stays open
            // without events.
            SetErrorCode(static_cast<std::int32_t>(ERROR_NOT_ENOUGH_MEMORY));
            CheckError();
        }
    }
    QPointer<TCustomSerialPort> guard(this);
    const HANDLE device = handle_;
    NotifyAfterOpen();
    // A handle that differs from the one kept above means the handler closed and reopened the
    // port.
    if (!guard || !connected_ || handle_ != device)
        return;   // the handler closed the port (or deleted it): no line states to announce
    // Each announcement reads the lines anew: a handler may change them for the next.
    NotifyCTSChange(ModemSignals().Contains(msCTS));
    NotifyDSRChange(ModemSignals().Contains(msDSR));
    NotifyRLSDChange(ModemSignals().Contains(msRLSD));
}

void TCustomSerialPort::Close()
{
    if (!connected_)
        return;
    // Handlers run during a close (the notifications, a hand-over run while the event thread
    // stops) may close the port themselves, reopen it, or delete it.
    QPointer<TCustomSerialPort> guard(this);
    const HANDLE device = handle_;
    auto stillOpen = [&] { return guard && connected_ && handle_ == device; };
    // A Close nested inside a running Close skips the announcements, which the outer one has
    // already made.
    if (!closing_) {   // a close inside a close has been announced already
        NotifyCTSChange(false);
        NotifyDSRChange(false);
        NotifyRLSDChange(false);
        NotifyBeforeClose();
        if (!stillOpen())
            return;   // a close handler closed the port already
    }
    // The outer state is saved so a nested Close restores closing_ rather than clearing it.
    const bool nested = closing_;
    closing_ = true;
    // An error raised on the way (RaiseExcept) still ends closed, then propagates.
    std::exception_ptr failure;
    try {
        // Pending reads and writes are cancelled before the event thread is stopped. An error here
        // is kept, and the close goes on.
        AbortIO();
    } catch (...) {
        failure = std::current_exception();
    }
    StopEventThread();
    // A handler closed or deleted the port while the thread was stopping. closing_ is restored
    // only if the object still exists.
    if (!stillOpen()) {
        if (guard)
            closing_ = nested;
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    try {
        CloseDevice();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // The port counts as closed before OnAfterClose runs, so that handler can reopen it.
    connected_ = false;
    closing_ = nested;
    NotifyAfterClose();
    if (failure)
        std::rethrow_exception(failure);
}

void TCustomSerialPort::StopEventThread()
{
    if (!eventThread_)
        return;
    // Moved out first, so a Close nested inside the stop finds no thread to stop.
    std::unique_ptr<TComThread> thread = std::move(eventThread_);
    thread->Stop();
    if (thread->InOwnHandOver()) {
        // Closed from inside this port's own handler: the thread is waiting for that handler
        // to return, so it is joined as soon as it has ended.
        tk::ReleaseWhenFinished(std::move(thread));
        return;
    }
    // From any other place, the thread is joined here before the device is closed.
    thread->WaitFor();
}

void TCustomSerialPort::OpenDevice()
{
    comm::SetLastError(0);
    // The Windows device-namespace prefix, which also opens names above COM9.
    const std::string name = "\\\\.\\" + port_.toStdString();
    // Exclusive access, overlapped, so reads, writes and the event thread's waits can overlap.
    handle_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        SetErrorFromSystem();
    } else {
        SetErrorCode(0);
        // One manual-reset event, created signalled, shared by every Read on this handle.
        readEvent_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    }
    // Throws or reports a failed open, depending on raiseExcept_.
    CheckError();
}

void TCustomSerialPort::CloseDevice()
{
    if (readEvent_) {
        CloseHandle(readEvent_);
        readEvent_ = nullptr;
    }
    if (handle_ != INVALID_HANDLE_VALUE) {
        // If purging the buffers fails, the handle is still closed before the error propagates.
        try {
            ClearBuffers();
        } catch (...) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
            throw;
        }
        CloseHandle(handle_);
    }
    handle_ = INVALID_HANDLE_VALUE;
    SetErrorCode(0);
}

void TCustomSerialPort::ApplyLineSettings()
{
    if (!connected_)
        return;
    DCB dcb{};
    // Starts from the device's current state, so fields not set here keep their values.
    Checked(GetCommState(handle_, &dcb));
    dcb.DCBlength = sizeof(DCB);
    // Both XON and XOFF limits are a quarter of the input queue: 4096 gives 1024.
    const WORD limit = static_cast<WORD>(buffer_->InputSize() / 4);
    dcb.XonLim = limit;
    dcb.XoffLim = limit;
    const TComFlowControl &flow = *flowControl_;
    DWORD flags = fBinary;
    if (discardNull_)
        flags |= fNull;
    if (flow.OutCTSFlow())
        flags |= fOutxCtsFlow;
    if (flow.OutDSRFlow())
        flags |= fOutxDsrFlow;
    static const DWORD dtrBits[] = {DTR_CONTROL_DISABLE, DTR_CONTROL_ENABLE, DTR_CONTROL_HANDSHAKE};
    static const DWORD rtsBits[] = {RTS_CONTROL_DISABLE, RTS_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE,
                                    RTS_CONTROL_TOGGLE};
    // The DTR and RTS settings index these tables by their enum value.
    flags |= dtrBits[flow.ControlDTR()];
    flags |= rtsBits[flow.ControlRTS()];
    if (flow.XonXoffOut())
        flags |= fOutX;
    if (flow.XonXoffIn())
        flags |= fInX;
    if (flow.DSRSensitivity())
        flags |= fDsrSensitivity;
    if (flow.TxContinueOnXoff())
        flags |= fTXContinueOnXoff;
    if (parity_->Check()) {
        flags |= fParity;
        // The replacement character is used only while parity checking is on.
        if (parity_->Replace()) {
            flags |= fErrorChar;
            dcb.ErrorChar = parity_->ReplaceChar();
        }
    }
    dcb.Flags = flags;
    dcb.XonChar = flow.XonChar();
    dcb.XoffChar = flow.XoffChar();
    dcb.Parity = static_cast<BYTE>(parity_->Bits());
    dcb.StopBits = static_cast<BYTE>(stopBits_);
    // The data-bits value counts up from 5: value 3 gives 8 bits.
    dcb.ByteSize = static_cast<BYTE>(5 + dataBits_);
    dcb.BaudRate = baudRate_ == brCustom ? static_cast<DWORD>(customBaudRate_) : baudRates[baudRate_];
    Checked(SetCommState(handle_, &dcb));
}

void TCustomSerialPort::ApplyTimeouts()
{
    if (!connected_)
        return;
    // -1 stands for MAXDWORD; any other value is passed through unchanged.
    auto value = [](std::int32_t v) { return v == -1 ? MAXDWORD : static_cast<DWORD>(v); };
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = value(timeouts_->ReadInterval());
    t.ReadTotalTimeoutMultiplier = value(timeouts_->ReadTotalMultiplier());
    t.ReadTotalTimeoutConstant = value(timeouts_->ReadTotalConstant());
    t.WriteTotalTimeoutMultiplier = value(timeouts_->WriteTotalMultiplier());
    t.WriteTotalTimeoutConstant = value(timeouts_->WriteTotalConstant());
    Checked(SetCommTimeouts(handle_, &t));
}

void TCustomSerialPort::ApplyQueueSizes()
{
    if (!connected_)
        return;
    Checked(SetupComm(handle_, static_cast<DWORD>(buffer_->InputSize()),
                      static_cast<DWORD>(buffer_->OutputSize())));
}

void TCustomSerialPort::ApplyAllSettings()
{
    // The queue sizes go first, then the line settings, then the timeouts.
    ApplyQueueSizes();
    ApplyLineSettings();
    ApplyTimeouts();
}

// Each copies its handler before calling it, so a handler that clears its own slot still
// completes.
void TCustomSerialPort::NotifyAfterClose() { if (auto handler = OnAfterClose) handler(this); }
void TCustomSerialPort::NotifyAfterOpen() { if (auto handler = OnAfterOpen) handler(this); }
void TCustomSerialPort::NotifyBeforeClose() { if (auto handler = OnBeforeClose) handler(this); }
void TCustomSerialPort::NotifyBeforeOpen() { if (auto handler = OnBeforeOpen) handler(this); }
void TCustomSerialPort::NotifyRxChar() { if (auto handler = OnRxChar) handler(this); }
void TCustomSerialPort::NotifyRing() { if (auto handler = OnRing) handler(this); }
void TCustomSerialPort::NotifyCTSChange(bool onOff) { if (auto handler = OnCTSChange) handler(this, onOff); }
void TCustomSerialPort::NotifyDSRChange(bool onOff) { if (auto handler = OnDSRChange) handler(this, onOff); }
void TCustomSerialPort::NotifyRLSDChange(bool onOff) { if (auto handler = OnRLSDChange) handler(this, onOff); }
