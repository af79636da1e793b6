// The identification answer through its decoder: type words, the firmware thresholds of both
// families, the model tables, and answers that stop early.
#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <vector>

#include "Application.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "Other.h"
#include "ProgramFixture.h"
#include "PvyrFrame.h"

namespace {

// This marker is written into Lbl_DevType4 after the button press, so a case whose decoder never
// writes the interface line still shows "-".
const QString Unchanged = QStringLiteral("-");

// The answer's bytes 4 to 38, as a meter of the Mc family with firmware 0x901 sends them.
std::vector<quint8> Fields(quint16 type, quint16 fw)
{
    // fromHex skips the blanks, which leaves 35 bytes, and f[i] holds answer byte i + 4.
    const QByteArray hex = QByteArray::fromHex("0000 0102 0000 5631 12345678 0443 04 15 0105 15032024 103000"
                                               "2510000000012345 06 00");
    std::vector<quint8> f(hex.begin(), hex.end());
    // The words are stored high byte first: type 0x1010 gives f[0] = f[1] = 0x10, and firmware
    // 0x901 gives f[4] = 0x09, f[5] = 0x01.
    f[0] = quint8(type >> 8), f[1] = quint8(type);
    f[4] = quint8(fw >> 8), f[5] = quint8(fw);
    return f;
}

// Writes hex over the fields from the answer offset on.
void Put(std::vector<quint8> &f, int offset, const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    // Offset 29 writes from f[25]. The offset plus the byte count must stay within byte 38,
    // because the vector is not grown.
    std::copy(bytes.begin(), bytes.end(), f.begin() + (offset - 4));
}

class Ident : public ::testing::Test {
protected:
    void SetUp() override
    {
        // New windows for every test mean that state left by one test cannot reach the next.
        windows = std::make_unique<testsupport::ProgramWindows>();
        m = Frm_HM_Log;
        m->EditionCode = EditionBrandUser;
        // Nothing goes out in the text-line protocol: the button only clears the lines.
        Frm_IrDA_Cfg->ProtocolIndex = TFrm_IrDA_Cfg::ProtocolTextLines;
    }
    void TearDown() override
    {
        // ModelAndInterfaceTexts changes the separator, so it is reset here before the windows are
        // destroyed.
        tk::SetDecimalSeparator(QChar());
        windows.reset();
    }

    // The button's resets, then the answer with these fields into the decoder.
    void Identify(const std::vector<quint8> &fields)
    {
        // The click comes first, because the button clears Lbl_DevType4; the marker written after
        // it shows whether decoding wrote that line.
        m->Btn_ReadDevTypeClick();
        m->Lbl_DevType4->setText(Unchanged);
        m->FrameStart = 0;
        // The frame is built at buffer offset 0, which matches FrameStart; RxCount is its length,
        // which DisplayHC_Msg reads as the answer's extent.
        m->RxCount = int(pvyr::BuildFrame(m->FrameBuf, 0, 0x81, fields));
        ASSERT_GT(m->RxCount, 0);
        m->DisplayHC_Msg();
    }
    bool AnyDeviceMenuEnabled() const
    {
        return m->ItemDevice->isEnabled() || m->ItemInterface->isEnabled() || m->ItemHMcfg->isEnabled() ||
               m->ItemIntCfg->isEnabled();
    }

