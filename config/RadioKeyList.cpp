/*
 * Loads a radio identifier list from a file chosen by the user into the window's identifier box,
 * and marks the written entry in that list once the meter accepts an identifier write. Load
 * replaces the list and box items together, so that box item i keeps showing entry i. ExpectWrite
 * records which entry and serial a started write refers to, and WriteAccepted applies that mark
 * and saves the whole list back to the file it came from. The pending mark is dropped whenever a
 * new list is loaded or a new write is expected.
 */
#include "RadioKeyList.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "Controls.h"
#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "ProfileFile.h"

namespace {

// Returns nullopt if the file cannot be opened, if reading it fails, or if it is larger than a
// list may be. Otherwise the result is whatever ReadKeyListText makes of the bytes.
std::optional<std::vector<KeyListEntry>> ReadListFile(const QString &name, KeyListFormat format)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than a list may hold tells a file too large, whatever size it reports.
    const QByteArray bytes = file.read(KeyListMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > KeyListMaxFileBytes)
        return std::nullopt;
    return ReadKeyListText(bytes, format);
}

} // namespace

bool RadioKeyList::Load()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const bool modemKeys = format_ == KeyListFormat::ModemKeys;
    tk::FileDialogRequest request;
    request.initialDir = m->CommonSaveDir;
    request.filter = modemKeys ? QStringLiteral("Все файлы (*.*)|*.*|Файлы лицензии (*.tsv)|*.tsv")
                               : QStringLiteral("Все файлы (*.*)|*.*|Файлы идентификаторов (*.dui)|*.dui");
    request.defaultExt = modemKeys ? QStringLiteral(".tsv") : QStringLiteral(".dui");
    const auto chosen = tk::FileDialog(request);
    if (!chosen || chosen->fileName.isEmpty())
        return false;
    const QString name = chosen->fileName;
    // The folder is remembered before the file is read, so it is kept even when the read fails.
    m->CommonSaveDir = QFileInfo(name).absolutePath();

    auto entries = ReadListFile(name, format_);
    if (!entries) {
        ShowExchangeStatus(QStringLiteral("Файл ") + name + QStringLiteral(" не прочитан."));
        return false;
    }
    KeyFileName = name;
    KeyList = std::move(*entries);
    // A new list changes what the item indices mean, so a mark still waiting from the old list is
    // dropped.
    pending_.reset();
    box_->clear();
    for (const KeyListEntry &e : KeyList)
        tk::AddComboItem(box_, KeyListItemText(e));
    if (Loaded())
        box_->setCurrentIndex(0);
    ShowExchangeStatus(QStringLiteral("File ") + name + QStringLiteral(" successfuly read"));
    return true;
}

const KeyListEntry *RadioKeyList::EntryOfItem(int index) const
{
    // Returns null for -1 (no selection) and for items after the list, such as identifiers read
    // from the meter.
    return index >= 0 && std::size_t(index) < KeyList.size() ? &KeyList[std::size_t(index)] : nullptr;
}

void RadioKeyList::ShowReadIdentifier(const QString &id)
{
    // Without a loaded list the box is emptied first, so the read identifier becomes its only
    // item.
    if (!Loaded())
        box_->clear();
    tk::AddComboItem(box_, id);
    box_->setCurrentIndex(box_->count() - 1);
}

void RadioKeyList::ExpectWrite(bool started, const QString &serial)
{
    pending_.reset();
    const int item = box_->currentIndex();
    // An identifier read from the meter, or a typed text, is no list entry.
    if (started && EntryOfItem(item) && box_->currentText() == box_->itemText(item))
        pending_ = PendingMark{item, serial};
}

void RadioKeyList::WriteAccepted()
{
    if (!pending_)
        return;
    // The mark is taken and cleared in one step, so a repeated acceptance marks nothing more.
    const PendingMark mark = *std::exchange(pending_, std::nullopt);
    KeyList[std::size_t(mark.entry)].Mark = mark.serial.toUtf8();
    box_->setItemText(mark.entry, box_->itemText(mark.entry) + QStringLiteral(" * ") + mark.serial);
    const QByteArray text = BuildKeyListText(KeyList, format_);
    // The file counts as saved only when the whole text was written.
    if (WriteWholeFile(KeyFileName, text) == text.size())
        return;
    // Shown once the answer is handled: the session's closing goes on meanwhile.
    QTimer::singleShot(0, box_, [] {
        tk::MessageDlg(QStringLiteral("Файл не сохранен."), tk::MsgDlgType::Error, tk::mbCancel);
    });
}
