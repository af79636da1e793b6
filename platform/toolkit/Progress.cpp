/*
 * Sets a progress bar's value clamped to its range, either directly or as a truncated percentage
 * of done over total.
 */
#include "Progress.h"

#include <QProgressBar>

#include <algorithm>

namespace tk {

void SetProgress(QProgressBar *bar, qint64 value)
{
    bar->setValue(int(std::clamp<qint64>(value, bar->minimum(), bar->maximum())));
}

void SetProgress(QProgressBar *bar, qint64 done, qint64 total)
{
    SetProgress(bar, total <= 0 ? qint64(100) : done * 100 / total);
}

} // namespace tk
