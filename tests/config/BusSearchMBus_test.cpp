// The M-Bus device search against a simulated line of several meters: by primary address, by
// wildcard secondary address and by a list, with and without new primary addresses.
#include "BusSearchFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include "ExtInterface.h"

#include "Dialogs.h"

using namespace bussearch;

namespace {

// These are the exchange log's prefixes for sent and received lines, with the three spaces exactly
// as the log writes them.
const QString SentPrefix = QStringLiteral("PC -> Dev:   ");
const QString ReceivedPrefix = QStringLiteral("Dev -> PC:   ");

class MBusSearch : public BusSearchSim {};

TEST_F(MBusSearch, PrimaryAddressesOneByOne)
{
    sim::MeterState silent = Meter(3, 33333333);
    silent.mbus.neverReadsOut = true;
    // The meters are: 0 answers normally; 3 acknowledges but never reads out; 5 has another
    // medium; and two meters share address 9, so their answers collide.
    StartMeters({Meter(0, 10000001), silent, Meter(5, 50000005, 0x07), Meter(9, 90000001), Meter(9, 90000002)});
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_PrimAddr->setChecked(true);
    w->SpEdit_AddrMin->setValue(0);
    w->SpEdit_AddrMax->setValue(9);
    // This text appears in the type column of the meter with medium 0x07, as "WM Вода".
    w->Edit_WM->setText(QStringLiteral("Вода"));
    ASSERT_TRUE(Search());
    EXPECT_EQ(Panel0(), "Поиск по первичным адресам завершен. Обнаружено приборов учета - 4.");
    EXPECT_EQ(w->PrBar_Search->value(), 100) << "10 of 9 shows full";
    // Once the search ends, the button text is back to its start wording and the range can be
    // edited again.
    EXPECT_EQ(w->Btn_Search->text(), "Начать поиск");
    EXPECT_TRUE(w->SpEdit_AddrMin->isEnabled());
    const std::vector<Row> expected = {
        {"0", "10000001", "HM ZKP-T MBus", "ZKP", "01", "04"},
        {"3", "", "Некорректный пакет", "", "", ""},
        {"5", "50000005", "WM Вода", "ZKP", "01", "07"},
        {"9", "", "Некорректный пакет", "", "", ""},
    };
    EXPECT_EQ(Table(), expected);

    // Each frame, then its answer or its time-out.
    QStringList log = Log();
    // next() returns an empty string once the log runs out, so a missing line fails the comparison
    // instead of throwing.
    const auto next = [&log]() { return log.isEmpty() ? QString() : log.takeFirst(); };
    // probe formats a byte as two uppercase hex digits and a space, for example probe(10) gives
    // "0A ".
    const auto probe = [](int a) { return QStringLiteral("%1 ").arg(a, 2, 16, QLatin1Char('0')).toUpper(); };
    for (int a = 0; a <= 9; ++a) {
        SCOPED_TRACE(a);
        // A short frame is 10, C, address, checksum (C + A) mod 256, 16. For address 3 that is "10
        // 40 03 43 16 ".
        EXPECT_EQ(next(), SentPrefix + "10 40 " + probe(a) + probe((0x40 + a) & 0xFF) + "16 ");
        // An address with no meter logs only a time-out and gets no read request.
        if (a != 0 && a != 3 && a != 5 && a != 9) {
            EXPECT_EQ(next(), ReceivedPrefix + "TO - mbPSRC");
            continue;
        }
        EXPECT_EQ(next(), ReceivedPrefix + "E5 ");
        EXPECT_EQ(next(), SentPrefix + "10 7B " + probe(a) + probe((0x7B + a) & 0xFF) + "16 ");
        const QString answer = next();
        if (a == 3) {
            EXPECT_EQ(answer, ReceivedPrefix + "TO - mbREAD");
        } else if (a == 9) {
            // At address 9 both meters answer at once. The readout is logged but marked as an
            // error, which the table shows as an invalid packet.
            EXPECT_TRUE(answer.startsWith(ReceivedPrefix + "68 ") && answer.endsWith(" error - mbREAD")) << answer.toStdString();
        } else {
            EXPECT_TRUE(answer.startsWith(ReceivedPrefix + "68 ")) << answer.toStdString();
        }
    }
    EXPECT_TRUE(log.isEmpty()) << log.join(u'|').toStdString();
}

TEST_F(MBusSearch, PrimaryAddressesWithEmptyOnesAndTwoRepeats)
{
    // There is one meter at 2 in the range 1..3. Because empty addresses are added, rows 1 and 3
    // appear with blank cells.
    StartMeters({Meter(2, 20000002)});
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_PrimAddr->setChecked(true);
    w->SpEdit_AddrMin->setValue(1);
    w->SpEdit_AddrMax->setValue(3);
    w->ChBox_AddEmptyAddr->setChecked(true);
    // With two repeats, an address that stays silent is asked twice. One that answers is asked
    // only once.
    Frm_HM_Log->MBusSendRpt = 2;
    ASSERT_TRUE(Search());
    EXPECT_EQ(Table(), (std::vector<Row>{{"1", "", "", "", "", ""},
                                         {"2", "20000002", "HM ZKP-T MBus", "ZKP", "01", "04"},
                                         {"3", "", "", "", "", ""}}));
    // Each silent address is asked twice.
    EXPECT_EQ(Log().filter(QStringLiteral("10 40 01 41 16")).size(), 2);
    EXPECT_EQ(Log().filter(QStringLiteral("10 40 02 42 16")).size(), 1);
    EXPECT_EQ(Log().filter(QStringLiteral("10 40 03 43 16")).size(), 2);
}

TEST_F(MBusSearch, StopSendsNothingMore)
{
    StartMeters({Meter(0, 10000001)});
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_PrimAddr->setChecked(true);
    w->SpEdit_AddrMin->setValue(0);
    // The range is wide enough that the search cannot finish on its own before the second click
    // stops it.
    w->SpEdit_AddrMax->setValue(250);
    w->Btn_Search->click();
    ASSERT_TRUE(WaitUntil([this] { return line.RequestCount() >= 4; }, ExchangeLimit));
    // The second click stops the search, and the request kind drops to idle at once.
    w->Btn_Search->click();
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
    // The line reads each frame a moment after it is written. Counting before all of them are
    // heard could take a frame already in flight for one sent after the stop.
    ASSERT_TRUE(SentFramesHeard());
    const std::size_t sent = line.RequestCount();
    ASSERT_TRUE(WaitUntil([] { return Panel0().startsWith("Поиск по первичным адресам завершен."); }, ExchangeLimit))
        << Panel0().toStdString();
    EXPECT_EQ(Panel0(), "Поиск по первичным адресам завершен. Обнаружено приборов учета - 1.");
    // For 800 ms after the stop no further frame reaches the line, and the wait timer is off.
    EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > sent; }, 800)) << "a frame after the stop";
    EXPECT_FALSE(w->WaitTimer->Enabled());
}

