// The factory window on a line the test plays: what each button puts on the line and what it
// refuses, the calibration points' shapes by status, the decoders' panels, edits and table
// rows, and the flow verification's points and errors.
#include "../main/EngineFixture.h"

#include <QSignalSpy>

#include "Application.h"
#include "Colors.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "FlowVerific.h"
#include "MeasuredValues.h"
#include "Other.h"
#include "PvyrFrame.h"
#include "TechWin.h"

using namespace enginetest;

namespace {

// A whole answer frame from the meter, address 0: code and data given, length and CRC added.
std::string AnswerHex(int code, const char *dataHex)
{
    // BuildFrame needs room for five bytes beyond the data and returns the frame's length.
    const auto data = Hex(dataHex);
    std::vector<std::uint8_t> frame(data.size() + 5);
    const std::size_t n = pvyr::BuildFrame(frame, 0, std::uint8_t(code), data);
    // Returned as hex text, which is the form Answer takes.
    return QByteArray(reinterpret_cast<const char *>(frame.data()), int(n)).toHex().toStdString();
}

// Builds the frame the program should send, trimmed to its real length so it can be compared byte
// for byte with what pty reads. For example, one data byte makes a six-byte frame, as in
// "5A0622000082".
std::vector<std::uint8_t> Request(int cmd, const char *dataHex)
{
    const auto data = Hex(dataHex);
    std::vector<std::uint8_t> frame(data.size() + 5);
    frame.resize(pvyr::BuildFrame(frame, 0, std::uint8_t(cmd), data));
    return frame;
}

// Fixture in which the test plays the meter: pty.Read takes what the program sent, and Answer
// feeds back a hex frame.
class FactoryWindow : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A point separator, so panels read "2.000". FlowVerification switches this to a comma.
        tk::SetDecimalSeparator(u'.');
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            // Keeps the whole request, so the caption and dialog type can be checked as well as
            // the text.
            boxes.push_back(r);
            return int(tk::mrOk);
        });
        w = Frm_Other;
    }
    void TearDown() override
    {
        tk::SetMessageHook(nullptr);
        tk::SetDecimalSeparator(QChar());
        EngineTest::TearDown();
    }
    // Reply does not check the resulting status. ReplyOk expects the success text.
    void Reply(int code, const char *dataHex) { Answer(AnswerHex(code, dataHex).c_str()); }
    // The meter's answer, then the status the receive handler leaves.
    void ReplyOk(int code, const char *dataHex)
    {
        Reply(code, dataHex);
        EXPECT_EQ(Panel0(), "Обмен успешно завершен.");
    }

    std::vector<tk::MessageRequest> boxes;
    TFrm_Other *w = nullptr;
};

TEST_F(FactoryWindow, IdentityWriteRefusesWhatTheMeterCannotTake)
{
    const struct {
        const char *sn, *man, *box;
    } cases[] = {
        {"1234567", "ABC", "Serial number is failure"},   {"123456789", "ABC", "Serial number is failure"},
        {"12345678", "AB", "Manufacturer code is failure"}, {"12345678", "abc", "Manufacturer code is failure"},
        {"12345678", "A1C", "Manufacturer code is failure"}, {"12345678", "ABCD", "Manufacturer code is failure"},
    };
    // Serial numbers of 7 or 9 characters are refused, as is any manufacturer code other than
    // three capital letters.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sn + std::string(" ") + c.man);
        boxes.clear();
        w->Edit_SN->setText(QString::fromLatin1(c.sn));
        w->Edit_ManCode->setText(QString::fromLatin1(c.man));
        w->Btn_SerialWrite->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].type, tk::MsgDlgType::Error);
        // The status panel is unchanged, so no exchange began.
        EXPECT_EQ(Panel0(), "-");
    }
    // A binary serial number takes digits only, as the packed one does.
    Frm_HM_Log->FwVersion = 0x503;
    for (const char *sn : {"-1234567", "$1234567"}) {
        boxes.clear();
        w->Edit_SN->setText(QString::fromLatin1(sn));
        w->Edit_ManCode->setText(QStringLiteral("ABC"));
        w->Btn_SerialWrite->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type, tk::MsgDlgType::Error);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("not a valid integer"))) << boxes[0].text.toStdString();
    }
    // None of the refused presses put a byte on the line.
    EXPECT_TRUE(pty.Read(1, 300).empty());
}

