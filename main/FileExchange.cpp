/*
 * Runs the file dialogs the windows share, with Frm_HM_Log's CommonSaveDir as their starting
 * folder. SaveTableFile asks for a name and lets the caller turn it into a target name and bytes.
 * It then confirms any overwrite and writes. OpenListFile asks for a name and reads the file under
 * a size cap.
 */
#include "FileExchange.h"

#include <QFile>
#include <QFileInfo>

#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "ProfileFile.h"

void SaveTableFile(const QString &filter, const std::function<SaveTarget(const QString &chosen, int filterIndex)> &make,
                   const QString &proposedName)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    ShowExchangeStatus(QString());
    tk::FileDialogRequest request;
    request.save = true;
    request.initialDir = m->CommonSaveDir;
    request.filter = filter;
    request.filterIndex = 1;
    request.fileName = proposedName;
    const auto chosen = tk::FileDialog(request);
    if (!chosen || chosen->fileName.isEmpty())
        return;
    // The folder is stored before the overwrite question, so answering No still remembers it.
    m->CommonSaveDir = QFileInfo(chosen->fileName).absolutePath();
    // The existence test uses the name make returns, which may differ from the chosen one.
    const SaveTarget target = make(chosen->fileName, chosen->filterIndex);
    if (QFileInfo::exists(target.fileName)
        && tk::MessageDlg(QStringLiteral("Такой файл уже существует. Перезаписать?"), tk::MsgDlgType::Warning,
                          tk::mbYes | tk::mbNo) != tk::mrYes)
        return;
    // A write counts only when every byte went out; a short count shows the failure message.
    if (WriteWholeFile(target.fileName, target.bytes) == target.bytes.size())
        ShowExchangeStatus(QStringLiteral("Данные сохранены в файл ") + target.fileName);
    else
        tk::MessageDlg(QStringLiteral("Файл не сохранен."), tk::MsgDlgType::Error, tk::mbCancel);
}

std::optional<ListFileRead> OpenListFile(const QString &filter, qint64 maxBytes)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    tk::FileDialogRequest request;
    request.initialDir = m->CommonSaveDir;
    request.filter = filter;
    request.filterIndex = 1;
    request.defaultExt = QStringLiteral(".txt");
    const auto chosen = tk::FileDialog(request);
    if (!chosen || chosen->fileName.isEmpty())
        return std::nullopt;
    m->CommonSaveDir = QFileInfo(chosen->fileName).absolutePath();
    ListFileRead read{chosen->fileName, std::nullopt};
    QFile file(read.fileName);
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxBytes) {
        // Reading one byte more than the cap catches a file that grew after the size test. With
        // maxBytes 1000, a read of 1001 bytes leaves bytes empty.
        QByteArray bytes = file.read(maxBytes + 1);
        if (bytes.size() <= maxBytes && file.error() == QFileDevice::NoError)
            read.bytes = std::move(bytes);
    }
    // The name comes back even without bytes, so the caller can name the file it could not read.
    return read;
}
