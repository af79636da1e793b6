// The NB-Fi and LoRaWAN windows without a line: their start-up states, what their decoders put
// into the controls, the interval labels, the defaults, the list file's items, and the refusal
// outside the proprietary protocol.
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "Application.h"
#include "Controls.h"
#include "PvyrFrame.h"
#include "TestWindows.h"

using namespace testwin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts an answer into the frame buffer as the receive handler leaves it, and calls the decoder.
template <class Window>
void Deliver(Window *window, void (Window::*decoder)(), std::uint8_t code, const Bytes &data)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->FrameStart = 0;
    // BuildFrame writes a whole answer frame into FrameBuf and returns its size, which becomes
    // RxCount, so the decoder sees one complete answer starting at FrameStart 0.
    m->RxCount = int(pvyr::BuildFrame(m->FrameBuf, 0, code, data));
    (window->*decoder)();
}

// Answers the list file's open dialog with path (an empty path cancels it).
struct FileAnswer {
    explicit FileAnswer(const QString &path)
    {
        // The hook captures this, so the FileAnswer must live while the dialog can open; its
        // destructor removes the hook.
        tk::SetFileDialogHook([this, path](const tk::FileDialogRequest &r) -> std::optional<tk::FileDialogResult> {
            seen = r;
            if (path.isEmpty())
                return std::nullopt;
            return tk::FileDialogResult{path, 1};
        });
    }
    ~FileAnswer() { tk::SetFileDialogHook(nullptr); }
    // Holds the request of the last dialog the hook answered, for checking its filter, extension
    // and start folder.
    tk::FileDialogRequest seen;
};

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    // The QFile closes on return, which flushes the bytes, so the file is complete when the caller
    // uses the path.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Lower-case first half and upper-case second half, so a test can see whether the key text is
// taken as the file holds it.
const QByteArray Key64 = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

} // namespace

