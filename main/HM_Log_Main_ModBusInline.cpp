// The parameter, clock and interface blocks of a Modbus read answer, decoded straight into the
// meter-configuration, clock and Modbus-module windows, register by register by firmware map.
#include "HM_Log_Main.h"

#include <span>
#include <vector>

#include "HM_Config.h"
#include "ModBus_Cfg.h"
#include "ModbusAnswer.h"
#include "RTC.h"

namespace {

// Names what a map register means; each firmware map places these meanings at its own register
// addresses, and the decoders switch on them, not on addresses.
enum class Act {
    FlowMin, FlowMax, TInMin, TInMax, TOutMin, TOutMax, ReportDay, Averaging, DevType,
    PulseMode1, PulseWeight1, PulseMode2, PulseWeight2,
    Hour, Minute, Second, Day, Month, Year, Weekday, ClockReportDay, SummerTime,
    Address, Baud, LineFormat, ModuleReportDay, Position, InputMode1, InputWeight1, Initial1,
    InputMode2, InputWeight2, Initial2,
};

// One row of a register map: the registers a value takes and what is done with it.
struct Entry {
    mb::MapBlock block;
    Act act;
};

// One gives a one-register block and Two a two-register block, used for the initial values at
// 0x308 and 0x30C.
constexpr mb::MapBlock One(quint16 reg) { return {reg, 1, 1}; }
constexpr mb::MapBlock Two(quint16 reg) { return {reg, 2, 2}; }

// Above firmware 0x799 there is no ReportDay register, so Averaging moves down to 0x106 and the
// map ends at 0x10B.
constexpr Entry ParamsAbove799[] = {
    {One(0x100), Act::FlowMin}, {One(0x101), Act::FlowMax}, {One(0x102), Act::TInMin}, {One(0x103), Act::TInMax},
    {One(0x104), Act::TOutMin}, {One(0x105), Act::TOutMax}, {One(0x106), Act::Averaging}, {One(0x107), Act::DevType},
    {One(0x108), Act::PulseMode1}, {One(0x109), Act::PulseWeight1}, {One(0x10A), Act::PulseMode2},
    {One(0x10B), Act::PulseWeight2},
};
// Same addresses as ParamsUpTo519 through 0x107; from 0x108 this map puts DevType first and each
// pulse mode next to its weight.
constexpr Entry ParamsAbove519[] = {
    {One(0x100), Act::FlowMin}, {One(0x101), Act::FlowMax}, {One(0x102), Act::TInMin}, {One(0x103), Act::TInMax},
    {One(0x104), Act::TOutMin}, {One(0x105), Act::TOutMax}, {One(0x106), Act::ReportDay}, {One(0x107), Act::Averaging},
    {One(0x108), Act::DevType}, {One(0x109), Act::PulseMode1}, {One(0x10A), Act::PulseWeight1},
    {One(0x10B), Act::PulseMode2}, {One(0x10C), Act::PulseWeight2},
};
// Up to 0x519 both pulse modes come before both weights, and DevType is last at 0x10C.
constexpr Entry ParamsUpTo519[] = {
    {One(0x100), Act::FlowMin}, {One(0x101), Act::FlowMax}, {One(0x102), Act::TInMin}, {One(0x103), Act::TInMax},
    {One(0x104), Act::TOutMin}, {One(0x105), Act::TOutMax}, {One(0x106), Act::ReportDay}, {One(0x107), Act::Averaging},
    {One(0x108), Act::PulseMode1}, {One(0x109), Act::PulseMode2}, {One(0x10A), Act::PulseWeight1},
    {One(0x10B), Act::PulseWeight2}, {One(0x10C), Act::DevType},
};

// Above 0x799 a report day sits at 0x217, which pushes SummerTime to 0x218.
constexpr Entry ClockAbove799[] = {
    {One(0x210), Act::Hour}, {One(0x211), Act::Minute}, {One(0x212), Act::Second}, {One(0x213), Act::Day},
    {One(0x214), Act::Month}, {One(0x215), Act::Year}, {One(0x216), Act::Weekday}, {One(0x217), Act::ClockReportDay},
    {One(0x218), Act::SummerTime},
};
constexpr Entry ClockAbove519[] = {
    {One(0x210), Act::Hour}, {One(0x211), Act::Minute}, {One(0x212), Act::Second}, {One(0x213), Act::Day},
    {One(0x214), Act::Month}, {One(0x215), Act::Year}, {One(0x216), Act::Weekday}, {One(0x217), Act::SummerTime},
};
// Up to 0x519 the clock starts at 0x200 instead of 0x210.
constexpr Entry ClockUpTo519[] = {
    {One(0x200), Act::Hour}, {One(0x201), Act::Minute}, {One(0x202), Act::Second}, {One(0x203), Act::Day},
    {One(0x204), Act::Month}, {One(0x205), Act::Year}, {One(0x206), Act::Weekday}, {One(0x207), Act::SummerTime},
};

// One map for every firmware; Position spans 0x304 and 0x305, and each initial value spans two
// registers, so the map ends at 0x30D.
constexpr Entry Interface[] = {
    {One(0x300), Act::Address}, {One(0x301), Act::Baud}, {One(0x302), Act::LineFormat},
    {One(0x303), Act::ModuleReportDay}, {{0x304, 2, 1}, Act::Position}, {One(0x306), Act::InputMode1},
    {One(0x307), Act::InputWeight1}, {Two(0x308), Act::Initial1}, {One(0x30A), Act::InputMode2},
    {One(0x30B), Act::InputWeight2}, {Two(0x30C), Act::Initial2},
};

// Declared after the maps, so their Two(0x…) calls see only the block overload; the int arguments
// below pick this one, e.g. 7 gives "07" and 123 stays "123".
QString Two(int v) { return QString::number(v).rightJustified(2, u'0'); }

// The pulse channel's mode, with the weight list of the mode; another code switches the list off.
void SetPulseMode(int code, QComboBox *mode, QComboBox *weight)
{
    QStringList weights;
    // PulseModeItem fills weights for the mode's code and returns the combo item.
    const int item = TFrm_HM_Cfg::PulseModeItem(code, weights);
    mode->setCurrentIndex(item);
    // Item 0 only disables the weight box; its old list stays.
    if (item == 0) {
        weight->setEnabled(false);
        return;
    }
    weight->clear();
    weight->addItems(weights);
    weight->setEnabled(true);
}

// The module's input mode goes by the meter's mode table; its weight list is not rebuilt.
int InputModeItem(int lo)
{
    // Only the item is used, so the weight list PulseModeItem fills is dropped.
    QStringList unused;
    return TFrm_HM_Cfg::PulseModeItem(lo, unused);
}

int InputWeightItem(int lo)
{
    // E.g. 1 gives item 0, 100 gives item 2, and 10 or any other value gives item 1.
    switch (lo) {
    case 1: return 0;
    case 100: return 2;
    default: return 1;
    }
}

} // namespace

