// The current-values window: what the connected meter measures now, and the identity of the
// device that answered. The decoders of the three protocols write its panels directly; it also
// holds the C field that every M-Bus sender of the program shares.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "ui_ExtInterface.h"

class TFrm_ExtInt : public tk::TForm, public Ui::TFrm_ExtInt {
    Q_OBJECT
public:
    explicit TFrm_ExtInt(QWidget *parent = nullptr);

    void FormCreate() override;

    void Btn_MBusRMVClick();
    void Btn_CalibrOffClick();
    void RdBtn_CurValueChange();
    void RdBtn_LastHourValueChange();
    void RdBtn_LastDayValueChange();
    void SpEdit_PrimAddrChange();

    // Builds the measured-values read of the chosen protocol into the main window's frame buffer
    // (M-Bus: with the next REQ_UD2 C field; Modbus: of the register block, which the answer is
    // walked from) and returns the answer code it expects; 0 on the modem's text lines.
    int BuildValuesRead(quint16 first, quint16 count);

    // Fills the five state panels from the meter's error word.
    void DisplayErr(qint32 Code);

    // C field of the next M-Bus telegram; only its low byte is sent.
    qint32 MBusCField = 0x5B;

    // The C field of the next REQ_UD2 (0x5B and 0x7B alternate) and of the next SND_UD (0x53
    // and 0x73): the meter tells a repeat from a new telegram by the changed bit.
    static qint32 NextReqUD2CField(qint32 c) { return c == 0x7B ? 0x5B : 0x7B; }
    static qint32 NextSndUDCField(qint32 c) { return c == 0x73 ? 0x53 : 0x73; }
};

extern TFrm_ExtInt *Frm_ExtInt;
