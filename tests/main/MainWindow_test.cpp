// Start-up of the program's windows in each edition, as the user sees the main window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "Forms.h"
#include "StatusBar.h"
#include "HM_Log_Main.h"
#include "ProgramFixture.h"
#include "Scale.h"

namespace {

// The windows of a given version text in an empty temporary current directory, or in one with
// an empty profile folder.
class Startup : public testsupport::ProgramWindows {
public:
    // The lambda captures the flag by value, so it still holds when ProgramWindows later calls it
    // with the temporary directory. The "Profile" folder is made only when the flag is true.
    explicit Startup(const QString &versionText, bool withProfileDir = false)
        : ProgramWindows(versionText, [withProfileDir](const QDir &dir) {
              if (withProfileDir)
                  dir.mkdir(QStringLiteral("Profile"));
          })
    {
    }
};

// Every menu item of the main window by name; a submenu by its own item.
std::set<std::string> Names(bool (*pred)(const QAction *))
{
    // A std::set keeps the names sorted and merges duplicates, so comparing with an expected set
    // does not depend on the order in which the actions are found.
    std::set<std::string> names;
    // findChildren searches recursively, so actions owned by submenus are found as well as the
    // submenus' own items. Only objects named "Item..." count, which leaves out actions without
    // such a name.
    for (QAction *item : Frm_HM_Log->findChildren<QAction *>()) {
        if (item->objectName().startsWith(QLatin1String("Item")) && pred(item))
            names.insert(item->objectName().toStdString());
    }
    return names;
}

// Reports which of five fixed panel controls are hidden. isHidden reads each widget's own hidden
// flag, so a control counts only if it was hidden itself, not just because an ancestor is hidden.
std::set<std::string> HiddenControls()
{
    std::set<std::string> names;
    // The result of findChild is used directly, so each of these five names must exist as a widget
    // under the main window.
    for (const char *name : {"Btn_Other", "Lbl_Addr", "SpEdit_Addr", "Lbl_PrimAddr", "SpEdit_PrimAddr"}) {
        if (Frm_HM_Log->findChild<QWidget *>(name)->isHidden())
            names.insert(name);
    }
    return names;
}

// One row per version text: the expected EditionCode and caption, plus three sets. These are the
// menu items hidden, the menu items shown but disabled, and the hidden panel controls.
struct EditionCase {
    const char *version;
    int edition;
    const char *caption;
    std::set<std::string> hiddenItems;
    std::set<std::string> disabledItems;
    std::set<std::string> hiddenControls;
};

// Hidden items shared by editions 1 and 5. Edition 3 uses the same set without ItemPoverka.
const std::set<std::string> kRestrictedHidden = {"ItemPoverka", "ItemDevSeach", "ItemSensor", "ItemRFLog",
                                                 "ItemSep5", "ItemRemoteInt", "ItemTechRead", "ItemCrack",
                                                 "ItemFlow"};
// Disabled items shared by editions 1 and 5. Edition 3 adds ItemPoverka, which it shows but
// disables.
const std::set<std::string> kRestrictedDisabled = {"ItemDevice", "ItemInterface", "ItemIntTrans", "ItemIntCfg",
                                                   "ItemDebug", "ItemIntSearch", "ItemSetParam"};
// Holds the same five names that HiddenControls checks, so a row using this set expects all of
// them hidden.
const std::set<std::string> kRestrictedControls = {"Btn_Other", "Lbl_Addr", "SpEdit_Addr", "Lbl_PrimAddr",
                                                   "SpEdit_PrimAddr"};
// Takes the set by value and returns the changed copy, so the shared constants stay as they are.
// Without(kRestrictedHidden, "ItemPoverka") gives the other eight names.
std::set<std::string> Without(std::set<std::string> names, const std::string &name)
{
    names.erase(name);
    return names;
}

// With(kRestrictedDisabled, "ItemPoverka") returns a copy with eight names, and the constant keeps
// seven.
std::set<std::string> With(std::set<std::string> names, const std::string &name)
{
    names.insert(name);
    return names;
}

// Caption shared by the rows for editions 0, 5 and 6.
const char *const kMakerCaption = "Теплосчетчик \"Велтар\" - \"ЦРН\"";

class EditionStartup : public testing::TestWithParam<EditionCase> {};

TEST_P(EditionStartup, CaptionMenusPanelsAndIdentificationLines)
{
    const EditionCase &c = GetParam();
    // Each parameter gets its own fresh set of windows, which lives until the end of the test.
    Startup startup(QString::fromLatin1(c.version));

    // In the table, the last digit of "9.21.05N" gives edition N. Version texts without such a
    // digit fall back to edition 4.
    EXPECT_EQ(Frm_HM_Log->EditionCode, c.edition);
    EXPECT_EQ(Frm_HM_Log->windowTitle().toStdString(), c.caption);
    // Panel 2 holds the version: "Версия " followed by the exact version text of the row.
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelCount(), 3);
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(2).toStdString(), std::string("Версия ") + c.version);

    // The captureless lambdas convert to the plain function pointer that Names takes.
    EXPECT_EQ(Names([](const QAction *a) { return !a->isVisible(); }), c.hiddenItems);
    // A hidden item is disabled as well; the disabled ones that matter are those on show.
    EXPECT_EQ(Names([](const QAction *a) { return a->isVisible() && !a->isEnabled(); }), c.disabledItems);
    EXPECT_EQ(HiddenControls(), c.hiddenControls);
    // These four widget states are the same for every row, whatever the edition.
    EXPECT_FALSE(Frm_HM_Log->SpEdit_Addr->isEnabled());
    EXPECT_TRUE(Frm_HM_Log->SpEdit_PrimAddr->isEnabled());
    EXPECT_TRUE(Frm_HM_Log->Lbl_WP->isHidden());
    EXPECT_TRUE(Frm_HM_Log->Lbl_FIO->isHidden());

    // At start-up no meter has been read, so the type line shows its not-connected text and the
    // four lines below it are empty.
    EXPECT_EQ(Frm_HM_Log->Lbl_DevType->text().toStdString(), "Теплосчетчик не подключен.");
    for (QLabel *line : {Frm_HM_Log->Lbl_DevType1, Frm_HM_Log->Lbl_DevType2, Frm_HM_Log->Lbl_DevType3,
                         Frm_HM_Log->Lbl_DevType4})
        EXPECT_TRUE(line->text().isEmpty()) << line->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    AllEditions, EditionStartup,
    testing::Values(
        EditionCase{"9.21.050", 0, kMakerCaption, {}, {}, {}},
        EditionCase{"9.21.051", 1, "KORVEN v.9.21.051", kRestrictedHidden, kRestrictedDisabled, kRestrictedControls},
        EditionCase{"9.21.052", 2, "KORVEN v.9.21.052",
                    {"ItemDevSeach", "ItemSep5", "ItemCrack", "ItemFlow", "ItemRFLog"}, {}, {"Lbl_Addr"}},
        EditionCase{"9.21.053", 3, "KORVEN v.9.21.053", Without(kRestrictedHidden, "ItemPoverka"),
                    With(kRestrictedDisabled, "ItemPoverka"), kRestrictedControls},
        EditionCase{"9.21.054", 4, "Теплосчетчик \"Велтар\"", {}, {}, {}},
        EditionCase{"9.21.055", 5, kMakerCaption, kRestrictedHidden, kRestrictedDisabled, kRestrictedControls},
        EditionCase{"9.21.056", 6, kMakerCaption, {"ItemDevSeach", "ItemRemoteInt"}, {}, {}},
        // A version text without an edition digit switches nothing.
        EditionCase{"9.21", 4, "Теплосчетчик \"Велтар\"", {}, {}, {}},
        EditionCase{"9.21.05x", 4, "Теплосчетчик \"Велтар\"", {}, {}, {}}),
    [](const testing::TestParamInfo<EditionCase> &info) {
        // Rows 7 ("9.21") and 8 ("9.21.05x") both have edition 4, so the index keeps test names
        // unique. Row 8, for example, is named "Version8Edition4".
        return "Version" + std::to_string(info.index) + "Edition" + std::to_string(info.param.edition);
    });

