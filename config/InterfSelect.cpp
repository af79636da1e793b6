/*
 * Asks which digital interface the meter has. Each button stores a module code in
 * Frm_HM_Log->ModCode (ModCodeMBus or ModCodeRS485) and closes the window with mrOk, so whoever
 * shows it modally reads ModCode afterwards. Before it shows, the window is centred on the main
 * form.
 */
#include "InterfSelect.h"

#include "Bind.h"
#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "Password.h"

TFrm_InterfSel *Frm_InterfSel = nullptr;

namespace {
// Module codes that stand for "an M-Bus module" and "a Modbus (RS-485) module".
constexpr int ModCodeMBus = 14;
constexpr int ModCodeRS485 = 22;
} // namespace

TFrm_InterfSel::TFrm_InterfSel(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();

    tk::Bind(Btn_MBus, &QPushButton::clicked, this, &TFrm_InterfSel::Btn_MBusClick);
    tk::Bind(Btn_RS485, &QPushButton::clicked, this, &TFrm_InterfSel::Btn_RS485Click);
}

void TFrm_InterfSel::showEvent(QShowEvent *e)
{
    CentreOnMainForm(this);
    tk::TForm::showEvent(e);
}

void TFrm_InterfSel::Btn_MBusClick()
{
    Frm_HM_Log->ModCode = ModCodeMBus;
    SetModalResult(tk::mrOk);
}

void TFrm_InterfSel::Btn_RS485Click()
{
    Frm_HM_Log->ModCode = ModCodeRS485;
    SetModalResult(tk::mrOk);
}
