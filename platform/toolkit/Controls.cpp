#include "Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>

#include <map>

namespace tk {

namespace {

// A style sheet would do this too, at the cost of a style sheet engine for every edit.
class PasswordCharStyle : public QProxyStyle {
public:
    // Based on the application's style, so the edit looks like the others.
    explicit PasswordCharStyle(QChar shown) : QProxyStyle(QApplication::style()->name()), shown_(shown) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return shown_.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar shown_;
};

} // namespace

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

void SetPasswordChar(QLineEdit *edit, QChar shown)
{
    // One style per character, shared by the edits and gone with the application object.
    static std::map<char16_t, QPointer<QStyle>> styles;
    QPointer<QStyle> &style = styles[shown.unicode()];
    if (!style) {
        style = new PasswordCharStyle(shown);
        style->setParent(QCoreApplication::instance());
    }
    edit->setStyle(style);
}

void SetMenuEnabled(QMenu *menu, bool enabled)
{
    menu->setEnabled(enabled);
    menu->menuAction()->setEnabled(enabled);
}

} // namespace tk