TEST_F(FactoryWindow, IdentityWriteLongFormFillsEmptyBoardGroups)
{
    Frm_HM_Log->FwVersion = 0x508;
    w->Edit_SN->setText(QStringLiteral("12345678"));
    w->Edit_ManCode->setText(QStringLiteral("ABC"));
    w->CmBox_DevType->setCurrentIndex(1);
    w->CmBox_DN->setCurrentIndex(1);
    w->Edit_PCB_SN1->setText(QStringLiteral("25"));
    w->Edit_PCB_SN2->clear();
    w->Edit_PCB_SN3->clear();
    w->Btn_SerialWrite->click();
    // 16 data bytes plus 5 makes 21. The empty board groups go out as 00 and 0000 and are written
    // back into their edits.
    EXPECT_EQ(pty.Read(21, 2000), Request(0x29, "12345678 0443 0C 20 25 00 0000 12345678"));
    EXPECT_EQ(w->Edit_PCB_SN2->text(), "00");
    EXPECT_EQ(w->Edit_PCB_SN3->text(), "0000");
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqSingleFrame);
    // Each answer code is the command plus 0x80, so 0x29 is answered with 0xA9.
    Reply(0xA9, "00");
    EXPECT_EQ(Panel0(), "Обмен успешно завершен.");
}

TEST_F(FactoryWindow, DisplayTestStepsThroughSixPatternsInTheOlderLayout)
{
    w->SpEdit_SIT->setValue(5);
    w->Btn_SIT->click();
    // Value 5 wraps to pattern 00, and the spin edit follows the sent value.
    EXPECT_EQ(pty.Read(6, 2000), Hex("5A0622000082"));
    EXPECT_EQ(w->SpEdit_SIT->value(), 0);
    w->SpEdit_SIT->setValue(4);
    w->Btn_SIT->click();
    EXPECT_EQ(pty.Read(6, 2000), Hex("5A0622050087"));
    EXPECT_EQ(Frm_HM_Log->ExpectedCmd, 0x22);
}

TEST_F(FactoryWindow, PasswordReadAndReset)
{
    w->Pnl_Psw->setText(QStringLiteral("old"));
    w->Btn_RPS->click();
    EXPECT_EQ(w->Pnl_Psw->text(), "");
    // The service code goes out as four hex digits, zero-padded, in both the password read and the
    // reset.
    const QByteArray code = QByteArray::number(FactoryServiceCode, 16).rightJustified(4, '0');
    EXPECT_EQ(pty.Read(7, 2000), Request(0x4F, code.constData()));
    // 0x04D2 is 1234.
    ReplyOk(0xCF, "04D2");
    EXPECT_EQ(w->Pnl_Psw->text(), "1234");
    w->Btn_SDP->click();
    EXPECT_EQ(pty.Read(7, 2000), Request(0x42, code.constData()));
}

TEST_F(FactoryWindow, CalibrationPointShapesFollowTheStatusNibbles)
{
    const struct {
        bool high;
        int status;
        std::uint32_t low, highShape;
        const char *text;
    } cases[] = {
        {false, 0x00, tk::clYellow, tk::clWhite, "Обмен успешно завершен."},
        {false, 0x40, tk::clGreen, tk::clWhite, "Калибровка успешно завершена."},
        {false, 0x41, tk::clRed, tk::clWhite, "Не удалось провести калибровку."},
        {true, 0x80, tk::clWhite, tk::clGreen, "Калибровка успешно завершена."},
        {true, 0x88, tk::clWhite, tk::clRed, "Не удалось провести калибровку."},
    };
    // The temperature goes out times 100 after the point's number: 5.0 becomes 01 01F4 (500), and
    // 70.0 becomes 02 1B58 (7000).
    w->SpEdit_T_Low->setValue(5.0);
    w->SpEdit_T_High->setValue(70.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        (c.high ? w->Btn_SendHigh : w->Btn_SendLow)->click();
        EXPECT_EQ(pty.Read(8, 2000), Request(0x3F, c.high ? "021B58" : "0101F4"));
        // A calibration point waits 20 s, against the 2 s of a measured-values read.
        EXPECT_EQ(Frm_HM_Log->ExTOTimer->Interval(), 20000);
        EXPECT_EQ(tk::Color(c.high ? w->Shape_High : w->Shape_Low), tk::clYellow);
        EXPECT_EQ(tk::Color(c.high ? w->Shape_Low : w->Shape_High), tk::clWhite);
        const std::string status = QByteArray::number(c.status, 16).rightJustified(2, '0').toStdString();
        // Status 0x00 leaves the pressed point yellow with the plain success text. 0x40 and 0x80
        // turn the low or high point green. 0x41 and 0x88 turn it red.
        Reply(0xBF, status.c_str());
        EXPECT_EQ(Panel0(), c.text);
        EXPECT_EQ(tk::Color(w->Shape_Low), c.low);
        EXPECT_EQ(tk::Color(w->Shape_High), c.highShape);
    }
    w->Btn_RCalibr->click();
    // Nine data bytes plus 5 makes the 14-byte request. Its answer with status 00 still reports
    // calibration success.
    EXPECT_EQ(pty.Read(14, 2000), Request(0x37, "00124F80 00124F80 00"));
    Reply(0xB7, "00");
    EXPECT_EQ(Panel0(), "Калибровка успешно завершена.");
}

