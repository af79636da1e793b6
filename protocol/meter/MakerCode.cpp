/*
 * Converts manufacturer names to their 16-bit code and back, five bits a letter; MakerText3 only
 * normalises typed text. For example, "@AB" gives 0, then 1, then 1 * 32 + 2 = 34, and
 * MakerText(34) shifts out 0, 1 and 2 to give "@AB" again.
 */
#include "MakerCode.h"

namespace meter {

std::optional<int> MakerCode(const QString &text)
{
    if (text == u"---")
        return 0;
    if (text.size() != 3)
        return std::nullopt;
    int code = 0;
    // An "@" after a letter falls through to the else branch, because '@' lies below 'A', so the
    // name is refused.
    bool letters = false;   // padding only before the first letter
    for (QChar c : text) {
        if (c == u'@' && !letters) {
            code *= 32;
        } else if (c >= u'A' && c <= u'Z') {
            letters = true;
            code = code * 32 + (c.unicode() - 64);
        } else {
            return std::nullopt;
        }
    }
    return code;
}

QString MakerText(int code)
{
    if (code == 0)
        return QStringLiteral("---");
    QString text;
    for (int shift : {10, 5, 0})
        text += QChar(((code >> shift) & 31) + 64);
    return text;
}

QString MakerText3(const QString &typed)
{
    const QString upper = typed.toUpper();
    return upper.size() >= 3 ? upper.left(3) : upper.rightJustified(3, u'@');
}

} // namespace meter
