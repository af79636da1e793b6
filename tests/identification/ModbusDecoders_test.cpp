// The Modbus identification, current-value, last-hour and last-day decoders on answers written
// register by register: each map's lines and fields, type codes, serial, manufacturer, version
// and board-number texts, the edition parts, the value panels, error states and walks.
#include "../main/ModbusAnswerFixture.h"

#include "ExtInterface.h"
#include "Other.h"
#include "RTC.h"
#include "StringGrid.h"
#include "TechWin.h"

using namespace modbustest;
using enginetest::Panel0;

namespace {

// Builds a read-holding-registers answer from device 1: address 1, function 3, byte count, then
// each register high byte first. For {0x1234} it yields 01 03 02 12 34. No checksum is appended.
std::vector<std::uint8_t> Read(const std::vector<quint16> &regs)
{
    std::vector<std::uint8_t> b{0x01, 0x03, std::uint8_t(2 * regs.size())};
    for (quint16 r : regs) {
        b.push_back(std::uint8_t(r >> 8));
        b.push_back(std::uint8_t(r));
    }
    return b;
}

class ModbusDecoders : public ModbusAnswerTest {
protected:
    // Disables the five menu items so a test can see which of them a decode turns back on. Items
    // the decode leaves alone stay off.
    static void LockMenus()
    {
        TFrm_HM_Log *m = Frm_HM_Log;
        for (QAction *item : {m->ItemIntTrans, m->ItemIntCfg, m->ItemIntSearch, m->ItemSetParam, m->ItemHMcfg})
            item->setEnabled(false);
    }
    // An identification answer of 18 registers; the map is chosen by registers 2, 8 and 9.
    static void Identify(const std::vector<quint16> &regs)
    {
        // Setting the first panel to "-" makes the success check below prove this exchange, not an
        // earlier one. The four lines are cleared so each expectation sees only what this answer
        // wrote.
        Frm_HM_Log->StatusBar->SetPanelText(0, "-");
        for (QLabel *l : {Frm_HM_Log->Lbl_DevType, Frm_HM_Log->Lbl_DevType1, Frm_HM_Log->Lbl_DevType2,
                          Frm_HM_Log->Lbl_DevType3})
            l->clear();
        // The fifth line keeps this marker only when the decoded type writes no interface text, as
        // the first Map901 case checks.
        Frm_HM_Log->Lbl_DevType4->setText("earlier");
        // Announces a read from register 0 of as many registers as the answer carries, so the
        // decoder judges the answer against this request.
        Request(0x0000, int(regs.size()));
        Receive(Read(regs));
        EXPECT_TRUE(Panel0().startsWith("Обмен успешно завершен")) << Panel0().toStdString();
    }
    // Map 901 layout: register 0 holds 0x0102, shown as version "01.02"; register 2 holds the
    // firmware word; registers 4 and 5 hold the serial low word first, so 0x5678 and 0x1234 read
    // as 12345678; register 8 holds the type code.
    static std::vector<quint16> Map901(quint16 type, quint16 fw = 0x0901)
    {
        std::vector<quint16> r(18, 0);
        r[0] = 0x0102;
        r[2] = fw;
        r[4] = 0x5678;
        r[5] = 0x1234;
        r[8] = type;
        r[10] = 0xEEEE;   // beyond the map: dropped
        return r;
    }
    // Edition-2 answer: map 901 with firmware 0x1601, plus the edition parts from register 0x0A
    // on. Register 0x0B 0x0A05 ends the version as ".A05", and with its high byte cleared as
    // ".005". Register 0x10 set to 2 adds the "Тип" part of the third line.
    static std::vector<quint16> MapEd2(quint16 type)
    {
        std::vector<quint16> r = Map901(type, 0x1601);
        r[0x0A] = 0x1601;
        r[0x0B] = 0x0A05;
        r[0x0C] = 0x0443;
        r[0x0D] = 0x0015;
        r[0x0E] = 0x000F;
        r[0x0F] = 0x0003;
        r[0x10] = 0x0000;
        return r;
    }
    // Map 521: board number registers highest first.
    static std::vector<quint16> Map521(quint16 type, std::array<quint16, 4> board)
    {
        // Map 521 puts the serial in registers 0x10 and 0x11, low word first, and the type in
        // register 9. Register 0x0A supplies the "AB" suffix of the version.
        std::vector<quint16> r(18, 0);
        r[0] = 0x0102;
        r[2] = 0x0600;
        r[3] = 0x1F0A;
        r[4] = 0x2024;
        r[5] = 0x2406;
        r[6] = 0x4500;
        r[7] = 0x0013;
        r[8] = 0x0C00;
        r[9] = type;
        r[0x0A] = 0x4142;   // "AB"
        // The first board element goes to register 0x0F. So {0x0008, 0, 0x0012, 0x3456} fills 0x0F
        // down to 0x0C and reads back as board number "0008000000123456".
        for (int k = 0; k < 4; ++k)
            r[0x0F - k] = board[std::size_t(k)];
        r[0x10] = 0x5678;
        r[0x11] = 0x1234;
        return r;
    }
    // Map 519 puts the type in register 0, the firmware 0x0519 in register 2 and "V1" in register
    // 3. Register 0x10 holds 0x0014, which reads back as mod code 14 and as the leading "0014" of
    // the board number.
    static std::vector<quint16> Map519(quint16 type)
    {
        std::vector<quint16> r(18, 0);
        r[0] = type;
        r[1] = 0x0102;
        r[2] = 0x0519;
        r[3] = 0x5631;   // "V1"
        r[4] = 0x5678;
        r[5] = 0x1234;
        r[6] = 0x0443;
        r[7] = 0x0020;
        r[8] = 0x1F0A;
        r[9] = 0x2024;
        r[0x0A] = 0x2406;
        r[0x0B] = 0x4500;
        r[0x0C] = 0x1300;
        r[0x0D] = 0x3456;
        r[0x0E] = 0x0012;
        r[0x0F] = 0x0000;
        r[0x10] = 0x0014;
        return r;
    }
};

TEST_F(ModbusDecoders, Map901)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // Type 0x1234 names the meter but writes no interface line, so the fifth line keeps "earlier".
    // The meter-configuration menu still comes back on.
    LockMenus();
    Identify(Map901(0x1234));
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: \"Велтар - NB-Fi\"");
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02");
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 123 45678");
    EXPECT_EQ(m->Lbl_DevType4->text(), "earlier");
    EXPECT_EQ(Frm_ExtInt->Pnl_Serial->text(), "123 45678");
    // The serial text drops the space the labels show, and the firmware word from register 2 is
    // kept as 0x901.
    EXPECT_EQ(m->DevSerialText, "12345678");
    EXPECT_EQ(m->DevManufText, "ZQK");
    EXPECT_EQ(m->DevVersionText, "0");
    EXPECT_EQ(m->DevTypeCode, 0x1234);
    EXPECT_EQ(m->FwVersion, 0x901);
    EXPECT_EQ(m->MbRegCount, 0);
    EXPECT_EQ(m->MbRegAddr, 0x0A) << "registers 0x0A to 0x11 dropped";
    EXPECT_TRUE(m->ItemHMcfg->isEnabled());

    // Type 0x1010 in the same map writes the interface line over the "earlier" marker.
    Identify(Map901(0x1010));
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: ZKP-T");
    EXPECT_EQ(m->Lbl_DevType4->text(), "Интерфейс: RS-485");

    // A code outside the map's range: the Us family with old firmware still reads map 901.
    m->DevManufText.clear();
    LockMenus();
    // Firmware 0x0101 puts type 0x2110 in the Us family. The unknown code leaves the meter unnamed
    // and its configuration menu off, and the manufacturer text cleared above stays empty.
    Identify(Map901(0x2110, 0x0101));
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик не обнаружен");
    EXPECT_EQ(m->DeviceFamily, FamilyUs);
    EXPECT_FALSE(m->ItemHMcfg->isEnabled());
    EXPECT_EQ(m->DevManufText, "");
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 123 45678") << "the other blocks are still decoded";
}

