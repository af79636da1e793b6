/*
 * Reads and writes the meter's LoRaWAN module settings through the proprietary protocol only,
 * using the radio-module helpers shared with the NB-Fi window. Identifier and parameter answers
 * are decoded from RadioModuleAnswer and shown. During a read chain, the identifier answer
 * continues to the parameters read, which ends the chain. The DevEUI combo belongs to Keys, which
 * loads its list from file and marks the entry written once the meter accepts the identifier
 * write.
 */
#include "LoRaWAN_Config.h"

#include "Bind.h"
#include "Exchange.h"
#include "HM_Log_Main.h"
#include "IdentAnswer.h"
#include "NBFi_Config.h"
#include "Other.h"
#include "RadioAnswers.h"
#include "RequestStart.h"

TFrm_LoRaWAN_Cfg *Frm_LoRaWAN_Cfg = nullptr;

TFrm_LoRaWAN_Cfg::TFrm_LoRaWAN_Cfg(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    SetPlacement(Placement::BelowMain);
    InitControls();
    Keys.Attach(CmBox_DevEUI);

    tk::Bind(Btn_ReadID, &QPushButton::clicked, this, &TFrm_LoRaWAN_Cfg::Btn_ReadIDClick);
    tk::Bind(Btn_ReadParam, &QPushButton::clicked, this, &TFrm_LoRaWAN_Cfg::Btn_ReadParamClick);
    tk::Bind(Btn_WriteID, &QPushButton::clicked, this, &TFrm_LoRaWAN_Cfg::Btn_WriteIDClick);
    tk::Bind(Btn_WriteParam, &QPushButton::clicked, this, &TFrm_LoRaWAN_Cfg::Btn_WriteParamClick);
    tk::Bind(Btn_SetByDefault, &QPushButton::clicked, this, &TFrm_LoRaWAN_Cfg::Btn_SetByDefaultClick);
    tk::Bind(Btn_FileRead, &QPushButton::clicked, this, &TFrm_LoRaWAN_Cfg::Btn_FileReadClick);
}

void TFrm_LoRaWAN_Cfg::Btn_ReadIDClick() { SendRadioModuleRead(CmdReadLoRaWANIds); }
void TFrm_LoRaWAN_Cfg::Btn_ReadParamClick() { SendRadioModuleRead(CmdReadLoRaWANParams); }

// ExpectWrite receives false when the interface is refused or the password is declined, because
// StartRadioModuleWrite then starts no chain.
void TFrm_LoRaWAN_Cfg::Btn_WriteIDClick()
{
    // The serial is the one shown now: the entry is marked with it once the meter takes the write.
    Keys.ExpectWrite(StartRadioModuleWrite(WriteStepLoRaWANIds), Frm_Other->Edit_SN->text());
}

void TFrm_LoRaWAN_Cfg::Btn_WriteParamClick() { StartRadioModuleWrite(WriteStepLoRaWANParams); }

void TFrm_LoRaWAN_Cfg::Btn_SetByDefaultClick()
{
    ShowExchangeStatus(QString());
    // The DevEUI goes into the editable combo's text, not its item list.
    CmBox_DevEUI->setEditText(QStringLiteral("0A1B2C3D40000000"));
    Edit_AppEUI->setText(QStringLiteral("0A1B2C3D4F010001"));
    Edit_Key->clear();   // no default application key is known
    Edit_DevAddr->setText(QStringLiteral("00000000"));
    CmBox_Mode->setCurrentIndex(0);
    CmBox_TxPwr->setCurrentIndex(0);
    CmBox_DR->setCurrentIndex(0);
    CmBox_Confm->setCurrentIndex(1);
    SpEdit_JoinReq->setValue(5);
    SpEdit_SendReq->setValue(3);
    CmBox_SendPer->setCurrentIndex(3);
    CmBox_SrvMsg->setCurrentIndex(1);
    CmBox_TchnMsg->setCurrentIndex(0);
    CmBox_PcktFrm->setCurrentIndex(0);
}

void TFrm_LoRaWAN_Cfg::Btn_FileReadClick()
{
    ShowExchangeStatus(QString());
    Keys.Load();
}

void TFrm_LoRaWAN_Cfg::DisplayID_Msg()
{
    // An answer that does not decode changes no field, yet the read chain still moves on to the
    // parameters.
    if (const auto ids = pvyr::DecodeLoRaWANIds(RadioModuleAnswer())) {
        Keys.ShowReadIdentifier(ids->devEui);
        Edit_AppEUI->setText(ids->appEui);
        Edit_Key->setText(ids->appKey);
        Edit_DevAddr->setText(ids->devAddr);
    }
    if (Frm_HM_Log->RequestKind == ReqReadChain)
        ContinueReadChain(ReadSelLoRaWANParams);
}

void TFrm_LoRaWAN_Cfg::DisplayParam_Msg()
{
    // In the factory edition, the decoder takes the send period as minutes.
    const bool minutePeriods = Frm_HM_Log->EditionCode == EditionFactory;
    if (const auto p = pvyr::DecodeLoRaWANParams(RadioModuleAnswer(), minutePeriods)) {
        // SelectAnswerItem leaves a box as it was when the decoded index is outside its items.
        SelectAnswerItem(CmBox_Mode, p->modeIndex);
        SelectAnswerItem(CmBox_TxPwr, p->txPowerIndex);
        SelectAnswerItem(CmBox_DR, p->dataRateIndex);
        SelectAnswerItem(CmBox_Confm, p->confirmIndex);
        SpEdit_JoinReq->setValue(p->joinRequests);
        SpEdit_SendReq->setValue(p->sendRequests);
        SelectAnswerItem(CmBox_SendPer, p->sendPeriodIndex);
        SelectAnswerItem(CmBox_SrvMsg, p->serviceMsgIndex);
        SelectAnswerItem(CmBox_TchnMsg, p->techMsgIndex);
        SelectAnswerItem(CmBox_PcktFrm, p->packetFormatIndex);
    }
    if (Frm_HM_Log->RequestKind == ReqReadChain)
        Frm_HM_Log->RequestKind = ReqIdle;   // the chain's last read
}
