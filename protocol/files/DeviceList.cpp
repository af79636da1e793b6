/*
 * Writes a list of meters in one of three formats and reads such lists back. ListTargetOf decides
 * the file name and format from the dialog's choice. ListFileBytes renders the rows: the semicolon
 * and tab lists as UTF-8, and the ";"-separated collector format through Utf8ToCp1251.
 * ReadListText accepts both a plain list with one serial per line and collector lines. A row
 * without its own model name gets one from its type code via ModelByType.
 */
#include "DeviceList.h"

#include <QStringList>

#include "ValueFormat.h"

namespace devlist {

namespace {

const QString Csv = QStringLiteral(".csv");
const QString Txt = QStringLiteral(".txt");
const QString Trs = QStringLiteral(".trs");
const QString LineEnd = QStringLiteral("\r\n");

// Trimming takes control characters and blanks, nothing else.
QString Trim(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every code unit at or below 0x20 counts, so the CR left over from splitting on '\n' is
    // removed too.
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

QString SavedModel(const DeviceRow &row, const ModelNames &names)
{
    if (!row.model.isEmpty())
        return row.model;
    // With nameNeeded false a known type always returns at least its prefix, so names.heat is used
    // only for type codes missing from the table.
    const QString byType = ModelByType(row.type, names, false);
    return byType.isEmpty() ? names.heat : byType;
}

QString DeviceListText(const std::vector<DeviceRow> &rows, const ModelNames &names, QChar sep)
{
    QString text;
    for (const DeviceRow &row : rows) {
        for (const QString &field : {row.address, row.serial, SavedModel(row, names), row.manufacturer, row.version,
                                     row.type})
            text += field + sep;
        text += LineEnd;
    }
    return text;
}

QString CollectorText(const std::vector<DeviceRow> &rows, const ModelNames &names, const LineSettings &line)
{
    QString text;
    for (const DeviceRow &row : rows) {
        // Rows without a serial are left out of the collector file only; DeviceListText writes
        // every row.
        if (row.serial.isEmpty())
            continue;
        // The interface and line parameters come from one LineSettings, so they are the same on
        // every line. The separator is ";" whatever the list format.
        for (const QString &field : {SavedModel(row, names), row.serial, row.version, row.manufacturer,
                                     line.interfaceWord, row.address, line.baudRate, line.dataBits, line.stopBits,
                                     line.parityWord, row.type})
            text += field + u';';
        text += LineEnd;
    }
    return text;
}

} // namespace

QString ModelByType(const QString &type, const ModelNames &names, bool nameNeeded)
{
    struct Kind {
        QStringList types;
        const char *prefix;
        const QString *name;
    };
    const Kind kinds[] = {
        {{QStringLiteral("0C"), QStringLiteral("04")}, "HM ", &names.heat},
        {{QStringLiteral("06"), QStringLiteral("07"), QStringLiteral("16")}, "WM ", &names.water},
        {{QStringLiteral("02")}, "EM ", &names.electricity},
        {{QStringLiteral("03")}, "GM ", &names.gas},
        {{QStringLiteral("19")}, "PM ", &names.pulse},
    };
    for (const Kind &k : kinds) {
        if (k.types.contains(type))
            return nameNeeded && k.name->isEmpty() ? QString() : QLatin1String(k.prefix) + *k.name;
    }
    return {};
}

ListTarget ListTargetOf(const QString &chosen, int filterIndex)
{
    const bool csv = chosen.contains(Csv);
    const bool txt = chosen.contains(Txt);
    const bool trs = chosen.contains(Trs);
    // A ".trs" in the name wins over ".txt", which wins over ".csv". Failing all three, filter 2
    // adds ".txt", filter 3 adds ".trs" and any other index adds ".csv".
    if (trs)
        return {chosen, ListFormat::Trs};
    if (txt)
        return {chosen, ListFormat::Txt};
    if (csv)
        return {chosen, ListFormat::Csv};
    switch (filterIndex) {
    case 2: return {chosen + Txt, ListFormat::Txt};
    case 3: return {chosen + Trs, ListFormat::Trs};
    default: return {chosen + Csv, ListFormat::Csv};
    }
}

QByteArray ListFileBytes(ListFormat format, const std::vector<DeviceRow> &rows, const ModelNames &names,
                         const LineSettings &line)
{
    switch (format) {
    case ListFormat::Csv: return DeviceListText(rows, names, u';').toUtf8();
    case ListFormat::Txt: return DeviceListText(rows, names, u'\t').toUtf8();
    case ListFormat::Trs: return Utf8ToCp1251(CollectorText(rows, names, line));
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

std::vector<ListEntry> ReadListText(const QByteArray &bytes)
{
    std::vector<ListEntry> entries;
    // Latin-1 maps each byte to one character, so a Cp1251 collector file splits on ";" and
    // newlines byte by byte. The fields then hold those bytes as Latin-1 characters, not decoded
    // from Cp1251.
    const QStringList lines = QString::fromLatin1(bytes).split(u'\n');
    for (const QString &raw : lines) {
        QString line = Trim(raw);
        if (line.isEmpty())
            continue;
        // One trailing ";" is dropped, so the line "12345678;" is read as a plain serial.
        if (line.endsWith(u';'))
            line.chop(1);
        ListEntry e;
        if (!line.contains(u';')) {
            e.serial = line;
        } else {
            e.collectorLine = true;
            const QStringList parts = line.split(u';');
            // A field is whole only with a ";" after it.
            const auto field = [&](int n) { return n < parts.size() - 1 ? Trim(parts[n]) : QString(); };
            e.model = field(0);
            e.serial = field(1);
            e.version = field(2);
            e.manufacturer = field(3);
        }
        entries.push_back(e);
    }
    return entries;
}

} // namespace devlist
