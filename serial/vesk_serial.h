// The serial port component: one serial device, its line settings, time-outs and queue sizes,
// blocking writes, immediate reads, the control lines, and an event thread that hands each batch
// of port events to the user-interface thread, where every handler runs.
// Properties read as Name() and are written with SetName(value), as the windows use them.
// Events are plain function members, assigned as handlers: port->OnRxChar = [..](QObject *) {..}.
#pragma once
#include "Comm.h"
#include "StoreChanged.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

class QComboBox;
class TCustomSerialPort;
class TComThread;

enum TBaudRate { brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br19200, br38400, br57600, br115200 };
enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum TComEvent { evRxChar, evRing, evCTS, evDSR, evRLSD, evError };
enum TModemSignal { msCTS, msDSR, msRING, msRLSD };

// A set of enumeration values in one byte, bit n for the value of ordinal n.
template <class E>
struct TSet {
    std::uint8_t Bits = 0;
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values)
    {
        for (E v : values)
            Bits |= std::uint8_t(1u << v);
    }
    constexpr bool Contains(E v) const { return Bits & (1u << v); }
    constexpr bool Empty() const { return Bits == 0; }
    constexpr TSet &Include(E v) { Bits |= std::uint8_t(1u << v); return *this; }
    constexpr TSet &Exclude(E v) { Bits &= std::uint8_t(~(1u << v)); return *this; }
    constexpr bool operator==(const TSet &) const = default;
};
using TComEvents = TSet<TComEvent>;
using TModemSignals = TSet<TModemSignal>;   // bit 0 CTS, 1 DSR, 2 RING, 3 RLSD

inline constexpr TComEvents AllComEvents{evRxChar, evRing, evCTS, evDSR, evRLSD, evError};

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TComSignalEvent = std::function<void(QObject *Sender, bool OnOff)>;
using TComErrorEvent = std::function<void(QObject *Sender, std::int32_t ErrorCode, const QString &ErrorMessage)>;

// "Communication error %d: %s" with the port's error code and text.
class ESerialError : public std::runtime_error {
public:
    ESerialError(std::int32_t errorCode, const QString &errorMessage);
    std::int32_t ErrorCode;
    QString ErrorMessage;
};

// Error codes of the component's own.
constexpr std::int32_t ecInvalidAsyncParameter = 10004;

// The settings groups. Writing a value that differs stores it and makes the owning port apply
// the group (nothing happens to a closed port until its next Open). Assign copies all values of
// a group of the same class and applies nothing; from another class it raises the toolkit's
// conversion error, so a group never takes settings of another kind.
class TComGroup {
public:
    explicit TComGroup(TCustomSerialPort *port) : ComPort(port) {}
    virtual ~TComGroup() = default;
    virtual const char *ClassName() const = 0;
    virtual void Assign(const TComGroup &source) = 0;
    TCustomSerialPort *ComPort;

protected:
    [[noreturn]] void AssignError(const TComGroup &source) const;
};

class TComBuffer : public TComGroup {
public:
    using TComGroup::TComGroup;
    const char *ClassName() const override { return "TComBuffer"; }
    void Assign(const TComGroup &source) override;
    std::int32_t InputSize() const { return inputSize_; }
    std::int32_t OutputSize() const { return outputSize_; }
    void SetInputSize(std::int32_t value);    // a positive odd size is stored one less
    void SetOutputSize(std::int32_t value);

private:
    std::int32_t inputSize_ = 2048;
    std::int32_t outputSize_ = 2048;
};

class TComParity : public TComGroup {
public:
    using TComGroup::TComGroup;
    const char *ClassName() const override { return "TComParity"; }
    void Assign(const TComGroup &source) override;
    TParityBits Bits() const { return bits_; }
    bool Check() const { return check_; }
    bool Replace() const { return replace_; }
    char ReplaceChar() const { return replaceChar_; }
    void SetBits(TParityBits value);
    void SetCheck(bool value);
    void SetReplace(bool value);
    void SetReplaceChar(char value);

private:
    TParityBits bits_ = prNone;
    bool check_ = false;
    bool replace_ = false;
    char replaceChar_ = 0;
};

