#include "Controls.h"

#include <QComboBox>

namespace tk {

void FillCombo(QComboBox *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
}

void AddComboItem(QComboBox *box, const QString &item)
{
    const int index = box->currentIndex();
    const QString text = box->currentText();
    box->addItem(item);
    if (box->currentIndex() != index) {
        box->setCurrentIndex(index);
        if (box->isEditable())
            box->setEditText(text);
    }
}

} // namespace tk