TEST(RadioWindows, NBFiStartUpStatesAndIntervalLabels)
{
    ProgramWindows windows;
    // A comma separator gives the labels their "1,0" form; it is reset at the end of the test.
    tk::SetDecimalSeparator(u',');
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    EXPECT_TRUE(n->ChBox_W5->isChecked());
    EXPECT_FALSE(n->ChBox_Daily->isChecked());
    EXPECT_TRUE(n->ChBox_Weekly->isChecked());
    EXPECT_FALSE(n->ChBox_W7->isChecked());
    EXPECT_TRUE(n->ChBox_Q->isChecked());
    // The Q box starts checked but disabled.
    EXPECT_FALSE(n->ChBox_Q->isEnabled());
    EXPECT_TRUE(n->ChBox_Daily->isEnabled());
    EXPECT_EQ(n->CmBox_MdmID->currentText(), "");
    // NoInsert keeps typed identifiers from becoming items of the list.
    EXPECT_EQ(n->CmBox_MdmID->insertPolicy(), QComboBox::NoInsert);

    // The cases show the label's units: 720 minutes gives 12,0 hours and 1440 gives 1,0 days, so
    // values under a day show in hours; the info interval counts seconds, 129600 / 86400 giving
    // 1,5 days.
    const struct {
        QSpinBox *spin;
        QLabel *label;
        int value;
        const char *text;
    } cases[] = {
        {n->SpEdit_NBFi_UsrPktInt, n->Lbl_NBFi_UsrPktInt_Val, 1440, "мин., (дней - 1,0)"},
        {n->SpEdit_NBFi_UsrPktInt, n->Lbl_NBFi_UsrPktInt_Val, 720, "мин., (часов - 12,0)"},
        {n->SpEdit_NBFi_UsrPktInt, n->Lbl_NBFi_UsrPktInt_Val, 2160, "мин., (дней - 1,5)"},
        {n->SpEdit_NBFi_HrbtInt, n->Lbl_NBFi_HrbtInt_Val, 43200, "(дней - 30,0)"},
        {n->SpEdit_NBFi_HrbtInt, n->Lbl_NBFi_HrbtInt_Val, 90, "(часов - 1,5)"},
        {n->SpEdit_NBFi_InfoInt, n->Lbl_NBFi_InfInt_Val, 129600, "(дней - 1,5)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Setting the minimum first makes the second setValue a real change, so the label is
        // updated even when the spin box already held the case's value.
        c.spin->setValue(c.spin->minimum());
        c.spin->setValue(c.value);
        EXPECT_EQ(c.label->text(), QString::fromUtf8(c.text));
    }
    tk::SetDecimalSeparator(QChar());
}

TEST(RadioWindows, DataProtocolAnswerWithBothFormatsEndsOnWater7)
{
    ProgramWindows windows;
    ResetExchange();
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    Deliver(n, &TFrm_NBFi_Cfg::DisplayAL_Msg, 0x94, {0x85, 0x9A, 0x02, 0xD0});
    EXPECT_TRUE(n->ChBox_W7->isChecked());
    EXPECT_FALSE(n->ChBox_W5->isChecked());
    EXPECT_TRUE(n->ChBox_Daily->isChecked());
    EXPECT_FALSE(n->ChBox_Weekly->isChecked());
    EXPECT_TRUE(n->ChBox_Month->isChecked());
    // With W7 the period boxes are all disabled and the value boxes all enabled.
    for (QCheckBox *b : {n->ChBox_Daily, n->ChBox_Weekly, n->ChBox_Month, n->ChBox_Q})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QCheckBox *b : {n->ChBox_V, n->ChBox_M, n->ChBox_Tin, n->ChBox_Tout, n->ChBox_Flags})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(n->ChBox_Q->isChecked());
    EXPECT_TRUE(n->ChBox_V->isChecked());
    EXPECT_TRUE(n->ChBox_Tout->isChecked());
    EXPECT_TRUE(n->ChBox_Tin->isChecked());
    EXPECT_FALSE(n->ChBox_M->isChecked());
    // The answer's last two bytes, 0x02 and 0xD0 read high byte first, give 720.
    EXPECT_EQ(n->SpEdit_NBFi_UsrPktInt->value(), 720);

    // "Water 5" alone: its three boxes open, the value boxes close.
    Deliver(n, &TFrm_NBFi_Cfg::DisplayAL_Msg, 0x94, {0x81, 0x01, 0x05, 0xA0});
    EXPECT_TRUE(n->ChBox_W5->isChecked());
    EXPECT_FALSE(n->ChBox_W7->isChecked());
    EXPECT_TRUE(n->ChBox_Weekly->isEnabled());
    EXPECT_FALSE(n->ChBox_V->isEnabled());
    EXPECT_TRUE(n->ChBox_Q->isChecked());
    // A single read ends there; in a chain the identifiers come next.
    EXPECT_EQ(Frm_HM_Log->RequestKind, 0);
    // In a read chain the decoder moves on: it selects the identifier read next and starts the
    // exchange timer.
    Frm_HM_Log->RequestKind = ReqReadChain;
    Deliver(n, &TFrm_NBFi_Cfg::DisplayAL_Msg, 0x94, {0x81, 0x01, 0x05, 0xA0});
    EXPECT_EQ(Frm_HM_Log->ReadAllSelector, ReadSelNBFiIds);
    EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());
    // Stops the timer the chain started, so it cannot fire into the next test.
    ResetExchange();
}