    std::unique_ptr<testsupport::ProgramWindows> windows;
    TFrm_HM_Log *m = nullptr;
};

TEST_F(Ident, TypeWordsGiveFamilyAndModel)
{
    struct Case {
        quint16 type;
        quint8 byte38;
        qint32 family, model;
    };
    // The type words step across each high-byte boundary. Family 2 means no meter was found. For
    // 0x14xx and 0x21xx the model comes from the last byte instead.
    const Case cases[] = {
        {0x0FFF, 0, 2, 0}, {0x1000, 0, 0, 1}, {0x10FF, 0, 0, 1}, {0x1100, 0, 0, 2}, {0x11FF, 0, 0, 2},
        {0x1234, 0, 2, 0}, {0x1300, 0, 0, 4}, {0x1400, 7, 0, 7},  {0x14FF, 9, 0, 9},  {0x2000, 0, 1, 1},
        {0x20FF, 0, 1, 1}, {0x2100, 5, 1, 5}, {0x21FF, 3, 1, 3},  {0x2200, 0, 2, 0},
    };
    for (const Case &c : cases) {
        auto f = Fields(c.type, 0x901);
        // The last field is answer byte 38.
        f.back() = c.byte38;
        Identify(f);
        EXPECT_EQ(m->DeviceFamily, c.family) << std::hex << c.type;
        EXPECT_EQ(m->DeviceModel, c.model) << std::hex << c.type;
        // An unknown type leaves DevTypeCode as it was (see the next test), so there is nothing to
        // compare for family 2.
        if (c.family != 2) {
            EXPECT_EQ(m->DevTypeCode, c.type);
        }
    }
}

TEST_F(Ident, UnknownTypeWordTouchesNothingElse)
{
    // Values preset away from what the answer carries show that an unknown type writes none of
    // them.
    m->DevTypeCode = 0x1010;
    m->ModCode = 12;
    m->FwVersion = 0x901;
    // As the user editions start.
    m->ItemDevice->setEnabled(false);
    m->ItemInterface->setEnabled(false);
    m->ItemIntCfg->setEnabled(false);
    Identify(Fields(0x1234, 0x799));
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик не обнаружен");
    EXPECT_EQ(m->Lbl_DevType1->text(), "");
    EXPECT_EQ(m->Lbl_DevType2->text(), "");
    EXPECT_EQ(m->Lbl_DevType3->text(), "");
    EXPECT_EQ(m->DevTypeCode, 0x1010);
    EXPECT_EQ(m->ModCode, 12);
    EXPECT_EQ(m->FwVersion, 0x901);
    EXPECT_FALSE(AnyDeviceMenuEnabled());
}

TEST_F(Ident, McSerialAndBoardByFirmware)
{
    struct Case {
        quint16 fw;
        int offset;
        const char *hex;
        qint32 modBefore;
        const char *serialLine;
        const char *panel;
        const char *editSn;   // "777": not written
        const char *pcb4;
        qint32 mod;
        bool intCfg;
    };
    // Firmware 0x503 reads the serial in binary: 0x00BC614E is 12345678, shown as "12 345 678",
    // and Edit_SN keeps its preset. From 0x504 on, the hex digits are shown as they stand. From
    // 0x508 on, the board number is shown, and it decides ModCode and whether ItemIntCfg is
    // enabled.
    const Case cases[] = {
        {0x503, 12, "00BC614E", 12, "Зав. номер: 12 345 678", "12 345 678", "777", "00000777", 12, true},
        {0x504, 12, "12345678", 12, "Зав. номер: 123 45678", "123 45678", "12345678", "12345678", 12, true},
        {0x504, 12, "00000123", 12, "Зав. номер: 000 00123", "000 00123", "123", "00000123", 12, true},
        {0x504, 12, "FFFFFFFF", 12, "Зав. номер: ", "", "166666665", "16666666", 12, true},
        {0x507, 29, "2508000000012345", 8, "Зав. номер: 123 45678", "123 45678", "12345678", "12345678", 8, true},
        {0x508, 29, "2508000000012345", 0, "Зав. номер: 123 45678   Номер ЭБ: 2508000000012345", "123 45678",
         "12345678", "00012345", 8, false},
        {0x508, 29, "2510000000012345", 0, "Зав. номер: 123 45678   Номер ЭБ: 2510000000012345", "123 45678",
         "12345678", "00012345", 10, true},
        {0x508, 29, "2572000000012345", 8, "Зав. номер: 123 45678   Номер ЭБ: 2572000000012345", "123 45678",
         "12345678", "00012345", 72, true},
        {0x508, 29, "2510000000000000", 8, "Зав. номер: 123 45678   Номер ЭБ: 2510000000000000", "123 45678",
         "12345678", "00000000", 200, true},
        {0x508, 29, "25B5000000012345", 8, "Зав. номер: 123 45678   Номер ЭБ: 25B5000000012345", "123 45678",
         "12345678", "00012345", 200, true},
        // Digits that are no decimal number say nothing about the interface.
        {0x508, 29, "25A4000000012345", 8, "Зав. номер: 123 45678   Номер ЭБ: 25A4000000012345", "123 45678",
         "12345678", "00012345", 200, true},
        {0x508, 29, "250800000C012345", 0, "Зав. номер: 123 45678   Номер ЭБ: 250800000C012345", "123 45678",
         "12345678", "0C012345", 200, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        auto f = Fields(0x1010, c.fw);
        Put(f, c.offset, c.hex);
        m->ModCode = c.modBefore;
        // The preset "777" shows which firmware versions leave the serial edit alone.
        Frm_Other->Edit_SN->setText(QStringLiteral("777"));
        Identify(f);
        EXPECT_EQ(m->FwVersion, c.fw);
        EXPECT_EQ(m->Lbl_DevType2->text(), QString::fromUtf8(c.serialLine));
        EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), QString::fromUtf8(c.panel));
        EXPECT_EQ(Frm_Other->Edit_SN->text(), c.editSn);
        EXPECT_EQ(Frm_Other->Edit_PCB_SN4->text(), c.pcb4);
        EXPECT_EQ(m->ModCode, c.mod);
        EXPECT_EQ(m->ItemIntCfg->isEnabled(), c.intCfg);
        // The other three menus unlock for every known type, whatever the board number says.
        EXPECT_TRUE(m->ItemDevice->isEnabled() && m->ItemHMcfg->isEnabled() && m->ItemInterface->isEnabled());
    }
}

