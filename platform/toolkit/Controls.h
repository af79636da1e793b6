// Filling controls from code without selecting anything the program did not select.
#pragma once
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QMenu;

namespace tk {

// Replaces the items; the box is left without a selection (Qt would select the first item).
void FillCombo(QComboBox *box, const QStringList &items);
// Appends an item without changing the selection (Qt selects the first item of an empty box).
void AddComboItem(QComboBox *box, const QString &item);
// The character that a password edit shows for each typed one.
void SetPasswordChar(QLineEdit *edit, QChar shown);
// A menu and the menu-bar item that opens it are enabled and disabled together.
void SetMenuEnabled(QMenu *menu, bool enabled);

} // namespace tk
