// The text of the technology and flow-test exports, apart from the file and the dialogs. Every
// row goes into the text, however many; lines end with CR LF; the saver writes it in UTF-8.
#pragma once
#include <QChar>
#include <QString>

#include <functional>

#include "ArchiveExport.h"

namespace bench {

using CellReader = std::function<QString(int col, int row)>;

// Technology table: ".csv" is appended unless the name holds it anywhere; ";" always.
archive::ExportTarget TechnologyExportTarget(const QString &chosen, int filterIndex);
// Rows 0 (the captions) upwards while column 0 holds text; each of the 14 cells followed by ";".
QString TechnologyExportText(int rowCount, const CellReader &cell);

// Flow-test table rows first..last: columns 0 to 9, or reduced to 0, 1, 3, 4, 7, 8, 9 with
// columns 1, 4 and 8 shifted by 470, 480 and 500 when shift is set; sep between the fields.
QString FlowTestExportText(int first, int last, const CellReader &cell, bool reduced, bool shift, QChar sep);

} // namespace bench
