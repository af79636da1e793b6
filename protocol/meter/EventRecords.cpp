/*
 * Turns one raw event-log record into the cells of a table row. McEventCells picks its layout from
 * the firmware word through McEventFormOf, while WideEventCells and OlderUsEventCells each read
 * one fixed layout. Each of the three checks the record's length before reading any byte, and a
 * record shorter than its layout yields no cells at all. Column 0 takes the time and column 1 the
 * text from StateCodesText, EventCodeText or OlderUsEventText. The helpers in the anonymous
 * namespace add the measured values and the factory-only columns.
 */
#include "EventRecords.h"

#include "ValueFormat.h"

namespace archive {

namespace {

// An editionCode equal to this is the factory edition, the only one whose rows can carry columns 6
// and 7.
constexpr int EditionFactoryCode = 0;

// Two upper-case hex digits, zero-padded: 0x0A gives "0A".
QString Hex(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// Joins count bytes starting at index from as hex with no separator, so bytes 0x12 0xAB give
// "12AB". The caller's size check must cover from + count.
QString HexRun(std::span<const quint8> r, std::size_t from, std::size_t count)
{
    QString text;
    for (std::size_t i = from; i < from + count; ++i)
        text += Hex(r[i]);
    return text;
}

// A code outside 1 to 6 reads as the last entry, the "all well" text.
QString StateText(const QString (&texts)[7], quint8 code)
{
    // Example: code 3 picks texts[2], while 0 or 7 both pick texts[6].
    return texts[code >= 1 && code <= 6 ? code - 1 : 6];
}

// Bits of a flags byte, each with its text, in the order they are written.
struct FlagText {
    quint8 bit;
    const char16_t *text;
};

// Appends the text of every bit set in flags, in table order. Set bits that have no entry add
// nothing, so the result can be empty.
QString FlagsText(quint8 flags, std::span<const FlagText> table)
{
    QString text;
    for (const FlagText &f : table)
        if (flags & f.bit)
            text += QString::fromUtf16(f.text);
    return text;
}

// Zero flags give the fixed "none" text. Otherwise 0x06 gives the 0x02 text followed by the 0x04
// text, and a lone 0x01 or 0x80 gives an empty string because neither bit has an entry.
QString AlarmFlagsText(quint8 flags)
{
    static constexpr FlagText alarms[] = {
        {0x02, u"бат. "}, {0x04, u"магн. "}, {0x08, u"расх. "},
        {0x10, u"темп. "}, {0x20, u"разн.темп. "}, {0x40, u"расх.обр. "},
    };
    return flags == 0 ? QStringLiteral("нет") : FlagsText(flags, alarms);
}

// Unlike AlarmFlagsText there is no text for zero flags, so they give an empty string.
QString ChangeFlagsText(quint8 flags)
{
    static constexpr FlagText changes[] = {{0x08, u"парам. "}, {0x10, u"имп.вх. "}, {0x20, u"ЧРВ "}, {0x40, u"инт. "}};
    return FlagsText(flags, changes);
}

// Flow in ten-thousandths of m³/h and the two temperatures in hundredths, from byte 4.
void MeasuredCells(std::vector<Cell> &cells, std::span<const quint8> r)
{
    // Example: a raw word of 12345 at byte 4 shows as 1.2345, and 2150 at byte 6 shows as 21.50.
    cells.push_back({2, FloatToFixedStr(Be16(r, 4) / 10000.0, 4)});
    cells.push_back({3, FloatToFixedStr(Be16(r, 6) / 100.0, 2)});
    cells.push_back({4, FloatToFixedStr(Be16(r, 8) / 100.0, 2)});
}

const QString Slash = QStringLiteral(" / ");

// Column 6 of a time-stamped record: four service bytes, a value in tenths and one in hundredths.
QString StampServiceText(std::span<const quint8> r)
{
    // Reads bytes 24 to 31, which the 32- and 64-byte size checks of the callers cover.
    return HexRun(r, 24, 2) + Slash + HexRun(r, 26, 2) + Slash + FloatToFixedStr(Be16(r, 28) / 10.0, 1) + Slash
           + FloatToFixedStr(Be16(r, 30) / 100.0, 2);
}

// Columns 2 to 4, 6 and 7 of a time-stamped record with an event code, in the factory edition.
void FactoryStampCells(std::vector<Cell> &cells, std::span<const quint8> r)
{
    // Cells go in column order 2, 3, 4, 6, 7. Column 7 is the hex of bytes 20 to 23, which also
    // hold the event code at 21 and its flags at 23.
    MeasuredCells(cells, r);
    cells.push_back({6, StampServiceText(r)});
    cells.push_back({7, HexRun(r, 20, 4)});
}

} // namespace

McEventForm McEventFormOf(int fw)
{
    // The bounds are inclusive and tested in rising order: 0x600 gives Packed32, 0x800 StampStates
    // and 0x1000 StampCode.
    if (fw <= 0x515)
        return McEventForm::Packed16;
    if (fw <= 0x799)
        return McEventForm::Packed32;
    return fw <= 0x999 ? McEventForm::StampStates : McEventForm::StampCode;
}

// Uses the same 0x799 bound as McEventFormOf, so both packed forms read a packed date and both
// stamped forms a time stamp.
DateField McEventDateField(int fw) { return fw <= 0x799 ? DateField::PackedDate : DateField::TimeStamp; }

// Concatenates one text per code, each chosen through StateText. Every table's texts except the
// last end in a separator, so the five pieces run on as one line.
QString StateCodesText(quint8 flow, quint8 inlet, quint8 outlet, quint8 difference, quint8 magnet)
{
    static const QString flows[7] = {"V - Мин; ", "V - Макс; ", "V - Рев; ", "V - Стоп; ", "V - Обр; ", "V - Ok; ", "V - Ok; "};
    static const QString inlets[7] = {"Tвх - Мин; ",      "Tвх - Макс; ", "Tвх - Обр (I); ", "Tвх - Обр (U); ",
                                      "Tвх - КЗ; ",       "Tвх - Ok; ",   "Tвх - Ok; "};
    static const QString outlets[7] = {"Tвых - Мин; ", "Tвых - Макс; ", "Tвых - Обр (I); ", "Tвых - Обр (U); ",
                                       "Tвых - КЗ; ",  "Tвых - Ok; ",   "Tвых - Ok; "};
    static const QString differences[7] = {"dT - Отр; ",    "dT - Мин; ",      "dT - Мах; ", "dT - Ошб; ",
                                           "dT - < -5 C; ", "dT - < 0,5 C; ", "dT - Ok; "};
    static const QString magnets[7] = {"Магн.поле - есть", "Магн.поле - было", "Магн.поле - есть", "Магн.поле - нет",
                                       "Магн.поле - нет",  "Магн.поле - нет",  "Магн.поле - нет"};
    return StateText(flows, flow) + StateText(inlets, inlet) + StateText(outlets, outlet)
           + StateText(differences, difference) + StateText(magnets, magnet);
}

// Only codes 0x20, 0x81 and 0x82 use flags. A code outside the five cases gives an empty text.
QString EventCodeText(quint8 code, quint8 flags)
{
    switch (code) {
    case 0x10: return QStringLiteral("Старт");
    case 0x20: return QStringLiteral("Авария: ") + AlarmFlagsText(flags);
    case 0x40: return QStringLiteral("Событие: ");
    case 0x81: return QStringLiteral("Изменение по ИК: ") + ChangeFlagsText(flags);
    case 0x82: return QStringLiteral("Изменение по инт.: ") + ChangeFlagsText(flags);
    default: return QString();
    }
}

QString OlderUsEventText(quint8 code, quint8 source, quint8 flags)
{
    switch (code) {
    case 1: return QStringLiteral("Старт");
    case 2: return QStringLiteral("Авария: ") + AlarmFlagsText(flags);
    case 4: return QStringLiteral("Событие: ");
    // Source bits 0 and 1 each append their own text and may both stand. With neither bit set,
    // only the opening words remain.
    case 8:
        return QStringLiteral("Изменение по ") + ((source & 0x01) ? QStringLiteral("ИК.") : QString())
               + ((source & 0x02) ? QStringLiteral("инт.") : QString());
    default: return QString();
    }
}

std::vector<Cell> McEventCells(std::span<const quint8> r, int fw, int editionCode)
{
    const McEventForm form = McEventFormOf(fw);
    // Packed16 records are 16 bytes and every other form 32. A shorter span yields an empty row
    // rather than partial cells.
    const std::size_t size = form == McEventForm::Packed16 ? 16 : 32;
    if (r.size() < size)
        return {};
    const bool factory = editionCode == EditionFactoryCode;
    const bool packed = form == McEventForm::Packed16 || form == McEventForm::Packed32;
    std::vector<Cell> cells;
    // Packed forms build the time from bytes 0 to 3 as a date and an hour-minute pair. Stamped
    // forms read the same bytes as one 32-bit seconds value.
    cells.push_back({0, packed ? PackedDateToStr(r[0], r[1]) + u' ' + HourMinToStr(r[2], r[3]) : TimeStampText(Be32(r, 0))});
    // Only StampCode carries an event code (byte 21, flags at byte 23). The other forms show the
    // five state codes at bytes 10 to 14.
    cells.push_back({1, form == McEventForm::StampCode ? EventCodeText(r[21], r[23])
                                                       : StateCodesText(r[10], r[11], r[12], r[13], r[14])});
    // Packed records show flow and temperatures in every edition. Stamped records get them only
    // further down, in the factory edition.
    if (packed)
        MeasuredCells(cells, r);
    if (!factory)
        return cells;
    switch (form) {
    // A 16-byte record has no service bytes, so it adds nothing even in the factory edition.
    case McEventForm::Packed16: break;
    case McEventForm::Packed32:
        // Column 6 holds two hex pairs, then the words at 20 and 22 in decimal, then byte 24 in
        // hex.
        cells.push_back({6, HexRun(r, 16, 2) + Slash + HexRun(r, 18, 2) + Slash + QString::number(Be16(r, 20)) + Slash
                                + QString::number(Be16(r, 22)) + Slash + Hex(r[24])});
        break;
    case McEventForm::StampStates:
        MeasuredCells(cells, r);
        cells.push_back({6, StampServiceText(r)});
        break;
    case McEventForm::StampCode: FactoryStampCells(cells, r); break;
    }
    return cells;
}

std::vector<Cell> WideEventCells(std::span<const quint8> r, bool withCounters, int editionCode)
{
    // Reads reach byte 51, so anything under 64 bytes is rejected whole.
    if (r.size() < 64)
        return {};
    std::vector<Cell> cells{{0, TimeStampText(Be32(r, 0))}, {1, EventCodeText(r[21], r[23])}};
    if (editionCode != EditionFactoryCode)
        return cells;
    // With counters, the event text in column 1 is replaced by byte 35 and the four 32-bit values
    // at 36, 40, 44 and 48, joined by Slash.
    if (withCounters && (r[20] & 0x01))
        cells[1].text = QString::number(r[35]) + Slash + QString::number(Be32(r, 36)) + Slash
                        + QString::number(Be32(r, 40)) + Slash + QString::number(Be32(r, 44)) + Slash
                        + QString::number(Be32(r, 48));
    FactoryStampCells(cells, r);
    return cells;
}

std::vector<Cell> OlderUsEventCells(std::span<const quint8> r, int editionCode)
{
    // The factory cells read up to byte 31, so 32 bytes are the minimum.
    if (r.size() < 32)
        return {};
    // Code, source and flags are bytes 21, 22 and 23.
    std::vector<Cell> cells{{0, TimeStampText(Be32(r, 0))}, {1, OlderUsEventText(r[21], r[22], r[23])}};
    if (editionCode == EditionFactoryCode)
        FactoryStampCells(cells, r);
    return cells;
}

} // namespace archive
