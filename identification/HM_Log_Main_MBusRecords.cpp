// The M-Bus variable-data records of the main window: each record, recognised by its data code,
// VIF and sub-unit, written to the control that shows it, wherever that window is.
#include "HM_Log_Main.h"

#include <algorithm>

#include "EI_Config.h"
#include "ExtInterface.h"
#include "HM_Config.h"
#include "MBusRecords.h"
#include "ValueFormat.h"

namespace {

// The firmware line's extensions are shown to the service editions only.
bool ServiceEdition(qint32 edition)
{
    return edition == EditionFactory || edition == EditionBrandService || edition == EditionMakerService;
}

// Two leading blanks before the fixed-point text, as every measured-value panel below shows it.
QString Blanked(double value, int digits) { return QStringLiteral("  ") + FloatToFixedStr(value, digits); }

void ShowModel(TFrm_HM_Log &m, qint64 type)
{
    // Only type codes 0x1000 to 0x13FF count as a meter; anything else shows "not found" and
    // enables nothing.
    if (type < 0x1000 || type > 0x13FF) {
        m.Lbl_DevType->setText(QStringLiteral("Теплосчетчик не обнаружен"));
        return;
    }
    m.Lbl_DevType->setText(QStringLiteral("Теплосчетчик: ?????"));
    m.DevTypeCode = qint32(type);
    // The mask keeps the high nibble of each byte. 0x1213 gives 0x1010 and the first model name,
    // and 0x1021 gives 0x1020 and the second; other codes keep the placeholder.
    if ((type & 0xF0F0) == 0x1010)
        m.Lbl_DevType->setText(QStringLiteral("Теплосчетчик: ZKP-T"));
    if ((type & 0xF0F0) == 0x1020)
        m.Lbl_DevType->setText(QStringLiteral("Теплосчетчик: \"Велтар\""));
    m.EnableDeviceControls();
}

void ShowFirmware(TFrm_HM_Log &m, const QString &d)
{
    m.FwVersion = HexByteToInt(d.mid(4, 2)) * 256 + HexByteToInt(d.mid(6, 2));
    m.Lbl_DevType1->setText(QStringLiteral("Версия ПО: ") + d.mid(0, 2) + '.' + d.mid(2, 2) + '.' + d.mid(4, 2) + '.'
                            + d.mid(6, 2));
}

void ShowParamList(qint64 bits)
{
    const TFrm_EI_Cfg *e = Frm_EI_Cfg;
    QCheckBox *const boxes[] = {e->ChBox_Q,    e->ChBox_Qh,    e->ChBox_V,     e->ChBox_Vh,   e->ChBox_M,
                                e->ChBox_Mh,   e->ChBox_Tin,   e->ChBox_Tout,  e->ChBox_dT,   e->ChBox_trun,
                                e->ChBox_tacc, e->ChBox_Flags, e->ChBox_Qlm,   e->ChBox_Qly,  nullptr,
                                nullptr,       e->ChBox_VP1,   e->ChBox_VhP1,  e->ChBox_VP2,  e->ChBox_VhP2};
    // Bit n checks or unchecks box n for bits 0 to 19, and bits 14 and 15 have no box. For
    // example, 0b101 checks Q and V and clears Qh.
    for (int bit = 0; bit < int(std::size(boxes)); ++bit)
        if (boxes[bit])
            boxes[bit]->setChecked(bits >> bit & 1);
}

// A record named by its plain-text VIF.
void ShowParameter(TFrm_HM_Log &m, const mbus::Record &r)
{
    // The first four names append to the firmware line, in the service editions only, so each
    // extends whatever that line holds when its record arrives. The other names fill the
    // configuration and interface windows.
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    const QString &d = r.digits;
    const qint64 number = HexStrToInt(d);
    const QString &name = r.name;
    QLabel *fw = m.Lbl_DevType1;
    const bool service = ServiceEdition(m.EditionCode);
    if (name == u"CmpCt") {
        if (service)
            fw->setText(fw->text() + '.' + d.mid(1, 3));
    } else if (name == u"LCD") {
        if (service)
            fw->setText(fw->text() + '.' + QChar(HexByteToInt(d.mid(0, 2))) + QChar(HexByteToInt(d.mid(2, 2)))
                        + QStringLiteral("  "));
    } else if (name == u"CmpDt") {
        if (service)
            fw->setText(fw->text() + d.mid(0, 2) + '.' + d.mid(2, 2) + '.' + d.mid(4, 4) + QStringLiteral("  "));
    } else if (name == u"CmpTm") {
        if (service)
            fw->setText(fw->text() + d.mid(0, 2) + ':' + d.mid(2, 2) + ':' + d.mid(4, 2) + QStringLiteral("  "));
    } else if (name == u"DN") {
        const QString type = Frm_ExtInt->Pnl_Type->text();
        // The maker line is rebuilt from the identity panels, with the kind word only when the
        // type panel reads exactly 04 or 0C.
        QString line = QStringLiteral("Код производителя: ") + Frm_ExtInt->Pnl_Man->text() + QStringLiteral("  Тип: ");
        if (type == u"04")
            line += QStringLiteral("\"обратный\"");
        if (type == u"0C")
            line += QStringLiteral("\"подающий\"");
        m.Lbl_DevType3->setText(line + QStringLiteral("  DN: ") + d);
    } else if (name == u"FMn") {
        // Flow limits are in thousandths, so a number of 1500 shows 1.5; each call passes one
        // limit.
        c->ShowLimits({.flowMin = double(number) / 1000.0});
    } else if (name == u"FMx") {
        c->ShowLimits({.flowMax = double(number) / 1000.0});
    } else if (name == u"TIMn") {
        c->ShowLimits({.tInMin = int(number)});
    } else if (name == u"TIMx") {
        c->ShowLimits({.tInMax = int(number)});
    } else if (name == u"TOMn") {
        c->ShowLimits({.tOutMin = int(number)});
    } else if (name == u"TOMx") {
        c->ShowLimits({.tOutMax = int(number)});
    } else if (name == u"RpDt") {
        c->CmBox_ReportData->setCurrentIndex(int(number));
    } else if (name == u"AvrT") {
        c->CmBox_AverageT->setCurrentIndex(int(number));
    } else if (name == u"MD") {
        c->PM_Set(int(r.value), r.subUnit);
    } else if (name == u"BR") {
        int item = 1;
        // 0xBA to 0xBD select items 0 to 3, so 0xBC selects item 2; any other value selects item
        // 1.
        if (r.value >= 0xBA && r.value <= 0xBD)
            item = int(r.value - 0xBA);
        Frm_EI_Cfg->CmBox_BaudRate->setCurrentIndex(item);
    } else if (name == u"PL") {
        ShowParamList(r.value);
    }
}

// 0x16 gives item 0, 0x06 item 1, and every other medium item 2.
int MediumItem(qint64 medium) { return medium == 0x16 ? 0 : medium == 0x06 ? 1 : 2; }

} // namespace

