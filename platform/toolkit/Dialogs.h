// Message boxes and file dialogs. Each goes through a hook that a test can set to answer it.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tk {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };
// Button set flags.
enum MsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
// Modal results, with fixed values.
enum ModalResultValue : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct MessageRequest {
    QString text;
    QString caption;
    MsgDlgType type = MsgDlgType::Information;
    unsigned buttons = mbOK;
};
// Shows a modal message box; returns the modal result of the button pressed.
int MessageDlg(const QString &text, MsgDlgType type, unsigned buttons);
// The plain message box with a caption (ShowMessage / Application->MessageBox style).
int MessageBox(const QString &text, const QString &caption, MsgDlgType type, unsigned buttons);
void ShowMessage(const QString &text);
// The same box with the buttons' texts replaced, in the order Yes, No, OK, Cancel of those
// shown (an empty text keeps Qt's own); answered by the message hook like any other.
// escapeResult, when given, is what Esc or the close box answers (else Cancel, No, OK).
int ShowMessageBox(const MessageRequest &request, const QStringList &buttonTexts,
                   int escapeResult = mrNone);

struct FileDialogRequest {
    bool save = false;
    QString title;
    QString initialDir;
    QString filter;        // "Text (*.txt)|*.txt|CSV (*.csv)|*.csv": description|pattern pairs
    int filterIndex = 1;   // 1-based
    QString defaultExt;
    QString fileName;
};
struct FileDialogResult {
    QString fileName;
    int filterIndex = 1;
};
// Returns no value when the user cancels. A name without an extension gets defaultExt.
std::optional<FileDialogResult> FileDialog(const FileDialogRequest &request);
// "Desc|*.a;*.b|Desc2|*.c" -> "Desc (*.a *.b);;Desc2 (*.c)", Qt's form of a filter.
QString QtFilter(const QString &filter);
// The file name with defaultExt appended when it has no extension of its own.
QString WithDefaultExt(const QString &fileName, const QString &defaultExt);

// Test hooks: while set, they answer instead of showing anything. Pass nullptr to clear.
using MessageHook = std::function<int(const MessageRequest &)>;
using FileDialogHook = std::function<std::optional<FileDialogResult>(const FileDialogRequest &)>;
void SetMessageHook(MessageHook hook);
void SetFileDialogHook(FileDialogHook hook);

} // namespace tk
