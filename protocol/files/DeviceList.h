// The bus tools' device lists as file bytes, without window code.
//
// Saved by the device search: the table as a DeviceListFile (".csv" with ";", ".txt" with a
// tab, UTF-8; every data row, six fields each followed by the separator, CR LF) or as the
// data-collection program's CollectorConfigFile (".trs", code page 1251; the rows that have a
// serial number, eleven fields each followed by ";", CR LF). Read by both bus windows: a
// SerialListFile, one serial number a line, or the lines of a CollectorConfigFile.
#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace devlist {

// A list file is read whole; a larger one is refused.
constexpr qsizetype ListFileBufSize = 65536;

// One data row of the device-search table, by column.
struct DeviceRow {
    QString address;        // 0
    QString serial;         // 1
    QString model;          // 2
    QString manufacturer;   // 3
    QString version;        // 4
    QString type;           // 5
};

// The model edits of the device-search window.
struct ModelNames {
    QString heat, water, electricity, gas, pulse;
};

// "HM " + the heat meters' name for the type texts "0C" and "04", "WM " + water for "06", "07",
// "16", "EM " for "02", "GM " for "03", "PM " for "19"; empty for any other type. With
// nameNeeded (as during a search) an empty name gives no text either.
QString ModelByType(const QString &type, const ModelNames &names, bool nameNeeded);

enum class ListFormat { Csv, Txt, Trs };

struct ListTarget {
    QString fileName;
    ListFormat format = ListFormat::Csv;
};

// A name that holds none of ".csv", ".txt", ".trs" gets the extension of the filter entry
// (1 ".csv", 2 ".txt", 3 ".trs"); otherwise the format is the last of them, in that order,
// that the name holds.
ListTarget ListTargetOf(const QString &chosen, int filterIndex);

// The line of the bus that a CollectorConfigFile records.
struct LineSettings {
    QString interfaceWord;   // "RS232", "RS485", "UNKN"
    QString baudRate, dataBits, stopBits;
    QString parityWord;      // "None", "Even", "Odd"
};

// The file's bytes for the data rows (the table's rows 1 ..); an empty table gives none.
QByteArray ListFileBytes(ListFormat format, const std::vector<DeviceRow> &rows, const ModelNames &names,
                         const LineSettings &line);

// One entry of a read list: a line without ";" is a serial number alone; a line with ";" is
// read as a CollectorConfigFile line, its first four fields.
struct ListEntry {
    bool collectorLine = false;
    QString serial;
    QString model;          // the rest: collector lines only
    QString version;
    QString manufacturer;
};

// The entries of a list file's bytes, each byte one character (no code-page conversion). Lines
// end at LF; characters up to 0x20 are trimmed from both ends of each line and field, blank
// lines skipped, one trailing ";" dropped; a field is the text up to the next ";", and the
// last, with no ";" after it, reads as empty.
std::vector<ListEntry> ReadListText(const QByteArray &bytes);

} // namespace devlist
