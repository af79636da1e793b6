/*
 * Gives the bench's infrared adapter its own window. Each button builds one adapter command with
 * the bench request helpers and sends it to the address set in the interface settings window. The
 * three Display methods decode the adapter's answer from the received frame and fill the mode
 * controls and the pulse panels. A value the request builders refuse is reported through
 * Frm_Other's message box, and nothing is sent. DisplayMode and Btn_WriteClick are linked: a pulse
 * code with no matching list item is shown as typed text, and the write then refuses that text.
 */
#include "IrDA_Veltar.h"

#include "AdapterCommands.h"
#include "BenchRequests.h"
#include "Bind.h"
#include "Convert.h"
#include "Dialogs.h"
#include "Exchange.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "Other.h"
#include "ValueFormat.h"

TFrm_IR_Adapter *Frm_IR_Adapter = nullptr;

namespace {

// The adapter's commands go to the address of the interface settings, ticked or not.
quint8 AdapterAddress()
{
    // The value is narrowed to quint8, so only its low eight bits are sent; for example, 300 would
    // go out as 44.
    return quint8(Frm_IrDA_Cfg->SpEdit_Addr->value());
}

} // namespace

TFrm_IR_Adapter::TFrm_IR_Adapter(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(Placement::BelowMain);
    tk::Bind(SpEdit_Addr, &QSpinBox::valueChanged, this, &TFrm_IR_Adapter::SpEdit_AddrChange);
    tk::Bind(Btn_Read, &QPushButton::clicked, this, &TFrm_IR_Adapter::Btn_ReadClick);
    tk::Bind(Btn_Write, &QPushButton::clicked, this, &TFrm_IR_Adapter::Btn_WriteClick);
    tk::Bind(Btn_HMP_Read, &QPushButton::clicked, this, &TFrm_IR_Adapter::Btn_HMP_ReadClick);
    tk::Bind(Btn_EtP_Read, &QPushButton::clicked, this, &TFrm_IR_Adapter::Btn_EtP_ReadClick);
    tk::Bind(Btn_HMcnt_Clear, &QPushButton::clicked, this, &TFrm_IR_Adapter::Btn_HMcnt_ClearClick);
    tk::Bind(Btn_ETcnt_Clear, &QPushButton::clicked, this, &TFrm_IR_Adapter::Btn_ETcnt_ClearClick);
    tk::Bind(Btn_SN_Write, &QPushButton::clicked, this, &TFrm_IR_Adapter::Btn_SN_WriteClick);
}

void TFrm_IR_Adapter::SpEdit_AddrChange()
{
    // The commands in this window take their address from the interface settings window, so this
    // box reaches them only through ShareAdapterAddr.
    ShareAdapterAddr(SpEdit_Addr->value());
}

void TFrm_IR_Adapter::Btn_ReadClick()
{
    SendAdapterRead(AdapterAddress(), CmdAdapterReadMode);
}

void TFrm_IR_Adapter::Btn_WriteClick()
{
    // The status panel is emptied before validation, so a refused value also leaves it blank.
    ShowExchangeStatus(QString());
    // The item the shown text names: a value read that no item shows is not sent back as 17,02.
    const auto code = bench::PulseValueCode(CmBox_PulsesVal->findText(CmBox_PulsesVal->currentText()));
    // findText yields -1 when the shown text matches no item, as with the three-decimal text
    // DisplayMode writes for an unknown code; an empty code then stops the write.
    if (!code) {
        Frm_Other->ShowRefused(QStringLiteral("Pulses value"));
        return;
    }
    SendAdapterWrite(AdapterAddress(),
                     bench::AdapterWriteMode(ChBox_Mode->isChecked(), ChBox_PulsesMode->isChecked(), *code));
}

void TFrm_IR_Adapter::Btn_HMP_ReadClick()
{
    SendAdapterRead(AdapterAddress(), CmdAdapterReadMeterPulses);
}

void TFrm_IR_Adapter::Btn_EtP_ReadClick()
{
    SendAdapterRead(AdapterAddress(), CmdAdapterReadRefPulses);
}

void TFrm_IR_Adapter::Btn_HMcnt_ClearClick()
{
    // The clear command goes out on the read path, with a payload built from two flags: the first
    // flag is set for this button and the second for the ET button below.
    SendAdapterRead(AdapterAddress(), CmdAdapterClearCounters, bench::AdapterClearCounters(true, false).data);
}

void TFrm_IR_Adapter::Btn_ETcnt_ClearClick()
{
    SendAdapterRead(AdapterAddress(), CmdAdapterClearCounters, bench::AdapterClearCounters(false, true).data);
}

void TFrm_IR_Adapter::Btn_SN_WriteClick()
{
    // AdapterWriteSerial returns nothing for a number it cannot encode, and the serial field is
    // then refused without sending.
    const auto request = bench::AdapterWriteSerial(tk::StrToInt64(Edit_SN->text()));
    if (!request) {
        Frm_Other->ShowRefused(QStringLiteral("Serial"));
        return;
    }
    SendAdapterWrite(AdapterAddress(), *request);
}

void TFrm_IR_Adapter::DisplayMode()
{
    const auto mode = bench::DecodeAdapterMode(ReceivedAnswer());
    // A malformed or short answer leaves every mode control as it was.
    if (!mode)
        return;
    ChBox_Mode->setChecked(mode->commandMode);
    ChBox_PulsesMode->setChecked(mode->pulsesMode);
    const int item = bench::PulseValueItem(mode->pulseValueCode);
    CmBox_PulsesVal->setCurrentIndex(item);
    // Index -1 clears the selection, and the raw code is then shown divided by 1000; for example,
    // code 2500 shows "2.500".
    if (item < 0)
        CmBox_PulsesVal->setEditText(FloatToFixedStr(mode->pulseValueCode / 1000.0, 3));
}

void TFrm_IR_Adapter::DisplayEtPulses()
{
    const auto pulses = bench::DecodeRefPulses(ReceivedAnswer());
    if (!pulses)
        return;
    // meter1 fills the Et04 panel and meter2 fills the Et15 panel.
    Pnl_Et04_Pulses->setText(QString::number(pulses->meter1));
    Pnl_Et15_Pulses->setText(QString::number(pulses->meter2));
}

void TFrm_IR_Adapter::DisplayHMPulses()
{
    const auto pulses = bench::DecodeMeterPulses(ReceivedAnswer());
    if (!pulses)
        return;
    Pnl_HM_Pulses->setText(QString::number(pulses->count));
    // The microlitre count is divided by 1000000 with three decimals; for example, 2500000 shows
    // "2.500".
    Pnl_HM_Value->setText(FloatToFixedStr(pulses->volumeMicrolitres / 1000000.0, 3));
}