TEST_F(ModbusDecoders, MapEd2)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    LockMenus();
    // Type 0x2122 on edition 2 gives model 3 and puts the manufacturer "ABC" in the third line,
    // the interface panel and the other window's edit field.
    Identify(MapEd2(0x2122));
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: ЦРН-15.15");
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.16.01.A05");
    EXPECT_EQ(m->Lbl_DevType3->text(), "Код производителя: ABC  DN: 15  Qn: 1.5 куб.м/ч");
    EXPECT_EQ(m->Lbl_DevType4->text(), "Интерфейс: RS-485");
    EXPECT_EQ(Frm_ExtInt->Pnl_Man->text(), "ABC");
    EXPECT_EQ(Frm_Other->Edit_ManCode->text(), "ABC");
    EXPECT_EQ(m->DeviceModel, 3);
    EXPECT_TRUE(m->ItemHMcfg->isEnabled());

    auto regs = MapEd2(0x1416);
    regs[0x0B] = 0x0005;
    regs[0x10] = 0x0002;
    LockMenus();
    Identify(regs);
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: ?????");
    EXPECT_EQ(m->Lbl_DevType4->text(), "");
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.16.01.005");
    EXPECT_EQ(m->Lbl_DevType3->text(), "Код производителя: ABC  Тип: \"подающий\"  DN: 15  Qn: 1.5 куб.м/ч");
    EXPECT_TRUE(m->ItemHMcfg->isEnabled());
}

