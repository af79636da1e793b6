// The device-search window: finds the meters on one M-Bus or Modbus line and lists them.
// Its search state is shared with the exchange engine, which advances it as answers arrive.
//
// The search is a step machine on the window's own timer (DevSearch_Search.cpp): each tick
// judges whether the last frame was answered and sends the next. The engine's receive handler
// calls the answer steps (DevSearch_Answers.cpp) while RequestKind is ReqBusSearch. The table is
// saved and lists are read in DevSearch_List.cpp.
#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

#include "TForm.h"
#include "TTimer.h"
#include "ui_DevSearch.h"

namespace mb {
struct Answer;
}
namespace mbus {
struct SearchMask;
enum class MaskMove;
}

class TFrm_DevSrch : public tk::TForm, public Ui::TFrm_DevSrch {
    Q_OBJECT
public:
    explicit TFrm_DevSrch(QWidget *parent = nullptr);
    ~TFrm_DevSrch() override;
    void FormCreate() override;
    void FormClose() override;

    // SearchStep; M-Bus steps carry the exchange log's names.
    enum : qint32 {
        StepPrimaryProbe = 0,        // mbPSRC: SND_NKE to the probed address
        StepPrimaryRead = 1,         // mbREAD: REQ_UD2 to it
        StepSelect = 2,              // mbSSRC: selection by secondary address at 253
        StepSetAddress = 3,          // mbPSET
        StepDeselect = 4,            // mbSNKE
        StepSelectReadout = 5,       // mbPREQ: readout "REI"
        StepReadSelected = 6,        // mbPRRD
        StepModbusProbe = 7,         // 10 registers from 0x0000 at the probed address
        StepModbusIdentBySerial = 8, // the same by serial number
        StepModbusInterfaceBySerial = 9,
        StepModbusAddressBySerial = 10,
    };

    void RdBtn_PrimAddrChange();
    void RdBtn_AllSecAddrChange();
    void RdBtn_ListSecAddrChange();
    void ChBox_LSBChange();
    void ChBox_SetPrimAddrChange();
    void SpEdit_AddrMinChange();
    void SpEdit_AddrMaxChange();
    void SpEdit_AddrChange();
    void Btn_SearchClick();
    void WaitTimerTimer();
    void Btn_SaveListClick();
    void Btn_ListReadClick();
    void ChBox_LogChange();

    // ---- Answer steps, called by the receive handler during a search (DevSearch_Answers.cpp) ----
    // A valid M-Bus long frame, its header already in the current-values window's panels.
    void SearchReadout();
    // 0xE5.
    void SearchAcknowledged();
    // Any other short answer: at the selection step several devices answering at once. True
    // when the search took it as the answer.
    bool SearchShortAnswer();
    // Modbus: the identification read by address, after map 901 has decoded it.
    void SearchModbusProbed();
    // Modbus by serial number: the identification read, the interface read, the address written.
    // The first two take the answer's registers; false when it carries too few.
    bool SearchModbusIdent(std::span<const quint8> rx, const mb::Answer &a);
    bool SearchModbusInterface(std::span<const quint8> rx, const mb::Answer &a);
    void SearchModbusAddressWritten();

    tk::TTimer *WaitTimer = nullptr;   // the search's own step timer

    qint32 SearchStep = 0;       // M-Bus 0..6, Modbus 7..10; the single-command window uses 2..4
    qint32 SearchPos = 0;        // probed address, or the list row being worked on
    qint32 NoAnswerCount = 0;
    qint32 NextAssignAddr = 0;
    qint32 SearchDigit = 0;      // the mask position the secondary search varies
    qint32 FoundCount = 0;
    quint8 ProbeAnswered = 0;
    QByteArray ListFileBuf;      // raw bytes of the last list read
    QString ListFileName;
    QString SearchMask;          // eight characters: digits fixed, "F" open

private:
    bool StepFailed(int repeats);
    void PrimaryTick(bool mbus);
    void SecondaryTick();
    void ListMBusTick();
    void ListModbusTick();
    void SendMBusStep();
    void SendModbusStep();
    void SendSearchFrame(const std::vector<quint8> &frame, int interval, int sendTimeout);
    void NextMaskValue();
    void NarrowMask();
    void ShowMaskMove(const mbus::SearchMask &mask, mbus::MaskMove move);
    void EndSearch();
    void EndAfterStop();
    void ReenableControls();
    void ShowProgress(qint64 done, qint64 total);
    int AddRow();
    void FillRowFromHeader(int row);
    void ApplyModelRule(int row, bool heatMeter);
    QString RowSerial() const;
};

extern TFrm_DevSrch *Frm_DevSrch;
