// The sensor window's initial-values half: offered by edition, taken from an archive export or
// from the archive window's rows, and left as it was by a cancelled dialog, an unreadable file or
// a row without a record; the meter-configuration window's channel modes changed by the user.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "Application.h"
#include "Colors.h"
#include "Dialogs.h"
#include "StringGrid.h"
#include "TestWindows.h"
#include "ValueFormat.h"

using namespace testwin;

namespace {

// Writes the Q, V and M initial totals as raw text, so any later change to them can only come from
// the window.
void SetTotals(const char *q, const char *v, const char *m)
{
    Frm_SnsCfg->Edit_QBeg->setText(q);
    Frm_SnsCfg->Edit_VBeg->setText(v);
    Frm_SnsCfg->Edit_MBeg->setText(m);
}

QStringList Totals()
{
    return {Frm_SnsCfg->Edit_QBeg->text(), Frm_SnsCfg->Edit_VBeg->text(), Frm_SnsCfg->Edit_MBeg->text()};
}

// Installs a file-dialog hook for the life of the object: it records the request, answers cancel
// when the name is empty, and otherwise returns the name with 1.
struct FileDialogAnswer {
    explicit FileDialogAnswer(const QString &name)
    {
        tk::SetFileDialogHook([this, name](const tk::FileDialogRequest &r) -> std::optional<tk::FileDialogResult> {
            asked = r;
            if (name.isEmpty())
                return std::nullopt;
            return tk::FileDialogResult{name, 1};
        });
    }
    // Removing the hook on scope exit keeps the recorded answer from reaching a dialog opened in a
    // later step.
    ~FileDialogAnswer() { tk::SetFileDialogHook(nullptr); }
    // Holds the last request the window made, for the checks on default extension and start
    // folder.
    tk::FileDialogRequest asked;
};

} // namespace

TEST(SensorWindow, InitialValuesOfferedInTheServiceEditionsOnly)
{
    ProgramWindows windows;
    ResetExchange(TFrm_IrDA_Cfg::ProtocolMBus);   // no read chain
    const struct {
        int edition;
        bool offered;
        double minimum;
    } cases[] = {{EditionFactory, true, 3.0}, {EditionMakerService, true, 3.0}, {EditionBrandUser, false, 10.0},
                 {EditionMakerUser, false, 10.0}};
    for (const auto &c : cases) {
        Frm_HM_Log->EditionCode = c.edition;
        std::vector<bool> visible;
        // The zero-delay timer runs inside the window's modal loop, reads visibility while the
        // window is shown, then cancels it so ItemSensorClick returns.
        QTimer::singleShot(0, [&] {
            TFrm_SnsCfg *s = Frm_SnsCfg;
            for (QWidget *w : std::initializer_list<QWidget *>{s->Edit_QBeg, s->Lbl_MBeg, s->Edit_RunTime, s->Lbl_ErRunTime,
                                                               s->Btn_SetBeg, s->Btn_ReadFile, s->Btn_FromLog})
                visible.push_back(w->isVisible());
            s->SetModalResult(tk::mrCancel);
        });
        Frm_HM_Log->ItemSensorClick();
        EXPECT_EQ(visible, std::vector<bool>(7, c.offered)) << c.edition;
        EXPECT_DOUBLE_EQ(Frm_SnsCfg->SpEdit_FlowRate->minimum(), c.minimum);
    }
    ResetExchange();
}

