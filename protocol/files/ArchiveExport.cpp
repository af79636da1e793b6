#include "ArchiveExport.h"

namespace archive {

namespace {
const QString CrLf = QStringLiteral("\r\n");

// The text from `offset` characters after the first colon; without a colon the count runs
// from just before the text, as the position of a missing colon is taken as 0.
QString AfterColon(const QString &text, int offset, int length)
{
    const int colon = text.indexOf(u':');
    return text.mid(colon + offset, length);
}
} // namespace

ExportTarget ExportTargetOf(const QString &chosen, int filterIndex)
{
    const bool csv = chosen.contains(QLatin1String(".csv"));
    const bool txt = chosen.contains(QLatin1String(".txt"));
    if (csv || txt)
        return {chosen, txt ? QChar(u'\t') : QChar(u';')};
    if (filterIndex == 2)
        return {chosen + QStringLiteral(".txt"), QChar(u'\t')};
    return {chosen + QStringLiteral(".csv"), QChar(u';')};
}

QString ExportModel(const QString &devTypeCaption) { return AfterColon(devTypeCaption, 2, 30); }

QString ExportManufacturer(const QString &devType3Caption) { return AfterColon(devType3Caption, 2, 3); }

QString ExportPipe(const QString &devType3Caption)
{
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
    QString text;
    for (int row = 0; row < rowCount; ++row) {
        // A skipped block leaves empty rows between records: they are left out, not the end.
        if (cell(0, row).isEmpty())
            continue;
        for (int col = 0; col < columns; ++col) {
            text += cell(col, row);
            text += sep;
        }
        text += CrLf;
    }
    return text;
}

} // namespace archive