void TFrm_HM_Log::DisplayUnsw_MBus()
{
    // The frame's records have walked cleanly before the first call; anything else ends them.
    const mbus::Record r = mbus::ParseRecord({FrameBuf, std::size_t(std::max(RxCount, 0))}, FrameStart, RxCount);
    // A record that is neither data nor filler moves FrameStart to RxCount or beyond; the
    // FrameStart+1 term still advances it when it already sits at or past RxCount.
    if (r.kind != mbus::Record::Data && r.kind != mbus::Record::Filler) {
        FrameStart = std::max(RxCount, FrameStart + 1);
        return;
    }
    FrameStart = r.next;
    // A filler record only advances FrameStart.
    if (r.kind != mbus::Record::Data)
        return;

    TFrm_ExtInt *v = Frm_ExtInt;
    TFrm_HM_Cfg *c = Frm_HM_Cfg;
    TFrm_EI_Cfg *e = Frm_EI_Cfg;
    const int code = r.dataCode;
    const quint32 vif = r.vif;
    const int sub = r.subUnit;
    const double value = double(r.value);

    // Energy is in ten-thousandths, so 123456 shows 12.3456; the VIF picks the unit caption.
    if (code == 4 && (vif == 0xFB0C || vif == 0x0D || vif == 0x05)) {
        v->Pnl_Q->setText(Blanked(value / 10000.0, 4));
        v->Lbl_Q->setText(vif == 0xFB0C ? QStringLiteral("Q, Гкал")
                          : vif == 0x0D ? QStringLiteral("Q, ГДж")
                                        : QStringLiteral("Q, МВт*ч"));
    }
    // Volume and mass are in thousandths.
    if (code == 4 && vif == 0x13)
        v->Pnl_V->setText(Blanked(value / 1000.0, 3));
    if (code == 4 && vif == 0x1B)
        v->Pnl_M->setText(Blanked(value / 1000.0, 3));
    // Temperatures and their difference are in hundredths, so 6512 shows 65.12.
    if (code == 2 && vif == 0x59)
        v->Pnl_Thot->setText(Blanked(value / 100.0, 2));
    if (code == 2 && vif == 0x5D)
        v->Pnl_Tcool->setText(Blanked(value / 100.0, 2));
    if (code == 2 && vif == 0x61)
        v->Pnl_dT->setText(Blanked(value / 100.0, 2));
    if (code == 3 && vif == 0xFD17)
        v->DisplayErr(qint32(r.value));
    if (code == 2 && vif == 0xFD0C)
        ShowModel(*this, r.value);
    if (code == 12 && vif == 0xFD0E)
        ShowFirmware(*this, r.digits);
    if (code == 1 && vif == 0x7A) {
        // Sub-unit 0 is the meter's own address and also becomes MBusAnswerAddr. Sub-units 1 and 2
        // go to the two pulse-input addresses, and other sub-units are ignored.
        if (sub == 0) {
            e->SpEdit_PrimAddr->setValue(int(r.value));
            MBusAnswerAddr = qint32(r.value);
        } else if (sub == 1) {
            e->SpEdit_PrimAddrP1->setValue(int(r.value));
        } else if (sub == 2) {
            e->SpEdit_PrimAddrP2->setValue(int(r.value));
        }
    }
    if (vif == 0x7C)
        ShowParameter(*this, r);
    // The serial line takes the Pnl_Serial text as it stands, not this record's digits.
    if (vif == 0xFD0D)
        Lbl_DevType2->setText(QStringLiteral("Зав. номер: ") + v->Pnl_Serial->text());
    if (vif == 0x9228)
        c->PW_Set(int(r.value), sub);
    // Sub-units 1 and 2 feed the P1 and P2 controls of the configuration window; records with
    // other sub-units are skipped.
    if (code == 12 && vif == 0x78 && (sub == 1 || sub == 2))
        (sub == 1 ? c->Edit_SerialP1 : c->Edit_SerialP2)->setText(r.digits);
    if (code == 2 && vif == 0xFD0A && (sub == 1 || sub == 2))
        (sub == 1 ? c->Edit_ManP1 : c->Edit_ManP2)->setText(mbus::ManufacturerText(quint32(r.value)));
    if (code == 1 && vif == 0xFD09 && (sub == 1 || sub == 2))
        (sub == 1 ? c->CmBox_TypeP1 : c->CmBox_TypeP2)->setCurrentIndex(MediumItem(r.value));
    // Initial pulse readings are in thousandths and go both to the configuration spin box and to
    // the values window's pulse panel.
    if (code == 4 && vif == 0x14 && (sub == 1 || sub == 2)) {
        (sub == 1 ? c->SpEdit_InitP1 : c->SpEdit_InitP2)->setValue(value / 1000.0);
        (sub == 1 ? v->Pnl_Pulses1 : v->Pnl_Pulses2)->setText(FloatToFixedStrNaN(value / 1000.0, 3));
    }
}
