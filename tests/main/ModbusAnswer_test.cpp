// Modbus answers through the receive branch: the checksum over everything received, whole and
// short reads, the identification pre-pass, write answers moving the password chain on, every
// exception in words, reads by serial number, the walk bounded by the answer; and the parameter,
// clock and interface blocks decoded into their windows.
#include "ModbusAnswerFixture.h"

#include "Colors.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "ModBus_Cfg.h"
#include "ModbusAnswer.h"
#include "RTC.h"
#include "Remote.h"

using namespace modbustest;
using enginetest::Hex;
using enginetest::Panel0;

namespace {

using ModbusAnswer = ModbusAnswerTest;

// The refusal text for a register outside every known block. Several rows below expect it: a read
// of no known block, exception code 2, a serial read's exception, and a meter of no family.
const char *const BadRegister = "Извините, ошибка обмена. Неверный номер регистра.";

// The checksum is tested over every byte received so far. A wrong one therefore leaves the answer
// open for more bytes, and a full buffer or the quiet-line time-out ends it.
TEST_F(ModbusAnswer, ChecksumOverAllBytesKeepsTheAnswerOpenUntilItIsRight)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The factory edition adds the (Rg/Pk/Bf) counts to the status text. Here 13 registers are
    // requested, with 26 data bytes, and 31 bytes in the frame: 3 head, 26 data and 2 checksum.
    m->EditionCode = EditionFactory;
    Request(0x0100, 13);
    auto answer = WithCrc(ReadAnswer({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    auto spoiled = answer;
    // Flipping every bit of the last checksum byte spoils the checksum, while the frame keeps the
    // length of a whole answer.
    spoiled.back() ^= 0xFF;
    Receive(spoiled, false);
    EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Ошибка контрольной суммы сообщения (Rg-13/Pk-26/Bf-31)");
    EXPECT_EQ(m->AnswerDone, 0) << "tested again with the next bytes";
    EXPECT_TRUE(m->ExTOTimer->Enabled()) << "a quiet line ends it";
    EXPECT_EQ(Frm_Remote->Memo_AT->toPlainText(), "") << "no log line before the checksum is right";

    // A full buffer ends the answer: nothing more can come into it.
    m->ExTOTimer->SetEnabled(false);
    // FrameBufSize bytes of 0xFF fill the buffer in one call. The handler must close the answer
    // although the checksum still fails.
    Receive(std::vector<std::uint8_t>(TFrm_HM_Log::FrameBufSize, 0xFF), false);
    EXPECT_EQ(m->AnswerDone, 1);
    EXPECT_FALSE(m->ExTOTimer->Enabled());
    EXPECT_TRUE(Panel0().startsWith("Извините, ошибка обмена. Ошибка контрольной суммы сообщения"));

    // The rest arrives: the whole answer is right.
    Receive(answer, false);
    // The same counts follow the success text, since the request and the frame size are unchanged.
    EXPECT_EQ(Panel0(), "Обмен успешно завершен (Rg-13/Pk-26/Bf-31)");
    EXPECT_EQ(m->AnswerDone, 1);
    // The log line ends with the frame as two-digit upper-case hex, each byte followed by a space.
    // answer[29] and answer[30] are the two checksum bytes after the 3 head and 26 data bytes.
    EXPECT_TRUE(Frm_Remote->Memo_AT->toPlainText().endsWith("01 03 1A 00 01 00 02 00 03 00 04 00 05 00 06 00 07 "
                                                             "00 08 00 09 00 0A 00 0B 00 0C 00 0D " +
                                                             QString("%1 %2 ").arg(answer[29], 2, 16, QChar('0'))
                                                                 .arg(answer[30], 2, 16, QChar('0'))
                                                                 .toUpper()));
}

// Each row is a request followed by an answer that is refused. The row checks the status text,
// checks that the answer is closed, and checks that no next step is scheduled.
TEST_F(ModbusAnswer, AnswersAndTheirTexts)
{
    // function is the request's code. bytes is the whole answer with its checksum in place. text
    // is the status line expected afterwards.
    struct Case {
        const char *name;
        int first, count;
        quint8 function;
        std::vector<std::uint8_t> bytes;
        const char *text;
    };
    // Exception answers carry the request's function with the top bit set: 0x03 becomes 0x83, 0x10
    // becomes 0x90, 0x41 becomes 0xC1, 0x43 becomes 0xC3. Codes 1, 2, 3, 12, 13 and 14 have their
    // own words; code 4 and a missing code get the bare refusal. A write answer is refused when
    // its echoed start register or count differs from the request. A read is refused when its byte
    // count and its data length disagree, either way.
    const Case cases[] = {
        {"read of no known block", 0x0400, 1, 0x03, WithCrc(ReadAnswer({7})), BadRegister},
        {"longer than its count", 0x1000, 2, 0x03, WithCrc({0x01, 0x03, 0x02, 0x00, 0x01, 0x00, 0x02}),
         "Извините, ошибка обмена. Получен не весь пакет"},
        {"shorter than its count", 0x1000, 2, 0x03, WithCrc({0x01, 0x03, 0x04, 0x00, 0x01}),
         "Извините, ошибка обмена. Получен не весь пакет"},
        {"write to another register", 0x0100, 13, 0x10, WithCrc(Hex("01100101000D")),
         "Извините, ошибка обмена. Не удалось изменить значение регистра(ов)."},
        {"write of another count", 0x0100, 13, 0x10, WithCrc(Hex("01100100000C")),
         "Извините, ошибка обмена. Не удалось изменить значение регистра(ов)."},
        {"write by serial to another register", 0x0306, 2, 0x43, WithCrc(Hex("FD433C4D1A2B000003070002")),
         "Извините, ошибка обмена. Не удалось изменить значение регистра(ов)."},
        {"exception 1", 0x1000, 2, 0x03, Hex("018301 80F0"), "Извините, ошибка обмена. Неверная команда сообщения."},
        {"exception 2", 0x1000, 2, 0x03, Hex("018302C0F1"), BadRegister},
        {"exception 3", 0x0100, 2, 0x03, Hex("01830301 31"),
         "Извините, ошибка обмена. Выход параметров за допустимые границы."},
        {"exception 12 to a write", 0x2000, 2, 0x10, WithCrc(Hex("01900C")),
         "Извините, ошибка обмена. Парольная сессия закрыта теплосчетчиком."},
        {"exception 13", 0x2000, 2, 0x10, WithCrc(Hex("01900D")), "Извините, ошибка обмена. Передан неверный пароль."},
        {"exception 14", 0x2000, 2, 0x10, WithCrc(Hex("01900E")),
         "Извините, ошибка обмена. Парольная сессия не открыта."},
        {"exception without words", 0x1000, 2, 0x03, WithCrc(Hex("018304")), "Извините, ошибка обмена."},
        {"exception to a read by serial", 0x1000, 2, 0x41, WithCrc(Hex("FDC102")), BadRegister},
        {"exception to a write by serial", 0x0306, 2, 0x43, WithCrc(Hex("FDC304")), "Извините, ошибка обмена."},
        {"exception without its code", 0x1000, 2, 0x03, WithCrc(Hex("0183")), "Извините, ошибка обмена."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The panel is set to a success text first, so a row passes only if this answer wrote its
        // own refusal.
        Frm_HM_Log->StatusBar->SetPanelText(0, "Обмен успешно завершен.");
        Request(c.first, c.count, c.function);
        Receive(c.bytes, false);
        EXPECT_EQ(Panel0(), QString::fromUtf8(c.text));
        EXPECT_EQ(Frm_HM_Log->AnswerDone, 1);
        EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled()) << "nothing follows a refusal";
    }
}

// The open answer moves the chain to the protected write and starts the step timer at 500 ms. Each
// write answer then moves the chain to the close, except the clock write as seconds. The close
// answers end the chain.
TEST_F(ModbusAnswer, PasswordChainMovesOnWithTheWriteAnswers)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->RequestKind = ReqOpenSession;
    Request(0x2000, 2, 0x10);
    // The same echo of register 0x2000 answers the open and both closes below. RequestKind alone
    // decides which text and which next step follow.
    Receive("0110200000024A08", false);
    EXPECT_EQ(Panel0(), "Парольная сессия успешно открыта.");
    EXPECT_EQ(m->RequestKind, ReqProtectedWrite);
    EXPECT_TRUE(m->ExTimer->Enabled());
    EXPECT_EQ(m->ExTimer->Interval(), 500);

    // Each protected block with its register count: the parameters, both clock layouts and the
    // interface.
    const std::pair<int, int> writes[] = {{0x0100, 13}, {0x0200, 8}, {0x0210, 8}, {0x0300, 3}};
    for (const auto &[first, count] : writes) {
        SCOPED_TRACE(first);
        m->RequestKind = ReqProtectedWrite;
        // The timer is stopped before each answer, so the check below shows that this answer
        // started it again.
        m->ExTimer->SetEnabled(false);
        Request(first, count, 0x10);
        // A write-multiple answer echoes function 0x10, the start register split into its high and
        // low byte, and the count.
        Receive({0x01, 0x10, std::uint8_t(first >> 8), std::uint8_t(first), 0x00, std::uint8_t(count)});
        EXPECT_EQ(Panel0(), "Обмен успешно завершен.");
        EXPECT_EQ(m->RequestKind, ReqCloseSession) << "the session is closed next";
        EXPECT_TRUE(m->ExTimer->Enabled());
    }
    // The clock as Unix seconds is accepted without a close following.
    m->RequestKind = ReqProtectedWrite;
    m->ExTimer->SetEnabled(false);
    Request(0x1000, 2, 0x10);
    Receive("011010000002");
    EXPECT_EQ(Panel0(), "Обмен успешно завершен.");
    EXPECT_EQ(m->RequestKind, ReqProtectedWrite);
    EXPECT_FALSE(m->ExTimer->Enabled());

    const std::pair<qint32, const char *> closes[] = {
        {ReqCloseSession, "Парольная сессия успешно закрыта."},
        {ReqCloseSessionNewPsw, "Парольная сессия успешно закрыта с изменением пароля."}};
    // After a close answer RequestKind keeps the close kind and the timer stays stopped, which
    // ends the chain.
    for (const auto &[kind, text] : closes) {
        m->RequestKind = kind;
        m->ExTimer->SetEnabled(false);
        Request(0x2000, 2, 0x10);
        Receive("0110200000024A08", false);
        EXPECT_EQ(Panel0(), QString::fromUtf8(text));
        EXPECT_EQ(m->RequestKind, kind);
        EXPECT_FALSE(m->ExTimer->Enabled());
    }
}

// Once the interface write is echoed, the address typed in the Modbus window becomes the meter's
// address. It is also copied into the IrDA window's primary address.
TEST_F(ModbusAnswer, NewModbusAddressIsTakenOnceTheMeterAcceptsIt)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->MeterAddr = 1;
    Frm_ModBus_Cfg->SpEdit_Addr->setValue(17);
    m->RequestKind = ReqProtectedWrite;
    Request(0x0300, 3, 0x10);
    Receive("011003000003");
    EXPECT_EQ(m->MeterAddr, 17);
    EXPECT_EQ(Frm_IrDA_Cfg->SpEdit_PrimAddr->value(), 17);
}

// An 18-register read from register 0 sets the family and the firmware from registers 2, 8 and 9.
// Both are set before the identification is shown, and the chosen map decides what the fourth
// label line gets.
TEST_F(ModbusAnswer, IdentificationPrePassChoosesFamilyFirmwareAndMap)
{
    struct Case {
        const char *name;
        // These are the values of registers 2, 8 and 9. In these rows reg8 tells the families
        // apart (0x2123 or 0x1412) and reg9 the generation; a reg9 of 0 leaves the firmware as
        // register 2 holds it.
        quint16 reg2, reg8, reg9;
        qint32 family, fw;
        const char *line4;   // the newest map empties the lines first; map 901 keeps it
    };
    const Case cases[] = {
        {"Us family, firmware of register 2", 0x0799, 0x2123, 0x0000, FamilyUs, 0x799, ""},
        {"Us family, generation 1", 0x0799, 0x2123, 0x0001, FamilyUs, 0x111, "earlier"},
        {"Us family, generation 2", 0x0799, 0x2123, 0x0002, FamilyUs, 0x307, ""},
        {"Mc family, generation 2 whatever register 2 says", 0x0100, 0x1412, 0x0002, FamilyMc, 0x1701, "Интерфейс: RS-485"},
        {"Mc family, generation 1", 0x0100, 0x1412, 0x0001, FamilyMc, 0x901, "earlier"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_HM_Log *m = Frm_HM_Log;
        // The fourth line is seeded with "earlier". A row expecting that text proves the chosen
        // map left the line alone, and an empty expectation proves the map cleared it.
        m->Lbl_DevType4->setText("earlier");
        Request(0x0000, 18);
        // Eighteen values match the request; the case values sit at indexes 2, 8 and 9.
        Receive(ReadAnswer({0x0102, 0, c.reg2, 0, 0x5678, 0x1234, 0, 0, c.reg8, c.reg9, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(m->DeviceFamily, c.family);
        EXPECT_EQ(m->FwVersion, c.fw);
        EXPECT_EQ(m->Lbl_DevType4->text(), QString::fromUtf8(c.line4));
        EXPECT_EQ(Panel0(), "Обмен успешно завершен");
    }
}

// Nine registers answer an 18-register request. The count check refuses the answer, so the family,
// the firmware and the waiting text stay as they were.
TEST_F(ModbusAnswer, IdentificationWithoutThePrePassRegistersChangesNothing)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->DeviceFamily = FamilyMc;
    m->FwVersion = 0x901;
    m->Lbl_DevType->setText("Ожидание ответа теплосчетчика ...");
    Request(0x0000, 18);
    Receive(ReadAnswer({0x0102, 0, 0x0799, 0, 0x5678, 0x1234, 0, 0, 0x2123}));
    EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Полученное количество данных не соответствует запрашиваемому");
    EXPECT_EQ(m->DeviceFamily, FamilyMc);
    EXPECT_EQ(m->FwVersion, 0x901);
    EXPECT_EQ(m->Lbl_DevType->text(), "Ожидание ответа теплосчетчика ...");
    EXPECT_EQ(m->Lbl_DevType2->text(), "");
}

TEST_F(ModbusAnswer, ReadBySerialNumberIsReadFromItsDataInBothCountForms)
{
    // Time 65536 s and energy 0x12345 behind the serial-number head; the count covers the six
    // bytes after the function, or the data alone.
    for (const std::uint8_t count : {0x0E, 0x08}) {
        SCOPED_TRACE(count);
        // The energy panel is cleared on each pass, so the second count form cannot pass on the
        // first form's text.
        Frm_ExtInt->Pnl_Q->clear();
        Request(0x1000, 4, 0x41);
        // After FD and 0x41 come six bytes, then the count, then four registers. So 0x0E is 6 + 8
        // bytes and 0x08 is the 8 data bytes alone.
        Receive({0xFD, 0x41, 0x3C, 0x4D, 0x1A, 0x2B, 0x00, 0x00, count, 0x00, 0x00, 0x00, 0x01, 0x23, 0x45, 0x00,
                 0x01});
        EXPECT_EQ(Panel0(), "Обмен успешно завершен");
        // Registers 0x0000 and 0x0001 are taken low word first, giving 0x00010000 = 65536 s, which
        // is 18 h 12 min 16 s after the epoch.
        EXPECT_EQ(Frm_ExtInt->Pnl_Time->text(), "01.01.1970 18:12:16");
        // Registers 0x2345 and then 0x0001 give 0x12345 = 74565, shown as 7.4565 in an
        // eight-character field.
        EXPECT_EQ(Frm_ExtInt->Pnl_Q->text(), "  7.4565");
    }
    // A count of 9 fits neither form and is refused as an incomplete packet.
    Request(0x1000, 4, 0x41);
    Receive({0xFD, 0x41, 0x3C, 0x4D, 0x1A, 0x2B, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x23, 0x45, 0x00, 0x01});
    EXPECT_EQ(Panel0(), "Извините, ошибка обмена. Получен не весь пакет");
}

TEST_F(ModbusAnswer, ReadOfAnotherCountDecodesNothingAndEveryWalkEnds)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_ExtInt *w = Frm_ExtInt;
    // A 22-register request answered with 3 registers, or with 23: neither is shown, and the
    // request still waits for its own answer.
    std::vector<std::uint8_t> longer{0x01, 0x03, 46};
    // 46 bytes of 0x01 make 23 registers against the 22 requested.
    longer.resize(3 + 46, 0x01);
    const std::pair<std::vector<std::uint8_t>, const char *> answers[] = {
        {ReadAnswer({0x0000, 0x0001, 0x2345}), " (Rg-22/Pk-6/Bf-11)"}, {longer, " (Rg-22/Pk-46/Bf-51)"}};
    m->EditionCode = EditionFactory;
    for (const auto &[answer, suffix] : answers) {
        Request(0x1000, 22);
        std::fill_n(m->FrameBuf, TFrm_HM_Log::FrameBufSize, 0x77);   // bytes of an earlier exchange
        Receive(answer);
        EXPECT_EQ(Panel0(),
                  "Извините, ошибка обмена. Полученное количество данных не соответствует запрашиваемому" + QString(suffix));
        // Neither the time nor the energy panel is filled, whether from the wrong-sized answer or
        // from the stale buffer.
        EXPECT_EQ(w->Pnl_Time->text(), "");
        EXPECT_EQ(w->Pnl_Q->text(), "");
        // The request keeps its count and the receive counter is reset without closing the answer,
        // so the right answer can still arrive.
        EXPECT_EQ(m->MbRegCount, 22);
        EXPECT_EQ(m->AnswerDone, 0);
        EXPECT_EQ(m->RxCount, 0);
    }
    // Back to the brand user edition, whose texts carry no counts.
    m->EditionCode = EditionBrandUser;

    // No meter identified: no decoder applies, and the handler still returns.
    m->DeviceFamily = FamilyUnknown;
    Request(0x1000, 2);
    Receive(ReadAnswer({0x0000, 0x0001}));
    EXPECT_EQ(Panel0(), BadRegister);
    // A zero register count means no further block read follows.
    EXPECT_EQ(m->MbRegCount, 0);

    // A register no map lists ends the parameter walk.
    m->DeviceFamily = FamilyMc;
    m->FwVersion = 0x901;
    Request(0x010C, 1);
    Receive(ReadAnswer({0x0001}));
    // The read itself still counts as a success; only the walk stops.
    EXPECT_EQ(Panel0(), "Обмен успешно завершен");
    EXPECT_EQ(m->MbRegCount, 0);
}

TEST_F(ModbusAnswer, ParameterBlockByFirmware)
{
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    // Twelve registers from 0x0100 at the fixture's firmware. Flows are in thousandths: 8 gives
    // 0.008 and 3500 gives 3.5. Temperatures are in hundredths: 0x0A8C = 2700 gives 27 and 9000
    // gives 90.
    Request(0x0100, 12);
    Receive(ReadAnswer({8, 3500, 0x0A8C, 12000, 2000, 9000, 1, 0x0C, 5, 10000, 0, 100}));
    EXPECT_EQ(c->FlSpEdit_FlowMin->value(), 0.008);
    EXPECT_EQ(c->FlSpEdit_FlowMax->value(), 3.5);
    EXPECT_EQ(c->SpEdit_TInMin->value(), 27);
    EXPECT_EQ(c->SpEdit_TOutMax->value(), 90);
    EXPECT_EQ(c->CmBox_AverageT->currentIndex(), 1);
    EXPECT_EQ(c->CmBox_DevType->currentIndex(), 1);
    EXPECT_EQ(c->CmBox_Pulses1Mode->currentIndex(), 2);
    // The weight box of channel 1 has three items for the mode just read, and the selected item
    // reads 1 куб.м.
    EXPECT_EQ(c->CmBox_P1Value->count(), 3);
    EXPECT_EQ(c->CmBox_P1Value->currentText(), "1 куб.м");
    EXPECT_EQ(c->CmBox_Pulses2Mode->currentIndex(), 0);
    // With channel 2's mode at index 0, its weight box is disabled.
    EXPECT_FALSE(c->CmBox_P2Value->isEnabled());
    // 0x0100 + 12 = 0x010C, so the walk's next start follows the registers just read.
    EXPECT_EQ(Frm_HM_Log->MbRegAddr, 0x010C);

    Frm_HM_Log->FwVersion = 0x519;
    Request(0x0103, 1);
    // On firmware 0x519 the same 0x0A8C at register 0x0103 is read as its low byte: 0x8C = 140.
    Receive(ReadAnswer({0x0A8C}));
    EXPECT_EQ(c->SpEdit_TInMax->value(), 140) << "the low byte on older meters";

    // A report day beyond the box's items leaves it without a selection, which no write sends.
    Request(0x0106, 1);
    // 0x63 is 99.
    Receive(ReadAnswer({0x0063}));
    EXPECT_EQ(c->CmBox_ReportData->currentIndex(), -1);
}

TEST_F(ModbusAnswer, LimitsOutsideTheSpinRangesAreShownAsReceived)
{
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    Frm_HM_Log->FwVersion = 0x901;
    Request(0x0100, 6);
    // On firmware 0x901, 300 and 60000 become 0.3 and 60.0 in thousandths. 500, 20000 and 7000
    // become 5, 200 and 70 in hundredths.
    Receive(ReadAnswer({300, 60000, 500, 20000, 7000, 12000}));
    EXPECT_DOUBLE_EQ(c->FlSpEdit_FlowMin->value(), 0.3);
    EXPECT_DOUBLE_EQ(c->FlSpEdit_FlowMax->value(), 60.0);
    EXPECT_EQ(c->SpEdit_TInMin->value(), 5);
    EXPECT_EQ(c->SpEdit_TInMax->value(), 200);
    EXPECT_EQ(c->SpEdit_TOutMin->value(), 70);
    // TInMax at 200 lies past the spin limit of 150 that the reset shows. It is still shown as
    // received and marked with the highlight colour, and TOutMax is not marked.
    EXPECT_EQ(tk::Color(c->SpEdit_TInMax), 0xFFB7FFu);
    EXPECT_NE(tk::Color(c->SpEdit_TOutMax), 0xFFB7FFu);
    // ResetParams restores the 150 limit and drops the mark.
    c->ResetParams();
    EXPECT_EQ(c->SpEdit_TInMax->maximum(), 150);
    EXPECT_NE(tk::Color(c->SpEdit_TInMax), 0xFFB7FFu);
}

TEST_F(ModbusAnswer, ClockBlockIntoTheClockWindow)
{
    TFrm_RTC *r = Frm_RTC;
    Request(0x0210, 9);
    // At 0x0210 the values are shown as they come: hours, minutes, seconds, day, month and a
    // four-digit year. Weekday 3 selects index 2, report day 15 selects index 15, and 1 ticks the
    // switch box.
    Receive(ReadAnswer({9, 5, 3, 7, 4, 2024, 3, 15, 1}));
    EXPECT_EQ(r->Edit_Clock->text(), "09:05:03");
    EXPECT_EQ(r->Edit_Data->text(), "07.04.2024");
    EXPECT_EQ(r->CmBox_Day->currentIndex(), 2);
    EXPECT_EQ(r->CmBox_ReportData->currentIndex(), 15);
    EXPECT_TRUE(r->ChBox_AutoSW->isChecked());

    // Firmware 0x519 reads its eight clock registers at 0x0200. The year 5 is shown in two digits,
    // weekday 7 becomes index 6, and 0 leaves the switch box unticked.
    Frm_HM_Log->FwVersion = 0x519;
    Request(0x0200, 8);
    Receive(ReadAnswer({23, 59, 58, 31, 12, 5, 7, 0}));
    EXPECT_EQ(r->Edit_Clock->text(), "23:59:58");
    EXPECT_EQ(r->Edit_Data->text(), "31.12.05");
    EXPECT_EQ(r->CmBox_Day->currentIndex(), 6);
    EXPECT_FALSE(r->ChBox_AutoSW->isChecked());
}

TEST_F(ModbusAnswer, InterfaceBlockIntoTheModuleAndConfigurationWindows)
{
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    Request(0x0300, 3);
    // Three registers: the address 0x0011 = 17, baud index 3, and one word, 0x0202, that sets both
    // parity and stop bits.
    Receive(ReadAnswer({0x0011, 0x0003, 0x0202}));
    EXPECT_EQ(b->SpEdit_Addr->value(), 17);
    EXPECT_EQ(b->CmBox_BaudRate->currentIndex(), 3);
    EXPECT_EQ(b->CmBox_Parity->currentIndex(), 2);
    EXPECT_EQ(b->CmBox_StopBits->currentIndex(), 1);

    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    Request(0x0300, 14);
    // Fourteen registers also fill the report day (0x000A = 10) and both pulse channels. Each
    // pulse total is two registers, low word first, divided by 1000: 0x5678 and 0x0012 make
    // 0x125678, and 0x0000 and 0x0001 make 65536, or 65.536.
    Receive(ReadAnswer({0x0005, 0x0001, 0x0301, 0x000A, 0x0002, 0, 0x0002, 0x0001, 0x5678, 0x0012, 0x0009, 0x0064,
                        0x0000, 0x0001}));
    EXPECT_EQ(b->SpEdit_Addr->value(), 5);
    EXPECT_EQ(b->CmBox_Parity->currentIndex(), 1);
    EXPECT_EQ(b->CmBox_StopBits->currentIndex(), 0);
    EXPECT_EQ(Frm_RTC->CmBox_ReportData->currentIndex(), 10);
    EXPECT_EQ(c->CmBox_DevType->currentIndex(), 1);
    EXPECT_EQ(c->CmBox_Pulses1Mode->currentIndex(), 4);
    EXPECT_EQ(c->CmBox_P1Value->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(c->SpEdit_InitP1->value(), 0x125678 / 1000.0);
    EXPECT_EQ(c->CmBox_Pulses2Mode->currentIndex(), 3);
    EXPECT_EQ(c->CmBox_P2Value->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(c->SpEdit_InitP2->value(), 65.536);
    // After a full interface read the walk has nothing left to read.
    EXPECT_EQ(Frm_HM_Log->MbRegCount, 0);
}

TEST(ModbusAnswerUnit, BlocksByStartRegister)
{
    // Pairs on each edge pin a block's last register: 0x001B is Ident and 0x001C none, 0x0217 is
    // Clock and 0x0218 none, 0x1013 is Current and 0x1014 none. 0x8000 maps to Ident like 0x0000,
    // and 0x801C to none like 0x001C.
    const std::pair<int, mb::Block> cases[] = {
        {0x0000, mb::Block::Ident},   {0x001B, mb::Block::Ident},    {0x001C, mb::Block::None},
        {0x8000, mb::Block::Ident},   {0x801C, mb::Block::None},     {0x0100, mb::Block::Param},
        {0x010D, mb::Block::None},    {0x0217, mb::Block::Clock},    {0x0218, mb::Block::None},
        {0x030D, mb::Block::Interface}, {0x1013, mb::Block::Current}, {0x1014, mb::Block::None},
        {0x1111, mb::Block::LastHour}, {0x1200, mb::Block::LastDay}, {0x0400, mb::Block::None},
    };
    for (const auto &[first, block] : cases)
        EXPECT_EQ(mb::BlockOf(first), block) << first;
}

} // namespace
