#include "EI_Config.h"

#include "Bind.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

TFrm_EI_Cfg *Frm_EI_Cfg = nullptr;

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

TFrm_EI_Cfg::TFrm_EI_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();

    tk::Bind(Btn_ReadExInt, &QPushButton::clicked, this, &TFrm_EI_Cfg::Btn_ReadExIntClick);
    tk::Bind(Btn_WriteExInt, &QPushButton::clicked, this, &TFrm_EI_Cfg::Btn_WriteExIntClick);
}

// A setting outside the lists keeps the layout's selection rather than leaving none.
void TFrm_EI_Cfg::FormCreate()
{
    SpEdit_PrimAddr->setValue(Frm_HM_Log->MBusAddr);
    if (const int item = BaudRateItem(Frm_HM_Log->MBusBR); item >= 0)
        CmBox_BaudRate->setCurrentIndex(item);
    if (const int item = ParityItem(Frm_HM_Log->MBusParity); item >= 0)
        CmBox_Parity->setCurrentIndex(item);
    if (Frm_HM_Log->MBusStopBits == 1 || Frm_HM_Log->MBusStopBits == 2)
        CmBox_StopBits->setCurrentIndex(Frm_HM_Log->MBusStopBits - 1);
}

void TFrm_EI_Cfg::Btn_ReadExIntClick()
{
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList({27, 29, 9});
}

void TFrm_EI_Cfg::Btn_WriteExIntClick()
{
    if (!AskMeterPassword())
        return;
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR)
        StartPasswordChain(3, 200);
    else if (protocol == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList({0, 3, 4, 7, 6, 1, 9});
}

void TFrm_EI_Cfg::DisplayEI_Msg()
{
    // The interface-module answer's decoding comes with this window's own step.
}