TEST(Startup, BuildVersionGivesTheBrandUserEditionAndIdleState)
{
    // VersionTextForStart is the build's own version text. The expectations below tie it to
    // "9.21.051", which the table maps to edition 1.
    Startup startup(TFrm_HM_Log::VersionTextForStart);
    EXPECT_EQ(Frm_HM_Log->VersionText.toStdString(), "9.21.051");
    EXPECT_EQ(Frm_HM_Log->BuildDateText.toStdString(), "10.07.2024");
    EXPECT_EQ(Frm_HM_Log->EditionCode, EditionBrandUser);
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(2).toStdString(), "Версия 9.21.051");
    // The main window's device and reference fields hold these values before any meter has been
    // read.
    EXPECT_EQ(Frm_HM_Log->FwVersion, 0x901);
    EXPECT_EQ(Frm_HM_Log->ModCode, 0);
    EXPECT_EQ(Frm_HM_Log->DeviceFamily, 0);
    EXPECT_EQ(Frm_HM_Log->RequestKind, 0);
    EXPECT_DOUBLE_EQ(Frm_HM_Log->RefRes1, 1200.0);
    EXPECT_DOUBLE_EQ(Frm_HM_Log->RefRes2, 1200.0);
    EXPECT_DOUBLE_EQ(Frm_HM_Log->RefTemp1, 51.53);
    EXPECT_DOUBLE_EQ(Frm_HM_Log->RefTemp2, 51.53);
    // No exchange runs at start-up: all three timers are off. The ADC test timer already has its
    // 1000 ms interval set.
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
    EXPECT_FALSE(Frm_HM_Log->Timer_ADC_Test->Enabled());
    EXPECT_EQ(Frm_HM_Log->Timer_ADC_Test->Interval(), 1000);
}

