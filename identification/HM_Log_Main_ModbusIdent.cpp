// The Modbus identification decoders of the four register-map generations: identification
// lines, identified-device fields, the current-values window's device panels and the texts of
// the bus-search row. Each walks the answer's registers from the request's start register.
#include "HM_Log_Main.h"

#include <span>
#include <vector>

#include "ExtInterface.h"
#include "IdentAnswer.h"
#include "ModbusAnswer.h"
#include "Other.h"
#include "ValueFormat.h"

namespace {

using ident::Hex2;

// Builds one map block from its first register, its length in registers and how many of those
// registers a decoder reads; blocks with a used count of 0, such as Reg(0x01, 3, 0) below, have no
// case in any visitor here.
constexpr mb::MapBlock Reg(quint16 first, quint16 length = 1, quint16 used = 1) { return {first, length, used}; }

// Gives hexadecimal digits in upper case without padding, so 0x0A gives "A" and 0xAB gives "AB";
// it is used for the high byte of a build number.
QString Hex1(quint8 b) { return QString::number(b, 16).toUpper(); }
QString Quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Bytes of the answer's registers for one decoder call.
struct Regs {
    std::span<const quint8> rx;
    // p is a byte position in the answer and k a register index after it, so register k is read 2
    // * k bytes further on; H and L are the upper and lower 8 bits of that word.
    quint8 H(int p, int k = 0) const { return quint8(mb::Word(rx, p + 2 * k) >> 8); }
    quint8 L(int p, int k = 0) const { return quint8(mb::Word(rx, p + 2 * k)); }
    quint16 W(int p, int k = 0) const { return mb::Word(rx, p + 2 * k); }
};

// Eight BCD digits in two registers, low word first; a half-byte above 9 counts with its value.
quint32 BcdNumber(const Regs &r, int p)
{
    // Example: registers 0x5678 then 0x1234 give raw 0x12345678, and the loop takes half-bytes
    // from the top to give 12345678; an erased FFFF FFFF gives 15 * 11111111 = 166666665, which
    // SN_VeltarFormat turns into an empty serial.
    const quint32 raw = quint32(r.W(p)) | quint32(r.W(p, 1)) << 16;
    quint32 n = 0;
    for (int shift = 28; shift >= 0; shift -= 4)
        n = n * 10 + ((raw >> shift) & 0xF);
    return n;
}

QString SerialSearchText(const Regs &r, int p)
{
    // The second register's bytes come first and the first register's bytes follow, the same order
    // BcdNumber reads, but each byte is kept as text rather than turned into a number.
    return Hex2(r.H(p, 1)) + Hex2(r.L(p, 1)) + Hex2(r.H(p)) + Hex2(r.L(p));
}

QString Letters(quint16 v)
{
    // Three 5-bit fields from bits 10, 5 and 0, each plus 64, so 1 gives 'A' and 26 gives 'Z'; for
    // example, v = 1 * 1024 + 2 * 32 + 3 = 1091 gives "ABC", and bit 15 is dropped by the % 32.
    const auto letter = [](int c) { return QChar(char16_t(c + 64)); };
    return QString(letter((v / 1024) % 32)) + letter((v / 32) % 32) + letter(v % 32);
}

// Four registers, the lowest least significant, as sixteen hexadecimal digits.
QString BoardText(const Regs &r, int p)
{
    QString text;
    // Counting k down puts the register at p + 6 first and the register at p last.
    for (int k = 3; k >= 0; --k)
        text += Hex2(r.H(p, k)) + Hex2(r.L(p, k));
    return text;
}

QString DateText(const Regs &r, int p)
{
    // Gives the second register's high byte, a dot, its low byte, a dot, then both bytes of the
    // first register with nothing between them.
    return Hex2(r.H(p, 1)) + "." + Hex2(r.L(p, 1)) + "." + Hex2(r.H(p)) + Hex2(r.L(p));
}

// The register holds tenths, so 150 gives 15.0 followed by the unit text.
QString QnText(int tenths) { return FloatToFixedStrNaN(tenths / 10.0, 1) + QStringLiteral(" куб.м/ч"); }

bool ExtendedEdition(qint32 edition)
{
    // Only these three editions show the build number, date and time parts in maps 521 and 519.
    return edition == EditionFactory || edition == EditionBrandService || edition == EditionMakerService;
}

// Walks one map once from the answer's first data byte; returns the registers passed.
template <class Visit>
int Walk(TFrm_HM_Log &m, std::span<const mb::MapBlock> map, int alreadyPassed, Visit &&visit)
{
    // MbRegAddr and MbRegCount describe the request; starting alreadyPassed registers later in the
    // data, with that many fewer registers left, lets a second map carry on where an earlier walk
    // stopped, as the tail of DisplayHM_ModBus_Ed2 does.
    return mb::WalkMap(map, m.MbRegAddr, m.MbRegCount, m.MbDataStart + 2 * alreadyPassed,
                       m.MbDataRegs - alreadyPassed, visit);
}

// These four codes are the ones for which ModCodeStep disables the interface-configuration item.
bool NoInterfaceModule(qint32 modCode) { return modCode == 0 || modCode == 4 || modCode == 8 || modCode == 12; }

// "Версия ПО: " and the version register's two bytes.
void VersionLine(TFrm_HM_Log &m, const Regs &r, int p)
{
    // Later steps append to this label (Ed2 block 5, 521 block 2, 519 blocks 2 and 7), so each map
    // walks its version register before those blocks.
    m.Lbl_DevType1->setText(QStringLiteral("Версия ПО: ") + Hex2(r.H(p)) + "." + Hex2(r.L(p)));
}

// The factory number into the serial line and panel; the newer maps also give the search row.
void SerialLine(TFrm_HM_Log &m, const Regs &r, int p, bool searchText)
{
    // For example, BCD registers that read 12345678 give "123 45678", and an erased serial gives
    // an empty text in both places.
    const QString serial = TFrm_HM_Log::SN_VeltarFormat(BcdNumber(r, p));
    m.Lbl_DevType2->setText(QStringLiteral("Зав. номер: ") + serial);
    Frm_ExtInt->Pnl_Serial->setText(serial);
    // Only maps 901 and Ed2 ask for the search text; map 519 passes false, so DevSerialText keeps
    // whatever it held before.
    if (searchText)
        m.DevSerialText = SerialSearchText(r, p);
}

// The type register: true when the code lies in the map's range, else the line says so.
bool TypeRegister(TFrm_HM_Log &m, quint16 code, bool inRange)
{
    // The placeholder stays when the code is in range but no model entry matches it; DevTypeCode
    // is stored even when the code is out of range.
    m.Lbl_DevType->setText(QStringLiteral("Теплосчетчик: ?????"));
    m.DevTypeCode = code;
    if (!inRange)
        m.Lbl_DevType->setText(QStringLiteral("Теплосчетчик не обнаружен"));
    return inRange;
}

// A recognised meter of the newer maps: the device controls, and the search row's defaults.
void Recognised(TFrm_HM_Log &m)
{
    // The defaults only fill texts that are still empty, so values set earlier are kept; every
    // in-range type code gets here, even one with no model entry.
    m.EnableDeviceControls();
    if (m.DevManufText.isEmpty())
        m.DevManufText = QStringLiteral("ZQK");
    if (m.DevVersionText.isEmpty())
        m.DevVersionText = QStringLiteral("0");
}

void ModelLine(TFrm_HM_Log &m, const char *name, bool quoted)
{
    // The names are UTF-8 literals and some are in Cyrillic, so they are converted with fromUtf8.
    const QString text = QString::fromUtf8(name);
    m.Lbl_DevType->setText(QStringLiteral("Теплосчетчик: ") + (quoted ? Quoted(text) : text));
}

// The type register of maps 521 and 519.
void ShortTypeStep(TFrm_HM_Log &m, quint16 code)
{
    // Only 0x1000 to 0x10FF passes, so the low byte picks the model: 0x1020 matches the second
    // case, while 0x1025 matches none and keeps the placeholder line.
    if (!TypeRegister(m, code, code >= 0x1000 && code < 0x1100))
        return;
    switch (code & 0xF0FF) {
    case 0x1010: ModelLine(m, "ZKP-T", false); break;
    case 0x1020: ModelLine(m, "Велтар", true); break;
    case 0x1030: ModelLine(m, "Велтар - NB-Fi", true); break;
    default: break;
    }
    // Unlike Recognised, this path enables the controls but sets no search-row defaults.
    m.EnableDeviceControls();
}

// ModCode from the board number of maps 521 and 519.
void ModCodeStep(TFrm_HM_Log &m, const QString &board)
{
    // A board number that is not decimal where the code is read tells no code: 200.
    m.ModCode = ident::ModCodeOf(board);
    // The undecodable code 200 is not one of 0, 4, 8 and 12, so it leaves the item enabled.
    m.ItemIntCfg->setEnabled(!NoInterfaceModule(m.ModCode));
}

} // namespace