TEST_F(FactoryWindow, ValuesThatDoNotFitAreRefusedByName)
{
    // 2148 × 1 000 000 exceeds the signed 32-bit range, whose top decodes as 2147.483647. This
    // value is refused and named in the box.
    w->Edit_KPer->setText(QStringLiteral("2148"));
    w->Btn_KWrite->click();
    // Restored so the coefficient write below refuses only A In.
    w->Edit_KPer->setText(QStringLiteral("1.0"));
    // The RTC offset goes out as 16 bits, -1 as FFFF. 70000 does not fit and is refused.
    w->Edit_RTC_Offset_Set->setText(QStringLiteral("70000"));
    w->Btn_RTC_Calibr_Write->click();
    // The layout's texts carry a comma; this test's separator is the point.
    for (QLineEdit *e : {w->Edit_R0In, w->Edit_BIn, w->Edit_R0Out, w->Edit_AOut, w->Edit_BOut})
        e->setText(QStringLiteral("1.0"));
    w->Edit_AIn->setText(QStringLiteral("1E200"));
    w->Btn_CwDWrite->click();
    // One box per refused value, in press order.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Kper is out of range");
    EXPECT_EQ(boxes[1].text, "RTC Offset is out of range");
    EXPECT_EQ(boxes[2].text, "A In is out of range");
    EXPECT_TRUE(pty.Read(1, 300).empty());
    // In range they go out, the thermometer write in the older layout.
    w->Edit_RTC_Offset_Set->setText(QStringLiteral("-1"));
    w->Btn_RTC_Calibr_Write->click();
    // The offset word FFFF, followed by 0000.
    EXPECT_EQ(pty.Read(9, 2000), Request(0x26, "FFFF 0000"));
    // Exponent notation is accepted when it fits.
    w->Edit_AIn->setText(QStringLiteral("3.91527E-03"));
    // Preset to show the thermometer write leaves the request kind alone.
    Frm_HM_Log->RequestKind = ReqReadChain;
    w->Btn_CwDWrite->click();
    const auto wcl = pty.Read(29, 2000);
    ASSERT_EQ(wcl.size(), 29u);
    // The length byte 0x1D equals the 29 bytes read. The first data word matches the one the
    // simulated meter records in PasswordAndTheOlderLayoutCommands.
    EXPECT_EQ(std::vector<std::uint8_t>(wcl.begin(), wcl.begin() + 7), Hex("5A1D120F4240FA"));
    EXPECT_EQ(Frm_HM_Log->RequestKind, ReqReadChain);
}

