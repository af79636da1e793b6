// The meter's eFuse service command.
#pragma once
#include <QtGlobal>

#include "TForm.h"
#include "ui_eFuse.h"

class TFrm_eFuse_Blw : public tk::TForm, public Ui::TFrm_eFuse_Blw {
    Q_OBJECT
public:
    explicit TFrm_eFuse_Blw(QWidget *parent = nullptr);

    void Btn_ReadClick();
    void Btn_BlownClick();
    void Btn_reBlownClick();
    void Btn_reStoreClick();

    // Decoder of the eFuse answer, called by the receive handler.
    void DisplayEFuse();

private:
    void SendEFuse(quint8 operation, const QString &name);
};

extern TFrm_eFuse_Blw *Frm_eFuse_Blw;
