/*
 * Turns the measured-values answer into optional texts for the current-values panels and for one
 * technology-table row. A Reader wraps the IdentAnswer, so any field outside the answer becomes
 * none and its text stays empty. Family and firmware thresholds choose the scaling, the byte
 * offsets and which groups are shown. DecodeMeasuredPanels fills the panels, and DecodeTechRow
 * fills the shared columns before handing the rest to McColumns or UsColumns. The nibble-to-text
 * functions serve the panels.
 */
#include "MeasuredValues.h"

#include "Convert.h"
#include "ValueFormat.h"

namespace factory {

namespace {

// Each getter widens to quint32 and passes through the answer's absence, so the formatting helpers
// only need to test the optional.
struct Reader {
    const ident::IdentAnswer &a;

    std::optional<quint32> U8(int k) const { return a.Byte(k); }
    std::optional<quint32> U16(int k) const { return a.Word(k); }
    std::optional<quint32> U32(int k) const { return a.Long(k); }
    // Hundredths of a degree; above 327.68 the value is negative.
    std::optional<double> T16(int k) const
    {
        const auto w = a.Word(k);
        if (!w)
            return std::nullopt;
        // A word of 65336 reads 653.36, which is above 327.68, so the result is 653.36 - 655.36 =
        // -2.00.
        double t = *w / 100.0;
        if (t > 327.68)
            t -= 655.36;
        return t;
    }
    Text Fixed(std::optional<quint32> v, double scale, int decimals) const
    {
        // The raw integer is divided by scale; for example, 12345 with scale 10000 and 4 decimals
        // gives "1.2345".
        return v ? Text(FloatToFixedStr(*v / scale, decimals)) : std::nullopt;
    }
    Text Fixed(std::optional<double> v, int decimals) const
    {
        return v ? Text(FloatToFixedStr(*v, decimals)) : std::nullopt;
    }
    Text Dec(std::optional<quint32> v) const { return v ? Text(QString::number(*v)) : std::nullopt; }
    // Two hex digits per byte in the order given; a single missing byte makes the whole text none.
    Text Hex2(std::initializer_list<int> at) const
    {
        QString out;
        for (int k : at) {
            const auto b = a.Byte(k);
            if (!b)
                return std::nullopt;
            out += tk::IntToHex(*b, 2);
        }
        return out;
    }
};

// Texts joined by sep; none when any part is missing.
Text Joined(std::initializer_list<Text> parts, const QString &sep)
{
    // The separator goes between parts only, so one part comes back as itself.
    QString out;
    bool first = true;
    for (const Text &p : parts) {
        if (!p)
            return std::nullopt;
        out += (first ? QString() : sep) + *p;
        first = false;
    }
    return out;
}

UnitCaptions Units(const Reader &r, qint32 family, qint32 fw)
{
    UnitCaptions u;
    // The unit byte at 70 is read only above firmware 0x199 for Us and 0x1599 for Mc. A value of 1
    // selects GJ captions and 2 selects MW*h; anything else keeps the Gcal defaults.
    const bool unitByte = family == 1 ? fw > 0x199 : fw > 0x1599;
    const auto unit = unitByte ? r.U8(70) : std::nullopt;
    if (unit == 1u)
        u = {QStringLiteral("GJ"), QStringLiteral("MJ/h"), QStringLiteral("Q, ГДж"), QStringLiteral("Q, GJ"),
             QStringLiteral("Q, MJ/h")};
    else if (unit == 2u)
        u = {QStringLiteral("MW*h"), QStringLiteral("kW"), QStringLiteral("Q, МВт*ч"), QStringLiteral("Q, MW*h"),
             QStringLiteral("Q, kW")};
    return u;
}

bool OffReference(double t, double ref) { return !(ref - 0.1 < t && t < ref + 0.1); }

std::optional<int> Nibble(const Reader &r, int k, bool high)
{
    const auto b = r.U8(k);
    if (!b)
        return std::nullopt;
    // high selects bits 7-4 and otherwise bits 3-0.
    return int(high ? *b >> 4 : *b & 0x0F);
}

Text StateOf(std::optional<int> nibble, QString (*text)(int))
{
    return nibble ? Text(text(*nibble)) : std::nullopt;
}

} // namespace

// Nibble values not listed here read "Ok".
QString SensorStateText(int nibble)
{
    switch (nibble) {
    case 1: return QStringLiteral("Мин");
    case 2: return QStringLiteral("Макс");
    case 3: return QStringLiteral("Обр (I)");
    case 4: return QStringLiteral("Обр (U)");
    case 5: return QStringLiteral("КЗ");
    default: return QStringLiteral("Ok");
    }
}

QString DifferenceStateText(int nibble)
{
    switch (nibble) {
    case 1: return QStringLiteral("Отр (< 0)");
    case 2: return QStringLiteral("Мин (< 3)");
    case 3: return QStringLiteral("Макс (> 145)");
    case 4: return QStringLiteral("Ошб");
    case 5: return QStringLiteral("< -5 C");
    case 6: return QStringLiteral("< 0,5 C");
    default: return QStringLiteral("Ok");
    }
}

QString FlowStateText(int nibble, qint32 family)
{
    switch (nibble) {
    case 1: return QStringLiteral("Мин");
    case 2: return QStringLiteral("Макс");
    case 3: return QStringLiteral("Рев");
    case 4: return QStringLiteral("Стоп");
    case 5: return QStringLiteral("O") + QChar(0x0431) + QStringLiteral("p");   // Latin O and p around б
    // Values 6 and 7 carry meaning only for the Us family; Mc shows them as "Ok".
    case 6: return family == 1 ? QStringLiteral("КЗ") : QStringLiteral("Ok");
    case 7: return family == 1 ? QStringLiteral("Air") : QStringLiteral("Ok");
    default: return QStringLiteral("Ok");
    }
}

QString MagnetStateText(int nibble)
{
    switch (nibble) {
    // Values 1 and 3 both mean a magnet is present.
    case 1:
    case 3: return QStringLiteral("Есть");
    case 2: return QStringLiteral("Было");
    default: return QStringLiteral("Нет");
    }
}

MeasuredPanels DecodeMeasuredPanels(const ident::IdentAnswer &a, qint32 family, qint32 fw, double refTemp1,
                                    double refTemp2)
{
    MeasuredPanels p;
    // Any other family returns the defaults: every text none, every flag false and Gcal captions.
    if (family != 0 && family != 1)
        return p;
    const Reader r{a};
    const bool us = family == 1;
    p.units = Units(r, family, fw);
    p.power = r.Fixed(r.U32(4), 10000.0, 4);
    p.energy = r.Fixed(r.U32(8), 10000.0, 4);
    // In litres, flow word 1234 shows "1.234"; the older Mc scaling shows it as "0.1234".
    const bool litres = us || fw > 0x799;
    p.flow = r.Fixed(r.U16(12), litres ? 1000.0 : 10000.0, litres ? 3 : 4);
    p.volume = r.Fixed(r.U32(14), litres ? 1000.0 : 10000.0, litres ? 3 : 4);
    const auto tIn = r.T16(18);
    const auto tOut = r.T16(20);
    p.tIn = r.Fixed(tIn, 2);
    p.tOut = r.Fixed(tOut, 2);
    // A missing temperature is never marked.
    p.tInMarked = tIn && OffReference(*tIn, refTemp1);
    p.tOutMarked = tOut && OffReference(*tOut, refTemp2);
    // dT is given only when both temperatures lie in the answer.
    if (tIn && tOut)
        p.dT = FloatToFixedStr(*tIn - *tOut, 2);
    p.tInState = StateOf(Nibble(r, 22, true), SensorStateText);
    p.tOutState = StateOf(Nibble(r, 22, false), SensorStateText);
    p.dTState = StateOf(Nibble(r, 23, true), DifferenceStateText);
    // Set directly rather than through StateOf, because the flow text also depends on the family.
    if (const auto n = Nibble(r, 23, false))
        p.flowState = FlowStateText(*n, family);
    p.magnetShown = us || fw > 0x503;
    if (p.magnetShown) {
        const auto n = Nibble(r, 24, false);
        p.magnet = StateOf(n, MagnetStateText);
        // Marked when the state is "Было" or "Нет", which are the states other than 1 and 3.
        p.magnetMarked = n && *n != 1 && *n != 3;
    }
    p.flagsShown = us || fw > 0x515;
    if (p.flagsShown) {
        p.startFlags = Joined({r.Hex2({29, 30}), r.Hex2({31, 32})}, QStringLiteral(" / "));
        p.tPower = Joined({r.Dec(r.U16(33)), r.Dec(r.U16(35))}, QStringLiteral(" / "));
    }
    p.massShown = us || fw > 0x517;
    if (p.massShown) {
        p.mass = r.Fixed(r.U32(37), 1000.0, 3);
        p.pulses1 = r.Fixed(r.U32(41), 1000.0, 3);
        p.pulses2 = r.Fixed(r.U32(45), 1000.0, 3);
    }
    // Pulse inputs 3 and 4 exist only for the Us family, at bytes 62-69.
    p.pulses34Shown = us;
    if (us) {
        p.pulses3 = r.Fixed(r.U32(62), 1000.0, 3);
        p.pulses4 = r.Fixed(r.U32(66), 1000.0, 3);
    }
    return p;
}

namespace {

// Mc columns 3 and 4 use the same litre scaling as the panels. Columns 6 and 8 hold extra
// temperatures, which come from signed words at 25 and 27 above 0x503 and from unsigned words at
// 24 and 26 from 0x338 to 0x503.
void McColumns(const Reader &r, qint32 fw, bool flowTest, TechRow &row)
{
    auto &c = row.cells;
    const bool litres = fw > 0x799;
    c[3] = r.Fixed(r.U32(14), litres ? 1000.0 : 10000.0, litres ? 3 : 4);
    c[4] = r.Fixed(r.U16(12), litres ? 1000.0 : 10000.0, litres ? 3 : 4);
    const bool newer = fw > 0x503;
    const bool older = fw >= 0x338 && fw <= 0x503;
    if (newer) {
        c[6] = r.Fixed(r.T16(25), 2);
        c[8] = r.Fixed(r.T16(27), 2);
    } else if (older) {
        c[6] = r.Fixed(r.U16(24), 100.0, 2);
        c[8] = r.Fixed(r.U16(26), 100.0, 2);
    }
    // Above 0x903 columns 6 and 8 are overwritten with test or reference values, and their
    // headings change with them.
    if (fw > 0x903) {
        const QString sep = QStringLiteral(" / ");
        if (flowTest) {
            c[6] = r.Fixed(r.U32(49), 1000.0, 3);
            c[8] = Joined({r.Dec(r.U16(53)), r.Dec(r.U16(55)), r.Dec(r.U8(26)), r.Dec(r.U8(27)), r.Dec(r.U8(25))}, sep);
            row.caption6 = QStringLiteral("Pper, ms");
            row.caption8 = QStringLiteral("P/Per/In/PpS/RevCnt");
        } else {
            c[8] = Joined({r.Dec(r.U32(49)), r.Dec(r.U32(53)), r.Dec(r.U32(25))}, sep);
            row.caption6 = QString();
            row.caption8 = QStringLiteral("VRh / VRc / VRref, code");
        }
    }
    // Flags: magnet, flow, supply and return, difference.
    const auto b22 = r.U8(22), b23 = r.U8(23), b24 = r.U8(24);
    // With b24 0x01, b23 0x52 and b22 0x0A the text is "1", "2", "0A" and "5", giving "120A5h".
    // Older firmware leaves out the b24 digit and needs only bytes 22 and 23.
    if (b22 && b23 && (!newer || b24)) {
        QString flags = newer ? tk::IntToHex(*b24 & 0x0F, 1) : QString();
        flags += tk::IntToHex(*b23 & 0x0F, 1) + tk::IntToHex(*b22, 2) + tk::IntToHex(*b23 >> 4, 1);
        c[9] = flags + QLatin1Char('h');
    }
    if (newer) {
        if (const auto h = r.Hex2({29, 30}))
            c[10] = *h + QLatin1Char('h');
    } else if (older) {
        if (const auto h = r.Hex2({28, 29}))
            c[10] = *h + QLatin1Char('h');
    }
    if (fw > 0x515) {
        c[11] = r.Fixed(r.U16(33), 10.0, 1);
        // A voltage above its limit reads "NA"; for example, word 4200 gives 42.00 against 41.0.
        const auto voltage = [&](int k, double limit) -> Text {
            const auto v = r.U16(k);
            if (!v)
                return std::nullopt;
            return *v / 100.0 <= limit ? FloatToFixedStr(*v / 100.0, 2) : QStringLiteral("NA");
        };
        Text u = voltage(35, 41.0);
        // Each extension goes through Joined, so one missing voltage leaves the whole column 12
        // empty.
        if (fw > 0x903)
            u = Joined({u, voltage(57, 4.1), voltage(59, 4.1)}, QStringLiteral(" / "));
        if (fw > 0x1103)
            u = Joined({u, r.Dec(r.U16(71))}, QStringLiteral(" -- "));
        c[12] = u;
    }
}

void UsColumns(const Reader &r, TechRow &row)
{
    auto &c = row.cells;
    const QString sep = QStringLiteral(" / ");
    c[3] = r.Fixed(r.U32(14), 1000.0, 3);
    c[4] = r.Fixed(r.U16(12), 1000.0, 3);
    // Bytes 50-52 form a 24-bit value; when it is above 0x7FFFFF it is taken as negative, and it
    // is shown with six decimals.
    const auto hi = r.U8(50), mid = r.U8(51), lo = r.U8(52);
    if (hi && mid && lo) {
        qint32 v = qint32(*hi << 16 | *mid << 8 | *lo);
        if (v > 0x7FFFFF)
            v -= 0xFFFFFF;
        c[6] = FloatToFixedStr(float(v) / 1000000.0f, 6);
    }
    c[8] = Joined({r.Dec(r.U16(62)), r.Dec(r.U16(64)), r.Dec(r.U16(66)), r.Dec(r.U16(68))}, sep);
    c[9] = r.Dec(r.U32(41));
    c[10] = r.Dec(r.U32(45));
    c[11] = r.Fixed(r.U16(33), 10.0, 1);
    c[12] = Joined({r.Fixed(r.U16(35), 100.0, 2), r.Fixed(r.U16(57), 100.0, 2), r.Dec(r.U8(60))},
                   QStringLiteral("/"));
    c[13] = Joined({r.Dec(r.U16(33)), r.Dec(r.U16(35)), r.Dec(r.U8(59)), r.Dec(r.U8(60)), r.Dec(r.U8(61))}, sep);
}

} // namespace

// Column 0 is never filled. Columns 1, 2, 5 and 7 are common to both families, and the family
// function fills or overwrites the rest.
TechRow DecodeTechRow(const ident::IdentAnswer &a, qint32 family, qint32 fw, bool flowTest)
{
    TechRow row;
    if (family != 0 && family != 1)
        return row;
    const Reader r{a};
    row.units = Units(r, family, fw);
    row.cells[1] = r.Fixed(r.U32(8), 10000.0, 4);
    row.cells[2] = r.Fixed(r.U32(4), 10000.0, 4);
    row.cells[5] = r.Fixed(r.T16(18), 2);
    row.cells[7] = r.Fixed(r.T16(20), 2);
    if (family == 1)
        UsColumns(r, row);
    else
        McColumns(r, fw, flowTest, row);
    return row;
}

} // namespace factory
