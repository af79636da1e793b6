// Answers of the proprietary protocol through the receive handler: the checks, the dispatch,
// the status answer and its password chain, the archive-block tail, and what an answer may
// no longer do once it has been handled.
#include "EngineFixture.h"

#include <QTime>

#include "CalendarLog.h"
#include "Colors.h"
#include "ExchangeTexts.h"
#include "ExtInterface.h"
#include "Other.h"
#include "PulsesCheck.h"

using namespace enginetest;

namespace {

// Status-bar texts that the receive handler writes into panel 0. The cases below compare them
// exactly, so any change to the program's wording must also be made here.
const QString Ok = QStringLiteral("Обмен успешно завершен.");
const QString BadSync = QStringLiteral("Извините, ошибка обмена. Неверный синхробайт сообщения.");
const QString BadCrc = QStringLiteral("Извините, ошибка обмена. Ошибка контрольной суммы сообщения.");
const QString BadCode = QStringLiteral("Извините, ошибка обмена. Получен неверный код команды.");

// ReceivedFrameLine builds a log line from a time and the received bytes, printing each byte in
// hex followed by a space. StepErrorSuffix and TimeoutStepName name the search step in which an
// error or a time-out happened, and give an empty text for a step they have no name for.
TEST(ExchangeTexts, ReceivedFrameLineAndStepSuffixes)
{
    const std::uint8_t bytes[] = {0x10, 0x5B, 0xFE};
    // 3 s 45 ms prints as "03.045" and 9 h as "09", so each time field keeps its width. An empty
    // frame leaves only the head and its three trailing spaces.
    EXPECT_EQ(ReceivedFrameLine(QTime(9, 7, 3, 45), bytes), "Dev -> PC [09:07:03.045]:   10 5B FE ");
    EXPECT_EQ(ReceivedFrameLine(QTime(14, 5, 9, 0), {}), "Dev -> PC [14:05:09.000]:   ");
    // Steps 0, 1, 5 and 6 have names, but 7 and -1 give an empty suffix, so a step outside the
    // named range on either side adds nothing to the line.
    const struct {
        const char *error;
        int step;
        const char *suffix;
    } cases[] = {
        {"CRC", 0, "   -   CRC error - mbPSRC"}, {"SYN", 1, "   -   SYN error - mbREAD"},
        {"CMD", 5, "   -   CMD error - mbPREQ"}, {"Len2", 6, "   -   Len2 error - mbPRRD"},
        {"CRC", 7, ""},                         {"CRC", -1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StepErrorSuffix(QString::fromLatin1(c.error), c.step), c.suffix) << c.error << c.step;
    // With the second argument false, both step 2 and step 6 have names. Step 7 is past the last
    // name and gives an empty text.
    EXPECT_EQ(TimeoutStepName(2, false), "TO - mbSSRC");
    EXPECT_EQ(TimeoutStepName(6, false), "TO - mbPRRD");
    EXPECT_EQ(TimeoutStepName(1, true), "");   // the single-command window names steps 2 to 4 only
    EXPECT_EQ(TimeoutStepName(4, true), "TO - mbSNKE");
    EXPECT_EQ(TimeoutStepName(7, false), "");
}

// The limit depends on the family, the archive kind and the firmware version. For family 0 and
// kind 4 it is 64 up to version 0x515 and 128 from 0x516. Family 2 gives 0, and the case "no meter
// identified" further down shows a read of that family ending after its fifth failure.
TEST(ExchangeTexts, ArchiveBlockLimits)
{
    const struct {
        int family, kind, fw, limit;
    } cases[] = {
        {0, 0, 0x901, 416}, {0, 1, 0x901, 160}, {0, 2, 0x901, 96}, {0, 3, 0x901, 64},
        {0, 4, 0x515, 64},  {0, 4, 0x516, 128}, {0, 7, 0x901, 160}, {0, 6, 0x901, 64},
        {1, 0, 0x111, 800}, {1, 1, 0x111, 288}, {1, 2, 0x111, 160}, {1, 3, 0x111, 128},
        {1, 4, 0x111, 288}, {1, 7, 0x111, 160}, {1, 5, 0x111, 128}, {2, 1, 0x901, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveBlockLimit(c.family, c.kind, c.fw), c.limit) << c.family << " " << c.kind;
}

using Receive = EngineTest;

// The checksums run over FrameBuf from a start index up to a last index, and that last index is
// included.
TEST_F(Receive, ChecksumsOverTheFrameBuffer)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const char digits[] = "123456789";
    std::copy(digits, digits + 9, m->FrameBuf + 1);
    // From 1 to 9 covers exactly the nine ASCII digits, which are the common check input for CRCs.
    EXPECT_EQ(m->CalcCRC(1, 9), 0xA1);
    EXPECT_EQ(m->CalcModBusCRC(1, 9), 0x4B37);
    // A last index below the start sums no bytes, so each checksum returns its starting value, 0
    // and 0xFFFF.
    EXPECT_EQ(m->CalcCRC(5, 4), 0);
    EXPECT_EQ(m->CalcModBusCRC(5, 4), 0xFFFF);
    // A last index past the buffer is cut to FrameBufSize - 1, so the result is the same as
    // stopping at the end of FrameBuf.
    EXPECT_EQ(m->CalcCRC(9600, 20000), m->CalcCRC(9600, TFrm_HM_Log::FrameBufSize - 1));
    // Reverse8 mirrors the bit order, so bit 0 becomes bit 7.
    EXPECT_EQ(TFrm_HM_Log::Reverse8(0x01), 0x80);
}

// Each case sends the same request for code 0x07 and answers it with one flaw. The panel text
// shows which check rejected the answer, and the answer time-out is off afterwards whether the
// answer passed or failed.
TEST_F(Receive, AnswersAreCheckedInOrder)
{
    const struct {
        const char *name;
        const char *answer;
        QString text;
    } cases[] = {
        {"unknown code of its request", "5A000587F0", Ok},
        {"start byte", "5B00058749", BadSync},
        {"checksum", "5A00058700", BadCrc},
        {"code without its flag", "5A0005077C", BadCode},
        {"length below five", "5A0004870000", BadCrc},
    };
    // The first case shows that a flagged answer to a code with no branch of its own still ends in
    // success.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Send("5A0005077C", 0x07);
        Answer(c.answer);
        EXPECT_EQ(Panel0(), c.text);
        EXPECT_FALSE(Frm_HM_Log->ExTOTimer->Enabled());
    }
}

// The two data bytes 0x12 0x34 are read high byte first as 0x1234, which is shown in decimal as
// 4660.
TEST_F(Receive, PasswordAnswerGoesIntoTheFactoryWindow)
{
    Send("5A00054FF8", CmdRPS);
    Answer("5A0007CF123428");
    EXPECT_EQ(Frm_Other->Pnl_Psw->text(), "4660");
    EXPECT_EQ(Panel0(), Ok);
}

// The answer arrives one byte at a time, so the handler runs once for each byte.
TEST_F(Receive, AnAnswerByteByByteIsTimedUntilItIsWhole)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Send("5A0005077C", 0x07, 700);
    Answer("5A");
    Answer("00");
    // Two bytes are not yet enough to count the answer as begun.
    EXPECT_EQ(m->AnswerStarted, 0);
    m->ExTOTimer->SetEnabled(false);   // only the third byte can arm it again
    Answer("05");
    // The third byte, which carries the declared length, marks the answer as begun and arms the
    // time-out again. It uses the interval given to Send, 700, not the default 1000.
    EXPECT_EQ(m->AnswerStarted, 1);
    EXPECT_TRUE(m->ExTOTimer->Enabled());
    EXPECT_EQ(m->ExTOTimer->Interval(), 700);
    Answer("87");
    Answer("F0");
    EXPECT_FALSE(m->ExTOTimer->Enabled());
    EXPECT_EQ(Panel0(), Ok);
}

