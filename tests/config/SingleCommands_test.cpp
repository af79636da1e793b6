// The single-command window on an M-Bus line: SND_NKE to each kind of address, and a meter
// renumbered by its serial number, step by step in the exchange log; silence, wrong answers and
// the refusals.
#include "../main/EngineFixture.h"
#include "../main/SimLineFixture.h"

#include <QRegularExpression>

#include "DevSearch.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "LocalSet.h"
#include "Remote.h"

using namespace enginetest;

namespace {

// These are the exchange-log prefixes for the two directions, compared after Log strips the time
// stamps.
const QString Sent = QStringLiteral("PC -> Dev:   ");
const QString Received = QStringLiteral("Dev -> PC:   ");
// The refusal is expected in the message box with a trailing period and in status panel 0 without
// one.
const QString Refusal = QStringLiteral("Выполнении данной команды по выбранному интерфейсу невозможно");

// Builds an MC-family meter with the given primary address and serial number.
sim::MeterState Meter(int address, std::uint32_t serial)
{
    sim::MeterState s = sim::MeterState::Of(sim::Family::Mc);
    s.address = std::uint8_t(address);
    s.identity.serial = serial;
    return s;
}

// The exchange log's lines with their time stamps left out.
QStringList Log()
{
    // Strips stamps of the form " [hh:mm:ss.mmm]" so that lines can be compared whole.
    static const QRegularExpression time(QStringLiteral(R"( \[\d\d:\d\d:\d\d\.\d\d\d\])"));
    // Empty lines are dropped, so blank lines in the memo do not count toward sizes.
    QStringList lines = Frm_Remote->Memo_AT->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line.remove(time);
    return lines;
}

class SingleCommands : public SimLineTest {
public:
    SingleCommands() : SimLineTest(sim::Protocol::MBus) {}

    void StartMeter(const sim::MeterState &meter)
    {
        Start(meter, TFrm_IrDA_Cfg::ProtocolMBus);
        TFrm_HM_Log *m = Frm_HM_Log;
        // A 250 ms send time-out with two sends per step; in the repeat tests each unanswered step
        // therefore appears exactly twice.
        m->MBusSendTO = 250;
        m->MBusSendRpt = 2;
        // The settings window opens modally; closing it from the event loop lets ItemSetClick
        // return while its controls stay usable for clicks.
        QTimer::singleShot(0, [] { Frm_LocalSet->Close(); });
        m->ItemSetClick();
        // The memo is cleared so that Log holds only this test's exchange.
        Frm_Remote->Memo_AT->clear();
    }
    void TearDown() override
    {
        // Removes the message hook installed by the refusal test before the base teardown runs.
        tk::SetMessageHook(nullptr);
        SimLineTest::TearDown();
    }
    // Renumbers the meter of serial to address; waits for the end of the setting.
    bool Assign(const QString &serial, int address)
    {
        Frm_LocalSet->Edit_Serial->setText(serial);
        Frm_LocalSet->SpEdit_PrimSet->setValue(address);
        Frm_LocalSet->Btn_SetAddr->click();
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqSetAddress);
        // Returns false if the request is still setting the address after 8000 ms.
        return WaitUntil([] { return Frm_HM_Log->RequestKind != ReqSetAddress; }, 8000);
    }
};