TEST_F(FactoryWindow, CalibrationReadsFillPanelsAndTheEditsAWriteSendsBack)
{
    w->Btn_RCF->click();
    // Command 0x06 has no data, so the request is 5 bytes.
    EXPECT_EQ(pty.Read(5, 2000), Request(0x06, ""));
    //          off  tcomp thr  RrefIn   RrefOut  shiftIn shiftOut scaleIn  scaleOut unused   mf df mcu
    ReplyOk(0x86, "FFFE 0064 001E 0124F800 0124F800 FF9C    8000     000F4240 000F41DC 00000000 03 1E 00C8");
    // Each value is traced from the answer: FFFE is -2, and 0124F800 is 19200000, which divided by
    // 10^6 gives 19.200000. FF9C is -100, which is -1.00. 8000 is -32768, which is -327.68.
    // 000F41DC is 999900, which gives 0.999900. 00C8 is 200, which is 2.00.
    EXPECT_EQ(w->Pnl_RTC_Offset->text(), "-2");
    EXPECT_EQ(w->Pnl_RTC_Tcomp->text(), "100");
    EXPECT_EQ(w->Pnl_DiffThrs->text(), "30 / 30");
    EXPECT_EQ(w->Pnl_RRefIn->text(), "19.200000");
    EXPECT_EQ(w->Pnl_Shift_Tin->text(), "-1.00");
    EXPECT_DOUBLE_EQ(w->SpEdit_ShiftTin->value(), -1.0);
    EXPECT_EQ(w->Pnl_Shift_Tout->text(), "-327.68");
    EXPECT_EQ(w->Pnl_Scale_Tout->text(), "0.999900");
    EXPECT_DOUBLE_EQ(w->SpEdit_ScaleTout->value(), 0.9999);
    EXPECT_EQ(w->Pnl_MF_Length->text(), "3");
    EXPECT_EQ(w->Pnl_Shift_MCUT->text(), "2.00");

    // A short answer shows nothing it does not carry and leaves the spin edits.
    w->SpEdit_ShiftTin->setValue(0.5);
    w->Btn_RCF->click();
    pty.Read(5, 2000);
    // Only the offset and the temperature compensation arrive. Panels for the missing fields stay
    // empty, and the spin edit keeps 0.5.
    ReplyOk(0x86, "0001 0002");
    EXPECT_EQ(w->Pnl_RTC_Offset->text(), "1");
    EXPECT_EQ(w->Pnl_Shift_Tin->text(), "");
    EXPECT_EQ(w->Pnl_DiffThrs->text(), "");
    EXPECT_DOUBLE_EQ(w->SpEdit_ShiftTin->value(), 0.5);

    w->Btn_KRead->click();
    pty.Read(5, 2000);
    ReplyOk(0x9D, "FFFFFFFF 000F4240 00000000 80000000 7FFFFFFF 00000001");
    // Coefficients are signed 32-bit values divided by 10^6: FFFFFFFF gives -0.000001, and
    // 80000000 gives -2147.483648.
    EXPECT_EQ(w->Edit_KPor->text(), "-0.000001");
    EXPECT_EQ(w->Edit_KMin->text(), "1.000000");
    EXPECT_EQ(w->Edit_KMid->text(), "-2147.483648");
    EXPECT_EQ(w->Edit_KNom->text(), "2147.483647");

    w->Btn_CwDRead->click();
    pty.Read(5, 2000);
    ReplyOk(0x8C, "0186A0FD 05F967F8 F61C8DF4 0186A003 00000100 000005FF");
    // R0 values show as integers, and the A and B values in exponent form with six decimals.
    EXPECT_EQ(w->Edit_R0In->text(), "-100");
    EXPECT_EQ(w->Edit_R0Out->text(), "100000000");
    EXPECT_EQ(w->Edit_AOut->text(), "1.000000E+00");
    EXPECT_EQ(w->Edit_BOut->text(), "-5.000000E-01");
}

