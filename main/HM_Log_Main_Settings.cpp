#include "HM_Log_Main.h"

#include <QDir>

#include "ProfileFile.h"

namespace {

QString ProfilePath(const char *fileName)
{
    return QDir::currentPath() + QStringLiteral("/Profile/") + QLatin1String(fileName);
}

// The main window keeps the session's values under the file's own names; one list serves
// loading and saving alike, so neither can miss a field the other has.
template <typename To, typename From>
void CopySessionFields(To &to, const From &from)
{
    to.CommPortNum = from.CommPortNum;
    to.CommProtType = from.CommProtType;
    to.CommAddrType = from.CommAddrType;
    to.RtcShift = from.RtcShift;
    to.RtcShiftVal = from.RtcShiftVal;
    to.RtcTimeZone = from.RtcTimeZone;
    to.SrchType = from.SrchType;
    to.SrchBegAddr = from.SrchBegAddr;
    to.SrchEndAddr = from.SrchEndAddr;
    to.SrchDigitOrder = from.SrchDigitOrder;
    to.SrchSetAddr = from.SrchSetAddr;
    to.SrchBegStAddr = from.SrchBegStAddr;
    to.SetBegAddr = from.SetBegAddr;
    to.SetEndAddr = from.SetEndAddr;
    to.SetPlsWght = from.SetPlsWght;
    to.SetCmd = from.SetCmd;
    to.CommonSaveDir = from.CommonSaveDir;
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

    CopySessionFields(*this, v);
}

void TFrm_HM_Log::SaveLastSession()
{
    SessionValues v;
    CopySessionFields(v, *this);
    // A missing "Profile" folder is the user's choice not to keep a session: nothing to report.
    WriteWholeFile(SessionPath, BuildSessionText(v));
}
