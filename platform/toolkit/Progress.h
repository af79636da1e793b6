// Progress bars as the program drives them: a value beyond the bar's range shows the nearest
// bound, where Qt would ignore it and keep the last one (a search over addresses 0..6 ends at
// 116 and shows 100).
#pragma once
#include <QtGlobal>

class QProgressBar;

namespace tk {

void SetProgress(QProgressBar *bar, qint64 value);
// done × 100 / total, truncated; a run with nothing to do is complete.
void SetProgress(QProgressBar *bar, qint64 done, qint64 total);

} // namespace tk