TEST_F(FactoryWindow, UltrasonicSettingsAndBenchTests)
{
    w->Btn_USRead->click();
    EXPECT_EQ(pty.Read(5, 2000), Request(0x03, ""));
    ReplyOk(0x83, "02 01 00 01 0F 0F 03 04 08 3F E0 FF 05");
    EXPECT_EQ(w->SpEdit_TAAmount->value(), 2);
    EXPECT_EQ(w->CmBox_TPortDir->currentIndex(), 0);
    EXPECT_EQ(w->SpEdit_DivFire->value(), 16);
    EXPECT_EQ(w->CmBox_DivHClk->currentIndex(), 3);
    EXPECT_TRUE(w->ChBox_CT_M20->isChecked());
    EXPECT_FALSE(w->ChBox_CT_P20->isChecked());
    EXPECT_EQ(w->SpEdit_CmpThrs22->value(), -1);
    EXPECT_EQ(w->SpEdit_CmpThrs30->value(), -128);
    EXPECT_EQ(w->SpEdit_CmpThrsOffs30->value(), -2);
    w->Btn_USWrite->click();
    // The write sends back the 13 bytes just read, unchanged (13 plus 5 makes 18). So the edits
    // re-encode exactly what they decoded.
    EXPECT_EQ(pty.Read(18, 2000), Request(0x23, "02 01 00 01 0F 0F 03 04 08 3F E0 FF 05"));

    w->SpEdit_TestVolume->setValue(2.0);
    w->Btn_EnergyTest->click();
    // A volume of 2.0 goes out as 07D0, which is 2000.
    EXPECT_EQ(pty.Read(7, 2000), Request(0x3B, "07D0"));
    // 07D0 is 2.000. 0x1E8480 is 2000000, giving 2.000000. 0x1388 is 50.00, and 0x0FA0 is 40.00,
    // so the difference is 10.00.
    ReplyOk(0xBB, "07D0 001E8480 1388 0FA0");
    EXPECT_EQ(w->Pnl_V->text(), "2.000");
    EXPECT_EQ(w->Pnl_Q->text(), "2.000000");
    EXPECT_EQ(Frm_ExtInt->Pnl_Q->text(), "  2.000000");
    EXPECT_EQ(w->Pnl_TIn->text(), "50.00");
    EXPECT_EQ(w->Pnl_TOut->text(), "40.00");
    EXPECT_EQ(w->Pnl_DT->text(), "10.00");

    // The flow-verification point that is running gets the result too.
    Frm_FlowVerific->ActivePoint = 3;
    Frm_FlowVerific->Btn_Start3->setText(QStringLiteral("Стоп"));
    w->Btn_FlowTest->setText(QStringLiteral("Start flow test"));
    w->Btn_FlowTest->click();
    EXPECT_EQ(pty.Read(6, 2000), Request(0x3A, "11"));
    EXPECT_EQ(w->Btn_FlowTest->text(), "Stop flow test");
    EXPECT_EQ(w->Pnl_VolFlowTest->text(), "Flow test is execute");
    w->Btn_FlowTest->click();
    EXPECT_EQ(pty.Read(6, 2000), Request(0x3A, "02"));
    // 0x3039 is 12345, which shows as 12.345 in the factory window and in point 3. The point's
    // button returns to "Старт", and the active point stays 3.
    ReplyOk(0xBA, "02 00003039");
    EXPECT_EQ(w->Pnl_VolFlowTest->text(), "12.345");
    EXPECT_EQ(w->Btn_FlowTest->text(), "Start flow test");
    EXPECT_EQ(Frm_FlowVerific->Pnl_Cnt3->text(), "12.345");
    EXPECT_EQ(Frm_FlowVerific->Btn_Start3->text(), "Старт");
    EXPECT_EQ(Frm_FlowVerific->ActivePoint, 3);
}

// A measured-values answer of an Mc meter: answer bytes 4 to `last`, some set.
std::string MeasuredData(int last, const std::map<int, int> &set)
{
    std::string hex;
    for (int k = 4; k <= last; ++k) {
        const auto it = set.find(k);
        hex += QByteArray::number(it == set.end() ? 0 : it->second, 16).rightJustified(2, '0').toStdString();
    }
    return hex;
}

