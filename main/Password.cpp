/*
 * Implements the password prompt and the helpers both password windows share: a digit-only masked
 * edit, the switch between clear and masked text, and centring on the main window. PasswordText
 * keeps a pointer to the edit pointer and reads it at each use, because member initialisers run
 * before setupUi fills in Edit_Psw. The prompt ends with mrOk from Enter or the Ok button, and
 * callers then read the password through PswText.
 */
#include "Password.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <QLayout>

#include "Bind.h"
#include "Controls.h"
#include "Dialogs.h"

TFrm_Password *Frm_Password = nullptr;

// Precondition: setupUi has run, since the edit pointer is read only now.
PasswordText &PasswordText::operator=(const QString &text)
{
    (*edit_)->setText(text);
    return *this;
}

QString PasswordText::text() const
{
    return (*edit_)->text();
}

// For maxDigits 4 the pattern is [0-9]{0,4}, so "", "07" and "8627" pass while "12345" and "1a"
// are refused. The validator is parented to the edit, so Qt deletes it with the edit.
void SetupPasswordEdit(QLineEdit *edit, int maxDigits)
{
    // The validator judges the whole resulting text, so typed keys, pastes and edits in the
    // middle of the text are held to the same rule.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), edit));
    edit->setMaxLength(maxDigits);
    tk::SetPasswordChar(edit, u'*');
    // New edits start masked until the show box switches them.
    ShowPasswordEdit(edit, false);
}

void ShowPasswordEdit(QLineEdit *edit, bool inClear)
{
    edit->setEchoMode(inClear ? QLineEdit::Normal : QLineEdit::Password);
}

void CentreOnMainForm(QWidget *window)
{
    const QWidget *main = tk::MainForm();
    // Without a main form the window keeps its current position.
    if (!main)
        return;
    const QRect frame = main->frameGeometry();
    // Puts the window's frame centre on the main frame's centre. For example, a main frame centred
    // at (500,400) and a 200×100 window put the top-left corner at (400,350).
    window->move(frame.center() - QPoint(window->frameGeometry().width() / 2,
                                         window->frameGeometry().height() / 2));
}

TFrm_Password::TFrm_Password(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    // The window takes its layout's size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetupPasswordEdit(Edit_Psw, MaxDigits);
    tk::Bind(Edit_Psw, &QLineEdit::returnPressed, this, &TFrm_Password::Edit_PswKeyPress);
    tk::Bind(ChBox_PswShow, &QCheckBox::toggled, this, &TFrm_Password::ChBox_PswShowChange);
    tk::Bind(Btn_Ok, &QPushButton::clicked, this, &TFrm_Password::Btn_OkClick);
}

void TFrm_Password::showEvent(QShowEvent *e)
{
    // Centring here uses the main window's position at each showing, not only the first.
    CentreOnMainForm(this);
    tk::TForm::showEvent(e);
}

void TFrm_Password::FormActivate()
{
    Edit_Psw->setFocus();
}

void TFrm_Password::Edit_PswKeyPress()
{
    // Enter and Ok both end the modal loop with mrOk. Any other way of closing gives another
    // result, which AskMeterPassword reports as a refusal.
    SetModalResult(tk::mrOk);
}

void TFrm_Password::ChBox_PswShowChange()
{
    ShowPasswordEdit(Edit_Psw, ChBox_PswShow->isChecked());
}

void TFrm_Password::Btn_OkClick()
{
    SetModalResult(tk::mrOk);
}
