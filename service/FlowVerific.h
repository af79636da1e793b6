// Flow verification: the meter's volume of a pour against a reference flow meter, at two to
// five points. Each point's button starts and stops the meter's flow test; the factory
// window's flow-test decoder completes the point started last.
#pragma once
#include <QtGlobal>

#include <array>

#include "TForm.h"
#include "ui_FlowVerific.h"

class TFrm_FlowVerific : public tk::TForm, public Ui::TFrm_FlowVerific {
    Q_OBJECT
public:
    explicit TFrm_FlowVerific(QWidget *parent = nullptr);

    void Btn_Start1Click() { StartPoint(1); }
    void Btn_Start2Click() { StartPoint(2); }
    void Btn_Start3Click() { StartPoint(3); }
    void Btn_Start4Click() { StartPoint(4); }
    void Btn_Start5Click() { StartPoint(5); }
    void SpEdit_NumberChange();
    void Btn_CalcClick();
    void Lbl_CntClick() {}

    // The flow-test answer's volume for the point started last.
    void ShowPointVolume(const QString &volume);

    // 1..5: the point whose start button was pressed last; 0 before the first press.
    qint32 ActivePoint = 0;

private:
    struct Row {
        QPushButton *start;
        QLabel *meter;
        QLineEdit *reference;
        QLabel *error;
    };
    Row RowOf(int point) const;
    void StartPoint(int point);
};

extern TFrm_FlowVerific *Frm_FlowVerific;