// Two meters whose numbers share their first (msd) or last (lsd) digits "31", and one alone:
// each is found once, read and given a new address from 20 on.
void WildcardSearch(BusSearchSim &t, sim::SimLine &line, bool lsd)
{
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_AllSecAddr->setChecked(true);
    w->ChBox_LSB->setChecked(lsd);
    w->ChBox_SetPrimAddr->setChecked(true);
    // New primary addresses are given from 20 upward, one per meter found.
    w->SpEdit_Addr->setValue(20);
    ASSERT_TRUE(t.Search());
    EXPECT_EQ(Panel0(), "Присвоение первичных адресов завершено. Обнаружено приборов учета - 3.");
    std::vector<Row> table = BusSearchSim::Table();
    ASSERT_EQ(table.size(), 3u);
    QStringList numbers, given;
    for (const Row &r : table) {
        numbers << r[1];
        given << r[0];
        EXPECT_EQ(r[2], "HM ZKP-T MBus");
    }
    // Both lists are sorted because the order in which meters are found depends on the walk
    // through the masks.
    numbers.sort();
    given.sort();
    EXPECT_EQ(numbers, lsd ? QStringList({"10000031", "20000131", "45000003"})
                           : QStringList({"31000001", "31200002", "45000003"}));
    EXPECT_EQ(given, (QStringList{"20", "21", "22"}));
    EXPECT_FALSE(w->Lbl_SecAddrSrch2->isVisible());
    EXPECT_EQ(w->PrBar_Search->value(), 100);
    EXPECT_EQ(line.Requests().back().bytes, lsd ? Hex("680B0B6853FD52F9FFFFFFFFFFFFFF9416")
                                                : Hex("680B0B6853FD52FFFFFF9FFFFFFFFF3A16"))
        << "the last mask tried";
    // The meters answer at their new addresses.
    for (int a : {20, 21, 22}) {
        const std::size_t before = line.Writes().size();
        // Panel 0 is reset to "-" before each readout, so a success message left by the previous
        // address is not taken for this one.
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("-"));
        Frm_HM_Log->MeterAddr = a;
        // The readout goes to the new address held in MeterAddr. It succeeds only if the meter
        // really moved there.
        Frm_ExtInt->Btn_MBusRMV->click();
        // The meter's answer is on record a moment after the program has taken it.
        EXPECT_TRUE(WaitUntil([&] { return Panel0() == "Обмен успешно завершен." && line.Writes().size() > before; },
                              BusSearchSim::ExchangeLimit))
            << a;
    }
}