TEST_F(ModbusDecoders, Map521)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // Without the factory edition the version line stops after ".AB" plus padding, and the
    // manufacturer line stays empty. Mod code 8 leaves the interface configuration menu off.
    Identify(Map521(0x1020, {0x0008, 0x0000, 0x0012, 0x3456}));
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: \"Велтар\"");
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.06.00.AB   ") << "no date or time in this edition";
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 123 45678   Номер ЭБ: 0008000000123456");
    EXPECT_EQ(m->Lbl_DevType3->text(), "") << "the manufacturer lies beyond 18 registers";
    EXPECT_EQ(Frm_ExtInt->Pnl_Type->text(), "\"подающий\" (0Ch)");
    EXPECT_EQ(m->FwVersion, 0x600);
    EXPECT_EQ(m->ModCode, 8);
    EXPECT_FALSE(m->ItemIntCfg->isEnabled());

    // The factory edition adds register 3, 0x1F0A, together with the date and time to the version
    // line. Board registers whose two lowest are 0 yield mod code 200, which turns the interface
    // configuration menu on.
    m->EditionCode = EditionFactory;
    Identify(Map521(0x1010, {0x0008, 0x0000, 0x0000, 0x0000}));
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.06.00.1F0A.AB     24.06.2024  13:45:00");
    EXPECT_EQ(m->ModCode, 200) << "the two lowest registers 0";
    EXPECT_TRUE(m->ItemIntCfg->isEnabled());

    struct Board {
        std::array<quint16, 4> regs;
        qint32 mod;
    };
    // With type 0x2010 each board set leaves the meter unnamed while decoding goes on. The first
    // three sets give mod code 200 and the fourth, 0x0020 in its highest register, gives 20.
    const Board boards[] = {
        {{0x001B, 0x0000, 0x0012, 0x3456}, 200},
        {{0x000A, 0x0000, 0x0012, 0x3456}, 200},
        {{0x0008, 0x0000, 0x00A2, 0x3456}, 200},
        {{0x0020, 0x0000, 0x0012, 0x3456}, 20},
    };
    for (const Board &b : boards) {
        SCOPED_TRACE(b.mod);
        LockMenus();
        // Clearing the second line makes the prefix check below prove this answer wrote it again.
        m->Lbl_DevType2->clear();
        Identify(Map521(0x2010, b.regs));
        EXPECT_EQ(m->ModCode, b.mod);
        EXPECT_TRUE(m->Lbl_DevType2->text().startsWith("Зав. номер: 123 45678")) << "decoding goes on";
        EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик не обнаружен");
        EXPECT_TRUE(m->ItemIntCfg->isEnabled());
        EXPECT_FALSE(m->ItemHMcfg->isEnabled());
    }
}

TEST_F(ModbusDecoders, Map519)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    Identify(Map519(0x1030));
    EXPECT_EQ(m->Lbl_DevType->text(), "Теплосчетчик: \"Велтар - NB-Fi\"");
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.05.19");
    EXPECT_EQ(m->Lbl_DevType2->text(), "Зав. номер: 123 45678   Номер ЭБ: 0014000000123456");
    EXPECT_EQ(m->Lbl_DevType3->text(), "Код производителя: ABC  DN: 20");
    EXPECT_EQ(m->ModCode, 14);

    m->EditionCode = EditionFactory;
    Identify(Map519(0x1010));
    EXPECT_EQ(m->Lbl_DevType1->text(), "Версия ПО: 01.02.05.19.1F0A.V1  24.06.2024  13:45:00");
}

