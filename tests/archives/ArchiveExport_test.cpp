// The archive exports as files, byte for byte: code page 1251, CR LF, the header lines that
// name the meter, the rows of columns 0 to 7, the name and separator rule, the overwrite
// question and a write that fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

#include "Scale.h"
#include "../config/TestWindows.h"
#include "ArchiveExport.h"
#include "FullDisk.h"
#include "ValueFormat.h"

using namespace testwin;

namespace {

// A file that cannot be opened reads as the text "<missing>", so comparisons show its absence
// rather than empty content.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Saves through the window's button with the dialog and the message boxes answered.
class Export : public ::testing::Test {
protected:
    // The file dialog hook records the request and answers with the chosen path and filter index;
    // an empty path answers as a cancel. The message hook records every box and answers with
    // overwrite. The labels give a known model and serial, and the status panel starts as "-" so a
    // test can see whether the save rewrote it.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        tk::SetFileDialogHook([this](const tk::FileDialogRequest &r) -> std::optional<tk::FileDialogResult> {
            dialog = r;
            if (chosen.isEmpty())
                return std::nullopt;
            return tk::FileDialogResult{chosen, filterIndex};
        });
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            messages.push_back(r);
            return overwrite;
        });
        Frm_HM_Log->Lbl_DevType->setText(QStringLiteral("Теплосчетчик: ВТ-1 Д15"));
        Frm_HM_Log->Lbl_DevType3->setText(QStringLiteral("Код производителя: ZKP  Тип: \"обратный\""));
        Frm_ExtInt->Pnl_Serial->setText(QStringLiteral("123 45678"));
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
    }
    void TearDown() override
    {
        // Hooks capture this, so they are removed before the fixture goes away.
        tk::SetFileDialogHook(nullptr);
        tk::SetMessageHook(nullptr);
    }

    QString Path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    // The file with its save time (line 3) checked for its form and replaced by "<now>".
    QString Saved(const QString &path)
    {
        // The save time is the only part that changes between runs; replacing it with "<now>" lets
        // the whole text be compared.
        const QByteArray bytes = ReadFile(path);
        QString text = Cp1251ToUtf8(bytes);
        static const QRegularExpression when(QStringLiteral("Журнал сохранен (\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)"));
        const auto match = when.match(text);
        EXPECT_TRUE(match.hasMatch()) << text.toStdString();
        text.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("<now>"));
        // Nothing but code page 1251 bytes: the text survives the way back unchanged.
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(bytes)), bytes);
        return text;
    }

    ProgramWindows windows;
    QTemporaryDir folder;
    QString chosen;
    // Filter 1 is the semicolon list (.csv), 2 the tab list (.txt), in the order of the dialog's
    // filter string.
    int filterIndex = 1;
    // The answer to the overwrite question; Yes unless a test changes it.
    int overwrite = tk::mrYes;
    tk::FileDialogRequest dialog;
    std::vector<tk::MessageRequest> messages;
};

void FillRow(tk::StringGrid *grid, int row, const QStringList &cells)
{
    for (int col = 0; col < cells.size(); ++col)
        grid->SetCells(col, row, cells[col]);
}

// Row1 has ten cells, so the exports show that cells past column 7 are not written.
const QStringList Row1{"01.03.2024 01:00:00", "1234.567", "89.10", "1112.13", "66.99", "38.55", "60", "0",
                       "extra 8", "extra 9"};
const QStringList Row2{"01.03.2024 02:00:00", "1234.600", "89.20", "1112.20", "67.00", "38.50", "59", "1"};

} // namespace

