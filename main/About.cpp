#include "About.h"

#include "Bind.h"
#include "Dialogs.h"
#include "HM_Log_Main.h"

TFrm_About *Frm_About = nullptr;

namespace {
const char *const BrandUrl = "https://zkp-t.example";
const char *const MakerUrl = "https://veltar.example";

void SetLeft(QWidget *w, int left)
{
    w->move(left, w->y());
}
} // namespace

TFrm_About::TFrm_About(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    tk::Bind(Btn_Close, &QPushButton::clicked, this, &TFrm_About::Btn_CloseClick);
}

void TFrm_About::FormCreate()
{
    const int edition = Frm_HM_Log->EditionCode;
    SetLeft(Lbl_Name, 111);
    Lbl_Name->setText(QStringLiteral("Теплосчетчики"));
    QWidget *const contactLines[] = {Lbl_Author, Lbl_Author1, Lbl_Man, Lbl_Man1, Lbl_Mail, Lbl_Mail1};
    if (edition == EditionBrandUser || edition == EditionBrandService
        || edition == EditionBrandVerification) {
        SetLeft(Lbl_Name, 69);
        Lbl_Name->setText(QStringLiteral("Теплосчетчики ZKP-T"));
        Lbl_URL1->setText(QString::fromLatin1(BrandUrl));
        for (QWidget *w : contactLines)
            w->setVisible(false);
    } else if (edition == EditionFactory || edition == EditionMakerUser
               || edition == EditionMakerService) {
        SetLeft(Lbl_Name, 7);
        Lbl_Name->setText(QStringLiteral("Теплосчетчики \"Велтар\" - \"ЦРН\""));
        Lbl_URL1->setText(QString::fromLatin1(MakerUrl));
        for (QWidget *w : contactLines)
            w->setVisible(true);
    }
    // The name line is placed by its left edge and reaches the window's right edge, so that no
    // edition's caption is cut; measuring the text instead would load its bold font at start-up
    // for a window that may never open.
    Lbl_Name->resize(width() - Lbl_Name->x(), Lbl_Name->height());
    Lbl_Version1->setText(Frm_HM_Log->VersionText);
    Lbl_Data1->setText(Frm_HM_Log->BuildDateText);
}

void TFrm_About::Btn_CloseClick()
{
    Close();
}