class TComTimeouts : public TComGroup {
public:
    using TComGroup::TComGroup;
    const char *ClassName() const override { return "TComTimeouts"; }
    void Assign(const TComGroup &source) override;
    std::int32_t ReadInterval() const { return values_[0]; }
    std::int32_t ReadTotalMultiplier() const { return values_[1]; }
    std::int32_t ReadTotalConstant() const { return values_[2]; }
    std::int32_t WriteTotalMultiplier() const { return values_[3]; }
    std::int32_t WriteTotalConstant() const { return values_[4]; }
    void SetReadInterval(std::int32_t value) { Set(0, value); }
    void SetReadTotalMultiplier(std::int32_t value) { Set(1, value); }
    void SetReadTotalConstant(std::int32_t value) { Set(2, value); }
    void SetWriteTotalMultiplier(std::int32_t value) { Set(3, value); }
    void SetWriteTotalConstant(std::int32_t value) { Set(4, value); }

private:
    void Set(int index, std::int32_t value);
    std::int32_t values_[5] = {-1, 0, 0, 100, 1000};
};

class TComFlowControl : public TComGroup {
public:
    using TComGroup::TComGroup;
    const char *ClassName() const override { return "TComFlowControl"; }
    void Assign(const TComGroup &source) override;
    bool OutCTSFlow() const { return outCTSFlow_; }
    bool OutDSRFlow() const { return outDSRFlow_; }
    TDTRFlowControl ControlDTR() const { return controlDTR_; }
    TRTSFlowControl ControlRTS() const { return controlRTS_; }
    bool XonXoffOut() const { return xonXoffOut_; }
    bool XonXoffIn() const { return xonXoffIn_; }
    bool DSRSensitivity() const { return dsrSensitivity_; }
    bool TxContinueOnXoff() const { return txContinueOnXoff_; }
    char XonChar() const { return xonChar_; }
    char XoffChar() const { return xoffChar_; }
    void SetOutCTSFlow(bool value) { Set(outCTSFlow_, value); }
    void SetOutDSRFlow(bool value) { Set(outDSRFlow_, value); }
    void SetControlDTR(TDTRFlowControl value) { Set(controlDTR_, value); }
    void SetControlRTS(TRTSFlowControl value) { Set(controlRTS_, value); }
    void SetXonXoffOut(bool value) { Set(xonXoffOut_, value); }
    void SetXonXoffIn(bool value) { Set(xonXoffIn_, value); }
    void SetDSRSensitivity(bool value) { Set(dsrSensitivity_, value); }
    void SetTxContinueOnXoff(bool value) { Set(txContinueOnXoff_, value); }
    void SetXonChar(char value) { Set(xonChar_, value); }
    void SetXoffChar(char value) { Set(xoffChar_, value); }
    // The preset these settings amount to, and setting one (always re-applies the line settings).
    TFlowControl FlowControl() const;
    void SetFlowControl(TFlowControl value);

private:
    template <class T>
    void Set(T &field, T value)
    {
        if (serial_impl::StoreChanged(field, value))
            Apply();
    }
    void Apply();
    bool outCTSFlow_ = false;
    bool outDSRFlow_ = false;
    TDTRFlowControl controlDTR_ = dtrDisable;
    TRTSFlowControl controlRTS_ = rtsDisable;
    bool xonXoffOut_ = false;
    bool xonXoffIn_ = false;
    bool dsrSensitivity_ = false;
    bool txContinueOnXoff_ = false;
    char xonChar_ = 17;
    char xoffChar_ = 19;
};

// Replaces list with the sorted names of the system's serial ports.
void ListSerialPorts(QStringList &list);
// Where the port list is read from (the tty class directory); tests give a tree of their own.
void SetPortListRoot(const std::string &sysfsRoot);

class TCustomSerialPort : public QObject {
    Q_OBJECT
public:
    explicit TCustomSerialPort(QObject *owner = nullptr);
    ~TCustomSerialPort() override;

    // Properties
    bool Connected() const { return connected_; }
    void SetConnected(bool value);
    bool RaiseExcept() const { return raiseExcept_; }
    void SetRaiseExcept(bool value) { raiseExcept_ = value; }
    TBaudRate BaudRate() const { return baudRate_; }
    void SetBaudRate(TBaudRate value);
    std::int32_t CustomBaudRate() const { return customBaudRate_; }
    void SetCustomBaudRate(std::int32_t value);
    QString Port() const { return port_; }
    void SetPort(const QString &value);
    TStopBits StopBits() const { return stopBits_; }
    void SetStopBits(TStopBits value);
    TDataBits DataBits() const { return dataBits_; }
    void SetDataBits(TDataBits value);
    bool DiscardNull() const { return discardNull_; }
    void SetDiscardNull(bool value);
    TComEvents Events() const { return events_; }
    void SetEvents(TComEvents value) { events_ = value; }   // takes effect at the next Open
    TComBuffer *Buffer() const { return buffer_.get(); }
    void SetBuffer(const TComBuffer &value);
    TComParity *Parity() const { return parity_.get(); }
    void SetParity(const TComParity &value);
    TComTimeouts *Timeouts() const { return timeouts_.get(); }
    void SetTimeouts(const TComTimeouts &value);
    TComFlowControl *FlowControl() const { return flowControl_.get(); }
    void SetFlowControl(const TComFlowControl &value);
    comm::HANDLE Handle() const { return handle_; }
    std::int32_t ErrorCode() const { return errorCode_; }
    QString ErrorMessage() const { return errorMessage_; }

