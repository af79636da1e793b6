/*
 * Sends the meter's eFuse operations (read, blow, re-blow and restore), each with the value typed
 * in the password field. SendEFuse checks the value through bench::EFuseCommand and asks for
 * confirmation on every operation except read. It then builds a frame in the main window's buffer
 * and sends it with the request's own time-out. DisplayEFuse, called by the receive handler, shows
 * the decoded answer in the panel.
 */
#include "eFuse.h"

#include "AdapterCommands.h"
#include "BenchRequests.h"
#include "Bind.h"
#include "Dialogs.h"
#include "HM_Log_Main.h"
#include "PvyrFrame.h"

TFrm_eFuse_Blw *Frm_eFuse_Blw = nullptr;

TFrm_eFuse_Blw::TFrm_eFuse_Blw(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    tk::Bind(Btn_Read, &QPushButton::clicked, this, &TFrm_eFuse_Blw::Btn_ReadClick);
    tk::Bind(Btn_Blown, &QPushButton::clicked, this, &TFrm_eFuse_Blw::Btn_BlownClick);
    tk::Bind(Btn_reBlown, &QPushButton::clicked, this, &TFrm_eFuse_Blw::Btn_reBlownClick);
    tk::Bind(Btn_reStore, &QPushButton::clicked, this, &TFrm_eFuse_Blw::Btn_reStoreClick);
}

// Read passes an empty name, which skips the confirmation.
void TFrm_eFuse_Blw::Btn_ReadClick() { SendEFuse(bench::EFuseRead, QString()); }
void TFrm_eFuse_Blw::Btn_BlownClick() { SendEFuse(bench::EFuseBlow, QStringLiteral("Blown")); }
void TFrm_eFuse_Blw::Btn_reBlownClick() { SendEFuse(bench::EFuseReBlow, QStringLiteral("reBlown")); }
void TFrm_eFuse_Blw::Btn_reStoreClick() { SendEFuse(bench::EFuseRestore, QStringLiteral("reStore")); }

void TFrm_eFuse_Blw::SendEFuse(quint8 operation, const QString &name)
{
    // The status and the last result are cleared first, so the panel stays empty until a new
    // answer is decoded.
    ShowExchangeStatus(QString());
    Pnl_eFuse->clear();
    const QString value = Edit_Psw->text();
    // A mistyped value must not reach the fuses as zeros or as a shortened number.
    const auto request = bench::EFuseCommand(bench::EFuseOperation(operation), value);
    if (!request) {
        tk::MessageBox(QStringLiteral("Password must be 8 hex digits"), QStringLiteral("Error"),
                       tk::MsgDlgType::Error, tk::mbOK);
        return;
    }
    // Blowing cannot be undone: the user confirms operation and value first.
    if (!name.isEmpty()
        && tk::MessageDlg(name + QStringLiteral(" eFuse with value ") + value.toUpper() + QStringLiteral("?"),
                          tk::MsgDlgType::Confirmation, tk::mbYes | tk::mbNo) != tk::mrYes)
        return;
    TFrm_HM_Log *m = Frm_HM_Log;
    // TxLen is set to the built frame's length before sending; the command is also SendFrame's
    // first argument.
    m->TxLen = int(pvyr::BuildFrame(m->FrameBuf, m->PvyrAddressByte(), request->cmd, request->data));
    m->SendFrame(request->cmd, request->timeoutMs);
}

void TFrm_eFuse_Blw::DisplayEFuse()
{
    // An answer that cannot be decoded leaves the panel as SendEFuse left it: empty.
    if (const auto text = bench::EFuseResultText(ReceivedAnswer()))
        Pnl_eFuse->setText(*text);
}
