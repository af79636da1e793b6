// The interface-settings dialog: serial port and line, protocol, address mode and the
// test bench's infrared adapter. It owns the protocol choice that every request reads.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "ui_IrDA_Cfg.h"

class TFrm_IrDA_Cfg : public tk::TForm, public Ui::TFrm_IrDA_Cfg {
    Q_OBJECT
public:
    explicit TFrm_IrDA_Cfg(QWidget *parent = nullptr);
    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;

    enum : qint32 { ProtocolPVYR = 0, ProtocolMBus = 1, ProtocolModbus = 2, ProtocolTextLines = 3 };

    // Wire protocol of every request (ProtocolPVYR ... ProtocolTextLines).
    qint32 ProtocolIndex = ProtocolPVYR;
    // 1 after the user closed the port with its button: closing the dialog leaves it closed.
    quint8 PortClosedByUser = 0;

    // Address byte of proprietary frames: the adapter's address while the adapter box is ticked.
    quint8 AddressByte() const;

    // Applies the dialog's port and line to the main serial component and opens it.
    void ApplyLine();
    // Status panel 1: the port's name while it is connected, else "COM ???".
    void ShowPortState();

    void CmBox_PortChange();
    void CmBox_PortTyped();
    void CmBox_BaudRateChange();
    void CmBox_DataBitsChange();
    void CmBox_ParityChange();
    void CmBox_StopBitsChange();
    void Btn_PortRefreshClick();
    void Btn_PortCloseClick();
    void Btn_OkClick();
    void ChBox_IrDAChange();
    void RdBtn_pVYRClick();
    void RdBtn_MBusClick();
    void RdBtn_ModBusClick();
    void RdBtn_PrimaryAddrClick();
    void RdBtn_TestAddrClick();
    void RdBtn_BroadcastAddrClick();
    void SpEdit_PrimAddrChange();
    void SpEdit_AddrChange();

    // Adapter commands and their answers; they come with the adapter's own step.
    void Btn_ReadClick();
    void Btn_BR_ReadClick();
    void Btn_SetClick();
    void Btn_AddrReadClick();
    void Btn_AddrSetClick();
    void DisplayHC();
    void DisplayIM();
    void DisplayNA();

private:
    void SetLine(int baudIndex, int parityIndex, int stopBitsIndex);
    void SetDevAddrGroup(bool enabled);
    void SetMeterAddrByMode();
    void SetAddrModesEnabled(bool enabled);
    void SetMeterAddrSpinsEnabled(bool enabled);
    void SetAdapterAddrSpinsEnabled(bool enabled);
};

extern TFrm_IrDA_Cfg *Frm_IrDA_Cfg;

// The infrared adapter's address is one value with a spin edit in four windows (this dialog,
// the main, factory and adapter windows): a change in any of them goes to all.
void ShareAdapterAddr(int addr);