// The answer declares 9 bytes in its third byte but brings 5. The factory edition appends each
// count of received bytes to panel 0, so 5 and then 7 follow the "-".
TEST_F(Receive, FactoryEditionCountsTheBytesOfAnUnfinishedAnswer)
{
    Frm_HM_Log->EditionCode = EditionFactory;
    Send("5A0005077C", 0x07);
    Answer("5A00098700");
    EXPECT_EQ(Panel0(), "- 5");
    Answer("0000");
    EXPECT_EQ(Panel0(), "- 5 7");
}

TEST_F(Receive, NothingIsStoredPastTheBuffer)
{
    // No protocol branch ends this stream, so it runs into the end of the buffer.
    Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines + 1;
    Send("5A0005077C", 0x07);
    // The burst is 500 bytes more than FrameBuf holds, so the write goes well past the end of the
    // buffer.
    std::string burst(TFrm_HM_Log::FrameBufSize + 500, char(0x55));
    const std::int64_t until = taken + std::int64_t(burst.size());
    pty.Write(burst);
    ASSERT_TRUE(WaitUntil([&] { return taken >= until; }));
    // RxCount stops at the buffer size even though every byte was taken from the port.
    EXPECT_EQ(Frm_HM_Log->RxCount, TFrm_HM_Log::FrameBufSize);
}

