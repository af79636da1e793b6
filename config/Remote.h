// The remote-access window: the modem terminal, and the program's exchange log (Memo_AT),
// to which the exchange engine adds a line per telegram whether or not the window is shown.
//
// The bus windows show it reduced to its memo as their exchange log (ShowExchangeLog): while
// it shows so, it is a window of the bus window that showed it, so that it takes input while
// that window is modal.
#pragma once
#include <QPointer>

#include "TForm.h"
#include "ui_Remote.h"

class TFrm_Remote : public tk::TForm, public Ui::TFrm_Remote {
    Q_OBJECT
public:
    explicit TFrm_Remote(QWidget *parent = nullptr);
    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;

    void CmBox_ATChange();
    void Btn_ATClick();
    void Btn_SendClick();
    void Btn_MemoClearClick();

    // Shows the memo alone, titled "Обмен с прибором учета", not modal, as a window of owner.
    void ShowExchangeLog(QWidget *owner);
    // Hides it and makes it a window of its own again (nothing when it is not the log).
    void HideExchangeLog();

private:
    QPointer<QWidget> logOwner_;
};

extern TFrm_Remote *Frm_Remote;
