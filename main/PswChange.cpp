#include "PswChange.h"

#include <QLayout>

#include "Bind.h"
#include "Colors.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

TFrm_PswChange *Frm_PswChange = nullptr;

namespace {
// The session and change frames carry the password as one 16-bit word.
constexpr uint MaxPasswordValue = 65535;
} // namespace

TFrm_PswChange::TFrm_PswChange(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetupPasswordEdit(Edit_CurPsw, 4);
    SetupPasswordEdit(Edit_NewPsw, TFrm_Password::MaxDigits);
    SetupPasswordEdit(Edit_DblPsw, TFrm_Password::MaxDigits);
    tk::Bind(ChBox_PswShow, &QCheckBox::toggled, this, &TFrm_PswChange::ChBox_PswShowChange);
    tk::Bind(Btn_PswChange, &QPushButton::clicked, this, &TFrm_PswChange::Btn_PswChangeClick);
}

int TFrm_PswChange::CurPswMaxDigits() const
{
    const int edition = Frm_HM_Log->EditionCode;
    return edition == EditionFactory || edition == EditionBrandService
                   || edition == EditionMakerService
               ? 5
               : 4;
}

void TFrm_PswChange::FormCreate()
{
    SetupPasswordEdit(Edit_CurPsw, CurPswMaxDigits());
    ShowPasswordEdit(Edit_CurPsw, ChBox_PswShow->isChecked());
}

void TFrm_PswChange::showEvent(QShowEvent *e)
{
    CentreOnMainForm(this);
    tk::TForm::showEvent(e);
}

void TFrm_PswChange::FormActivate()
{
    tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clGray);
}

void TFrm_PswChange::FormClose()
{
    tk::SetFontColor(Frm_HM_Log->Lbl_WP, tk::clBlack);
}

void TFrm_PswChange::ChBox_PswShowChange()
{
    const bool inClear = ChBox_PswShow->isChecked();
    for (QLineEdit *edit : {Edit_CurPsw, Edit_NewPsw, Edit_DblPsw})
        ShowPasswordEdit(edit, inClear);
}

void TFrm_PswChange::Btn_PswChangeClick()
{
    Frm_Password->PswText = QString();
    if (NewPswText.text() != DblPswText.text())
        return;
    // A five-digit current password above the 16-bit range cannot be sent; cutting it to
    // 16 bits would send another password.
    bool ok = false;
    const uint current = CurPswText.toUInt(&ok);
    if (ok && current > MaxPasswordValue) {
        tk::MessageDlg(QStringLiteral("Текущий пароль не может быть больше 65535."),
                       tk::MsgDlgType::Error, tk::mbOK);
        return;
    }
    // The menu keeps this window away from Modbus; should it be open there all the same, the
    // step timer must not resend whatever request was last prepared.
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR) {
        Frm_Password->PswText = DefaultMeterPassword;
        StartPasswordChain(WriteStepChangePassword, FirstStepInterval);
    } else if (protocol == TFrm_IrDA_Cfg::ProtocolMBus) {
        StartMBusStepList({StepChangePassword, StepEnd});
    }
}