TEST_F(ModbusDecoders, CurrentValues901)
{
    TFrm_ExtInt *w = Frm_ExtInt;
    TFrm_HM_Log *m = Frm_HM_Log;
    w->Lbl_Q->setText("Q, ?");
    Request(0x1000, 22);
    // Pairs are read low word first. Time 0x00010000 = 65536 s = 18:12:16; energy 0x00012345 =
    // 74565 shows as 7.4565; volume 4096 as 4.096; mass 8192 as 8.192; hot 0xFFFF = 65535 as
    // 655.35; cold 0x0100 = 256 as 2.56, so dT is 652.79; pulses 1 and 2 show as 0.001 and 0.002.
    Receive(Read({0x0000, 0x0001, 0x2345, 0x0001, 0x1000, 0x0000, 0x2000, 0x0000, 0xFFFF, 0x0100, 0xFF01, 0x0213,
                  0x0001, 0x0000, 0x0002, 0x0000, 0, 0, 0, 0, 0x0102, 0}));
    EXPECT_EQ(w->Pnl_Time->text(), "01.01.1970 18:12:16");
    EXPECT_EQ(Frm_RTC->Edit_Data->text(), "01.01.1970");
    EXPECT_EQ(Frm_RTC->Edit_Clock->text(), "18:12:16");
    EXPECT_EQ(w->Pnl_Q->text(), "  7.4565");
    EXPECT_EQ(w->Pnl_V->text(), "  4.096");
    EXPECT_EQ(w->Pnl_M->text(), "  8.192");
    EXPECT_EQ(w->Pnl_Thot->text(), "  655.35");
    EXPECT_EQ(w->Pnl_Tcool->text(), "  2.56");
    EXPECT_EQ(w->Pnl_Magnet->text(), "Есть");
    EXPECT_EQ(w->Pnl_ThotEr->text(), "Max");
    EXPECT_EQ(w->Pnl_TcoolEr->text(), "Min");
    EXPECT_EQ(w->Pnl_dT->text(), "  652.79");
    EXPECT_EQ(w->Pnl_Pulses1->text(), "  0.001");
    EXPECT_EQ(w->Pnl_Pulses2->text(), "  0.002");
    EXPECT_EQ(w->Lbl_Q->text(), "Q, МВт*ч");
    // The walk over all 22 registers ends at 0x1000 + 22 = 0x1016 with none left to read.
    EXPECT_EQ(m->MbRegAddr, 0x1016);
    EXPECT_EQ(m->MbRegCount, 0);

    // A sensor state of 3 keeps dT as the read button left it; unit 3 keeps the caption.
    w->Pnl_dT->clear();
    // The comma separator set here reaches the energy panel as "7,4565".
    tk::SetDecimalSeparator(u',');
    Request(0x1000, 22);
    // Both time registers are 0, and the time panel then shows the date alone.
    Receive(Read({0, 0, 0x2345, 0x0001, 0, 0, 0, 0, 0x1000, 0x0800, 0x0000, 0x0300, 0, 0, 0, 0, 0, 0, 0, 0, 0x0003,
                  0}));
    EXPECT_EQ(w->Pnl_Q->text(), "  7,4565");
    EXPECT_EQ(w->Pnl_dT->text(), "");
    EXPECT_EQ(w->Lbl_Q->text(), "Q, МВт*ч");
    EXPECT_EQ(w->Pnl_Time->text(), "01.01.1970");
}

