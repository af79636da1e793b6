// The NB-Fi radio-module window: data protocol, radio channel, stack settings and identifiers
// of the meter's NB-Fi module, and the modem key list whose entries go into the meters.
#pragma once
#include "RadioKeyList.h"
#include "TForm.h"
#include "ui_NBFi_Config.h"

namespace ident {
class IdentAnswer;
}

class TFrm_NBFi_Cfg : public tk::TForm, public Ui::TFrm_NBFi_Cfg {
    Q_OBJECT
public:
    explicit TFrm_NBFi_Cfg(QWidget *parent = nullptr);

    void FormCreate() override;

    void Btn_ReadExIntClick();
    void Btn_ReadRFClick();
    void Btn_ReadNBFiClick();
    void Btn_ReadIDClick();
    void Btn_WriteExIntClick();
    void Btn_WriteRFClick();
    void Btn_WriteNBFiClick();
    void Btn_WriteIDClick();
    void Btn_SetByDefaultClick();
    void Btn_FileReadClick();
    void CmBox_MdmIDChange(int index);

    // The two message formats exclude each other.
    void ChBox_W5Change();
    void ChBox_W7Change();
    void SpEdit_NBFi_UsrPktIntChange();
    void SpEdit_NBFi_HrbtIntChange();
    void SpEdit_NBFi_InfoIntChange();

    // NB-Fi answers: data protocol (0x94), identifiers (0x95), radio (0x98), stack (0x99).
    void DisplayAL_Msg();
    void DisplayID_Msg();
    void DisplayRF_Msg();
    void DisplayNB_Msg();

    // The meter took the identifier write: the list entry written is marked.
    void IdentifiersAccepted() { Keys.WriteAccepted(); }

    RadioKeyList Keys{KeyListFormat::ModemKeys};
};

extern TFrm_NBFi_Cfg *Frm_NBFi_Cfg;

// The radio windows talk to their modules in the proprietary protocol only. Empties status panel
// 0; in another protocol says there that the command cannot be sent, and returns false.
bool RadioModuleProtocol();
// A read of the radio window as a single request.
void SendRadioModuleRead(int cmd);
// The protected write of a radio-module setting: the password prompt, then the password chain
// with the write of the given step. False when nothing was started.
bool StartRadioModuleWrite(int step);
// The answer the receive handler passed on, for the radio decoders.
ident::IdentAnswer RadioModuleAnswer();
// The item an answer names; a code that named none (index -1) leaves the list as it was.
void SelectAnswerItem(QComboBox *box, int index);
