// The help window: the short description of the program from the edition's help text file.
#pragma once
#include <QString>

#include "TForm.h"
#include "ui_Help.h"

class TFrm_HelpFile : public tk::TForm, public Ui::TFrm_HelpFile {
    Q_OBJECT
public:
    explicit TFrm_HelpFile(QWidget *parent = nullptr);
    void FormCreate() override;
    void Btn_CloseClick();

    // The help file of an edition, in the current directory; empty for an edition that has none.
    static QString HelpFileName(int editionCode);
};

extern TFrm_HelpFile *Frm_HelpFile;