TEST_F(Ident, ModelAndInterfaceTexts)
{
    // The expected model texts need the Cyrillic letter at U+041C, not the Latin M that looks the
    // same.
    const QString cyrM(QChar(0x041C));
    struct Case {
        quint16 type, fw;
        const char *board;
        QString model, iface, qn;
    };
    const Case cases[] = {
        {0x1010, 0x799, "2510000000012345", "Теплосчетчик: ZKP-T", Unchanged, ""},
        {0x1010, 0x79A, "2510000000012345", "Теплосчетчик: ZKP-T 15/0.6", "Интерфейс: M-Bus", "  Qn: 2,5 куб.м/ч"},
        {0x1010, 0x79A, "2510000000000000", "Теплосчетчик: ZKP-T 15/0.6", Unchanged, "  Qn: 2,5 куб.м/ч"},
        {0x131A, 0x79A, "2500000000012345", "Теплосчетчик: \"Велтар 06.V1\"", "Интерфейс: нет", "  Qn: 2,5 куб.м/ч"},
        {0x1123, 0x79A, "2580000000012345", "Теплосчетчик: \"Велтар\"", Unchanged, "  Qn: 2,5 куб.м/ч"},
        {0x1125, 0x79A, "2573000000012345", "Теплосчетчик: \"ЖКЛ 15.V2.N\"", "Интерфейс: NB-Fi", "  Qn: 2,5 куб.м/ч"},
        {0x1022, 0x79A, "2502000000012345", "Теплосчетчик: \"Велтар 06.V1." + cyrM + "\"", "Интерфейс: M-Bus",
         "  Qn: 2,5 куб.м/ч"},
        {0x1026, 0x79A, "2506000000012345", "Теплосчетчик: \"Велтар 06.V1.IM\"",
         "Интерфейс: M-Bus + имп.вх./вых.", "  Qn: 2,5 куб.м/ч"},
        {0x101A, 0x79A, "2584000000012345", "Теплосчетчик: ZKP-T", Unchanged, "  Qn: 2,5 куб.м/ч"},
        {0x141A, 0x79A, "2584000000012345", "Теплосчетчик: \"Велтар 06.V1.L\"", "Интерфейс: LoRaWAN", "  Qn: 2,5 куб.м/ч"},
        {0x1042, 0x79A, "2587000000012345", "Теплосчетчик: \"Велтар - LoRaWAN\"", Unchanged, "  Qn: 2,5 куб.м/ч"},
        {0x1310, 0x79A, "2502000000012345", "Теплосчетчик: ZKP-T-15/0.6", Unchanged, "  Qn: 2,5 куб.м/ч"},
        {0x1410, 0x79A, "2520000000012345", "Теплосчетчик: ZKP-T-15/0.6", "Интерфейс: RS-485", "  Qn: 2,5 куб.м/ч"},
        {0x1099, 0x79A, "2500000000012345", "Теплосчетчик: ?????", Unchanged, "  Qn: 2,5 куб.м/ч"},
        {0x2025, 0x100, "2540000000012345", "Теплосчетчик: ЦРН", Unchanged, ""},
        {0x2025, 0x101, "2540000000012345", "Теплосчетчик: \"ЦРН-20.25\"", "Интерфейс: нет", "  Qn: 2,5 куб.м/ч"},
        {0x2010, 0x101, "2502000000012345", "Теплосчетчик: ZKP-U 15/0.6", Unchanged, "  Qn: 2,5 куб.м/ч"},
        {0x2010, 0x101, "2506000000012345", "Теплосчетчик: ZKP-U 15/0.6", "Интерфейс: M-Bus", "  Qn: 2,5 куб.м/ч"},
        {0x2036, 0x101, "2570000000012345", "Теплосчетчик: \"ЦРН-15.06.N.I\"", "Интерфейс: NB-Fi + имп.вход",
         "  Qn: 2,5 куб.м/ч"},
        {0x2042, 0x101, "2542000000012345", "Теплосчетчик: \"ЦРН-20.25." + cyrM + "\"", "Интерфейс: M-Bus",
         "  Qn: 2,5 куб.м/ч"},
        {0x2025, 0x101, "2540000000000000", "Теплосчетчик: ЦРН", Unchanged, "  Qn: 2,5 куб.м/ч"},
        {0x2120, 0x101, "2500000000012345", "Теплосчетчик: ЦРН", Unchanged, "  Qn: 2,5 куб.м/ч"},
    };
    // With ',' as separator, byte 37 = 0x19 = 25 tenths is shown as "2,5".
    tk::SetDecimalSeparator(u',');
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.board);
        auto f = Fields(c.type, c.fw);
        Put(f, 29, c.board);
        // This overwrites answer byte 37, the same in every case, so the rows differ only in type,
        // firmware and board number.
        Put(f, 37, "19");
        Identify(f);
        EXPECT_EQ(m->Lbl_DevType->text(), c.model);
        EXPECT_EQ(m->Lbl_DevType4->text(), c.iface);
        // The prefix comes from the default bytes 16 to 19. Only the Qn suffix varies, and it is
        // absent for firmware 0x799 and for 0x100.
        EXPECT_EQ(m->Lbl_DevType3->text(), "Код производителя: ABC  Тип: \"обратный\"  DN: 15" + c.qn);
    }
}

