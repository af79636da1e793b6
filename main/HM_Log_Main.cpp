/*
 * Sets up the main window in two stages. The constructor builds the widgets, the status panels,
 * three timers of 1000 each and a fixed size, then binds buttons, spin boxes, timers and menu
 * items to their handlers. FormCreate runs later, with the creation handlers. It takes the edition
 * from the version text and sets default values. It then hides or disables parts by edition,
 * titles and centres the window, loads settings and the last session, and makes the serial port
 * object. FormClose saves the session.
 */
#include "HM_Log_Main.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <initializer_list>

#include "Bind.h"

TFrm_HM_Log *Frm_HM_Log = nullptr;

QString TFrm_HM_Log::VersionTextForStart = QStringLiteral(VELTAR_VERSION_TEXT);
QString TFrm_HM_Log::BuildDateTextForStart = QStringLiteral(VELTAR_BUILD_DATE_TEXT);

TFrm_HM_Log::TFrm_HM_Log(QWidget *parent)
    : tk::TMainForm(parent)
{
    // Comes first: every later line uses widgets it creates.
    setupUi(this);

    // Separators are named items so that the edition switches can hide them.
    for (QAction *sep : {ItemSep1, ItemSep2, ItemSep3, ItemSep5})
        sep->setSeparator(true);
    // A submenu is reached by its item name like any other menu item.
    for (QMenu *menu : {ItemFile, ItemDevice, ItemInterface, ItemDebug, ItemPoverka, ItemCrack, ItemAbout})
        menu->menuAction()->setObjectName(menu->objectName());

    // Panel 0 holds exchange results and panel 2 the version text FormCreate writes.
    StatusBar->SetPanels({610, 70, 80});
    // The version panel is never narrower than its text: the panel widths are given for a smaller font.
    StatusBar->Panel(2)->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);

    ExTimer = new tk::TTimer(this, 1000, false);
    ExTOTimer = new tk::TTimer(this, 1000, false);
    Timer_ADC_Test = new tk::TTimer(this, 1000, false);

    // Single border, not resizable; system menu and minimise only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // With a fixed size constraint the window follows its layout. The adjustSize in FormCreate
    // then reflects what the edition hid.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    InitControls();

    tk::Bind(Btn_ReadDevType, &QPushButton::clicked, this, &TFrm_HM_Log::Btn_ReadDevTypeClick);
    tk::Bind(Btn_Other, &QPushButton::clicked, this, &TFrm_HM_Log::Btn_OtherClick);
    tk::Bind(SpEdit_Addr, &QSpinBox::valueChanged, this, &TFrm_HM_Log::SpEdit_AddrChange);
    tk::Bind(SpEdit_PrimAddr, &QSpinBox::valueChanged, this, &TFrm_HM_Log::SpEdit_PrimAddrChange);

    tk::Bind(ExTimer, &tk::TTimer::Timer, this, &TFrm_HM_Log::ExTimerTimer);
    tk::Bind(ExTOTimer, &tk::TTimer::Timer, this, &TFrm_HM_Log::ExTOTimerTimer);
    tk::Bind(Timer_ADC_Test, &tk::TTimer::Timer, this, &TFrm_HM_Log::Timer_ADC_TestTimer);

    // One table binds every menu item in the loop below; a new item needs an entry here.
    const struct {
        QAction *item;
        void (TFrm_HM_Log::*handler)();
    } menuHandlers[] = {
        {ItemIrDA, &TFrm_HM_Log::ItemIrDAClick},
        {ItemSoftCfg, &TFrm_HM_Log::ItemSoftCfgClick},
        {ItemDevSeach, &TFrm_HM_Log::ItemDevSeachClick},
        {ItemQuit, &TFrm_HM_Log::ItemQuitClick},
        {ItemHMcfg, &TFrm_HM_Log::ItemHMcfgClick},
        {ItemRTC, &TFrm_HM_Log::ItemRTCClick},
        {ItemSensor, &TFrm_HM_Log::ItemSensorClick},
        {ItemLog, &TFrm_HM_Log::ItemLogClick},
        {ItemAlarmLog, &TFrm_HM_Log::ItemAlarmLogClick},
        {ItemRFLog, &TFrm_HM_Log::ItemRFLogClick},
        {ItemPswChange, &TFrm_HM_Log::ItemPswChangeClick},
        {ItemIntTrans, &TFrm_HM_Log::ItemIntTransClick},
        {ItemIntCfg, &TFrm_HM_Log::ItemIntCfgClick},
        {ItemRemoteInt, &TFrm_HM_Log::ItemRemoteIntClick},
        {ItemTechRead, &TFrm_HM_Log::ItemTechReadClick},
        {ItemIntSearch, &TFrm_HM_Log::ItemIntSearchClick},
        {ItemSetParam, &TFrm_HM_Log::ItemSetParamClick},
        {ItemSet, &TFrm_HM_Log::ItemSetClick},
        {ItemPovTemp, &TFrm_HM_Log::ItemPovTempClick},
        {ItemPovFlow, &TFrm_HM_Log::ItemPovFlowClick},
        {ItemPlsChk, &TFrm_HM_Log::ItemPlsChkClick},
        {ItemFlow, &TFrm_HM_Log::ItemFlowClick},
        {ItemAdapter, &TFrm_HM_Log::ItemAdapterClick},
        {ItemEFuse, &TFrm_HM_Log::ItemEFuseClick},
        {ItemHelp, &TFrm_HM_Log::ItemHelpClick},
        {ItemAbout1, &TFrm_HM_Log::ItemAbout1Click},
    };
    for (const auto &entry : menuHandlers)
        tk::Bind(entry.item, &QAction::triggered, this, entry.handler);

}

