#include "TechWin.h"

#include <iterator>

#include "Bind.h"
#include "Other.h"

TFrm_TechWin *Frm_TechWin = nullptr;

namespace {

struct Column {
    int width;
    const char *caption;
};

// Columns 6 and 8 carry a double-quote character after the letter T.
const Column MeasColumns[] = {
    {120, "Time"},        {80, "Q, Gcal"},        {80, "Q, Mcal/h"},
    {80, "V, cub.m"},     {80, "V, cub.m/h"},     {70, "Tdir, deg.C"},
    {110, "T\"dir, deg.C"}, {70, "Trev, deg.C"},  {150, "T\"rev, deg.C"},
    {60, "Flags"},        {60, "Flags Rst"},      {80, "MCU T, deg.C"},
    {140, "U (C/M/R), V -- C, %"},                {130, "PW, D, Av, Ind, Thrs"},
};

} // namespace

TFrm_TechWin::TFrm_TechWin(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::BelowMain);
    StrGrid_Meas->SetDefaultColWidth(80);
    tk::Bind(Btn_Start, &QPushButton::clicked, this, &TFrm_TechWin::Btn_StartClick);
}

void TFrm_TechWin::FormCreate()
{
    for (int col = 0; col < int(std::size(MeasColumns)); ++col) {
        StrGrid_Meas->SetColWidths(col, MeasColumns[col].width);
        StrGrid_Meas->SetCells(col, 0, QString::fromUtf8(MeasColumns[col].caption));
    }
}

void TFrm_TechWin::Btn_StartClick()
{
    // The periodic read itself comes with the window's own exchange step; from the first start
    // on, measured-value answers also become rows of the table.
    Frm_Other->TechPolling = 1;
}
