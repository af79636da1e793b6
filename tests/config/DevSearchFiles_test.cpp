// The device-search table saved and a list read, through the program's file dialogs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Dialogs.h"
#include "DevSearch.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "ProgramFixture.h"
#include "StringGrid.h"

namespace {

// Reads the first status-bar panel, where the save and read handlers report their results.
QString Panel0() { return Frm_HM_Log->StatusBar->PanelText(0); }

// Returns "(none)" when the file cannot be opened, so a missing file fails the byte comparison
// with a visible value and is not taken for an empty file.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Row 0 of the grid holds the headers, so SetRowCount(3) leaves room for two data rows; SetCells
// takes the column first and the row second.
class DevSearchFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        tk::StringGrid *grid = Frm_DevSrch->StrGrid_Dev;
        grid->SetRowCount(3);
        // The second row has only an address. The expected files show its model cell written as
        // "ZKP-T MBus", which is the model edit's text.
        const char *rows[2][6] = {{"5", "31000001", "Теплосчетчик", "ZKP", "01", "04"}, {"7", "", "", "", "", ""}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 6; ++c)
                grid->SetCells(c, r + 1, QString::fromUtf8(rows[r][c]));
        // List mode and the M-Bus line settings feed the .trs line: the expected bytes show baud
        // index 1 written as 2400, data bits as 8, stop bits as 1 and parity as Even.
        Frm_DevSrch->RdBtn_ListSecAddr->setChecked(true);
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolMBus;
        Frm_IrDA_Cfg->CmBox_BaudRate->setCurrentIndex(1);
        Frm_IrDA_Cfg->CmBox_DataBits->setCurrentIndex(1);
        Frm_IrDA_Cfg->CmBox_StopBits->setCurrentIndex(0);
        Frm_IrDA_Cfg->CmBox_Parity->setCurrentIndex(1);
    }
    // Both hooks are cleared so that no later test gets this fixture's dialog answers.
    void TearDown() override
    {
        tk::SetFileDialogHook(nullptr);
        tk::SetMessageHook(nullptr);
    }
    // Installs a file-dialog hook that records each request in lastRequest. An empty name answers
    // as a cancelled dialog (nullopt); any other name is returned with the given filter index.
    void Choose(const QString &name, int filterIndex)
    {
        tk::SetFileDialogHook([this, name, filterIndex](const tk::FileDialogRequest &r) -> std::optional<tk::FileDialogResult> {
            lastRequest = r;
            if (name.isEmpty())
                return std::nullopt;
            return tk::FileDialogResult{name, filterIndex};
        });
    }
    // Every file lives in the directory that the windows fixture provides.
    QString Path(const char *name) const { return windows.Dir().filePath(QString::fromUtf8(name)); }

    testsupport::ProgramWindows windows;
    tk::FileDialogRequest lastRequest;
};

// The chosen name and the filter index decide the file: "a" with filter 1 becomes a.csv, separated
// by ";"; "b.txt" with the same filter keeps its own extension and is written tab-separated; "c"
// with filter 3 becomes c.trs, where only the row with a serial number appears.
TEST_F(DevSearchFiles, SavedInEachFormat)
{
    struct Case {
        const char *chosen;
        int filter;
        const char *file;
        QByteArray bytes;
    } cases[] = {
        {"a", 1, "a.csv", QByteArray("5;31000001;Теплосчетчик;ZKP;01;04;\r\n7;;ZKP-T MBus;;;;\r\n")},
        {"b.txt", 1, "b.txt", QByteArray("5\t31000001\tТеплосчетчик\tZKP\t01\t04\t\r\n7\t\tZKP-T MBus\t\t\t\t\r\n")},
        {"c", 3, "c.trs",
         QByteArray("\xD2\xE5\xEF\xEB\xEE\xF1\xF7\xE5\xF2\xF7\xE8\xEA;31000001;01;ZKP;RS232;5;2400;8;1;Even;04;\r\n")},
    };
    for (const Case &c : cases) {
        Choose(Path(c.chosen), c.filter);
        Frm_DevSrch->Btn_SaveList->click();
        EXPECT_EQ(FileBytes(Path(c.file)), c.bytes) << c.chosen;
        EXPECT_EQ(Panel0(), "Данные сохранены в файл " + Path(c.file));
    }
    // The filter string is pairs of description and pattern joined by "|", in the order of the
    // filter indexes used above.
    EXPECT_EQ(lastRequest.filter, "Файл с разделителем \";\" (*.csv)|*.csv|Файл с разделителем \"Tab\" (*.txt)|*.txt|"
                                  "Файл конфигурации для \"Тарсис\" (*.trs)|*.trs");
    // After a save, the common save folder is the folder of the file saved last.
    EXPECT_EQ(Frm_HM_Log->CommonSaveDir, windows.Dir().absolutePath());
}

