// The bus-configuration window: sends the same settings (clock, pulse inputs) to many meters
// on one M-Bus or Modbus line in one run, by a range of addresses or (Modbus) a list of serial
// numbers read from a file. The exchange engine runs the steps and fills the result table
// (main/HM_Log_Main_BusRun.cpp).
#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "TForm.h"
#include "ui_BroadcastSet.h"

class TFrm_BroadSet : public tk::TForm, public Ui::TFrm_BroadSet {
    Q_OBJECT
public:
    explicit TFrm_BroadSet(QWidget *parent = nullptr);
    void FormCreate() override;

    void RdBtn_PrimAddrClick();
    void RdBtn_ListSecAddrClick();
    void RdBtn_BroadAddrClick();
    void Btn_ListReadClick();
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
    quint8 RunFailed = 0;        // a meter of this run got "Ошибка"
    QByteArray ListFileBuf;      // raw bytes of the last list read
    QString ListFileName;

    // Keeps an option word ("rtc", "pls") in a command text of words joined by ", ".
    static void KeepCmdWord(QString &cmd, const QString &word, bool present);

private:
    // Empties the table and keeps its header row, column 0 headed and sized for the mode.
    void CutTableToHeader(const QString &heading, int width);
    // Why a run cannot start, shown in a box; empty when it can.
    QString StartRefusal(int protocol) const;
    void PrepareTable();
};

extern TFrm_BroadSet *Frm_BroadSet;
