#include "Other.h"

#include "Bind.h"
#include "Colors.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"

TFrm_Other *Frm_Other = nullptr;

TFrm_Other::TFrm_Other(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::BelowMain);
    tk::SetColor(Shape_Low, tk::clWhite);
    tk::SetColor(Shape_High, tk::clWhite);
    tk::Bind(Edit_SN, &QLineEdit::textChanged, this, &TFrm_Other::Edit_SNChange);
    tk::Bind(SpEdit_Addr, &QSpinBox::valueChanged, this, &TFrm_Other::SpEdit_AddrChange);
    tk::Bind(Btn_RCalibr, &QPushButton::clicked, this, &TFrm_Other::Btn_RCalibrClick);
    tk::Bind(Btn_SendLow, &QPushButton::clicked, this, &TFrm_Other::Btn_SendLowClick);
    tk::Bind(Btn_SendHigh, &QPushButton::clicked, this, &TFrm_Other::Btn_SendHighClick);
}

void TFrm_Other::FormCreate()
{
    if (Frm_HM_Log->MeterType == 0x0C)
        CmBox_DevType->setCurrentIndex(1);
}

void TFrm_Other::Edit_SNChange()
{
    // The board number's last group is always the serial number, eight digits.
    const QString sn = Edit_SN->text();
    Edit_PCB_SN4->setText(sn.size() < 8 ? sn.rightJustified(8, QLatin1Char('0')) : sn.left(8));
}

void TFrm_Other::SpEdit_AddrChange()
{
    ShareAdapterAddr(SpEdit_Addr->value());
}

// The calibration commands are built with the window's own exchange step.
void TFrm_Other::Btn_RCalibrClick() {}
void TFrm_Other::Btn_SendLowClick() {}
void TFrm_Other::Btn_SendHighClick() {}

// The answers' decoding comes with the window's own exchange step.
void TFrm_Other::DisplayMV() {}
void TFrm_Other::DisplayUS() {}
void TFrm_Other::DisplayCF() {}
void TFrm_Other::DisplayCwD() {}
void TFrm_Other::DisplayFC() {}
void TFrm_Other::DisplayFT() {}
void TFrm_Other::DisplayET() {}