TEST_F(Export, HourTableWithSemicolonsByteForByte)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    Frm_HM_Log->CommonSaveDir = QStringLiteral("/nonexistent/start");
    FillRow(log->StrGrid_Hour, 1, Row1);
    FillRow(log->StrGrid_Hour, 2, Row2);
    // The chosen name has no extension, so filter 1 adds ".csv". The dialog starts in
    // CommonSaveDir, which then becomes the chosen file's folder.
    chosen = Path(QStringLiteral("hour"));
    log->Btn_HourSave->click();

    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.initialDir, "/nonexistent/start");
    EXPECT_EQ(dialog.filter, "Разделитель \";\" (*.csv)|*.csv|Разделитель \"Tab\" (*.txt)|*.txt");
    EXPECT_EQ(dialog.defaultExt, "");
    EXPECT_EQ(dialog.fileName, "");
    EXPECT_EQ(Frm_HM_Log->CommonSaveDir, folder.path());
    const QString path = Path(QStringLiteral("hour.csv"));
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Данные сохранены в файл " + path);
    EXPECT_TRUE(messages.empty());

    // Every line, header lines included, ends with the separator and then CR LF; the hour table's
    // captions count minutes.
    const QString expected = QStringLiteral(
        "Часовой журнал счетчика тепла ВТ-1 Д15 зав.№ 123 45678;\r\n"
        "Код производителя: ZKP   Тип: обратный \"04\";\r\n"
        "Журнал сохранен <now>;\r\n"
        "\r\n"
        "                Дата;    Q, Гкал;   V, куб.м;   M, кг;  Tвх, град.С; Tвых, град.С;tшт., мин.;tншт., мин.;\r\n"
        "01.03.2024 01:00:00;1234.567;89.10;1112.13;66.99;38.55;60;0;\r\n"
        "01.03.2024 02:00:00;1234.600;89.20;1112.20;67.00;38.50;59;1;\r\n");
    EXPECT_EQ(Saved(path), expected);
    const QByteArray bytes = ReadFile(path);
    EXPECT_TRUE(bytes.contains("\xC4\xE0\xF2\xE0"));   // "Дата"
    EXPECT_TRUE(bytes.contains("\xE7\xE0\xE2.\xB9 "));  // "зав.№ "
    EXPECT_FALSE(bytes.contains("\n\n"));               // every line ends with CR LF
}

TEST_F(Export, YearTableWithTabsAndASupplyPipe)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    // The supply pipe gives the code "12" where the return pipe gave "04".
    Frm_HM_Log->Lbl_DevType3->setText(QStringLiteral("Код производителя: ZKP  Тип: \"подающий\""));
    FillRow(log->StrGrid_Year, 1, Row1);
    chosen = Path(QStringLiteral("year"));
    filterIndex = 2;
    log->Btn_YearSave->click();
    // With tabs the file gets ".txt". The year header has no space before "зав.№", unlike the hour
    // header, and its last two captions count hours.
    const QString expected = QStringLiteral(
        "Годовой журнал счетчика тепла ВТ-1 Д15зав.№ 123 45678\t\r\n"
        "Код производителя: ZKP   Тип: подающий \"12\"\t\r\n"
        "Журнал сохранен <now>\t\r\n"
        "\r\n"
        "                Дата\t    Q, Гкал\t   V, куб.м\t   M, кг\t  Tвх, град.С\t Tвых, град.С\ttшт., ч.\ttншт., ч.\t\r\n"
        "01.03.2024 01:00:00\t1234.567\t89.10\t1112.13\t66.99\t38.55\t60\t0\t\r\n");
    EXPECT_EQ(Saved(Path(QStringLiteral("year.txt"))), expected);
}

TEST_F(Export, ATableJustStartedHoldsItsCaptionsOnly)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    FillRow(log->StrGrid_Month, 1, Row1);
    // Starting a read empties the month table down to its captions, so the filled Row1 is gone by
    // the time of the save.
    log->Btn_MonthLogRead->click();
    ResetExchange();
    // The name already ends with ".csv", so nothing is added.
    chosen = Path(QStringLiteral("month.csv"));
    log->Btn_MonthSave->click();
    const QStringList lines = Saved(chosen).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);   // four header lines, the captions, and the end after the last CR LF
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Месячный журнал счетчика тепла ВТ-1 Д15 зав.№ ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("                Дата;")));
    EXPECT_EQ(lines[5], "");
}

