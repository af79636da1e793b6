/*
 * Shows the edition's help text in a read-only memo. HelpFileName picks the file from the edition
 * code, FormCreate reads it from the current directory and converts it from Windows-1251 text, and
 * the close button only closes the window.
 */
#include "Help.h"

#include <QFile>

#include "Bind.h"
#include "HM_Log_Main.h"
#include "ValueFormat.h"

TFrm_HelpFile *Frm_HelpFile = nullptr;

TFrm_HelpFile::TFrm_HelpFile(QWidget *parent) : tk::TForm(parent)
{
    setupUi(this);
    InitControls();
    tk::Bind(Btn_Close, &QPushButton::clicked, this, &TFrm_HelpFile::Btn_CloseClick);
}

QString TFrm_HelpFile::HelpFileName(int editionCode)
{
    // Brand editions share one file, factory and maker editions another; any other code gets an
    // empty name.
    switch (editionCode) {
    case EditionBrandUser:
    case EditionBrandService:
    case EditionBrandVerification:
        return QStringLiteral("Help_K.txt");
    case EditionFactory:
    case EditionMakerUser:
    case EditionMakerService:
        return QStringLiteral("Help_R.txt");
    default:
        return QString();
    }
}

void TFrm_HelpFile::FormCreate()
{
    // The file is read whole, whatever its size; the text is short and single-byte.
    QByteArray bytes;
    const QString name = HelpFileName(Frm_HM_Log->EditionCode);
    if (!name.isEmpty()) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // A missing name, a file that will not open and an empty file all end in the same apology.
    if (bytes.size() < 1)
        Memo_Help->appendPlainText(QStringLiteral("Извините, файл Help.txt не обнаружен."));
    else
        Memo_Help->appendPlainText(Cp1251ToUtf8(bytes));
}

void TFrm_HelpFile::Btn_CloseClick()
{
    Close();
}