TEST_F(MBusSearch, WildcardMostSignificantFirstCollisionsAnded)
{
    // 31000001 and 31200002 share their leading "31" and collide under the same masks. 45000003
    // stands alone.
    StartMeters({Meter(1, 31000001), Meter(1, 31200002), Meter(7, 45000003)});
    WildcardSearch(*this, line, false);
    const QStringList log = Log();
    // The log starts with the step being named, then the first wildcard frame.
    EXPECT_EQ(log.first(), SentPrefix + "Send CMD - mbSSRC");
    EXPECT_EQ(log.at(1), SentPrefix + "68 0B 0B 68 53 FD 52 FF FF FF 0F FF FF FF FF AA 16 ");
}

TEST_F(MBusSearch, WildcardLeastSignificantFirstCollisionsGarbled)
{
    // The fault is added before the meters start, so from the first frame on the colliding answers
    // arrive garbled.
    line.Faults().Add({sim::Fault::Garble});
    StartMeters({Meter(1, 10000031), Meter(1, 20000131), Meter(7, 45000003)});
    WildcardSearch(*this, line, true);
}

TEST_F(MBusSearch, MetersSharingTheirNumberDoNotHoldTheSearch)
{
    // Garbled, their answers never read as one valid readout.
    line.Faults().Add({sim::Fault::Garble});
    // Both meters share serial 0 and sit at different primary addresses. Under the garble fault
    // they never give one valid readout.
    StartMeters({Meter(1, 0), Meter(2, 0)});
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_AllSecAddr->setChecked(true);
    w->ChBox_LSB->setChecked(false);
    w->Btn_Search->click();
    // Past the number both hold, the next value is tried instead of the same number again.
    ASSERT_TRUE(WaitUntil([w] { return w->Lbl_SecAddrSrch2->text() == "00000002"; }, SearchLimit))
        << w->Lbl_SecAddrSrch2->text().toStdString() << " " << Log().mid(Log().size() - 12).join(u'|').toStdString();
    w->Btn_Search->click();
    ASSERT_TRUE(SentFramesHeard());
    // The selection frame for the number both meters share must appear on the line exactly once,
    // not again and again.
    int whole = 0;
    for (const auto &r : line.Requests())
        whole += r.bytes == Hex("680B0B6853FD5200000000FFFFFFFF9E16") ? 1 : 0;
    EXPECT_EQ(whole, 1);
    ASSERT_TRUE(WaitUntil([w] { return w->Btn_Search->text() == "Начать поиск"; }, ExchangeLimit));
    EXPECT_EQ(Panel0(), "") << "a stopped wildcard search ends without a word";
}

// The list: two meters, and between them a number that is too short to send.
void WriteList(const QString &path)
{
    // f closes when it goes out of scope, so the data is on disk before the list is read. The
    // middle entry has only four digits, and the last one ends in a semicolon.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("31000001\r\n1234\r\n31200002;\r\n");
}