TEST_F(Export, TheNameDecidesTheSeparator)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    FillRow(log->StrGrid_Day, 1, Row1);
    // A name without an extension gets the filter's extension and separator; a name with ".csv" or
    // ".txt" is kept, and its extension chooses the separator whatever the filter. "a.txt.old"
    // still comes out tab-separated.
    const struct {
        const char *name;
        int filter;
        const char *file;
        char sep;
    } cases[] = {
        {"log", 2, "log.txt", '\t'},
        {"log", 1, "log.csv", ';'},
        {"data.csv.txt", 1, "data.csv.txt", '\t'},
        {"data.csv", 2, "data.csv", ';'},
        {"a.txt.old", 1, "a.txt.old", '\t'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chosen = Path(QString::fromLatin1(c.name));
        filterIndex = c.filter;
        log->Btn_DaySave->click();
        const QByteArray bytes = ReadFile(Path(QString::fromLatin1(c.file)));
        EXPECT_TRUE(bytes.contains(QByteArray("01.03.2024 01:00:00") + c.sep + "1234.567" + c.sep)) << bytes.left(400).toStdString();
    }
    // The ".txt" name was not given a further ".csv".
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("data.csv.txt.csv"))));
}

TEST_F(Export, OverwriteIsAskedAndNoLeavesTheFile)
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    // A file already on disk makes the save ask before writing.
    chosen = Path(QStringLiteral("old.csv"));
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    overwrite = tk::mrNo;
    log->Btn_HourSave->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Такой файл уже существует. Перезаписать?");
    EXPECT_EQ(messages[0].type, tk::MsgDlgType::Warning);
    EXPECT_EQ(messages[0].buttons, unsigned(tk::mbYes | tk::mbNo));
    // Answering No leaves the old content and writes no status.
    EXPECT_EQ(ReadFile(chosen), "keep");
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "");

    overwrite = tk::mrYes;
    log->Btn_HourSave->click();
    EXPECT_TRUE(ReadFile(chosen).startsWith(Utf8ToCp1251(QStringLiteral("Часовой журнал"))));
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Данные сохранены в файл " + chosen);
}

TEST_F(Export, AFileThatCannotBeWrittenIsReported)
{
    // The folder does not exist, so the write fails with one box that offers only Cancel.
    chosen = Path(QStringLiteral("no/such/folder/log.csv"));
    Frm_CalendarLog->Btn_HourSave->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Файл не сохранен.");
    EXPECT_EQ(messages[0].buttons, unsigned(tk::mbCancel));
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "");
}

TEST_F(Export, AFailedWriteKeepsThePreviousExport)
{
    chosen = Path(QStringLiteral("old.csv"));
    Frm_CalendarLog->Btn_HourSave->click();
    const QByteArray before = ReadFile(chosen);
    ASSERT_TRUE(before.startsWith(Utf8ToCp1251(QStringLiteral("Часовой журнал"))));
    messages.clear();
    FillRow(Frm_CalendarLog->StrGrid_Hour, 1, Row1);
    {
        // The full disk holds only as many bytes as the previous export, and the new text is
        // longer because Row1 was added.
        testsupport::FullDisk full(before.size());
        Frm_CalendarLog->Btn_HourSave->click();
    }
    ASSERT_EQ(messages.size(), 2u);   // the overwrite question, then the failure
    EXPECT_EQ(messages[1].text, "Файл не сохранен.");
    EXPECT_EQ(ReadFile(chosen), before);
    // The failed write leaves no other file behind, hidden ones included.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.csv")});
}

