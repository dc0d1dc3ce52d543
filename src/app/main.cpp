#include "MainWindow.h"
#include "Startup.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    keepLargeBlocksForReuse();
    QApplication app(argc, argv);
    setUpApplication();
    MainWindow window;
    // A bare X server has no window manager to apply the maximised state; starting at
    // the screen's size makes the window look the same there.
    window.resize(window.screen()->availableGeometry().size());
    window.showMaximized();
    return app.exec();
}
