// The file steps the windows share. Saving a table: the save dialog (which asks nothing itself)
// in CommonSaveDir, the file name and bytes the caller makes of the chosen name and filter
// entry, "Такой файл уже существует. Перезаписать?" before an existing file is replaced, one
// write of the whole text through a temporary file renamed over the old one (a failed write
// keeps the previous file), then "Данные сохранены в файл " + name, or "Файл не сохранен." when
// not every byte reached the file. Reading a list: the open dialog, and the whole file when it
// can be opened and is not larger than the reader's buffer.
#pragma once
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct SaveTarget {
    QString fileName;
    QByteArray bytes;
};

// filter: "Description|*.ext|..." pairs, or empty for none; proposedName fills the dialog's
// name. A cancelled dialog, or No to the question, writes nothing and leaves status panel 0 empty.
void SaveTableFile(const QString &filter, const std::function<SaveTarget(const QString &chosen, int filterIndex)> &make,
                   const QString &proposedName = QString());

struct ListFileRead {
    QString fileName;
    std::optional<QByteArray> bytes;   // none: the file could not be opened, or is too large
};

// None when the dialog was cancelled. The dialog starts in CommonSaveDir with the default
// extension ".txt" and stores its folder back.
std::optional<ListFileRead> OpenListFile(const QString &filter, qint64 maxBytes);
