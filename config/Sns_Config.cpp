/*
 * Handlers of the sensor window's exchange buttons. Read, write and initial values each clear
 * status panel 0, refuse on the text-line protocol, and otherwise send one proprietary frame
 * through SendPvyrFrame. DisplaySP_Msg decodes the read answer from the main window's frame buffer
 * into the same controls the write takes its values from. flowRateMin_ and flowRateMax_, set by
 * SetFlowRateRange, bound the pulse value both when ResetSensors restores the spin box and when a
 * decoded value is judged out of range.
 */
#include "Sns_Config.h"

#include <algorithm>
#include <span>

#include "Bind.h"
#include "Colors.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "ReceivedValue.h"
#include "RequestStart.h"
#include "SensorConfig.h"

TFrm_SnsCfg *Frm_SnsCfg = nullptr;

namespace {

// True for the modem's text-line protocol; every request handler here refuses on it instead of
// sending a frame.
bool TextLines() { return Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolTextLines; }

// Only clears status panel 0, so a message from an earlier request does not stay beside the new
// one.
void StartRequest() { Frm_HM_Log->StatusBar->SetPanelText(0, QString()); }

} // namespace

TFrm_SnsCfg::TFrm_SnsCfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();

    tk::Bind(Btn_ReadSnsConfig, &QPushButton::clicked, this, &TFrm_SnsCfg::Btn_ReadSnsConfigClick);
    tk::Bind(Btn_WriteSnsConfig, &QPushButton::clicked, this, &TFrm_SnsCfg::Btn_WriteSnsConfigClick);
    tk::Bind(Btn_SetBeg, &QPushButton::clicked, this, &TFrm_SnsCfg::Btn_SetBegClick);
    tk::Bind(Btn_ReadFile, &QPushButton::clicked, this, &TFrm_SnsCfg::Btn_ReadFileClick);
    tk::Bind(Btn_FromLog, &QPushButton::clicked, this, &TFrm_SnsCfg::Btn_FromLogClick);
    // activated fires on a user's choice only, so DisplaySP_Msg setting the item does not
    // overwrite the decoded pulse value.
    tk::Bind(CmBox_FlowNom, &QComboBox::activated, this, &TFrm_SnsCfg::CmBox_FlowNomChange);
}

// The sensor controls and the read/write pair start grey and disabled; the main window's
// EnableDeviceControls turns them on once a meter is identified.
void TFrm_SnsCfg::FormCreate()
{
    for (QLabel *label : {Lbl_RTD, Lbl_RTD_Type, Lbl_R_RTD, Lbl_RwireH, Lbl_RwireC, Lbl_FlowRate, Lbl_Pressure})
        tk::SetFontColor(label, tk::clGray);
    CmBox_RTD_Type->setEnabled(false);
    CmBox_RTD_Type->setCurrentIndex(0);
    CmBox_R_RTD->setEnabled(false);
    CmBox_R_RTD->setCurrentIndex(1);
    SpEdit_RwireH->setValue(0);
    SpEdit_RwireC->setValue(0);
    // 17.02 is the pulse value of nominal-flow item 0 in CmBox_FlowNomChange.
    SpEdit_FlowRate->setValue(17.02);
    SpEdit_Pressure->setValue(6);
    Btn_ReadSnsConfig->setEnabled(false);
    Btn_WriteSnsConfig->setEnabled(false);
}

void TFrm_SnsCfg::SetFlowRateRange(double minimum, double maximum)
{
    flowRateMin_ = minimum;
    flowRateMax_ = maximum;
    SpEdit_FlowRate->setRange(minimum, maximum);
}

void TFrm_SnsCfg::SetInitialValuesVisible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{Lbl_QBeg, Edit_QBeg, Lbl_VBeg, Edit_VBeg, Lbl_MBeg, Edit_MBeg,
                                                       Lbl_RunTime, Edit_RunTime, Lbl_ErRunTime, Edit_ErRunTime,
                                                       Btn_SetBeg, Btn_ReadFile, Btn_FromLog})
        w->setVisible(visible);
}

void TFrm_SnsCfg::ResetSensors()
{
    // Each control back to its layout's range and colour, so a value read earlier leaves nothing.
    for (QWidget *w : std::initializer_list<QWidget *>{CmBox_RTD_Type, CmBox_R_RTD, CmBox_FlowNom})
        tk::ResetColor(w);
    ResetReceived(SpEdit_FlowRate, flowRateMin_, flowRateMax_);
    ResetReceived(SpEdit_Pressure, 1, 25);
    ResetReceived(SpEdit_RwireH, 0.0, 10.0);
    ResetReceived(SpEdit_RwireC, 0.0, 10.0);
}

