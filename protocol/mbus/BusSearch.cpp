/*
 * Builds the secondary-address selection telegram and steps the wildcard search mask. FirstMask
 * starts a search, then NextMaskValue is called after no answer and NarrowMask after a collision.
 * Both change the mask in place and report which move they made. MaskProgress turns a mask into a
 * 0..99 progress value, and the two timing helpers derive their intervals from the send interval.
 */
#include "BusSearch.h"

namespace mbus {

namespace {

constexpr int MaskLength = 8;
constexpr QChar Open = u'F';

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

int DigitAt(const SearchMask &m, int position) { return m.mask[position].unicode() - u'0'; }

void SetDigit(SearchMask &m, int position, int value) { m.mask[position] = QChar(char16_t(u'0' + value)); }

} // namespace

std::optional<Bytes> SelectionFrame(const QString &number)
{
    if (number.size() != MaskLength)
        return std::nullopt;
    Bytes data{SelectCI};
    // Pairs are taken from the last to the first, so the number goes out least significant byte
    // first: "12345678" gives 78 56 34 12.
    for (int pair = 3; pair >= 0; --pair) {
        const int high = HexValue(number[2 * pair]);
        const int low = HexValue(number[2 * pair + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        data.push_back(quint8(high << 4 | low));
    }
    data.insert(data.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    return LongFrame(0x53, SecondaryAddress, data);
}

SearchMask FirstMask(bool lsd)
{
    if (lsd)
        return {QStringLiteral("FFFFFFF0"), MaskLength - 1, true};
    return {QStringLiteral("0FFFFFFF"), 0, false};
}

MaskMove NextMaskValue(SearchMask &m)
{
    int d = DigitAt(m, m.digit);
    if (d < 9) {
        SetDigit(m, m.digit, d + 1);
        return MaskMove::Stepped;
    }
    // Back to the last digit fixed before this one that can still go up.
    const int towardsStart = m.lsd ? 1 : -1;
    const int last = m.lsd ? MaskLength - 1 : 0;
    // For example, an lsd mask "FFFFF949" varied at position 5 moves on to 6, which holds 4. That
    // digit becomes 5 and positions 0..5 open again, giving "FFFFFF59" at position 6.
    while (d == 9 && m.digit != last) {
        m.digit += towardsStart;
        d = DigitAt(m, m.digit);
    }
    // The first-fixed position is also at 9, so no digit can go up.
    if (d == 9)
        return MaskMove::Ended;
    SetDigit(m, m.digit, d + 1);
    if (m.lsd) {
        for (int p = 0; p < m.digit; ++p)
            m.mask[p] = Open;
    } else {
        for (int p = m.digit + 1; p < MaskLength; ++p)
            m.mask[p] = Open;
    }
    return MaskMove::BackedUp;
}

MaskMove NarrowMask(SearchMask &m)
{
    const int next = m.lsd ? m.digit - 1 : m.digit + 1;
    if (next < 0 || next >= MaskLength)
        return NextMaskValue(m);
    m.digit = next;
    SetDigit(m, next, 0);
    return MaskMove::Narrowed;
}

int MaskProgress(const SearchMask &m)
{
    const int first = m.lsd ? MaskLength - 1 : 0;
    const int second = m.lsd ? MaskLength - 2 : 1;
    const auto value = [&](int p) { return m.mask[p] == Open ? 0 : DigitAt(m, p); };
    return 10 * value(first) + value(second);
}

int ReadoutInterval(int sendInterval, int baudIndex)
{
    switch (baudIndex) {
    case 0: return sendInterval + 1000;
    case 1: return sendInterval + 500;
    default: return sendInterval + 200;
    }
}

int SearchAnswerTimeout(int sendInterval)
{
    constexpr int Margin = 150;
    // For example, 400 ms gives 250, while 120 gives 60.
    return sendInterval > Margin ? sendInterval - Margin : sendInterval / 2;
}

} // namespace mbus