TEST_F(SingleCommands, ResetGoesToTheAddressOfTheChosenKind)
{
    StartMeter(Meter(17, 12345678));
    TFrm_LocalSet *w = Frm_LocalSet;
    // Broadcast is chosen at start, and the primary-address spin box stays disabled until the
    // primary kind is picked.
    EXPECT_TRUE(w->RdBtn_Broad->isChecked());
    EXPECT_FALSE(w->SpEdit_PrimReset->isEnabled());
    w->SpEdit_PrimReset->setValue(17);
    const QString done = QStringLiteral("Обмен успешно завершен.");
    const QString silent = QStringLiteral("Извините, ошибка обмена. Устройство не отвечает.");
    const QString broadcast = QStringLiteral("Широковещательная команда записи успешно передана.");
    const struct {
        QRadioButton *radio;
        const char *frame;
        bool spinEnabled;
        QString status;
    } cases[] = {
        {w->RdBtn_Broad, "1040FF3F16", false, broadcast},
        {w->RdBtn_Test, "1040FE3E16", false, done},
        {w->RdBtn_Select, "1040FD3D16", false, silent},
        {w->RdBtn_Prim, "1040115116", true, done},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        c.radio->setChecked(true);
        EXPECT_EQ(w->SpEdit_PrimReset->isEnabled(), c.spinEnabled);
        line.ClearRecords();
        // The C field is set to another value first, so reading 0x40 afterwards proves the click
        // set it.
        Frm_ExtInt->MBusCField = 0x5B;
        w->Btn_SND_NKE->click();
        EXPECT_EQ(Frm_ExtInt->MBusCField, 0x40);
        ASSERT_TRUE(WaitUntil([&] { return Panel0() == c.status; }, 3000)) << Panel0().toStdString();
        const auto requests = line.Requests();
        // Each click sends exactly one request; even the silent select case is not repeated.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].bytes, Hex(c.frame));
        // Waiting for the time-out timer to stop keeps a late time-out from running into the next
        // case.
        ASSERT_TRUE(WaitUntil([] { return !Frm_HM_Log->ExTOTimer->Enabled(); }, 3000));
    }
    // A reset writes no line of its own; the acknowledgements are logged as any answer.
    EXPECT_EQ(Log(), (QStringList{Received + "E5 ", Received + "E5 "}));
}

TEST_F(SingleCommands, MeterRenumberedBySerialNumber)
{
    StartMeter(Meter(1, 12345678));
    ASSERT_TRUE(Assign(QStringLiteral("12345678"), 9)) << Panel0().toStdString();
    EXPECT_EQ(Panel0(), "Обмен успешно завершен.");
    EXPECT_EQ(line.State().address, 9);
    // The serial 12345678 is sent in the select frame as 78 56 34 12; the address-setting frame
    // carries 7A 09, and the final reset goes to address 09 with checksum 40 + 09 = 49.
    EXPECT_EQ(Log(), (QStringList{Sent + "Send CMD - mbSSRC", Sent + "68 0B 0B 68 53 FD 52 78 56 34 12 FF FF FF FF B2 16 ",
                                  Received + "E5 ", Sent + "Send CMD - mbPSET", Sent + "68 06 06 68 73 FD 51 01 7A 09 45 16 ",
                                  Received + "E5 ", Sent + "Send CMD - mbSNKE", Sent + "10 40 09 49 16 ", Received + "E5 "}));
    EXPECT_FALSE(Frm_LocalSet->WaitTimer->Enabled());
    // Nothing goes out after the end.
    EXPECT_FALSE(WaitUntil([this] { return line.RequestCount() > 3; }, 600));
}

