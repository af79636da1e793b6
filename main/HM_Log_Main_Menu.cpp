// The main menu and the main window's buttons that open the other windows: each handler
// adapts its window to the identified meter, the protocol and the edition, and in the
// proprietary protocol starts the read chain that fills the window while it is open.
#include "HM_Log_Main.h"

#include <QMenu>
#include <algorithm>
#include <initializer_list>

#include "About.h"
#include "AlarmLog.h"
#include "BroadcastSet.h"
#include "CalendarLog.h"
#include "Colors.h"
#include "Controls.h"
#include "DevSearch.h"
#include "EI_Config.h"
#include "ExtInterface.h"
#include "FlowTest.h"
#include "FlowVerific.h"
#include "HM_Config.h"
#include "Help.h"
#include "InterfSelect.h"
#include "IrDA_Cfg.h"
#include "IrDA_Veltar.h"
#include "LoRaWAN_Config.h"
#include "LocalSet.h"
#include "ModBus_Cfg.h"
#include "NBFi_Config.h"
#include "Other.h"
#include "PswChange.h"
#include "PulsesCheck.h"
#include "RFPktLog.h"
#include "RTC.h"
#include "RequestStart.h"
#include "Remote.h"
#include "Scale.h"
#include "SoftConfig.h"
#include "Sns_Config.h"
#include "TechWin.h"
#include "TempVerific.h"
#include "eFuse.h"

