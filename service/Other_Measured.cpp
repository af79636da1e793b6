// The measured-values read and its answer: the factory and current-values panels, or a row of
// the technology table while that window polls.
#include "Other.h"

#include <QDateTime>

#include "Application.h"
#include "Colors.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IdentAnswer.h"
#include "MeasuredValues.h"
#include "TechWin.h"

namespace {

// Shown on the current-values window wherever the answer lacks a value. PulsesCheck's PanelLitres
// rejects this text, because it does not start with a digit or a sign.
const QString NoData = QStringLiteral("Нет данных");

QString FactoryText(const factory::Text &t) { return t.value_or(QString()); }
// Values on the current window get two leading spaces; PanelLitres trims them before parsing.
QString CurrentText(const factory::Text &t) { return t ? QStringLiteral("  ") + *t : NoData; }

void Mark(QWidget *panel, bool marked)
{
    tk::SetColor(panel, marked ? factory::MarkColour : tk::clBtnFace);
}

} // namespace

void TFrm_Other::Btn_RMVClick()
{
    for (QLabel *panel : {Pnl_Q, Pnl_QH, Pnl_V, Pnl_VH, Pnl_TIn, Pnl_TOut, Pnl_DT, Pnl_VEr, Pnl_TInEr,
                          Pnl_TOutEr, Pnl_DTEr, Pnl_MagFlags, Pnl_StartFlags, Pnl_T_Power})
        panel->setText(QString());
    // A manual read always fills the panels; only the technology window's polling sets this flag
    // to 1.
    TechPolling = 0;
    pvyr::Request request{CmdRMV, {}, MeasuredValuesTimeout};
    SendRequest(request);
}

void TFrm_Other::DisplayMV()
{
    if (TechPolling == 1)
        MeasuredValuesToTechRow();
    else
        MeasuredValuesToPanels();
    // The answer ends a read chain.
    if (Frm_HM_Log->RequestKind == ReqReadChain)
        Frm_HM_Log->RequestKind = ReqIdle;
}

void TFrm_Other::MeasuredValuesToPanels()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    // Other families are not decoded, so both this window and the current-values window keep their
    // previous text.
    if (m->DeviceFamily != FamilyMc && m->DeviceFamily != FamilyUs)
        return;
    const factory::MeasuredPanels p =
        factory::DecodeMeasuredPanels(ReceivedAnswer(), m->DeviceFamily, m->FwVersion, m->RefTemp1, m->RefTemp2);
    TFrm_ExtInt *cur = Frm_ExtInt;

    Lbl_Gcal->setText(p.units.energy);
    Lbl_QH->setText(p.units.power);
    cur->Lbl_Q->setText(p.units.current);

    Pnl_QH->setText(FactoryText(p.power));
    Pnl_Q->setText(FactoryText(p.energy));
    cur->Pnl_Q->setText(CurrentText(p.energy));
    Pnl_VH->setText(FactoryText(p.flow));
    Pnl_V->setText(FactoryText(p.volume));
    cur->Pnl_V->setText(CurrentText(p.volume));
    Pnl_TIn->setText(FactoryText(p.tIn));
    cur->Pnl_Thot->setText(CurrentText(p.tIn));
    // An unmarked panel returns to the button face colour, which clears any mark from an earlier
    // answer.
    Mark(Pnl_TIn, p.tInMarked);
    Pnl_TOut->setText(FactoryText(p.tOut));
    cur->Pnl_Tcool->setText(CurrentText(p.tOut));
    Mark(Pnl_TOut, p.tOutMarked);
    Pnl_DT->setText(FactoryText(p.dT));
    cur->Pnl_dT->setText(CurrentText(p.dT));

    const std::pair<const factory::Text &, std::pair<QLabel *, QLabel *>> states[] = {
        {p.tInState, {Pnl_TInEr, cur->Pnl_ThotEr}},
        {p.tOutState, {Pnl_TOutEr, cur->Pnl_TcoolEr}},
        {p.dTState, {Pnl_DTEr, cur->Pnl_dTEr}},
        {p.flowState, {Pnl_VEr, cur->Pnl_Ver}},
    };
    for (const auto &[text, panels] : states) {
        panels.first->setText(FactoryText(text));
        // A missing state leaves this window's panel blank, while the current window shows NoData.
        panels.second->setText(text.value_or(NoData));
    }
    // When the magnet field is not shown, both magnet panels keep their previous text and colour.
    if (p.magnetShown) {
        Pnl_MagFlags->setText(FactoryText(p.magnet));
        cur->Pnl_Magnet->setText(p.magnet.value_or(NoData));
        Mark(Pnl_MagFlags, p.magnetMarked);
    }
    if (p.flagsShown) {
        Pnl_StartFlags->setText(FactoryText(p.startFlags));
        Pnl_T_Power->setText(FactoryText(p.tPower));
    }
    // Older meters have no mass and pulse inputs in the answer.
    cur->Pnl_M->setText(p.massShown ? CurrentText(p.mass) : NoData);
    cur->Pnl_Pulses1->setText(p.massShown ? CurrentText(p.pulses1) : NoData);
    cur->Pnl_Pulses2->setText(p.massShown ? CurrentText(p.pulses2) : NoData);
    // Without pulse inputs 3 and 4, their panels keep their previous text.
    if (p.pulses34Shown) {
        cur->Pnl_Pulses3->setText(CurrentText(p.pulses3));
        cur->Pnl_Pulses4->setText(CurrentText(p.pulses4));
    }
}

void TFrm_Other::MeasuredValuesToTechRow()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    TFrm_TechWin *tech = Frm_TechWin;
    tk::StringGrid *grid = tech->StrGrid_Meas;
    const int r = grid->RowCount() - 1;
    grid->SetCells(0, r, tk::DateTimeToStr(QDateTime::currentDateTime()));
    // For other families the row gets only its timestamp.
    if (m->DeviceFamily == FamilyMc || m->DeviceFamily == FamilyUs) {
        const factory::TechRow row = factory::DecodeTechRow(ReceivedAnswer(), m->DeviceFamily, m->FwVersion,
                                                            tech->ChBox_FlowTest->isChecked());
        // Unit and caption texts go into header row 0 and are rewritten with every answer.
        grid->SetCells(1, 0, row.units.column1);
        grid->SetCells(2, 0, row.units.column2);
        if (row.caption6)
            grid->SetCells(6, 0, *row.caption6);
        if (row.caption8)
            grid->SetCells(8, 0, *row.caption8);
        // Column 0 holds the time, so cells start at column 1; a cell the answer lacks stays
        // blank.
        for (int col = 1; col < int(row.cells.size()); ++col)
            if (row.cells[col])
                grid->SetCells(col, r, *row.cells[col]);
    }
    grid->SetRowCount(grid->RowCount() + 1);
    // The newest rows stay in view.
    if (grid->RowCount() > grid->RowsThatFit())
        grid->SetTopRow(grid->TopRow() + 1);
    tech->Label1->setText(QString::number(grid->TopRow()));
    // The count leaves out header row 0 and the empty row just appended; for example, RowCount 5
    // shows "Count: 3".
    tech->Lbl_Count->setText(QStringLiteral("Count: ") + QString::number(grid->RowCount() - 2));
}
