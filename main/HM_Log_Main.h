// The main window: identification box, menus, status bar, and the program-wide state that
// every window reads and writes (exchange state, identified device, settings and session).
#pragma once
#include <QtGlobal>
#include <QString>
#include <QObject>

#include <span>

#include "TForm.h"
#include "TTimer.h"
#include "Exchange.h"
#include "PvyrFrame.h"
#include "StatusBar.h"
#include "ui_HM_Log_Main.h"
#include "vesk_serial.h"

struct SettingsValues;

// Program editions (the eighth character of the version text).
enum : int {
    EditionFactory = 0,
    EditionBrandUser = 1,
    EditionBrandService = 2,
    EditionBrandVerification = 3,
    EditionMakerUser = 5,
    EditionMakerService = 6,
};

namespace mb {
struct Answer;
}
namespace mbus {
struct LongFrame;
}

class TFrm_HM_Log : public tk::TMainForm, public Ui::TFrm_HM_Log {
    Q_OBJECT
public:
    explicit TFrm_HM_Log(QWidget *parent = nullptr);
    ~TFrm_HM_Log() override;

    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;

    // The version text FormCreate takes; the build's version unless a test sets another
    // before the windows are created.
    static QString VersionTextForStart;
    static QString BuildDateTextForStart;

    // ---- Program ----
    QString VersionText;
    QString BuildDateText;
    qint32 EditionCode = 0;
    double RefRes1 = 0.0;
    double RefRes2 = 0.0;
    double RefTemp1 = 0.0;
    double RefTemp2 = 0.0;

    // ---- Exchange state ----
    static constexpr int FrameBufSize = 9604;
    static constexpr int StepListSize = 21;
    qint32 RequestKind = 0;
    qint32 RequestStep = 0;
    qint32 ReadAllSelector = 0;
    qint32 LogKind = 0;
    quint8 FrameBuf[FrameBufSize] = {};
    qint32 TxLen = 0;
    qint32 RxCount = 0;
    qint32 FrameStart = 0;
    qint32 ExpectedCmd = 0;
    qint32 StepList[StepListSize] = {};
    qint32 StepIndex = 0;
    qint32 MeterAddr = 0;
    qint32 MbRegAddr = 0;
    qint32 MbRegCount = 0;
    quint8 AnswerStarted = 0;
    quint8 LogStop = 0;
    qint32 LogBlock = 0;
    qint32 LogRetries = 0;
    qint32 PortSearchIndex = 0;
    quint8 AdapterCfgMode = 0;
    // The answer to the last send has been handled (or given up): bytes that follow are
    // dropped until the next send.
    quint8 AnswerDone = 0;
    // Status panel 0 already shows an error of the answer in progress; its time-out keeps it.
    quint8 AnswerErrorShown = 0;
    qint32 AnswerTimeoutMs = 1000;   // time-out of the request in progress
    quint8 FrameWritten = 0;         // the last send reached the port
    // The first bytes of the frame last sent (all of it when shorter): whom it went to and what
    // it asked, so that an answer is taken only for its own request.
    static constexpr int SentHeadSize = 6;
    quint8 SentHead[SentHeadSize] = {};
    qint32 SentHeadLen = 0;
    qint32 MBusAnswerAddr = 0;
    QString TextLineBuf;           // unfinished line of the modem terminal's text mode
    qint32 FlowTestIdleTicks = 0;  // flow-test stream reader
    qint32 FlowTestWrap = 0;

    tk::TTimer *ExTimer = nullptr;         // step timer
    tk::TTimer *ExTOTimer = nullptr;       // answer time-out
    tk::TTimer *Timer_ADC_Test = nullptr;  // flow-test stream reader

    TveskSerial *SerialPort = nullptr;

    // ---- Identified device ----
    qint32 DeviceFamily = 0;   // 0 Mc, 1 Us, 2 not identified
    qint32 DeviceModel = 0;
    qint32 DevTypeCode = 0;
    qint32 ModCode = 0;
    qint32 FwVersion = 0;
    // The last Modbus meter identified during a bus search.
    QString DevSerialText;
    QString DevManufText;
    QString DevVersionText;
    QString DevMediumText;

    // ---- Settings (settings.cnf) ----
    qint32 MeterType = 0;
    qint32 RtcAswFlag = 0;
    qint32 RtcLogDate = 0;
    qint32 MBusAddr = 0;
    qint32 MBusBR = 0;
    qint32 MBusParity = 0;
    qint32 MBusStopBits = 0;
    qint32 MBusSendTO = 0;
    qint32 MBusSendRpt = 0;
    qint32 ModbusAddr = 0;
    qint32 ModbusBR = 0;
    qint32 ModbusParity = 0;
    qint32 ModbusStopBits = 0;
    qint32 ModbusSendTO = 0;
    qint32 ModbusSendRpt = 0;