TEST_F(Export, ACancelledDialogWritesAndReportsNothing)
{
    Frm_HM_Log->CommonSaveDir = QStringLiteral("/kept");
    // An empty choice makes the dialog hook answer as cancelled.
    chosen.clear();
    Frm_CalendarLog->Btn_HourSave->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "");
    EXPECT_EQ(Frm_HM_Log->CommonSaveDir, "/kept");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(Export, AFullTableIsWrittenWholeAndGapsDoNotEndIt)
{
    tk::StringGrid *grid = Frm_CalendarLog->StrGrid_Hour;
    // Every grid row is filled, with hour row mod 24: row 1664 gives 1664 = 69 × 24 + 8, hour 08.
    for (int row = 1; row < grid->RowCount(); ++row)
        FillRow(grid, row, {QStringLiteral("01.03.2024 %1:00:00").arg(row % 24, 2, 10, QLatin1Char('0')),
                            QString::number(row), "123456.01", "123456.02", "123456.03", "123456.04",
                            "123456.05", "123456.06 and more"});
    chosen = Path(QStringLiteral("full.csv"));
    Frm_CalendarLog->Btn_HourSave->click();
    const QStringList lines = Saved(chosen).split(QStringLiteral("\r\n"));
    // Four header lines, the captions, 1664 data rows and the empty piece after the last CR LF.
    EXPECT_EQ(lines.size(), 4 + 1665 + 1);
    EXPECT_TRUE(lines[4 + 1664].startsWith(QStringLiteral("01.03.2024 08:00:00;1664;")));
    EXPECT_GT(ReadFile(chosen).size(), 150000);

    // A skipped block's empty rows are left out; the records after them are not.
    for (int row = 5; row <= 12; ++row)
        for (int col = 0; col < 8; ++col)
            grid->SetCells(col, row, QString());
    chosen = Path(QStringLiteral("gap.csv"));
    Frm_CalendarLog->Btn_HourSave->click();
    const QStringList gap = Saved(chosen).split(QStringLiteral("\r\n"));
    // Rows 5 to 12 are dropped, so row 4 sits at index 8 and row 13 follows it at index 9.
    EXPECT_EQ(gap.size(), 4 + 1665 - 8 + 1);
    EXPECT_TRUE(gap[4 + 4].startsWith(QStringLiteral("01.03.2024 04:00:00;4;")));
    EXPECT_TRUE(gap[4 + 5].startsWith(QStringLiteral("01.03.2024 13:00:00;13;")));
}

// The sensor window reads the first data row back: after ".;" CR LF, fields 2 to 4 of the next line.
TEST_F(Export, TheReadBackFindsTheFirstRowsQuantities)
{
    FillRow(Frm_CalendarLog->StrGrid_Day, 1, Row1);
    chosen = Path(QStringLiteral("back.csv"));
    Frm_CalendarLog->Btn_DaySave->click();
    const QByteArray bytes = ReadFile(chosen);
    const int mark = bytes.indexOf(".;\r");
    ASSERT_GE(mark, 0);
    // mark + 4 skips ".;" and CR LF, so next is the whole first data row; fields 1 to 3 are the
    // grid's columns 1 to 3.
    const QByteArray next = bytes.mid(mark + 4, bytes.indexOf('\r', mark + 4) - mark - 4);
    const QList<QByteArray> fields = next.split(';');
    ASSERT_GE(fields.size(), 4);
    EXPECT_EQ(fields[1], "1234.567");
    EXPECT_EQ(fields[2], "89.10");
    EXPECT_EQ(fields[3], "1112.13");
}

TEST(ExportText, HeaderPiecesFromTheIdentificationLines)
{
    using namespace archive;
    // The model is the text after the colon, cut to 30 characters. A line without a colon loses
    // its first character: "без двоеточия" gives "ез двоеточия".
    EXPECT_EQ(ExportModel(QStringLiteral("Теплосчетчик: 123456789012345678901234567890XYZ")),
              "123456789012345678901234567890");
    EXPECT_EQ(ExportModel(QStringLiteral("без двоеточия")), "ез двоеточия");
    EXPECT_EQ(ExportManufacturer(QStringLiteral("Код производителя: ABC  Тип: \"обратный\"")), "ABC");
    // The pipe word in quotes is followed by its code: "обратный" with "04", "подающий" with "12".
    // An empty type or an empty line gives an empty string.
    EXPECT_EQ(ExportPipe(QStringLiteral("Код производителя: ABC  Тип: \"обратный\"")), "обратный \"04\"");
    EXPECT_EQ(ExportPipe(QStringLiteral("Код производителя: ABC  Тип: \"подающий\"")), "подающий \"12\"");
    EXPECT_EQ(ExportPipe(QStringLiteral("Код производителя: ABC  Тип: ")), "");
    EXPECT_EQ(ExportPipe(QString()), "");
}

