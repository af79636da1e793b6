// The production lists of radio-module identifiers: NB-Fi modem keys (".tsv": modem ID, key,
// mark) and LoRaWAN DevEUIs (".dui": DevEUI, mark). Bytes in, bytes out: no code page is applied,
// so whatever a mark holds is written back as it came.
//
// Reading: a line feed ends a line; a UTF-8 byte-order mark before the first line, blank lines
// and what indents a line are skipped; each field is cut by position from the line, then trimmed
// of every byte up to 32 (so blanks or tabs may separate the fields), a last line without a line
// feed counts. Writing: ".tsv" ID TAB key TAB mark CR LF, ".dui" DevEUI TAB mark LF.
#pragma once
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

enum class KeyListFormat { ModemKeys, DevEuis };

struct KeyListEntry {
    QByteArray ModemId;   // NB-Fi modem ID or LoRaWAN DevEUI
    QByteArray Key;       // NB-Fi key; empty in a DevEUI list
    QByteArray Mark;      // the serial number of the meter the entry went into, or the file's note
    bool operator==(const KeyListEntry &) const = default;
};

// A list holds at most this many entries; a longer file is refused whole.
inline constexpr int KeyListCapacity = 2048;
// Larger files are refused before they are read: a real list is a few hundred KiB at most.
inline constexpr qint64 KeyListMaxFileBytes = 4 * 1024 * 1024;

// The entries of a list file; none when it holds more than KeyListCapacity.
std::optional<std::vector<KeyListEntry>> ReadKeyListText(const QByteArray &bytes, KeyListFormat format);

// The file text of the entries, one line each, in order.
QByteArray BuildKeyListText(const std::vector<KeyListEntry> &entries, KeyListFormat format);

// What the identifier box shows for an entry: the ID, then " * " and the mark when there is one;
// one character per byte.
QString KeyListItemText(const KeyListEntry &entry);