namespace {

using Widgets = std::initializer_list<QWidget *>;

// Applies one visibility to every widget in the list. An empty list changes nothing.
void SetVisible(Widgets widgets, bool visible)
{
    for (QWidget *w : widgets)
        w->setVisible(visible);
}

void SetEnabled(Widgets widgets, bool enabled)
{
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

void SetFontColor(Widgets widgets, std::uint32_t color)
{
    for (QWidget *w : widgets)
        tk::SetFontColor(w, color);
}

// Reads the protocol choice from the interface-settings window on every call, so a change made
// there affects the next menu click.
bool IsProprietary()
{
    return Frm_IrDA_Cfg->ProtocolIndex == TFrm_IrDA_Cfg::ProtocolPVYR;
}

// A window opened in the proprietary protocol reads itself from the meter: the first read of
// its chain goes out shortly after the window is up.
void StartWindowReadChain(qint32 selector)
{
    // In any other protocol no read starts, and the window opens with the values its fields
    // already held.
    if (IsProprietary())
        StartReadChain(selector);
}

// Widths are given unscaled and pass through tk::Scaled, like the other fixed sizes set in this
// file.
void SetGridWidths(Widgets grids, int width)
{
    for (QWidget *grid : grids)
        grid->setFixedWidth(tk::Scaled(width));
}

// A code of 0, or any code above 100, counts as undetermined. For example, 101 makes the user
// choose a module; 100 does not.
bool IsModuleUndetermined(int modCode)
{
    return modCode == 0 || modCode > 100;
}

} // namespace

// Adapts the address group to the protocol. Only under M-Bus is MeterAddr set, from the checked
// address choice. If no choice is checked, MeterAddr keeps its earlier value.
void TFrm_HM_Log::ItemIrDAClick()
{
    TFrm_IrDA_Cfg *cfg = Frm_IrDA_Cfg;
    switch (cfg->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        cfg->GrBox_DevAddr->setEnabled(false);
        tk::SetFontColor(cfg->GrBox_DevAddr, tk::clGray);
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        cfg->GrBox_DevAddr->setEnabled(true);
        tk::SetFontColor(cfg->GrBox_DevAddr, tk::clBlack);
        // The primary-address box is disabled first and re-enabled only under the primary choice.
        // Picking the test or broadcast choice therefore leaves it disabled.
        cfg->SpEdit_PrimAddr->setEnabled(false);
        if (cfg->RdBtn_PrimaryAddr->isChecked()) {
            cfg->SpEdit_PrimAddr->setEnabled(true);
            MeterAddr = cfg->SpEdit_PrimAddr->value();
        } else if (cfg->RdBtn_TestAddr->isChecked()) {
            // The test-address choice sends to 254 and the broadcast choice to 255; SendMsg_MBus
            // reads this value from MeterAddr.
            MeterAddr = 254;
        } else if (cfg->RdBtn_BroadcastAddr->isChecked()) {
            MeterAddr = 255;
        }
        break;
    case TFrm_IrDA_Cfg::ProtocolModbus:
        cfg->GrBox_DevAddr->setEnabled(true);
        tk::SetFontColor(cfg->GrBox_DevAddr, tk::clBlack);
        break;
    default:
        break;
    }
    cfg->ShowModal();
}

void TFrm_HM_Log::ItemSoftCfgClick()
{
    Frm_SoftCfg->ShowModal();
}

void TFrm_HM_Log::ItemQuitClick()
{
    close();
}

// The energy-unit row is hidden first on every opening. Only the firmware checks further down show
// it again.
void TFrm_HM_Log::ItemHMcfgClick()
{
    TFrm_HM_Cfg *cfg = Frm_HM_Cfg;
    SetVisible({cfg->Lbl_EnergyDim, cfg->CmBox_EnergyDim}, false);

    const Widgets outletLabels{cfg->Lbl_Flow, cfg->Lbl_FlowMin, cfg->Lbl_FlowMax,
                               cfg->Lbl_TOut, cfg->Lbl_TOutMin, cfg->Lbl_TOutMax};
    const Widgets outletControls{cfg->FlSpEdit_FlowMin, cfg->FlSpEdit_FlowMax, cfg->SpEdit_TOutMin,
                                 cfg->SpEdit_TOutMax};
    const QString inletCaption = QStringLiteral("Температура \"входа\", град.С");
    // The width is applied once the controls on show are settled, so the layout's need is known.
    int width = 0;
    switch (Frm_IrDA_Cfg->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        SetFontColor(outletLabels, tk::clBlack);
        SetEnabled(outletControls, true);
        cfg->Lbl_TIn->setText(inletCaption);
        width = 916;
        StartWindowReadChain(ReadSelDeviceParams);
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        SetFontColor(outletLabels, tk::clGray);
        SetEnabled(outletControls, false);
        cfg->Lbl_TIn->setText(QStringLiteral("Температура, град.С"));
        width = 916;
        break;
    case TFrm_IrDA_Cfg::ProtocolModbus:
        SetFontColor(outletLabels, tk::clBlack);
        SetEnabled(outletControls, true);
        cfg->Lbl_TIn->setText(inletCaption);
        width = 494;
        break;
    // Here width stays 0, so the SetClientWidth call below is skipped and the window keeps its
    // last width.
    default:
        break;
    }
    // The read and write buttons for the extra device parameters are disabled on every opening,
    // whatever the protocol.
    SetEnabled({cfg->Btn_ReadExDevParam, cfg->Btn_WriteExDevParam}, false);

    if (DeviceFamily == 0) {
        // Index 4 is the fifth mode, "Имп. вход", in the list filled below. The index is read
        // before the lists are refilled.
        cfg->SetPulseDevice(1, cfg->CmBox_Pulses1Mode->currentIndex() == 4);
        cfg->SetPulseDevice(2, cfg->CmBox_Pulses2Mode->currentIndex() == 4);
        // Firmware above 0x509 is the same test ShowMBusHeader uses before it sets this combo from
        // an answer's medium byte.
        SetVisible({cfg->Lbl_DevType, cfg->CmBox_DevType}, FwVersion > 0x509);
        // The report-day row is shown and then hidden again above 0x799. The net effect is that it
        // shows only up to 0x799.
        SetVisible({cfg->Lbl_ReportData, cfg->CmBox_ReportData}, true);
        if (FwVersion > 0x799)
            SetVisible({cfg->Lbl_ReportData, cfg->CmBox_ReportData}, false);
        const QStringList modes{QStringLiteral("Выключен"), QStringLiteral("Имп. выход Q"),
                                QStringLiteral("Имп. выход V"), QStringLiteral("Имп. выход M"),
                                QStringLiteral("Имп. вход")};
        tk::FillCombo(cfg->CmBox_Pulses1Mode, modes);
        tk::FillCombo(cfg->CmBox_Pulses2Mode, modes);
        cfg->SetPulseChannels34Visible(false);
        if (FwVersion > 0x1500)
            SetVisible({cfg->Lbl_EnergyDim, cfg->CmBox_EnergyDim}, true);
    } else if (DeviceFamily == 1) {
        const QComboBox *modes[] = {cfg->CmBox_Pulses1Mode, cfg->CmBox_Pulses2Mode, cfg->CmBox_Pulses3Mode,
                                    cfg->CmBox_Pulses4Mode};
        // For this family, index 1 is "Включен" in the on/off list filled below. Each of the four
        // channels is flagged from its own combo.
        for (int n = 1; n <= 4; ++n)
            cfg->SetPulseDevice(n, modes[n - 1]->currentIndex() == 1);
        SetVisible({cfg->Lbl_DevType, cfg->CmBox_DevType}, true);
        SetVisible({cfg->Lbl_ReportData, cfg->CmBox_ReportData}, false);
        const QStringList onOff{QStringLiteral("Выключен"), QStringLiteral("Включен")};
        tk::FillCombo(cfg->CmBox_Pulses1Mode, onOff);
        tk::FillCombo(cfg->CmBox_Pulses2Mode, onOff);
        cfg->SetPulseChannels34Visible(true);
        // The parameters answer and write of these meters carry the unit.
        if (FwVersion > 0x305)
            SetVisible({cfg->Lbl_EnergyDim, cfg->CmBox_EnergyDim}, true);
    }
    if (width > 0)
        cfg->SetClientWidth(width);
    cfg->ShowModal();
}

void TFrm_HM_Log::ItemRTCClick()
{
    TFrm_RTC *rtc = Frm_RTC;
    const Widgets reportDay{rtc->Lbl_ReportData, rtc->CmBox_ReportData};
    const Widgets utcOffset{rtc->Lbl_UTC, rtc->SpEdit_UTC, rtc->Lbl_UTC1};
    SetVisible(reportDay, false);
    SetVisible(utcOffset, false);
    // The clock's extra fields are offered only in the proprietary protocol, whatever the
    // window's height.
    const bool proprietary = Frm_IrDA_Cfg->RdBtn_pVYR->isChecked();
    // Heights by case: 173 by default, 223 for family 0 above 0x799, and 245 for family 0 above
    // 0x903 or for family 1. The rows are hidden above, so each opening starts without them.
    int height = 173;
    if (DeviceFamily == 0 && FwVersion > 0x799) {
        if (proprietary)
            SetVisible(reportDay, true);
        height = 223;
        if (FwVersion > 0x903) {
            if (proprietary)
                SetVisible(utcOffset, true);
            height = 245;
        }
    } else if (DeviceFamily == 1) {
        if (proprietary) {
            SetVisible(reportDay, true);
            SetVisible(utcOffset, true);
        }
        height = 245;
    }
    rtc->SetClientHeight(height);
    // The read chain is started before ShowModal, so its first read is queued while the modal
    // window runs.
    StartWindowReadChain(ReadSelClock);
    rtc->ShowModal();
}

void TFrm_HM_Log::ItemSensorClick()
{
    TFrm_SnsCfg *sns = Frm_SnsCfg;
    // The factory and maker-service editions count as service editions here. They get the
    // initial-value fields and a taller window, 500 instead of 315.
    const bool service = EditionCode == EditionFactory || EditionCode == EditionMakerService;
    sns->SetInitialValuesVisible(service);
    StartWindowReadChain(ReadSelSensorConfig);
    // The first bound is 3.0 in service editions and 10.0 otherwise; the second is 500.0 for
    // family 1 and 100.0 otherwise. For example, a user edition with family 1 gets 10.0 and 500.0
    // and the l/s caption.
    sns->SetFlowRateRange(service ? 3.0 : 10.0, DeviceFamily == 1 ? 500.0 : 100.0);
    sns->Lbl_FlowRate->setText(DeviceFamily == 1 ? QStringLiteral("Дискрет расходомера, л/c")
                                                 : QStringLiteral("Дискрет расходомера, мл/имп."));
    sns->SetClientHeight(service ? 500 : 315);
    sns->ShowModal();
}

void TFrm_HM_Log::ItemLogClick()
{
    TFrm_CalendarLog *log = Frm_CalendarLog;
    tk::StringGrid *const grids[] = {log->StrGrid_Hour, log->StrGrid_Day, log->StrGrid_Month, log->StrGrid_Year};
    int window = 1152;
    // Records the window width and sizes the page control 2 units narrower and each grid 12 units
    // narrower than it.
    const auto setWidths = [&](int width) {
        window = width;
        log->PageCtrl_Log->setFixedWidth(tk::Scaled(window - 2));
        SetGridWidths({log->StrGrid_Hour, log->StrGrid_Day, log->StrGrid_Month, log->StrGrid_Year}, window - 12);
    };

    // The column counts are reset on every opening, because an earlier opening may have cut them
    // to 8 or added four service columns.
    log->StrGrid_Hour->SetColCount(14);
    for (tk::StringGrid *grid : {log->StrGrid_Day, log->StrGrid_Month, log->StrGrid_Year})
        grid->SetColCount(12);
    setWidths(1152);
    // An earlier opening for a newer meter cut the tables to 8 columns, and with them their
    // captions and widths.
    log->LayOutTableColumns();
    // Columns 12 and 13 exist only in the 14-column hour table, so only that table gets these
    // widths and captions.
    log->StrGrid_Hour->SetColWidths(12, 80);
    log->StrGrid_Hour->SetColWidths(13, 80);
    log->StrGrid_Hour->SetCells(12, 0, QStringLiteral("RunTime, h"));
    log->StrGrid_Hour->SetCells(13, 0, QStringLiteral("ErRunTime, h"));

    log->Lbl_HourLog_Note->setText(
        QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на начало указанного часа."));
    log->Lbl_DayLog_Note->setText(
        QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на конец указанной даты."));
    log->Lbl_MonthLog_Note->setText(
        QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на конец указанного месяца."));
    log->Lbl_YearLog_Note->setText(
        QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на конец указанного года."));

    // For example, in a service edition the window grows from 1152 to 1412, and the four columns
    // land at 14–17 in the hour table and at 12–15 in the others.
    if (EditionCode == EditionFactory || EditionCode == EditionMakerService || EditionCode == EditionBrandService) {
        SetVisible({log->Lbl_HourSelect, log->Lbl_DaySelect, log->Lbl_MonthSelect}, true);
        setWidths(window + 260);
        const QString captions[] = {QStringLiteral("MCU Temp"), QStringLiteral("Bat, V"),
                                    QStringLiteral("Bat Min, V"), QStringLiteral("Bat RF, V")};
        const int widths[] = {80, 50, 70, 60};
        for (tk::StringGrid *grid : grids) {
            // Counting from each grid's current column count places the extra columns after
            // whatever that table already holds.
            const int first = grid->ColCount();
            grid->SetColCount(first + 4);
            for (int i = 0; i < 4; ++i) {
                grid->SetColWidths(first + i, widths[i]);
                grid->SetCells(first + i, 0, captions[i]);
            }
        }
    }

    // For newer meters outside the factory edition, cutting to 8 columns also drops the service
    // columns, and the width becomes 1042. The factory edition keeps every column and its wider
    // window.
    if ((DeviceFamily == 0 && FwVersion > 0x799) || DeviceFamily == 1) {
        if (EditionCode != EditionFactory) {
            for (tk::StringGrid *grid : grids)
                grid->SetColCount(8);
            setWidths(1042);
        }
        // For these meters the day, month and year notes switch from end-of-period wording to
        // start-of-period wording.
        log->Lbl_DayLog_Note->setText(
            QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на начало указанной даты."));
        log->Lbl_MonthLog_Note->setText(
            QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на начало указанного месяца."));
        log->Lbl_YearLog_Note->setText(
            QStringLiteral("Примечание. Значение энергии и расхода - нарастающим итогом на начало указанного года."));
    }
    log->SetClientWidth(window);
    log->ShowModal();
}

void TFrm_HM_Log::ItemAlarmLogClick()
{
    TFrm_AlarmLog *log = Frm_AlarmLog;
    tk::StringGrid *grid = log->StrGrid_Error;
    int window = 800;
    // Sets the column count and window width together; the grid is made 8 units narrower than the
    // window.
    const auto setForm = [&](int cols, int width) {
        grid->SetColCount(cols);
        window = width;
        grid->setFixedWidth(tk::Scaled(window - 8));
    };
    const auto flagsColumn = [&] {
        grid->SetCells(6, 0, QStringLiteral("Флаги"));
        grid->SetColWidths(6, 150);
    };
    const auto eightColumns = [&] {
        setForm(8, 1100);
        flagsColumn();
        grid->SetCells(7, 0, QStringLiteral("События"));
        grid->SetColWidths(7, 150);
    };
    const bool factory = EditionCode == EditionFactory;

    // Six columns at 800 is the starting form, which the family and firmware tests below may widen
    // or cut.
    setForm(6, 800);
    // An earlier opening that cut the table to two columns dropped their captions and widths.
    log->LayOutTableColumns();
    if (DeviceFamily == 0) {
        // Traces for family 0: factory edition at firmware 0x600 gives 7 columns at 950; a user
        // edition at 0x800 gives 2 columns, with the window left at 800; the factory edition above
        // 0x999 gives 8 columns at 1100.
        if (FwVersion > 0x515 && factory) {
            setForm(7, 950);
            flagsColumn();
        }
        if (FwVersion > 0x799) {
            if (factory) {
                setForm(7, 950);
                flagsColumn();
            } else {
                grid->SetColCount(2);
            }
        }
        if (FwVersion > 0x999 && factory)
            eightColumns();
    } else if (DeviceFamily == 1) {
        // Family 1 gets either the factory form of 8 columns at 1100, or 2 columns at 800. A
        // family other than 0 or 1 keeps 6 columns.
        if (factory)
            eightColumns();
        else
            grid->SetColCount(2);
    }
    log->SetClientWidth(window);
    log->ShowModal();
}

void TFrm_HM_Log::ItemRFLogClick()
{
    Frm_RFPktLog->ShowModal();
}

void TFrm_HM_Log::ItemPswChangeClick()
{
    TFrm_PswChange *psw = Frm_PswChange;
    // These three texts are emptied on every opening. ReadStepInputs builds the M-Bus step
    // telegrams from the current and new password texts, so no entry from an earlier opening is
    // carried into them.
    psw->CurPswText = QString();
    psw->NewPswText = QString();
    psw->DblPswText = QString();
    psw->ShowModal();
}

void TFrm_HM_Log::ItemIntTransClick()
{
    TFrm_ExtInt *values = Frm_ExtInt;
    // The device group is disabled in the proprietary protocol and enabled under M-Bus. Any other
    // protocol leaves it as the last opening set it.
    switch (Frm_IrDA_Cfg->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolPVYR:
        values->GrBox_Device->setEnabled(false);
        StartWindowReadChain(ReadSelMeasuredValues);
        break;
    case TFrm_IrDA_Cfg::ProtocolMBus:
        values->GrBox_Device->setEnabled(true);
        break;
    default:
        break;
    }
    const Widgets channels34{values->Lbl_Pulses3, values->Lbl_Pulses4, values->Pnl_Pulses3, values->Pnl_Pulses4};
    // Pulse channels 3 and 4 are shown only for family 1. Any other family leaves them as they
    // were.
    if (DeviceFamily == 0)
        SetVisible(channels34, false);
    else if (DeviceFamily == 1)
        SetVisible(channels34, true);
    values->ShowModal();
}

void TFrm_HM_Log::ItemIntCfgClick()
{
    TFrm_EI_Cfg *mbus = Frm_EI_Cfg;
    TFrm_ModBus_Cfg *modbus = Frm_ModBus_Cfg;
    const Widgets usChannels{mbus->ChBox_VP3, mbus->ChBox_VhP3, mbus->ChBox_VP4, mbus->ChBox_VhP4};

    const auto openMBusModule = [&] {
        StartWindowReadChain(ReadSelMBusModule);
        mbus->ShowModal();
    };
    const auto openModbusModule = [&] {
        StartWindowReadChain(ReadSelModbusModule);
        modbus->ShowModal();
    };
    // ModCode is read only after askModule has returned. A module of None opens no window.
    const auto openNamedModule = [&] {
        switch (pvyr::ModuleOf(DeviceFamily, ModCode)) {
        case pvyr::Module::MBus: openMBusModule(); break;
        case pvyr::Module::Modbus: openModbusModule(); break;
        case pvyr::Module::None: break;
        }
    };
    // The meter did not tell which module it carries: the user is asked.
    const auto askModule = [&] {
        if (IsModuleUndetermined(ModCode))
            Frm_InterfSel->ShowModal();
    };

    if (DeviceFamily == 0) {
        SetVisible(usChannels, false);
        SetVisible({modbus->CmBox_Parity, modbus->CmBox_StopBits, modbus->Lbl_Parity, modbus->Lbl_StopBits,
                    mbus->CmBox_Parity, mbus->CmBox_StopBits, mbus->Lbl_Parity, mbus->Lbl_StopBits},
                   FwVersion > 0x519);
        // The mask keeps the first and third hex digits of DevTypeCode. For example, 0x1234 masks
        // to 0x1030 and opens the NBFi window; 0x1040 opens the LoRaWAN window; the 0x517 firmware
        // test is reached only when neither matches.
        const int module = DevTypeCode & 0xF0F0;
        if (module == 0x1030) {
            TFrm_NBFi_Cfg *nbfi = Frm_NBFi_Cfg;
            StartWindowReadChain(ReadSelNBFiDataProtocol);
            const Widgets factoryControls{nbfi->CmBox_UL_Ch, nbfi->CmBox_DL_Ch, nbfi->CmBox_Band,
                                          nbfi->SpEdit_Tx_Pwr, nbfi->SpEdit_RF_Pwr, nbfi->CmBox_MdmID};
            const Widgets factoryExtras{nbfi->Btn_WriteRF, nbfi->GrBox_NBFi, nbfi->Edit_BrdID, nbfi->Lbl_BrdID,
                                        nbfi->Edit_Key, nbfi->Lbl_Key, nbfi->Btn_WriteID, nbfi->Btn_FileRead};
            const bool factory = EditionCode == EditionFactory;
            // Outside the factory edition the radio controls are disabled but their visibility is
            // left alone, and the extras are hidden. The factory edition enables and shows both
            // groups.
            SetEnabled(factoryControls, factory);
            SetVisible(factoryExtras, factory);
            if (factory) {
                SetEnabled(factoryExtras, true);
                SetVisible(factoryControls, true);
            }
            nbfi->ShowModal();
            return;
        }
        if (module == 0x1040) {
            TFrm_LoRaWAN_Cfg *lora = Frm_LoRaWAN_Cfg;
            StartWindowReadChain(ReadSelLoRaWANIds);
            const Widgets identity{lora->CmBox_DevEUI, lora->Edit_AppEUI, lora->Edit_Key, lora->Edit_DevAddr,
                                   lora->CmBox_Mode, lora->CmBox_TxPwr, lora->CmBox_DR, lora->CmBox_Confm};
            const Widgets writers{lora->Btn_WriteID, lora->Btn_FileRead};
            // The identity fields are editable, and the write and file buttons visible, only in
            // the factory and maker-service editions.
            const bool service = EditionCode == EditionFactory || EditionCode == EditionMakerService;
            SetEnabled(identity, service);
            SetVisible(writers, service);
            if (service)
                SetEnabled(writers, true);
            // The count check keeps later openings from adding the three periods again once the
            // list holds five or more entries.
            if (EditionCode == EditionFactory && lora->CmBox_SendPer->count() < 5) {
                for (const QString &period :
                     {QStringLiteral("10 минут"), QStringLiteral("5 минут"), QStringLiteral("3 минуты")})
                    tk::AddComboItem(lora->CmBox_SendPer, period);
            }
            lora->ShowModal();
            return;
        }
        if (FwVersion > 0x517) {
            askModule();
            openNamedModule();
            return;
        }
        // Family 0 meters at firmware 0x517 or below always get the M-Bus module window, with no
        // module question.
        openMBusModule();
    } else if (DeviceFamily == 1) {
        SetVisible(usChannels, true);
        askModule();
        openNamedModule();
    }
}

void TFrm_HM_Log::ItemRemoteIntClick()
{
    TFrm_Remote *remote = Frm_Remote;
    remote->setWindowTitle(QStringLiteral("Дистанционный доступ"));
    SetVisible({remote->CmBox_AT, remote->CmBox_Send, remote->Btn_AT, remote->Btn_Send, remote->Lbl_AT,
                remote->ChBox_CRC},
               true);
    remote->Memo_AT->setFixedHeight(tk::Scaled(365));
    // The factory edition opens this window non-modally, so the main window stays usable beside
    // it. Every other edition opens it modally.
    if (EditionCode == EditionFactory)
        remote->Show();
    else
        remote->ShowModal();
}

void TFrm_HM_Log::ItemTechReadClick()
{
    // Only the captions of columns 6 and 8 depend on the meter. AddTechnologyRow fills the rows'
    // columns 1, 3, 5 and 7 after each long M-Bus answer, when technology polling is on.
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    if (DeviceFamily == 0) {
        if (FwVersion > 0x903) {
            grid->SetCells(6, 0, QStringLiteral("Pper, ms"));
            grid->SetCells(8, 0, QStringLiteral("P/Per/PpS/In"));
        } else {
            grid->SetCells(6, 0, QStringLiteral("T\"dir, deg.C"));
            grid->SetCells(8, 0, QStringLiteral("T\"rev, deg.C"));
        }
    } else if (DeviceFamily == 1) {
        grid->SetCells(6, 0, QStringLiteral("dt/t^2, 1/ms"));
        grid->SetCells(8, 0, QStringLiteral("Tfv, ns"));
    }
    Frm_TechWin->Show();
}

void TFrm_HM_Log::ItemIntSearchClick()
{
    TFrm_DevSrch *search = Frm_DevSrch;
    // The factory and both maker editions count as maker editions, which changes the meter name
    // placed in the search field.
    const bool maker = EditionCode == EditionFactory || EditionCode == EditionMakerUser
                       || EditionCode == EditionMakerService;
    switch (Frm_IrDA_Cfg->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolMBus:
        search->Edit_HM->setText(maker ? QStringLiteral("Велтар MBus") : QStringLiteral("ZKP-T MBus"));
        break;
    case TFrm_IrDA_Cfg::ProtocolModbus:
        // Under Modbus, the all-secondary-address search is disabled and the primary-address
        // search is selected instead.
        search->RdBtn_AllSecAddr->setEnabled(false);
        search->RdBtn_PrimAddr->setChecked(true);
        search->Edit_HM->setText(maker ? QStringLiteral("Велтар modbus") : QStringLiteral("ZKP-T modbus"));
        break;
    default:
        break;
    }
    search->ShowModal();
}

void TFrm_HM_Log::ItemSetParamClick()
{
    TFrm_BroadSet *bus = Frm_BroadSet;
    // The progress bar is reset to green and zero on every opening. ReceiveMBusShort turns it red
    // when a device of the bus-wide run fails.
    tk::SetColor(bus->PrBar_Set, tk::clGreen);
    bus->PrBar_Set->setValue(0);
    SetVisible({bus->ChBox_PulsesSet, bus->CmBox_PValue}, EditionCode == EditionFactory);
    bus->ShowModal();
}

void TFrm_HM_Log::ItemSetClick()
{
    Frm_LocalSet->ShowModal();
}

void TFrm_HM_Log::ItemPovTempClick()
{
    Frm_TempVerific->ShowModal();
}

void TFrm_HM_Log::ItemPovFlowClick()
{
    TFrm_FlowVerific *flow = Frm_FlowVerific;
    // The count of 3 matches the three rows made visible below; rows 4 and 5 are hidden.
    flow->SpEdit_Number->setValue(3);
    SetVisible({flow->Pnl_Cnt1, flow->Edit_EtCnt1, flow->Pnl_Err1, flow->Btn_Start1,
                flow->Pnl_Cnt2, flow->Edit_EtCnt2, flow->Pnl_Err2, flow->Btn_Start2,
                flow->Pnl_Cnt3, flow->Edit_EtCnt3, flow->Pnl_Err3, flow->Btn_Start3},
               true);
    SetVisible({flow->Pnl_Cnt4, flow->Edit_EtCnt4, flow->Pnl_Err4, flow->Btn_Start4,
                flow->Pnl_Cnt5, flow->Edit_EtCnt5, flow->Pnl_Err5, flow->Btn_Start5},
               false);
    flow->ShowModal();
}

void TFrm_HM_Log::ItemPlsChkClick()
{
    // Each opening shows the not-started status, whatever an earlier check left there.
    Frm_PlsChk->Lbl_Satus->setText(QStringLiteral("Проверка не запущена"));
    Frm_PlsChk->ShowModal();
}

void TFrm_HM_Log::ItemFlowClick()
{
    Frm_Flow->ShowModal();
}

void TFrm_HM_Log::ItemAdapterClick()
{
    Frm_IR_Adapter->ShowModal();
}

void TFrm_HM_Log::ItemEFuseClick()
{
    Frm_eFuse_Blw->ShowModal();
}

void TFrm_HM_Log::ItemHelpClick()
{
    Frm_HelpFile->ShowModal();
}

void TFrm_HM_Log::ItemAbout1Click()
{
    Frm_About->ShowModal();
}

void TFrm_HM_Log::Btn_OtherClick()
{
    TFrm_Other *other = Frm_Other;
    // Both indicator shapes are reset to white on every opening.
    tk::SetColor(other->Shape_High, tk::clWhite);
    tk::SetColor(other->Shape_Low, tk::clWhite);

    const Widgets calibration{
        other->Edit_KPor, other->Edit_KMin, other->Edit_KPer, other->Edit_KMid, other->Edit_KNom,
        other->Edit_KMax, other->Btn_KRead, other->Btn_KWrite, other->SpEdit_RRealIn, other->SpEdit_RRealOut,
        other->Btn_RCalibr, other->Edit_R0In, other->Edit_AIn, other->Edit_BIn, other->Edit_R0Out,
        other->Edit_AOut, other->Edit_BOut, other->Btn_CwDRead, other->Btn_CwDWrite,
        other->Edit_RTC_Offset_Set, other->Edit_RTC_Comp_Set, other->Btn_RTC_Calibr_Write, other->SpEdit_SIT,
        other->Btn_SIT};
    const Widgets calibrationLabels{
        other->Lbl_KPor, other->Lbl_KMin, other->Lbl_KPer, other->Lbl_KMid, other->Lbl_KNom, other->Lbl_KMax,
        other->Lbl_RRealIn, other->Lbl_RRealOut, other->Lbl_R0In, other->Lbl_AIn, other->Lbl_BIn,
        other->Lbl_R0Out, other->Lbl_AOut, other->Lbl_BOut, other->LBL_RTC_Offset_Set, other->Lbl_RTC_Tcomp_Set};

    // The factory and maker-service editions get the calibration controls enabled and their labels
    // black. Other editions get them disabled and grayed, and only the brand-service edition may
    // write the threshold.
    if (EditionCode == EditionFactory || EditionCode == EditionMakerService) {
        SetEnabled(calibration, true);
        SetEnabled({other->SpEdit_DiffThrs, other->Btn_WriteDiffThrs}, true);
        SetFontColor(calibrationLabels, tk::clBlack);
        tk::SetFontColor(other->Lbl_SetDiffThrs, tk::clBlack);
        other->Btn_FlowTest->setText(QStringLiteral("Start flow test"));
        other->Pnl_VolFlowTest->setText(QStringLiteral("No flow test"));
    } else {
        SetEnabled(calibration, false);
        SetFontColor(calibrationLabels, tk::clGray);
        other->SpEdit_MF_Length->setEnabled(false);
        tk::SetFontColor(other->Lbl_Set_MF_Length, tk::clGray);
        other->Btn_WriteDiffThrs->setEnabled(EditionCode == EditionBrandService);
    }
    // The manufacturer code is chosen by edition: the three brand editions get one code and every
    // other edition the other.
    other->Edit_ManCode->setText(EditionCode == EditionBrandUser || EditionCode == EditionBrandService
                                         || EditionCode == EditionBrandVerification
                                     ? QStringLiteral("ZQJ")
                                     : QStringLiteral("ZQK"));
    other->Show();
}

void TFrm_HM_Log::SpEdit_AddrChange()
{
    // Passes the main window's address value on to ShareAdapterAddr on every change of the box.
    ShareAdapterAddr(SpEdit_Addr->value());
}

void TFrm_HM_Log::SpEdit_PrimAddrChange()
{
    // The value is copied into the interface-settings and measured-values windows. It also becomes
    // MeterAddr whatever address choice is checked, so the next M-Bus telegram goes to it.
    const int value = SpEdit_PrimAddr->value();
    Frm_IrDA_Cfg->SpEdit_PrimAddr->setValue(value);
    Frm_ExtInt->SpEdit_PrimAddr->setValue(value);
    MeterAddr = value;
}
