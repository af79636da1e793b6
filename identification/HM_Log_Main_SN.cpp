#include "HM_Log_Main.h"

namespace {

// Eight zero-padded digits, or nothing when the number needs nine or more: a serial number
// never has more, and an erased one (FF FF FF FF) shows no number at all.
QString EightDigits(quint32 number)
{
    if (number > 99999999u)
        return QString();
    return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

} // namespace

QString TFrm_HM_Log::SN_Format(quint32 number)
{
    const QString digits = EightDigits(number);
    if (digits.isEmpty())
        return digits;
    return digits.left(2) + QLatin1Char(' ') + digits.mid(2, 3) + QLatin1Char(' ') + digits.mid(5);
}

QString TFrm_HM_Log::SN_VeltarFormat(quint32 number)
{
    const QString digits = EightDigits(number);
    if (digits.isEmpty())
        return digits;
    return digits.left(3) + QLatin1Char(' ') + digits.mid(3);
}