namespace {

// One register map walked in passes until the answer's registers are used up or a pass takes
// none (a register the map does not list). endAfter: the walk ends once it has passed it.
template <class PickMap, class Apply>
void WalkPasses(TFrm_HM_Log &m, PickMap pickMap, Apply apply, int endAfter = -1)
{
    // Registers taken by earlier passes; each one moves the data offset two bytes, e.g. after 3
    // the next pass reads from MbDataStart + 6 with MbDataRegs − 3 left.
    int consumed = 0;
    while (m.MbRegCount > 0) {
        // The map is chosen again on each pass by FwVersion, and its blocks are copied out for
        // WalkMap.
        const std::span<const Entry> entries = pickMap(m.FwVersion);
        std::vector<mb::MapBlock> blocks;
        for (const Entry &e : entries)
            blocks.push_back(e.block);
        const int passed = mb::WalkMap(blocks, m.MbRegAddr, m.MbRegCount, m.MbDataStart + 2 * consumed,
                                       m.MbDataRegs - consumed,
                                       [&](int i, int position) { apply(entries[std::size_t(i)].act, position); });
        consumed += passed;
        // endAfter is checked against MbRegAddr after each pass; once past it, the remaining count
        // is dropped.
        if (endAfter >= 0 && m.MbRegAddr > endAfter)
            m.MbRegCount = 0;
        if (passed == 0)
            break;
    }
    // The count is cleared however the walk stopped, so the receive handler's decoder loop never
    // calls this again for the same answer.
    if (m.MbRegCount > 0)
        m.MbRegCount = 0;
}

} // namespace

void TFrm_HM_Log::DisplayModbusParams()
{
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    // Positions from the walk index into the received frame.
    const std::span<const quint8> rx(FrameBuf, std::size_t(RxCount));
    WalkPasses(
        *this,
        [](qint32 fw) -> std::span<const Entry> {
            // E.g. firmware 0x800 takes ParamsAbove799, 0x600 ParamsAbove519, and 0x519 itself
            // ParamsUpTo519.
            if (fw > 0x799)
                return ParamsAbove799;
            if (fw > 0x519)
                return ParamsAbove519;
            return ParamsUpTo519;
        },
        [&](Act act, int p) {
            const int word = mb::Word(rx, p);
            const int lo = word & 0xFF;
            // E.g. word 0x0A14 (2580) gives 25 above firmware 0x519 and its low byte 0x14 (20)
            // otherwise.
            const int degrees = FwVersion > 0x519 ? word / 100 : lo;
            switch (act) {
            // Each call carries only the one limit its register holds; flow words are divided by
            // 1000, so 1500 becomes 1.5.
            case Act::FlowMin: c->ShowLimits({.flowMin = word / 1000.0}); break;
            case Act::FlowMax: c->ShowLimits({.flowMax = word / 1000.0}); break;
            case Act::TInMin: c->ShowLimits({.tInMin = degrees}); break;
            case Act::TInMax: c->ShowLimits({.tInMax = degrees}); break;
            case Act::TOutMin: c->ShowLimits({.tOutMin = degrees}); break;
            case Act::TOutMax: c->ShowLimits({.tOutMax = degrees}); break;
            case Act::ReportDay: c->CmBox_ReportData->setCurrentIndex(lo); break;
            case Act::Averaging: c->CmBox_AverageT->setCurrentIndex(lo); break;
            case Act::DevType:
                // Only above firmware 0x509; low byte 4 selects item 0, any other value item 1.
                if (FwVersion > 0x509)
                    c->CmBox_DevType->setCurrentIndex(lo == 4 ? 0 : 1);
                break;
            case Act::PulseMode1: SetPulseMode(lo, c->CmBox_Pulses1Mode, c->CmBox_P1Value); break;
            case Act::PulseMode2: SetPulseMode(lo, c->CmBox_Pulses2Mode, c->CmBox_P2Value); break;
            case Act::PulseWeight1: c->PW_Set(word, 1); break;
            case Act::PulseWeight2: c->PW_Set(word, 2); break;
            default: break;
            }
        });
}

