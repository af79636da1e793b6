// The secondary-address search's pure parts: the selection telegram, the mask walk, the timing.
#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

#include "BusSearch.h"
#include "HexTokens.h"

using namespace mbus;

namespace {

// The telegram is a long frame with C 53, A FD and CI 52, then the number's digit pairs in reverse
// order (1A2B3C4D gives 4D 3C 2B 1A), four FF bytes, the checksum and 16. For 1A2B3C4D the bytes
// from 53 on sum to 0x66C, so the checksum is 6C. Lower-case digits are taken, and a number that
// is not exactly eight hex digits gives no frame.
TEST(BusSearch, SelectionFrames)
{
    struct Case {
        const char *number;
        const char *frame;   // "" for none
    } cases[] = {
        {"31FFFFFF", "68 0B 0B 68 53 FD 52 FF FF FF 31 FF FF FF FF CC 16"},
        {"1A2B3C4D", "68 0B 0B 68 53 FD 52 4D 3C 2B 1A FF FF FF FF 6C 16"},
        {"1a2b3c4d", "68 0B 0B 68 53 FD 52 4D 3C 2B 1A FF FF FF FF 6C 16"},
        {"1234567", ""},
        {"123456789", ""},
        {"1234567G", ""},
        {"1234 678", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        const auto frame = SelectionFrame(QString::fromLatin1(c.number));
        // An empty expected frame marks a number that must be refused.
        if (!*c.frame) {
            EXPECT_FALSE(frame) << c.number;
            continue;
        }
        ASSERT_TRUE(frame) << c.number;
        EXPECT_EQ(*frame, *testsupport::HexTokens(c.frame)) << c.number;
    }
}

// The masks a search tries when the answers are given by `answered` (true: several devices
// answered and their readout collided, so the mask narrows).
QStringList Walk(bool lsd, const std::function<bool(const QString &)> &collides, int limit = 1000)
{
    // Each move depends on whether the current mask collides. The list holds the first mask plus
    // every mask a move produced, and the limit stops a walk that never reaches Ended.
    SearchMask m = FirstMask(lsd);
    QStringList tried{m.mask};
    for (int i = 0; i < limit; ++i) {
        const MaskMove move = collides(m.mask) ? NarrowMask(m) : NextMaskValue(m);
        if (move == MaskMove::Ended)
            return tried;
        tried << m.mask;
    }
    ADD_FAILURE() << "the walk does not end";
    return tried;
}

// An F in the mask matches any digit; both strings are taken to have eight characters.
bool Selects(const QString &mask, const QString &number)
{
    for (int i = 0; i < 8; ++i) {
        if (mask[i] != u'F' && mask[i] != number[i])
            return false;
    }
    return true;
}

TEST(BusSearch, MaskWalkMostSignificantFirst)
{
    // Two devices 31000001 and 31200002: 3F.. and 31.. select both.
    const auto collides = [](const QString &mask) {
        return Selects(mask, QStringLiteral("31000001")) && Selects(mask, QStringLiteral("31200002"));
    };
    // Digits are filled from the left, and the first digit runs from 0 to 9. A collision at
    // 3FFFFFFF fixes the 3 and starts the next digit at 0. After 319FFFFF the walk backs up one
    // digit to 32FFFFFF, and it ends after 9FFFFFFF.
    const QStringList tried = Walk(false, collides);
    EXPECT_EQ(tried.mid(0, 8), (QStringList{"0FFFFFFF", "1FFFFFFF", "2FFFFFFF", "3FFFFFFF", "30FFFFFF", "31FFFFFF",
                                             "310FFFFF", "311FFFFF"}));
    EXPECT_TRUE(tried.contains("312FFFFF"));
    EXPECT_EQ(tried.at(tried.indexOf("319FFFFF") + 1), "32FFFFFF") << "backs up past the nine";
    EXPECT_EQ(tried.last(), "9FFFFFFF");
    // Only decimal digits and F appear, so the hex digits A to E are never tried.
    for (const QString &mask : tried) {
        for (QChar c : mask)
            EXPECT_TRUE(c.isDigit() || c == u'F') << mask.toStdString();
    }
}

TEST(BusSearch, MaskWalkLeastSignificantFirst)
{
    // Here digits are filled from the right, starting with the last one.
    const QStringList alone = Walk(true, [](const QString &) { return false; });
    EXPECT_EQ(alone.size(), 10) << "nobody answers: the ten values of the last digit";
    EXPECT_EQ(alone.first(), "FFFFFFF0");
    EXPECT_EQ(alone.last(), "FFFFFFF9");
    // Devices ...42 and ...52 collide at FFFFFFF2, then FFFFFF02 .. are tried.
    const auto collides = [](const QString &mask) {
        return Selects(mask, QStringLiteral("00000042")) && Selects(mask, QStringLiteral("00000052"));
    };
    const QStringList tried = Walk(true, collides);
    // FFFFFFF0 and FFFFFFF1 come first. The collision at FFFFFFF2 keeps the 2 and starts the digit
    // to its left at 0.
    EXPECT_EQ(tried.mid(2, 3), (QStringList{"FFFFFFF2", "FFFFFF02", "FFFFFF12"}));
    EXPECT_EQ(tried.at(tried.indexOf("FFFFFF92") + 1), "FFFFFFF3");
    EXPECT_EQ(tried.last(), "FFFFFFF9");
}

// Two devices sharing a number still collide at the full mask 12345678, which cannot narrow
// further, so the walk has to step on to the next value there.
TEST(BusSearch, DevicesSharingTheWholeNumberDoNotHoldTheSearch)
{
    // Two devices with one number collide at every mask that selects them.
    const auto collides = [](const QString &mask) { return Selects(mask, QStringLiteral("12345678")); };
    const QStringList msd = Walk(false, collides);
    EXPECT_TRUE(msd.contains("12345678"));
    EXPECT_EQ(msd.at(msd.indexOf("12345678") + 1), "12345679") << "the next value, not 12345670 again";
    EXPECT_EQ(msd.last(), "9FFFFFFF");
    const QStringList lsd = Walk(true, collides);
    // In the least-significant walk the leftmost digit is the last to vary, so its next value
    // follows 12345678.
    EXPECT_EQ(lsd.at(lsd.indexOf("12345678") + 1), "22345678");
    EXPECT_EQ(lsd.last(), "FFFFFFF9");
}

// Progress reads the first two digits in search order as a percentage, counting F as 0: 4F...
// gives 40, and ...25 read from the right gives 52.
TEST(BusSearch, ProgressAndTiming)
{
    EXPECT_EQ(MaskProgress({"37FFFFFF", 1, false}), 37);
    EXPECT_EQ(MaskProgress({"4FFFFFFF", 0, false}), 40);
    EXPECT_EQ(MaskProgress({"FFFFFF25", 6, true}), 52);
    EXPECT_EQ(MaskProgress({"FFFFFFF9", 7, true}), 90);
    // ReadoutInterval adds 1000 at baud index 0, 500 at index 1 and 200 at any other index, -1
    // included. The answer timeout is the interval less 150 when the interval is above 150 (151
    // gives 1), and half the interval up to 150 (100 gives 50).
    struct Case {
        int interval, baudIndex, readout, timeout;
    } cases[] = {
        {300, 0, 1300, 150}, {300, 1, 800, 150}, {300, 3, 500, 150}, {300, -1, 500, 150},
        {1000, 2, 1200, 850}, {151, 1, 651, 1}, {150, 1, 650, 75}, {100, 1, 600, 50}, {0, 1, 500, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReadoutInterval(c.interval, c.baudIndex), c.readout) << c.interval << " " << c.baudIndex;
        EXPECT_EQ(SearchAnswerTimeout(c.interval), c.timeout) << c.interval;
        EXPECT_GE(SearchAnswerTimeout(c.interval), 0);
    }
}

} // namespace
