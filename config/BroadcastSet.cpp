#include "BroadcastSet.h"

#include <initializer_list>
#include <vector>

#include "Bind.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

TFrm_BroadSet *Frm_BroadSet = nullptr;

namespace {
const QString CmdClock = QStringLiteral("rtc");
const QString CmdPulses = QStringLiteral("pls");
const QString CmdSeparator = QStringLiteral(", ");
} // namespace

TFrm_BroadSet::TFrm_BroadSet(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    StrGrid_BroadAddr->SetDefaultColWidth(65);

    tk::Bind(SpEdit_AddrSt, &QSpinBox::valueChanged, this, &TFrm_BroadSet::SpEdit_AddrStChange);
    tk::Bind(SpEdit_AddrFin, &QSpinBox::valueChanged, this, &TFrm_BroadSet::SpEdit_AddrFinChange);
    tk::Bind(ChBox_RET_Set, &QCheckBox::toggled, this, &TFrm_BroadSet::ChBox_RET_SetChange);
    tk::Bind(ChBox_PulsesSet, &QCheckBox::toggled, this, &TFrm_BroadSet::ChBox_PulsesSetChange);
    tk::Bind(CmBox_PValue, &QComboBox::activated, this, &TFrm_BroadSet::CmBox_PValueChange);
    tk::Bind(Btn_Start, &QPushButton::clicked, this, &TFrm_BroadSet::Btn_StartClick);
    tk::Bind(Btn_Abort, &QPushButton::clicked, this, &TFrm_BroadSet::Btn_AbortClick);
}

void TFrm_BroadSet::FormCreate()
{
    SpEdit_AddrSt->setValue(Frm_HM_Log->SetBegAddr);
    SpEdit_AddrFin->setValue(Frm_HM_Log->SetEndAddr);
    ChBox_PulsesSet->setChecked(Frm_HM_Log->SetCmd.contains(CmdPulses));
    ChBox_RET_Set->setChecked(Frm_HM_Log->SetCmd.contains(CmdClock));
    CmBox_PValue->setCurrentIndex(Frm_HM_Log->SetPlsWght);
}

void TFrm_BroadSet::KeepCmdWord(QString &cmd, const QString &word, bool present)
{
    const qsizetype pos = cmd.indexOf(word);
    if (present) {
        if (pos < 0)
            cmd += cmd.isEmpty() ? word : CmdSeparator + word;
        return;
    }
    if (pos < 0)
        return;
    if (pos == 0) {
        // First word: it goes with the separator after it.
        const bool followed = cmd.mid(word.size(), CmdSeparator.size()) == CmdSeparator;
        cmd.remove(0, word.size() + (followed ? CmdSeparator.size() : 0));
    } else {
        const bool preceded = pos >= CmdSeparator.size() &&
                              cmd.mid(pos - CmdSeparator.size(), CmdSeparator.size()) == CmdSeparator;
        const qsizetype from = preceded ? pos - CmdSeparator.size() : pos;
        cmd.remove(from, pos + word.size() - from);
    }
}

void TFrm_BroadSet::SpEdit_AddrStChange() { Frm_HM_Log->SetBegAddr = SpEdit_AddrSt->value(); }
void TFrm_BroadSet::SpEdit_AddrFinChange() { Frm_HM_Log->SetEndAddr = SpEdit_AddrFin->value(); }

void TFrm_BroadSet::ChBox_RET_SetChange()
{
    KeepCmdWord(Frm_HM_Log->SetCmd, CmdClock, ChBox_RET_Set->isChecked());
}

void TFrm_BroadSet::ChBox_PulsesSetChange()
{
    KeepCmdWord(Frm_HM_Log->SetCmd, CmdPulses, ChBox_PulsesSet->isChecked());
}

void TFrm_BroadSet::CmBox_PValueChange() { Frm_HM_Log->SetPlsWght = CmBox_PValue->currentIndex(); }

void TFrm_BroadSet::Btn_StartClick()
{
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    std::vector<int> steps;
    // One by one: GCC 12 at -O3 takes a vector insert of a short list for an overflow.
    const auto add = [&steps](std::initializer_list<int> more) {
        for (const int step : more)
            steps.push_back(step);
    };
    if (protocol == TFrm_IrDA_Cfg::ProtocolMBus) {
        if (!AskMeterPassword())
            return;
        steps.push_back(StepOpenSession);
        if (ChBox_RET_Set->isChecked())
            steps.push_back(StepSetDateTime);
        if (ChBox_PulsesSet->isChecked())
            add({StepSetPulseMode1, StepSetPulseMode2, StepSetPulseWeight1, StepSetPulseWeight2});
        add({StepCloseSession, StepEnd});
    } else if (protocol == TFrm_IrDA_Cfg::ProtocolModbus) {
        if (ChBox_RET_Set->isChecked())
            add({StepSetDateTime, StepSelectReadoutRRC});   // write, then read back
        if (ChBox_PulsesSet->isChecked())
            add({StepSetPulseMode1, StepSetPulseMode2});
        steps.push_back(StepEnd);
    } else {
        return;
    }
    if (RdBtn_ListSecAddr->isChecked())
        CurDevice = 1;
    else if (RdBtn_BroadAddr->isChecked())
        CurDevice = BroadcastAddress;
    else
        CurDevice = SpEdit_AddrSt->value();
    AbortRequested = 0;
    CurDevFailed = 0;
    if (protocol == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList(steps, ReqBusConfig);
    else
        StartStepList(steps, ReqBusConfig);
}

void TFrm_BroadSet::Btn_AbortClick() { AbortRequested = 1; }
