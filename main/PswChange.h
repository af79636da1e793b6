// The password-change window: current, new and repeated password, and the start of the change.
#pragma once
#include "Password.h"
#include "TForm.h"
#include "ui_PswChange.h"

class TFrm_PswChange : public tk::TForm, public Ui::TFrm_PswChange {
    Q_OBJECT
public:
    explicit TFrm_PswChange(QWidget *parent = nullptr);
    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;

    void ChBox_PswShowChange();
    void Btn_PswChangeClick();

    // Digits of the current password: five in the service editions, which may hold
    // passwords above 9999.
    int CurPswMaxDigits() const;

    PasswordText CurPswText{&Edit_CurPsw};
    PasswordText NewPswText{&Edit_NewPsw};
    PasswordText DblPswText{&Edit_DblPsw};

protected:
    void showEvent(QShowEvent *e) override;
};

extern TFrm_PswChange *Frm_PswChange;
