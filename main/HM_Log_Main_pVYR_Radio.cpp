// The protected writes of the radio modules, read from the NB-Fi and LoRaWAN windows.
#include "HM_Log_Main.h"
#include "HM_Log_Main_pVYR.h"

#include "LoRaWAN_Config.h"
#include "NBFi_Config.h"

namespace {

// Aggregate initialisation is positional, so the eleven ticks and the user packet interval must
// stay in the field order of pvyr::NBFiDataProtocolInput; swapping two lines here would silently
// send one flag in another's place.
pvyr::NBFiDataProtocolInput NBFiDataProtocolControls()
{
    const TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    return {n->ChBox_W5->isChecked(),   n->ChBox_Daily->isChecked(), n->ChBox_Weekly->isChecked(),
            n->ChBox_Month->isChecked(), n->ChBox_W7->isChecked(),    n->ChBox_Q->isChecked(),
            n->ChBox_V->isChecked(),     n->ChBox_M->isChecked(),     n->ChBox_Tout->isChecked(),
            n->ChBox_Tin->isChecked(),   n->ChBox_Flags->isChecked(), n->SpEdit_NBFi_UsrPktInt->value()};
}

pvyr::NBFiRadioInput NBFiRadioControls()
{
    const TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    // The channels, band and powers go out as combo item indexes and spin values, not as
    // frequencies; a combo with no current item gives -1.
    return {n->CmBox_UL_Ch->currentIndex(), n->CmBox_DL_Ch->currentIndex(), n->CmBox_Band->currentIndex(),
            n->SpEdit_Tx_Pwr->value(), n->SpEdit_RF_Pwr->value()};
}

pvyr::NBFiStackInput NBFiStackControls()
{
    const TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    return {n->CmBox_NBFi_Mode->currentIndex(), n->CmBox_NBFi_HdSh->currentIndex(),
            n->CmBox_NBFi_MAC->currentIndex(),  n->SpEdit_NBFi_RetNum->value(),
            n->SpEdit_NBFi_PldLen->value(),     n->SpEdit_NBFi_HrbtNum->value(),
            n->SpEdit_NBFi_HrbtInt->value(),    n->SpEdit_NBFi_InfoInt->value()};
}

pvyr::NBFiIdsInput NBFiIdsControls()
{
    const TFrm_NBFi_Cfg *n = Frm_NBFi_Cfg;
    // The texts go out as they stand in the edits. The modem identifier is the combo's current
    // text, so a typed value counts as well as a listed one.
    return {n->Edit_BrdID->text(), n->CmBox_MdmID->currentText(), n->Edit_Key->text()};
}

pvyr::LoRaWANIdsInput LoRaWANIdsControls()
{
    const TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    return {l->CmBox_DevEUI->currentText(), l->Edit_AppEUI->text(), l->Edit_Key->text(), l->Edit_DevAddr->text()};
}

pvyr::LoRaWANParamsInput LoRaWANParamsControls()
{
    const TFrm_LoRaWAN_Cfg *l = Frm_LoRaWAN_Cfg;
    // The factory flag is taken from the main window's edition code rather than from any LoRaWAN
    // control, so the same window builds different records in the factory edition.
    return {l->CmBox_Mode->currentIndex(),
            l->CmBox_TxPwr->currentIndex(),
            l->CmBox_DR->currentIndex(),
            l->CmBox_Confm->currentIndex(),
            l->SpEdit_JoinReq->value(),
            l->SpEdit_SendReq->value(),
            l->CmBox_SendPer->currentIndex(),
            Frm_HM_Log->EditionCode == EditionFactory,
            l->CmBox_SrvMsg->currentIndex(),
            l->CmBox_TchnMsg->currentIndex(),
            l->CmBox_PcktFrm->currentIndex()};
}

} // namespace

// Takes no build mode: unlike the pulse-device write, no radio write puts text back into its
// window. A trial build during session opening and the real build that follows therefore both read
// the controls and leave them unchanged.
std::optional<pvyr::Request> RadioModuleWrite(qint32 step)
{
    switch (step) {
    case WriteStepNBFiDataProtocol: return pvyr::WriteNBFiDataProtocol(NBFiDataProtocolControls());
    case WriteStepNBFiRadio: return pvyr::WriteNBFiRadio(NBFiRadioControls());
    case WriteStepNBFiStack: return pvyr::WriteNBFiStack(NBFiStackControls());
    case WriteStepNBFiIds: return pvyr::WriteNBFiIds(NBFiIdsControls());
    case WriteStepLoRaWANIds: return pvyr::WriteLoRaWANIds(LoRaWANIdsControls());
    case WriteStepLoRaWANParams: return pvyr::WriteLoRaWANParams(LoRaWANParamsControls());
    default: return std::nullopt;
    }
}
