#include "SoftConfig.h"

#include "Bind.h"
#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "ProfileFile.h"

TFrm_SoftCfg *Frm_SoftCfg = nullptr;

namespace {

// Layout items, also shown when a saved value has no item of its own, so that saving never
// silently writes a value the user did not see.
constexpr int MBusBaudDefault = 1, MBusParityDefault = 1, MBusStopDefault = 0;
constexpr int ModbusBaudDefault = 3, ModbusParityDefault = 0, ModbusStopDefault = 1;
constexpr int ReportDayDefault = 1;

void SelectItem(QComboBox *box, int index, int fallbackIndex)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : fallbackIndex);
}

int BaudOfIndex(int index, int fallbackRate)
{
    return index >= 0 && index < int(std::size(SavedBaudRates)) ? SavedBaudRates[index] : fallbackRate;
}

int ParityOfIndex(int index, int fallbackParity)
{
    return index >= 0 && index <= 2 ? index : fallbackParity;
}

} // namespace

TFrm_SoftCfg::TFrm_SoftCfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    SetPlacement(tk::TForm::Placement::BelowMain);
    tk::Bind(Btn_Save, &QPushButton::clicked, this, &TFrm_SoftCfg::Btn_SaveClick);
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
    const TFrm_HM_Log *main = Frm_HM_Log;
    CmBox_DevType->setCurrentIndex(main->MeterType == 0x0C ? 1 : 0);
    ChBox_AutoSW->setChecked(main->RtcAswFlag == 1);
    SelectItem(CmBox_ReportData, main->RtcLogDate, ReportDayDefault);

    SpEdit_MBus_Addr->setValue(main->MBusAddr);
    CmBox_MBus_BaudRate->setCurrentIndex(BaudIndexOf(main->MBusBR, MBusBaudDefault));
    SelectItem(CmBox_MBus_Parity, main->MBusParity, MBusParityDefault);
    SelectItem(CmBox_MBus_StopBits, main->MBusStopBits - 1, MBusStopDefault);
    SpEdit_MBus_SendTO->setValue(main->MBusSendTO);
    SpEdit_MBus_SendRpt->setValue(main->MBusSendRpt);

    SpEdit_Modbus_Addr->setValue(main->ModbusAddr);
    CmBox_Modbus_BaudRate->setCurrentIndex(BaudIndexOf(main->ModbusBR, ModbusBaudDefault));
    SelectItem(CmBox_Modbus_Parity, main->ModbusParity, ModbusParityDefault);
    SelectItem(CmBox_Modbus_StopBits, main->ModbusStopBits - 1, ModbusStopDefault);
    SpEdit_Modbus_SendTO->setValue(main->ModbusSendTO);
    SpEdit_Modbus_SendRpt->setValue(main->ModbusSendRpt);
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
    Frm_HM_Log->StatusBar->SetPanelText(0, QString());

    SettingsValues values;
    values.MeterType = CmBox_DevType->currentIndex() == 0 ? 0x04 : 0x0C;
    values.RtcAswFlag = ChBox_AutoSW->isChecked() ? 1 : 0;
    values.RtcLogDate = CmBox_ReportData->currentIndex();
    values.MBusAddr = SpEdit_MBus_Addr->value();
    values.MBusBR = BaudOfIndex(CmBox_MBus_BaudRate->currentIndex(), 2400);
    values.MBusParity = ParityOfIndex(CmBox_MBus_Parity->currentIndex(), 1);
    values.MBusStopBits = CmBox_MBus_StopBits->currentIndex() + 1;
    values.MBusSendTO = SpEdit_MBus_SendTO->value();
    values.MBusSendRpt = SpEdit_MBus_SendRpt->value();
    values.ModbusAddr = SpEdit_Modbus_Addr->value();
    values.ModbusBR = BaudOfIndex(CmBox_Modbus_BaudRate->currentIndex(), 9600);
    values.ModbusParity = ParityOfIndex(CmBox_Modbus_Parity->currentIndex(), 0);
    values.ModbusStopBits = CmBox_Modbus_StopBits->currentIndex() + 1;
    values.ModbusSendTO = SpEdit_Modbus_SendTO->value();
    values.ModbusSendRpt = SpEdit_Modbus_SendRpt->value();

    const QByteArray text = BuildSettingsText(values);
    const QString &path = Frm_HM_Log->SettingsPath;
    if (WriteWholeFile(path, text) == text.size())
        Frm_HM_Log->StatusBar->SetPanelText(0, QStringLiteral("Данные сохранены в файл ") + path);
    else
        tk::MessageDlg(QStringLiteral("Файл не сохранен."), tk::MsgDlgType::Error, tk::mbCancel);
}