void TFrm_HM_Log::DisplayHM_ModBus_901()
{
    // Block 0 is the version, block 2 holds registers 4 to 7 with the two-register BCD serial in
    // the first two, and block 3 is the type; blocks 1 and 4 are passed over.
    static constexpr mb::MapBlock map[] = {Reg(0x00), Reg(0x01, 3, 0), Reg(0x04, 4, 2), Reg(0x08), Reg(0x09, 1, 0)};
    // The span covers the whole receive buffer, and the positions that Walk hands over index into
    // it.
    const Regs r{{FrameBuf, std::size_t(RxCount)}};
    Walk(*this, map, 0, [&](int block, int p) {
        switch (block) {
        case 0: VersionLine(*this, r, p); break;
        case 2: SerialLine(*this, r, p, true); break;
        case 3: {
            const int code = r.W(p);
            // Accepted ranges are 0x1000 to 0x13FF and 0x2000 to 0x20FF.
            if (!TypeRegister(*this, r.W(p), (code >= 0x1000 && code < 0x1400) || (code >= 0x2000 && code < 0x2100)))
                break;
            struct Model {
                int masked;
                const char *name;
                bool quoted, rs485;
            };
            static const Model models[] = {
                {0x1010, "ZKP-T", false, true},          {0x1020, "Велтар хх.хх.R", true, true},
                {0x1030, "Велтар - NB-Fi", true, false}, {0x1040, "Велтар - LoRaWAN", true, false},
                {0x2020, "ЦРН", false, true},            {0x2030, "ЦРН - NB-Fi", false, false},
                {0x2040, "ЦРН - LoRaWAN", false, false},
            };
            for (const Model &model : models) {
                // The mask keeps the first and third half-bytes, so 0x1325 becomes 0x1020 and
                // matches the second entry; the masked values are distinct, so at most one entry
                // matches, and entries without rs485 leave Lbl_DevType4 as it is.
                if ((code & 0xF0F0) != model.masked)
                    continue;
                ModelLine(*this, model.name, model.quoted);
                if (model.rs485)
                    Lbl_DevType4->setText(QStringLiteral("Интерфейс: RS-485"));
            }
            Recognised(*this);
            break;
        }
        default:
            break;
        }
    });
    // Only a positive count is set to zero.
    if (MbRegCount > 0)
        MbRegCount = 0;
}

