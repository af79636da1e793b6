// The radio windows against the simulated meter: the read chains the menu starts, each group
// written in a password session and read back, and the list entry marked only when the meter
// took its identifiers.
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

#include "Other.h"
#include "SimLine.h"
#include "TestWindows.h"

using namespace enginetest;
using namespace std::chrono_literals;

namespace {

// The status text WriteBy waits for by default: "Password session successfully closed."
const QString SessionClosed = QStringLiteral("Парольная сессия успешно закрыта.");
// The status text ReadBy waits for: "Exchange successfully completed."
const QString Done = QStringLiteral("Обмен успешно завершен.");
// A 64-digit hex key text used both in the list files and in the identifier write.
const QByteArray Key64 = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";

// Takes byte 3 of each recorded frame, or 0 for a frame shorter than four bytes, so a test can
// compare the sequence of sent commands with a plain vector.
std::vector<std::uint8_t> Commands(const std::vector<sim::SimLine::Record> &records)
{
    std::vector<std::uint8_t> commands;
    for (const auto &r : records)
        commands.push_back(r.bytes.size() > 3 ? r.bytes[3] : 0);
    return commands;
}

// A file that cannot be opened yields a marker text, so a comparison fails with a readable value
// instead of matching empty expected bytes.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class RadioSim : public SimLineTest {
protected:
    RadioSim() : SimLineTest(sim::Protocol::Pvyr) {}

    // The serial "87654321" set here is the mark that the list tests expect to appear in files and
    // items after a write.
    void StartMeter(int edition, sim::MeterState state = {})
    {
        Start(state, TFrm_IrDA_Cfg::ProtocolPVYR);
        Frm_HM_Log->EditionCode = edition;
        Frm_Other->Edit_SN->setText("87654321");
    }

    // Confirms the password prompt with the meter's password and waits for the session's end.
    void WriteBy(QPushButton *button, const QString &end = SessionClosed)
    {
        // Cleared so Requests holds only this write's frames; the callers index the first three of
        // them.
        line.ClearRecords();
        // Resets status panel 0 so the wait below cannot match the end text left by an earlier
        // exchange.
        ShowExchangeStatus("-");
        // 8627 is the password the simulated meter is given by default in these tests; shown
        // reports whether the prompt appeared at all.
        auto shown = testwin::AnswerPassword(tk::mrOk, [] { Frm_Password->Edit_Psw->setText("8627"); });
        button->click();
        EXPECT_TRUE(*shown);
        // An ASSERT failing inside a helper only returns from the helper, so the calling test goes
        // on and its later expectations may fail as a result.
        ASSERT_TRUE(WaitUntil([&] { return Panel0() == end; }, 6000)) << Panel0().toStdString();
    }

    // Unlike WriteBy, the records are kept, so a series of reads accumulates its requests.
    void ReadBy(QPushButton *button)
    {
        ShowExchangeStatus("-");
        button->click();
        ASSERT_TRUE(WaitUntil([] { return Panel0() == Done; }, 3000)) << Panel0().toStdString();
    }

