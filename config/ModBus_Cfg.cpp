#include "ModBus_Cfg.h"

#include "Bind.h"
#include "EI_Config.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

TFrm_ModBus_Cfg *Frm_ModBus_Cfg = nullptr;

TFrm_ModBus_Cfg::TFrm_ModBus_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::LeftOnly);
    InitControls();

    tk::Bind(Btn_WriteExInt, &QPushButton::clicked, this, &TFrm_ModBus_Cfg::Btn_WriteExIntClick);
}

void TFrm_ModBus_Cfg::FormCreate()
{
    SpEdit_Addr->setValue(Frm_HM_Log->ModbusAddr);
    ShowLineSettings(CmBox_BaudRate, CmBox_Parity, CmBox_StopBits, Frm_HM_Log->ModbusBR, Frm_HM_Log->ModbusParity,
                     Frm_HM_Log->ModbusStopBits);
}

void TFrm_ModBus_Cfg::Btn_WriteExIntClick()
{
    // The Modbus register write comes with this window's own step.
    if (Frm_IrDA_Cfg->ProtocolIndex != TFrm_IrDA_Cfg::ProtocolPVYR)
        return;
    if (AskMeterPassword())
        StartPasswordChain(WriteStepExtInterface, FirstStepInterval);
}
