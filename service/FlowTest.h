// The flow test: the meter streams short measurement records that the main window's stream
// reader collects while the test runs.
#pragma once
#include <QtGlobal>

#include <vector>

#include "FlowStream.h"
#include "TForm.h"
#include "ui_FlowTest.h"

class TFrm_Flow : public tk::TForm, public Ui::TFrm_Flow {
    Q_OBJECT
public:
    explicit TFrm_Flow(QWidget *parent = nullptr);
    void FormCreate() override;

    void Btn_FlowTestClick();
    void Btn_BR_WriteClick();
    void Btn_SaveClick();

    // The stream as the test's controls show it ended: by the stop button or by silence.
    void EndRun();

    // 1 while the flow test reads the main port itself; the receive handler then reads nothing.
    quint8 FlowTestActive = 0;
    // The table row that the next record fills.
    qint32 FlowRow = 1;
    // Bytes of a record not yet whole, kept for the next tick.
    std::vector<quint8> StreamBuf;
    flow::StreamState Stream;
    // 1 from the stop until the next send: stream records ahead of the stop's answer are dropped.
    quint8 StopAnswerDue = 0;

    // The records of a read into the table, from FlowRow on.
    void AddRows(const flow::Scan &scan);
};

extern TFrm_Flow *Frm_Flow;
