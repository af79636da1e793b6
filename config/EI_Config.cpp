#include "EI_Config.h"

#include "Bind.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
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
    SpEdit_PrimAddr->setValue(Frm_HM_Log->MBusAddr);
    ShowLineSettings(CmBox_BaudRate, CmBox_Parity, CmBox_StopBits, Frm_HM_Log->MBusBR, Frm_HM_Log->MBusParity,
                     Frm_HM_Log->MBusStopBits);
}

void TFrm_EI_Cfg::Btn_ReadExIntClick()
{
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList({StepSelectReadoutREI, StepReqUD2, StepEnd});
}

void TFrm_EI_Cfg::Btn_WriteExIntClick()
{
    if (!AskMeterPassword())
        return;
    const int protocol = Frm_IrDA_Cfg->ProtocolIndex;
    if (protocol == TFrm_IrDA_Cfg::ProtocolPVYR)
        StartPasswordChain(WriteStepExtInterface, FirstStepInterval);
    else if (protocol == TFrm_IrDA_Cfg::ProtocolMBus)
        StartMBusStepList({StepOpenSession, StepSetBaud, StepSetPrimaryAddress, StepSetParamList, StepSetMenu,
                           StepCloseSession, StepEnd});
}

void TFrm_EI_Cfg::DisplayEI_Msg()
{
    // The interface-module answer's decoding comes with this window's own step.
}
