// Start-up time of Tembrix: from process start (as the kernel records it) and from the
// entry of main to the main window shown and exposed, with the element catalogue
// registered on the way, as main does it. Prints one line and exits.
//   bench_startup [runs]   (each run is a fresh process; default 5)
#include "BenchSupport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QWindow>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds since the kernel started this process (10 ms resolution).
double sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which ends with the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

int runOnce(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    keepLargeBlocksForReuse();
    QApplication app(argc, argv);
    setUpApplication();
    QElapsedTimer building;
    building.start();
    MainWindow window;
    const qint64 buildMs = building.elapsed();
    window.showMaximized();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    std::printf("%.0f %lld %lld\n", sinceProcessStart(), static_cast<long long>(sinceMain.elapsed()),
                static_cast<long long>(buildMs));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--once")
        return runOnce(argc, argv);

    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : benchSize(5, 1);
    QList<double> process, fromMain, window;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--once")});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed: %s\n", i, child.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        process << parts.value(0).toDouble();
        fromMain << parts.value(1).toDouble();
        window << parts.value(2).toDouble();
    }
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    std::printf("startup over %d runs (median): %.0f ms from process start to window shown, "
                "%.0f ms from main, of which %.0f ms building the main window with the catalogue\n",
                runs, median(process), median(fromMain), median(window));
    return 0;
}