void TFrm_HM_Log::DisplayHM_ModBus_Ed2()
{
    // Block 5 (0x0A, two registers) extends the version line, and the single registers 0x0C to
    // 0x10 feed cases 6 to 10.
    static constexpr mb::MapBlock head[] = {Reg(0x00), Reg(0x01, 3, 0), Reg(0x04, 4, 2), Reg(0x08),
                                            Reg(0x09, 1, 0), Reg(0x0A, 2, 2), Reg(0x0C), Reg(0x0D),
                                            Reg(0x0E), Reg(0x0F), Reg(0x10)};
    // The tail is walked on its own after the head, starting from the registers the head passed.
    static constexpr mb::MapBlock tail[] = {Reg(0x11, 1, 0)};
    // The cases below append to these labels, so they are cleared first to keep no text from an
    // earlier device.
    for (QLabel *line : {Lbl_DevType, Lbl_DevType1, Lbl_DevType2, Lbl_DevType3, Lbl_DevType4})
        line->clear();
    const Regs r{{FrameBuf, std::size_t(RxCount)}};
    // DN and Qn are gathered here and appended only after the walk, so they land after the
    // manufacturer line set by block 6 and the type appended by block 10.
    QString dnQn;
    const int passed = Walk(*this, head, 0, [&](int block, int p) {
        switch (block) {
        case 0: VersionLine(*this, r, p); break;
        case 2: SerialLine(*this, r, p, true); break;
        case 3: {
            const int code = r.W(p);
            // Accepted ranges are 0x1400 to 0x14FF and 0x2100 to 0x21FF, and only exact codes
            // match: 0x1412 matches the second entry, while 0x1411 keeps the placeholder.
            if (!TypeRegister(*this, r.W(p), (code >= 0x1400 && code < 0x1500) || (code >= 0x2100 && code < 0x2200)))
                break;
            struct Model {
                int code;
                const char *name;
                bool quoted;
            };
            static const Model models[] = {
                {0x1410, "ZKP-T-15/0.6-С", false}, {0x1412, "ZKP-T-15/1.5-С", false},
                {0x1414, "ZKP-T-20/2.5-С", false}, {0x1420, "Велтар 06.V1.R", true},
                {0x1422, "Велтар 15.V2.R", true},  {0x2120, "ЦРН-15.06", false},
                {0x2122, "ЦРН-15.15", false},      {0x2124, "ЦРН-20.25", false},
            };
            for (const Model &model : models) {
                if (code != model.code)
                    continue;
                ModelLine(*this, model.name, model.quoted);
                Lbl_DevType4->setText(QStringLiteral("Интерфейс: RS-485"));
            }
            Recognised(*this);
            break;
        }
        case 5:
            // Appends the first register's two bytes and then the second register's high byte
            // without padding, followed by its low byte.
            Lbl_DevType1->setText(Lbl_DevType1->text() + "." + Hex2(r.H(p)) + "." + Hex2(r.L(p)) + "." +
                                  Hex1(r.H(p, 1)) + Hex2(r.L(p, 1)));
            break;
        case 6: {
            // The same three letters go to the identification line, the panel and the
            // manufacturer-code edit.
            const QString letters = Letters(r.W(p));
            Lbl_DevType3->setText(QStringLiteral("Код производителя: ") + letters);
            Frm_ExtInt->Pnl_Man->setText(letters);
            Frm_Other->Edit_ManCode->setText(letters);
            break;
        }
        case 7:
            // Only the low bytes of registers 0x0D and 0x0E are used, so Qn here is at most 25.5
            // (255 tenths).
            dnQn = QStringLiteral("  DN: ") + Hex2(r.L(p));
            break;
        case 8:
            dnQn += QStringLiteral("  Qn: ") + QnText(r.L(p));
            break;
        case 9:
            // The low byte of register 0x0F is stored, not shown.
            DeviceModel = r.L(p);
            break;
        case 10:
            // A low byte of 1 or 2 picks the type text; any other value adds nothing.
            if (r.L(p) == 1)
                Lbl_DevType3->setText(Lbl_DevType3->text() + QStringLiteral("  Тип: ") +
                                      Quoted(QStringLiteral("обратный")));
            else if (r.L(p) == 2)
                Lbl_DevType3->setText(Lbl_DevType3->text() + QStringLiteral("  Тип: ") +
                                      Quoted(QStringLiteral("подающий")));
            break;
        default:
            break;
        }
    });
    // If blocks 7 and 8 were not in the answer, dnQn is empty and the line is unchanged.
    Lbl_DevType3->setText(Lbl_DevType3->text() + dnQn);
    // The visitor does nothing; the return value is ignored.
    Walk(*this, tail, passed, [](int, int) {});
    if (MbRegCount > 0)
        MbRegCount = 0;
}

