// The M-Bus search by secondary address: the selection telegram, and the wildcard mask that
// walks the identification numbers one digit at a time.
//
// A mask is eight characters, position 0 the most significant digit of the number: a decimal
// digit fixes that digit, "F" leaves it open (a wildcard nibble on the wire). Order "lsd" fixes
// digits from position 7 towards 0, order "msd" from 0 towards 7; `digit` is the position being
// varied. Fixed positions only ever hold 0..9, so no mask names the hex letters A..E.
#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>

#include "MBusTelegrams.h"

namespace mbus {

constexpr quint8 SecondaryAddress = 0xFD;   // the selected device answers here
constexpr quint8 SelectCI = 0x52;

// 68 0B 0B 68 53 FD 52 I0 I1 I2 I3 FF FF FF FF CS 16: the number from an eight-character text,
// I0 its characters 7-8 .. I3 its characters 1-2, with manufacturer, version and medium wild.
// None for a text that is not exactly eight hexadecimal digits.
std::optional<Bytes> SelectionFrame(const QString &number);

struct SearchMask {
    QString mask;      // eight characters
    int digit = 0;     // the position being varied
    bool lsd = true;   // order "lsd"
};

// The first mask of a search: "FFFFFFF0" at position 7, or "0FFFFFFF" at position 0.
SearchMask FirstMask(bool lsd);

enum class MaskMove {
    Stepped,    // the digit at `digit` went up by one
    Narrowed,   // one more digit was fixed, at "0"
    BackedUp,   // a nine was passed: an earlier-fixed digit went up and the later ones are open again
    Ended,      // every value has been tried
};

// No device answered the mask: its next value.
MaskMove NextMaskValue(SearchMask &m);

// Several devices answered (their readout collided): one more digit is fixed at "0". With none
// left to fix, the devices share the whole number and cannot be told apart: the mask moves on
// to its next value instead of trying the same number for ever.
MaskMove NarrowMask(SearchMask &m);

// The progress of a search: 10 times the first varied digit plus the second ("msd" positions 0
// and 1, "lsd" positions 7 and 6), an open second position counting as 0.
int MaskProgress(const SearchMask &m);

// Timing of the search's frames: the next tick after the send interval, the readout of a primary
// address later by the time a long frame takes on a slow line (1200 Bd +1000 ms, 2400 Bd +500,
// faster +200; baudIndex is the interface window's list index). The answer time-out ends before
// the next tick: 150 ms before it, or at half the interval when that is 150 ms or less.
int ReadoutInterval(int sendInterval, int baudIndex);
int SearchAnswerTimeout(int sendInterval);

} // namespace mbus
