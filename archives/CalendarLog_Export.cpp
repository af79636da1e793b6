// The log exports: the save dialog, the name and separator rule, the overwrite question and one
// checked write of the whole text in code page 1251. The archive tables compose their header
// and rows here; the event and radio-packet logs hand their own composers to the same steps.
#include "CalendarLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "Application.h"
#include "ArchiveExport.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "StringGrid.h"
#include "ValueFormat.h"

namespace {

// Columns 0 to 7 of a table go into its export, later ones never.
constexpr int ExportedColumns = 8;

const QString SerialLabel = QStringLiteral(" зав.№ ");
const QString YearSerialLabel = QStringLiteral("зав.№ ");

// The whole text in one write; false when fewer bytes reached the file.
bool WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 written = file.write(bytes);
    file.close();
    return written == bytes.size() && file.error() == QFileDevice::NoError;
}

} // namespace

void TFrm_CalendarLog::SaveLogExport(const std::function<QString(QChar)> &header,
                                     const std::function<QString(QChar)> &rows)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    ShowExchangeStatus(QString());
    tk::FileDialogRequest request;
    request.save = true;
    request.initialDir = m->CommonSaveDir;
    request.filter = QStringLiteral("Разделитель \";\" (*.csv)|*.csv|Разделитель \"Tab\" (*.txt)|*.txt");
    request.filterIndex = 1;
    const auto chosen = tk::FileDialog(request);
    if (!chosen || chosen->fileName.isEmpty())
        return;
    m->CommonSaveDir = QFileInfo(chosen->fileName).absolutePath();

    const archive::ExportTarget target = archive::ExportTargetOf(chosen->fileName, chosen->filterIndex);
    const QByteArray bytes = Utf8ToCp1251(header(target.separator) + rows(target.separator));
    if (QFileInfo::exists(target.fileName)
        && tk::MessageDlg(QStringLiteral("Такой файл уже существует. Перезаписать?"), tk::MsgDlgType::Warning,
                          tk::mbYes | tk::mbNo) != tk::mrYes)
        return;
    if (WriteWhole(target.fileName, bytes))
        ShowExchangeStatus(QStringLiteral("Данные сохранены в файл ") + target.fileName);
    else
        tk::MessageDlg(QStringLiteral("Файл не сохранен."), tk::MsgDlgType::Error, tk::mbCancel);
}

void TFrm_CalendarLog::SaveArchive(tk::StringGrid *grid, const QString &title, const QString &serialLabel)
{
    const auto header = [&](QChar sep) {
        archive::ArchiveHeader h;
        h.title = title;
        h.serialLabel = serialLabel;
        h.devType = Frm_HM_Log->Lbl_DevType->text();
        h.serial = Frm_ExtInt->Pnl_Serial->text();
        h.devType3 = Frm_HM_Log->Lbl_DevType3->text();
        const QDateTime now = QDateTime::currentDateTime();
        h.savedAt = tk::DateToStr(now.date()) + u' ' + tk::TimeToStr(now.time());
        return archive::ArchiveHeaderText(h, sep);
    };
    const auto rows = [grid](QChar sep) {
        return archive::TableRowsText(
            grid->RowCount(), ExportedColumns, [grid](int col, int row) { return grid->Cells(col, row); }, sep);
    };
    SaveLogExport(header, rows);
}

void TFrm_CalendarLog::Btn_HourSaveClick()
{
    SaveArchive(StrGrid_Hour, QStringLiteral("Часовой журнал счетчика тепла "), SerialLabel);
}

void TFrm_CalendarLog::Btn_DaySaveClick()
{
    SaveArchive(StrGrid_Day, QStringLiteral("Суточный журнал счетчика тепла "), SerialLabel);
}

void TFrm_CalendarLog::Btn_MonthSaveClick()
{
    SaveArchive(StrGrid_Month, QStringLiteral("Месячный журнал счетчика тепла "), SerialLabel);
}

void TFrm_CalendarLog::Btn_YearSaveClick()
{
    SaveArchive(StrGrid_Year, QStringLiteral("Годовой журнал счетчика тепла "), YearSerialLabel);
}