    // ---- Last session (session.save) ----
    QString CommPortNum;
    QString CommProtType;
    QString CommAddrType;
    qint32 RtcShift = 0;
    qint32 RtcShiftVal = 0;
    qint32 RtcTimeZone = 0;
    QString SrchType;
    qint32 SrchBegAddr = 0;
    qint32 SrchEndAddr = 0;
    QString SrchDigitOrder;
    qint32 SrchSetAddr = 0;
    qint32 SrchBegStAddr = 0;
    qint32 SetBegAddr = 0;
    qint32 SetEndAddr = 0;
    qint32 SetPlsWght = 0;
    QString SetCmd;
    QString CommonSaveDir;

    QString SettingsPath;
    QString SessionPath;
    QString SettingsText;
    QString SessionText;

    // ---- Settings and session files (HM_Log_Main_Settings.cpp) ----
    void SetDefaultParam();
    void SetLastSessionParam();
    void SaveLastSession();
    // The settings fields as settings.cnf holds them.
    SettingsValues Settings() const;
    // Writes a file of the "Profile" folder, creating the folder first; a write that fails
    // tells the user so. True when the whole text was written.
    bool SaveProfileFile(const QString &path, const QByteArray &text);

    // ---- Serial-number texts (HM_Log_Main_SN.cpp) ----
    static QString SN_Format(quint32 number);
    static QString SN_VeltarFormat(quint32 number);

    // ---- Identification (identification/HM_Log_Main_Ident.cpp) ----
    // The identification answer at FrameStart: sorts the type word into family and model and
    // hands the answer to its family's parser.
    void DisplayHC_Msg();
    void McHM_TypeParsing();
    void UsHM_TypeParsing();
    // The end of every identification: the device menus and the configuration and sensor
    // windows' controls become usable. Hidden menu items stay hidden.
    void EnableDeviceControls();

    // ---- Exchange engine (HM_Log_Main_Exchange.cpp and the files named below) ----
    // The send tail of every request: TxLen bytes of FrameBuf go out while the port is
    // connected, and the answer time-out is armed whether or not they did.
    void SendFrame(int expectedCmd, int timeoutMs);
    // A whole frame into FrameBuf, as much as the buffer holds, and TxLen to its length.
    void PutFrame(std::span<const quint8> frame);
    quint8 CalcCRC(int first, int last) const;        // CRC-8 over FrameBuf[first..last]
    static quint8 Reverse8(quint8 b);
    quint16 CalcModBusCRC(int first, int last) const; // CRC-16/MODBUS over FrameBuf[first..last]
    // The address byte of proprietary frames: 0, or the adapter's address while it is used.
    quint8 PvyrAddressByte() const;
    void SendMsg_pVYR();      // HM_Log_Main_pVYR.cpp
    void SendMsg_MBus();      // HM_Log_Main_MBus.cpp
    void SendMsg_ModBus();    // HM_Log_Main_ModBus.cpp
    void HM_ErrMsg_Read();    // HM_Log_Main_Status.cpp
    void PortSearchNext();    // HM_Log_Main_PortSearch.cpp: closes the silent port, opens the next

    // Receiving (HM_Log_Main_Receive.cpp).
    // Arms the answer time-out again with the request's own interval: an answer that has begun
    // and stops half-way ends like silence, one still arriving is never cut.
    void RestartAnswerTimeout();
    // Takes the first count bytes out of the frame buffer; what follows them moves to its start,
    // and the frame start with it, so it never lies beyond the bytes held.
    void DropReceived(int count);
    // After the flow test's stop: drops the stream records held ahead of its answer; false while
    // what is held may still be a record.
    bool SkipStreamTail();
    // Adds a line to the exchange log (the remote-access window's memo).
    void AddExchangeLogLine(const QString &line);
    // The failure text of an answer check in status panel 0.
    void ShowAnswerCheckError(pvyr::Check check);
    // An archive read that was stopped (stop button, end of log): its text, and its gauge full.
    void ShowLogReadStopped();

    // M-Bus answers (HM_Log_Main_MBusAnswer.cpp): an event with more than two bytes, one that
    // leaves one or two; the modem's text lines. Each returns at once for another protocol.
    void ReceiveMBus();
    void ReceiveMBusShort();
    // Whole long frames from another device than the one asked, ahead of its answer, go before
    // the answer is looked for.
    void DropOtherMBusFrames();
    void ReceiveTextLines();
    // The M-Bus record at FrameStart into the control that shows it; FrameStart moves past it
    // (identification/HM_Log_Main_MBusRecords.cpp).
    void DisplayUnsw_MBus();