TEST(Startup, StatusPanelsStandSideBySideAtTheirWidths)
{
    Startup startup(TFrm_HM_Log::VersionTextForStart);
    // The window must be shown and exposed before the panel geometry reflects a real layout.
    Frm_HM_Log->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm_HM_Log));
    tk::StatusBar *bar = Frm_HM_Log->StatusBar;
    // tk::Scaled converts the program's design widths (610 and 70) to the current scale, so the
    // test holds at any scale.
    EXPECT_EQ(bar->Panel(0)->width(), tk::Scaled(610));
    EXPECT_EQ(bar->Panel(1)->width(), tk::Scaled(70));
    // The version panel is at least 80 wide (scaled), and wider when its text needs it.
    QLabel *version = bar->Panel(2);
    EXPECT_GE(version->width(), tk::Scaled(80));
    // The version panel's inner width must fit the full advance of its text, so no part of the
    // version is clipped.
    EXPECT_GE(version->contentsRect().width(), version->fontMetrics().horizontalAdvance(version->text()));
    // For i = 0 and 1, each panel must end no further right than the next one starts, so no two
    // panels overlap.
    for (int i = 0; i < 2; ++i)
        EXPECT_LE(bar->Panel(i)->geometry().right(), bar->Panel(i + 1)->geometry().left()) << "panel " << i;
    EXPECT_LE(version->geometry().right(), bar->contentsRect().right());

    // A long result text stays in its panel and moves no other.
    const QRect before = version->geometry();
    // Two hundred 'W' characters are far wider than 610 scaled pixels. The long port path does the
    // same for the 70-wide panel.
    bar->SetPanelText(0, QString(200, QLatin1Char('W')));
    bar->SetPanelText(1, QStringLiteral("/dev/serial/by-id/usb-adapter-port0"));
    // Lets any layout that the text changes queued run before the geometry is measured.
    QApplication::processEvents();
    EXPECT_EQ(bar->Panel(0)->width(), tk::Scaled(610));
    EXPECT_EQ(bar->Panel(1)->width(), tk::Scaled(70));
    EXPECT_EQ(version->geometry(), before);
}

