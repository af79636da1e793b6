/*
 * Formats the frame lines of the exchange log and the error texts of the exchange engine from
 * times, bytes and codes. Each function returns an empty string for an input it has no text for.
 * The names of the search steps sit in one table indexed by step number, which both the error
 * suffix and the time-out name read.
 */
#include "ExchangeTexts.h"

#include "Exchange.h"

namespace {
const char *const SearchStepNames[] = {"mbPSRC", "mbREAD", "mbSSRC", "mbPSET", "mbSNKE", "mbPREQ", "mbPRRD"};
// Derived from the table, so the bound checks below follow any change to its length.
constexpr int SearchStepCount = int(sizeof SearchStepNames / sizeof *SearchStepNames);
} // namespace

namespace {
QString FrameLine(const char *direction, const QTime &time, std::span<const quint8> bytes)
{
    // Milliseconds are padded to three digits: 9:05:03 and 7 ms give "09:05:03.007", followed by
    // "]:   ".
    QString line = QLatin1String(direction) + time.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('.')
                   + QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) + QStringLiteral("]:   ");
    // Each byte adds three characters, two hex digits and a blank, so the string is sized once up
    // front.
    line.reserve(line.size() + int(bytes.size()) * 3);
    for (quint8 b : bytes)
        line += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return line;
}
} // namespace

QString ReceivedFrameLine(const QTime &time, std::span<const quint8> bytes)
{
    return FrameLine("Dev -> PC [", time, bytes);
}

QString SentFrameLine(const QTime &time, std::span<const quint8> bytes)
{
    return FrameLine("PC -> Dev [", time, bytes);
}

QString StepErrorSuffix(const QString &error, int searchStep)
{
    // A step outside the table, such as -1 or 7, gives an empty suffix rather than an out-of-range
    // read.
    if (searchStep < 0 || searchStep >= SearchStepCount)
        return {};
    return QStringLiteral("   -   ") + error + QStringLiteral(" error - ") + QLatin1String(SearchStepNames[searchStep]);
}

QString TimeoutStepName(int searchStep, bool singleCommand)
{
    if (searchStep < 0 || searchStep >= SearchStepCount)
        return {};
    // The single-command window names only steps 2, 3 and 4, and its other steps give an empty
    // name.
    if (singleCommand && (searchStep < 2 || searchStep > 4))
        return {};
    return QStringLiteral("TO - ") + QLatin1String(SearchStepNames[searchStep]);
}

QString ExchangeErrorText(const QString &words)
{
    const QString opening = QStringLiteral("Извините, ошибка обмена.");
    // An empty words argument gives the opening alone, with no trailing blank.
    return words.isEmpty() ? opening : opening + QLatin1Char(' ') + words;
}

QString ShortAnswerText() { return ExchangeErrorText(QStringLiteral("Получен не весь пакет")); }

// Each text starts with a blank so it can be appended straight to ExchangeErrorText(). StatusOk,
// codes 4 and 8, and unknown codes give an empty text.
QString StatusErrorText(int status)
{
    switch (status) {
    case StatusBadChecksum: return QStringLiteral(" Теплосчетчик получил сообщение с неверной контрольной суммой.");
    case StatusBadSync: return QStringLiteral(" Теплосчетчик получил сообщение с неверным синхробайтом.");
    case StatusBadCommand: return QStringLiteral(" Теплосчетчик получил сообщение с неверным кодом команды.");
    case StatusMemoryWrite: return QStringLiteral(" Ошибка записи в память теплосчетчика.");
    case StatusLogWrite: return QStringLiteral(" Ошибка записи в журнал теплосчетчика.");
    case StatusClock: return QStringLiteral(" Ошибка часов реального времени теплосчетчика.");
    case StatusNotCalibrating:
        return QStringLiteral(" Теплосчетчик выведен из режима \"Калибровка\", выполнение команды невозможно.");
    case StatusWrongPassword:
    // Both wrong-password codes share one text.
    case StatusWrongPasswordToo: return QStringLiteral(" Передан неверный пароль, выполнение команды невозможно.");
    case StatusParamRange: return QStringLiteral(" Выход параметров за допустимые границы.");
    case StatusSessionClosed: return QStringLiteral(" Парольная сессия закрыта теплосчетчиком.");
    case StatusNoSession: return QStringLiteral(" Парольная сессия не открыта.");
    default: return {};
    }
}
