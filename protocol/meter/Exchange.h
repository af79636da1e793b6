// Names of the exchange's magic values: request kinds, the protected writes and read-chain
// selectors of the proprietary protocol, its command and answer codes, status codes, the
// M-Bus step codes, log kinds and the engine's intervals. Every window uses these names
// instead of the bare numbers, so a grep for a kind finds every place that starts or
// continues it.
#pragma once
#include <QtGlobal>

// RequestKind: what the exchange in progress is.
enum : qint32 {
    ReqIdle = 0,
    ReqBusSearch = 1,          // M-Bus or Modbus device search
    ReqSingleFrame = 2,        // a frame built and sent by its window
    ReqArchiveBlockDue = 3,    // the next step-timer tick asks for LogBlock
    ReqArchiveBlockSent = 4,
    ReqOpenSession = 5,        // password session, then the write of RequestStep
    ReqCloseSession = 6,
    ReqCloseSessionNewPsw = 8, // close after a password change
    ReqProtectedWrite = 9,     // proprietary: the write of RequestStep; M-Bus, Modbus: a step list
    ReqReadChain = 11,         // the read of ReadAllSelector
    ReqBusConfig = 12,         // bus-wide configuration
    ReqPortSearch = 13,
    ReqSetAddress = 14,        // single command: address by serial number
};

// RequestStep of a proprietary protected write (ReqProtectedWrite).
enum : qint32 {
    WriteStepClock = 0,
    WriteStepDeviceParams = 1,
    WriteStepChangePassword = 2,
    WriteStepExtInterface = 3,
    WriteStepNBFiDataProtocol = 4,
    WriteStepPulseDevices = 5,
    WriteStepClearLogs = 6,
    WriteStepNBFiRadio = 7,
    WriteStepNBFiStack = 8,
    WriteStepNBFiIds = 9,
    WriteStepLoRaWANIds = 10,
    WriteStepLoRaWANParams = 11,
};

// ReadAllSelector of a read chain (ReqReadChain).
enum : qint32 {
    ReadSelIdentification = 0,
    ReadSelDeviceParams = 1,
    ReadSelPulseDevices = 2,
    ReadSelClock = 3,
    ReadSelSensorConfig = 4,
    ReadSelMeasuredValues = 5,
    ReadSelModbusModule = 6,
    ReadSelMBusModule = 7,
    ReadSelNBFiDataProtocol = 8,
    ReadSelNBFiIds = 9,
    ReadSelNBFiRadio = 10,
    ReadSelNBFiStack = 11,
    ReadSelLoRaWANIds = 12,
    ReadSelLoRaWANParams = 13,
};

// Proprietary command codes; the answer carries the code + 0x80 (AnswerCode).
enum : quint8 {
    CmdReadIdentification = 0x01,
    CmdReadDeviceParams = 0x02,
    CmdReadUltrasonicSettings = 0x03,
    CmdRMV = 0x04,                 // measured values
    CmdReadClock = 0x05,
    CmdRCF = 0x06,
    CmdReadSensorConfig = 0x0B,
    CmdRCL = 0x0C,
    CmdReadArchiveBlock = 0x10,
    CmdReadLoRaWANIds = 0x11,
    CmdReadLoRaWANParams = 0x12,
    CmdReadNBFiDataProtocol = 0x14,
    CmdReadNBFiIds = 0x15,
    CmdReadNBFiRadio = 0x18,
    CmdReadNBFiStack = 0x19,
    CmdReadExtInterface = 0x1B,
    CmdReadPulseDevices = 0x1C,
    CmdRFC = 0x1D,
    CmdWriteDeviceParams = 0x20,
    CmdWriteClock = 0x22,
    CmdWriteExtInterface = 0x2B,
    CmdWriteSensorConfig = 0x2D,
    CmdWriteLoRaWANIds = 0x31,
    CmdWriteLoRaWANParams = 0x32,
    CmdClearLogs = 0x33,
    CmdWriteNBFiDataProtocol = 0x34,
    CmdWriteNBFiIds = 0x35,
    CmdResistanceCalibration = 0x37,
    CmdWriteNBFiRadio = 0x38,
    CmdWriteNBFiStack = 0x39,
    CmdFlowTest = 0x3A,
    CmdEnergyTest = 0x3B,
    CmdWritePulseDevices = 0x3C,
    CmdCalibrationPoint = 0x3F,
    CmdPasswordSession = 0x40,
    CmdChangePassword = 0x41,
    CmdWriteInitialValues = 0x4B,
    CmdWriteServiceBaud = 0x4D,    // baud rate of the flow-test stream
    CmdEFuse = 0x4E,
    CmdRPS = 0x4F,                 // read the meter's password
    CmdAdapterReadInfo = 0x61,
    CmdAdapterWriteSerial = 0x62,
    CmdAdapterReadMode = 0x63,
    CmdAdapterWriteMode = 0x64,
    CmdAdapterReadAddress = 0x65,
    CmdAdapterWriteAddress = 0x66,
    CmdAdapterReadLine = 0x67,
    CmdAdapterWriteLine = 0x68,
    CmdAdapterReadRefPulses = 0x6B,
    CmdAdapterReadMeterPulses = 0x6C,
    CmdAdapterClearCounters = 0x6D,
};

