// The protected writes of the meter's own settings, read from the clock, meter-configuration,
// interface-module, password-change and log windows.
#include "HM_Log_Main.h"
#include "HM_Log_Main_pVYR.h"

#include "EI_Config.h"
#include "HM_Config.h"
#include "ModBus_Cfg.h"
#include "PswChange.h"
#include "RTC.h"

pvyr::ExtInterfaceInput ExtInterfaceControls()
{
    const TFrm_EI_Cfg *e = Frm_EI_Cfg;
    const TFrm_ModBus_Cfg *b = Frm_ModBus_Cfg;
    // Positional like the other input records: the line group, then the Modbus window's line,
    // fourteen value flags, four pulse-input volume flags, four hourly ones, and the two pulse
    // inputs' primary addresses.
    return {{e->SpEdit_PrimAddr->value(), e->CmBox_BaudRate->currentIndex(), e->CmBox_Parity->currentIndex(),
             e->CmBox_StopBits->currentIndex()},
            b->Line(),
            e->ChBox_Q->isChecked(), e->ChBox_Qh->isChecked(), e->ChBox_V->isChecked(), e->ChBox_Vh->isChecked(),
            e->ChBox_M->isChecked(), e->ChBox_Mh->isChecked(), e->ChBox_Tin->isChecked(), e->ChBox_Tout->isChecked(),
            e->ChBox_dT->isChecked(), e->ChBox_trun->isChecked(), e->ChBox_tacc->isChecked(),
            e->ChBox_Flags->isChecked(), e->ChBox_Qlm->isChecked(), e->ChBox_Qly->isChecked(),
            {e->ChBox_VP1->isChecked(), e->ChBox_VP2->isChecked(), e->ChBox_VP3->isChecked(), e->ChBox_VP4->isChecked()},
            {e->ChBox_VhP1->isChecked(), e->ChBox_VhP2->isChecked(), e->ChBox_VhP3->isChecked(),
             e->ChBox_VhP4->isChecked()},
            e->SpEdit_PrimAddrP1->value(),
            e->SpEdit_PrimAddrP2->value()};
}

namespace {

pvyr::Request PulseDevicesWrite(BuildMode mode)
{
    // Rows are fetched once and kept, so that the same edits can have their serial texts rewritten
    // after the build.
    std::array<TFrm_HM_Cfg::DeviceRow, 4> controls;
    std::array<pvyr::PulseDeviceInput, 4> devices;
    for (std::size_t n = 0; n < controls.size(); ++n) {
        // The window numbers its pulse-device rows from 1, the array from 0.
        controls[n] = Frm_HM_Cfg->PulseDeviceRow(int(n) + 1);
        devices[n] = {controls[n].serial->text(), controls[n].maker->text(), controls[n].medium->currentIndex(),
                      controls[n].initial->value()};
    }
    const pvyr::Meter meter = IdentifiedMeter();
    // The request is built from the serials as typed; rewriting the edits afterwards changes only
    // what is shown, not what is sent.
    pvyr::Request r = pvyr::WritePulseDevices(devices, meter);
    // The edits show the eight digits that went out.
    if (mode == BuildMode::Send) {
        // Only the rows the meter's family sends are rewritten: FamilyUs sends rows 1 to 4, any
        // other family rows 1 and 2, so rows 3 and 4 keep their text there. A trial build skips
        // this so a session-opening check leaves the edits as typed.
        const std::size_t sent = meter.family == FamilyUs ? 4 : 2;
        for (std::size_t n = 0; n < sent; ++n)
            controls[n].serial->setText(pvyr::SerialText8(devices[n].serial));
    }
    return r;
}

} // namespace

pvyr::DeviceParamsInput DeviceParamsControls()
{
    const TFrm_HM_Cfg *c = Frm_HM_Cfg;
    // Pulse modes go as item indexes but pulse values as the combos' current text, so a value
    // typed into a combo is sent as written.
    return {c->FlSpEdit_FlowMin->value(),
            c->FlSpEdit_FlowMax->value(),
            c->SpEdit_TInMin->value(),
            c->SpEdit_TInMax->value(),
            c->SpEdit_TOutMin->value(),
            c->SpEdit_TOutMax->value(),
            c->CmBox_ReportData->currentIndex(),
            c->CmBox_AverageT->currentIndex(),
            {c->CmBox_Pulses1Mode->currentIndex(), c->CmBox_Pulses2Mode->currentIndex(),
             c->CmBox_Pulses3Mode->currentIndex(), c->CmBox_Pulses4Mode->currentIndex()},
            {c->CmBox_P1Value->currentText(), c->CmBox_P2Value->currentText(), c->CmBox_P3Value->currentText(),
             c->CmBox_P4Value->currentText()},
            c->CmBox_DevType->currentIndex(),
            c->CmBox_EnergyDim->currentIndex()};
}

std::optional<pvyr::Request> MeterSettingsWrite(qint32 step, BuildMode mode)
{
    // Only the pulse-device write uses the mode. The parameter, interface and log-clearing writes
    // take the identified meter, so their layout follows the family, firmware and modification
    // read at identification.
    switch (step) {
    case WriteStepClock:
        return pvyr::WriteClock(Frm_RTC->ClockInput());
    case WriteStepDeviceParams:
        return pvyr::WriteDeviceParams(DeviceParamsControls(), IdentifiedMeter());
    case WriteStepChangePassword:
        // Both the current and the new password come from the password-change window's stored
        // texts, not from the session password.
        return pvyr::ChangePassword(Frm_PswChange->CurPswText, Frm_PswChange->NewPswText);
    case WriteStepExtInterface:
        return pvyr::WriteExtInterface(ExtInterfaceControls(), IdentifiedMeter());
    case WriteStepPulseDevices:
        return PulseDevicesWrite(mode);
    case WriteStepClearLogs:
        // Clears the archive kind currently selected on the main window.
        return pvyr::ClearLogs(Frm_HM_Log->LogKind, IdentifiedMeter());
    default:
        return std::nullopt;
    }
}
