/*
 * Builds the text of log exports from three inputs: the save dialog's choice, captions taken from
 * the main window, and a cell reader over a table. ExportTargetOf fixes the file name and
 * separator first. The header functions cut the model and manufacturer out of the captions by
 * position after the first colon. TableRowsText then appends the rows, and the separator also
 * decides whether a column is quoted.
 */
#include "ArchiveExport.h"

#include <algorithm>
#include <numeric>

namespace archive {

namespace {
const QString CrLf = QStringLiteral("\r\n");

// The text from `offset` characters after the first colon; without a colon the count runs
// from just before the text, as the position of a missing colon is taken as 0.
QString AfterColon(const QString &text, int offset, int length)
{
    // indexOf gives -1 when there is no colon, so with offset 2 the text starts at position 1.
    const int colon = text.indexOf(u':');
    return text.mid(colon + offset, length);
}
} // namespace

ExportTarget ExportTargetOf(const QString &chosen, int filterIndex)
{
    // The extension is matched anywhere in the name, not only at its end.
    const bool csv = chosen.contains(QLatin1String(".csv"));
    const bool txt = chosen.contains(QLatin1String(".txt"));
    if (csv || txt)
        return {chosen, txt ? QChar(u'\t') : QChar(u';')};
    // Index 2 adds ".txt"; any other index adds ".csv".
    if (filterIndex == 2)
        return {chosen + QStringLiteral(".txt"), QChar(u'\t')};
    return {chosen + QStringLiteral(".csv"), QChar(u';')};
}

QString ExportModel(const QString &devTypeCaption) { return AfterColon(devTypeCaption, 2, 30); }

QString ExportManufacturer(const QString &devType3Caption) { return AfterColon(devType3Caption, 2, 3); }

QString ExportPipe(const QString &devType3Caption)
{
    // The text is cut twice: first the type text from 7 characters after the line's first colon,
    // then the word from 3 characters after the first colon inside that text.
    const QString typePart = AfterColon(devType3Caption, 7, 40);
    const QString word = AfterColon(typePart, 3, 12);
    QString pipe;
    if (word.contains(QStringLiteral("обр")))
        pipe = QStringLiteral("обратный \"04\"");
    if (word.contains(QStringLiteral("под")))
        pipe += QStringLiteral("подающий \"12\"");
    return pipe;
}

QString ArchiveHeaderText(const ArchiveHeader &h, QChar sep)
{
    QString text;
    text += h.title + ExportModel(h.devType) + h.serialLabel + h.serial + sep + CrLf;
    text += QStringLiteral("Код производителя: ") + ExportManufacturer(h.devType3) + QStringLiteral("   Тип: ")
            + ExportPipe(h.devType3) + sep + CrLf;
    text += QStringLiteral("Журнал сохранен ") + h.savedAt + sep + CrLf;
    text += CrLf;
    return text;
}

QString TableRowsText(int rowCount, int columns, const std::function<QString(int, int)> &cell, QChar sep)
{
    // A negative column count gives no columns; 3 gives {0, 1, 2}. Quoted is -1, which matches no
    // column, so nothing is quoted.
    std::vector<int> all(std::size_t(std::max(columns, 0)));
    std::iota(all.begin(), all.end(), 0);
    return TableRowsText(rowCount, all, -1, cell, sep);
}

QString TableRowsText(int rowCount, const std::vector<int> &columns, int quoted,
                      const std::function<QString(int, int)> &cell, QChar sep)
{
    // Quotation applies only to semicolon output; tab output writes cells as they stand.
    const bool quote = sep == u';';
    QString text;
    for (int row = 0; row < rowCount; ++row) {
        // A skipped block leaves empty rows between records: they are left out, not the end.
        if (cell(0, row).isEmpty())
            continue;
        for (int col : columns) {
            if (quote && col == quoted)
                text += u'"' + cell(col, row) + u'"';
            else
                text += cell(col, row);
            // Every cell, the last included, gets a separator, so a row of 3 cells ends "a;b;c;"
            // before CR LF.
            text += sep;
        }
        text += CrLf;
    }
    return text;
}

QString LogHeaderText(const QString &title, const QString &devType, const QString &serial, const QString &savedAt,
                      QChar sep)
{
    return title + ExportModel(devType) + QStringLiteral("зав.№ ") + serial + sep + CrLf + QStringLiteral("Журнал сохранен ")
           + savedAt + sep + CrLf + CrLf;
}

std::vector<int> EventExportColumns(int fwVersion, int editionCode)
{
    std::vector<int> columns{0, 1};
    // The firmware number is compared as it stands. At 0x799 and above only the time and event
    // remain, and column 5 is never exported.
    if (fwVersion < 0x799) {
        columns.insert(columns.end(), {2, 3, 4});
        if (fwVersion > 0x515 && editionCode == 0)
            columns.push_back(6);
    }
    return columns;
}

} // namespace archive