void TFrm_HM_Log::DisplayModbusClock()
{
    TFrm_RTC *r = Frm_RTC;
    const std::span<const quint8> rx(FrameBuf, std::size_t(RxCount));
    WalkPasses(
        *this,
        [](qint32 fw) -> std::span<const Entry> {
            if (fw > 0x799)
                return ClockAbove799;
            if (fw > 0x519)
                return ClockAbove519;
            return ClockUpTo519;
        },
        [&](Act act, int p) {
            const int word = mb::Word(rx, p);
            const int lo = word & 0xFF;
            switch (act) {
            // Hour starts the text and Minute and Second append, so 9, 5, 7 give "09:05:07"; an
            // answer starting after Hour appends to the text already there.
            case Act::Hour: r->Edit_Clock->setText(Two(lo) + ":"); break;
            case Act::Minute: r->Edit_Clock->setText(r->Edit_Clock->text() + Two(lo) + ":"); break;
            case Act::Second: r->Edit_Clock->setText(r->Edit_Clock->text() + Two(lo)); break;
            case Act::Day: r->Edit_Data->setText(Two(lo) + "."); break;
            case Act::Month: r->Edit_Data->setText(r->Edit_Data->text() + Two(lo) + "."); break;
            // Year uses the whole word, not its low byte.
            case Act::Year: r->Edit_Data->setText(r->Edit_Data->text() + Two(word)); break;
            // Weekday 1 selects item 0.
            case Act::Weekday: r->CmBox_Day->setCurrentIndex(lo - 1); break;
            case Act::ClockReportDay: r->CmBox_ReportData->setCurrentIndex(lo); break;
            // Any nonzero low byte checks the box.
            case Act::SummerTime: r->ChBox_AutoSW->setChecked(lo > 0); break;
            default: break;
            }
        });
}

void TFrm_HM_Log::DisplayModbusInterface()
{
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    const std::span<const quint8> rx(FrameBuf, std::size_t(RxCount));
    WalkPasses(
        *this, [](qint32) -> std::span<const Entry> { return Interface; },
        [&](Act act, int p) {
            const int word = mb::Word(rx, p);
            const int lo = word & 0xFF;
            switch (act) {
            case Act::Address: b->SpEdit_Addr->setValue(lo); break;
            case Act::Baud: b->CmBox_BaudRate->setCurrentIndex(lo); break;
            case Act::LineFormat:
                // High byte 2 gives parity item 2, 3 gives item 1, anything else item 0; stop bits
                // take low byte minus 1, e.g. word 0x0201 gives parity 2 and stop-bit item 0.
                b->CmBox_Parity->setCurrentIndex(word >> 8 == 2 ? 2 : word >> 8 == 3 ? 1 : 0);
                b->CmBox_StopBits->setCurrentIndex(lo - 1);
                break;
            // Fills the same report-day box as the clock map's ClockReportDay.
            case Act::ModuleReportDay: Frm_RTC->CmBox_ReportData->setCurrentIndex(lo); break;
            case Act::Position:
                // Low byte 1 or 2 selects device type 0 or 1; other values leave the box as it is.
                if (lo == 1)
                    c->CmBox_DevType->setCurrentIndex(0);
                else if (lo == 2)
                    c->CmBox_DevType->setCurrentIndex(1);
                break;
            case Act::InputMode1: c->CmBox_Pulses1Mode->setCurrentIndex(InputModeItem(lo)); break;
            case Act::InputMode2: c->CmBox_Pulses2Mode->setCurrentIndex(InputModeItem(lo)); break;
            case Act::InputWeight1: c->CmBox_P1Value->setCurrentIndex(InputWeightItem(lo)); break;
            case Act::InputWeight2: c->CmBox_P2Value->setCurrentIndex(InputWeightItem(lo)); break;
            // The two registers are read as one value and divided by 1000, e.g. 12345 gives
            // 12.345.
            case Act::Initial1: c->SpEdit_InitP1->setValue(mb::Long(rx, p) / 1000.0); break;
            case Act::Initial2: c->SpEdit_InitP2->setValue(mb::Long(rx, p) / 1000.0); break;
            default: break;
            }
        },
        0x030D);
}
