#include "MainWindow.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    MainWindow window;
    window.showMaximized();
    return app.exec();
}