TEST(SensorWindow, TotalsFromAnArchiveExport)
{
    ProgramWindows windows;
    QTemporaryDir dir;
    // The export's caption and header rows; a file lacking them is rejected.
    const QString head = QStringLiteral("Часовой журнал счетчика тепла ТС зав.№ 1;\r\nКод;\r\nЖурнал;\r\n\r\n"
                                        "Время;Q;V;M;Tп;Tо;tшт., ч;tншт., ч.;\r\n");
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    // Only the first data row (10:00) is read, and its Q, V and M go into the edits as text with
    // the comma kept, so the 09:00 row has no effect.
    const QString csv = write("log.csv", Utf8ToCp1251(head + "01.01.2025 10:00;12,345;678,9;650,12;1;2;3;4;\r\n"
                                                             "01.01.2025 09:00;1;2;3;4;5;6;7;\r\n"));
    QByteArray tabBytes = Utf8ToCp1251(head + "01.01.2025 10:00;1;2;3;\r\n");
    // The same content separated by tabs must be rejected.
    tabBytes.replace(';', '\t');
    const QString tab = write("log.txt", tabBytes);
    const QString plain = write("notes.csv", "no caption row here\r\n1;2;3;4;\r\n");

    // The dialog has to open in CommonSaveDir, and a successful read moves CommonSaveDir to the
    // chosen file's folder.
    Frm_HM_Log->CommonSaveDir = QDir::tempPath();
    SetTotals("1", "2", "3");
    {
        FileDialogAnswer answer(csv);
        Frm_SnsCfg->Btn_ReadFile->click();
        EXPECT_EQ(answer.asked.defaultExt, ".csv");
        EXPECT_EQ(answer.asked.initialDir, QDir::tempPath());
    }
    EXPECT_EQ(Totals(), QStringList({"12,345", "678,9", "650,12"}));
    EXPECT_EQ(Frm_HM_Log->CommonSaveDir, dir.path());

    // A tab-separated file, a file without the caption rows, and a missing file each leave the
    // totals alone and name the file in the status panel.
    for (const QString &name : {tab, plain, dir.filePath("missing.csv")}) {
        SetTotals("1", "2", "3");
        FileDialogAnswer answer(name);
        Frm_SnsCfg->Btn_ReadFile->click();
        EXPECT_EQ(Totals(), QStringList({"1", "2", "3"})) << name.toStdString();
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Файл " + name + " не прочитан.");
    }
    Frm_HM_Log->StatusBar->SetPanelText(0, "-");
    // An empty name makes the hook answer cancel.
    FileDialogAnswer cancel({});
    Frm_SnsCfg->Btn_ReadFile->click();
    EXPECT_EQ(Totals(), QStringList({"1", "2", "3"})) << "a cancelled dialog changes nothing";
}

TEST(SensorWindow, TotalsFromTheArchiveWindow)
{
    ProgramWindows windows;
    // The hour totals are not copied cell text: they come out with three decimals and this
    // separator, while the day log copies its cells as they are.
    tk::SetDecimalSeparator(u'.');
    TFrm_CalendarLog *log = Frm_CalendarLog;
    log->StrGrid_Hour->SetRowCount(4);
    log->StrGrid_Hour->SetColCount(14);
    // There are fourteen columns: columns 1 to 3 give Q, V and M, and columns 12 and 13 give the
    // run time and the error run time.
    const QStringList hour{"01.01.2025 10:00", "100", "20.5", "30", "", "", "", "", "", "", "", "", "12", "3"};
    for (int col = 0; col < hour.size(); ++col)
        log->StrGrid_Hour->SetCells(col, 1, hour[col]);
    log->StrGrid_Hour->SetCells(0, 2, "01.01.2025 09:00");
    log->StrGrid_Hour->SetCells(1, 2, "1");
    log->StrGrid_Day->SetRowCount(4);
    // Column 3 is empty, so M must keep its old text.
    const QStringList day{"01.01.2025", "7,5", "8", ""};
    for (int col = 0; col < day.size(); ++col)
        log->StrGrid_Day->SetCells(col, 2, day[col]);

    SetTotals("a", "b", "c");
    log->SelectedLog = LogHour;
    log->SelectedRow = 2;   // the hour log always gives its first row
    Frm_SnsCfg->Btn_FromLog->click();
    EXPECT_EQ(Totals(), QStringList({"100.010", "20.520", "30.020"}));
    EXPECT_EQ(Frm_SnsCfg->Edit_RunTime->text(), "12");
    EXPECT_EQ(Frm_SnsCfg->Edit_ErRunTime->text(), "3");

    SetTotals("a", "b", "c");
    log->SelectedLog = LogDay;
    log->SelectedRow = 2;
    Frm_SnsCfg->Btn_FromLog->click();
    EXPECT_EQ(Totals(), QStringList({"7,5", "8", "c"})) << "an empty cell gives nothing";
    // Row 0 is the caption, rows 1 and 3 hold no day record, and row 40 lies past the four rows,
    // so each must leave the totals unchanged.
    for (int row : {0, 1, 3, 40}) {
        SetTotals("a", "b", "c");
        log->SelectedRow = row;
        Frm_SnsCfg->Btn_FromLog->click();
        EXPECT_EQ(Totals(), QStringList({"a", "b", "c"})) << "caption row or a row without a record: " << row;
    }
    // Clearing the separator keeps the '.' set above out of later tests.
    tk::SetDecimalSeparator(QChar());
}