TEST(RadioWindows, UnknownCodesAndShortAnswersLeaveTheControls)
{
    ProgramWindows windows;
    ResetExchange();
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    n->CmBox_UL_Ch->setCurrentIndex(3);
    n->CmBox_DL_Ch->setCurrentIndex(2);
    n->CmBox_Band->setCurrentIndex(5);
    // The channel and band codes of this answer select nothing, so the three boxes keep their
    // items while the two power values are still taken.
    Deliver(n, &TFrm_NBFi_Cfg::DisplayRF_Msg, 0x98, {0x13, 0x05, 21, 7, 9});
    EXPECT_EQ(n->CmBox_UL_Ch->currentIndex(), 3);
    EXPECT_EQ(n->CmBox_DL_Ch->currentIndex(), 2);
    EXPECT_EQ(n->CmBox_Band->currentIndex(), 5);
    EXPECT_EQ(n->SpEdit_Tx_Pwr->value(), 7);
    EXPECT_EQ(n->SpEdit_RF_Pwr->value(), 9);
    // Codes 0x32, 0x0A and 20 select items 14, 4 and 20.
    Deliver(n, &TFrm_NBFi_Cfg::DisplayRF_Msg, 0x98, {0x32, 0x0A, 20, 3, 4});
    EXPECT_EQ(n->CmBox_UL_Ch->currentIndex(), 14);
    EXPECT_EQ(n->CmBox_DL_Ch->currentIndex(), 4);
    EXPECT_EQ(n->CmBox_Band->currentIndex(), 20);

    n->CmBox_NBFi_Mode->setCurrentIndex(1);
    n->CmBox_NBFi_HdSh->setCurrentIndex(1);
    n->CmBox_NBFi_MAC->setCurrentIndex(2);
    // Mode, handshake and MAC codes 5, 2 and 3 leave their boxes, while the counts and intervals
    // are still taken: 0x05 0xA0 gives 1440 and 0x00 0x01 0x51 0x80 gives 86400.
    Deliver(n, &TFrm_NBFi_Cfg::DisplayNB_Msg, 0x99,
            {5, 2, 3, 4, 16, 100, 0x00, 0x00, 0x05, 0xA0, 0x00, 0x01, 0x51, 0x80});
    EXPECT_EQ(n->CmBox_NBFi_Mode->currentIndex(), 1);
    EXPECT_EQ(n->CmBox_NBFi_HdSh->currentIndex(), 1);
    EXPECT_EQ(n->CmBox_NBFi_MAC->currentIndex(), 2);
    EXPECT_EQ(n->SpEdit_NBFi_RetNum->value(), 4);
    EXPECT_EQ(n->SpEdit_NBFi_PldLen->value(), 16);
    EXPECT_EQ(n->SpEdit_NBFi_HrbtNum->value(), 100);
    EXPECT_EQ(n->SpEdit_NBFi_HrbtInt->value(), 1440);
    EXPECT_EQ(n->SpEdit_NBFi_InfoInt->value(), 86400);

    // Shorter than the group: nothing changes.
    Deliver(n, &TFrm_NBFi_Cfg::DisplayRF_Msg, 0x98, {0x14, 0x00, 0x00, 1});
    EXPECT_EQ(n->CmBox_UL_Ch->currentIndex(), 14);
    EXPECT_EQ(n->SpEdit_Tx_Pwr->value(), 3);
    n->Edit_BrdID->setText("FF0000");
    // The identifier group is 40 bytes, so 39 leaves the board identifier as it was.
    Deliver(n, &TFrm_NBFi_Cfg::DisplayID_Msg, 0x95, Bytes(39, 0x11));
    EXPECT_EQ(n->Edit_BrdID->text(), "FF0000");
    ResetExchange();
}

