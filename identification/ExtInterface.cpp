/*
 * Handlers of the current-values window. A values read clears the value panels and picks the
 * register block from the radio buttons. It then has BuildValuesRead put the protocol's frame into
 * the main window's FrameBuf and TxLen, and sends it, waiting for the answer code that call
 * returned. The calibration-off button writes an M-Bus long frame into the same buffer by hand.
 * Both toggle MBusCField first, and DisplayErr splits the meter's error word into the state
 * panels.
 */
#include "ExtInterface.h"

#include <algorithm>
#include <iterator>

#include "Bind.h"
#include "Exchange.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "Other.h"
#include "RequestStart.h"
#include "ValuesRequest.h"

TFrm_ExtInt *Frm_ExtInt = nullptr;

namespace {

const char *const CurValueCaption = " Текущие измеренные значения ";
const char *const LastHourCaption = " Измеренные значения на последний час ";
const char *const LastDayCaption = " Измеренные значения на последние сутки ";

// A value read may take the meter longer than other answers.
constexpr int ReadTimeout = 2000;

// Each byte as two hexadecimal digits and a blank, the last one included.
QString HexLine(const quint8 *bytes, int count)
{
    // For bytes 0x10 and 0x5B the line is "10 5B ".
    QString line;
    for (int i = 0; i < count; ++i)
        line += QStringLiteral("%1 ").arg(bytes[i], 2, 16, QChar(u'0')).toUpper();
    return line;
}

} // namespace

TFrm_ExtInt::TFrm_ExtInt(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    // Single border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    InitControls();
    tk::Bind(Btn_MBusRMV, &QPushButton::clicked, this, &TFrm_ExtInt::Btn_MBusRMVClick);
    tk::Bind(Btn_CalibrOff, &QPushButton::clicked, this, &TFrm_ExtInt::Btn_CalibrOffClick);
    tk::Bind(RdBtn_CurValue, &QRadioButton::toggled, this, &TFrm_ExtInt::RdBtn_CurValueChange);
    tk::Bind(RdBtn_LastHourValue, &QRadioButton::toggled, this, &TFrm_ExtInt::RdBtn_LastHourValueChange);
    tk::Bind(RdBtn_LastDayValue, &QRadioButton::toggled, this, &TFrm_ExtInt::RdBtn_LastDayValueChange);
    tk::Bind(SpEdit_PrimAddr, &QSpinBox::valueChanged, this, &TFrm_ExtInt::SpEdit_PrimAddrChange);
}

void TFrm_ExtInt::FormCreate()
{
    // From 0x5B the first values read switches to 0x7B.
    MBusCField = 0x5B;
    Btn_CalibrOff->setVisible(false);
    Lbl_PrimAddr->setVisible(false);
    SpEdit_PrimAddr->setVisible(false);
    // Selecting the current values first: an auto-exclusive button refuses to be unchecked
    // while it is the checked one.
    RdBtn_CurValue->setChecked(true);
    RdBtn_LastHourValue->setChecked(false);
    RdBtn_LastDayValue->setChecked(false);
    RdBtn_LastHourValue->setEnabled(false);
    RdBtn_LastDayValue->setEnabled(false);
    GrBox_MeasValue->setTitle(CurValueCaption);
}

void TFrm_ExtInt::Btn_MBusRMVClick()
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->StatusBar->SetPanelText(0, QString());
    for (QLabel *panel : {Pnl_Q, Pnl_V, Pnl_M, Pnl_Thot, Pnl_Tcool, Pnl_dT, Pnl_Ver, Pnl_ThotEr,
                          Pnl_TcoolEr, Pnl_dTEr, Pnl_Magnet, Pnl_Pulses1, Pnl_Pulses2, Pnl_Pulses3,
                          Pnl_Pulses4, Pnl_Time})
        panel->clear();
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus) {
        for (QLabel *panel : {Pnl_Serial, Pnl_Man, Pnl_Type, Pnl_Version})
            panel->clear();
    }
    Frm_Other->TechPolling = 0;
    // Current values start at register 0x1000 and take 22 registers; the last-hour and last-day
    // blocks start at 0x1100 and 0x1200 and take 20.
    const quint16 first = RdBtn_LastDayValue->isChecked() ? 0x1200 : RdBtn_LastHourValue->isChecked() ? 0x1100 : 0x1000;
    const int expected = BuildValuesRead(first, first == 0x1000 ? 22 : 20);
    if (!expected)
        return;   // text lines carry no value read; the last frame must not go out again
    // On M-Bus the outgoing frame, TxLen bytes of FrameBuf, goes into the exchange log as hex
    // before it is sent.
    if (Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolMBus)
        m->AddExchangeLogLine(HexLine(m->FrameBuf, m->TxLen));
    SendSingleFrame(expected, ReadTimeout);
}