void TFrm_HM_Log::DisplayHM_ModBus_521()
{
    // Blocks 0 to 12 are, in order: version, skipped, firmware and build, date, time, meter type,
    // type code, two characters, the four-register board number, serial, manufacturer, DN and Qn;
    // the last four blocks are skipped.
    static constexpr mb::MapBlock map[] = {
        Reg(0x00),       Reg(0x01, 1, 0), Reg(0x02, 2, 2), Reg(0x04, 2, 2), Reg(0x06, 2, 2), Reg(0x08),
        Reg(0x09),       Reg(0x0A, 2, 1), Reg(0x0C, 4, 4), Reg(0x10, 2, 2), Reg(0x12),       Reg(0x13),
        Reg(0x14, 2, 1), Reg(0x16, 2, 0), Reg(0x18, 2, 0), Reg(0x1A, 1, 0), Reg(0x1B, 1, 0)};
    const Regs r{{FrameBuf, std::size_t(RxCount)}};
    const bool extended = ExtendedEdition(EditionCode);
    // Later blocks use these texts: dateTime from blocks 3 and 4 in block 7, meterType from block
    // 5 in block 10, and board from block 8 in block 9; this relies on the walk visiting blocks in
    // map order.
    QString dateTime, meterType, board;
    Walk(*this, map, 0, [&](int block, int p) {
        switch (block) {
        case 0:
            VersionLine(*this, r, p);
            break;
        case 2:
            FwVersion = r.W(p);
            // FwVersion keeps the raw register, and the build part from the second register is
            // added only for extended editions.
            Lbl_DevType1->setText(Lbl_DevType1->text() + "." + Hex2(r.H(p)) + "." + Hex2(r.L(p)) +
                                  (extended ? "." + Hex1(r.H(p, 1)) + Hex2(r.L(p, 1)) : QString()));
            break;
        case 3:
            if (extended)
                dateTime = QStringLiteral("  ") + DateText(r, p);
            break;
        case 4:
            if (extended)
                dateTime += QStringLiteral("  ") + Hex2(r.L(p, 1)) + ":" + Hex2(r.H(p)) + ":" + Hex2(r.L(p));
            break;
        case 5:
            if (r.H(p) == 0x04) {
                meterType = Quoted(QStringLiteral("обратный"));
                Frm_ExtInt->Pnl_Type->setText(meterType + QStringLiteral(" (04h)"));
            } else if (r.H(p) == 0x0C) {
                meterType = Quoted(QStringLiteral("подающий"));
                Frm_ExtInt->Pnl_Type->setText(meterType + QStringLiteral(" (0Ch)"));
            } else {
                meterType = QStringLiteral("?????");
            }
            break;
        case 6:
            ShortTypeStep(*this, r.W(p));
            break;
        case 7:
            // Each byte of register 0x0A is shown as the character with that code, followed by
            // dateTime, which is empty for editions that are not extended.
            Lbl_DevType1->setText(Lbl_DevType1->text() + "." + QChar(char16_t(r.H(p))) + QChar(char16_t(r.L(p))) +
                                  "   " + dateTime);
            break;
        case 8:
            board = BoardText(r, p);
            ModCodeStep(*this, board);
            break;
        case 9: {
            // Unlike SerialLine, this appends the board number from block 8 and sets no search
            // text.
            const QString serial = SN_VeltarFormat(BcdNumber(r, p));
            Lbl_DevType2->setText(QStringLiteral("Зав. номер: ") + serial + QStringLiteral("   Номер ЭБ: ") + board);
            Frm_ExtInt->Pnl_Serial->setText(serial);
            break;
        }
        case 10: {
            const QString letters = Letters(r.W(p));
            // Starts the line afresh, so the DN and Qn steps that follow append to it; meterType
            // is empty if block 5 was missing.
            Lbl_DevType3->setText(QStringLiteral("Код производителя: ") + letters + QStringLiteral("  Тип: ") +
                                  meterType);
            Frm_ExtInt->Pnl_Man->setText(letters);
            break;
        }
        case 11:
            Lbl_DevType3->setText(Lbl_DevType3->text() + QStringLiteral("  DN: ") + Hex2(r.L(p)));
            break;
        case 12:
            // Qn is taken from the full word here, whereas map Ed2 uses only the low byte.
            Lbl_DevType3->setText(Lbl_DevType3->text() + QStringLiteral("  Qn = ") + QnText(r.W(p)));
            break;
        default:
            break;
        }
    });
}