TEST(RadioWindows, LoRaWANParametersAndTheSendingPeriodByEdition)
{
    ProgramWindows windows;
    ResetExchange();
    TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    // Only byte 9, the sending-period code, differs between the answers built here.
    const auto params = [](std::uint8_t period) {
        return Bytes{0, 1, 1, 0x63, 7, 5, 0, 10, 12, period, 3, 2, 1};
    };
    Deliver(l, &TFrm_LoRaWAN_Cfg::DisplayParam_Msg, 0x92, params(4));
    EXPECT_EQ(l->CmBox_Mode->currentIndex(), 1);
    EXPECT_EQ(l->CmBox_TxPwr->currentIndex(), 7);
    EXPECT_EQ(l->CmBox_DR->currentIndex(), 5);
    EXPECT_EQ(l->CmBox_Confm->currentIndex(), 0);
    EXPECT_EQ(l->SpEdit_JoinReq->value(), 10);
    EXPECT_EQ(l->SpEdit_SendReq->value(), 12);
    EXPECT_EQ(l->CmBox_SendPer->currentIndex(), 1);
    EXPECT_EQ(l->CmBox_SrvMsg->currentIndex(), 3);
    EXPECT_EQ(l->CmBox_TchnMsg->currentIndex(), 2);
    EXPECT_EQ(l->CmBox_PcktFrm->currentIndex(), 1);

    // The period code maps to an item by edition: codes 16 and 18 give item 3 for the brand user,
    // but items 4 and 6 for the factory edition, whose list holds three more periods.
    const struct {
        int edition;
        std::uint8_t code;
        int item;
    } cases[] = {{EditionBrandUser, 2, 1},  {EditionBrandUser, 3, 0},  {EditionBrandUser, 6, 3},
                 {EditionBrandUser, 7, 3},  {EditionBrandUser, 16, 3}, {EditionBrandUser, 18, 3},
                 {EditionFactory, 2, 1},    {EditionFactory, 3, 0},    {EditionFactory, 6, 3},
                 {EditionFactory, 7, 3},    {EditionFactory, 16, 4},   {EditionFactory, 18, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "edition " << c.edition << ", code " << int(c.code));
        Frm_HM_Log->EditionCode = c.edition;
        // The three extra periods are added only while the list is shorter than seven items, so
        // repeated factory cases do not add them again.
        if (c.edition == EditionFactory && l->CmBox_SendPer->count() < 7) {
            for (const char *p : {"10 минут", "5 минут", "3 минуты"})
                tk::AddComboItem(l->CmBox_SendPer, QString::fromUtf8(p));
        }
        // Index 1 before each answer, so a case that left the box would show 1.
        l->CmBox_SendPer->setCurrentIndex(1);
        Deliver(l, &TFrm_LoRaWAN_Cfg::DisplayParam_Msg, 0x92, params(c.code));
        EXPECT_EQ(l->CmBox_SendPer->currentIndex(), c.item);
    }

    // Indexes without an item leave their lists; the chain ends here.
    Frm_HM_Log->RequestKind = ReqReadChain;
    Deliver(l, &TFrm_LoRaWAN_Cfg::DisplayParam_Msg, 0x92, Bytes{0, 2, 1, 0x63, 8, 6, 2, 5, 3, 6, 4, 4, 3});
    EXPECT_EQ(l->CmBox_Mode->currentIndex(), 1);
    EXPECT_EQ(l->CmBox_TxPwr->currentIndex(), 7);
    EXPECT_EQ(l->CmBox_DR->currentIndex(), 5);
    EXPECT_EQ(l->CmBox_Confm->currentIndex(), 0);
    EXPECT_EQ(l->CmBox_SrvMsg->currentIndex(), 3);
    EXPECT_EQ(l->CmBox_PcktFrm->currentIndex(), 1);
    // The parameter read is the last step of the chain, so the exchange returns to idle.
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
    ResetExchange();
}

