// The M-Bus interface-module window: the module's address and line settings, and the values
// it transmits for the meter and the pulse inputs.
#pragma once
#include "PvyrRequests.h"
#include "TForm.h"
#include "ui_EI_Config.h"

class TFrm_EI_Cfg : public tk::TForm, public Ui::TFrm_EI_Cfg {
    Q_OBJECT
public:
    explicit TFrm_EI_Cfg(QWidget *parent = nullptr);
    void FormCreate() override;

    void Btn_ReadExIntClick();
    void Btn_WriteExIntClick();

    // Interface-module answer (0x9B); it fills the Modbus module window as well.
    void DisplayEI_Msg();

private:
    // The record's values in both module windows; the flow boxes of the inputs always cleared,
    // inputs 3 and 4 only for a meter that has them.
    void ShowRecord(const pvyr::ExtInterfaceInput &in, bool fourInputs);
};

extern TFrm_EI_Cfg *Frm_EI_Cfg;

// Empties status panel 0 and tells whether the chosen protocol is the maker's or the module's
// own (ProtocolIndex); any other choice has no request for the module and is refused.
bool InterfaceModuleProtocol(int own);

// Selects a module's line settings in its three boxes; a setting outside the lists keeps the
// box's selection rather than leaving none.
void ShowLineSettings(QComboBox *baudRateBox, QComboBox *parityBox, QComboBox *stopBitsBox, int baudRate,
                      int parity, int stopBits);
