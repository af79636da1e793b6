/*
 * Decodes the identification answer of a meter into texts and numbers. IdentAnswer wraps the raw
 * frame and bounds every read by the frame's own length byte, returning nullopt past it. Because
 * of that, each decoder yields nothing or a shorter text for a short answer instead of reading out
 * of range. ClassifyType and FamilyText work from the type word at offset 4, and ModCodeOf
 * extracts a modification code from the board number that BoardNumberText builds. McModelTexts and
 * UsModelTexts then pair the type word with that code to find model and interface texts in the
 * tables above.
 */
#include "IdentAnswer.h"

#include <algorithm>

namespace ident {

namespace {

const QString Heat = QStringLiteral("Теплосчетчик: ");

// Puts the shared Heat prefix in front of the name and wraps the name in double quotes.
QString Quoted(const QString &name) { return Heat + u'"' + name + u'"'; }

// Not padded, unlike Hex2: 0x05 gives "5".
QString Hex1(quint8 b) { return QString::number(b, 16).toUpper(); }

struct Range {
    quint16 first, last;
    // Both ends are inclusive.
    bool Holds(quint16 w) const { return w >= first && w <= last; }
};

const QString NoIface = QStringLiteral("Интерфейс: нет");
const QString MBus = QStringLiteral("Интерфейс: M-Bus");
const QString Rs485 = QStringLiteral("Интерфейс: RS-485");
const QString McPulse = QStringLiteral("Интерфейс: имп.вх./вых.");

// Model texts chosen by the type word.
struct TypeRow {
    quint16 type;
    const char *text;
};
const TypeRow McTypeModels[] = {
    {0x1010, "ZKP-T 15/0.6"},  {0x1012, "ZKP-T 15/1.5"},  {0x1014, "ZKP-T 20/2.5"},
    {0x1310, "ZKP-T-15/0.6"},  {0x1312, "ZKP-T-15/1.5"},  {0x1314, "ZKP-T-20/2.5"},
    {0x1410, "ZKP-T-15/0.6"},  {0x1412, "ZKP-T-15/1.5"},  {0x1414, "ZKP-T-20/2.5"},
};
const TypeRow UsTypeModels[] = {
    {0x2010, "ZKP-U 15/0.6"}, {0x2012, "ZKP-U 15/1.5"}, {0x2014, "ZKP-U 20/2.5"},
};

// Linear search for an exact type word. No match gives an empty string rather than the bare
// prefix.
QString TypeModel(const TypeRow *begin, const TypeRow *end, quint16 w)
{
    const auto row = std::find_if(begin, end, [w](const TypeRow &r) { return r.type == w; });
    return row == end ? QString() : Heat + QString::fromUtf8(row->text);
}

// Interface texts of the ranges whose model the type word chooses, by modification code:
// the ranges 0x1001-0x1018, 0x1301-0x1318/0x1401-0x1418 (nullptr: no row).
struct McIfaceRow {
    qint32 mod;
    const QString *first, *second;
};
// second is nullptr for the codes 0, 2, 4, 6, 16 and 18, so those give no interface text in the
// 0x13xx and 0x14xx ranges.
const McIfaceRow McTypeIfaces[] = {
    {0, &NoIface, nullptr},  {2, &MBus, nullptr},     {4, &McPulse, nullptr},  {6, &MBus, nullptr},
    {8, &NoIface, &NoIface}, {10, &MBus, &MBus},      {12, &McPulse, &McPulse}, {14, &MBus, &MBus},
    {16, &Rs485, nullptr},   {18, &Rs485, nullptr},   {20, &Rs485, &Rs485},    {22, &Rs485, &Rs485},
};

// Model names chosen by the modification code. The single-letter suffix ".М" is Cyrillic; the
// M of ".IM" and every other suffix letter are Latin.
struct McModRow {
    qint32 mod;
    const char *veltar;        // 0x101A-0x1098 (nullptr: none)
    const char *veltarLate;    // 0x131A-0x1398, 0x141A-0x1498
    const char *zhkl;          // 0x111A-0x1198
    const char *iface;
};
// Rows 84 to 87 have no first name and rows 80 to 87 no third, so McModelTexts shows no model for
// them in those ranges.
const McModRow McModModels[] = {
    {0, "Велтар 06.V1", "Велтар 06.V1", "ЖКЛ 06.V1", "Интерфейс: нет"},
    {2, "Велтар 06.V1.М", "Велтар 06.V1.М", "ЖКЛ 06.V1.М", "Интерфейс: M-Bus"},
    {4, "Велтар 06.V1.I", "Велтар 06.V1.I", "ЖКЛ 06.V1.I", "Интерфейс: имп.вх./вых."},
    {6, "Велтар 06.V1.IM", "Велтар 06.V1.IM", "ЖКЛ 06.V1.IM", "Интерфейс: M-Bus + имп.вх./вых."},
    {8, "Велтар 15.V2", "Велтар 15.V2", "ЖКЛ 15.V2", "Интерфейс: нет"},
    {10, "Велтар 15.V2.М", "Велтар 15.V2.М", "ЖКЛ 15.V2.М", "Интерфейс: M-Bus"},
    {12, "Велтар 15.V2.I", "Велтар 15.V2.I", "ЖКЛ 15.V2.I", "Интерфейс: имп.вх./вых."},
    {14, "Велтар 15.V2.IM", "Велтар 15.V2.IM", "ЖКЛ 15.V2.IM", "Интерфейс: M-Bus + имп.вх./вых."},
    {16, "Велтар 06.V1.R", "Велтар 06.V1.R", "ЖКЛ 06.V1.R", "Интерфейс: RS-485"},
    {18, "Велтар 06.V1.IR", "Велтар 06.V1.IR", "ЖКЛ 06.V1.IR", "Интерфейс: RS-485 + имп.вх./вых."},
    {20, "Велтар 15.V2.R", "Велтар 15.V2.R", "ЖКЛ 15.V2.R", "Интерфейс: RS-485"},
    {22, "Велтар 15.V2.IR", "Велтар 15.V2.IR", "ЖКЛ 15.V2.IR", "Интерфейс: RS-485 + имп.вх./вых."},
    {72, "Велтар 06.V1.N", "Велтар 06.V1.N", "ЖКЛ 06.V1.N", "Интерфейс: NB-Fi"},
    {73, "Велтар 15.V2.N", "Велтар 15.V2.N", "ЖКЛ 15.V2.N", "Интерфейс: NB-Fi"},
    {80, "Велтар 06.V1.L", "Велтар 06.V1.L", nullptr, "Интерфейс: LoRaWAN"},
    {81, "Велтар 06.V1.IL", "Велтар 06.V1.IL", nullptr, "Интерфейс: LoRaWAN + имп.вх./вых."},
    {82, "Велтар 15.V2.L", "Велтар 15.V2.L", nullptr, "Интерфейс: LoRaWAN"},
    {83, "Велтар 15.V2.IL", "Велтар 15.V2.IL", nullptr, "Интерфейс: LoRaWAN + имп.вх./вых."},
    {84, nullptr, "Велтар 06.V1.L", nullptr, "Интерфейс: LoRaWAN"},
    {85, nullptr, "Велтар 06.V1.IL", nullptr, "Интерфейс: LoRaWAN + имп.вх./вых."},
    {86, nullptr, "Велтар 15.V2.L", nullptr, "Интерфейс: LoRaWAN"},
    {87, nullptr, "Велтар 15.V2.IL", nullptr, "Интерфейс: LoRaWAN + имп.вх./вых."},
};

// The Us family's interface texts say "имп.выход" and "имп.вход"; ".М" is Cyrillic, the M of
// ".M.I" and the O of ".O" Latin.
struct UsModRow {
    qint32 mod;
    const char *name;
    const char *iface;
};
// Each name is nullptr, because UsModelTexts reads only iface from this table.
const UsModRow UsTypeIfaces[] = {
    {0, nullptr, "Интерфейс: нет"},
    {4, nullptr, "Интерфейс: имп.выход"},
    {6, nullptr, "Интерфейс: M-Bus"},
    {18, nullptr, "Интерфейс: RS-485"},
};
const UsModRow UsModModels[] = {
    {0, "ЦРН-15.06", "Интерфейс: нет"},
    {2, "ЦРН-15.06.М", "Интерфейс: M-Bus"},
    {4, "ЦРН-15.06.O", "Интерфейс: имп.выход"},
    {6, "ЦРН-15.06.M.I", "Интерфейс: M-Bus + имп.вход"},
    {8, "ЦРН-15.15", "Интерфейс: нет"},
    {10, "ЦРН-15.15.М", "Интерфейс: M-Bus"},
    {12, "ЦРН-15.15.O", "Интерфейс: имп.выход"},
    {14, "ЦРН-15.15.M.I", "Интерфейс: M-Bus + имп.вход"},
    {16, "ЦРН-15.06.R", "Интерфейс: RS-485"},
    {18, "ЦРН-15.06.R.I", "Интерфейс: RS-485 + имп.вход"},
    {20, "ЦРН-15.15.R", "Интерфейс: RS-485"},
    {22, "ЦРН-15.15.R.I", "Интерфейс: RS-485 + имп.вход"},
    {40, "ЦРН-20.25", "Интерфейс: нет"},
    {42, "ЦРН-20.25.М", "Интерфейс: M-Bus"},
    {44, "ЦРН-20.25.M.I", "Интерфейс: M-Bus + имп.вход"},
    {46, "ЦРН-20.25.R", "Интерфейс: RS-485"},
    {48, "ЦРН-20.25.R.I", "Интерфейс: RS-485 + имп.вход"},
    {54, "ЦРН-20.25.N", "Интерфейс: NB-Fi"},
    {56, "ЦРН-20.25.N.I", "Интерфейс: NB-Fi + имп.вход"},
    {58, "ЦРН-20.25.L", "Интерфейс: LoRaWAN"},
    {60, "ЦРН-20.25.L.I", "Интерфейс: LoRaWAN + имп.вход"},
    {62, "ЦРН-20.25.O", "Интерфейс: имп.выход"},
    {70, "ЦРН-15.06.N.I", "Интерфейс: NB-Fi + имп.вход"},
    {71, "ЦРН-15.15.N.I", "Интерфейс: NB-Fi + имп.вход"},
    {72, "ЦРН-15.06.N", "Интерфейс: NB-Fi"},
    {73, "ЦРН-15.15.N", "Интерфейс: NB-Fi"},
    {80, "ЦРН-15.06.L", "Интерфейс: LoRaWAN"},
    {81, "ЦРН-15.06.L.I", "Интерфейс: LoRaWAN + имп.вход"},
    {82, "ЦРН-15.15.L", "Интерфейс: LoRaWAN"},
    {83, "ЦРН-15.15.L.I", "Интерфейс: LoRaWAN + имп.вход"},
};

// Returns the first row whose mod matches, or nullptr. No table here repeats a mod, so the first
// match is the only one.
template <class Row, size_t N>
const Row *Find(const Row (&rows)[N], qint32 mod)
{
    const auto row = std::find_if(std::begin(rows), std::end(rows), [mod](const Row &r) { return r.mod == mod; });
    return row == std::end(rows) ? nullptr : row;
}

// A nullptr from a table becomes an empty string.
QString Text(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

bool IsDecimal(QStringView digits)
{
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// Reads stop at frame[2] - 1 or at count, whichever is less, and a frame of two bytes or fewer
// gives an end of 0, so every read fails. Example: a length byte of 40 and a count of 64 allow
// offsets 0 to 38.
IdentAnswer::IdentAnswer(const quint8 *frame, int count)
    : frame_(frame), end_(count > 2 ? std::min(int(frame[2]) - 1, count) : 0)
{
}

// True when bytes offset through offset + size - 1 all lie before the end. A negative offset is
// rejected.
bool IdentAnswer::Has(int offset, int size) const { return offset >= 0 && offset + size <= end_; }

std::optional<quint8> IdentAnswer::Byte(int offset) const
{
    if (!Has(offset, 1))
        return std::nullopt;
    return frame_[offset];
}

std::optional<quint16> IdentAnswer::Word(int offset) const
{
    if (!Has(offset, 2))
        return std::nullopt;
    // High byte first: bytes 0x12 0x34 give 0x1234.
    return quint16(frame_[offset] << 8 | frame_[offset + 1]);
}

std::optional<quint32> IdentAnswer::Long(int offset) const
{
    if (!Has(offset, 4))
        return std::nullopt;
    // Two words, high word first. Has has already covered all four bytes, so both dereferences are
    // backed.
    return quint32(*Word(offset)) << 16 | *Word(offset + 2);
}

// The first number takes the values of FamilyMc, FamilyUs and FamilyUnknown, chosen by the high
// byte of the type word. The second is fixed for 0x10, 0x11, 0x13 and 0x20, and read from byte 38
// for 0x14 and 0x21, or 0 when that byte is absent. A missing or unknown word gives {2, 0}.
TypeClass ClassifyType(const IdentAnswer &a)
{
    const auto w = a.Word(4);
    if (!w)
        return {2, 0};
    const qint32 byModelByte = a.Byte(38).value_or(0);
    switch (*w >> 8) {
    case 0x10: return {0, 1};
    case 0x11: return {0, 2};
    case 0x13: return {0, 4};
    case 0x14: return {0, byModelByte};
    case 0x20: return {1, 1};
    case 0x21: return {1, byModelByte};
    default: return {2, 0};
    }
}

QString FamilyText(quint16 typeWord)
{
    // The mask keeps the high nibble of each byte, so 0x1325 becomes 0x1020 and a whole range of
    // words shares one text.
    switch (typeWord & 0xF0F0) {
    case 0x1010: return QStringLiteral("Теплосчетчик: ZKP-T");
    case 0x1020: return Quoted(QStringLiteral("Велтар"));
    case 0x1030: return Quoted(QStringLiteral("Велтар - NB-Fi"));
    case 0x1040: return Quoted(QStringLiteral("Велтар - LoRaWAN"));
    case 0x2020: return QStringLiteral("Теплосчетчик: ЦРН");
    case 0x2030: return QStringLiteral("Теплосчетчик: ЦРН - NB-Fi");
    case 0x2040: return QStringLiteral("Теплосчетчик: ЦРН - LoRaWAN");
    default: return QStringLiteral("Теплосчетчик: ?????");
    }
}

std::optional<QString> VersionText(const IdentAnswer &a, bool extended, qint32 deviceModel)
{
    // Needs bytes 6 to 9 or gives nullopt. Each later part is added only when its own bytes are
    // present, so a short answer gives a shorter text.
    if (!a.Has(6, 4))
        return std::nullopt;
    QString v = Hex2(*a.Byte(6)) + u'.' + Hex2(*a.Byte(7)) + u'.' + Hex2(*a.Byte(8)) + u'.' + Hex2(*a.Byte(9));
    // Byte 20 is unpadded and byte 21 padded, so 0x01 and 0x05 give ".105".
    if (a.Has(20, 2))
        v += u'.' + Hex1(*a.Byte(20)) + Hex2(*a.Byte(21));
    if (!extended)
        return v;
    // Bytes 10 and 11 are shown as characters, not as hex.
    if (a.Has(10, 2))
        v += u'.' + QString(QChar(*a.Byte(10))) + QChar(*a.Byte(11));
    v += u'.' + QString::number(deviceModel);
    // The last two bytes run together without a dot.
    if (a.Has(22, 4))
        v += QStringLiteral("  ") + Hex2(*a.Byte(22)) + u'.' + Hex2(*a.Byte(23)) + u'.' + Hex2(*a.Byte(24)) +
             Hex2(*a.Byte(25));
    if (a.Has(26, 3))
        v += QStringLiteral("  ") + Hex2(*a.Byte(26)) + u':' + Hex2(*a.Byte(27)) + u':' + Hex2(*a.Byte(28));
    return v;
}

std::optional<quint32> BcdSerial(const IdentAnswer &a)
{
    const auto raw = a.Long(12);
    if (!raw)
        return std::nullopt;
    quint32 n = 0;
    // Each nibble, most significant first, becomes one decimal digit: 0x12345678 gives 12345678.
    for (int shift = 28; shift >= 0; shift -= 4)
        n = n * 10 + ((*raw >> shift) & 0xF);
    return n;
}

std::optional<QString> ManufacturerLetters(const IdentAnswer &a)
{
    const auto v = a.Word(16);
    if (!v)
        return std::nullopt;
    QString letters;
    // Three 5-bit fields from bits 14 down to 0, each plus 64, so 1 becomes 'A' and 26 becomes
    // 'Z'. Bit 15 is not read.
    for (int shift : {10, 5, 0})
        letters += QChar(((*v >> shift) & 31) + 64);
    return letters;
}

std::optional<QString> BoardNumberText(const IdentAnswer &a)
{
    if (!a.Has(29, 8))
        return std::nullopt;
    QString b;
    // Bytes 29 to 36, each as two hex digits, give 16 characters.
    for (int i = 29; i < 37; ++i)
        b += Hex2(*a.Byte(i));
    return b;
}

// 200 matches no mod in any table here, so every lookup with it finds no row.
qint32 ModCodeOf(const QString &board)
{
    const QStringView digits(board);
    if (digits.size() != 16)
        return 200;
    // Digits 8 to 15 must form a non-zero decimal serial, and digits 2 and 3 are the code, so
    // "0012000000001234" gives 12. Any hex letter, a zero serial or a wrong length gives 200.
    const QStringView serial = digits.mid(8, 8), mod = digits.mid(2, 2);
    if (!IsDecimal(serial) || serial.toULongLong() == 0 || !IsDecimal(mod))
        return 200;
    return mod.toInt();
}

ModelTexts McModelTexts(quint16 w, qint32 mod)
{
    // Deferred in a lambda so that only the two type-word branches build it.
    const auto typeModel = [w] { return TypeModel(std::begin(McTypeModels), std::end(McTypeModels), w); };
    const McIfaceRow *ifaceRow = Find(McTypeIfaces, mod);
    const McModRow *modRow = Find(McModModels, mod);
    // The type-word ranges are checked before the modification row, so they give a model text even
    // for an unknown mod. Their interface text comes from McTypeIfaces.
    if (Range{0x1001, 0x1018}.Holds(w))
        return {typeModel(), ifaceRow && ifaceRow->first ? *ifaceRow->first : QString()};
    if (Range{0x1301, 0x1318}.Holds(w) || Range{0x1401, 0x1418}.Holds(w))
        return {typeModel(), ifaceRow && ifaceRow->second ? *ifaceRow->second : QString()};
    // From here on the model comes from McModModels, so an unknown mod gives empty texts.
    if (!modRow)
        return {};
    // In this range the interface text is dropped for mods above 83, and in the next range for
    // mods above 73.
    if (Range{0x101A, 0x1098}.Holds(w))
        return {modRow->veltar ? Quoted(Text(modRow->veltar)) : QString(), mod <= 83 ? Text(modRow->iface) : QString()};
    if (Range{0x111A, 0x1198}.Holds(w))
        return {modRow->zhkl ? Quoted(Text(modRow->zhkl)) : QString(), mod <= 73 ? Text(modRow->iface) : QString()};
    if (Range{0x131A, 0x1398}.Holds(w) || Range{0x141A, 0x1498}.Holds(w))
        return {Quoted(Text(modRow->veltarLate)), Text(modRow->iface)};
    // Words between or beyond the ranges, such as 0x1019 or 0x1099, give empty texts.
    return {};
}

ModelTexts UsModelTexts(quint16 w, qint32 mod)
{
    // Same split as McModelTexts: exact type words with interface-only rows first, then the wider
    // range with named rows. Words such as 0x2019, and any word outside both ranges, give empty
    // texts.
    if (Range{0x2001, 0x2018}.Holds(w)) {
        const UsModRow *row = Find(UsTypeIfaces, mod);
        return {TypeModel(std::begin(UsTypeModels), std::end(UsTypeModels), w), row ? Text(row->iface) : QString()};
    }
    if (Range{0x201A, 0x2098}.Holds(w)) {
        if (const UsModRow *row = Find(UsModModels, mod))
            return {Quoted(Text(row->name)), Text(row->iface)};
    }
    return {};
}

// Two upper-case hex digits, zero-padded: 0x0A gives "0A".
QString Hex2(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QChar(u'0')).toUpper(); }

} // namespace ident