TEST_F(FactoryWindow, ShortAnswersShowNothingOfAnEarlierFrame)
{
    // Each decoder gets a whole answer, then one cut short: the bytes the short one lacks are
    // still in the frame buffer from the whole one and must not show.
    const auto exchange = [&](QAbstractButton *button, std::size_t requestLength, int code, const char *data) {
        button->click();
        EXPECT_EQ(pty.Read(requestLength, 2000).size(), requestLength);
        ReplyOk(code, data);
    };
    TFrm_ExtInt *cur = Frm_ExtInt;
    QLineEdit *coefficients[] = {w->Edit_KPor, w->Edit_KMin, w->Edit_KMax, w->Edit_R0In, w->Edit_AIn, w->Edit_BOut};
    exchange(w->Btn_KRead, 5, 0x9D, "000F4240 000F4240 000F4240 000F4240 000F4240 000F4240");
    exchange(w->Btn_CwDRead, 5, 0x8C, "0186A0FD 05F967F8 F61C8DF4 0186A003 00000100 000005FF");
    for (QLineEdit *e : coefficients)
        e->setText(QStringLiteral("kept"));
    // The short coefficient answer carries one word. Only KPor changes, to 0x00000001, which is
    // "0.000001".
    exchange(w->Btn_KRead, 5, 0x9D, "00000001");
    exchange(w->Btn_CwDRead, 5, 0x8C, "0186A0FD");
    EXPECT_EQ(w->Edit_KPor->text(), "0.000001");
    EXPECT_EQ(w->Edit_R0In->text(), "-100");
    for (QLineEdit *e : {w->Edit_KMin, w->Edit_KMax, w->Edit_AIn, w->Edit_BOut})
        EXPECT_EQ(e->text(), "kept") << e->objectName().toStdString();

    exchange(w->Btn_USRead, 5, 0x83, "05 01 00 01 0F 0F 03 04 08 3F E0 FF 05");
    w->SpEdit_TAAmount->setValue(1);
    // Only the last byte is missing, yet the amount, which is the first byte, is not taken either.
    // A settings answer shorter than 13 bytes sets nothing.
    exchange(w->Btn_USRead, 5, 0x83, "05 01 00 01 0F 0F 03 04 08 3F E0 FF");
    EXPECT_EQ(w->SpEdit_TAAmount->value(), 1);

    exchange(w->Btn_EnergyTest, 7, 0xBB, "07D0 001E8480 1388 0FA0");
    // 0x03E8 is 1000, which shows as 1.000. Fields beyond the volume clear, shown empty in the
    // factory window and as "Нет данных" in the current-values window.
    exchange(w->Btn_EnergyTest, 7, 0xBB, "03E8");
    EXPECT_EQ(w->Pnl_V->text(), "1.000");
    EXPECT_EQ(cur->Pnl_V->text(), "  1.000");
    for (QLabel *panel : {w->Pnl_Q, w->Pnl_TIn, w->Pnl_TOut, w->Pnl_DT})
        EXPECT_EQ(panel->text(), "") << panel->objectName().toStdString();
    for (QLabel *panel : {cur->Pnl_Q, cur->Pnl_Thot, cur->Pnl_Tcool, cur->Pnl_dT})
        EXPECT_EQ(panel->text(), "Нет данных") << panel->objectName().toStdString();

    Frm_HM_Log->FwVersion = 0x600;
    // 0x1420 at bytes 18 and 19 is 5152, which shows as 51.52.
    exchange(w->Btn_RMV, 5, 0x84, MeasuredData(56, {{18, 0x14}, {19, 0x20}}).c_str());
    EXPECT_EQ(cur->Pnl_Thot->text(), "  51.52");
    exchange(w->Btn_RMV, 5, 0x84, "00000000");
    EXPECT_EQ(w->Pnl_TIn->text(), "");
    EXPECT_EQ(cur->Pnl_Thot->text(), "Нет данных");
    EXPECT_EQ(cur->Pnl_ThotEr->text(), "Нет данных");

    Frm_FlowVerific->ActivePoint = 2;
    Frm_FlowVerific->Pnl_Cnt2->setText(QStringLiteral("Пролив"));
    exchange(w->Btn_FlowTest, 6, 0xBA, "02 00003039");
    // The first exchange reset the button to Start, so it is set back to Stop to make the short
    // answer's effect visible.
    w->Btn_FlowTest->setText(QStringLiteral("Stop flow test"));
    Frm_FlowVerific->Pnl_Cnt2->setText(QStringLiteral("Пролив"));
    exchange(w->Btn_FlowTest, 6, 0xBA, "02 0000");
    EXPECT_EQ(w->Btn_FlowTest->text(), "Start flow test");
    // The short answer lacks the volume, so the point's panel keeps "Пролив" even though the
    // button resets.
    EXPECT_EQ(Frm_FlowVerific->Pnl_Cnt2->text(), "Пролив");
}

