// The pulse-input and interface check: an automatic production test of the meter's two pulse
// inputs and its digital interface.
#pragma once
#include <QtGlobal>

#include <optional>

#include "TForm.h"
#include "TTimer.h"
#include "ui_PulsesCheck.h"

class TveskSerial;

class TFrm_PlsChk : public tk::TForm, public Ui::TFrm_PlsChk {
    Q_OBJECT
public:
    explicit TFrm_PlsChk(QWidget *parent = nullptr);
    void FormCreate() override;

    void CmBox_PulsesPortChange();
    void CmBox_IntPortChange();
    void Btn_PortRefreshClick();
    void Btn_PortCloseClick();
    void Btn_StartClick();
    void Timer_CheckTimer();
    void Timer_PulsesTimer();
    void ExTOTimerTimer();
    void OnInterfaceRxChar(QObject *Sender);
    void Btn_Pulses1Click();
    void Btn_Pulses2Click();
    void Btn_StopPulsesClick();

    // The main window's hooks: the meter's parameters have come (the first write goes on from
    // them); a measured-values answer has been shown; the meter refused a step.
    void ParamsAnswered();
    void MeasuredValuesAnswered();
    // Ends the check at once, as failed.
    void Abort();

    tk::TTimer *Timer_Check = nullptr;   // the check's next step
    tk::TTimer *Timer_Pulses = nullptr;  // the pulse clock
    tk::TTimer *ExTOTimer = nullptr;     // the interface's answer time-out

    // Step 0..7 of the check, 0 while it is not running.
    qint32 CheckStep = 0;
    quint8 RtsToggle = 0;
    quint8 RtsLevel = 0;
    quint8 DtrToggle = 0;
    quint8 DtrLevel = 0;
    qint32 PulsesLeft = 0;
    // Volumes of the two pulse inputs before the pulses, in litres.
    qint32 PulseVolStart1 = 0;
    qint32 PulseVolStart2 = 0;
    qint32 IntRetries = 0;
    qint32 IntRxCount = 0;
    // 1 once the meter's own parameters have been read for this run.
    quint8 ParamsRead = 0;
    TveskSerial *PulsesPort = nullptr;   // DTR drives pulse input 1, RTS input 2
    TveskSerial *IntPort = nullptr;      // the meter's digital interface

private:
    void SetStep(const QString &text, int progress, std::uint32_t colour);
    void SetPulseChannels(bool on);
    void StartParamsWrite();
    void SendMeasuredValuesRequest();
    void SendInterfacePoll();
    void CompareVolumes();
    void FillPortLists();
};

extern TFrm_PlsChk *Frm_PlsChk;