    // Time-outs (HM_Log_Main_Timeout.cpp).
    // A block without a valid answer: asked again, up to five sends in all, then skipped while
    // the next block is below the limit. fullStop ends the skip text with a full stop.
    void ArchiveBlockRetry(bool fullStop);

    // The bus-wide configuration's meter ends (HM_Log_Main_BusRun.cpp): its step list
    // acknowledged to the end, or failed (silence, a wrong byte, any answer that is no
    // acknowledgement); then the next meter, or the run's end with RequestKind 0.
    void BusConfigDeviceDone();
    void BusConfigDeviceFailed();

    // ---- Modbus (main/HM_Log_Main_ModBus*.cpp, identification/HM_Log_Main_Modbus*.cpp) ----
    void ReceiveModbus();   // the Modbus branch of OnReceiveChars
    // The PC's wall clock as Unix seconds, as the Modbus clock writes carry it: the factory
    // edition adds the clock window's hour shift.
    quint32 PcClockSeconds() const;
    // Whole frames that are not the request's answer, ahead of it, go before the answer is looked
    // for: another address's or function's silently, a read of another length with its text.
    void DropOtherModbusAnswers();
    // Where the read answer being decoded keeps its registers: the first data byte, and how
    // many registers it carries from there. The decoders never read beyond them.
    qint32 MbDataStart = 3;
    qint32 MbDataRegs = 0;
    void DisplayHM_ModBus_901();
    void DisplayHM_ModBus_Ed2();
    void DisplayHM_ModBus_521();
    void DisplayHM_ModBus_519();
    void DisplayCurMeas_ModBus_901();
    void DisplayCurMeas_ModBus_521();
    void DisplayCurMeas_ModBus_519();
    void DisplayCurMeas_ModBus_UsHM();
    void DisplayLastHour_ModBus_901();
    void DisplayLastHour_ModBus_519();
    void DisplayLastDay_ModBus_901();
    void DisplayLastDay_ModBus_519();
    void DisplayModbusParams();      // the parameter, clock and interface blocks, decoded inline
    void DisplayModbusClock();
    void DisplayModbusInterface();

    // ---- Handlers ----
    void Btn_ReadDevTypeClick();
    void ExTimerTimer();
    void ExTOTimerTimer();
    void Timer_ADC_TestTimer();
    void OnReceiveChars(QObject *Sender);

    // Menu and control handlers (HM_Log_Main_Menu.cpp)
    void ItemIrDAClick();
    void ItemSoftCfgClick();
    void ItemDevSeachClick();
    void ItemQuitClick();
    void ItemHMcfgClick();
    void ItemRTCClick();
    void ItemSensorClick();
    void ItemLogClick();
    void ItemAlarmLogClick();
    void ItemRFLogClick();
    void ItemPswChangeClick();
    void ItemIntTransClick();
    void ItemIntCfgClick();
    void ItemRemoteIntClick();
    void ItemTechReadClick();
    void ItemIntSearchClick();
    void ItemSetParamClick();
    void ItemSetClick();
    void ItemPovTempClick();
    void ItemPovFlowClick();
    void ItemPlsChkClick();
    void ItemFlowClick();
    void ItemAdapterClick();
    void ItemEFuseClick();
    void ItemHelpClick();
    void ItemAbout1Click();
    void Btn_OtherClick();
    void SpEdit_AddrChange();
    void SpEdit_PrimAddrChange();

private:
    void ApplyEditionSwitches();
    void ParseIdentification(bool mc);    // the steps both families share
    bool ReceivePvyr();                   // false while the answer is incomplete
    void DispatchPvyrAnswer(quint8 code);
    void ShowMeterPassword();             // the password answer, into the factory window
    void PulseCheckAfterAnswer();
    void ArchiveTail();
    bool MoveBroadcastOn();               // a broadcast's time-out stands for its acknowledgement
    bool SentToBroadcast() const;         // the last M-Bus telegram went to 255
    // A Modbus answer during a bus-wide run: a write step's echo or the clock read back moves
    // the run on; any other answer fails the meter.
    void ReceiveBusRunModbus(const mb::Answer &a, const QString &suffix);
    // An acknowledged step: its text, then the next step, or the meter done after the last.
    void BusConfigNextStep(const QString &text);
    void BusConfigNextDevice();
    void ShowMBusLongFrame(const struct mbus::LongFrame &f);
    void ShowMBusHeader(int frameStart);
    void AddTechnologyRow();
    void MBusAcknowledged();
    void AddMBusAnswerLine(const QString &suffix);
    void ShowMBusAnswerError(const QString &text);
};

extern TFrm_HM_Log *Frm_HM_Log;

// Status panel 0 holds the result of the last exchange, replaced by each new one.
inline void ShowExchangeStatus(const QString &text) { Frm_HM_Log->StatusBar->SetPanelText(0, text); }
