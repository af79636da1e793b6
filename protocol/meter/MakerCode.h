// The manufacturer of a device on a pulse input, three letters coded in 16 bits, five bits a
// letter (EN 13757-3): ((l1 - 64) * 1024) + ((l2 - 64) * 32) + (l3 - 64). "@" stands for a
// letter of code 0 and pads a shorter name on the left; code 0 as a whole is shown "---", and
// "---" writes 0.
#pragma once
#include <QString>
#include <optional>

namespace meter {

// The code of a name as it goes out: "---", or three characters of which the leading ones may
// be "@" and the rest are capital Latin letters; none for anything else.
std::optional<int> MakerCode(const QString &text);

// The name a code is shown as; "---" for 0.
QString MakerText(int code);

// The name as it goes out: capitals, the first three characters, a shorter one padded on the
// left with "@".
QString MakerText3(const QString &typed);

} // namespace meter
