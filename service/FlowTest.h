// The flow test: the meter streams short measurement records that the main window's stream
// reader collects while the test runs.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "ui_FlowTest.h"

class TFrm_Flow : public tk::TForm, public Ui::TFrm_Flow {
    Q_OBJECT
public:
    explicit TFrm_Flow(QWidget *parent = nullptr);

    // 1 while the flow test reads the main port itself; the receive handler then reads nothing.
    quint8 FlowTestActive = 0;
};

extern TFrm_Flow *Frm_Flow;