namespace {

// An event table as a read leaves it: the captions, then rows of the given cells.
void FillEvents(const std::vector<QStringList> &rows)
{
    // Table row 0 holds the captions, so events start at row 1.
    for (std::size_t i = 0; i < rows.size(); ++i)
        FillRow(Frm_AlarmLog->StrGrid_Error, int(i) + 1, rows[i]);
}

// Eight cells: date, error text, flow, two temperatures, an empty cell, flags, and a last cell.
const QStringList Event1{"10.03.2023 07:05", "V - Ok; Tвх - КЗ; Tвых - Ok; dT - Ошб; Магн.поле - нет", "1.2345", "70.00",
                         "45.00", "", "0C00 / 0000 / 12 / 3 / 05", "01200006"};
const QString EventHead = QStringLiteral("Журнал событий счетчика тепла ВТ-1 Д15зав.№ 123 45678");

} // namespace

TEST_F(Export, EventLogColumnsByFirmwareAndEdition)
{
    // Firmware 0x510 (edition 1) writes five fields, 0x600 adds the flags, and 0x1000 writes only
    // date and error, although its table has eight columns. With semicolons the error text is
    // quoted.
    const QString captions = QStringLiteral("            Дата;\"      Ошибка\";  V, куб.м/ч;  Tвх, град.С; Tвых, град.С;");
    const QString event = QStringLiteral("10.03.2023 07:05;\"V - Ok; Tвх - КЗ; Tвых - Ok; dT - Ошб; Магн.поле - нет\";1.2345;70.00;45.00;");
    const struct {
        int fw, edition, cols;
        QString captionLine, eventLine;
    } cases[] = {
        {0x510, 1, 6, captions, event},
        {0x600, 0, 7, captions + "Флаги;", event + "0C00 / 0000 / 12 / 3 / 05;"},
        {0x1000, 0, 8, QStringLiteral("            Дата;\"      Ошибка\";"),
         QStringLiteral("10.03.2023 07:05;\"V - Ok; Tвх - КЗ; Tвых - Ok; dT - Ошб; Магн.поле - нет\";")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fw);
        Frm_HM_Log->DeviceFamily = FamilyMc;
        Frm_HM_Log->FwVersion = c.fw;
        Frm_HM_Log->EditionCode = c.edition;
        // The zero-delay timer fires inside the window's modal loop and closes it with Cancel, so
        // ItemAlarmLogClick returns and the columns it set up can be checked.
        QTimer::singleShot(0, [] { Frm_AlarmLog->SetModalResult(tk::mrCancel); });
        Frm_HM_Log->ItemAlarmLogClick();
        ASSERT_EQ(Frm_AlarmLog->StrGrid_Error->ColCount(), c.cols);
        FillEvents({Event1});
        chosen = Path(QStringLiteral("events%1").arg(c.fw, 0, 16));
        Frm_AlarmLog->Btn_ErrorSave->click();
        const QString path = chosen + ".csv";
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Данные сохранены в файл " + path);
        EXPECT_EQ(Saved(path), EventHead + ";\r\nЖурнал сохранен <now>;\r\n\r\n" + c.captionLine + "\r\n" + c.eventLine + "\r\n");
    }
}

TEST_F(Export, EventTextsAreQuotedAsTheyStandWithSemicolonsAndBareWithTabs)
{
    Frm_HM_Log->FwVersion = 0x1000;
    FillEvents({{"01.03.2024", "Авария: \"магн. \";"}});
    chosen = Path(QStringLiteral("quoted.csv"));
    Frm_AlarmLog->Btn_ErrorSave->click();
    // The event text goes inside quotes exactly as it stands, its own quotes and semicolon
    // included.
    EXPECT_TRUE(Saved(chosen).endsWith("\r\n01.03.2024;\"Авария: \"магн. \";\";\r\n"));
    chosen = Path(QStringLiteral("bare"));
    filterIndex = 2;
    Frm_AlarmLog->Btn_ErrorSave->click();
    // With tabs the error caption and text are written without quotes.
    EXPECT_EQ(Saved(chosen + ".txt"), EventHead + "\t\r\nЖурнал сохранен <now>\t\r\n\r\n"
                                          "            Дата\t      Ошибка\t\r\n01.03.2024\tАвария: \"магн. \";\t\r\n");
}

