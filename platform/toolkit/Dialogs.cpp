/*
 * Shows modal message boxes and file dialogs, or passes each request to a hook when one is set.
 * MessageDlg, MessageBox and ShowMessage all end in ShowMessageBox, which turns the button flags
 * into Qt standard buttons and turns the clicked button back into a modal result. FileDialog
 * converts the program's pipe-separated filter with QtFilter and runs a non-native dialog. Every
 * answer it accepts, from the dialog or from the hook, goes through WithDefaultExt. The hooks are
 * function-local statics, empty until SetMessageHook or SetFileDialogHook stores one.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace tk {

namespace {

// Created on first use, so any caller can reach it without an initialisation order; an empty
// function means no hook.
MessageHook &messageHook()
{
    static MessageHook hook;
    return hook;
}

FileDialogHook &fileDialogHook()
{
    static FileDialogHook hook;
    return hook;
}

// A value outside the enum falls past the switch and also gets no icon.
QMessageBox::Icon IconOf(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QMessageBox::Warning;
    case MsgDlgType::Error: return QMessageBox::Critical;
    case MsgDlgType::Information: return QMessageBox::Information;
    case MsgDlgType::Confirmation: return QMessageBox::Question;
    case MsgDlgType::Custom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Custom, and any value outside the enum, take the application's display name as caption; the
// other types get fixed captions.
QString CaptionOf(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QStringLiteral("Предупреждение");
    case MsgDlgType::Error: return QStringLiteral("Ошибка");
    case MsgDlgType::Information: return QStringLiteral("Информация");
    case MsgDlgType::Confirmation: return QStringLiteral("Подтверждение");
    case MsgDlgType::Custom: break;
    }
    return QApplication::applicationDisplayName();
}

} // namespace

int ShowMessageBox(const MessageRequest &request, const QStringList &buttonTexts, int escapeResult)
{
    // The hook sees only the request: buttonTexts and escapeResult are not passed to it.
    if (messageHook())
        return messageHook()(request);

    // Standard buttons, so that Qt's own translations name them.
    struct Mapping { unsigned flag; QMessageBox::StandardButton button; int result; };
    // The order of this table fixes which buttonTexts entry names which button, and makes the
    // first shown button the default.
    static const Mapping mappings[] = {
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
    };
    QMessageBox box(IconOf(request.type), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Counts only the buttons shown. With mbNo|mbCancel and texts {"A", "B"}, No gets "A" and
    // Cancel gets "B".
    int index = 0;
    QPushButton *first = nullptr;
    for (const auto &m : mappings) {
        if (!(request.buttons & m.flag))
            continue;
        QPushButton *button = box.addButton(m.button);
        if (index < buttonTexts.size() && !buttonTexts[index].isEmpty())
            button->setText(buttonTexts[index]);
        if (!first)
            first = button;
        // If escapeResult matches no shown button, Qt's own choice of escape button stays.
        if (m.result == escapeResult)
            box.setEscapeButton(button);
        ++index;
    }
    // With no known flag set (buttons 0), a lone OK is added so the box can be closed; clicking it
    // returns mrOk.
    if (!first)
        first = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(first);
    box.exec();
    // box.button returns null for a button not added, so the non-null check keeps a null clicked
    // from matching it.
    QAbstractButton *clicked = box.clickedButton();
    for (const auto &m : mappings)
        if (clicked && clicked == box.button(m.button))
            return m.result;
    // Closed by Esc or the close box: Cancel if offered, otherwise No, otherwise the only answer.
    if (escapeResult != mrNone)
        return escapeResult;
    if (request.buttons & mbCancel)
        return mrCancel;
    if (request.buttons & mbNo)
        return mrNo;
    return mrOk;
}

int MessageDlg(const QString &text, MsgDlgType type, unsigned buttons)
{
    // The caption comes from the type, as CaptionOf chooses it.
    return MessageBox(text, CaptionOf(type), type, buttons);
}

int MessageBox(const QString &text, const QString &caption, MsgDlgType type, unsigned buttons)
{
    return ShowMessageBox(MessageRequest{text, caption, type, buttons}, {});
}

void ShowMessage(const QString &text)
{
    MessageBox(text, QApplication::applicationDisplayName(), MsgDlgType::Custom, mbOK);
}

// Parts are read in pairs; a trailing description without a pattern is dropped. For example
// "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
QString QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ').trimmed();
        // A description that already shows its patterns in brackets stays as it is.
        if (description.endsWith(u')') && description.contains(u'(')) {
            // Takes the last bracket. For "Text (*.txt)" with pattern "*.txt", shown is "*.txt",
            // and the description is kept rather than becoming "Text (*.txt) (*.txt)".
            const qsizetype open = description.lastIndexOf(u'(');
            const QString shown = description.mid(open + 1, description.size() - open - 2);
            if (shown.split(QRegularExpression(QStringLiteral("[ ;,]+")), Qt::SkipEmptyParts)
                == patterns.split(u' ', Qt::SkipEmptyParts)) {
                filters << description;
                continue;
            }
        }
        filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    // An empty filter gives an empty string.
    return filters.join(QStringLiteral(";;"));
}

// Leading dots are stripped, so ".txt" and "txt" both turn "report" and "report." into
// "report.txt". A name that already has a suffix, such as "data.csv", is returned unchanged.
QString WithDefaultExt(const QString &fileName, const QString &defaultExt)
{
    QString ext = defaultExt;
    while (ext.startsWith(u'.'))
        ext.remove(0, 1);
    if (ext.isEmpty() || fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    QString name = fileName;
    if (!name.endsWith(u'.'))
        name += u'.';
    return name + ext;
}

std::optional<FileDialogResult> FileDialog(const FileDialogRequest &request)
{
    std::optional<FileDialogResult> result;
    if (fileDialogHook()) {
        result = fileDialogHook()(request);
    } else {
        QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialDir);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The program asks about an existing file itself, with its own text.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // SkipEmptyParts means an empty filter sets no name filters, so Qt's default stays.
        const QStringList filters = QtFilter(request.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // The 1-based index is clamped: 0 or less selects the first filter, and 5 with two
            // filters selects the second.
            const int index = qBound(1, request.filterIndex, int(filters.size()));
            dialog.selectNameFilter(filters[index - 1]);
        }
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        // Cancelling or selecting nothing gives no value. The hook's answer gets no such check.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // indexOf gives -1 for a filter not in the list, so the stored index is 0, which the next
        // step raises to 1.
        result = FileDialogResult{dialog.selectedFiles().first(),
                                  int(filters.indexOf(dialog.selectedNameFilter())) + 1};
        if (result->filterIndex < 1)
            result->filterIndex = 1;
    }
    // The default extension is applied to the hook's answer as well.
    if (result)
        result->fileName = WithDefaultExt(result->fileName, request.defaultExt);
    return result;
}

void SetMessageHook(MessageHook hook)
{
    messageHook() = std::move(hook);
}

void SetFileDialogHook(FileDialogHook hook)
{
    fileDialogHook() = std::move(hook);
}

} // namespace tk