TEST(Startup, MenuTreeHasEveryItemInItsOrder)
{
    // Edition 4 hides nothing. The actions() lists used below include hidden actions too, so the
    // order check covers every item.
    Startup startup(QStringLiteral("9.21.054"));
    const struct {
        QMenu *menu;
        std::vector<std::string> items;
    } menus[] = {
        {Frm_HM_Log->ItemFile, {"ItemIrDA", "ItemSoftCfg", "ItemDevSeach", "ItemSep1", "ItemQuit"}},
        {Frm_HM_Log->ItemDevice,
         {"ItemHMcfg", "ItemRTC", "ItemSensor", "ItemSep2", "ItemLog", "ItemAlarmLog", "ItemRFLog", "ItemSep3",
          "ItemPswChange"}},
        {Frm_HM_Log->ItemInterface, {"ItemIntTrans", "ItemIntCfg", "ItemSep5", "ItemRemoteInt", "ItemTechRead"}},
        {Frm_HM_Log->ItemDebug, {"ItemIntSearch", "ItemSetParam", "ItemSet"}},
        {Frm_HM_Log->ItemPoverka, {"ItemPovTemp", "ItemPovFlow", "ItemPlsChk", "ItemFlow"}},
        {Frm_HM_Log->ItemCrack, {"ItemAdapter", "ItemEFuse"}},
        {Frm_HM_Log->ItemAbout, {"ItemHelp", "ItemAbout1"}},
    };
    // Each submenu sits in the bar through its menu action, whose object name the test expects to
    // equal the menu's name.
    std::vector<std::string> bar;
    for (QAction *item : Frm_HM_Log->MainMenu->actions())
        bar.push_back(item->objectName().toStdString());
    EXPECT_EQ(bar, (std::vector<std::string>{"ItemFile", "ItemDevice", "ItemInterface", "ItemDebug", "ItemPoverka",
                                             "ItemCrack", "ItemAbout"}));
    for (const auto &m : menus) {
        std::vector<std::string> items;
        for (QAction *item : m.menu->actions())
            items.push_back(item->objectName().toStdString());
        EXPECT_EQ(items, m.items) << m.menu->objectName().toStdString();
    }
    // Separators are named actions in the menus, which is why they appear in the item lists above.
    for (const char *sep : {"ItemSep1", "ItemSep2", "ItemSep3", "ItemSep5"})
        EXPECT_TRUE(Frm_HM_Log->findChild<QAction *>(sep)->isSeparator()) << sep;
    EXPECT_EQ(Frm_HM_Log->ItemFlow->text().toStdString(), "ItemFlow");
    EXPECT_EQ(Frm_HM_Log->ItemPlsChk->text().toStdString(), "Проверка импульсных входов и интерфейсов");
    EXPECT_EQ(Frm_HM_Log->ItemIntSearch->text().toStdString(), "Поиск M-Bus и Modbus устройств");
}

TEST(Startup, ActivationPutsTheFocusOnTheReadButton)
{
    Startup startup(TFrm_HM_Log::VersionTextForStart);
    // Focus is first put on another control, so finding it on Btn_ReadDevType afterwards shows
    // that activation moved it there.
    Frm_HM_Log->SpEdit_PrimAddr->setFocus();
    Frm_HM_Log->show();
    Frm_HM_Log->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frm_HM_Log));
    // qWaitFor polls while it processes events, for up to 5000 ms, because the focus change can
    // arrive after the window becomes active.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == Frm_HM_Log->Btn_ReadDevType; }, 5000));
}

