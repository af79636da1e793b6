// On a desktop every title bar reads exactly as the program sets the caption, while the
// application's name still groups the program's windows (the window class).
#include "Application.h"
#include "ChildRun.h"
#include "TForm.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace tk;
using toolkit_test::InChildRun;
using toolkit_test::RunInChild;

namespace {

// The window's properties as the X server holds them.
QString XProperties(QWidget *window)
{
    // LC_ALL=C.UTF-8 fixes the language and encoding of xprop's output, so that UTF-8 titles can
    // be matched as text.
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_CLASS")});
    // If xprop does not finish within 10 s, an empty string is returned, which then fails the
    // contains checks.
    if (!xprop.waitForFinished(10000))
        return {};
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace

TEST(Captions, TitleBarsReadAsTheProgramSetsThem)
{
    // The parent only prepares a display and hands the test to a child, because the windowing
    // platform cannot change once the application exists.
    if (!InChildRun()) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            GTEST_SKIP() << "no Xvfb or xprop: the native title bar cannot be read";
        QProcess server;
        // -displayfd 1 makes Xvfb pick a free display number and write it to its stdout followed
        // by a newline. Reading stops at that newline or after 10 s without output.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        QByteArray display;
        while (!display.contains('\n') && server.waitForReadyRead(10000))
            display += server.readAllStandardOutput();
        if (!display.contains('\n')) {
            server.kill();
            server.waitForFinished();
            GTEST_SKIP() << "Xvfb did not start";
        }
        RunInChild({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                    {QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(display.trimmed())}});
        server.terminate();
        server.waitForFinished();
        return;
    }

    // The child shows windows, so it needs a QApplication rather than a plain core application.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    InitApplication(*app, QStringLiteral("Veltar_Service"));
    TMainForm main;
    main.setWindowTitle(QStringLiteral("KORVEN v.9.21.051"));
    TForm dialog;
    dialog.setWindowTitle(QStringLiteral("Параметры интерфейса"));
    for (QWidget *window : {static_cast<QWidget *>(&main), static_cast<QWidget *>(&dialog)}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QString properties = XProperties(window);
        // The title must appear exactly as set, with nothing added, and WM_CLASS must end with the
        // name given to InitApplication.
        EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"\n").arg(window->windowTitle())))
            << properties.toStdString();
        EXPECT_TRUE(properties.contains(QStringLiteral(", \"Veltar_Service\"\n"))) << properties.toStdString();
    }
}
