/*
 * Reads and writes the meter's Modbus interface-module settings, either in the proprietary
 * protocol or as Modbus registers, once InterfaceModuleProtocol has accepted the current protocol.
 * FormCreate fills the address and line from the main window's Modbus settings. Line returns them
 * as the window shows them, for a direct register write.
 */
#include "ModBus_Cfg.h"

#include "Bind.h"
#include "EI_Config.h"
#include "HM_Log_Main.h"
#include "HM_Log_Main_pVYR.h"
#include "IrDA_Cfg.h"
#include "ModbusAnswer.h"
#include "RequestStart.h"

TFrm_ModBus_Cfg *Frm_ModBus_Cfg = nullptr;

TFrm_ModBus_Cfg::TFrm_ModBus_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::LeftOnly);
    InitControls();

    tk::Bind(Btn_ReadExInt, &QPushButton::clicked, this, &TFrm_ModBus_Cfg::Btn_ReadExIntClick);
    tk::Bind(Btn_WriteExInt, &QPushButton::clicked, this, &TFrm_ModBus_Cfg::Btn_WriteExIntClick);
}

void TFrm_ModBus_Cfg::FormCreate()
{
    SpEdit_Addr->setValue(Frm_HM_Log->ModbusAddr);
    ShowLineSettings(CmBox_BaudRate, CmBox_Parity, CmBox_StopBits, Frm_HM_Log->ModbusBR, Frm_HM_Log->ModbusParity,
                     Frm_HM_Log->ModbusStopBits);
}

pvyr::ModuleLine TFrm_ModBus_Cfg::Line() const
{
    // The line settings are combo indices, not baud rates or parity values.
    return {SpEdit_Addr->value(), CmBox_BaudRate->currentIndex(), CmBox_Parity->currentIndex(),
            CmBox_StopBits->currentIndex()};
}

void TFrm_ModBus_Cfg::Btn_ReadExIntClick()
{
    if (!InterfaceModuleProtocol(TFrm_IrDA_Cfg::ProtocolModbus))
        return;
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR)
        SendPvyrFrame({CmdReadExtInterface, {}, AnswerTimeout});
    else
        SendModbusRegisters(mb::ReadRegisters(mb::MbInterfaceFirst, 3));
}

void TFrm_ModBus_Cfg::Btn_WriteExIntClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    // Newer means the US family, or the Mc family above firmware 0x799 (0x800 is newer, 0x799
    // older). Any other family is neither and only has the status cleared.
    const bool newer = m->DeviceFamily == FamilyUs || (m->DeviceFamily == FamilyMc && m->FwVersion > 0x799);
    const bool older = m->DeviceFamily == FamilyMc && !newer;
    if (!older && !newer) {
        ShowExchangeStatus(QString());
        return;
    }
    if (!InterfaceModuleProtocol(TFrm_IrDA_Cfg::ProtocolModbus))
        return;
    const bool pvyr = Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR;
    // Older meters need the password and a write chain paced by the Modbus send time-out,
    // whichever protocol is chosen.
    if (older) {
        if (AskMeterPassword())
            StartPasswordChain(WriteStepExtInterface, m->ModbusSendTO);
        return;
    }
    // Newer meters take the settings directly, without a session.
    if (pvyr)
        SendPvyrFrame(pvyr::WriteExtInterface(ExtInterfaceControls(), IdentifiedMeter(), pvyr::LineRule::ByModule));
    else
        SendModbusRegisters(mb::WriteInterfaceDirect(Line(), m->MeterAddr == BroadcastAddress));
}
