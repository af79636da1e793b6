// The factory calibration and service window: the meter's identity, password and display test,
// the measured values, the calibration and coefficient commands, the ultrasonic settings and
// the bench tests. Every button sends one frame of its own; the answers come back through the
// receive handler to the decoders below.
#pragma once
#include <QtGlobal>

#include "FactoryRequests.h"
#include "IdentAnswer.h"
#include "TForm.h"
#include "ui_Other.h"

class TFrm_Other : public tk::TForm, public Ui::TFrm_Other {
    Q_OBJECT
public:
    explicit TFrm_Other(QWidget *parent = nullptr);

    void FormCreate() override;

    void Edit_SNChange();
    void SpEdit_AddrChange();

    // Identity, password, display test (Other_Identity.cpp).
    void Btn_SerialWriteClick();
    void Btn_SDPClick();
    void Btn_RPSClick();
    void Btn_SITClick();

    // Measured values (Other_Measured.cpp).
    void Btn_RMVClick();

    // Calibration and coefficients (Other_Calibration.cpp).
    void Btn_RCFClick();
    void Btn_KReadClick();
    void Btn_KWriteClick();
    void Btn_SetCalibrModeClick();
    void Btn_WriteDiffThrsClick();
    void Btn_WriteShiftTClick();
    void Btn_RCalibrClick();
    void Btn_RTC_Calibr_WriteClick();
    void Btn_SendLowClick();
    void Btn_SendHighClick();
    void Btn_CwDReadClick();
    void Btn_CwDWriteClick();

    // Ultrasonic settings and bench tests (Other_Ultrasonic.cpp).
    void Btn_USReadClick();
    void Btn_USWriteClick();
    void Btn_EnergyTestClick();
    void Btn_FlowTestClick();

    // Decoders of the meter's answers, called by the receive handler.
    void DisplayMV();
    void DisplayUS();
    void DisplayCF();
    void DisplayCwD();
    void DisplayFC();
    void DisplayFT();
    void DisplayET();

    // 1 while the technology window polls: measured-value answers also become rows of its table.
    qint32 TechPolling = 0;

    // The window's request procedure: status panel 0 emptied, the frame built with the
    // interface's address byte and sent as a single request.
    void SendRequest(const pvyr::Request &request);
    // A value refused by the request builder: a box naming its field. The bench windows, in
    // English like this one, refuse the same way.
    static void ShowRefused(const QString &field);

private:
    // The answer in the frame buffer, no field read past its length byte or the bytes received.
    static ident::IdentAnswer ReceivedAnswer();
    void SendCalibrationPoint(int point);
    void MeasuredValuesToPanels();
    void MeasuredValuesToTechRow();
};

extern TFrm_Other *Frm_Other;
