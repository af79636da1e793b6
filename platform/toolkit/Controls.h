// Filling controls from code without selecting anything the program did not select.
#pragma once
#include <QString>
#include <QStringList>

class QComboBox;

namespace tk {

// Replaces the items; the box is left without a selection (Qt would select the first item).
void FillCombo(QComboBox *box, const QStringList &items);
// Appends an item without changing the selection (Qt selects the first item of an empty box).
void AddComboItem(QComboBox *box, const QString &item);

} // namespace tk
