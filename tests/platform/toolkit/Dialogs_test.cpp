/*
 * Checks the message and file dialog functions, both through hooks that replace the dialog and
 * through the real Qt dialogs. A hook receives the request and its answer is returned. Without a
 * hook a real QMessageBox or QFileDialog opens modally, and the tests answer it from a timer that
 * polls for the active modal widget. Filters written as description|patterns pairs become Qt's
 * form, a default extension is added only to names that have none, and filter indexes are
 * one-based in both requests and results.
 */
#include "Application.h"
#include "Dialogs.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tk;

namespace {

// Clears both hooks when the scope ends, so a failed assertion cannot leave a hook in place for
// later tests.
struct HookGuard {
    ~HookGuard()
    {
        SetMessageHook(nullptr);
        SetFileDialogHook(nullptr);
    }
};

// Answers the next real message box by clicking the button with the given text; records what
// the box showed.
struct BoxAnswer {
    QString clickText;
    QStringList buttonTexts;
    QString text;
    QString title;
    bool answered = false;

    void Arm()
    {
        // The timer fires only once the box's modal loop runs inside the MessageDlg call.
        QTimer::singleShot(0, [this] { Answer(); });
    }
    void Answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // The box may not be shown yet, so the check is retried every 10 ms.
            QTimer::singleShot(10, [this] { Answer(); });
            return;
        }
        text = box->text();
        title = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            buttonTexts << b->text().remove(u'&');
        for (QAbstractButton *b : box->buttons())
            if (b->text().remove(u'&') == clickText) {
                answered = true;
                b->click();
                return;
            }
        // When no button matches, as with an empty clickText, the box is closed without a button.
        box->reject();
    }
};

} // namespace

TEST(MessageDlg, HookSeesTheRequestAndAnswers)
{
    HookGuard guard;
    MessageRequest seen;
    SetMessageHook([&](const MessageRequest &r) {
        seen = r;
        return int(mrYes);
    });
    EXPECT_EQ(MessageDlg(QString::fromUtf8("Такой файл уже существует. Перезаписать?"),
                         MsgDlgType::Confirmation, mbYes | mbNo),
              mrYes);
    EXPECT_EQ(seen.text, QString::fromUtf8("Такой файл уже существует. Перезаписать?"));
    EXPECT_EQ(seen.type, MsgDlgType::Confirmation);
    EXPECT_EQ(seen.buttons, unsigned(mbYes | mbNo));

    // MessageBox passes its caption through the same hook, and ShowMessage asks with an OK button
    // only.
    EXPECT_EQ(MessageBox("body", "caption", MsgDlgType::Warning, mbOK), mrYes);
    EXPECT_EQ(seen.caption, "caption");
    ShowMessage("plain");
    EXPECT_EQ(seen.text, "plain");
    EXPECT_EQ(seen.buttons, unsigned(mbOK));
}

TEST(MessageDlg, RealBoxShowsQtsRussianButtonsAndReturnsTheModalResult)
{
    // The real boxes need Qt's Russian translations, which InitApplication makes available.
    InitApplication(testsupport::TestApp(), QStringLiteral("Veltar_Service"));

    const struct { unsigned buttons; const char *click; int result; QStringList shown; } cases[] = {
        {mbYes | mbNo, "Нет", mrNo, {"Да", "Нет"}},
        {mbYes | mbNo, "Да", mrYes, {"Да", "Нет"}},
        {mbOK, "OK", mrOk, {"OK"}},
        {mbCancel, "Отмена", mrCancel, {"Отмена"}},
        {mbOK | mbCancel, "Отмена", mrCancel, {"OK", "Отмена"}},
        {mbYes | mbNo, "", mrNo, {"Да", "Нет"}},   // closed without a button: No
    };
    // The last case rejects the box, and a Yes/No box closed that way gives No.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.click);
        BoxAnswer answer;
        answer.clickText = QString::fromUtf8(c.click);
        answer.Arm();
        EXPECT_EQ(MessageDlg(QString::fromUtf8("Файл не сохранен."), MsgDlgType::Error, c.buttons), c.result);
        EXPECT_EQ(answer.text, QString::fromUtf8("Файл не сохранен."));
        QStringList got = answer.buttonTexts;
        QStringList want = c.shown;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
        // answered is false only for the case that clicks nothing.
        EXPECT_EQ(answer.answered, !QString::fromUtf8(c.click).isEmpty());
    }
}

