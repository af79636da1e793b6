// The ultrasonic converter settings and the energy and flow bench tests.
#include "Other.h"

#include <optional>

#include "ExtInterface.h"
#include "FlowVerific.h"
#include "HM_Log_Main.h"
#include "IdentAnswer.h"
#include "ValueFormat.h"

namespace {

// The button's text doubles as its state: Btn_FlowTestClick compares against it, and DisplayFT
// puts it back.
const QString StartFlowTest = QStringLiteral("Start flow test");

} // namespace

void TFrm_Other::Btn_USReadClick()
{
    SendRequest({CmdReadUltrasonicSettings, {}, AnswerTimeout});
}

void TFrm_Other::DisplayUS()
{
    const ident::IdentAnswer a = ReceivedAnswer();
    // An answer shorter than the record after byte 4 leaves every control unchanged.
    if (!a.Has(4, int(factory::UltrasonicRecordSize)))
        return;
    std::array<std::uint8_t, factory::UltrasonicRecordSize> record{};
    for (std::size_t k = 0; k < record.size(); ++k)
        record[k] = *a.Byte(4 + int(k));
    const factory::UltrasonicSettings s = factory::ReadUltrasonicRecord(record);
    SpEdit_TAAmount->setValue(s.taAmount);
    // A decoded index beyond the box's items becomes -1, which clears the selection; for example,
    // value 5 with three items gives -1.
    CmBox_AnzFake->setCurrentIndex(s.anzFake < CmBox_AnzFake->count() ? s.anzFake : -1);
    CmBox_TPortDir->setCurrentIndex(s.tPortDir < CmBox_TPortDir->count() ? s.tPortDir : -1);
    CmBox__TStart->setCurrentIndex(s.tStart < CmBox__TStart->count() ? s.tStart : -1);
    SpEdit_FirePulses->setValue(s.firePulses);
    SpEdit_DivFire->setValue(s.divFire);
    CmBox_DivHClk->setCurrentIndex(s.divHClk < CmBox_DivHClk->count() ? s.divHClk : -1);
    SpEdit_HitsNum->setValue(s.hitsNum);
    SpEdit_FAAmount->setValue(s.faAmount);
    ChBox_CT_P20->setChecked(false);
    ChBox_CT_M20->setChecked(false);
    ChBox_CT_P20->setChecked(s.plus20);
    ChBox_CT_M20->setChecked(s.minus20);
    SpEdit_CmpThrs22->setValue(s.cmpThrs22);
    SpEdit_CmpThrs30->setValue(s.cmpThrs30);
    SpEdit_CmpThrsOffs30->setValue(s.cmpThrsOffs30);
    SpEdit_StopHitNum->setValue(s.stopHitNum);
}

void TFrm_Other::Btn_USWriteClick()
{
    factory::UltrasonicSettings s;
    s.taAmount = SpEdit_TAAmount->value();
    s.anzFake = CmBox_AnzFake->currentIndex();
    s.tPortDir = CmBox_TPortDir->currentIndex();
    s.tStart = CmBox__TStart->currentIndex();
    s.firePulses = SpEdit_FirePulses->value();
    s.divFire = SpEdit_DivFire->value();
    s.divHClk = CmBox_DivHClk->currentIndex();
    s.hitsNum = SpEdit_HitsNum->value();
    s.faAmount = SpEdit_FAAmount->value();
    s.cmpThrs22 = SpEdit_CmpThrs22->value();
    s.plus20 = ChBox_CT_P20->isChecked();
    s.minus20 = ChBox_CT_M20->isChecked();
    s.cmpThrs30 = SpEdit_CmpThrs30->value();
    s.cmpThrsOffs30 = SpEdit_CmpThrsOffs30->value();
    s.stopHitNum = SpEdit_StopHitNum->value();
    // The settings are packed into one record, whose bytes become the request's data.
    const auto record = factory::UltrasonicRecord(s);
    SendRequest({CmdWriteUltrasonicSettings, {record.begin(), record.end()}, AnswerTimeout});
}

void TFrm_Other::Btn_EnergyTestClick()
{
    SendRequest(factory::EnergyTest(SpEdit_TestVolume->value()));
}

void TFrm_Other::DisplayET()
{
    // These panels are emptied because the test answer carries none of their values.
    for (QLabel *panel : {Pnl_VH, Pnl_QH, Pnl_TInEr, Pnl_TOutEr, Pnl_DTEr, Pnl_VEr, Pnl_MagFlags})
        panel->setText(QString());
    const ident::IdentAnswer a = ReceivedAnswer();
    TFrm_ExtInt *cur = Frm_ExtInt;
    // A value the answer does not carry is not shown: an earlier read's number in its place would
    // pass for the test's result.
    const auto show = [](QLabel *panel, QLabel *current, const std::optional<QString> &text, const QString &lead) {
        panel->setText(text.value_or(QString()));
        current->setText(text ? lead + *text : QStringLiteral("Нет данных"));
    };
    // The volume word sits at byte 4, the energy long at byte 6 and the two temperature words at
    // bytes 10 and 12.
    const auto energy = a.Long(6);
    const auto volume = a.Word(4);
    const auto tIn = a.Word(10);
    const auto tOut = a.Word(12);
    const auto fixed = [](auto v, double scale, int decimals) -> std::optional<QString> {
        return v ? std::optional<QString>(FloatToFixedStr(*v / scale, decimals)) : std::nullopt;
    };
    const QString lead = QStringLiteral("  ");
    show(Pnl_Q, cur->Pnl_Q, fixed(energy, 1000000.0, 6), lead);
    // For example, a volume word of 1234 shows "1.234".
    show(Pnl_V, cur->Pnl_V, fixed(volume, 1000.0, 3), lead);
    show(Pnl_TIn, cur->Pnl_Thot, fixed(tIn, 100.0, 2), QString());
    show(Pnl_TOut, cur->Pnl_Tcool, fixed(tOut, 100.0, 2), QString());
    // The difference exists only when both temperatures arrived; for example, 6500 and 4250 give
    // 65.00 - 42.50 = 22.50.
    const std::optional<QString> dT =
        tIn && tOut ? std::optional<QString>(FloatToFixedStr(*tIn / 100.0 - *tOut / 100.0, 2)) : std::nullopt;
    show(Pnl_DT, cur->Pnl_dT, dT, QString());
}

void TFrm_Other::Btn_FlowTestClick()
{
    // Any other text, including the stop text set below, makes this click send the stop command
    // without changing the button.
    const bool start = Btn_FlowTest->text() == StartFlowTest;
    if (start) {
        Btn_FlowTest->setText(QStringLiteral("Stop flow test"));
        Pnl_VolFlowTest->setText(QStringLiteral("Flow test is execute"));
    }
    SendRequest(factory::FlowTestCommand(start));
}

void TFrm_Other::DisplayFT()
{
    // The button resets even when the answer carries no volume.
    Btn_FlowTest->setText(StartFlowTest);
    const auto litres = ReceivedAnswer().Long(5);
    if (!litres)
        return;
    // The long at byte 5 is divided by 1000; for example, 12345 shows "12.345", and the same text
    // goes to the flow verification window.
    const QString volume = FloatToFixedStr(*litres / 1000.0, 3);
    Pnl_VolFlowTest->setText(volume);
    Frm_FlowVerific->ShowPointVolume(volume);
}
