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

    // Fills the five state panels from the meter's error word.
    void DisplayErr(qint32 Code);

    // C field of the next M-Bus telegram; only its low byte is sent.
    qint32 MBusCField = 0x5B;
};

extern TFrm_ExtInt *Frm_ExtInt;
