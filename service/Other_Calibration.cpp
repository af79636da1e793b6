// The calibration and coefficient commands and their answers.
#include "Other.h"

#include "Colors.h"
#include "HM_Log_Main.h"
#include "IdentAnswer.h"
#include "ValueFormat.h"

namespace {

// Hundredths with the sign of a 16-bit two's complement number.
std::optional<double> Signed100(const ident::IdentAnswer &a, int at)
{
    // The word is empty when the answer is too short for it, and the empty value passes on up to
    // the panel.
    const auto w = a.Word(at);
    if (!w)
        return std::nullopt;
    // The word is reinterpreted as signed; for example, 0xFF9C becomes -100, which gives -1.00.
    return qint16(*w) / 100.0;
}

std::optional<double> Millionths(const ident::IdentAnswer &a, int at)
{
    const auto v = a.Long(at);
    if (!v)
        return std::nullopt;
    // For example, 1500000 gives 1.5.
    return *v / 1000000.0;
}

void ShowValue(QLabel *panel, const std::optional<double> &v, int decimals)
{
    // An empty value leaves the panel's text, which Btn_RCFClick has already cleared.
    if (v)
        panel->setText(FloatToFixedStr(*v, decimals));
}

} // namespace

void TFrm_Other::Btn_RCFClick()
{
    // These panels are emptied before the request, so a field the answer cannot fill shows blank
    // rather than an earlier read.
    for (QLabel *panel : {Pnl_RRefIn, Pnl_RRefOut, Pnl_RTC_Offset, Pnl_RTC_Tcomp, Pnl_Shift_Tin, Pnl_Shift_Tout,
                          Pnl_Scale_Tin, Pnl_Scale_Tout, Pnl_Shift_MCUT, Pnl_DiffThrs, Pnl_MF_Length})
        panel->setText(QString());
    SendRequest({CmdRCF, {}, AnswerTimeout});
}

void TFrm_Other::DisplayCF()
{
    const ident::IdentAnswer a = ReceivedAnswer();
    // The clock offset at byte 4 is read as signed; the temperature compensation at byte 6 is
    // shown unsigned.
    if (const auto w = a.Word(4))
        Pnl_RTC_Offset->setText(QString::number(qint16(*w)));
    if (const auto w = a.Word(6))
        Pnl_RTC_Tcomp->setText(QString::number(*w));
    const auto threshold = a.Word(8);
    const auto diff = a.Byte(35);
    // The panel is filled only when both values exist, and the byte comes first; for example, byte
    // 35 = 5 and word 8 = 300 give "5 / 300".
    if (threshold && diff)
        Pnl_DiffThrs->setText(QString::number(*diff) + QStringLiteral(" / ") + QString::number(*threshold));
    ShowValue(Pnl_RRefIn, Millionths(a, 10), 6);
    ShowValue(Pnl_RRefOut, Millionths(a, 14), 6);
    const std::pair<std::optional<double>, std::pair<QLabel *, QDoubleSpinBox *>> edits[] = {
        {Signed100(a, 18), {Pnl_Shift_Tin, SpEdit_ShiftTin}},
        {Signed100(a, 20), {Pnl_Shift_Tout, SpEdit_ShiftTout}},
        {Millionths(a, 22), {Pnl_Scale_Tin, SpEdit_ScaleTin}},
        {Millionths(a, 26), {Pnl_Scale_Tout, SpEdit_ScaleTout}},
    };
    for (const auto &[value, controls] : edits) {
        if (!value)
            continue;
        // Shifts get two decimals and scales get six. The spin box takes the value too, so an
        // unedited Btn_WriteShiftTClick writes back what was read.
        ShowValue(controls.first, value, controls.second == SpEdit_ShiftTin || controls.second == SpEdit_ShiftTout ? 2 : 6);
        controls.second->setValue(*value);
    }
    if (const auto b = a.Byte(34))
        Pnl_MF_Length->setText(QString::number(*b));
    ShowValue(Pnl_Shift_MCUT, Signed100(a, 36), 2);
}

void TFrm_Other::Btn_KReadClick()
{
    SendRequest({CmdRFC, {}, AnswerTimeout});
}

void TFrm_Other::DisplayFC()
{
    const ident::IdentAnswer a = ReceivedAnswer();
    QLineEdit *edits[] = {Edit_KPor, Edit_KMin, Edit_KPer, Edit_KMid, Edit_KNom, Edit_KMax};
    // Six signed longs sit at offsets 4, 8 and so on up to 24; for example, -250000 shows
    // "-0.250000". A long the answer lacks leaves its edit unchanged.
    for (int k = 0; k < 6; ++k)
        if (const auto v = a.Long(4 + 4 * k))
            edits[k]->setText(FloatToFixedStr(qint32(*v) / 1000000.0, 6));
}

