// The identification request and the proprietary identification answer on the main window.
#include "HM_Log_Main.h"

#include <algorithm>
#include <array>

#include "Colors.h"
#include "Controls.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "IdentAnswer.h"
#include "IrDA_Cfg.h"
#include "Other.h"
#include "PvyrFrame.h"
#include "RequestStart.h"
#include "Sns_Config.h"
#include "ValueFormat.h"

namespace {

// The configuration window's labels that are grey until a meter is identified.
std::array<QLabel *, 15> DeviceParamLabels()
{
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    return {c->Lbl_Flow, c->Lbl_FlowMin, c->Lbl_FlowMax, c->Lbl_TIn, c->Lbl_TInMin, c->Lbl_TInMax,
            c->Lbl_TOut, c->Lbl_TOutMin, c->Lbl_TOutMax, c->Lbl_ReportData, c->Lbl_AverageT,
            c->Lbl_Pulses1Mode, c->Lbl_P1Value, c->Lbl_Pulses2Mode, c->Lbl_P2Value};
}

// The configuration window goes back to its defaults, greyed, while the meter is asked anew.
void ResetDeviceParams()
{
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    for (QLabel *label : DeviceParamLabels())
        tk::SetFontColor(label, tk::clGray);
    c->ResetParams();
    for (QComboBox *box : {c->CmBox_Pulses1Mode, c->CmBox_Pulses2Mode, c->CmBox_P1Value, c->CmBox_P2Value})
        box->setEnabled(false);
    c->Btn_ReadDevParam->setEnabled(false);
    c->Btn_WriteDevParam->setEnabled(false);
}

// Meters whose modification code names no interface module have nothing to configure there.
bool HasNoInterfaceModule(qint32 modCode) { return modCode == 0 || modCode == 4 || modCode == 8 || modCode == 12; }

} // namespace

// Starts the identification read. It resets and greys the configuration window, empties the
// identity lines and panels and shows a waiting text, then sends one request in the selected
// protocol. The menu item disabled here and the controls greyed by ResetDeviceParams come back
// through EnableDeviceControls once an answer is parsed.
void TFrm_HM_Log::Btn_ReadDevTypeClick()
{
    StatusBar->SetPanelText(0, QString());
    // Set before the protocol branch; on M-Bus StartMBusStepList replaces it with its own request
    // kind 9.
    RequestKind = ReqSingleFrame;
    ItemHMcfg->setEnabled(false);
    ResetDeviceParams();
    Lbl_DevType->setText(QStringLiteral("Ожидание ответа теплосчетчика ..."));
    for (QLabel *line : {Lbl_DevType1, Lbl_DevType2, Lbl_DevType3, Lbl_DevType4})
        line->clear();
    for (QLabel *panel : {Frm_ExtInt->Pnl_Serial, Frm_ExtInt->Pnl_Man, Frm_ExtInt->Pnl_Type, Frm_ExtInt->Pnl_Version})
        panel->clear();
    switch (Frm_IrDA_Cfg->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        // An identification frame with no payload; TxLen takes the length BuildFrame returns.
        TxLen = int(pvyr::BuildFrame(FrameBuf, PvyrAddressByte(), CmdReadIdentification, {}));
        SendSingleFrame(CmdReadIdentification, AnswerTimeout);
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        // Select the identification read-out, then ask for it; the step timer sends both.
        StartMBusStepList({StepSelectReadoutRHC, StepReqUD2, StepEnd});
        break;
    case TFrm_IrDA_Cfg::ProtocolModbus: {
        // Modbus read: meter address, function code, start register 0x0000 and a count of 0x0012,
        // that is 18 registers, matching MbRegCount below.
        const quint8 request[] = {quint8(MeterAddr), quint8(ModbusReadRegisters), 0x00, 0x00, 0x00, 0x12};
        std::copy(std::begin(request), std::end(request), FrameBuf);
        // The CRC of the six request bytes goes out low byte first, at indexes 6 and 7, making an
        // 8-byte frame.
        const quint16 crc = CalcModBusCRC(0, 5);
        FrameBuf[6] = quint8(crc);
        FrameBuf[7] = quint8(crc >> 8);
        TxLen = 8;
        MbRegAddr = 0;
        MbRegCount = 18;
        SendSingleFrame(ModbusReadRegisters, AnswerTimeout);
        break;
    }
    default:
        break;   // the text-line protocol has no identification: nothing is sent, nothing waits
    }
}

