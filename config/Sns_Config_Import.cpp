// The sensor window's initial totals taken from an archive export or from the archive window's
// selected row.
#include "Sns_Config.h"

#include <QFile>
#include <QFileInfo>

#include "CalendarLog.h"
#include "Dialogs.h"
#include "ExportTotals.h"
#include "HM_Log_Main.h"
#include "StringGrid.h"
#include "ValueFormat.h"

void TFrm_SnsCfg::Btn_ReadFileClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->StatusBar->SetPanelText(0, QString());
    tk::FileDialogRequest request;
    request.initialDir = m->CommonSaveDir;
    request.defaultExt = QStringLiteral(".csv");
    const auto chosen = tk::FileDialog(request);
    // A cancelled dialog changes nothing.
    if (!chosen || chosen->fileName.isEmpty())
        return;
    m->CommonSaveDir = QFileInfo(chosen->fileName).absolutePath();
    QFile file(chosen->fileName);
    std::optional<std::array<QString, 3>> totals;
    if (file.open(QIODevice::ReadOnly))
        totals = archive::ExportFirstRowTotals(file.read(archive::ExportReadLimit));
    if (!totals) {
        m->StatusBar->SetPanelText(0, QStringLiteral("Файл ") + chosen->fileName + QStringLiteral(" не прочитан."));
        return;
    }
    Edit_QBeg->setText((*totals)[0]);
    Edit_VBeg->setText((*totals)[1]);
    Edit_MBeg->setText((*totals)[2]);
}

void TFrm_SnsCfg::Btn_FromLogClick()
{
    const TFrm_CalendarLog *log = Frm_CalendarLog;
    // Nothing from the caption row, a row without a record or an empty cell.
    const auto take = [](const tk::StringGrid *grid, int row, int col, QLineEdit *edit, double add) {
        if (row < 1 || row >= grid->RowCount() || grid->Cells(0, row).isEmpty())
            return;
        const QString cell = grid->Cells(col, row);
        if (cell.trimmed().isEmpty())
            return;
        edit->setText(add == 0 ? cell : FloatToFixedStr(SIStrToFloat(cell) + add, 3));
    };
    switch (log->SelectedLog) {
    case LogHour: {
        // The hour log always gives its first row, with the meter's rounding allowance added.
        const tk::StringGrid *grid = log->StrGrid_Hour;
        take(grid, 1, 1, Edit_QBeg, 0.01);
        take(grid, 1, 2, Edit_VBeg, 0.02);
        take(grid, 1, 3, Edit_MBeg, 0.02);
        take(grid, 1, 12, Edit_RunTime, 0);
        take(grid, 1, 13, Edit_ErRunTime, 0);
        break;
    }
    case LogDay:
    case LogMonth: {
        const tk::StringGrid *grid = log->SelectedLog == LogDay ? log->StrGrid_Day : log->StrGrid_Month;
        take(grid, log->SelectedRow, 1, Edit_QBeg, 0);
        take(grid, log->SelectedRow, 2, Edit_VBeg, 0);
        take(grid, log->SelectedRow, 3, Edit_MBeg, 0);
        break;
    }
    default:
        break;
    }
}