TEST_F(SingleCommands, UnansweredStepEndsAfterItsRepeats)
{
    const struct {
        const char *name;
        std::uint32_t serial;   // of the meter on the line
        bool resetSilent;
        QStringList tail;       // the log from the last step on
    } cases[] = {
        {"nobody selected", 87654321, false,
         {Sent + "Send CMD - mbSSRC", Sent + "68 0B 0B 68 53 FD 52 78 56 34 12 FF FF FF FF B2 16 ",
          Received + "TO - mbSSRC", Sent + "Send CMD - mbSSRC", Sent + "68 0B 0B 68 53 FD 52 78 56 34 12 FF FF FF FF B2 16 ",
          Received + "TO - mbSSRC"}},
        {"reset unanswered", 12345678, true,
         {Sent + "Send CMD - mbSNKE", Sent + "10 40 09 49 16 ", Received + "TO - mbSNKE", Sent + "Send CMD - mbSNKE",
          Sent + "10 40 09 49 16 ", Received + "TO - mbSNKE"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case starts the meter; later cases reuse the running line and only reset its
        // serial number and address.
        if (!windows) {
            StartMeter(Meter(1, c.serial));
        } else {
            line.WithState([&c](sim::MeterState &s) {
                s.identity.serial = c.serial;
                s.address = 1;
            });
            Frm_Remote->Memo_AT->clear();
        }
        if (c.resetSilent)
            line.Meter().WithHandlers([](sim::HandlerTables &t) {
                // An empty reply for C field 0x40 leaves every reset unanswered, so the last step
                // to run is the reset.
                t.mbus[{0x40, -1}] = [](sim::MeterState &, const sim::mbus::Request &) { return sim::Reply(); };
            });
        ASSERT_TRUE(Assign(QStringLiteral("12345678"), 9)) << Panel0().toStdString();
        EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Не удалось установить первичный адрес счетчику 12345678.");
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
        const QStringList log = Log();
        ASSERT_GE(log.size(), c.tail.size());
        // Only the end of the log is compared, over as many lines as the case's tail.
        EXPECT_EQ(log.mid(log.size() - c.tail.size()), c.tail);
        EXPECT_FALSE(Frm_LocalSet->WaitTimer->Enabled());
    }
}

TEST_F(SingleCommands, WrongAnswerEndsTheSetting)
{
    // "55" is a single wrong byte and "E5E5" is an acknowledgement sent twice; both count as a
    // wrong answer.
    for (const char *reply : {"55", "E5E5"}) {
        SCOPED_TRACE(reply);
        if (!windows)
            StartMeter(Meter(1, 12345678));
        line.WithState([](sim::MeterState &s) { s.address = 1; });
        Frm_Remote->Memo_AT->clear();
        // The meter takes its selection, then answers the new address wrongly.
        const sim::Bytes bytes = Hex(reply);
        line.Meter().WithHandlers([bytes](sim::HandlerTables &t) {
            // The wrong answer replaces the reply to the address-setting step, so the address
            // stays 1 and no reset is sent.
            t.mbus[{0x53, 0x51}] = [bytes](sim::MeterState &, const sim::mbus::Request &) { return sim::Reply(bytes); };
        });
        ASSERT_TRUE(Assign(QStringLiteral("12345678"), 9)) << Panel0().toStdString();
        EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Не удалось установить первичный адрес счетчику 12345678.");
        EXPECT_FALSE(Log().join(u'|').contains(QStringLiteral("mbSNKE")));
        EXPECT_EQ(line.State().address, 1);
        // No time-out follows the answer, and nothing more goes out.
        const std::size_t sent = line.RequestCount();
        // Neither a further request nor a time-out line may turn up within 700 ms of the failure.
        EXPECT_FALSE(WaitUntil([&] { return line.RequestCount() > sent || Log().join(u'|').contains(QStringLiteral("TO - ")); }, 700));
    }
}

TEST_F(SingleCommands, RefusedWithoutMBusOrAProperSerialNumber)
{
    StartMeter(Meter(1, 12345678));
    TFrm_LocalSet *w = Frm_LocalSet;
    QString shown;
    // The hook records the message text and answers OK, so no box waits for input.
    tk::SetMessageHook([&shown](const tk::MessageRequest &r) {
        shown = r.text;
        return int(tk::mrOk);
    });
    const struct {
        int protocol;
        QPushButton *button;
        QString serial, box, status;
    } cases[] = {
        {TFrm_IrDA_Cfg::ProtocolPVYR, w->Btn_SND_NKE, "12345678", Refusal + ".", Refusal},
        {TFrm_IrDA_Cfg::ProtocolModbus, w->Btn_SND_NKE, "12345678", Refusal + ".", Refusal},
        {TFrm_IrDA_Cfg::ProtocolPVYR, w->Btn_SetAddr, "12345678", Refusal + ".", Refusal},
        {TFrm_IrDA_Cfg::ProtocolModbus, w->Btn_SetAddr, "12345678", Refusal + ".", Refusal},
        {TFrm_IrDA_Cfg::ProtocolTextLines, w->Btn_SetAddr, "12345678", Refusal + ".", Refusal},
        {TFrm_IrDA_Cfg::ProtocolMBus, w->Btn_SetAddr, "1234567", "Неверный формат серийного номера.", ""},
        {TFrm_IrDA_Cfg::ProtocolMBus, w->Btn_SetAddr, "1234567G", "Неверный формат серийного номера.", ""},
        {TFrm_IrDA_Cfg::ProtocolMBus, w->Btn_SetAddr, "123456789", "Неверный формат серийного номера.", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.button->objectName() + " " + c.serial).toStdString());
        Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
        w->Edit_Serial->setText(c.serial);
        shown.clear();
        c.button->click();
        EXPECT_EQ(shown, c.box);
        EXPECT_EQ(Panel0(), c.status);
        EXPECT_NE(Frm_HM_Log->RequestKind, ReqSetAddress);
        EXPECT_FALSE(w->WaitTimer->Enabled());
    }
    // None of the refused clicks may reach the line within 300 ms.
    EXPECT_FALSE(WaitUntil([this] { return line.RequestCount() > 0; }, 300));
}

} // namespace
