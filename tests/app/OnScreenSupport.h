#pragma once

// What the tests on a real X screen share: counting the pixels of a colour, photographing a
// widget as the X server shows it.
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>

// The throwaway settings home the test program's main made for this run.
inline QString settingsHome()
{
    const QString home = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (home.isEmpty())
        qFatal("XDG_CONFIG_HOME is not set");
    return home;
}

inline int pixelsNear(const QImage &image, const QColor &color, int tolerance = 10)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - color.red()) <= tolerance
                    && std::abs(qGreen(p) - color.green()) <= tolerance
                    && std::abs(qBlue(p) - color.blue()) <= tolerance
                ? 1
                : 0;
        }
    }
    return count;
}

// The window maximised on its screen; false when the X server does not expose it.
inline bool showMaximizedOnScreen(QWidget *window)
{
    window->setGeometry(window->screen()->availableGeometry());
    window->showMaximized();
    return QTest::qWaitForWindowExposed(window);
}

// The area of the window's screen where the widget is, saved at the path.
inline QImage photographWidget(QWidget *window, QWidget *widget, const QString &path)
{
    // Painted now, so that the X server holds the new picture before it is read back.
    window->repaint();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QImage shot = window->screen()
                            ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (!shot.save(path))
        qWarning("cannot save %s", qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
    return shot;
}