TEST(FileDialog, FilterInQtsForm)
{
    // Each description|patterns pair becomes "description (patterns)", pairs are joined by ";;",
    // and ";" between patterns becomes a space. A description that already ends with its patterns
    // in parentheses is not extended, while other parentheses get the patterns appended. An empty
    // filter gives an empty string.
    const struct { const char *filter; const char *qt; } cases[] = {
        {"Text|*.txt", "Text (*.txt)"},
        {"CSV|*.csv|Text|*.txt", "CSV (*.csv);;Text (*.txt)"},
        {"Text (*.txt)|*.txt|All files (*.*)|*.*", "Text (*.txt);;All files (*.*)"},
        {"Logs|*.csv;*.txt", "Logs (*.csv *.txt)"},
        {"Table (csv)|*.csv", "Table (csv) (*.csv)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtFilter(QString::fromUtf8(c.filter)), QString::fromUtf8(c.qt)) << c.filter;
}

TEST(FileDialog, DefaultExtensionOnlyWhenNoneGiven)
{
    // The extension, with or without its leading dot, is added when the file name has none, and a
    // trailing dot counts as none. A dot in a directory name does not count, and an empty
    // extension or an empty name changes nothing.
    const struct { const char *name; const char *ext; const char *result; } cases[] = {
        {"/tmp/log", "csv", "/tmp/log.csv"},
        {"/tmp/log", ".csv", "/tmp/log.csv"},
        {"/tmp/log.txt", "csv", "/tmp/log.txt"},
        {"/tmp/log.", "csv", "/tmp/log.csv"},
        {"/tmp/dir.d/log", "trs", "/tmp/dir.d/log.trs"},
        {"/tmp/log", "", "/tmp/log"},
        {"", "csv", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithDefaultExt(QString::fromUtf8(c.name), QString::fromUtf8(c.ext)), QString::fromUtf8(c.result))
            << c.name;
}

TEST(FileDialog, HookAnswersAndCancels)
{
    HookGuard guard;
    FileDialogRequest seen;
    SetFileDialogHook([&](const FileDialogRequest &r) -> std::optional<FileDialogResult> {
        seen = r;
        if (r.title == "cancel")
            return std::nullopt;
        // The returned name has no extension, so the request's default txt is added, and the
        // hook's filterIndex of 2 comes back unchanged.
        return FileDialogResult{r.initialDir + "/export", 2};
    });
    FileDialogRequest request;
    request.save = true;
    request.title = "save";
    request.initialDir = "/data";
    request.filter = "CSV|*.csv|Text|*.txt";
    request.filterIndex = 1;
    request.defaultExt = "txt";
    const auto result = FileDialog(request);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->fileName, "/data/export.txt");
    EXPECT_EQ(result->filterIndex, 2);
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.filter, "CSV|*.csv|Text|*.txt");

    request.title = "cancel";
    // A hook that returns nullopt stands for a cancelled dialog.
    EXPECT_FALSE(FileDialog(request).has_value());
}

TEST(FileDialog, RealDialogReportsTheChosenFilterOneBased)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    bool seen = false;
    std::function<void()> answer = [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        seen = true;
        // filterIndex 2 in the request preselects the second filter, Text.
        EXPECT_EQ(dialog->nameFilters(), QStringList({"CSV (*.csv)", "Text (*.txt)", "Transfer (*.trs)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "Text (*.txt)");
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        dialog->selectNameFilter("Transfer (*.trs)");
        dialog->selectFile(dir.filePath("archive"));
        // QFileDialog's accept is not public, so it is called by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
    };
    QTimer::singleShot(0, answer);
    FileDialogRequest request;
    request.save = true;
    request.initialDir = dir.path();
    request.filter = "CSV|*.csv|Text|*.txt|Transfer|*.trs";
    request.filterIndex = 2;
    request.defaultExt = "trs";
    const auto result = FileDialog(request);
    EXPECT_TRUE(seen);
    ASSERT_TRUE(result.has_value());
    // The third filter chosen is reported as 3, and the default extension trs is added to archive.
    EXPECT_EQ(result->filterIndex, 3);
    EXPECT_EQ(QFileInfo(result->fileName).fileName(), "archive.trs");
}