TEST_F(Receive, BytesAfterAHandledAnswerAreDropped)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->RequestKind = ReqOpenSession;
    Send("5A00084001214036", CmdPasswordSession);
    // A status answer with a stray byte behind it: the chain moves on once, not twice.
    Answer("5A0006C000655A");
    EXPECT_EQ(Panel0(), "Парольная сессия успешно открыта.");
    // The open-session answer moves the kind to the protected write once.
    EXPECT_EQ(m->RequestKind, ReqProtectedWrite);
    // These bytes complete a second frame behind the stray start byte. They are dropped, so the
    // kind and the text stay as the first answer left them.
    Answer("0006C0006500");
    EXPECT_EQ(m->RequestKind, ReqProtectedWrite);
    EXPECT_EQ(Panel0(), "Парольная сессия успешно открыта.");
}

// Bytes left on the line from an earlier request must not be read as the start of the next answer.
TEST_F(Receive, TheNextSendPurgesWhatIsLeftOnTheLine)
{
    Send("5A0005077C", 0x07);
    pty.Write(Hex("FFFF"));   // stale bytes still queued when the next request goes out
    // The test waits until the stale bytes have reached the port or the handler, so they are
    // really queued when the second request goes out.
    ASSERT_TRUE(WaitUntil([] { return Frm_HM_Log->SerialPort->InputCount() > 0 || Frm_HM_Log->RxCount > 0; }));
    Frm_HM_Log->AdapterCfgMode = 1;
    Send("5A0005077C", 0x07);
    // Sending resets AdapterCfgMode to 0.
    EXPECT_EQ(Frm_HM_Log->AdapterCfgMode, 0);
    // The answer is taken with success, which shows that the FF bytes were cleared and not counted
    // in front of it.
    Answer("5A000587F0");
    EXPECT_EQ(Panel0(), Ok);
}

// The status answer's texts; the chain is not involved (a single command).
TEST_F(Receive, StatusAnswerTexts)
{
    // The byte after the code selects the text. 01, 03, 0A, 0D and 0E add a reason, 04 and FF
    // leave only the bare failure, and 00 is success. The last case lacks the answered flag on its
    // code and fails as a wrong code.
    const QString fail = QStringLiteral("Извините, ошибка обмена.");
    const struct {
        const char *answer;
        QString text;
    } cases[] = {
        {"5A0006A201F0", fail + " Теплосчетчик получил сообщение с неверной контрольной суммой."},
        {"5A0006A2034C", fail + " Теплосчетчик получил сообщение с неверным кодом команды."},
        {"5A0006A204CF", fail},
        {"5A0006A20AD0", fail + " Передан неверный пароль, выполнение команды невозможно."},
        {"5A0006A20D53", fail + " Передан неверный пароль, выполнение команды невозможно."},
        {"5A0006A20EB1", fail + " Парольная сессия не открыта."},
        {"5A0006A2FF9B", fail},
        {"5A0006A200AE", Ok},
        {"5A0006220081", BadCode},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        Frm_HM_Log->RequestKind = ReqSingleFrame;
        Send("5A00052260", CmdWriteClock);
        Answer(c.answer);
        EXPECT_EQ(Panel0(), c.text);
        // With the kind set to a single frame, no answer moves the kind or arms the step timer.
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqSingleFrame);
        EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    }
}

