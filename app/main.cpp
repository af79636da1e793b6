#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Veltar_Service");
    QApplication::setApplicationDisplayName("Veltar_Service");
    QMainWindow w;
    w.show();
    return app.exec();
}
