/*
 * Reads and writes the radio-module identifier lists as raw bytes: ReadKeyListText skips a
 * byte-order mark and splits the text at LF, EntryOf cuts each line by position into identifier,
 * key and mark, and BuildKeyListText joins the fields with tabs. Byte position, not the tabs,
 * decides where a field read from a line ends.
 */
#include "KeyListFile.h"

#include <QByteArrayView>

#include <algorithm>

namespace {

constexpr qsizetype KeyWidth = 64;
constexpr qsizetype DevEuiMarkWidth = 64;

bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

QByteArrayView Trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && Blank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && Blank(v.back()))
        v.chop(1);
    return v;
}

// Both clamp to the view's size, so a line shorter than a field gives that field whole and leaves
// the later fields empty.
QByteArrayView Head(QByteArrayView v, qsizetype n) { return v.first(std::min(n, v.size())); }
QByteArrayView Tail(QByteArrayView v, qsizetype n) { return v.sliced(std::min(n, v.size())); }

qsizetype IdWidth(KeyListFormat format) { return format == KeyListFormat::ModemKeys ? 6 : 16; }

KeyListEntry EntryOf(QByteArrayView line, KeyListFormat format)
{
    KeyListEntry e;
    e.ModemId = Trimmed(Head(line, IdWidth(format))).toByteArray();
    // The rest is trimmed before it is cut, so the 64 key positions start at its first non-blank
    // byte, however many blanks follow the identifier.
    const QByteArrayView rest = Trimmed(Tail(line, IdWidth(format)));
    if (format == KeyListFormat::ModemKeys) {
        e.Key = Trimmed(Head(rest, KeyWidth)).toByteArray();
        e.Mark = Trimmed(Tail(rest, KeyWidth)).toByteArray();
    } else {
        // A DevEUI line keeps at most 64 bytes of mark, and anything after them is dropped.
        e.Mark = Trimmed(Head(rest, DevEuiMarkWidth)).toByteArray();
    }
    return e;
}

} // namespace

std::optional<std::vector<KeyListEntry>> ReadKeyListText(const QByteArray &bytes, KeyListFormat format)
{
    QByteArrayView text = Trimmed(bytes);
    // Skipped wherever it stands before the first line, so no identifier ever begins with it.
    if (text.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        text = Trimmed(text.sliced(3));
    std::vector<KeyListEntry> entries;
    while (!text.isEmpty()) {
        // The check comes before each push, so 2048 lines are read and a 2049th refuses the whole
        // file.
        if (entries.size() == std::size_t(KeyListCapacity))
            return std::nullopt;
        // The text is trimmed, so a line never starts blank: blank lines and indents drop out here.
        const qsizetype lf = text.indexOf('\n');
        // Trimming the line also drops the CR of a CR LF line end.
        entries.push_back(EntryOf(Trimmed(lf < 0 ? text : text.first(lf)), format));
        text = lf < 0 ? QByteArrayView() : Trimmed(text.sliced(lf + 1));
    }
    return entries;
}

QByteArray BuildKeyListText(const std::vector<KeyListEntry> &entries, KeyListFormat format)
{
    QByteArray out;
    for (const KeyListEntry &e : entries) {
        out += e.ModemId;
        out += '\t';
        if (format == KeyListFormat::ModemKeys) {
            out += e.Key;
            out += '\t';
            out += e.Mark;
            out += "\r\n";
        } else {
            out += e.Mark;
            out += '\n';
        }
    }
    return out;
}

QString KeyListItemText(const KeyListEntry &entry)
{
    QString text = QString::fromLatin1(entry.ModemId);
    if (!entry.Mark.isEmpty())
        text += QStringLiteral(" * ") + QString::fromLatin1(entry.Mark);
    return text;
}