// The message hook records the text asked and answers No. On an existing file, that leaves the old
// bytes and an empty status panel. A path into missing folders then makes the save fail with its
// own message.
TEST_F(DevSearchFiles, OverwriteRefusedAndWriteFailed)
{
    QFile old(Path("x.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QString asked;
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        asked = r.text;
        return int(tk::mrNo);
    });
    Choose(Path("x.csv"), 1);
    Frm_DevSrch->Btn_SaveList->click();
    EXPECT_EQ(asked, "Такой файл уже существует. Перезаписать?");
    EXPECT_EQ(FileBytes(Path("x.csv")), "old");
    EXPECT_EQ(Panel0(), "");
    Choose(Path("no/such/folder/y"), 1);
    Frm_DevSrch->Btn_SaveList->click();
    EXPECT_EQ(asked, "Файл не сохранен.");
    EXPECT_EQ(Panel0(), "");
}

// list.txt has blank lines, a serial with spaces around it, a ";"-separated configuration line and
// a last line with no line end. big.txt is 65537 bytes long and is refused.
TEST_F(DevSearchFiles, ListReadOrLeftAsItWas)
{
    QFile list(Path("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("\r\n 31000001 \r\n\r\nModel;31200002;02;AAA;RS485;1;9600;8;1;None;0C;\r\n12345678");
    list.close();
    QFile big(Path("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(65537, '1'));
    big.close();

    tk::StringGrid *grid = Frm_DevSrch->StrGrid_Dev;
    // A cancelled dialog is still recorded, so the read dialog's filter and default extension can
    // be checked.
    Choose(QString(), 1);
    Frm_DevSrch->Btn_ListRead->click();
    EXPECT_EQ(grid->RowCount(), 3) << "a cancelled dialog changes nothing";
    EXPECT_EQ(lastRequest.filter.toStdString(), "Все файлы (*.*)|*.*|Файлы конфигурации для \"Тарсис\" (*.trs)|*.trs");
    EXPECT_EQ(lastRequest.defaultExt.toStdString(), ".txt");
    // A file that is too large and a file that is missing report the same failure, and both leave
    // the rows from SetUp in place.
    for (const char *name : {"big.txt", "missing.txt"}) {
        Choose(Path(name), 1);
        Frm_DevSrch->Btn_ListRead->click();
        EXPECT_EQ(Panel0(), "Файл " + Path(name) + " не считан.");
        EXPECT_EQ(grid->RowCount(), 3);
        EXPECT_EQ(grid->Cells(1, 1), "31000001");
    }
    Choose(Path("list.txt"), 1);
    Frm_DevSrch->Btn_ListRead->click();
    EXPECT_EQ(Panel0(), "Файл " + Path("list.txt") + " считан.");
    // Blank lines make no rows: the three remaining lines give three rows below the header. The
    // configuration line fills the serial, model, maker code and version cells, and leaves the
    // address and device type empty.
    ASSERT_EQ(grid->RowCount(), 4);
    const QStringList row2{"", "31200002", "Model", "AAA", "02", ""};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(grid->Cells(c, 1), c == 1 ? "31000001" : "");
        EXPECT_EQ(grid->Cells(c, 2), row2[c]);
        EXPECT_EQ(grid->Cells(c, 3), c == 1 ? "12345678" : "");
    }
    // The window keeps the path of the list it read last.
    EXPECT_EQ(Frm_DevSrch->ListFileName, Path("list.txt"));
}

} // namespace