// The byte after the code selects the shape. 0x40 turns the low shape green and 0x80 the high one,
// 0x41 turns the low shape red with the failure text, and 0x00 leaves both white with the plain
// success text.
TEST_F(Receive, CalibrationPointStatusColoursItsShape)
{
    const struct {
        const char *answer;
        std::uint32_t low, high;
        QString text;
    } cases[] = {
        {"5A0006BF408D", tk::clGreen, tk::clWhite, "Калибровка успешно завершена."},
        {"5A0006BF8047", tk::clWhite, tk::clGreen, "Калибровка успешно завершена."},
        {"5A0006BF41D3", tk::clRed, tk::clWhite, "Не удалось провести калибровку."},
        {"5A0006BF00CB", tk::clWhite, tk::clWhite, Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // Both shapes are reset to white in every case, so a colour from an earlier case cannot
        // pass for this one.
        tk::SetColor(Frm_Other->Shape_Low, tk::clWhite);
        tk::SetColor(Frm_Other->Shape_High, tk::clWhite);
        Send("5A00063F01BA", CmdCalibrationPoint);
        Answer(c.answer);
        EXPECT_EQ(tk::Color(Frm_Other->Shape_Low), c.low);
        EXPECT_EQ(tk::Color(Frm_Other->Shape_High), c.high);
        EXPECT_EQ(Panel0(), c.text);
    }
}

// Each step of the chain goes on 500 ms later only for the answer to its own frame.
TEST_F(Receive, StatusAnswersDriveThePasswordChain)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const struct {
        const char *name;
        qint32 kind, step;
        const char *request;
        int cmd;
        const char *answer;
        QString text;
        qint32 nextKind;
        bool armed;
    } cases[] = {
        {"opened", ReqOpenSession, WriteStepClock, "5A00084001214036", 0x40, "5A0006C00065",
         "Парольная сессия успешно открыта.", ReqProtectedWrite, true},
        {"write done", ReqProtectedWrite, WriteStepClock, "5A00052260", 0x22, "5A0006A200AE", Ok, ReqCloseSession,
         true},
        {"password changed", ReqProtectedWrite, WriteStepChangePassword, "5A000541E7", 0x41, "5A0006C100A1",
         "Новый пароль успешно принят.", ReqCloseSessionNewPsw, true},
        {"closed", ReqCloseSession, WriteStepClock, "5A000840022140D2", 0x40, "5A0006C00065",
         "Парольная сессия успешно закрыта.", ReqCloseSession, false},
        {"closed with new password", ReqCloseSessionNewPsw, WriteStepChangePassword, "5A00084004214003", 0x40,
         "5A0006C00065", "Парольная сессия успешно закрыта с изменением пароля.", ReqCloseSessionNewPsw, false},
        // An adapter command sent in between leaves the kind as it was and moves nothing.
        {"adapter during open", ReqOpenSession, WriteStepClock, "5A000561C4", 0x61, "5A0006E10060", Ok,
         ReqOpenSession, false},
        {"adapter during write", ReqProtectedWrite, WriteStepClock, "5A000561C4", 0x61, "5A0006E10060", Ok,
         ReqProtectedWrite, false},
        {"another write's answer", ReqProtectedWrite, WriteStepDeviceParams, "5A00052260", 0x22, "5A0006A200AE",
         Ok, ReqProtectedWrite, false},
        {"refused", ReqOpenSession, WriteStepClock, "5A00084001214036", 0x40, "5A0006C00D98",
         "Извините, ошибка обмена. Передан неверный пароль, выполнение команды невозможно.", ReqOpenSession,
         false},
    };
    // For the frame of its own kind, a success answer moves open to protected write, and a write
    // to close. If the step is the password change, the write moves to the close with the new
    // password. The two closes end the chain without arming the timer. Adapter answers, another
    // step's answer and a refusal move nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The step timer is disabled and set to 1000 first, so an enabled timer at 500 can only
        // come from this answer.
        m->ExTimer->SetEnabled(false);
        m->ExTimer->SetInterval(1000);
        m->RequestKind = c.kind;
        m->RequestStep = c.step;
        Send(c.request, c.cmd);
        Answer(c.answer);
        EXPECT_EQ(Panel0(), c.text);
        EXPECT_EQ(m->RequestKind, c.nextKind);
        EXPECT_EQ(m->ExTimer->Enabled(), c.armed);
        if (c.armed) {
            EXPECT_EQ(m->ExTimer->Interval(), 500);
        }
    }
}

