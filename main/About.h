// The About window: product line, version and date of this build, and the contact lines of
// the edition's group.
#pragma once
#include "TForm.h"
#include "ui_About.h"

class TFrm_About : public tk::TForm, public Ui::TFrm_About {
    Q_OBJECT
public:
    explicit TFrm_About(QWidget *parent = nullptr);
    void FormCreate() override;
    void Btn_CloseClick();
};

extern TFrm_About *Frm_About;
