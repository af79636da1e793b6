#include "HM_Log_Main.h"

#include <QDir>
#include <QFileInfo>

#include "Dialogs.h"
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

// One bus line's fields of the main window and of the file; copy(windowField, fileField).
template <typename Field, typename Line, typename Copy>
void VisitBusLine(Field &addr, Field &baud, Field &parity, Field &stopBits, Field &sendTO, Field &sendRpt, Line &line,
                  Copy copy)
{
    copy(addr, line.Addr);
    copy(baud, line.BR);
    copy(parity, line.Parity);
    copy(stopBits, line.StopBits);
    copy(sendTO, line.SendTO);
    copy(sendRpt, line.SendRpt);
}

// The main window keeps the settings under the file's names, the bus blocks flattened; one
// list serves both directions.
template <typename Window, typename Values, typename Copy>
void VisitSettingsFields(Window &w, Values &v, Copy copy)
{
    copy(w.MeterType, v.MeterType);
    copy(w.RtcAswFlag, v.RtcAswFlag);
    copy(w.RtcLogDate, v.RtcLogDate);
    VisitBusLine(w.MBusAddr, w.MBusBR, w.MBusParity, w.MBusStopBits, w.MBusSendTO, w.MBusSendRpt, v.MBus, copy);
    VisitBusLine(w.ModbusAddr, w.ModbusBR, w.ModbusParity, w.ModbusStopBits, w.ModbusSendTO, w.ModbusSendRpt,
                 v.Modbus, copy);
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
    VisitSettingsFields(*this, v, [](qint32 &field, qint32 value) { field = value; });
}

SettingsValues TFrm_HM_Log::Settings() const
{
    SettingsValues v;
    VisitSettingsFields(*this, v, [](qint32 field, qint32 &value) { value = field; });
    return v;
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
    SaveProfileFile(SessionPath, BuildSessionText(v));
}

bool TFrm_HM_Log::SaveProfileFile(const QString &path, const QByteArray &text)
{
    // A new working folder has no "Profile" yet; the file must not be lost for that.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (WriteWholeFile(path, text) == text.size())
        return true;
    tk::MessageDlg(QStringLiteral("Файл не сохранен."), tk::MsgDlgType::Error, tk::mbCancel);
    return false;
}