// With the pulse check at step 1, the answer to the device-parameters write still moves the kind
// to the close. However, the check's own timer is started at 200 ms in place of the step timer.
TEST_F(Receive, PulseCheckTakesOverAfterItsWrite)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_PlsChk->CheckStep = 1;
    m->RequestKind = ReqProtectedWrite;
    m->RequestStep = WriteStepDeviceParams;
    Send("5A000520DC", CmdWriteDeviceParams);
    Answer("5A0006A0003F");
    EXPECT_EQ(m->RequestKind, ReqCloseSession);
    EXPECT_FALSE(m->ExTimer->Enabled());
    EXPECT_TRUE(Frm_PlsChk->Timer_Check->Enabled());
    EXPECT_EQ(Frm_PlsChk->Timer_Check->Interval(), 200);
    // The check's timer and step are cleared so that nothing of the check runs on after this test.
    Frm_PlsChk->Timer_Check->SetEnabled(false);
    Frm_PlsChk->CheckStep = 0;
}

TEST_F(Receive, PulseCheckStepsWaitForTheMeasuredValues)
{
    TFrm_PlsChk *check = Frm_PlsChk;
    // At step 3 the check waits for the answer to CmdRMV and ignores answers to other codes.
    check->CheckStep = 3;
    Frm_ExtInt->Pnl_Pulses1->setText(QStringLiteral("  1.001"));
    Frm_ExtInt->Pnl_Pulses2->setText(QStringLiteral("  0.0005"));
    // Another answer does not move the check on.
    Send("5A0005077C", 0x07);
    Answer("5A000587F0");
    EXPECT_FALSE(check->Timer_Check->Enabled());
    EXPECT_EQ(check->PulseVolStart1, 0);
    Send("5A0005049E", CmdRMV);
    // Pulse volumes 1.001 and 0.001 at answer bytes 41 and 45 of a newer meter.
    std::vector<std::uint8_t> data(45, 0), answer(50, 0);
    // Each data index is an answer index less 4, the bytes in front of the payload in the built
    // frame. Bytes 0x03 0xE9 make 1001 and 0x01 makes 1, read in thousandths as 1.001 and 0.001.
    data[43 - 4] = 0x03;
    data[44 - 4] = 0xE9;
    data[48 - 4] = 0x01;
    // BuildFrame returns the frame's length, and the vector is cut down to that length.
    answer.resize(pvyr::BuildFrame(answer, 0, 0x84, data));
    Answer(QByteArray(reinterpret_cast<const char *>(answer.data()), int(answer.size())).toHex().constData());
    EXPECT_EQ(Frm_ExtInt->Pnl_Pulses1->text(), "  1.001");
    // The panels' values are stored as whole thousandths, so 1.001 becomes 1001.
    EXPECT_EQ(check->PulseVolStart1, 1001);
    EXPECT_EQ(check->PulseVolStart2, 1);
    // A short answer leaves no number in the panels: no volume, no conversion error, and the
    // check ends rather than taking the missing volume for 0.
    check->Timer_Check->SetEnabled(false);
    Send("5A0005049E", CmdRMV);
    // This answer carries no payload at all.
    Answer("5A00058412");
    EXPECT_EQ(Frm_ExtInt->Pnl_Pulses1->text(), "Нет данных");
    EXPECT_EQ(check->PulseVolStart1, 1001);
    EXPECT_FALSE(check->Timer_Check->Enabled());
    EXPECT_EQ(check->CheckStep, 0);
    EXPECT_EQ(check->Lbl_Satus->text(), "Проверка прервана.");
}