// The windows exist once each, in the program's order, and go away again on shut-down.
TEST(Startup, WindowsAreCreatedOnceInTheirOrder)
{
    {
        // The inner block ends the windows' lifetime before the checks after it, which test
        // shut-down.
        Startup startup(TFrm_HM_Log::VersionTextForStart);
        const QList<QWidget *> forms = FormsInOrder();
        // The 31 class names in creation order; the main window comes first.
        const char *const order[] = {
            "TFrm_HM_Log", "TFrm_RTC", "TFrm_ExtInt", "TFrm_BroadSet", "TFrm_IrDA_Cfg", "TFrm_CalendarLog",
            "TFrm_AlarmLog", "TFrm_Password", "TFrm_PswChange", "TFrm_Other", "TFrm_About", "TFrm_TechWin",
            "TFrm_EI_Cfg", "TFrm_HM_Cfg", "TFrm_SnsCfg", "TFrm_Remote", "TFrm_NBFi_Cfg", "TFrm_IR_Adapter",
            "TFrm_eFuse_Blw", "TFrm_ModBus_Cfg", "TFrm_HelpFile", "TFrm_Flow", "TFrm_InterfSel",
            "TFrm_TempVerific", "TFrm_LoRaWAN_Cfg", "TFrm_DevSrch", "TFrm_SoftCfg", "TFrm_LocalSet",
            "TFrm_FlowVerific", "TFrm_PlsChk", "TFrm_RFPktLog"};
        std::vector<std::string> created;
        std::set<QWidget *> distinct;
        // The pointer set has as many entries as the list only if no window appears twice.
        for (QWidget *form : forms) {
            created.push_back(form->metaObject()->className());
            distinct.insert(form);
        }
        EXPECT_EQ(created, std::vector<std::string>(std::begin(order), std::end(order)));
        EXPECT_EQ(distinct.size(), forms.size());
        // first() on an empty list is undefined, so an empty list stops the test here.
        ASSERT_FALSE(forms.isEmpty());
        EXPECT_EQ(forms.first(), Frm_HM_Log);

        // The list compared after this call must still be the same 31 windows, in the same order.
        CreateForms();   // a second call makes nothing new
        EXPECT_EQ(FormsInOrder(), forms);
    }
    // Shut-down resets the main window's global pointer to null and empties the window list.
    EXPECT_EQ(Frm_HM_Log, nullptr);
    EXPECT_TRUE(FormsInOrder().isEmpty());
}

// The serial component exists from start-up on, closed, and is closed with its handlers unbound
// before any window goes away.
TEST(Shutdown, PortIsClosedBeforeAnyWindowIsDestroyed)
{
    int master = -1, slave = -1;
    char name[256] = {};
    // openpty gives a pseudo-terminal pair. The serial component opens the slave by its name as if
    // it were a real port.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);

    // Holding the windows in a unique_ptr lets reset() tear them down at a chosen point, while
    // port and the callback record are still in scope.
    auto startup = std::make_unique<Startup>(TFrm_HM_Log::VersionTextForStart);
    TveskSerial *port = Frm_HM_Log->SerialPort;
    ASSERT_NE(port, nullptr);
    // The main window is the port's parent, so Qt ownership ties the port's lifetime to that
    // window.
    EXPECT_EQ(port->parent(), Frm_HM_Log);
    EXPECT_FALSE(port->Connected());
    // The receive handler is already bound at start-up, before any port is opened.
    EXPECT_TRUE(static_cast<bool>(port->OnRxChar));

    port->SetPort(QString::fromLocal8Bit(name));
    port->Open();
    ASSERT_TRUE(port->Connected());

    // The defaults are the opposite of each expectation. If the close callback never runs, all
    // three checks below fail.
    struct AtClose {
        bool closed = false;
        qsizetype windows = 0;
        bool connected = true;
    };
    // The callback holds its own reference through the shared_ptr, so the record stays valid
    // whatever the port does with the callback.
    auto seen = std::make_shared<AtClose>();
    port->OnAfterClose = [seen](QObject *Sender) {
        seen->closed = true;
        seen->windows = FormsInOrder().size();
        // The callback treats Sender as the port, so the check depends on the port passing itself.
        seen->connected = static_cast<TveskSerial *>(Sender)->Connected();
    };
    // If the callback counts as many windows as exist now, the port was closed before any window
    // was destroyed.
    const qsizetype windows = FormsInOrder().size();
    startup.reset();

    EXPECT_TRUE(seen->closed);
    EXPECT_EQ(seen->windows, windows);
    EXPECT_FALSE(seen->connected);
    ::close(master);
    ::close(slave);
}