TEST(RadioWindows, DefaultsOfBothWindows)
{
    ProgramWindows windows;
    TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    // The LoRaWAN defaults are its layout's values.
    const auto loraTexts = [l] {
        return QStringList{l->CmBox_DevEUI->currentText(), l->Edit_AppEUI->text(), l->Edit_Key->text(),
                           l->Edit_DevAddr->text(), QString::number(l->CmBox_Mode->currentIndex()),
                           QString::number(l->CmBox_TxPwr->currentIndex()), QString::number(l->CmBox_DR->currentIndex()),
                           QString::number(l->CmBox_Confm->currentIndex()), QString::number(l->SpEdit_JoinReq->value()),
                           QString::number(l->SpEdit_SendReq->value()), QString::number(l->CmBox_SendPer->currentIndex()),
                           QString::number(l->CmBox_SrvMsg->currentIndex()),
                           QString::number(l->CmBox_TchnMsg->currentIndex()),
                           QString::number(l->CmBox_PcktFrm->currentIndex())};
    };
    // Taken right after the windows are created, so it holds the layout's values.
    const QStringList layout = loraTexts();
    EXPECT_EQ(layout.front(), "0A1B2C3D40000000");
    l->Edit_AppEUI->setText("1");
    l->CmBox_SendPer->setCurrentIndex(0);
    l->SpEdit_JoinReq->setValue(20);
    ShowExchangeStatus("-");
    l->Btn_SetByDefault->click();
    EXPECT_EQ(loraTexts(), layout);
    // Applying the defaults also clears status panel 0.
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "");

    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    // The NB-Fi controls are changed away from their defaults before its button is pressed.
    n->ChBox_W7->setChecked(true);
    n->CmBox_MdmID->setEditText("00ABCD");
    n->Edit_Key->setText("AB");
    n->SpEdit_NBFi_RetNum->setValue(9);
    n->Btn_SetByDefault->click();
    EXPECT_TRUE(n->ChBox_W5->isChecked());
    EXPECT_TRUE(n->ChBox_Daily->isChecked());
    EXPECT_TRUE(n->ChBox_Weekly->isChecked());
    EXPECT_FALSE(n->ChBox_W7->isChecked());
    EXPECT_FALSE(n->ChBox_V->isEnabled());
    EXPECT_EQ(n->CmBox_UL_Ch->currentIndex(), 1);
    EXPECT_EQ(n->CmBox_Band->currentIndex(), 1);
    EXPECT_EQ(n->CmBox_NBFi_MAC->currentIndex(), 1);
    EXPECT_EQ(n->SpEdit_NBFi_RetNum->value(), 1);
    EXPECT_EQ(n->SpEdit_NBFi_InfoInt->value(), 2592000);
    EXPECT_EQ(n->Edit_BrdID->text(), "FF0000");
    EXPECT_EQ(n->CmBox_MdmID->currentText(), "");
    EXPECT_EQ(n->Edit_Key->text(), "");
}

