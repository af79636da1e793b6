// The Modbus current-value, last-hour and last-day decoders: register maps by family and
// firmware, each block's value into its panel of the current-values window, and for the
// current values also the clock window's edits and the technology window's row.
#include "HM_Log_Main.h"

#include <QDateTime>

#include <span>

#include "Application.h"
#include "ExtInterface.h"
#include "ModbusAnswer.h"
#include "Other.h"
#include "RTC.h"
#include "StringGrid.h"
#include "TechWin.h"
#include "ValueFormat.h"

namespace {

// Says how a block is shown: the clock edits get only TimeWithClock, the volume divisor is 1000
// for VolumeLitres or 10000 for VolumeTenThousandths, and ErrorsNoDiff never sets the temperature
// difference.
enum class Field {
    Skip, Time, TimeWithClock, Energy, VolumeLitres, VolumeTenThousandths, Mass, Supply, Return,
    Errors, ErrorsNoDiff, Pulses1, Pulses2, Pulses3, Pulses4, EnergyUnit,
};

struct Block {
    quint16 offset;   // from the map's base register
    quint16 length;
    Field field;
};

// Supply, Return and EnergyUnit read one register, Skip reads none, and every other field reads
// two, so the 901 map's six-register Pulses2 block reads only its first two.
constexpr quint16 Used(Field f)
{
    switch (f) {
    case Field::Skip: return 0;
    case Field::Supply:
    case Field::Return:
    case Field::EnergyUnit: return 1;
    default: return 2;
    }
}

// Supply and Return come before Errors in each map, so the difference shown at Errors uses values
// from the same answer.
constexpr Block Current901[] = {
    {0x00, 2, Field::TimeWithClock}, {0x02, 2, Field::Energy}, {0x04, 2, Field::VolumeLitres},
    {0x06, 2, Field::Mass},          {0x08, 1, Field::Supply}, {0x09, 1, Field::Return},
    {0x0A, 2, Field::Errors},        {0x0C, 2, Field::Pulses1}, {0x0E, 6, Field::Pulses2},
    {0x14, 2, Field::EnergyUnit},
};
constexpr Block CurrentUs[] = {
    {0x00, 2, Field::TimeWithClock}, {0x02, 2, Field::Energy},  {0x04, 2, Field::VolumeLitres},
    {0x06, 2, Field::Mass},          {0x08, 1, Field::Supply},  {0x09, 1, Field::Return},
    {0x0A, 2, Field::Errors},        {0x0C, 2, Field::Pulses1}, {0x0E, 2, Field::Pulses2},
    {0x10, 2, Field::Pulses3},       {0x12, 2, Field::Pulses4}, {0x14, 2, Field::EnergyUnit},
};
constexpr Block Current521[] = {
    {0x00, 2, Field::Skip},    {0x02, 2, Field::Energy},  {0x04, 2, Field::Skip},
    {0x06, 2, Field::VolumeTenThousandths}, {0x08, 2, Field::Mass}, {0x0A, 1, Field::Supply},
    {0x0B, 1, Field::Return},  {0x0C, 2, Field::Errors},  {0x0E, 2, Field::Time},
    {0x10, 2, Field::Pulses1}, {0x12, 2, Field::Pulses2},
};
constexpr Block Current519[] = {
    {0x00, 2, Field::Skip},         {0x02, 2, Field::Energy},  {0x04, 1, Field::Skip},
    {0x05, 2, Field::VolumeTenThousandths}, {0x07, 1, Field::Supply}, {0x08, 1, Field::Return},
    {0x09, 2, Field::ErrorsNoDiff}, {0x0B, 2, Field::Pulses1}, {0x0D, 2, Field::Pulses2},
    {0x0F, 2, Field::Mass},
};
// Same layout as the 901 current values, but the time does not go to the clock edits and the
// errors are skipped; the base register alone decides between the last hour (0x1100) and the last
// day (0x1200).
constexpr Block Last901[] = {
    {0x00, 2, Field::Time},   {0x02, 2, Field::Energy}, {0x04, 2, Field::VolumeLitres},
    {0x06, 2, Field::Mass},   {0x08, 1, Field::Supply}, {0x09, 1, Field::Return},
    {0x0A, 2, Field::Skip},   {0x0C, 2, Field::Pulses1}, {0x0E, 6, Field::Pulses2},
    {0x14, 2, Field::EnergyUnit},
};
constexpr Block Last519[] = {
    {0x00, 2, Field::Energy}, {0x02, 2, Field::VolumeTenThousandths}, {0x04, 2, Field::Mass},
    {0x06, 1, Field::Supply}, {0x07, 1, Field::Return},  {0x08, 2, Field::Skip},
    {0x0A, 2, Field::Skip},   {0x0C, 2, Field::Time},    {0x0E, 2, Field::Pulses1},
    {0x10, 2, Field::Pulses2},
};

QString Panel(double value, int decimals) { return QStringLiteral("  ") + FloatToFixedStr(value, decimals); }

// Technology-table columns of the values that have one.
enum TechColumn { TechEnergy = 1, TechVolume = 3, TechSupply = 5, TechReturn = 7, TechErrors = 9 };

// One walk of a value map from register base; the two newest maps also fill a technology row.
void DecodeValues(TFrm_HM_Log &m, std::span<const Block> map, quint16 base, bool technology)
{
    TFrm_ExtInt *w = Frm_ExtInt;
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    int techRow = -1;
    // The date goes into column 0 of the last row before a row is added, so with 5 rows after
    // adding, the count shows 3.
    if (technology && Frm_Other->TechPolling == 1) {
        techRow = grid->RowCount() - 1;
        grid->SetCells(0, techRow, tk::DateTimeToStr(QDateTime::currentDateTime()));
        grid->SetRowCount(grid->RowCount() + 1);
        Frm_TechWin->Lbl_Count->setText(QStringLiteral("Count: ") + QString::number(grid->RowCount() - 2));
    }
    // Does nothing unless a technology row was opened above.
    const auto tech = [&](int column, const QString &text) {
        if (techRow >= 0)
            grid->SetCells(column, techRow, text);
    };

    std::vector<mb::MapBlock> blocks;
    for (const Block &b : map)
        blocks.push_back({quint16(base + b.offset), b.length, Used(b.field)});
    const std::span<const quint8> rx(m.FrameBuf, std::size_t(m.RxCount));
    // The raw words are kept for the difference; they stay 0 if their blocks are missing from the
    // answer.
    quint16 supply = 0, ret = 0;
    mb::WalkMap(blocks, m.MbRegAddr, m.MbRegCount, m.MbDataStart, m.MbDataRegs, [&](int i, int p) {
        // Both readings are taken at every block: 32-bit fields use value, and 16-bit fields use
        // word.
        const quint32 value = mb::Long(rx, p);
        const quint16 word = mb::Word(rx, p);
        switch (map[std::size_t(i)].field) {
        case Field::Time:
        case Field::TimeWithClock: {
            // The register value is seconds since the epoch, shown in UTC; the clock edits take
            // the first 10 characters and the 8 starting at position 11.
            const QString text = tk::DateTimeToStr(QDateTime::fromSecsSinceEpoch(value, Qt::UTC));
            w->Pnl_Time->setText(text);
            if (map[std::size_t(i)].field == Field::TimeWithClock) {
                Frm_RTC->Edit_Data->setText(text.mid(0, 10));
                Frm_RTC->Edit_Clock->setText(text.mid(11, 8));
            }
            break;
        }
        case Field::Energy:
            w->Pnl_Q->setText(Panel(value / 10000.0, 4));
            tech(TechEnergy, FloatToFixedStr(value / 10000.0, 4));
            break;
        case Field::VolumeLitres:
            w->Pnl_V->setText(Panel(value / 1000.0, 3));
            tech(TechVolume, FloatToFixedStr(value / 1000.0, 3));
            break;
        case Field::VolumeTenThousandths: w->Pnl_V->setText(Panel(value / 10000.0, 4)); break;
        case Field::Mass: w->Pnl_M->setText(Panel(value / 1000.0, 3)); break;
        case Field::Supply:
            supply = word;
            w->Pnl_Thot->setText(Panel(word / 100.0, 2));
            tech(TechSupply, FloatToFixedStr(word / 100.0, 2));
            break;
        case Field::Return:
            ret = word;
            w->Pnl_Tcool->setText(Panel(word / 100.0, 2));
            tech(TechReturn, FloatToFixedStr(word / 100.0, 2));
            break;
        case Field::Errors:
        case Field::ErrorsNoDiff: {
            // The high part comes first here, unlike the other 32-bit values.
            const qint32 errors = qint32((word & 0xFF) * 65536 + mb::Word(rx, p + 2));
            w->DisplayErr(errors);
            // Example: with both half-bytes below 3, supply 7000 and return 4000 give 30.00.
            const int hot = (errors >> 8) & 0xF, cold = (errors >> 4) & 0xF;
            if (map[std::size_t(i)].field == Field::Errors && hot < 3 && cold < 3)
                w->Pnl_dT->setText(Panel((int(supply) - int(ret)) / 100.0, 2));
            tech(TechErrors, FloatToFixedStr(errors, 0));
            break;
        }
        case Field::Pulses1: w->Pnl_Pulses1->setText(Panel(value / 1000.0, 3)); break;
        case Field::Pulses2: w->Pnl_Pulses2->setText(Panel(value / 1000.0, 3)); break;
        case Field::Pulses3: w->Pnl_Pulses3->setText(Panel(value / 1000.0, 3)); break;
        case Field::Pulses4: w->Pnl_Pulses4->setText(Panel(value / 1000.0, 3)); break;
        case Field::EnergyUnit: {
            static const char *const units[] = {"Q, Гкал", "Q, ГДж", "Q, МВт*ч"};
            // Low bytes 0 to 2 pick the caption; any other value leaves it unchanged.
            if ((word & 0xFF) < 3)
                w->Lbl_Q->setText(QString::fromUtf8(units[word & 0xFF]));
            break;
        }
        case Field::Skip: break;
        }
    });
    if (m.MbRegCount > 0)
        m.MbRegCount = 0;
}

} // namespace

// Current values start at register 0x1000, and only the 901 and UsHM maps fill a technology row.
void TFrm_HM_Log::DisplayCurMeas_ModBus_901() { DecodeValues(*this, Current901, 0x1000, true); }
void TFrm_HM_Log::DisplayCurMeas_ModBus_UsHM() { DecodeValues(*this, CurrentUs, 0x1000, true); }
void TFrm_HM_Log::DisplayCurMeas_ModBus_521() { DecodeValues(*this, Current521, 0x1000, false); }
void TFrm_HM_Log::DisplayCurMeas_ModBus_519() { DecodeValues(*this, Current519, 0x1000, false); }
void TFrm_HM_Log::DisplayLastHour_ModBus_901() { DecodeValues(*this, Last901, 0x1100, false); }
void TFrm_HM_Log::DisplayLastHour_ModBus_519() { DecodeValues(*this, Last519, 0x1100, false); }
void TFrm_HM_Log::DisplayLastDay_ModBus_901() { DecodeValues(*this, Last901, 0x1200, false); }
void TFrm_HM_Log::DisplayLastDay_ModBus_519() { DecodeValues(*this, Last519, 0x1200, false); }
