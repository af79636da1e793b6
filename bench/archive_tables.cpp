// The calendar-log window's own work on large tables: the time per row that an archive answer
// appends to an hour table already holding 1,000 and 10,000 rows (it should not grow with the
// table), a read start that empties a full hour table, and the export of a full hour table.
// Answers go straight into the frame buffer as the receive handler leaves them. Prints figures.
//
//   archive_tables [answers per size]   (default 500)
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "Application.h"
#include "CalendarLog.h"
#include "Dialogs.h"
#include "Forms.h"
#include "HM_Log_Main.h"
#include "PvyrFrame.h"
#include "StringGrid.h"

namespace {

// An hour answer of four time-stamped records, the first `first` hours after 01.03.2024.
void PutAnswer(int first)
{
    std::vector<quint8> data{0x50, 0x01};
    for (int i = 0; i < 4; ++i) {
        const quint32 t = 1709251200u + quint32(first + i) * 3600u;
        std::vector<quint8> r(32, 0);
        r[0] = quint8(t >> 24);
        r[1] = quint8(t >> 16);
        r[2] = quint8(t >> 8);
        r[3] = quint8(t);
        r[6] = quint8(i + 1);
        r[18] = 60;
        data.insert(data.end(), r.begin(), r.end());
    }
    TFrm_HM_Log *m = Frm_HM_Log;
    m->RxCount = int(pvyr::BuildFrame(m->FrameBuf, 0, 0x90, data));
    m->FrameStart = 0;
    m->RequestKind = ReqArchiveBlockSent;
}

double AppendRowMicros(int tableRows, int answers)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    TFrm_HM_Log *m = Frm_HM_Log;
    log->StrGrid_Hour->SetRowCount(1);
    log->StrGrid_Hour->SetRowCount(tableRows);
    log->LogRowCount = tableRows - 1;
    m->LogKind = LogHour;
    m->LogStop = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < answers; ++i) {
        m->LogBlock = 1 + i % 400;
        PutAnswer(4 * i);
        log->DisplayMA();
        m->ExTimer->SetEnabled(false);
    }
    return double(t.nsecsElapsed()) / 1000.0 / (4.0 * answers);
}

void FillHourTable()
{
    tk::StringGrid *grid = Frm_CalendarLog->StrGrid_Hour;
    for (int row = 1; row < grid->RowCount(); ++row)
        for (int col = 0; col < grid->ColCount(); ++col)
            grid->SetCells(col, row, QStringLiteral("01.03.2024 %1:00:00").arg(row % 24, 2, 10, QLatin1Char('0')));
}

} // namespace

int main(int argc, char *argv[])
{
    const int answers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QApplication app(argc, argv);
    tk::InitApplication(app, QStringLiteral("Veltar_Service"));
    CreateForms();
    Frm_HM_Log->DeviceFamily = FamilyMc;
    Frm_HM_Log->FwVersion = 0x901;

    for (int rows : {1000, 10000})
        std::printf("append: %6d-row table  %8.1f us per row (%d rows)\n", rows, AppendRowMicros(rows, answers),
                    4 * answers);

    Frm_CalendarLog->StrGrid_Hour->SetRowCount(1665);
    FillHourTable();
    QElapsedTimer t;
    t.start();
    Frm_CalendarLog->Btn_HourLogReadClick();
    std::printf("read start: full hour table emptied in %.2f ms\n", double(t.nsecsElapsed()) / 1e6);
    Frm_HM_Log->ExTimer->SetEnabled(false);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hour.csv"));
    tk::SetFileDialogHook([&](const tk::FileDialogRequest &) -> std::optional<tk::FileDialogResult> {
        return tk::FileDialogResult{path, 1};
    });
    tk::SetMessageHook([](const tk::MessageRequest &) { return int(tk::mrYes); });
    FillHourTable();
    t.restart();
    Frm_CalendarLog->Btn_HourSaveClick();
    std::printf("export: full hour table (%lld bytes) in %.2f ms\n", QFileInfo(path).size(),
                double(t.nsecsElapsed()) / 1e6);
    tk::SetFileDialogHook(nullptr);
    tk::SetMessageHook(nullptr);
    DestroyForms();
    return 0;
}