    // Identifies the meter, which unlocks the menu, and opens the module window from the menu;
    // the window closes once its read chain has ended.
    void OpenByMenu(tk::TForm *window, std::size_t reads)
    {
        // Reading the device type first identifies the meter, which is what enables the menu item
        // asserted next.
        ReadBy(Frm_HM_Log->Btn_ReadDevType);
        ASSERT_TRUE(Frm_HM_Log->ItemIntCfg->isEnabled());
        line.ClearRecords();
        ShowExchangeStatus("-");
        // The closer is local to this method, so it can only act while trigger is still running
        // the window; it polls every 10 ms.
        QTimer closer;
        const auto deadline = std::chrono::steady_clock::now() + 8s;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // The chain counts as ended when no request is pending, at least reads requests have
            // gone out and the status shows Done; after 8 seconds the window is closed anyway so a
            // stalled chain cannot hang the test.
            const bool ended = Frm_HM_Log->RequestKind == ReqIdle && line.RequestCount() >= reads && Panel0() == Done;
            if (window->isVisible() && (ended || std::chrono::steady_clock::now() > deadline))
                window->SetModalResult(tk::mrCancel);
        });
        closer.start(10);
        Frm_HM_Log->ItemIntCfg->trigger();
    }

    // A list file of the given entries, loaded into the window by its button.
    QString LoadList(QPushButton *button, const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The hook answers the window's open dialog with the written path; it is removed after the
        // click so later dialogs are not answered by it.
        tk::SetFileDialogHook([path](const tk::FileDialogRequest &) { return tk::FileDialogResult{path, 1}; });
        button->click();
        tk::SetFileDialogHook(nullptr);
        return path;
    }

    // Holds the list files; it and its files go away with the fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(RadioSim, MenuOpensTheNBFiWindowFilledByItsReadChain)
{
    sim::MeterState nbfi;
    nbfi.identity.typeWord = 0x1030;
    StartMeter(EditionFactory, nbfi);
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    // The NB-Fi chain is expected to send four reads, commands 0x14, 0x15, 0x18 and 0x19 in that
    // order, and the controls below to hold the simulated meter's default groups.
    OpenByMenu(n, 4);
    EXPECT_EQ(Commands(line.Requests()), (std::vector<std::uint8_t>{0x14, 0x15, 0x18, 0x19}));
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
    EXPECT_TRUE(n->ChBox_W5->isChecked());
    EXPECT_TRUE(n->ChBox_Daily->isChecked());
    EXPECT_EQ(n->SpEdit_NBFi_UsrPktInt->value(), 1440);
    EXPECT_EQ(n->Edit_BrdID->text(), "FF0000");
    // No list file is loaded, so the identifier read from the meter is the only item of the box.
    EXPECT_EQ(testwin::ComboItems(n->CmBox_MdmID), QStringList{"00ABCD"});
    EXPECT_EQ(n->Edit_Key->text(), "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
    EXPECT_EQ(n->CmBox_UL_Ch->currentText(), "UL_DBPSK_50_PROT_D");
    EXPECT_EQ(n->CmBox_Band->currentIndex(), 1);
    EXPECT_EQ(n->CmBox_NBFi_MAC->currentText(), "MACK_1");
    EXPECT_EQ(n->SpEdit_NBFi_HrbtInt->value(), 43200);
    EXPECT_EQ(n->SpEdit_NBFi_InfoInt->value(), 2592000);
}

TEST_F(RadioSim, MenuOpensTheLoRaWANWindowFilledByItsReadChain)
{
    sim::MeterState lora;
    lora.identity.typeWord = 0x1040;
    StartMeter(EditionMakerService, lora);
    TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    // The LoRaWAN chain is expected to send two reads, commands 0x11 and 0x12.
    OpenByMenu(l, 2);
    EXPECT_EQ(Commands(line.Requests()), (std::vector<std::uint8_t>{0x11, 0x12}));
    EXPECT_EQ(testwin::ComboItems(l->CmBox_DevEUI), QStringList{"0A1B2C3D40000001"});
    EXPECT_EQ(l->Edit_AppEUI->text(), "0A1B2C3D4F010001");
    EXPECT_EQ(l->Edit_Key->text(), "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(l->Edit_DevAddr->text(), "01020304");
    EXPECT_EQ(l->CmBox_SendPer->currentText(), "24 ч");
    EXPECT_EQ(l->CmBox_SrvMsg->currentIndex(), 1);
}

TEST_F(RadioSim, EachGroupIsWrittenInASessionAndReadBackEqual)
{
    StartMeter(EditionFactory);
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    n->ChBox_W7->setChecked(true);
    n->ChBox_Tin->setChecked(true);
    n->ChBox_Flags->setChecked(true);
    n->SpEdit_NBFi_UsrPktInt->setValue(720);
    n->CmBox_UL_Ch->setCurrentIndex(14);
    n->CmBox_DL_Ch->setCurrentIndex(11);
    n->CmBox_Band->setCurrentIndex(12);
    n->SpEdit_Tx_Pwr->setValue(7);
    n->CmBox_NBFi_Mode->setCurrentIndex(2);
    n->CmBox_NBFi_MAC->setCurrentIndex(5);
    n->SpEdit_NBFi_HrbtInt->setValue(65535);
    n->Edit_BrdID->setText("ab12cd");
    n->CmBox_MdmID->setEditText("123456");
    n->Edit_Key->setText(QString::fromLatin1(Key64));
    l->CmBox_DevEUI->setEditText("1122334455667788");
    l->Edit_Key->setText("000102030405060708090A0B0C0D0E0F");
    l->CmBox_SendPer->setCurrentIndex(2);
    l->CmBox_PcktFrm->setCurrentIndex(2);

    // Each entry names a write button, the command it must send and the bytes the simulated meter
    // must store for that group, built from the control values set above.
    const struct {
        QPushButton *write;
        std::uint8_t command;
        const char *data;
    } writes[] = {
        {n->Btn_WriteExInt, 0x34, "02 B1 02 D0"},
        {n->Btn_WriteRF, 0x38, "32 11 0C 07 0F"},
        {n->Btn_WriteNBFi, 0x39, "02 00 10 02 08 FF 00 00 FF FF 00 27 8D 00"},
        {n->Btn_WriteID, 0x35, "00 AB 12 CD 00 12 34 56 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 11 22 33 44"
                               " 55 66 77 88 99 AA BB CC DD EE FF"},
        {l->Btn_WriteID, 0x31, "11 22 33 44 55 66 77 88 0A 1B 2C 3D 4F 01 00 01 00 01 02 03 04 05 06 07 08 09 0A 0B 0C"
                               " 0D 0E 0F 00 00 00 00"},
        {l->Btn_WriteParam, 0x32, "00 00 01 63 00 00 01 05 03 05 01 00 02"},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.write->objectName().toStdString() + " " + std::to_string(w.command));
        WriteBy(w.write);
        const auto requests = line.Requests();
        // Every group write is bracketed by two 0x40 requests, the session's start and end, with
        // the group command between them.
        ASSERT_EQ(Commands(requests), (std::vector<std::uint8_t>{0x40, w.command, 0x40}));
        // Consecutive requests of a session are expected at least 500 ms apart.
        EXPECT_GE(requests[1].at - requests[0].at, 500ms);
        EXPECT_GE(requests[2].at - requests[1].at, 500ms);
        // The meter's stored group must equal the expected bytes exactly, not just begin with
        // them.
        EXPECT_EQ(*line.State().radio.Group(w.command), Hex(w.data));
    }

    // What was written reads back into the controls.
    n->ChBox_W5->setChecked(true);
    n->SpEdit_NBFi_UsrPktInt->setValue(3);
    n->CmBox_UL_Ch->setCurrentIndex(0);
    n->CmBox_NBFi_MAC->setCurrentIndex(0);
    n->Edit_BrdID->clear();
    l->CmBox_SendPer->setCurrentIndex(0);
    l->CmBox_DevEUI->clear();
    for (QPushButton *read : {n->Btn_ReadExInt, n->Btn_ReadRF, n->Btn_ReadNBFi, n->Btn_ReadID, l->Btn_ReadID,
                              l->Btn_ReadParam})
        ReadBy(read);
    EXPECT_TRUE(n->ChBox_W7->isChecked());
    // W5 was checked after the write, so its being cleared shows the read restored the written W7
    // choice.
    EXPECT_FALSE(n->ChBox_W5->isChecked());
    EXPECT_TRUE(n->ChBox_Tin->isChecked());
    EXPECT_FALSE(n->ChBox_Tout->isChecked());
    EXPECT_EQ(n->SpEdit_NBFi_UsrPktInt->value(), 720);
    EXPECT_EQ(n->CmBox_UL_Ch->currentIndex(), 14);
    EXPECT_EQ(n->CmBox_NBFi_MAC->currentIndex(), 5);
    EXPECT_EQ(n->Edit_BrdID->text(), "AB12CD");
    EXPECT_EQ(n->CmBox_MdmID->currentText(), "123456");
    EXPECT_EQ(l->CmBox_DevEUI->currentText(), "1122334455667788");
    EXPECT_EQ(l->CmBox_SendPer->currentIndex(), 2);
    EXPECT_EQ(l->CmBox_PcktFrm->currentIndex(), 2);
}

TEST_F(RadioSim, WrittenListEntryIsMarkedWithTheSerialAndTheFileRewritten)
{
    StartMeter(EditionFactory);
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    QByteArray lines;
    // Five entries, only the first with a third column, its existing mark.
    for (const char *id : {"00ABC0", "00ABC1", "00ABC2", "00ABC3", "00ABC4"})
        lines += QByteArray(id) + "\t" + Key64 + (QByteArray(id) == "00ABC0" ? "\tзав. 1\n" : "\n");
    const QString tsv = LoadList(n->Btn_FileRead, "batch.tsv", lines);
    // Item 2 is the entry 00ABC2, the one the write below must mark.
    n->CmBox_MdmID->setCurrentIndex(2);
    WriteBy(n->Btn_WriteID);
    // The rewritten file ends every line with CRLF and has a third column on all of them, empty
    // where there is no mark; entry 0 keeps its old mark and entry 2 gets the serial.
    QByteArray expected;
    for (const char *id : {"00ABC0", "00ABC1", "00ABC2", "00ABC3", "00ABC4"}) {
        const QByteArray mark = QByteArray(id) == "00ABC0" ? "зав. 1" : QByteArray(id) == "00ABC2" ? "87654321" : "";
        expected += QByteArray(id) + "\t" + Key64 + "\t" + mark + "\r\n";
    }
    EXPECT_EQ(FileBytes(tsv), expected);
    EXPECT_EQ(n->CmBox_MdmID->itemText(2), "00ABC2 * 87654321");
    // The written modem identifier sits in bytes 4 to 7 of the group, so its last byte 0xC2 lands
    // at index 7.
    EXPECT_EQ(line.State().radio.nbfiIds[7], 0xC2);

    // Written again with another serial: the item keeps the first mark in front, the file the new one.
    Frm_Other->Edit_SN->setText("11");
    WriteBy(n->Btn_WriteID);
    // The item gathers each mark after the identifier, while the file keeps only the newest serial
    // for that entry.
    EXPECT_EQ(n->CmBox_MdmID->itemText(2), "00ABC2 * 87654321 * 11");
    EXPECT_TRUE(FileBytes(tsv).contains("00ABC2\t" + Key64 + "\t11\r\n"));

    // The DevEUI list of the LoRaWAN window, in the maker's service edition.
    Frm_HM_Log->EditionCode = EditionMakerService;
    TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    l->Edit_Key->setText("000102030405060708090A0B0C0D0E0F");
    // The first line has no mark and the second carries a two-byte non-ASCII mark; both lines end
    // in CRLF.
    const QString dui = LoadList(l->Btn_FileRead, "ids.dui", "0A1B2C3D40000001\r\n0A1B2C3D40000002\t\xCF\xF0\r\n");
    l->CmBox_DevEUI->setCurrentIndex(1);
    Frm_Other->Edit_SN->setText("87654321");
    WriteBy(l->Btn_WriteID);
    // The rewritten .dui file uses LF endings and a tab on every line; the second entry's old mark
    // is replaced by the serial.
    EXPECT_EQ(FileBytes(dui), "0A1B2C3D40000001\t\n0A1B2C3D40000002\t87654321\n");
    // The item keeps the old mark in front, each of its bytes shown as one character of the same
    // code.
    EXPECT_EQ(l->CmBox_DevEUI->itemText(1), QStringLiteral("0A1B2C3D40000002 * ") + QChar(0xCF) + QChar(0xF0) +
                                                QStringLiteral(" * 87654321"));
    EXPECT_TRUE(FileBytes(tsv).contains("00ABC2\t" + Key64 + "\t11\r\n")) << "the other window's file is its own";
}

TEST_F(RadioSim, NoMarkUnlessTheMeterTookTheIdentifiers)
{
    StartMeter(EditionFactory);
    TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    QByteArray lines;
    for (const char *id : {"00ABC0", "00ABC1", "00ABC2"})
        lines += QByteArray(id) + "\t" + Key64 + "\t\xCF\r\n";
    const QString tsv = LoadList(n->Btn_FileRead, "batch.tsv", lines);
    const QStringList items = testwin::ComboItems(n->CmBox_MdmID);

    // Only the first three items are compared, because reading the identifier from the meter later
    // adds a fourth.
    const auto unchanged = [&](const char *what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(FileBytes(tsv), lines);
        EXPECT_EQ(testwin::ComboItems(n->CmBox_MdmID).mid(0, 3), items);
    };

    // The prompt cancelled: nothing is sent.
    n->CmBox_MdmID->setCurrentIndex(1);
    line.ClearRecords();
    testwin::ExpectRefusalStartsNothing(n->Btn_WriteID);
    // Lets any queued step of a started exchange run before the request count is checked.
    QApplication::processEvents();
    EXPECT_EQ(line.RequestCount(), 0u);
    unchanged("cancelled");

    // A wrong password, an error status, silence.
    line.WithState([](sim::MeterState &s) { s.session.password = 1111; });
    // The meter now expects 1111 while WriteBy types 8627, so the write ends on the wrong-password
    // text.
    WriteBy(n->Btn_WriteID, "Извините, ошибка обмена. Передан неверный пароль, выполнение команды невозможно.");
    unchanged("wrong password");
    line.WithState([](sim::MeterState &s) { s.session.password = 8627; });

    // The identifier write is answered with status 5, which ends on the memory-write error text.
    line.Meter().WithHandlers([](sim::HandlerTables &t) {
        t.pvyr[0x35].handle = [](sim::MeterState &, const sim::pvyr::Request &r) -> sim::Reply {
            return sim::pvyr::Status(r, 5);
        };
    });
    WriteBy(n->Btn_WriteID, "Извините, ошибка обмена. Ошибка записи в память теплосчетчика.");
    unchanged("error status");
    // Restores the default handlers and marks the simulated session closed before the next
    // attempt.
    line.Meter().WithHandlers([](sim::HandlerTables &t) { t = sim::HandlerTables::Default(); });
    line.WithState([](sim::MeterState &s) { s.session.open = false; });

    // Exactly one 0x35 request goes unanswered, which ends on the no-response text.
    line.Faults().ForCommand(0x35, sim::Fault::Silence, 1);
    WriteBy(n->Btn_WriteID, "Извините, ошибка обмена. Устройство не отвечает.");
    unchanged("silence");

    // A typed text, an identifier read from the meter: written, but no entry is marked.
    n->CmBox_MdmID->setEditText("00ABC1");
    // A typed identifier is written without marking, even when its text equals an entry of the
    // list.
    WriteBy(n->Btn_WriteID);
    unchanged("typed");
    // The read appends the meter's identifier as a fourth item and selects it, so the next write
    // uses that item.
    ReadBy(n->Btn_ReadID);
    EXPECT_EQ(n->CmBox_MdmID->count(), 4);
    WriteBy(n->Btn_WriteID);
    unchanged("read from the meter");

    // A text the write cannot take sends nothing at all.
    n->CmBox_MdmID->setCurrentIndex(0);
    // A two-digit key is refused before anything is sent.
    n->Edit_Key->setText("12");
    line.ClearRecords();
    std::vector<QString> errors;
    // Collects each message text and answers it with OK, so the refusal does not block the test.
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        errors.push_back(r.text);
        return int(tk::mrOk);
    });
    auto shown = testwin::AnswerPassword(tk::mrOk, [] { Frm_Password->Edit_Psw->setText("8627"); });
    n->Btn_WriteID->click();
    ASSERT_TRUE(WaitUntil([&] { return !errors.empty(); }, 3000));
    tk::SetMessageHook(nullptr);
    EXPECT_TRUE(errors.front().contains("Key")) << errors.front().toStdString();
    // No request at all went out, not even the session start.
    EXPECT_EQ(line.RequestCount(), 0u);
    unchanged("refused key");
}