void ReadList(const QString &path)
{
    // The hook is cleared right after the click, because this fixture does not clear it in a
    // teardown.
    tk::SetFileDialogHook([path](const tk::FileDialogRequest &) { return tk::FileDialogResult{path, 1}; });
    Frm_DevSrch->Btn_ListRead->click();
    tk::SetFileDialogHook(nullptr);
}

TEST_F(MBusSearch, ListReadOutAndCountedOnce)
{
    StartMeters({Meter(4, 31000001, 0x07), Meter(6, 31200002)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    WriteList(path);
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_ListSecAddr->setChecked(true);
    ReadList(path);
    EXPECT_EQ(Panel0(), "Файл " + path + " считан.");
    // Two repeats are allowed, yet each selection is still expected to be sent only once.
    Frm_HM_Log->MBusSendRpt = 2;
    ASSERT_TRUE(Search());
    EXPECT_EQ(Panel0(), "Поиск по списку вторичных адресов завершен. Обнаружено приборов учета - 2.");
    // Edit_WM is left empty here, and the 0x07 meter's type cell is empty.
    EXPECT_EQ(Table(), (std::vector<Row>{{"4", "31000001", "", "ZKP", "01", "07"},
                                         {"", "1234", "", "", "", ""},
                                         {"6", "31200002", "HM ZKP-T MBus", "ZKP", "01", "04"}}));
    // A selection frame is 17 bytes: 4 header, C, A, CI, 8 address bytes, checksum and stop. So
    // counting 17-byte requests counts selections.
    int selections = 0;
    for (const auto &r : line.Requests())
        selections += r.bytes.size() == 17 ? 1 : 0;
    EXPECT_EQ(selections, 2) << "the short number sends nothing";
}

TEST_F(MBusSearch, ListGivesNewAddresses)
{
    StartMeters({Meter(4, 31000001), Meter(6, 31200002)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    WriteList(path);
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_ListSecAddr->setChecked(true);
    w->ChBox_SetPrimAddr->setChecked(true);
    // Addresses are given from 30 upward.
    w->SpEdit_Addr->setValue(30);
    ReadList(path);
    ASSERT_TRUE(Search());
    EXPECT_EQ(Panel0(), "Присвоение первичных адресов завершено. Обнаружено приборов учета - 2.");
    // The short number's address is not given to another.
    EXPECT_EQ(Table(), (std::vector<Row>{{"30", "31000001", "", "", "", ""},
                                         {"", "1234", "", "", "", ""},
                                         {"32", "31200002", "", "", "", ""}}));
    // line.State() is the first meter given, which was at address 4 and is now at 30.
    EXPECT_EQ(line.State().address, 30);
}

TEST_F(MBusSearch, ClosedPortWalksTheRangeAndTenMasks)
{
    StartMeters({Meter(0, 10000001)});
    // With the port closed, nothing reaches the line, but the search must still step through every
    // address and mask.
    Frm_HM_Log->SerialPort->Close();
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_PrimAddr->setChecked(true);
    w->SpEdit_AddrMin->setValue(0);
    w->SpEdit_AddrMax->setValue(2);
    ASSERT_TRUE(Search());
    EXPECT_EQ(Panel0(), "Поиск по первичным адресам завершен. Обнаружено приборов учета - 0.");
    // There are three time-outs, one for each address 0..2.
    EXPECT_EQ(Log().filter(QStringLiteral("TO - mbPSRC")).size(), 3);
    // The log is cleared so that the counts below cover only the secondary search.
    Frm_Remote->Memo_AT->clear();
    w->RdBtn_AllSecAddr->setChecked(true);
    w->ChBox_LSB->setChecked(false);
    ASSERT_TRUE(Search());
    EXPECT_EQ(Panel0(), "Поиск по вторичным адресам завершен. Обнаружено приборов учета - 0.");
    // Each tick names its step first; the last one ends the search instead of sending.
    EXPECT_EQ(Log().filter(QStringLiteral("Send CMD - mbSSRC")).size(), 11);
    EXPECT_EQ(Log().filter(QStringLiteral("68 0B 0B 68 53 FD 52")).size(), 10);
    // None of the frames from either search reached the line.
    EXPECT_EQ(line.RequestCount(), 0u);
}

} // namespace
