/*
 * Drives the flow verification window, whose five points each have a start button, a meter volume
 * label, a reference entry and an error label, gathered by RowOf. A point's button sends the
 * flow-test start or stop and records that point as ActivePoint. When the answer's volume comes,
 * ShowPointVolume writes it to that point and restores the start caption. Calc then turns each
 * completed point's meter and reference volumes into a percent error.
 */
#include "FlowVerific.h"

#include "Bind.h"
#include "Dialogs.h"
#include "FactoryRequests.h"
#include "Other.h"
#include "ValueFormat.h"

TFrm_FlowVerific *Frm_FlowVerific = nullptr;

namespace {
const QString StartCaption = QStringLiteral("Старт");
const QString PourText = QStringLiteral("Пролив");
} // namespace

TFrm_FlowVerific::TFrm_FlowVerific(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    tk::Bind(Btn_Start1, &QPushButton::clicked, this, &TFrm_FlowVerific::Btn_Start1Click);
    tk::Bind(Btn_Start2, &QPushButton::clicked, this, &TFrm_FlowVerific::Btn_Start2Click);
    tk::Bind(Btn_Start3, &QPushButton::clicked, this, &TFrm_FlowVerific::Btn_Start3Click);
    tk::Bind(Btn_Start4, &QPushButton::clicked, this, &TFrm_FlowVerific::Btn_Start4Click);
    tk::Bind(Btn_Start5, &QPushButton::clicked, this, &TFrm_FlowVerific::Btn_Start5Click);
    tk::Bind(SpEdit_Number, &QSpinBox::valueChanged, this, &TFrm_FlowVerific::SpEdit_NumberChange);
    tk::Bind(Btn_Calc, &QPushButton::clicked, this, &TFrm_FlowVerific::Btn_CalcClick);
}

// The point must be 1 to 5, so point 3 gives rows[2]; every caller passes a value in that range.
TFrm_FlowVerific::Row TFrm_FlowVerific::RowOf(int point) const
{
    const Row rows[] = {{Btn_Start1, Pnl_Cnt1, Edit_EtCnt1, Pnl_Err1}, {Btn_Start2, Pnl_Cnt2, Edit_EtCnt2, Pnl_Err2},
                        {Btn_Start3, Pnl_Cnt3, Edit_EtCnt3, Pnl_Err3}, {Btn_Start4, Pnl_Cnt4, Edit_EtCnt4, Pnl_Err4},
                        {Btn_Start5, Pnl_Cnt5, Edit_EtCnt5, Pnl_Err5}};
    return rows[point - 1];
}

void TFrm_FlowVerific::StartPoint(int point)
{
    const Row row = RowOf(point);
    row.reference->clear();
    row.error->clear();
    // The caption decides the command. The start caption sends a start and shows the pour text in
    // place of a volume. Any other caption sends a stop and leaves the captions for
    // ShowPointVolume to reset.
    const bool start = row.start->text() == StartCaption;
    if (start) {
        row.start->setText(QStringLiteral("Стоп"));
        row.meter->setText(PourText);
    }
    Frm_Other->SendRequest(factory::FlowTestCommand(start));
    ActivePoint = point;
}

void TFrm_FlowVerific::SpEdit_NumberChange()
{
    const int n = SpEdit_Number->value();
    // Counts outside 2 to 5 leave the rows as they were; with 3, points 1 to 3 show and points 4
    // and 5 are hidden.
    if (n < 2 || n > 5)
        return;
    for (int point = 1; point <= 5; ++point) {
        const Row row = RowOf(point);
        for (QWidget *w : std::initializer_list<QWidget *>{row.start, row.meter, row.reference, row.error})
            w->setVisible(point <= n);
    }
}

void TFrm_FlowVerific::Btn_CalcClick()
{
    // Hidden rows count too: hiding a row keeps its values.
    for (int point = 1; point <= 5; ++point) {
        const Row row = RowOf(point);
        // A pour still running has no volume yet.
        if (row.meter->text().isEmpty() || row.reference->text().isEmpty() || row.meter->text() == PourText)
            continue;
        const double meter = SIStrToFloat(row.meter->text());
        const double reference = SIStrToFloat(row.reference->text());
        if (reference == 0) {
            row.error->clear();
            tk::MessageDlg(QStringLiteral("Показание образцового расходомера в точке %1 равно нулю.").arg(point),
                           tk::MsgDlgType::Warning, tk::mbOK);
            continue;
        }
        // This is the meter's percent error against the reference: a meter volume of 10.2 and a
        // reference of 10 give 2.
        row.error->setText(FloatToFixedStr((meter - reference) / reference * 100.0, 3));
    }
}

void TFrm_FlowVerific::ShowPointVolume(const QString &volume)
{
    if (ActivePoint < 1 || ActivePoint > 5)
        return;
    const Row row = RowOf(ActivePoint);
    row.start->setText(StartCaption);
    row.meter->setText(volume);
}