TEST_F(FactoryWindow, MeasuredValuesFillBothWindowsOrATableRow)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->FwVersion = 0x517;
    m->RefTemp1 = m->RefTemp2 = 51.53;
    // A press of the read button ends technology polling, so the answer fills the panels.
    w->TechPolling = 1;
    w->Pnl_V->setText(QStringLiteral("old"));
    w->Btn_RMV->click();
    EXPECT_EQ(w->TechPolling, 0);
    EXPECT_EQ(w->Pnl_V->text(), "");
    EXPECT_EQ(pty.Read(5, 2000), Request(0x04, ""));
    // Measured values wait 2 s for their answer.
    EXPECT_EQ(m->ExTOTimer->Interval(), 2000);
    const std::string data = MeasuredData(36, {{18, 0x14}, {19, 0x28}, {20, 0x14}, {21, 0x32}, {22, 0x15},
                                               {23, 0x34}, {24, 0x01}, {17, 0x10}});
    ReplyOk(0x84, data.c_str());
    // 0x1428 is 5160, which shows as 51.60, and 0x1432 shows as 51.70. With both reference
    // temperatures at 51.53, only 51.70 gets MarkColour.
    EXPECT_EQ(w->Pnl_TIn->text(), "51.60");
    EXPECT_EQ(tk::Color(w->Pnl_TIn), tk::clBtnFace);
    EXPECT_EQ(w->Pnl_TOut->text(), "51.70");
    EXPECT_EQ(tk::Color(w->Pnl_TOut), factory::MarkColour);
    // Byte 17, 0x10, is 16, which shows as 0.0016. The inlet-outlet difference is 51.60 - 51.70 =
    // -0.10.
    EXPECT_EQ(w->Pnl_V->text(), "0.0016");
    EXPECT_EQ(w->Pnl_TInEr->text(), "Мин");
    EXPECT_EQ(w->Pnl_TOutEr->text(), "КЗ");
    EXPECT_EQ(w->Pnl_MagFlags->text(), "Есть");
    EXPECT_EQ(tk::Color(w->Pnl_MagFlags), tk::clBtnFace);
    TFrm_ExtInt *cur = Frm_ExtInt;
    EXPECT_EQ(cur->Pnl_V->text(), "  0.0016");
    EXPECT_EQ(cur->Pnl_Thot->text(), "  51.60");
    EXPECT_EQ(cur->Pnl_dT->text(), "  -0.10");
    EXPECT_EQ(cur->Pnl_ThotEr->text(), "Мин");
    EXPECT_EQ(cur->Pnl_Ver->text(), "Стоп");
    EXPECT_EQ(cur->Pnl_M->text(), "Нет данных");
    EXPECT_EQ(cur->Pnl_Pulses1->text(), "Нет данных");
    EXPECT_EQ(cur->Lbl_Q->text(), "Q, Гкал");

    // While the technology window polls, the answer is a row instead; it ends a read chain.
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    // Starts from a header and one row, so the answer makes the count 3.
    grid->SetRowCount(2);
    w->TechPolling = 1;
    w->Pnl_TIn->setText(QStringLiteral("kept"));
    m->RequestKind = ReqReadChain;
    m->TxLen = 5;
    // The chain is set up by hand: the request length is set, then the measured-values command is
    // sent with a 2 s wait.
    m->SendFrame(CmdRMV, 2000);
    pty.Read(5, 2000);
    Reply(0x84, data.c_str());
    EXPECT_EQ(m->RequestKind, ReqIdle);
    EXPECT_EQ(w->Pnl_TIn->text(), "kept");
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_FALSE(grid->Cells(0, 1).isEmpty());
    EXPECT_EQ(grid->Cells(5, 1), "51.60");
    EXPECT_EQ(grid->Cells(9, 1), "14153h");
    EXPECT_EQ(grid->Cells(1, 0), "Q, Gcal");
    EXPECT_EQ(Frm_TechWin->Lbl_Count->text(), "Count: 1");
    // Label1 mirrors the grid's top row.
    EXPECT_EQ(Frm_TechWin->Label1->text(), QString::number(grid->TopRow()));

    // A meter that is not identified: the panels stay and a row holds only its time.
    const auto whole = Hex(AnswerHex(0x84, data.c_str()).c_str());
    std::copy(whole.begin(), whole.end(), m->FrameBuf);
    m->RxCount = int(whole.size());
    // Family 2 is neither of the identified families. The panels keep their texts, and a polled
    // row gets only its time column.
    m->DeviceFamily = 2;
    w->TechPolling = 0;
    cur->Pnl_Thot->setText(QStringLiteral("kept"));
    w->DisplayMV();
    EXPECT_EQ(w->Pnl_TIn->text(), "kept");
    EXPECT_EQ(cur->Pnl_Thot->text(), "kept");
    w->TechPolling = 1;
    w->DisplayMV();
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_FALSE(grid->Cells(0, 2).isEmpty());
    for (int col = 1; col < 14; ++col)
        EXPECT_EQ(grid->Cells(col, 2), "") << col;
}