void TFrm_SnsCfg::Btn_ReadSnsConfigClick()
{
    StartRequest();
    if (TextLines()) {
        RefuseForInterface();
        return;
    }
    // Cleared and given defaults before sending, so a field the answer lacks shows the default
    // rather than a value from an earlier read.
    ResetSensors();
    CmBox_RTD_Type->setCurrentIndex(0);
    CmBox_R_RTD->setCurrentIndex(0);
    SpEdit_RwireH->setValue(0);
    SpEdit_RwireC->setValue(0);
    SpEdit_FlowRate->setValue(17.02);
    SpEdit_Pressure->setValue(6);
    SendPvyrFrame({CmdReadSensorConfig, {}, AnswerTimeout});
}

void TFrm_SnsCfg::DisplaySP_Msg()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The answer is the bytes from FrameStart up to RxCount of the main window's buffer.
    const std::span<const quint8> answer(m->FrameBuf + m->FrameStart, std::size_t(m->RxCount - m->FrameStart));
    const pvyr::SensorReading r = pvyr::DecodeSensorConfig(answer);
    ResetSensors();
    // Each field is optional, and an absent one keeps the default set by the read button. A
    // flow-rate field of 33020 shows 33.02, and a wire resistance of 150 shows 1.50.
    if (r.flowRate)
        ShowReceived(SpEdit_FlowRate, *r.flowRate / 1000.0, flowRateMin_, flowRateMax_);
    if (r.pressure)
        ShowReceived(SpEdit_Pressure, *r.pressure, 1, 25);
    if (r.rtdType) {
        // A characteristic without an item leaves the list as it was.
        if (*r.rtdType < CmBox_RTD_Type->count())
            CmBox_RTD_Type->setCurrentIndex(*r.rtdType);
        else
            tk::SetColor(CmBox_RTD_Type, OutOfRangeColor);
    }
    if (r.resistance) {
        // 500 selects item 0 and any other value item 1; only 500 and 1000 pass unhighlighted, so
        // 750 selects item 1 and is marked.
        CmBox_R_RTD->setCurrentIndex(*r.resistance == 500 ? 0 : 1);
        if (*r.resistance != 500 && *r.resistance != 1000)
            tk::SetColor(CmBox_R_RTD, OutOfRangeColor);
    }
    if (r.rwireH)
        ShowReceived(SpEdit_RwireH, *r.rwireH / 100.0, 0.0, 10.0);
    if (r.rwireC)
        ShowReceived(SpEdit_RwireC, *r.rwireC / 100.0, 0.0, 10.0);
    if (r.flowNom) {
        // 15 selects item 1, 25 item 2, and every other value item 0. The valid span is 6 to 25,
        // so 10 selects item 0 plainly while 30 selects it highlighted.
        CmBox_FlowNom->setCurrentIndex(*r.flowNom == 15 ? 1 : *r.flowNom == 25 ? 2 : 0);
        if (*r.flowNom < 6 || *r.flowNom > 25)
            tk::SetColor(CmBox_FlowNom, OutOfRangeColor);
    }
    // The sensor read ends the chain that opened the window.
    if (m->RequestKind == ReqReadChain)
        m->RequestKind = ReqIdle;
}

void TFrm_SnsCfg::Btn_WriteSnsConfigClick()
{
    StartRequest();
    if (TextLines()) {
        RefuseForInterface();
        return;
    }
    // Values go out as the controls hold them: the resistance as the combo box's text, the other
    // two lists as item indexes.
    SendPvyrFrame(pvyr::WriteSensorConfig({SpEdit_FlowRate->value(), SpEdit_Pressure->value(),
                                           CmBox_RTD_Type->currentIndex(), CmBox_R_RTD->currentText(),
                                           SpEdit_RwireH->value(), SpEdit_RwireC->value(),
                                           CmBox_FlowNom->currentIndex()}));
}

void TFrm_SnsCfg::Btn_SetBegClick()
{
    StartRequest();
    if (TextLines()) {
        RefuseForInterface();
        return;
    }
    SendPvyrFrame(pvyr::WriteInitialValues({Edit_QBeg->text(), Edit_VBeg->text(), Edit_MBeg->text(),
                                            Edit_RunTime->text(), Edit_ErRunTime->text()}));
}

void TFrm_SnsCfg::CmBox_FlowNomChange()
{
    // Indexed by nominal-flow item, so item 1 sets 33.02; an empty list (index -1) leaves the
    // pulse value alone.
    constexpr double pulseValues[] = {17.02, 33.02, 52};
    const int item = CmBox_FlowNom->currentIndex();
    if (item >= 0 && item < 3)
        SpEdit_FlowRate->setValue(pulseValues[item]);
}
