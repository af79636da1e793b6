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
    if (const int item = BaudRateItem(Frm_HM_Log->ModbusBR); item >= 0)
        CmBox_BaudRate->setCurrentIndex(item);
    if (const int item = ParityItem(Frm_HM_Log->ModbusParity); item >= 0)
        CmBox_Parity->setCurrentIndex(item);
    if (Frm_HM_Log->ModbusStopBits == 1 || Frm_HM_Log->ModbusStopBits == 2)
        CmBox_StopBits->setCurrentIndex(Frm_HM_Log->ModbusStopBits - 1);
}

void TFrm_ModBus_Cfg::Btn_WriteExIntClick()
{
    // The Modbus register write comes with this window's own step.
    if (Frm_IrDA_Cfg->ProtocolIndex != TFrm_IrDA_Cfg::ProtocolPVYR)
        return;
    if (AskMeterPassword())
        StartPasswordChain(3, 200);
}
