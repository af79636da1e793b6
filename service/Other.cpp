/*
 * Sets up the factory service window and holds the helpers its button handlers share. The
 * constructor binds each button to its handler through one table. FormCreate loads the two
 * reference resistances and the device type from the main log window. SendRequest builds a frame
 * in the main window's frame buffer and sends it. ReceivedAnswer reads the reply back from that
 * same buffer, so requests and answers share one buffer owned by Frm_HM_Log. ShowRefused is the
 * common error box for values a request builder rejects.
 */
#include "Other.h"

#include <iterator>

#include "Bind.h"
#include "Colors.h"
#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "RequestStart.h"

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
    const std::pair<QPushButton *, void (TFrm_Other::*)()> buttons[] = {
        {Btn_SerialWrite, &TFrm_Other::Btn_SerialWriteClick},
        {Btn_SDP, &TFrm_Other::Btn_SDPClick},
        {Btn_RPS, &TFrm_Other::Btn_RPSClick},
        {Btn_SIT, &TFrm_Other::Btn_SITClick},
        {Btn_RMV, &TFrm_Other::Btn_RMVClick},
        {Btn_RCF, &TFrm_Other::Btn_RCFClick},
        {Btn_KRead, &TFrm_Other::Btn_KReadClick},
        {Btn_KWrite, &TFrm_Other::Btn_KWriteClick},
        {Btn_SetCalibrMode, &TFrm_Other::Btn_SetCalibrModeClick},
        {Btn_WriteDiffThrs, &TFrm_Other::Btn_WriteDiffThrsClick},
        {Btn_WriteShiftT, &TFrm_Other::Btn_WriteShiftTClick},
        {Btn_RCalibr, &TFrm_Other::Btn_RCalibrClick},
        {Btn_RTC_Calibr_Write, &TFrm_Other::Btn_RTC_Calibr_WriteClick},
        {Btn_SendLow, &TFrm_Other::Btn_SendLowClick},
        {Btn_SendHigh, &TFrm_Other::Btn_SendHighClick},
        {Btn_CwDRead, &TFrm_Other::Btn_CwDReadClick},
        {Btn_CwDWrite, &TFrm_Other::Btn_CwDWriteClick},
        {Btn_USRead, &TFrm_Other::Btn_USReadClick},
        {Btn_USWrite, &TFrm_Other::Btn_USWriteClick},
        {Btn_EnergyTest, &TFrm_Other::Btn_EnergyTestClick},
        {Btn_FlowTest, &TFrm_Other::Btn_FlowTestClick},
    };
    // Each pair in the table binds one button's clicked signal to its handler.
    for (const auto &[button, handler] : buttons)
        tk::Bind(button, &QPushButton::clicked, this, handler);
}

void TFrm_Other::FormCreate()
{
    // Both calibration-point shapes go back to white; SendCalibrationPoint later turns the sent
    // point yellow.
    tk::SetColor(Shape_High, tk::clWhite);
    tk::SetColor(Shape_Low, tk::clWhite);
    SpEdit_RRealIn->setValue(Frm_HM_Log->RefRes1);
    SpEdit_RRealOut->setValue(Frm_HM_Log->RefRes2);
    CmBox_DevType->setCurrentIndex(0);
    // Meter type 0x0C selects item 1, and every other type keeps item 0.
    if (Frm_HM_Log->MeterType == 0x0C)
        CmBox_DevType->setCurrentIndex(1);
    SetClientWidth(850);
}

void TFrm_Other::Edit_SNChange()
{
    // The board number's last group is always the serial number, eight digits.
    const QString sn = Edit_SN->text();
    // For example, "1234" becomes "00001234" and "123456789" becomes "12345678"; a text of exactly
    // eight characters is copied unchanged.
    Edit_PCB_SN4->setText(sn.size() < 8 ? sn.rightJustified(8, QLatin1Char('0')) : sn.left(8));
}

void TFrm_Other::SpEdit_AddrChange()
{
    ShareAdapterAddr(SpEdit_Addr->value());
}

void TFrm_Other::SendRequest(const pvyr::Request &request)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    ShowExchangeStatus(QString());
    // The frame is built in place in the main window's buffer; TxLen records its length for the
    // send that follows.
    m->TxLen = int(pvyr::BuildFrame(m->FrameBuf, m->PvyrAddressByte(), request.cmd, request.data));
    // The answer is awaited for the request's own command code, within that request's time-out.
    SendSingleFrame(request.cmd, request.timeoutMs);
}

void TFrm_Other::ShowRefused(const QString &field)
{
    // The message names the field, for example "Serial is out of range".
    tk::MessageBox(field + QStringLiteral(" is out of range"), QStringLiteral("Error"), tk::MsgDlgType::Error,
                   tk::mbOK);
}

ident::IdentAnswer TFrm_Other::ReceivedAnswer()
{
    const TFrm_HM_Log *m = Frm_HM_Log;
    // The answer starts at FrameStart. If fewer bytes arrived than that offset, the length is
    // clamped to 0 instead of going negative; for example, RxCount 3 with FrameStart 5 gives an
    // empty answer.
    return ident::IdentAnswer(m->FrameBuf + m->FrameStart, std::max(0, m->RxCount - m->FrameStart));
}