TEST(RadioWindows, ListFileFillsTheIdentifierBox)
{
    ProgramWindows windows;
    ResetExchange();
    QTemporaryDir dir;
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    // The start folder of the open dialog comes from CommonSaveDir, which a successful load then
    // sets to the file's folder.
    Frm_HM_Log->CommonSaveDir = "/start";
    // Three entries: the first with a mark, the second with an upper-case key, the third with a
    // short key and an LF ending.
    const QString path = WriteFile(dir, "batch.tsv",
                                   "00ABCD\t" + Key64 + "\t12345678\r\n11ABCD\t" + Key64.toUpper() + "\r\n22ABCD\tshort\n");
    {
        FileAnswer answer(path);
        n->Btn_FileRead->click();
        EXPECT_EQ(answer.seen.filter, "Все файлы (*.*)|*.*|Файлы лицензии (*.tsv)|*.tsv");
        EXPECT_EQ(answer.seen.defaultExt, ".tsv");
        EXPECT_EQ(answer.seen.initialDir, "/start");
    }
    EXPECT_EQ(ComboItems(n->CmBox_MdmID), (QStringList{"00ABCD * 12345678", "11ABCD", "22ABCD"}));
    // The first item is selected and its key taken into the key field.
    EXPECT_EQ(n->CmBox_MdmID->currentIndex(), 0);
    EXPECT_EQ(n->Edit_Key->text(), QString::fromLatin1(Key64));   // as the file holds it
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "File " + path + " successfuly read");
    EXPECT_EQ(Frm_HM_Log->CommonSaveDir, dir.path());

    // Picking an item takes its key; an item without an entry leaves the key.
    n->CmBox_MdmID->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which only user selection emits, so the signal is
    // sent by hand.
    emit n->CmBox_MdmID->activated(2);
    EXPECT_EQ(n->Edit_Key->text(), "short");
    Frm_HM_Log->RequestKind = ReqReadChain;
    // Forty bytes of 0x3C give the identifier 3C3C3C and a key of 32 repeated 3C; in the chain the
    // radio group is read next.
    Deliver(n, &TFrm_NBFi_Cfg::DisplayID_Msg, 0x95, Bytes(40, 0x3C));
    EXPECT_EQ(ComboItems(n->CmBox_MdmID), (QStringList{"00ABCD * 12345678", "11ABCD", "22ABCD", "3C3C3C"}));
    EXPECT_EQ(n->CmBox_MdmID->currentIndex(), 3);
    EXPECT_EQ(n->Edit_Key->text(), QStringLiteral("3C").repeated(32));
    EXPECT_EQ(Frm_HM_Log->ReadAllSelector, ReadSelNBFiRadio);
    n->Edit_Key->setText("kept");
    // The read identifier has no list entry, so activating it leaves the key field as typed.
    emit n->CmBox_MdmID->activated(3);
    EXPECT_EQ(n->Edit_Key->text(), "kept");

    // A file that cannot be read, or holds too many entries, leaves the list.
    QByteArray many;
    // One entry more than the list can hold.
    for (int i = 0; i <= KeyListCapacity; ++i)
        many += "00ABCD\tK\n";
    for (const QString &bad : {dir.filePath("missing.tsv"), WriteFile(dir, "many.tsv", many)}) {
        FileAnswer answer(bad);
        n->Btn_FileRead->click();
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Файл " + bad + " не прочитан.");
        EXPECT_EQ(n->CmBox_MdmID->count(), 4);
        // A failed load keeps the earlier list's file name.
        EXPECT_EQ(n->Keys.KeyFileName, path);
    }
    // A cancelled dialog changes nothing.
    {
        Frm_HM_Log->CommonSaveDir = "/elsewhere";
        FileAnswer answer{QString()};
        n->Btn_FileRead->click();
        EXPECT_EQ(n->CmBox_MdmID->count(), 4);
        // A cancelled dialog leaves CommonSaveDir at the value set just before.
        EXPECT_EQ(Frm_HM_Log->CommonSaveDir, "/elsewhere");
    }
    // An empty file loads an empty list and leaves the key.
    {
        FileAnswer answer(WriteFile(dir, "empty.tsv", ""));
        n->Btn_FileRead->click();
        EXPECT_EQ(n->CmBox_MdmID->count(), 0);
        EXPECT_EQ(n->Edit_Key->text(), "kept");
    }
    // Without a list the read identifier is the only item; a one-entry list counts as a list.
    Deliver(n, &TFrm_NBFi_Cfg::DisplayID_Msg, 0x95, Bytes(40, 0x3C));
    EXPECT_EQ(ComboItems(n->CmBox_MdmID), QStringList{"3C3C3C"});
    {
        // A single entry without a line ending.
        FileAnswer answer(WriteFile(dir, "one.tsv", "00ABCD\t" + Key64));
        n->Btn_FileRead->click();
    }
    Deliver(n, &TFrm_NBFi_Cfg::DisplayID_Msg, 0x95, Bytes(40, 0x3C));
    // With a list loaded, the read identifier is appended after its entries.
    EXPECT_EQ(ComboItems(n->CmBox_MdmID), (QStringList{"00ABCD", "3C3C3C"}));

    // The LoRaWAN window keeps a list of its own.
    TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    {
        FileAnswer answer(WriteFile(dir, "ids.dui", "0A1B2C3D40000001\t12345678\n0A1B2C3D40000002\n"));
        l->Btn_FileRead->click();
        EXPECT_EQ(answer.seen.filter, "Все файлы (*.*)|*.*|Файлы идентификаторов (*.dui)|*.dui");
        EXPECT_EQ(answer.seen.defaultExt, ".dui");
    }
    EXPECT_EQ(ComboItems(l->CmBox_DevEUI), (QStringList{"0A1B2C3D40000001 * 12345678", "0A1B2C3D40000002"}));
    // Loading the LoRaWAN list leaves the NB-Fi window's file and its single entry.
    EXPECT_EQ(n->Keys.KeyFileName, dir.filePath("one.tsv"));
    EXPECT_EQ(n->Keys.KeyList.size(), 1u);
    ResetExchange();
}