TEST_F(Ident, ManufacturerTypeAndDn)
{
    struct Case {
        const char *bytes16to19;
        const char *line;
        const char *panelType;
        int typeItem, dnItem;
    };
    const Case cases[] = {
        {"04430415", "Код производителя: ABC  Тип: \"обратный\"  DN: 15", "\"обратный\" (04h)", 0, 0},
        {"6B500C20", "Код производителя: ZZP  Тип: \"подающий\"  DN: 20", "\"подающий\" (0Ch)", 1, 1},
        {"04430725", "Код производителя: ABC  Тип:   DN: 25", "", 1, 0},
    };
    for (const Case &c : cases) {
        auto f = Fields(0x1010, 0x901);
        Put(f, 16, c.bytes16to19);
        // The combo is preset to item 1, so a type byte the decoder does not know (07 in the third
        // case) leaves it there.
        Frm_Other->CmBox_DevType->setCurrentIndex(1);
        Identify(f);
        EXPECT_EQ(m->Lbl_DevType3->text().left(QString::fromUtf8(c.line).size()), QString::fromUtf8(c.line));
        // "Код производителя: " is 19 characters long, so mid(19, 3) is the three-letter code that
        // must also fill the panel.
        EXPECT_EQ(Frm_ExtInt->Pnl_Man->text(), m->Lbl_DevType3->text().mid(19, 3));
        EXPECT_EQ(Frm_Other->Edit_ManCode->text(), Frm_ExtInt->Pnl_Man->text());
        EXPECT_EQ(Frm_ExtInt->Pnl_Type->text(), QString::fromUtf8(c.panelType));
        EXPECT_EQ(Frm_Other->CmBox_DevType->currentIndex(), c.typeItem);
        EXPECT_EQ(Frm_Other->CmBox_DN->currentIndex(), c.dnItem);
    }
}