// The tail after an answer during an archive read.
TEST_F(Receive, ArchiveAnswerNotTakenIsRetriedOrSkipped)
{
    // An answer that is not taken counts as a failure of the block. Failures below the fifth retry
    // the same block after 1500 ms. The fifth moves on to the next block after 2500 ms and adds 8
    // rows. Past the family's last block, or with no limit known, the retries end and no timer is
    // armed.
    TFrm_HM_Log *m = Frm_HM_Log;
    const struct {
        const char *name;
        int family, logKind, block, retries;
        QString text;
        int nextBlock, interval;
        qint32 kind;
    } cases[] = {
        {"first failure", 0, LogDay, 12, 0,
         "Извините, ошибка обмена. Теплосчетчик получил сообщение с неверным кодом команды.  0", 12, 1500,
         ReqArchiveBlockDue},
        {"fifth failure", 0, LogDay, 12, 4, "Переход на следующий блок 13", 13, 2500, ReqArchiveBlockDue},
        {"last block", 0, LogDay, 159, 4,
         "Извините, ошибка обмена. Теплосчетчик получил сообщение с неверным кодом команды.  4  Окончание повторных "
         "запросов.",
         160, 0, ReqArchiveBlockSent},
        {"no meter identified", 2, LogDay, 12, 4,
         "Извините, ошибка обмена. Теплосчетчик получил сообщение с неверным кодом команды.  4  Окончание повторных "
         "запросов.",
         13, 0, ReqArchiveBlockSent},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m->ExTimer->SetEnabled(false);
        m->DeviceFamily = c.family;
        m->LogKind = c.logKind;
        m->LogBlock = c.block;
        m->LogRetries = c.retries;
        m->LogStop = 0;
        Frm_CalendarLog->LogRowCount = 40;
        m->RequestKind = ReqArchiveBlockSent;
        Send("5A000710200CAE", CmdReadArchiveBlock);
        // The status byte 03 brings the same reason as in the status cases above, so the block is
        // not taken.
        Answer("5A00069003F0");
        EXPECT_EQ(Panel0(), c.text);
        EXPECT_EQ(m->LogBlock, c.nextBlock);
        EXPECT_EQ(m->RequestKind, c.kind);
        EXPECT_EQ(m->ExTimer->Enabled(), c.interval != 0);
        if (c.interval) {
            EXPECT_EQ(m->ExTimer->Interval(), c.interval);
        }
        // Rows grow by 8 only in the case that skips a block.
        EXPECT_EQ(Frm_CalendarLog->LogRowCount, c.interval == 2500 ? 48 : 40);
    }
}

// Once LogStop is set, the next answer that is taken ends the read. LogLimitReached and the row
// count choose between three texts: stopped by the user, the log is empty, or the later entries
// are empty.
TEST_F(Receive, ArchiveReadEndsAtTheNextAnswerOnceStopped)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    const struct {
        quint8 endReached;
        int rows;
        QString text;
    } cases[] = {
        {0, 5, "Процесс чтения журнала прерван пользователем."},
        {1, 0, "Журнал пуст. Чтение журнала завершено."},
        {1, 5, "Последующие записи журнала пусты. Чтение журнала завершено."},
    };
    for (const auto &c : cases) {
        // The gauge is reset first, so a value of 100 can only come from this answer.
        Frm_CalendarLog->Gauge_MonthLog->setValue(0);
        Frm_CalendarLog->LogEndReached = c.endReached;
        m->LogKind = LogMonth;
        m->LogStop = 1;
        m->RequestKind = ReqArchiveBlockSent;
        Send("5A000710300C42", CmdReadArchiveBlock);
        // A block that the decoder takes: no retry, only the end.
        m->LogBlock = 5;
        Frm_CalendarLog->LogRowCount = c.rows;
        Answer("5A0007900000AE");
        EXPECT_EQ(Panel0(), c.text);
        EXPECT_FALSE(m->ExTimer->Enabled());
        EXPECT_FALSE(m->ExTOTimer->Enabled());
        EXPECT_EQ(Frm_CalendarLog->Gauge_MonthLog->value(), 100);
    }
}

// The archive tail only runs for the archive request's own answer.
TEST_F(Receive, AnotherRequestsAnswerDoesNotMoveTheArchiveRead)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->RequestKind = ReqArchiveBlockSent;
    m->LogBlock = 3;
    m->LogRetries = 0;
    // An adapter read while the read is under way leaves the kind at 4.
    Send("5A000561C4", CmdAdapterReadInfo);
    Answer("5A0006E10060");
    EXPECT_EQ(Panel0(), Ok);
    EXPECT_EQ(m->LogRetries, 0);
    EXPECT_FALSE(m->ExTimer->Enabled());
}

} // namespace