// The address every adapter answers at, whatever its own: its address commands go there.
constexpr quint8 AnyAdapterAddress = 0xFE;

constexpr quint8 AnswerFlag = 0x80;
constexpr quint8 AnswerCode(quint8 cmd) { return quint8(cmd | AnswerFlag); }

// The command of each protected write, so a status answer is matched to its own write.
constexpr int ProtectedWriteCommand(qint32 step)
{
    constexpr quint8 commands[] = {CmdWriteClock, CmdWriteDeviceParams, CmdChangePassword,
                                   CmdWriteExtInterface, CmdWriteNBFiDataProtocol, CmdWritePulseDevices,
                                   CmdClearLogs, CmdWriteNBFiRadio, CmdWriteNBFiStack, CmdWriteNBFiIds,
                                   CmdWriteLoRaWANIds, CmdWriteLoRaWANParams};
    return step >= 0 && step < qint32(sizeof commands) ? commands[step] : -1;
}

// Mode byte of the password-session command.
enum : quint8 { SessionOpen = 1, SessionClose = 2, SessionCloseNewPsw = 4 };

// Status code of a status answer (the fifth byte).
enum : quint8 {
    StatusOk = 0,
    StatusBadChecksum = 1,
    StatusBadSync = 2,
    StatusBadCommand = 3,
    StatusMemoryWrite = 5,
    StatusLogWrite = 6,
    StatusClock = 7,
    StatusNotCalibrating = 9,
    StatusWrongPassword = 10,
    StatusParamRange = 11,
    StatusSessionClosed = 12,
    StatusWrongPasswordToo = 13,
    StatusNoSession = 14,
};

// M-Bus step codes of StepList; StepEnd closes a list and is never sent.
enum : qint32 {
    StepOpenSession = 0,
    StepCloseSession = 1,
    StepChangePassword = 2,
    StepSetBaud = 3,
    StepSetPrimaryAddress = 4,
    StepSetDateTime = 5,
    StepSetMenu = 6,
    StepSetParamList = 7,
    StepSetClockOptions = 8,
    StepEnd = 9,
    StepSetPulseMode1 = 10,
    StepSetPulseMode2 = 11,
    StepSetPulseWeight1 = 12,
    StepSetPulseWeight2 = 13,
    StepSetTInMin = 14,
    StepSetTInMax = 15,
    StepSetDevSerial1 = 16,
    StepSetDevMaker1 = 17,
    StepSetDevMedium1 = 18,
    StepSetDevInitVolume1 = 19,
    StepSetDevSerial2 = 20,
    StepSetDevMaker2 = 21,
    StepSetDevMedium2 = 22,
    StepSetDevInitVolume2 = 23,
    StepSelectReadoutRHC = 24,
    StepSelectReadoutRSC = 25,
    StepSelectReadoutRED = 26,
    StepSelectReadoutREI = 27,
    StepSelectReadoutRRC = 28,
    StepReqUD2 = 29,
    StepSetPosition = 30,
    StepSetAveraging = 31,
    StepSetReportDay = 32,
};

// LogKind: the log read or cleared.
enum : qint32 {
    LogHour = 0,
    LogDay = 1,
    LogMonth = 2,
    LogYear = 3,
    LogEvents = 4,
    LogAll = 6,          // clearing only
    LogRadioPackets = 7,
};

// DeviceFamily.
enum : qint32 { FamilyMc = 0, FamilyUs = 1, FamilyUnknown = 2 };

// Addresses with a meaning of their own (MeterAddr).
constexpr qint32 TestAddress = 254;
constexpr qint32 BroadcastAddress = 255;

// Modbus function of a register write; a broadcast of it gets no answer.
constexpr int ModbusWriteRegisters = 0x10;
constexpr int ModbusReadRegisters = 0x03;

// C field of the first SND_UD of an M-Bus step list.
constexpr qint32 MBusCFieldFirst = 0x53;

// Intervals of the step timer and answer time-outs, in milliseconds.
constexpr int FirstStepInterval = 200;      // first step of a menu or button action
constexpr int NextStepInterval = 500;       // after a status answer or an archive block
constexpr int ArchiveRepeatInterval = 1500;
constexpr int ArchiveSkipInterval = 2500;
constexpr int AnswerTimeout = 1000;
constexpr int ClearLogsTimeout = 2000;

// Factory commands of the proprietary protocol (the factory window's buttons).
enum : quint8 {
    CmdWCL = 0x12,                     // older frame layout
    CmdSIT = 0x22,                     // older frame layout, shares its code with the clock write
    CmdWriteUltrasonicSettings = 0x23,
    CmdWriteClockCalibration = 0x26,
    CmdWHC = 0x29,                     // the meter's identity
    CmdWTC = 0x36,
    CmdWFC = 0x3D,
    CmdWDT = 0x3E,
    CmdSDP = 0x42,                     // password back to the default
    CmdDCM = 0x4C,
};
// The two data bytes of SDP and RPS, the meter's service code; the only place the program has it.
constexpr quint16 FactoryServiceCode = 0xA5C3;
constexpr int MeasuredValuesTimeout = 2000;
constexpr int CalibrationPointTimeout = 20000;
