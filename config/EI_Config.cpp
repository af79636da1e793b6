/*
 * Reads and writes the settings of the meter's interface module, and shows the module's answer
 * both in this window and in the Modbus module window. FormCreate sets the defaults. The
 * pulse-input addresses are zeroed and disabled, every transmitted value is checked except the
 * flow of the pulse inputs, and the line settings are taken from the main window's M-Bus values.
 * Each button first passes InterfaceModuleProtocol. It then sends a PVYR request or password
 * chain, or runs an M-Bus step list. The answer arrives through DisplayEI_Msg, which decodes the
 * received frame and passes the record to ShowRecord.
 */
#include "EI_Config.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "Bind.h"
#include "Colors.h"
#include "HM_Log_Main.h"
#include "InterfaceRecord.h"
#include "IrDA_Cfg.h"
#include "ModBus_Cfg.h"
#include "RequestStart.h"

TFrm_EI_Cfg *Frm_EI_Cfg = nullptr;

namespace {

// Line settings as the interface-module windows list them: the baud-rate item of a rate
// (1200, 2400, 4800, 9600 give 0..3), and the parity item of a parity code (0 none, 1 even,
// 2 odd). Any other value gives -1.
int BaudRateItem(int baudRate)
{
    switch (baudRate) {
    case 1200: return 0;
    case 2400: return 1;
    case 4800: return 2;
    case 9600: return 3;
    default: return -1;
    }
}

int ParityItem(int parity)
{
    // The lists read "нет", "чет", "нечет": the settings' codes none, even, odd in that order.
    return parity >= 0 && parity <= 2 ? parity : -1;
}

} // namespace

// Each box is set on its own, so an unknown baud rate still lets parity and stop bits show. For
// example, 9600 baud, parity 1 and 2 stop bits select items 3, 1 and 1.
void ShowLineSettings(QComboBox *baudRateBox, QComboBox *parityBox, QComboBox *stopBitsBox, int baudRate,
                      int parity, int stopBits)
{
    if (const int item = BaudRateItem(baudRate); item >= 0)
        baudRateBox->setCurrentIndex(item);
    if (const int item = ParityItem(parity); item >= 0)
        parityBox->setCurrentIndex(item);
    if (stopBits == 1 || stopBits == 2)
        stopBitsBox->setCurrentIndex(stopBits - 1);
}

TFrm_EI_Cfg::TFrm_EI_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();

    tk::Bind(Btn_ReadExInt, &QPushButton::clicked, this, &TFrm_EI_Cfg::Btn_ReadExIntClick);
    tk::Bind(Btn_WriteExInt, &QPushButton::clicked, this, &TFrm_EI_Cfg::Btn_WriteExIntClick);
}

void TFrm_EI_Cfg::FormCreate()
{
    // The pulse-input addresses start at 0, disabled, with grey captions; ShowRecord later writes
    // values into them but does not enable them.
    for (QSpinBox *address : {SpEdit_PrimAddrP1, SpEdit_PrimAddrP2}) {
        address->setValue(0);
        address->setEnabled(false);
    }
    for (QLabel *caption : {Lbl_PrimAddrP1, Lbl_PrimAddrP2})
        tk::SetFontColor(caption, tk::clGray);
    for (QCheckBox *box : {ChBox_dT, ChBox_trun, ChBox_tacc, ChBox_Flags, ChBox_Qlm, ChBox_Qly, ChBox_Q, ChBox_Qh, ChBox_V,
                           ChBox_Vh, ChBox_M, ChBox_Mh, ChBox_Tin, ChBox_Tout, ChBox_VP1, ChBox_VP2, ChBox_VP3, ChBox_VP4})
        box->setChecked(true);
    // The module transmits no flow of the pulse inputs.
    for (QCheckBox *box : {ChBox_VhP1, ChBox_VhP2, ChBox_VhP3, ChBox_VhP4}) {
        box->setChecked(false);
        box->setEnabled(false);
    }
    // The address and line settings start from the main window's M-Bus values; ShowLineSettings
    // leaves a box unchanged for a value outside its list.
    SpEdit_PrimAddr->setValue(Frm_HM_Log->MBusAddr);
    ShowLineSettings(CmBox_BaudRate, CmBox_Parity, CmBox_StopBits, Frm_HM_Log->MBusBR, Frm_HM_Log->MBusParity,
                     Frm_HM_Log->MBusStopBits);
}

bool InterfaceModuleProtocol(int own)
{
    // The status is cleared before the check, so it is empty on both outcomes.
    ShowExchangeStatus(QString());
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    // PVYR is accepted for any module; own is the module's own protocol, which is ProtocolMBus for
    // this window.
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR || protocol == own)
        return true;
    RefuseForInterface();
    return false;
}

