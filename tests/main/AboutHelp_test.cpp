// The About and help windows of each edition group.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

#include "About.h"
#include "HM_Log_Main.h"
#include "Help.h"
#include "ProgramFixture.h"

namespace {

using testsupport::ProgramWindows;

// Writes bytes to a file in the test directory. The ASSERT_TRUE inside this void helper only ends
// the helper, but the failure still marks the test failed.
void Put(const QDir &dir, const char *name, const QByteArray &bytes)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// "Привет, мир" and a second line "Ёж №1" in code page 1251.
const QByteArray kHelpK = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\r\n\xA8\xE6 \xB9" "1";
// A Latin prefix followed by code page 1251 bytes, which the R editions are expected to show as
// the help text in their table rows.
const QByteArray kHelpR = "Help R: \xC2\xE5\xEB\xF2\xE0\xF0";

// One edition: its version string, the expected name label text and its x position, whether the
// six author, manufacturer and mail labels show, the link text and the help window text.
struct EditionCase {
    const char *version;
    const char *name;
    int nameLeft;
    bool contactLines;
    const char *url;
    const char *help;
};

class AboutAndHelp : public testing::TestWithParam<EditionCase> {};

TEST_P(AboutAndHelp, FilledByEditionAtCreation)
{
    const EditionCase &c = GetParam();
    // The callback writes both help files into the program's directory before the windows are
    // built, since the About and help windows are filled when they are created.
    ProgramWindows windows(QString::fromLatin1(c.version), [](const QDir &dir) {
        Put(dir, "Help_K.txt", kHelpK);
        Put(dir, "Help_R.txt", kHelpR);
    });
    TFrm_About *about = Frm_About;
    EXPECT_EQ(about->Lbl_Name->text().toStdString(), c.name);
    EXPECT_EQ(about->Lbl_Name->x(), c.nameLeft);
    EXPECT_EQ(about->Lbl_Version1->text().toStdString(), c.version);
    EXPECT_EQ(about->Lbl_Data1->text().toStdString(), "10.07.2024");
    EXPECT_EQ(about->Lbl_URL1->text().toStdString(), c.url);
    for (QWidget *w : {about->Lbl_Author, about->Lbl_Author1, about->Lbl_Man, about->Lbl_Man1, about->Lbl_Mail,
                       about->Lbl_Mail1})
        EXPECT_EQ(!w->isHidden(), c.contactLines) << w->objectName().toStdString();
    // The name label must be at least as wide as its size hint, so the longer names are not
    // clipped.
    EXPECT_GE(about->Lbl_Name->width(), about->Lbl_Name->sizeHint().width());
    // The K file's CR LF comes out as a single line break.
    EXPECT_EQ(Frm_HelpFile->Memo_Help->toPlainText().toStdString(), c.help);
}

// Test names take character 7 of the version, its last digit, so 9.21.051 becomes Edition1; the
// five versions end in distinct digits.
INSTANTIATE_TEST_SUITE_P(
    Table, AboutAndHelp,
    testing::Values(
        EditionCase{"9.21.051", "Теплосчетчики ZKP-T", 69, false, "https://zkp-t.example", "Привет, мир\nЁж №1"},
        EditionCase{"9.21.053", "Теплосчетчики ZKP-T", 69, false, "https://zkp-t.example", "Привет, мир\nЁж №1"},
        EditionCase{"9.21.056", "Теплосчетчики \"Велтар\" - \"ЦРН\"", 7, true, "https://veltar.example",
                    "Help R: Велтар"},
        EditionCase{"9.21.050", "Теплосчетчики \"Велтар\" - \"ЦРН\"", 7, true, "https://veltar.example",
                    "Help R: Велтар"},
        // An edition of neither group keeps the plain name and has no help file of its own.
        EditionCase{"9.21.054", "Теплосчетчики", 111, true, "https://veltar.example",
                    "Извините, файл Help.txt не обнаружен."}),
    [](const testing::TestParamInfo<EditionCase> &info) { return std::string("Edition") + info.param.version[7]; });

TEST(Help, MissingOrEmptyFileGivesTheNotice)
{
    for (bool empty : {false, true}) {
        // Edition 9.21.051 reads Help_K.txt. The first pass leaves that file absent and the second
        // writes it empty; both must show the notice.
        ProgramWindows windows(QStringLiteral("9.21.051"), [&](const QDir &dir) {
            if (empty)
                Put(dir, "Help_K.txt", QByteArray());
            Put(dir, "Help_R.txt", kHelpR);   // another edition's file is not taken
        });
        EXPECT_EQ(Frm_HelpFile->Memo_Help->toPlainText().toStdString(), "Извините, файл Help.txt не обнаружен.")
            << (empty ? "empty" : "missing");
    }
}

} // namespace