TEST(RadioWindows, OutsideTheMakersProtocolNothingIsSentNorAsked)
{
    ProgramWindows windows;
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    for (const int protocol : {TFrm_IrDA_Cfg::ProtocolMBus, TFrm_IrDA_Cfg::ProtocolModbus}) {
        for (QPushButton *button : {n->Btn_ReadExInt, n->Btn_ReadRF, n->Btn_ReadNBFi, n->Btn_ReadID, n->Btn_WriteExInt,
                                    n->Btn_WriteRF, n->Btn_WriteNBFi, n->Btn_WriteID, l->Btn_ReadID, l->Btn_ReadParam,
                                    l->Btn_WriteID, l->Btn_WriteParam}) {
            SCOPED_TRACE(button->objectName().toStdString());
            // Each button starts from a fresh exchange state in the protocol under test.
            ResetExchange(protocol);
            bool shown = false;
            // If a password prompt does appear, it is cancelled so the test cannot block on it.
            QTimer::singleShot(0, [&shown] {
                shown = Frm_Password->isVisible();
                if (shown)
                    Frm_Password->SetModalResult(tk::mrCancel);
            });
            button->click();
            // Runs the queued check after the click has been handled.
            QApplication::processEvents();
            EXPECT_FALSE(shown);
            EXPECT_EQ(Frm_HM_Log->RequestKind, 0);
            EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
            EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
            // Status panel 0 must show that the command cannot run over the selected interface,
            // while no request, timer or prompt was started.
            EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Выполнении данной команды по выбранному интерфейсу невозможно");
        }
    }
    ResetExchange();
}

TEST(RadioWindows, FailedRewriteSaysSoAndKeepsTheMarkShown)
{
    ProgramWindows windows;
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("lists");
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    {
        FileAnswer answer(WriteFile(dir, "lists/batch.tsv", "00ABC0\t" + Key64 + "\r\n00ABC1\t" + Key64 + "\r\n"));
        n->Btn_FileRead->click();
    }
    n->CmBox_MdmID->setCurrentIndex(1);
    // Prepares the list for a marked write of entry 1 with the text 42, which the expectations
    // below find in the item and in KeyList.
    n->Keys.ExpectWrite(true, "42");
    // Removing the folder after loading makes the rewrite of the list file fail.
    ASSERT_TRUE(QDir(dir.filePath("lists")).removeRecursively());

    std::vector<tk::MessageRequest> boxes;
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        boxes.push_back(r);
        // Every message box is recorded and answered with Cancel.
        return int(tk::mrCancel);
    });
    // Called directly, as if the meter had accepted the identifiers.
    n->IdentifiersAccepted();
    testsupport::WaitUntil([&] { return !boxes.empty(); }, 2000);
    tk::SetMessageHook(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // The failure gives one error box, while the mark is still shown in the item and kept in the
    // list.
    EXPECT_EQ(boxes[0].text, "Файл не сохранен.");
    EXPECT_EQ(boxes[0].type, tk::MsgDlgType::Error);
    EXPECT_EQ(n->CmBox_MdmID->itemText(1), "00ABC1 * 42");
    EXPECT_EQ(n->Keys.KeyList[1].Mark, "42");

    // Only once: the mark was taken.
    n->IdentifiersAccepted();
    // The second call adds no further mark to the item.
    EXPECT_EQ(n->CmBox_MdmID->itemText(1), "00ABC1 * 42");
}
