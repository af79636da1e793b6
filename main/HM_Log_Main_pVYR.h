// The protected writes of the proprietary protocol as their windows' controls give them now.
// A trial build changes nothing (the session opening checks the write before anything goes
// out); a real build also puts the texts it normalised back into their edits.
#pragma once
#include <optional>

#include <QtGlobal>

#include "PvyrRequests.h"

enum class BuildMode { Trial, Send };

pvyr::Meter IdentifiedMeter();

// The meter-configuration window's parameters as they stand (HM_Log_Main_pVYR_Settings.cpp).
pvyr::DeviceParamsInput DeviceParamsControls();

// The interface-module windows' record as they stand, both modules' lines included.
pvyr::ExtInterfaceInput ExtInterfaceControls();

// Clock, parameters, password change, interface module, pulse devices, log clearing; none for
// a step that is not one of them (HM_Log_Main_pVYR_Settings.cpp).
std::optional<pvyr::Request> MeterSettingsWrite(qint32 step, BuildMode mode);

// NB-Fi and LoRaWAN module writes; none for a step that is not one of them
// (HM_Log_Main_pVYR_Radio.cpp).
std::optional<pvyr::Request> RadioModuleWrite(qint32 step);
