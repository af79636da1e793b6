/*
 * Starts the application, creates the forms, shows Frm_HM_Log and runs the event loop, destroying
 * the forms once it returns.
 */
#include <QApplication>

#include "Application.h"
#include "Forms.h"
#include "HM_Log_Main.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tk::InitApplication(app, QStringLiteral("Veltar_Service"));
    CreateForms();
    Frm_HM_Log->show();
    const int result = app.exec();
    DestroyForms();
    return result;
}
