// The measured-values answer (0x84) as texts, by family and firmware: what the factory and
// current-values panels show and what a technology-table row holds. No window code. A field
// that does not lie in the answer (past its length byte or the bytes received) has no text.
#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

#include "IdentAnswer.h"

namespace factory {

using Text = std::optional<QString>;

// The colour of a panel off its reference, or of a magnet state that needs a look.
constexpr std::uint32_t MarkColour = 0x361AFD;

struct UnitCaptions {
    QString energy = QStringLiteral("Gcal");     // factory window's Lbl_Gcal
    QString power = QStringLiteral("Mcal/h");    // Lbl_QH
    QString current = QStringLiteral("Q, Гкал"); // current-values window's Lbl_Q
    QString column1 = QStringLiteral("Q, Gcal"); // technology table
    QString column2 = QStringLiteral("Q, Mcal/h");
};

struct MeasuredPanels {
    UnitCaptions units;
    Text power, energy, flow, volume, tIn, tOut, dT;
    bool tInMarked = false, tOutMarked = false;   // off their reference temperature
    Text tInState, tOutState, dTState, flowState;
    bool magnetShown = false;                     // firmware that reports the magnet
    Text magnet;
    bool magnetMarked = false;
    bool flagsShown = false;
    Text startFlags, tPower;
    bool massShown = false;                       // else the current values say "Нет данных"
    Text mass, pulses1, pulses2;
    bool pulses34Shown = false;
    Text pulses3, pulses4;
};

// family: 0 Mc, 1 Us (any other value is not decoded).
MeasuredPanels DecodeMeasuredPanels(const ident::IdentAnswer &a, qint32 family, qint32 fwVersion,
                                    double refTemp1, double refTemp2);

struct TechRow {
    UnitCaptions units;
    std::array<Text, 14> cells;             // column 0 (the time) is the window's
    std::optional<QString> caption6, caption8;   // heading changes of newer Mc firmware
};
TechRow DecodeTechRow(const ident::IdentAnswer &a, qint32 family, qint32 fwVersion, bool flowTestColumns);

// State texts of the nibbles.
QString SensorStateText(int nibble);
QString DifferenceStateText(int nibble);
QString FlowStateText(int nibble, qint32 family);
QString MagnetStateText(int nibble);

} // namespace factory