TEST_F(FactoryWindow, TechnologyTableKeepsItsNewestRowInView)
{
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    // A 200-pixel-high window limits how many rows fit. The assertion makes sure more than two do.
    Frm_TechWin->resize(1000, 200);
    Frm_TechWin->show();
    w->TechPolling = 1;
    grid->SetRowCount(2);
    const int fit = grid->RowsThatFit();
    ASSERT_GT(fit, 2);
    // A four-byte data answer is 9 bytes. Both the buffer and the count are set, so each DisplayMV
    // call adds one row.
    std::copy_n(Hex(AnswerHex(0x84, "00000000").c_str()).begin(), 9, Frm_HM_Log->FrameBuf);
    Frm_HM_Log->RxCount = 9;
    for (int i = 0; i < fit + 3; ++i)
        w->DisplayMV();
    // Two rows plus fit + 3 added rows gives fit + 5.
    EXPECT_EQ(grid->RowCount(), fit + 5);
    // Each row past what fits moved the top row on by one.
    EXPECT_EQ(grid->TopRow(), 1 + (fit + 5 - fit));
    EXPECT_EQ(Frm_TechWin->Label1->text(), QString::number(grid->TopRow()));
    EXPECT_EQ(Frm_TechWin->Lbl_Count->text(), QStringLiteral("Count: %1").arg(fit + 3));
    Frm_TechWin->hide();
}

class FlowVerification : public FactoryWindow {
protected:
    void SetUp() override
    {
        FactoryWindow::SetUp();
        // Flow verification reads and shows numbers with a comma.
        tk::SetDecimalSeparator(u',');
        v = Frm_FlowVerific;
    }
    TFrm_FlowVerific *v = nullptr;
};

TEST_F(FlowVerification, StartAndStopOfAPoint)
{
    v->Edit_EtCnt2->setText(QStringLiteral("5"));
    v->Pnl_Err2->setText(QStringLiteral("1"));
    // Starting a point clears its reference and error, marks it active, and sends 3A 11.
    v->Btn_Start2->click();
    EXPECT_EQ(pty.Read(6, 2000), Request(0x3A, "11"));
    EXPECT_EQ(v->Btn_Start2->text(), "Стоп");
    EXPECT_EQ(v->Pnl_Cnt2->text(), "Пролив");
    EXPECT_EQ(v->Edit_EtCnt2->text(), "");
    EXPECT_EQ(v->Pnl_Err2->text(), "");
    EXPECT_EQ(v->ActivePoint, 2);
    v->Btn_Start2->click();
    EXPECT_EQ(pty.Read(6, 2000), Request(0x3A, "02"));
    // Stopping sends 3A 02, but the button says "Стоп" until the answer arrives.
    EXPECT_EQ(v->Btn_Start2->text(), "Стоп");
    // 0x2800 is 10240, which shows as "10,240".
    ReplyOk(0xBA, "02 00002800");
    EXPECT_EQ(v->Pnl_Cnt2->text(), "10,240");
    EXPECT_EQ(v->Btn_Start2->text(), "Старт");
}

TEST_F(FlowVerification, ErrorsOfEveryCompletedPointHiddenOrNot)
{
    const struct {
        const char *meter, *reference, *error;
    } rows[] = {
        {"10,250", "10,000", "2,500"}, {"9,950", "10,000", "-0,500"}, {"1,000", "0", ""},
        {"Пролив", "1,000", "kept"}, {"10,100", "10", "1,000"},
    };
    QLabel *meters[] = {v->Pnl_Cnt1, v->Pnl_Cnt2, v->Pnl_Cnt3, v->Pnl_Cnt4, v->Pnl_Cnt5};
    QLineEdit *refs[] = {v->Edit_EtCnt1, v->Edit_EtCnt2, v->Edit_EtCnt3, v->Edit_EtCnt4, v->Edit_EtCnt5};
    QLabel *errors[] = {v->Pnl_Err1, v->Pnl_Err2, v->Pnl_Err3, v->Pnl_Err4, v->Pnl_Err5};
    for (int k = 0; k < 5; ++k) {
        meters[k]->setText(QString::fromUtf8(rows[k].meter));
        refs[k]->setText(QString::fromUtf8(rows[k].reference));
        errors[k]->setText(QStringLiteral("kept"));
    }
    // Raising the count to 5 and lowering it to 2 hides points 3 to 5. Calc still works out all
    // five.
    v->SpEdit_Number->setValue(5);
    v->SpEdit_Number->setValue(2);
    EXPECT_TRUE(v->Btn_Start3->isHidden());
    EXPECT_TRUE(v->Pnl_Err5->isHidden());
    EXPECT_FALSE(v->Pnl_Err2->isHidden());
    v->Btn_Calc->click();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(errors[k]->text(), QString::fromUtf8(rows[k].error)) << k + 1;
    ASSERT_EQ(boxes.size(), 1u);
    // Only the zero reference raised a box.
    EXPECT_EQ(boxes[0].text, "Показание образцового расходомера в точке 3 равно нулю.");
}

} // namespace