void TFrm_Other::Btn_KWriteClick()
{
    const factory::Built b = factory::FlowCoefficientsWrite(
        {Edit_KPor->text(), Edit_KMin->text(), Edit_KPer->text(), Edit_KMid->text(), Edit_KNom->text(),
         Edit_KMax->text()},
        {Lbl_KPor->text(), Lbl_KMin->text(), Lbl_KPer->text(), Lbl_KMid->text(), Lbl_KNom->text(),
         Lbl_KMax->text()});
    // A non-empty refused text names the field, taken from the label texts passed as the second
    // list.
    if (!b.refused.isEmpty()) {
        ShowRefused(b.refused);
        return;
    }
    SendRequest(b.request);
}

void TFrm_Other::Btn_SetCalibrModeClick()
{
    SendRequest(factory::CalibrationModeWrite(ChBox_DisCalibr->isChecked(), ChBox_FlowTest->isChecked()));
}

void TFrm_Other::Btn_WriteDiffThrsClick()
{
    SendRequest(factory::DiffThresholdWrite(SpEdit_DiffThrs->value(), SpEdit_MF_Length->value()));
}

void TFrm_Other::Btn_WriteShiftTClick()
{
    SendRequest(factory::TemperatureCalibrationWrite(SpEdit_ShiftTin->value(), SpEdit_ShiftTout->value(),
                                                     SpEdit_ScaleTin->value(), SpEdit_ScaleTout->value()));
}

void TFrm_Other::Btn_RCalibrClick()
{
    SendRequest(factory::ResistanceCalibration(SpEdit_RRealIn->value(), SpEdit_RRealOut->value(),
                                               ChBox_NomWrite->isChecked()));
}

void TFrm_Other::Btn_RTC_Calibr_WriteClick()
{
    const factory::Built b = factory::ClockCalibrationWrite(Edit_RTC_Offset_Set->text(), Edit_RTC_Comp_Set->text(),
                                                            LBL_RTC_Offset_Set->text(), Lbl_RTC_Tcomp_Set->text());
    if (!b.refused.isEmpty()) {
        ShowRefused(b.refused);
        return;
    }
    SendRequest(b.request);
}

void TFrm_Other::Btn_SendLowClick()
{
    SendCalibrationPoint(1);
}

void TFrm_Other::Btn_SendHighClick()
{
    SendCalibrationPoint(2);
}

void TFrm_Other::SendCalibrationPoint(int point)
{
    const bool low = point == 1;
    // Point 1 takes the low-temperature box; any other point takes the high one.
    SendRequest(factory::CalibrationPoint(point, (low ? SpEdit_T_Low : SpEdit_T_High)->value()));
    // The point just sent turns yellow and the other turns white, so only the latest point is
    // marked.
    tk::SetColor(low ? Shape_Low : Shape_High, tk::clYellow);
    tk::SetColor(low ? Shape_High : Shape_Low, tk::clWhite);
}

void TFrm_Other::Btn_CwDReadClick()
{
    SendRequest({CmdRCL, {}, AnswerTimeout});
}

void TFrm_Other::DisplayCwD()
{
    const ident::IdentAnswer a = ReceivedAnswer();
    QLineEdit *edits[] = {Edit_R0In, Edit_AIn, Edit_BIn, Edit_R0Out, Edit_AOut, Edit_BOut};
    for (int k = 0; k < 6; ++k) {
        const int at = 4 + 4 * k;
        // Has checks that all four bytes exist, which keeps the four dereferences below valid.
        if (!a.Has(at, 4))
            continue;
        const std::array<std::uint8_t, 4> bytes{*a.Byte(at), *a.Byte(at + 1), *a.Byte(at + 2), *a.Byte(at + 3)};
        const double v = factory::DecimalFloatRead(bytes);
        // Items 0 and 3, the two R0 values, use general format; the A and B coefficients use
        // scientific notation.
        edits[k]->setText(k % 3 == 0 ? factory::GeneralFloatText(v) : factory::ScientificText(v));
    }
}

void TFrm_Other::Btn_CwDWriteClick()
{
    // The status panel is emptied here because this path bypasses SendRequest, which would
    // otherwise do it.
    ShowExchangeStatus(QString());
    const factory::Built b = factory::CoefficientsWrite(
        {Edit_R0In->text(), Edit_AIn->text(), Edit_BIn->text(), Edit_R0Out->text(), Edit_AOut->text(),
         Edit_BOut->text()},
        {Lbl_R0In->text(), Lbl_AIn->text(), Lbl_BIn->text(), Lbl_R0Out->text(), Lbl_AOut->text(),
         Lbl_BOut->text()});
    if (!b.refused.isEmpty()) {
        ShowRefused(b.refused);
        return;
    }
    TFrm_HM_Log *m = Frm_HM_Log;
    // The frame comes ready-built from CoefficientsWrite and is copied into the main buffer as it
    // stands.
    m->PutFrame(b.frame);
    // The older layout's write leaves the request kind as it was.
    m->SendFrame(CmdWCL, AnswerTimeout);
}