// A Us meter outside the factory edition has a table of two columns; its firmware still asks
// for flow and temperatures, which are written as empty fields.
TEST_F(Export, EventExportOfATwoColumnTableKeepsEveryLinesFieldCount)
{
    Frm_HM_Log->DeviceFamily = FamilyUs;
    Frm_HM_Log->FwVersion = 0x120;
    QTimer::singleShot(0, [] { Frm_AlarmLog->SetModalResult(tk::mrCancel); });
    Frm_HM_Log->ItemAlarmLogClick();
    // The third cell, "lost", lies beyond the two columns and is not written; the three fields
    // after the error stay empty.
    ASSERT_EQ(Frm_AlarmLog->StrGrid_Error->ColCount(), 2);
    FillEvents({{"01.03.2024", "Старт", "lost"}});
    chosen = Path(QStringLiteral("us.csv"));
    Frm_AlarmLog->Btn_ErrorSave->click();
    EXPECT_TRUE(Saved(chosen).endsWith("\r\n            Дата;\"      Ошибка\";;;;\r\n01.03.2024;\"Старт\";;;;\r\n"));

    // The next opening for an older Mc meter brings the captions of columns 2 to 5 back.
    Frm_HM_Log->DeviceFamily = FamilyMc;
    Frm_HM_Log->FwVersion = 0x510;
    QTimer::singleShot(0, [] { Frm_AlarmLog->SetModalResult(tk::mrCancel); });
    Frm_HM_Log->ItemAlarmLogClick();
    // Reopening restores column 5's caption and column 4's scaled width.
    EXPECT_EQ(Frm_AlarmLog->StrGrid_Error->Cells(5, 0), "Блок");
    EXPECT_EQ(Frm_AlarmLog->StrGrid_Error->ColWidths(4), tk::Scaled(80));
    FillEvents({Event1});
    chosen = Path(QStringLiteral("mc.csv"));
    Frm_AlarmLog->Btn_ErrorSave->click();
    EXPECT_TRUE(Saved(chosen).endsWith("\r\n            Дата;\"      Ошибка\";  V, куб.м/ч;  Tвх, град.С; Tвых, град.С;\r\n"
                                       "10.03.2023 07:05;\"V - Ok; Tвх - КЗ; Tвых - Ok; dT - Ошб; Магн.поле - нет\";1.2345;70.00;45.00;\r\n"));
}

TEST_F(Export, RadioPacketsQuoteTheirValuesWithSemicolonsOnly)
{
    FillRow(Frm_RFPktLog->StrGrid_RFPkt, 1, {"01.03.2024 05:00:00", "12", "7340E201F9000096", "W5W",
                                             "Q = 16900.672 Gcal; U = 3.22 V"});
    FillRow(Frm_RFPktLog->StrGrid_RFPkt, 2, {"01.03.2024 06:00:00", "0", "01FFFFFFFFFFFFFF"});
    chosen = Path(QStringLiteral("radio"));
    Frm_RFPktLog->Btn_RFPktSave->click();
    // With semicolons the decoding column is always quoted, even when empty as in the short second
    // row, and an empty last column follows it. With tabs nothing is quoted.
    EXPECT_EQ(Saved(chosen + ".csv"),
              "Журнал RF-пакетов счетчика тепла ВТ-1 Д15зав.№ 123 45678;\r\nЖурнал сохранен <now>;\r\n\r\n"
              "            Дата; Номер;         Пакет; Тип;\" Расшифровка пакета\"; ;\r\n"
              "01.03.2024 05:00:00;12;7340E201F9000096;W5W;\"Q = 16900.672 Gcal; U = 3.22 V\";;\r\n"
              "01.03.2024 06:00:00;0;01FFFFFFFFFFFFFF;;\"\";;\r\n");
    filterIndex = 2;
    Frm_RFPktLog->Btn_RFPktSave->click();
    EXPECT_EQ(Saved(chosen + ".txt"),
              "Журнал RF-пакетов счетчика тепла ВТ-1 Д15зав.№ 123 45678\t\r\nЖурнал сохранен <now>\t\r\n\r\n"
              "            Дата\t Номер\t         Пакет\t Тип\t Расшифровка пакета\t \t\r\n"
              "01.03.2024 05:00:00\t12\t7340E201F9000096\tW5W\tQ = 16900.672 Gcal; U = 3.22 V\t\t\r\n"
              "01.03.2024 06:00:00\t0\t01FFFFFFFFFFFFFF\t\t\t\t\r\n");
}