TEST_F(ModbusDecoders, CurrentValueWalksByMap)
{
    struct Case {
        const char *name;
        qint32 family, fw;
        int count;
        int endAddr;   // where the walk stopped before its remainder was cleared
        const char *volume;
    };
    // Each case sets family and firmware directly, as identification would. The end address shows
    // where each map's walk stopped before the rest was cleared.
    const Case cases[] = {
        {"521 covers 20 of 22", FamilyMc, 0x600, 22, 0x1014, "  0.0010"},
        {"519 stops at 0x1011", FamilyMc, 0x519, 22, 0x1011, "  65.5360"},
        {"Us family", FamilyUs, 0x101, 22, 0x1016, "  0.010"},
        {"901, sixteen registers", FamilyMc, 0x901, 16, 0x1014, "  0.010"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_HM_Log *m = Frm_HM_Log;
        m->DeviceFamily = c.family;
        m->FwVersion = c.fw;
        Frm_ExtInt->Lbl_Q->setText("Q, ?");
        Frm_ExtInt->Pnl_V->clear();
        std::vector<quint16> regs(std::size_t(c.count), 0);
        for (std::size_t i = 0; i < regs.size(); ++i)
            regs[i] = (i % 2 == 0) ? 10 : 0;   // every u32 value 10
        Request(0x1000, c.count);
        Receive(Read(regs));
        // Map 521 scales a volume of 10 as 0.0010, and the Us family and 901 as 0.010. Map 519
        // takes its volume from an odd register, so the pair 0, 10 gives 10 × 65536 = 655360,
        // shown as 65.5360.
        EXPECT_EQ(m->MbRegAddr, c.endAddr);
        EXPECT_LE(m->MbRegCount, 0);
        EXPECT_EQ(Frm_ExtInt->Pnl_V->text(), QString::fromUtf8(c.volume));
        EXPECT_EQ(Frm_ExtInt->Lbl_Q->text(), "Q, ?") << "no energy unit decoded";
    }
}

TEST_F(ModbusDecoders, ClockReadAddsATechnologyRowWithTimeAndEnergy)
{
    // A nonzero TechPolling makes a clock read add a row to the technology grid. The grid starts
    // at two rows and should gain one.
    Frm_Other->TechPolling = 1;
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    grid->SetRowCount(2);
    Request(0x1000, 4);
    Receive(Read({0x0000, 0x0001, 0x2345, 0x0001}));
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_FALSE(grid->Cells(0, 1).isEmpty());
    // Column 1 holds the energy from registers 2 and 3: 0x00012345 = 74565, shown as 7.4565.
    // Column 3 stays empty for this four-register read.
    EXPECT_EQ(grid->Cells(1, 1), "7.4565");
    EXPECT_EQ(grid->Cells(3, 1), "");
    EXPECT_EQ(Frm_TechWin->Lbl_Count->text(), "Count: 1");
}

TEST_F(ModbusDecoders, LastHourAndLastDayByFirmware)
{
    struct Case {
        const char *name;
        qint32 family, fw;
        int first;
        const char *energy, *time;
        int endAddr;
    };
    // Registers 0..19 hold 1, 0, 2, 0, ...: map 901 reads the time from the first pair, map 519
    // the energy.
    const Case cases[] = {
        {"last hour, 901", FamilyMc, 0x901, 0x1100, "  0.0002", "01.01.1970 00:00:01", 0x1114},
        {"last hour, 519", FamilyMc, 0x519, 0x1100, "  0.0001", "01.01.1970 00:00:07", 0x1112},
        {"last day, 0x799", FamilyMc, 0x799, 0x1200, "  0.0001", "01.01.1970 00:00:07", 0x1212},
        {"last day, 0x79A", FamilyMc, 0x79A, 0x1200, "  0.0002", "01.01.1970 00:00:01", 0x1214},
        {"Us family up to 0x799", FamilyUs, 0x101, 0x1200, "  0.0001", "01.01.1970 00:00:07", 0x1212},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_HM_Log *m = Frm_HM_Log;
        TFrm_ExtInt *w = Frm_ExtInt;
        m->DeviceFamily = c.family;
        m->FwVersion = c.fw;
        w->Lbl_Q->setText("Q, ?");
        for (QLabel *p : {w->Pnl_Magnet, w->Pnl_dT, w->Pnl_ThotEr})
            p->clear();
        // Each pair holds its index plus one: 1, 2, … 10. Map 901 and 0x79A read all 20 registers,
        // ending at first + 0x14; map 519, 0x799 and the Us family stop at first + 0x12.
        std::vector<quint16> regs(20, 0);
        for (std::size_t i = 0; i < regs.size(); i += 2)
            regs[i] = quint16(i / 2 + 1);
        Request(c.first, 20);
        Receive(Read(regs));
        EXPECT_EQ(Panel0(), "Обмен успешно завершен");
        EXPECT_EQ(w->Pnl_Q->text(), c.energy);
        EXPECT_EQ(w->Pnl_Time->text(), c.time);
        EXPECT_EQ(m->MbRegAddr, c.endAddr);
        EXPECT_LE(m->MbRegCount, 0);
        EXPECT_EQ(w->Lbl_Q->text(), "Q, ?");
        // The last-hour and last-day answers write no error word or temperature difference, so
        // these cleared panels stay empty.
        EXPECT_EQ(w->Pnl_Magnet->text(), "");
        EXPECT_EQ(w->Pnl_dT->text(), "");
    }
}

} // namespace
