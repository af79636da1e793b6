#include "HM_Log_Main.h"

#include <QDir>

#include "ProfileFile.h"

namespace {

QString ProfilePath(const char *fileName)
{
    return QDir::currentPath() + QStringLiteral("/Profile/") + QLatin1String(fileName);
}

} // namespace

void TFrm_HM_Log::SetDefaultParam()
{
    SettingsValues v;
    SettingsPath = ProfilePath("settings.cnf");
    QByteArray data;
    if (ReadWholeFile(SettingsPath, data))
        ReadSettingsText(data, v);
    SettingsText = QString::fromUtf8(data);

    MeterType = v.MeterType;
    RtcAswFlag = v.RtcAswFlag;
    RtcLogDate = v.RtcLogDate;
    MBusAddr = v.MBusAddr;
    MBusBR = v.MBusBR;
    MBusParity = v.MBusParity;
    MBusStopBits = v.MBusStopBits;
    MBusSendTO = v.MBusSendTO;
    MBusSendRpt = v.MBusSendRpt;
    ModbusAddr = v.ModbusAddr;
    ModbusBR = v.ModbusBR;
    ModbusParity = v.ModbusParity;
    ModbusStopBits = v.ModbusStopBits;
    ModbusSendTO = v.ModbusSendTO;
    ModbusSendRpt = v.ModbusSendRpt;
}

void TFrm_HM_Log::SetLastSessionParam()
{
    SessionValues v;
    v.CommonSaveDir = QDir::currentPath();
    SessionPath = ProfilePath("session.save");
    QByteArray data;
    if (ReadWholeFile(SessionPath, data))
        ReadSessionText(data, v);
    else
        v.CommonSaveDir.clear();   // no saved session: file dialogs start where the system puts them
    SessionText = QString::fromUtf8(data);

    CommPortNum = v.CommPortNum;
    CommProtType = v.CommProtType;
    CommAddrType = v.CommAddrType;
    RtcShift = v.RtcShift;
    RtcShiftVal = v.RtcShiftVal;
    RtcTimeZone = v.RtcTimeZone;
    SrchType = v.SrchType;
    SrchBegAddr = v.SrchBegAddr;
    SrchEndAddr = v.SrchEndAddr;
    SrchDigitOrder = v.SrchDigitOrder;
    SrchSetAddr = v.SrchSetAddr;
    SrchBegStAddr = v.SrchBegStAddr;
    SetBegAddr = v.SetBegAddr;
    SetEndAddr = v.SetEndAddr;
    SetPlsWght = v.SetPlsWght;
    SetCmd = v.SetCmd;
    CommonSaveDir = v.CommonSaveDir;
}

void TFrm_HM_Log::SaveLastSession()
{
    SessionValues v;
    v.CommPortNum = CommPortNum;
    v.CommProtType = CommProtType;
    v.CommAddrType = CommAddrType;
    v.RtcShift = RtcShift;
    v.RtcShiftVal = RtcShiftVal;
    v.RtcTimeZone = RtcTimeZone;
    v.SrchType = SrchType;
    v.SrchBegAddr = SrchBegAddr;
    v.SrchEndAddr = SrchEndAddr;
    v.SrchDigitOrder = SrchDigitOrder;
    v.SrchSetAddr = SrchSetAddr;
    v.SrchBegStAddr = SrchBegStAddr;
    v.SetBegAddr = SetBegAddr;
    v.SetEndAddr = SetEndAddr;
    v.SetPlsWght = SetPlsWght;
    v.SetCmd = SetCmd;
    v.CommonSaveDir = CommonSaveDir;
    // A missing "Profile" folder is the user's choice not to keep a session: nothing to report.
    WriteWholeFile(SessionPath, BuildSessionText(v));
}