TEST(MeterConfig, ChannelModeChangedByTheUser)
{
    ProgramWindows windows;
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    Frm_HM_Log->DeviceFamily = FamilyMc;
    c->CmBox_Pulses1Mode->setCurrentIndex(3);
    // The handler is called directly after each index change; mode 3 offers the mass values,
    // selects the first, and disables the serial edit.
    c->CmBox_Pulses1ModeChange();
    EXPECT_EQ(ComboItems(c->CmBox_P1Value), QStringList({"10 кг", "100 кг", "1 т"}));
    EXPECT_EQ(c->CmBox_P1Value->currentIndex(), 0);
    EXPECT_FALSE(c->Edit_SerialP1->isEnabled());
    c->CmBox_Pulses1Mode->setCurrentIndex(4);
    c->CmBox_Pulses1ModeChange();
    EXPECT_EQ(ComboItems(c->CmBox_P1Value), QStringList({"1 л", "10 л", "100 л"}));
    // Mode 4 offers volume values with the second one selected, enables the serial edit, and sets
    // the initial-value step to 0.01.
    EXPECT_EQ(c->CmBox_P1Value->currentIndex(), 1);
    EXPECT_TRUE(c->Edit_SerialP1->isEnabled());
    EXPECT_DOUBLE_EQ(c->SpEdit_InitP1->singleStep(), 0.01);
    c->CmBox_Pulses2Mode->setCurrentIndex(0);
    c->CmBox_Pulses2ModeChange();
    EXPECT_FALSE(c->CmBox_P2Value->isEnabled());
    EXPECT_TRUE(c->Btn_WriteExDevParam->isEnabled()) << "channel 1 is still an input";
    c->CmBox_Pulses1Mode->setCurrentIndex(0);
    c->CmBox_Pulses1ModeChange();
    // With both channels 1 and 2 on mode 0, the device-parameter write button is disabled.
    EXPECT_FALSE(c->Btn_WriteExDevParam->isEnabled());
    EXPECT_FALSE(c->Edit_SerialP1->isEnabled());

    Frm_HM_Log->DeviceFamily = FamilyUs;
    c->CmBox_Pulses3Mode->setCurrentIndex(1);
    c->CmBox_Pulses3ModeChange();
    // On the Us family, channel 3 in mode 1 enables its value box, its serial edit and the read
    // button.
    EXPECT_TRUE(c->CmBox_P3Value->isEnabled());
    EXPECT_TRUE(c->Edit_SerialP3->isEnabled());
    EXPECT_TRUE(c->Btn_ReadExDevParam->isEnabled());
    c->CmBox_Pulses3Mode->setCurrentIndex(0);
    c->CmBox_Pulses3ModeChange();
    EXPECT_FALSE(c->CmBox_P3Value->isEnabled());
    EXPECT_FALSE(c->Edit_SerialP3->isEnabled());
}