TFrm_HM_Log::~TFrm_HM_Log() = default;

void TFrm_HM_Log::FormCreate()
{
    VersionText = VersionTextForStart;
    BuildDateText = BuildDateTextForStart;

    // The edition is the eighth character of the version text. A text without a digit
    // there takes the edition that no switch tests, so the layout stays as it is.
    const QChar editionChar = VersionText.size() >= 8 ? VersionText.at(7) : QChar();
    // A version text whose eighth character is '2' gives EditionCode 2, EditionBrandService. A
    // seven-character text gives 4.
    EditionCode = editionChar.isDigit() ? editionChar.digitValue() : 4;

    // Eight characters reach up to the edition digit.
    StatusBar->SetPanelText(2, QStringLiteral("Версия ") + VersionText.left(8));

    FwVersion = 0x901;
    ModCode = 0;

    RefRes1 = RefRes2 = 1200.0;
    RefTemp1 = RefTemp2 = 51.53;
    Lbl_WP->setVisible(false);
    Lbl_FIO->setVisible(false);

    // The window starts with no request in progress.
    RequestKind = ReqIdle;
    Lbl_DevType1->setText(QString());
    Lbl_DevType2->setText(QString());
    Lbl_DevType3->setText(QString());
    Lbl_DevType4->setText(QString());

    // Runs before adjustSize, so the centring below uses the size left after hiding.
    ApplyEditionSwitches();

    // Editions 0, 5 and 6 get the fixed title and 1, 2 and 3 the title with the version. Any other
    // code keeps the form's own title.
    switch (EditionCode) {
    case EditionFactory: case EditionMakerUser: case EditionMakerService:
        setWindowTitle(QStringLiteral("Теплосчетчик \"Велтар\" - \"ЦРН\""));
        break;
    case EditionBrandUser: case EditionBrandService: case EditionBrandVerification:
        setWindowTitle(QStringLiteral("KORVEN v.") + VersionText);
        break;
    default:
        break;
    }

    // Centred on the screen at the size the edition leaves it.
    adjustSize();
    // Without a primary screen the window keeps its position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Defaults first, then the last session's values over them.
    SetDefaultParam();
    SetLastSessionParam();

    // No port is opened here; the interface settings and the port search open it.
    SerialPort = new TveskSerial(this);
    SerialPort->OnRxChar = [this](QObject *Sender) { tk::Guarded([&] { OnReceiveChars(Sender); }); };
}

void TFrm_HM_Log::ApplyEditionSwitches()
{
    // Editions 1, 3 and 5 lose the device, interface, debug and verification menus and the bus
    // address controls.
    if (EditionCode == EditionBrandUser || EditionCode == EditionBrandVerification
        || EditionCode == EditionMakerUser) {
        for (QMenu *menu : {ItemDevice, ItemInterface, ItemDebug, ItemPoverka})
            menu->setEnabled(false);
        for (QAction *item : {ItemIntTrans, ItemIntCfg, ItemIntSearch, ItemSetParam})
            item->setEnabled(false);

        for (QMenu *menu : {ItemPoverka, ItemCrack})
            menu->menuAction()->setVisible(false);
        for (QAction *item : {ItemDevSeach, ItemSensor, ItemRFLog, ItemSep5, ItemRemoteInt, ItemTechRead, ItemFlow})
            item->setVisible(false);
        for (QWidget *control : std::initializer_list<QWidget *>{Btn_Other, Lbl_Addr, SpEdit_Addr, Lbl_PrimAddr,
                                                                  SpEdit_PrimAddr})
            control->setVisible(false);

        // Edition 3 gets the verification menu back in view; the loop above leaves it disabled.
        if (EditionCode == EditionBrandVerification)
            ItemPoverka->menuAction()->setVisible(true);
    }
    // Edition 6 hides only device search and remote access.
    if (EditionCode == EditionMakerService) {
        ItemDevSeach->setVisible(false);
        ItemRemoteInt->setVisible(false);
    }
    // Edition 2 hides search, flow, radio log and the crack menu, and the address label.
    if (EditionCode == EditionBrandService) {
        for (QAction *item : {ItemDevSeach, ItemSep5, ItemFlow, ItemRFLog})
            item->setVisible(false);
        ItemCrack->menuAction()->setVisible(false);
        Lbl_Addr->setVisible(false);
    }
    // Outside every branch, so the address box is disabled in each edition.
    SpEdit_Addr->setEnabled(false);
}

void TFrm_HM_Log::FormActivate()
{
    // Each activation puts focus on the read button.
    Btn_ReadDevType->setFocus();
}

void TFrm_HM_Log::FormClose()
{
    // The session file is written on each close of the main window.
    SaveLastSession();
}