void TFrm_HM_Log::DisplayHM_ModBus_519()
{
    // The type code comes first, at register 0; blocks 11 to 14 are skipped, and block 15 at 0x16
    // carries Qn.
    static constexpr mb::MapBlock map[] = {
        Reg(0x00),       Reg(0x01),       Reg(0x02),       Reg(0x03),       Reg(0x04, 2, 2), Reg(0x06),
        Reg(0x07),       Reg(0x08),       Reg(0x09, 2, 2), Reg(0x0B, 2, 2), Reg(0x0D, 4, 4), Reg(0x11, 2, 0),
        Reg(0x13, 1, 0), Reg(0x14, 1, 0), Reg(0x15, 1, 0), Reg(0x16)};
    const Regs r{{FrameBuf, std::size_t(RxCount)}};
    const bool extended = ExtendedEdition(EditionCode);
    // Filled by block 3 and shown by block 7 for extended editions.
    QString chars;
    Walk(*this, map, 0, [&](int block, int p) {
        switch (block) {
        case 0:
            ShortTypeStep(*this, r.W(p));
            break;
        case 1:
            VersionLine(*this, r, p);
            break;
        case 2:
            FwVersion = r.W(p);
            Lbl_DevType1->setText(Lbl_DevType1->text() + "." + Hex2(r.H(p)) + "." + Hex2(r.L(p)));
            break;
        case 3:
            chars = QString(QChar(char16_t(r.H(p)))) + QChar(char16_t(r.L(p)));
            break;
        case 4:
            // Block 10 appends the board number to this serial line, so the serial has to be set
            // first.
            SerialLine(*this, r, p, false);
            break;
        case 5: {
            const QString letters = Letters(r.W(p));
            Lbl_DevType3->setText(QStringLiteral("Код производителя: ") + letters);
            Frm_ExtInt->Pnl_Man->setText(letters);
            break;
        }
        case 6:
            Lbl_DevType3->setText(Lbl_DevType3->text() + QStringLiteral("  DN: ") + Hex2(r.L(p)));
            break;
        case 7:
            if (extended)
                Lbl_DevType1->setText(Lbl_DevType1->text() + "." + Hex1(r.H(p)) + Hex2(r.L(p)) + "." + chars);
            break;
        case 8:
            if (extended)
                Lbl_DevType1->setText(Lbl_DevType1->text() + "  " + DateText(r, p));
            break;
        case 9:
            if (extended)
                Lbl_DevType1->setText(Lbl_DevType1->text() + "  " + Hex2(r.H(p, 1)) + ":" + Hex2(r.H(p)) + ":" +
                                      Hex2(r.L(p)));
            break;
        case 10: {
            const QString board = BoardText(r, p);
            Lbl_DevType2->setText(Lbl_DevType2->text() + QStringLiteral("   Номер ЭБ: ") + board);
            ModCodeStep(*this, board);
            break;
        }
        case 15:
            Lbl_DevType3->setText(Lbl_DevType3->text() + QStringLiteral("  Qn = ") + QnText(r.W(p)));
            break;
        default:
            break;
        }
    });
}
