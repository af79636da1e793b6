// The log exports: the name and separator rule and the text in code page 1251, saved through the
// steps every table shares (FileExchange.h). The archive tables compose their header
// and rows here; the event and radio-packet logs hand their own composers to the same steps.
#include "CalendarLog.h"

#include <QDateTime>

#include "Application.h"
#include "ArchiveExport.h"
#include "ExtInterface.h"
#include "FileExchange.h"
#include "HM_Log_Main.h"
#include "StringGrid.h"
#include "ValueFormat.h"

namespace {

// Columns 0 to 7 of a table go into its export, later ones never.
constexpr int ExportedColumns = 8;

const QString SerialLabel = QStringLiteral(" зав.№ ");
const QString YearSerialLabel = QStringLiteral("зав.№ ");

} // namespace

void TFrm_CalendarLog::SaveLogExport(const std::function<QString(QChar)> &header,
                                     const std::function<QString(QChar)> &rows)
{
    SaveTableFile(QStringLiteral("Разделитель \";\" (*.csv)|*.csv|Разделитель \"Tab\" (*.txt)|*.txt"),
                  [&](const QString &chosen, int filterIndex) {
                      const archive::ExportTarget target = archive::ExportTargetOf(chosen, filterIndex);
                      return SaveTarget{target.fileName,
                                        Utf8ToCp1251(header(target.separator) + rows(target.separator))};
                  });
}

QString TFrm_CalendarLog::ExportTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return tk::DateToStr(now.date()) + u' ' + tk::TimeToStr(now.time());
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
        h.savedAt = ExportTime();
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
