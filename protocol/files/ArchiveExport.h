// The text of the log exports, apart from the file and the dialogs: the name and separator rule
// of the save dialog's choice, the header lines that name the meter, and the row lines of a
// table. Lines end with CR LF; the saver converts the whole text to code page 1251.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace archive {

struct ExportTarget {
    QString fileName;
    QChar separator;
};

// A name that holds ".csv" or ".txt" anywhere keeps it and takes its separator (tab when it
// holds both); any other name gets the extension of the dialog's filter (1 ".csv", 2 ".txt").
ExportTarget ExportTargetOf(const QString &chosen, int filterIndex);

// At most 30 characters of the model line, from the second character after its first colon.
QString ExportModel(const QString &devTypeCaption);
// The three letters of the manufacturer line after its first colon and blank.
QString ExportManufacturer(const QString &devType3Caption);
// The pipe words of the manufacturer line: "обратный \"04\"", "подающий \"12\"" or empty.
QString ExportPipe(const QString &devType3Caption);

struct ArchiveHeader {
    QString title;        // "Часовой журнал счетчика тепла " ...
    QString serialLabel;  // " зав.№ ", the year log's "зав.№ "
    QString devType;      // the main window's model line
    QString serial;       // the current-values window's serial panel
    QString devType3;     // the main window's manufacturer line
    QString savedAt;      // date and time of the save
};

// Lines 1 to 4 of an archive export.
QString ArchiveHeaderText(const ArchiveHeader &header, QChar sep);

// The row lines of a table: every row whose first cell holds text, its first `columns` cells
// each followed by the separator. cell(col, row) reads the table.
QString TableRowsText(int rowCount, int columns, const std::function<QString(int col, int row)> &cell, QChar sep);
// The same with the columns listed; with ";" the cells of column `quoted` (free text that may
// hold ";") are enclosed in double quotation marks, as they stand.
QString TableRowsText(int rowCount, const std::vector<int> &columns, int quoted,
                      const std::function<QString(int col, int row)> &cell, QChar sep);

// Lines 1 to 3 of the event and radio-packet exports: title, model, "зав.№ " and the serial
// panel; the save time; an empty line.
QString LogHeaderText(const QString &title, const QString &devType, const QString &serial, const QString &savedAt,
                      QChar sep);
// The columns of an event export: the time and the event; flow and temperatures below firmware
// 0x799, and the service bytes when it is moreover above 0x515 in the factory edition.
std::vector<int> EventExportColumns(int fwVersion, int editionCode);

} // namespace archive
