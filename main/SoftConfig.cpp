/*
 * Fills the program-settings window from the main window's current settings and writes them back
 * as settings.cnf text. Combo boxes hold indices, so values are mapped both ways: baud rates
 * through SavedBaudRates and BaudIndexOf, parity as its own index, and stop bits as index plus
 * one. Out-of-range values fall back to those of a freshly built SettingsValues. The M-Bus and
 * Modbus groups share one mapping through BusLineControls. Step intervals and tries go to the main
 * window as soon as their spin edits change, before any save.
 */
#include "SoftConfig.h"

#include "Bind.h"
#include "HM_Log_Main.h"
#include "ProfileFile.h"

TFrm_SoftCfg *Frm_SoftCfg = nullptr;

namespace {

// A saved value that has no item of its own shows the default's item, so that saving never
// silently writes a value the user did not see.
void SelectItem(QComboBox *box, int index, int fallbackIndex)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : fallbackIndex);
}

int BaudOfIndex(int index, int fallbackRate)
{
    // An index with no entry in SavedBaudRates, such as -1 for an empty box, saves fallbackRate.
    return index >= 0 && index < int(std::size(SavedBaudRates)) ? SavedBaudRates[index] : fallbackRate;
}

int ParityOfIndex(int index, int fallbackParity)
{
    // Parity is saved as its item index 0 to 2, and any other index saves the default.
    return index >= 0 && index <= 2 ? index : fallbackParity;
}

// The six controls of one bus line's group.
struct BusLineControls {
    QSpinBox *addr;
    QComboBox *baud;
    QComboBox *parity;
    QComboBox *stopBits;
    QSpinBox *sendTO;
    QSpinBox *sendRpt;
};

BusLineControls MBusControls(const TFrm_SoftCfg &w)
{
    return {w.SpEdit_MBus_Addr, w.CmBox_MBus_BaudRate, w.CmBox_MBus_Parity, w.CmBox_MBus_StopBits,
            w.SpEdit_MBus_SendTO, w.SpEdit_MBus_SendRpt};
}

BusLineControls ModbusControls(const TFrm_SoftCfg &w)
{
    return {w.SpEdit_Modbus_Addr, w.CmBox_Modbus_BaudRate, w.CmBox_Modbus_Parity, w.CmBox_Modbus_StopBits,
            w.SpEdit_Modbus_SendTO, w.SpEdit_Modbus_SendRpt};
}

void ShowBusLine(const BusLineControls &c, const BusLineValues &v, const BusLineValues &defaults)
{
    c.addr->setValue(v.Addr);
    // The default rate's item, or -1, is the fallback when the saved rate has no item.
    c.baud->setCurrentIndex(BaudIndexOf(v.BR, BaudIndexOf(defaults.BR, -1)));
    SelectItem(c.parity, v.Parity, defaults.Parity);
    // Stop bits are saved as 1 or 2 and shown as items 0 and 1, so StopBits 2 selects item 1.
    SelectItem(c.stopBits, v.StopBits - 1, defaults.StopBits - 1);
    c.sendTO->setValue(v.SendTO);
    c.sendRpt->setValue(v.SendRpt);
}

BusLineValues BusLineOf(const BusLineControls &c, const BusLineValues &defaults)
{
    // Reads back with the same mappings as ShowBusLine, so stop-bits item 1 saves 2 and an unknown
    // baud item saves the default rate.
    return {c.addr->value(),
            BaudOfIndex(c.baud->currentIndex(), defaults.BR),
            ParityOfIndex(c.parity->currentIndex(), defaults.Parity),
            c.stopBits->currentIndex() + 1,
            c.sendTO->value(),
            c.sendRpt->value()};
}

} // namespace

TFrm_SoftCfg::TFrm_SoftCfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    // The window opens below the main window.
    SetPlacement(tk::TForm::Placement::BelowMain);
    tk::Bind(Btn_Save, &QPushButton::clicked, this, &TFrm_SoftCfg::Btn_SaveClick);
    // These four bind to valueChanged, so each change reaches the running exchange at once. The
    // other controls are only written to the file on save.
    tk::Bind(SpEdit_MBus_SendTO, &QSpinBox::valueChanged, this, &TFrm_SoftCfg::SpEdit_MBus_SendTOChange);
    tk::Bind(SpEdit_Modbus_SendTO, &QSpinBox::valueChanged, this,
             &TFrm_SoftCfg::SpEdit_Modbus_SendTOChange);
    tk::Bind(SpEdit_MBus_SendRpt, &QSpinBox::valueChanged, this,
             &TFrm_SoftCfg::SpEdit_MBus_SendRptChange);
    tk::Bind(SpEdit_Modbus_SendRpt, &QSpinBox::valueChanged, this,
             &TFrm_SoftCfg::SpEdit_Modbus_SendRptChange);
}

void TFrm_SoftCfg::FormCreate()
{
    const SettingsValues defaults;
    const SettingsValues v = Frm_HM_Log->Settings();
    // Meter type 0x0C shows item 1. Every other value shows item 0, which is saved as 0x04.
    CmBox_DevType->setCurrentIndex(v.MeterType == 0x0C ? 1 : 0);
    // Only a flag of exactly 1 ticks the box, and saving writes 1 or 0.
    ChBox_AutoSW->setChecked(v.RtcAswFlag == 1);
    SelectItem(CmBox_ReportData, v.RtcLogDate, defaults.RtcLogDate);
    ShowBusLine(MBusControls(*this), v.MBus, defaults.MBus);
    ShowBusLine(ModbusControls(*this), v.Modbus, defaults.Modbus);
}

void TFrm_SoftCfg::SpEdit_MBus_SendTOChange()
{
    Frm_HM_Log->MBusSendTO = SpEdit_MBus_SendTO->value();
}

void TFrm_SoftCfg::SpEdit_Modbus_SendTOChange()
{
    Frm_HM_Log->ModbusSendTO = SpEdit_Modbus_SendTO->value();
}

void TFrm_SoftCfg::SpEdit_MBus_SendRptChange()
{
    Frm_HM_Log->MBusSendRpt = SpEdit_MBus_SendRpt->value();
}

void TFrm_SoftCfg::SpEdit_Modbus_SendRptChange()
{
    Frm_HM_Log->ModbusSendRpt = SpEdit_Modbus_SendRpt->value();
}

void TFrm_SoftCfg::Btn_SaveClick()
{
    // The panel is emptied first, so it names the path only after SaveProfileFile succeeds. A
    // failed save leaves it empty.
    Frm_HM_Log->StatusBar->SetPanelText(0, QString());

    const SettingsValues defaults;
    SettingsValues values;
    values.MeterType = CmBox_DevType->currentIndex() == 0 ? 0x04 : 0x0C;
    values.RtcAswFlag = ChBox_AutoSW->isChecked() ? 1 : 0;
    values.RtcLogDate = CmBox_ReportData->currentIndex();
    values.MBus = BusLineOf(MBusControls(*this), defaults.MBus);
    values.Modbus = BusLineOf(ModbusControls(*this), defaults.Modbus);

    const QString &path = Frm_HM_Log->SettingsPath;
    if (Frm_HM_Log->SaveProfileFile(path, BuildSettingsText(values)))
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("Данные сохранены в файл ") + path);
}
