// The bus-configuration window: sends the same settings (clock, pulse inputs) to many meters
// on one M-Bus or Modbus line in one run.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "ui_BroadcastSet.h"

class TFrm_BroadSet : public tk::TForm, public Ui::TFrm_BroadSet {
    Q_OBJECT
public:
    explicit TFrm_BroadSet(QWidget *parent = nullptr);
    void FormCreate() override;

    void SpEdit_AddrStChange();
    void SpEdit_AddrFinChange();
    void ChBox_RET_SetChange();
    void ChBox_PulsesSetChange();
    void CmBox_PValueChange();
    void Btn_StartClick();
    void Btn_AbortClick();

    qint32 CurDevice = 0;        // address (range mode), list row from 1, or 255 (broadcast)
    quint8 AbortRequested = 0;
    quint8 CurDevFailed = 0;

    // Keeps an option word ("rtc", "pls") in a command text of words joined by ", ".
    static void KeepCmdWord(QString &cmd, const QString &word, bool present);
};

extern TFrm_BroadSet *Frm_BroadSet;
