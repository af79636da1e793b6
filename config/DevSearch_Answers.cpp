// What an answer does to a running device search; the receive handler calls these while
// RequestKind is ReqBusSearch. A step that takes an answer sets ProbeAnswered, so the next tick
// does not count it as silence.
#include "DevSearch.h"

#include "DeviceList.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "ModbusAnswer.h"
#include "StringGrid.h"

namespace {

QString Hex4(quint16 word) { return QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper(); }

} // namespace

int TFrm_DevSrch::AddRow()
{
    StrGrid_Dev->SetRowCount(StrGrid_Dev->RowCount() + 1);
    return StrGrid_Dev->RowCount() - 1;
}

void TFrm_DevSrch::FillRowFromHeader(int row)
{
    const TFrm_ExtInt *v = Frm_ExtInt;
    tk::StringGrid *grid = StrGrid_Dev;
    grid->SetCells(1, row, v->Pnl_Serial->text());
    grid->SetCells(3, row, v->Pnl_Man->text());
    grid->SetCells(4, row, v->Pnl_Version->text());
    grid->SetCells(5, row, v->Pnl_Type->text());
    ApplyModelRule(row, false);
}

// The model column, while it is empty, from the row's type and the model edits; a Modbus row of
// the identification step counts as a heat meter whatever its type.
void TFrm_DevSrch::ApplyModelRule(int row, bool heatMeter)
{
    tk::StringGrid *grid = StrGrid_Dev;
    if (!grid->Cells(2, row).isEmpty())
        return;
    const devlist::ModelNames names{Edit_HM->text(), Edit_WM->text(), Edit_EM->text(), Edit_GM->text(),
                                    Edit_PM->text()};
    const QString model =
        devlist::ModelByType(heatMeter ? QStringLiteral("04") : grid->Cells(5, row), names, true);
    if (!model.isEmpty())
        grid->SetCells(2, row, model);
}

void TFrm_DevSrch::SearchReadout()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    if (SearchStep == StepPrimaryRead && RdBtn_PrimAddr->isChecked()) {
        ProbeAnswered = 1;
        NoAnswerCount = 0;
        FillRowFromHeader(StrGrid_Dev->RowCount() - 1);
        SearchStep = StepPrimaryProbe;
        ++SearchPos;
        ShowProgress(SearchPos, SpEdit_AddrMax->value());
    } else if (SearchStep == StepReadSelected && RdBtn_ListSecAddr->isChecked()) {
        // Unanswered at the next tick, as the deselection has not been sent yet.
        NoAnswerCount = 0;
        SearchStep = StepDeselect;
        ++FoundCount;
        Lbl_DevFind2->setText(QString::number(FoundCount));
        StrGrid_Dev->SetCells(0, SearchPos, QString::number(m->MBusAnswerAddr));
        const QString serial = StrGrid_Dev->Cells(1, SearchPos);
        FillRowFromHeader(SearchPos);
        StrGrid_Dev->SetCells(1, SearchPos, serial);   // the list's own number stays
    } else if (SearchStep == StepReadSelected && RdBtn_AllSecAddr->isChecked()) {
        // Exactly one device was selected: it is listed, and the next tick sends the step that
        // follows, which then gets its full repeat count.
        NoAnswerCount = -1;
        SearchStep = ChBox_SetPrimAddr->isChecked() ? StepSetAddress : StepDeselect;
        ++FoundCount;
        const int row = AddRow();
        StrGrid_Dev->SetCells(0, row, QString::number(m->MBusAnswerAddr));
        FillRowFromHeader(row);
    }
}

bool TFrm_DevSrch::SearchShortAnswer()
{
    if (SearchStep != StepSelect)
        return false;
    // Several devices answered the selection at once.
    ProbeAnswered = 1;
    if (!ChBox_SetPrimAddr->isChecked())
        SearchStep = StepSelectReadout;
    else if (RdBtn_ListSecAddr->isChecked())
        SearchStep = StepSetAddress;
    else if (RdBtn_AllSecAddr->isChecked())
        SearchStep = StepSelectReadout;
    NoAnswerCount = 0;
    return true;
}

