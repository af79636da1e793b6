// The password prompt shown before every protected command, and the password text type
// that both password windows use.
#pragma once
#include <QLineEdit>
#include <QString>

#include "TForm.h"
#include "ui_Password.h"

// The meter's factory password, which edition 6 offers in the prompt and which the password
// change and the pulse-input check send to open the session.
inline const QString DefaultMeterPassword = QStringLiteral("8627");

// A password text that IS the text of its edit: what the user sees (in clear or masked) and
// what the frame builders send can never differ, however the text was typed, pasted or
// edited. Reads and assignments go straight to the edit.
class PasswordText {
public:
    explicit PasswordText(QLineEdit *const *edit) : edit_(edit) {}
    PasswordText(const PasswordText &) = delete;

    PasswordText &operator=(const QString &text);
    PasswordText &operator=(const PasswordText &other) { return *this = other.text(); }
    operator QString() const { return text(); }
    QString text() const;
    bool isEmpty() const { return text().isEmpty(); }
    qsizetype length() const { return text().length(); }
    qsizetype size() const { return text().size(); }
    int toInt(bool *ok = nullptr) const { return text().toInt(ok); }
    uint toUInt(bool *ok = nullptr) const { return text().toUInt(ok); }

private:
    QLineEdit *const *edit_;
};

// Sets up a password edit: digits "0" to "9" only, at most maxDigits of them, masked with "*".
void SetupPasswordEdit(QLineEdit *edit, int maxDigits);
// Shows the texts in clear (ticked box) or one "*" per digit.
void ShowPasswordEdit(QLineEdit *edit, bool inClear);
// Both password windows and the interface question open at the centre of the main window.
void CentreOnMainForm(QWidget *window);

class TFrm_Password : public tk::TForm, public Ui::TFrm_Password {
    Q_OBJECT
public:
    explicit TFrm_Password(QWidget *parent = nullptr);
    void FormActivate() override;

    // Enter in the prompt confirms like the Ok button; the digit filter is the edit's own.
    void Edit_PswKeyPress();
    void ChBox_PswShowChange();
    void Btn_OkClick();

    static constexpr int MaxDigits = 4;
    PasswordText PswText{&Edit_Psw};

protected:
    void showEvent(QShowEvent *e) override;
};

extern TFrm_Password *Frm_Password;
