// The identity write, the password reset and read, and the display test.
#include "Other.h"

#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "RequestStart.h"

void TFrm_Other::Btn_SerialWriteClick()
{
    // Only the length is checked here, so an empty or nine-character text is refused.
    if (Edit_SN->text().size() != 8) {
        tk::MessageBox(QStringLiteral("Serial number is failure"), QStringLiteral("Error"), tk::MsgDlgType::Error,
                       tk::mbOK);
        return;
    }
    // Letters outside A..Z have no five-bit code, and a short text has no third letter.
    if (!factory::ManufacturerCodeOk(Edit_ManCode->text())) {
        tk::MessageBox(QStringLiteral("Manufacturer code is failure"), QStringLiteral("Error"),
                       tk::MsgDlgType::Error, tk::mbOK);
        return;
    }
    ShowExchangeStatus(QString());
    const TFrm_HM_Log *m = Frm_HM_Log;
    const pvyr::Meter meter{m->DeviceFamily, m->FwVersion, m->ModCode};
    // For firmware above 0x507 or the FamilyUs family, empty board-number groups 2 and 3 are
    // filled with zeros of their widths. The edits keep the filled text.
    if (m->FwVersion > 0x507 || m->DeviceFamily == FamilyUs) {
        if (Edit_PCB_SN2->text().isEmpty())
            Edit_PCB_SN2->setText(QStringLiteral("00"));
        if (Edit_PCB_SN3->text().isEmpty())
            Edit_PCB_SN3->setText(QStringLiteral("0000"));
    }
    const factory::IdentityInput in{Edit_SN->text(),
                                    Edit_ManCode->text(),
                                    CmBox_DevType->currentIndex(),
                                    CmBox_DN->currentIndex(),
                                    {Edit_PCB_SN1->text(), Edit_PCB_SN2->text(), Edit_PCB_SN3->text(),
                                     Edit_PCB_SN4->text()}};
    // The identity frame is built from the form's fields together with the meter's family,
    // firmware and modification code.
    SendRequest(factory::IdentityWrite(in, meter));
}

void TFrm_Other::Btn_SDPClick()
{
    SendRequest(factory::ServiceCommand(CmdSDP));
}

void TFrm_Other::Btn_RPSClick()
{
    Pnl_Psw->setText(QString());
    // The password panel is emptied first, so a missing answer does not leave the previous
    // password in view.
    SendRequest(factory::ServiceCommand(CmdRPS));
}

void TFrm_Other::Btn_SITClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    ShowExchangeStatus(QString());
    // The test number cycles through 0 to 5; for example, 5 goes back to 0 and 3 goes to 4.
    SpEdit_SIT->setValue(SpEdit_SIT->value() < 5 ? SpEdit_SIT->value() + 1 : 0);
    const factory::Bytes frame = factory::DisplayTestFrame(SpEdit_SIT->value());
    // The test frame comes ready-built and is copied into the main buffer directly; the status
    // panel was emptied above for the same reason as in SendRequest.
    m->PutFrame(frame);
    SendSingleFrame(CmdSIT, AnswerTimeout);
}