void TFrm_EI_Cfg::Btn_ReadExIntClick()
{
    // The protocol is read again after the check because both accepted protocols arrive here and
    // each needs a different request.
    if (!InterfaceModuleProtocol(TFrm_IrDA_Cfg::ProtocolMBus))
        return;
    // PVYR sends one read request with the answer timeout; M-Bus selects the readout and then
    // requests class-2 user data.
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR)
        SendPvyrFrame({CmdReadExtInterface, {}, AnswerTimeout});
    else
        StartMBusStepList({StepSelectReadoutREI, StepReqUD2, StepEnd});
}

void TFrm_EI_Cfg::Btn_WriteExIntClick()
{
    // The password is asked only once the protocol is accepted, and a refused password sends
    // nothing.
    if (!InterfaceModuleProtocol(TFrm_IrDA_Cfg::ProtocolMBus) || !AskMeterPassword())
        return;
    // PVYR writes through the password chain that starts at the interface step with
    // FirstStepInterval; M-Bus opens one session, sets baud, primary address, parameter list and
    // menu, then closes it.
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR)
        StartPasswordChain(WriteStepExtInterface, FirstStepInterval);
    else
        StartMBusStepList({StepOpenSession, StepSetBaud, StepSetPrimaryAddress, StepSetParamList, StepSetMenu,
                           StepCloseSession, StepEnd});
}

void TFrm_EI_Cfg::DisplayEI_Msg()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // The answer spans the bytes from FrameStart up to RxCount; the length is clamped at 0, so a
    // count below the start gives an empty answer rather than a negative length.
    const ident::IdentAnswer answer(m->FrameBuf + m->FrameStart, std::max(0, m->RxCount - m->FrameStart));
    // A frame that does not decode leaves both windows as they were, but the read chain below is
    // still ended.
    if (const std::optional<pvyr::ExtInterfaceInput> record = pvyr::DecodeExtInterface(answer))
        ShowRecord(*record, m->DeviceFamily == FamilyUs);
    // Only a read chain is ended here; any other request kind is left unchanged.
    if (m->RequestKind == ReqReadChain)
        m->RequestKind = ReqIdle;   // the menu's read chain ends with this answer
}

void TFrm_EI_Cfg::ShowRecord(const pvyr::ExtInterfaceInput &in, bool fourInputs)
{
    // M-Bus fields go to this window and Modbus fields to Frm_ModBus_Cfg, so both windows must
    // exist when an answer arrives.
    TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    SpEdit_PrimAddr->setValue(in.mbus.address);
    b->SpEdit_Addr->setValue(in.modbus.address);
    CmBox_BaudRate->setCurrentIndex(in.mbus.baudIndex);
    b->CmBox_BaudRate->setCurrentIndex(in.modbus.baudIndex);
    // vp is indexed from 0, so vp[0] is input 1 and vp[1] is input 2.
    const std::pair<QCheckBox *, bool> values[] = {
        {ChBox_Qly, in.qly}, {ChBox_Qlm, in.qlm}, {ChBox_Flags, in.flags}, {ChBox_tacc, in.tacc},
        {ChBox_trun, in.trun}, {ChBox_dT, in.dT}, {ChBox_Tout, in.tout}, {ChBox_Tin, in.tin},
        {ChBox_Mh, in.mh}, {ChBox_M, in.m}, {ChBox_Vh, in.vh}, {ChBox_V, in.v},
        {ChBox_Qh, in.qh}, {ChBox_Q, in.q}, {ChBox_VhP2, false}, {ChBox_VP2, in.vp[1]},
        {ChBox_VhP1, false}, {ChBox_VP1, in.vp[0]}};
    for (const auto &[box, on] : values)
        box->setChecked(on);
    SpEdit_PrimAddrP1->setValue(in.addrP1);
    SpEdit_PrimAddrP2->setValue(in.addrP2);
    CmBox_Parity->setCurrentIndex(in.mbus.parityIndex);
    b->CmBox_Parity->setCurrentIndex(in.modbus.parityIndex);
    CmBox_StopBits->setCurrentIndex(in.mbus.stopBitsIndex);
    b->CmBox_StopBits->setCurrentIndex(in.modbus.stopBitsIndex);
    // For a meter without inputs 3 and 4, their boxes keep whatever FormCreate or an earlier
    // answer left.
    if (fourInputs) {
        for (const auto &[box, on] : {std::pair{ChBox_VhP4, false}, std::pair{ChBox_VP4, in.vp[3]},
                                      std::pair{ChBox_VhP3, false}, std::pair{ChBox_VP3, in.vp[2]}})
            box->setChecked(on);
    }
}