void TFrm_DevSrch::SearchAcknowledged()
{
    const bool list = RdBtn_ListSecAddr->isChecked();
    const bool assign = ChBox_SetPrimAddr->isChecked();
    ProbeAnswered = 1;
    switch (SearchStep) {
    case StepPrimaryProbe:
        SearchStep = StepPrimaryRead;
        ++FoundCount;
        StrGrid_Dev->SetCells(0, AddRow(), QString::number(SearchPos));
        NoAnswerCount = 0;
        break;
    case StepSelect:
        SearchShortAnswer();
        break;
    case StepSetAddress:
        SearchStep = StepDeselect;
        StrGrid_Dev->SetCells(0, list ? SearchPos : StrGrid_Dev->RowCount() - 1, QString::number(NextAssignAddr));
        NoAnswerCount = 0;
        break;
    case StepSelectReadout:
        SearchStep = StepReadSelected;
        NoAnswerCount = 0;
        break;
    case StepDeselect:
        SearchStep = StepSelect;
        if (assign)
            ++NextAssignAddr;
        if (list) {
            NoAnswerCount = 0;
            // A device read out was counted with its readout; one given an address here.
            if (assign) {
                ++FoundCount;
                Lbl_DevFind2->setText(QString::number(FoundCount));
            }
            ++SearchPos;
            ShowProgress(SearchPos, StrGrid_Dev->RowCount());
        } else {
            // The next tick fails the selection at once: the mask moves on.
            NoAnswerCount = Frm_HM_Log->MBusSendRpt - 1;
            ProbeAnswered = 0;
        }
        break;
    default:
        break;
    }
}

void TFrm_DevSrch::SearchModbusProbed()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    ProbeAnswered = 1;
    NoAnswerCount = 0;
    ++FoundCount;
    const int row = AddRow();
    tk::StringGrid *grid = StrGrid_Dev;
    grid->SetCells(0, row, QString::number(SearchPos));
    grid->SetCells(1, row, m->DevSerialText);
    grid->SetCells(3, row, m->DevManufText);
    grid->SetCells(4, row, m->DevVersionText);
    grid->SetCells(5, row, m->DevMediumText.isEmpty() ? QStringLiteral("04 or 0C") : m->DevMediumText);
    ApplyModelRule(row, true);
    ++SearchPos;
    ShowProgress(SearchPos, SpEdit_AddrMax->value());
}

bool TFrm_DevSrch::SearchModbusIdent(std::span<const quint8> rx, const mb::Answer &a)
{
    // The factory number is in registers 4 and 5, the low word first.
    constexpr int SerialLow = 4, SerialHigh = 5;
    if (a.Registers() <= SerialHigh)
        return false;
    ProbeAnswered = 1;
    NoAnswerCount = 0;
    ++FoundCount;
    tk::StringGrid *grid = StrGrid_Dev;
    grid->SetCells(1, SearchPos, Hex4(mb::Word(rx, a.dataStart + 2 * SerialHigh))
                                     + Hex4(mb::Word(rx, a.dataStart + 2 * SerialLow)));
    grid->SetCells(3, SearchPos, QStringLiteral("ZQK"));
    grid->SetCells(4, SearchPos, QStringLiteral("0"));
    SearchStep = StepModbusInterfaceBySerial;
    return true;
}

bool TFrm_DevSrch::SearchModbusInterface(std::span<const quint8> rx, const mb::Answer &a)
{
    // Register 0x0300 holds the meter's address, 0x0304 its position in the pipe.
    constexpr int Address = 0, Position = 4;
    if (a.Registers() <= Position)
        return false;
    ProbeAnswered = 1;
    NoAnswerCount = 0;
    tk::StringGrid *grid = StrGrid_Dev;
    grid->SetCells(0, SearchPos, QString::number(mb::Word(rx, a.dataStart + 2 * Address) & 0xFF));
    switch (mb::Word(rx, a.dataStart + 2 * Position) & 0xFF) {
    case 1: grid->SetCells(5, SearchPos, QStringLiteral("04")); break;
    case 2: grid->SetCells(5, SearchPos, QStringLiteral("0C")); break;
    default: break;
    }
    const QString type = grid->Cells(5, SearchPos);
    if (type == QLatin1String("04") || type == QLatin1String("0C"))
        ApplyModelRule(SearchPos, false);
    if (ChBox_SetPrimAddr->isChecked()) {
        SearchStep = StepModbusAddressBySerial;
    } else {
        SearchStep = StepModbusIdentBySerial;
        ++SearchPos;
        ShowProgress(SearchPos, StrGrid_Dev->RowCount());
    }
    return true;
}

void TFrm_DevSrch::SearchModbusAddressWritten()
{
    ProbeAnswered = 1;
    NoAnswerCount = 0;
    StrGrid_Dev->SetCells(0, SearchPos, QString::number(NextAssignAddr));
    ++SearchPos;
    ShowProgress(SearchPos, StrGrid_Dev->RowCount());
    ++NextAssignAddr;
    SearchStep = StepModbusIdentBySerial;
}