TEST_F(Ident, ExtendedVersionLineInMakerEditions)
{
    // Only editions 0, 2 and 6 append the model byte and the date and time fields to the version
    // line.
    for (int edition : {0, 1, 2, 3, 5, 6}) {
        m->EditionCode = edition;
        auto f = Fields(0x1400, 0x0799);
        f.back() = 7;
        Identify(f);
        const bool extended = edition == 0 || edition == 2 || edition == 6;
        EXPECT_EQ(m->Lbl_DevType1->text(), extended ? "Версия ПО: 01.02.07.99.105.V1.7  15.03.2024  10:30:00"
                                                    : "Версия ПО: 01.02.07.99.105")
            << edition;
    }
}

// An answer that ends early shows none of the buffer's older bytes: fields past its end are
// left out and their steps skipped.
TEST_F(Ident, ShortAnswerReadsOnlyItsFields)
{
    auto full = Fields(0x1410, 0x79A);
    Put(full, 29, "2520000000012345");
    full.back() = 7;
    Identify(full);
    // The full answer sets stale values first, so the short answer below can show that it does not
    // read them.
    ASSERT_EQ(m->ModCode, 20);
    ASSERT_EQ(m->DeviceModel, 7);

    // Up to byte 28 (no board number): ModCode keeps its value, the stale board bytes and model
    // byte stay unread.
    auto shortAnswer = Fields(0x1410, 0x508);
    Put(shortAnswer, 29, "2508000000012345");
    // 25 fields cover the answer through byte 28.
    shortAnswer.resize(29 - 4);
    m->ModCode = 10;
    Identify(shortAnswer);
    // The model is reset to 0 rather than kept at 7 from the previous answer.
    EXPECT_EQ(m->DeviceModel, 0);
    EXPECT_EQ(m->ModCode, 10);
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 123 45678");
    EXPECT_TRUE(m->ItemIntCfg->isEnabled());

    // Up to byte 9: the version, nothing else.
    auto tiny = Fields(0x2010, 0x101);
    // Six fields carry bytes 4 to 9: the type word, two bytes and the firmware.
    tiny.resize(10 - 4);
    Identify(tiny);
    EXPECT_EQ(m->DeviceFamily, 1);
    EXPECT_EQ(m->FwVersion, 0x101);
    // The version line lacks the parts that follow in longer answers, and the lines after it keep
    // only their captions.
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.01.01");
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: ");
    EXPECT_EQ(m->Lbl_DevType3->text(), "Код производителя:   Тип: ");
    EXPECT_EQ(m->ModCode, 10);

    // Without even a type word nothing is identified.
    Identify({});
    // An answer without even a type word gives family 2 and the not-found text.
    EXPECT_EQ(m->DeviceFamily, 2);
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик не обнаружен");
}

TEST_F(Ident, ReadChainEndsWithIdentification)
{
    // The decoder is called directly while a read chain is pending, without the button; the chain
    // must end in idle.
    m->RequestKind = ReqReadChain;
    auto f = Fields(0x1010, 0x901);
    m->FrameStart = 0;
    m->RxCount = int(pvyr::BuildFrame(m->FrameBuf, 0, 0x81, f));
    m->DisplayHC_Msg();
    EXPECT_EQ(m->RequestKind, ReqIdle);
}

} // namespace