int TFrm_ExtInt::BuildValuesRead(quint16 first, quint16 count)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    values::Line line = values::Line::Pvyr;
    // Any other protocol, the text lines included, returns 0 without touching the buffer or the C
    // field.
    switch (Frm_IrDA_Cfg->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        line = values::Line::MBus;
        // Toggled before building, so the frame carries the new value: 0x5B becomes 0x7B and back.
        MBusCField = NextReqUD2CField(MBusCField);
        break;
    case TFrm_IrDA_Cfg::ProtocolModbus:
        line = values::Line::Modbus;
        m->MbRegAddr = first;
        m->MbRegCount = count;
        break;
    default:
        return 0;
    }
    const values::Request request = values::MeasuredValuesRequest(
        line, {.pvyrAddress = m->PvyrAddressByte(), .meterAddress = quint8(m->MeterAddr),
               .mbusC = quint8(MBusCField), .first = first, .count = count});
    m->PutFrame(request.frame);
    return request.expectedCmd;
}

void TFrm_ExtInt::Btn_CalibrOffClick()
{
    // The magnet, pulse and time panels keep their texts.
    TFrm_HM_Log *m = Frm_HM_Log;
    m->StatusBar->SetPanelText(0, QString());
    for (QLabel *panel : {Pnl_Q, Pnl_V, Pnl_M, Pnl_Thot, Pnl_Tcool, Pnl_dT, Pnl_Serial, Pnl_Man,
                          Pnl_Type, Pnl_Version, Pnl_Ver, Pnl_ThotEr, Pnl_TcoolEr, Pnl_dTEr})
        panel->clear();
    Frm_Other->TechPolling = 0;
    // An M-Bus long frame whatever the protocol: switch calibration off at this window's address.
    MBusCField = NextSndUDCField(MBusCField);
    const quint8 c = quint8(MBusCField), a = quint8(SpEdit_PrimAddr->value());
    // Long frame: start byte, the length 6 twice, start byte again, then C, address, CI 0x51,
    // three data bytes, a checksum placeholder at index 10 and the stop byte 0x16.
    const quint8 frame[] = {0x68, 0x06, 0x06, 0x68, c, a, 0x51, 0x00, 0xFD, 0x15, 0x00, 0x16};
    std::copy(std::begin(frame), std::end(frame), m->FrameBuf);
    quint8 sum = 0;
    // The checksum is the byte sum of C through the last data byte. With C 0x73 and address 1:
    // 0x73+0x01+0x51+0x00+0xFD+0x15 = 0x1D7, stored as 0xD7.
    for (int i = 4; i <= 9; ++i)
        sum = quint8(sum + m->FrameBuf[i]);
    m->FrameBuf[10] = sum;
    m->TxLen = 12;
    // The C field sent is also passed as the answer code to wait for.
    SendSingleFrame(c, ReadTimeout);
}

void TFrm_ExtInt::RdBtn_CurValueChange()
{
    // toggled fires for the button leaving and for the one entering; only the checked one sets the
    // caption, so the order of the two signals does not matter.
    if (RdBtn_CurValue->isChecked())
        GrBox_MeasValue->setTitle(CurValueCaption);
}

void TFrm_ExtInt::RdBtn_LastHourValueChange()
{
    if (RdBtn_LastHourValue->isChecked())
        GrBox_MeasValue->setTitle(LastHourCaption);
}

void TFrm_ExtInt::RdBtn_LastDayValueChange()
{
    if (RdBtn_LastDayValue->isChecked())
        GrBox_MeasValue->setTitle(LastDayCaption);
}

void TFrm_ExtInt::SpEdit_PrimAddrChange()
{
    // The other two spin edits copy back; an equal value raises no further change.
    const int addr = SpEdit_PrimAddr->value();
    Frm_HM_Log->SpEdit_PrimAddr->setValue(addr);
    Frm_IrDA_Cfg->SpEdit_PrimAddr->setValue(addr);
    // MeterAddr is the address BuildValuesRead puts into the next request.
    Frm_HM_Log->MeterAddr = addr;
}

// The word is magnet*65536 + flow*4096 + hot*256 + cold*16 + dT, so 0x12345 gives magnet 1, flow
// 2, hot 3, cold 4 and dT 5.
void TFrm_ExtInt::DisplayErr(qint32 Code)
{
    // Truncating division, so a negative word gives non-positive parts and the "none" texts.
    const qint32 magnet = Code / 65536;
    qint32 rest = Code % 65536;
    const qint32 flow = rest / 4096;
    rest %= 4096;
    const qint32 thot = rest / 256;
    rest %= 256;
    const qint32 tcool = rest / 16;
    const qint32 dt = rest % 16;

    // Parts index their list from 1; 0 or a part past the end gives the fallback text. For
    // example, 0x12345 shows Есть, Max, U Op, U Op and < -5.
    auto pick = [](qint32 part, std::initializer_list<const char *> texts, const char *other) {
        if (part >= 1 && part <= qint32(texts.size()))
            return QString::fromUtf8(texts.begin()[part - 1]);
        return QString::fromUtf8(other);
    };
    Pnl_Magnet->setText(pick(magnet, {"Есть", "Было", "Есть"}, "Нет"));
    Pnl_Ver->setText(pick(flow, {"Min", "Max", "Rev", "Stop", "U Op"}, "No"));
    Pnl_ThotEr->setText(pick(thot, {"Min", "Max", "U Op", "U Op", "U Sh"}, "No"));
    Pnl_TcoolEr->setText(pick(tcool, {"Min", "Max", "U Op", "U Op", "U Sh"}, "No"));
    Pnl_dTEr->setText(pick(dt, {"< 0", "< 3", "> 145", "T Er", "< -5", "< 0,5"}, "No"));
}
