// The meter's identification answer as fields and texts, without window code. A field lies in
// the answer only when it ends before the checksum byte and inside the bytes received; an absent
// field reads as nothing, so no byte of an earlier exchange can show through.
#pragma once
#include <optional>

#include <QString>
#include <QtGlobal>

namespace ident {

class IdentAnswer {
public:
    // frame: the answer from its start byte; count: the bytes the buffer holds from there.
    IdentAnswer(const quint8 *frame, int count);

    bool Has(int offset, int size) const;
    std::optional<quint8> Byte(int offset) const;
    std::optional<quint16> Word(int offset) const;   // big-endian
    std::optional<quint32> Long(int offset) const;   // big-endian

private:
    const quint8 *frame_;
    int end_;   // one past the last field byte: before the checksum and within count
};

struct TypeClass {
    qint32 family;   // 0 Mc, 1 Us, 2 not identified
    qint32 model;
};
// Family and model by the type word; an answer without one is not identified.
TypeClass ClassifyType(const IdentAnswer &a);

// "Теплосчетчик: ..." by the type word's family bits; "Теплосчетчик: ?????" when they name none.
QString FamilyText(quint16 typeWord);

// The version line after its caption, or nothing without the four version groups. extended adds
// the letters, the model, the date and the time that builds for the maker show.
std::optional<QString> VersionText(const IdentAnswer &a, bool extended, qint32 deviceModel);

// Bytes 12-15 as eight digits, most significant half-byte first; a half-byte above 9 counts with
// its value, as the meter's own display does.
std::optional<quint32> BcdSerial(const IdentAnswer &a);

// The three manufacturer letters, five bits each.
std::optional<QString> ManufacturerLetters(const IdentAnswer &a);

// The electronics-board number as sixteen hexadecimal digits.
std::optional<QString> BoardNumberText(const IdentAnswer &a);

// Modification code from the board number: digits 3-4 as a decimal number; 200 ("not told")
// when digits 9-16 are zero or either group is not a decimal number.
qint32 ModCodeOf(const QString &board);

// Model and interface texts of a type word and modification code; an empty text has no row.
struct ModelTexts {
    QString model;
    QString iface;
};
ModelTexts McModelTexts(quint16 typeWord, qint32 modCode);
ModelTexts UsModelTexts(quint16 typeWord, qint32 modCode);

QString Hex2(quint8 b);   // two upper-case hexadecimal digits

} // namespace ident