void TFrm_HM_Log::DisplayHC_Msg()
{
    // A negative span is clamped to 0, so a frame start past the received count gives a
    // zero-length answer.
    const ident::IdentAnswer answer(FrameBuf + FrameStart, std::max(0, RxCount - FrameStart));
    const ident::TypeClass type = ident::ClassifyType(answer);
    DeviceModel = type.model;
    DeviceFamily = type.family;
    // Only the two known families are parsed; any other classification shows that no meter was
    // found and leaves the controls greyed by the read.
    if (DeviceFamily == FamilyMc)
        McHM_TypeParsing();
    else if (DeviceFamily == FamilyUs)
        UsHM_TypeParsing();
    else
        Lbl_DevType->setText(QStringLiteral("Теплосчетчик не обнаружен"));
}

void TFrm_HM_Log::McHM_TypeParsing() { ParseIdentification(true); }

void TFrm_HM_Log::UsHM_TypeParsing() { ParseIdentification(false); }

void TFrm_HM_Log::ParseIdentification(bool mc)
{
    // The answer is wrapped again from the same buffer span. Every field below is optional, and a
    // missing one leaves its text or member as it was.
    const ident::IdentAnswer a(FrameBuf + FrameStart, std::max(0, RxCount - FrameStart));
    TFrm_Other *factory = Frm_Other;
    TFrm_ExtInt *values = Frm_ExtInt;

    // FwVersion and DevTypeCode keep their earlier values when the answer is too short to hold
    // them, and FwVersion decides the layout read further down.
    if (const auto fw = a.Word(8))
        FwVersion = *fw;
    if (const auto w = a.Word(4))
        DevTypeCode = *w;
    Lbl_DevType->setText(ident::FamilyText(quint16(DevTypeCode)));

    const bool extended = EditionCode == EditionFactory || EditionCode == EditionBrandService ||
                          EditionCode == EditionMakerService;
    const auto version = ident::VersionText(a, extended, DeviceModel);
    Lbl_DevType1->setText(QStringLiteral("Версия ПО: ") + version.value_or(QString()));

    QString serialLine = QStringLiteral("Зав. номер: ");
    // Mc firmware up to 0x503 carries the serial as a long at offset 12. Later Mc firmware and
    // every Us meter carry a BCD serial, which is also copied to the factory window as a decimal
    // number.
    if (mc && FwVersion <= 0x503) {
        if (const auto n = a.Long(12)) {
            serialLine += SN_Format(*n);
            values->Pnl_Serial->setText(SN_Format(*n));
        }
    } else if (const auto n = ident::BcdSerial(a)) {
        serialLine += SN_VeltarFormat(*n);
        values->Pnl_Serial->setText(SN_VeltarFormat(*n));
        factory->Edit_SN->setText(QString::number(*n));
    }

    QString makerLine = QStringLiteral("Код производителя: ");
    if (const auto letters = ident::ManufacturerLetters(a)) {
        makerLine += *letters;
        values->Pnl_Man->setText(*letters);
        factory->Edit_ManCode->setText(*letters);
    }
    makerLine += QStringLiteral("  Тип: ");
    if (const auto kind = a.Byte(18)) {
        // Byte 18: 0x04 and 0x0C name the two kinds and select factory items 0 and 1; any other
        // byte leaves nothing after the type caption.
        const QString word = *kind == 0x04 ? QStringLiteral("\"обратный\"")
                             : *kind == 0x0C ? QStringLiteral("\"подающий\"")
                                             : QString();
        if (!word.isEmpty()) {
            makerLine += word;
            values->Pnl_Type->setText(word + (*kind == 0x04 ? QStringLiteral(" (04h)") : QStringLiteral(" (0Ch)")));
            factory->CmBox_DevType->setCurrentIndex(*kind == 0x04 ? 0 : 1);
        }
    }
    if (const auto dn = a.Byte(19)) {
        makerLine += QStringLiteral("  DN: ") + ident::Hex2(*dn);
        // Byte 19 is shown in hex; 0x20 selects DN item 1, every other value item 0.
        factory->CmBox_DN->setCurrentIndex(*dn == 0x20 ? 1 : 0);
    }

    bool modCodeRead = false;
    // The board number is read for Us meters and for Mc firmware from 0x508. Its text is split 2,
    // 2, 4 and 8 characters over the four factory edits.
    if (!mc || FwVersion >= 0x508) {
        if (const auto board = ident::BoardNumberText(a)) {
            serialLine += QStringLiteral("   Номер ЭБ: ") + *board;
            factory->Edit_PCB_SN1->setText(board->mid(0, 2));
            factory->Edit_PCB_SN2->setText(board->mid(2, 2));
            factory->Edit_PCB_SN3->setText(board->mid(4, 4));
            factory->Edit_PCB_SN4->setText(board->mid(8, 8));
            ModCode = ident::ModCodeOf(*board);
            // ModCode keeps an older value when no board number was read, so this flag stops that
            // stale code from disabling the interface item below.
            modCodeRead = true;
        }
    }
    Lbl_DevType2->setText(serialLine);

    // Qn and the model texts need Mc firmware 0x79A or Us firmware 0x101 and later. Qn byte 37 is
    // in tenths, so 15 shows 1.5.
    if (FwVersion >= (mc ? 0x79A : 0x101)) {
        if (const auto qn = a.Byte(37))
            makerLine += QStringLiteral("  Qn: ") + FloatToFixedStrNaN(*qn / 10.0, 1) + QStringLiteral(" куб.м/ч");
        const ident::ModelTexts texts = mc ? ident::McModelTexts(quint16(DevTypeCode), ModCode)
                                           : ident::UsModelTexts(quint16(DevTypeCode), ModCode);
        // An empty model text leaves the family text set from DevTypeCode above.
        if (!texts.model.isEmpty())
            Lbl_DevType->setText(texts.model);
        if (!texts.iface.isEmpty())
            Lbl_DevType4->setText(texts.iface);
    }
    Lbl_DevType3->setText(makerLine);

    EnableDeviceControls();
    // Runs after EnableDeviceControls, which turns ItemIntCfg on, so this disabling is not undone.
    if (modCodeRead && HasNoInterfaceModule(ModCode))
        ItemIntCfg->setEnabled(false);
    // An identification that came as part of the read chain ends it.
    if (RequestKind == ReqReadChain)
        RequestKind = ReqIdle;
}