// Start-up reads both files before the serial component exists, closing writes the session back.
TEST(Shutdown, SessionReadAtStartIsWrittenBackOnClose)
{
    // The profile folder must exist because the session file is written into it.
    Startup startup(TFrm_HM_Log::VersionTextForStart, /*withProfileDir=*/true);
    // The windows of this run have started with the defaults; the next run reads what this one saves.
    EXPECT_EQ(Frm_HM_Log->CommProtType.toStdString(), "pVYR");
    EXPECT_EQ(Frm_HM_Log->MBusSendTO, 300);
    const QString session = startup.Dir().filePath(QStringLiteral("Profile/session.save"));
    // The file is absent before close, so anything read afterwards was written by this run.
    ASSERT_FALSE(QFile::exists(session));

    Frm_HM_Log->CommPortNum = QStringLiteral("ttyS3");
    Frm_HM_Log->CommProtType = QStringLiteral("mbus");
    Frm_HM_Log->RtcShiftVal = 5;
    // The window is shown and then closed through close(), which is the path that writes the
    // session file.
    Frm_HM_Log->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm_HM_Log));
    Frm_HM_Log->close();

    QFile file(session);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The session is an INI-style text with CRLF line ends. The [CommPort] section comes first,
    // with the port and the protocol.
    EXPECT_TRUE(text.startsWith("[CommPort]\r\nPortNum = ttyS3\r\nProtType = mbus\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\nShiftVal = 5\r\n")) << text.toStdString();

    // Another start in the same folder takes the saved values.
    DestroyForms();
    // CreateForms runs in the same current directory, so the new windows read the file this run
    // saved.
    CreateForms();
    EXPECT_EQ(Frm_HM_Log->CommPortNum.toStdString(), "ttyS3");
    EXPECT_EQ(Frm_HM_Log->CommProtType.toStdString(), "mbus");
    EXPECT_EQ(Frm_HM_Log->RtcShiftVal, 5);
}

// No caption of the main window is cut off; the picture is kept for a look by eye.
TEST(Screenshot, NoTextOfTheMainWindowIsClipped)
{
    // Edition 0 shows every control. Edition 1 hides the restricted ones, which changes the panel
    // layout.
    for (const char *version : {"9.21.050", "9.21.051"}) {
        Startup startup(QString::fromLatin1(version));
        Frm_HM_Log->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm_HM_Log));
        // A sample text in the first identification line, so its width is checked as well.
        Frm_HM_Log->Lbl_DevType1->setText(QStringLiteral("Версия ПО: 9.03.0C.1E"));

        // The picture is saved next to the test executable, one file per version, for a check by
        // eye.
        const QString png = QCoreApplication::applicationDirPath()
                            + QStringLiteral("/main_window_%1.png").arg(QLatin1String(version));
        ASSERT_TRUE(Frm_HM_Log->grab().save(png));

        for (QLabel *label : Frm_HM_Log->findChildren<QLabel *>()) {
            // isVisibleTo judges visibility relative to the main window, even if the window itself
            // is not visible. Hidden labels and empty ones are skipped.
            if (!label->isVisibleTo(Frm_HM_Log) || label->text().isEmpty())
                continue;
            // contentsRect leaves out frame and margins, so the text must fit the area it is
            // actually drawn in.
            const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
            EXPECT_LE(needed, label->contentsRect().width())
                << version << " " << label->objectName().toStdString() << " \"" << label->text().toStdString()
                << "\"";
        }
        for (QAbstractButton *button : Frm_HM_Log->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(Frm_HM_Log))
                continue;
            // A button narrower than its size hint would cut off its caption or icon.
            EXPECT_GE(button->width(), button->sizeHint().width())
                << version << " " << button->objectName().toStdString();
        }
        // Every group box is checked, including hidden ones, against the width of its title.
        for (QGroupBox *box : Frm_HM_Log->findChildren<QGroupBox *>())
            EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(box->title()))
                << box->objectName().toStdString();
    }
}

} // namespace