    // Events, run in the user-interface thread
    TNotifyEvent OnRxChar, OnRing, OnAfterOpen, OnAfterClose, OnBeforeOpen, OnBeforeClose;
    TComSignalEvent OnCTSChange, OnDSRChange, OnRLSDChange;
    TComErrorEvent OnError;

    void Open();
    // Safe to call on a closed port and from inside the port's own handlers: the event thread
    // is then stopped and joined as soon as the running handler has returned.
    void Close();

    // Blocks until the bytes are sent or the write time-out has passed; the bytes sent.
    std::int32_t Write(const void *buffer, std::int32_t count);
    // Returns at once (default time-outs) with at most count queued bytes.
    std::int32_t Read(void *buffer, std::int32_t count);
    std::int32_t InputCount();
    TModemSignals ModemSignals();
    void SetDTR(bool on);
    void SetRTS(bool on);
    void ClearBuffers();
    void AbortIO();

    // The sorted port list into items; the index of the entry equal to Port, or -1.
    int FillPortList(QStringList &items);
    int FillPortList(QComboBox *box);

    static QString ErrorText(std::int32_t code);
    void CheckError();
    void ReportLineErrors();

    // Closes every port still open and unbinds its handlers: the program's end calls this
    // before its windows are destroyed, so no handler runs on a window that is gone.
    static void CloseAllPorts();

protected:
    virtual void NotifyAfterClose();
    virtual void NotifyAfterOpen();
    virtual void NotifyBeforeClose();
    virtual void NotifyBeforeOpen();
    virtual void NotifyRxChar();
    virtual void NotifyRing();
    virtual void NotifyCTSChange(bool onOff);
    virtual void NotifyDSRChange(bool onOff);
    virtual void NotifyRLSDChange(bool onOff);
    virtual void OpenDevice();
    virtual void CloseDevice();
    virtual void ApplyLineSettings();
    virtual void ApplyTimeouts();
    virtual void ApplyQueueSizes();
    virtual void ApplyAllSettings();

    void SetErrorCode(std::int32_t code);
    void SetErrorFromSystem();
    // Clears the error state, then after a failed call (ok false) takes the system's code and
    // runs the error check. Returns ok.
    bool Checked(bool ok);

private:
    friend class TComThread;
    friend class TComBuffer;
    friend class TComParity;
    friend class TComTimeouts;
    friend class TComFlowControl;

    void StopEventThread();
    // Waits for an overlapped transfer that was started (or is pending) to end; false, with
    // the error checked, when it failed.
    bool Finished(comm::BOOL started, comm::OVERLAPPED &overlapped, comm::DWORD &done);
    // The bytes the port already holds, as InputCount without reading the device for more (which
    // can only add to them); -1, with the error checked, when the call failed.
    std::int32_t InputHeld();

    std::unique_ptr<TComThread> eventThread_;
    comm::HANDLE handle_ = comm::INVALID_HANDLE_VALUE;
    comm::HANDLE readEvent_ = nullptr;   // the OVERLAPPED event of every Read while open
    std::int32_t errorCode_ = 0;
    QString errorMessage_ = QStringLiteral("OK");
    bool connected_ = false;
    bool raiseExcept_ = false;
    bool closing_ = false;   // a Close is running (a handler it runs may close again)
    TBaudRate baudRate_ = br9600;
    std::int32_t customBaudRate_ = 9600;
    QString port_ = QStringLiteral("None");
    TStopBits stopBits_ = sbOneStopBit;
    TDataBits dataBits_ = dbEight;
    bool discardNull_ = false;
    TComEvents events_ = AllComEvents;
    std::unique_ptr<TComBuffer> buffer_;
    std::unique_ptr<TComParity> parity_;
    std::unique_ptr<TComTimeouts> timeouts_;
    std::unique_ptr<TComFlowControl> flowControl_;
    std::int64_t bytesRead_ = 0;   // lets the event thread tell a handler that read from one that did not
};

// The class the program instantiates: the base class's behaviour under its own name.
class TveskSerial : public TCustomSerialPort {
    Q_OBJECT
public:
    using TCustomSerialPort::TCustomSerialPort;
};