// Undoes ResetDeviceParams and the sensor window's FormCreate greying; the M-Bus type record also
// calls it, through ShowModel.
void TFrm_HM_Log::EnableDeviceControls()
{
    for (QMenu *menu : {ItemDevice, ItemInterface, ItemDebug, ItemPoverka})
        tk::SetMenuEnabled(menu, true);
    for (QAction *item : {ItemIntTrans, ItemIntCfg, ItemIntSearch, ItemSetParam, ItemHMcfg})
        item->setEnabled(true);

    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    for (QLabel *label : DeviceParamLabels())
        tk::SetFontColor(label, tk::clBlack);
    for (QWidget *w : std::initializer_list<QWidget *>{c->CmBox_ReportData, c->CmBox_AverageT, c->CmBox_Pulses1Mode,
                                                       c->CmBox_P1Value, c->CmBox_Pulses2Mode, c->CmBox_P2Value,
                                                       c->Btn_ReadDevParam, c->Btn_WriteDevParam})
        w->setEnabled(true);

    TFrm_SnsCfg *s = Frm_SnsCfg;
    for (QLabel *label : {s->Lbl_RTD, s->Lbl_RTD_Type, s->Lbl_R_RTD, s->Lbl_RwireH, s->Lbl_RwireC, s->Lbl_FlowRate,
                          s->Lbl_Pressure})
        tk::SetFontColor(label, tk::clBlack);
    s->CmBox_RTD_Type->setEnabled(true);
    // The same defaults the sensor window's FormCreate sets.
    s->CmBox_RTD_Type->setCurrentIndex(0);
    s->CmBox_R_RTD->setEnabled(true);
    s->CmBox_R_RTD->setCurrentIndex(1);
    s->Btn_ReadSnsConfig->setEnabled(true);
    s->Btn_WriteSnsConfig->setEnabled(true);
}
