// The identifier list a radio window loaded (NB-Fi modem keys or LoRaWAN DevEUIs) and the entry
// that window's identifier write is to mark. Each window keeps its own, so a rewrite only ever
// writes the file that window loaded. Item i of the window's identifier box shows entry i; items
// after the entries (identifiers read from a meter) have none.
#pragma once
#include <QString>

#include <optional>
#include <vector>

#include "KeyListFile.h"

class QComboBox;

class RadioKeyList {
public:
    explicit RadioKeyList(KeyListFormat format) : format_(format) {}
    // The window's identifier box, once its layout is made.
    void Attach(QComboBox *box) { box_ = box; }

    // Asks for a list file and loads it into the box, item 0 selected; true when a list was
    // loaded. A cancelled dialog changes nothing; a file that cannot be read, or holds too many
    // entries, leaves the list as it was and says so in status panel 0.
    bool Load();
    bool Loaded() const { return !KeyList.empty(); }

    // The entry of the item a user picked, if it has one.
    const KeyListEntry *EntryOfItem(int index) const;

    // An identifier read from the meter: one more item after a loaded list, else the only one;
    // selected either way.
    void ShowReadIdentifier(const QString &id);

    // The identifier write was started (or not): the selected entry, if the box still shows its
    // item unchanged, is marked with serial once the meter takes the write.
    void ExpectWrite(bool started, const QString &serial);
    // The meter took the identifiers: the entry expected is marked and the file rewritten.
    void WriteAccepted();

    QString KeyFileName;
    std::vector<KeyListEntry> KeyList;

private:
    struct PendingMark {
        int entry;
        QString serial;
    };
    QComboBox *box_ = nullptr;
    KeyListFormat format_;
    std::optional<PendingMark> pending_;
};
