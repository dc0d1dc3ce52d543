// Typing into a Text Source of 10 MB through the main window, a pause after every key so that
// every watcher of the window refreshes: what memory the window holds more after 100 keys, the
// work of each key until the window is idle again, and the work of each undo and redo.
// Goals: memory up by under 100 MB, each key under 50 ms, each undo under 100 ms.
//   bench_typing [keys [beside|opened]]   (default 100 keys)
// With "beside", the keys go to a short Text Source next to the long one; with "opened", the
// project is saved and opened again through the window before the keys, as a user would.
#include "BenchSupport.h"
#include "WindowBench.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "codegen/CodePanel.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/NodeModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The process's resident memory in MB ("VmRSS", or "VmHWM" for its peak).
double residentMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

QAction *action(MainWindow &window, const QString &text)
{
    for (QAction *candidate : window.findChildren<QAction *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    std::fprintf(stderr, "no action %s\n", qPrintable(text));
    std::exit(1);
}

struct Cost
{
    double wall = 0; // the call itself
    double cpu = 0; // processor time until the window is idle again
    long faults = 0; // pages the kernel had to hand over meanwhile, each slow on some machines
};

long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template<class F> Cost untilIdle(IdleProbe &probe, F &&work)
{
    QElapsedTimer timer;
    const double cpuBefore = cpuMs();
    const long faultsBefore = minorFaults();
    timer.start();
    work();
    const double wall = sinceMs(timer);
    probe.waitUntilIdle();
    return {wall, cpuMs() - cpuBefore, minorFaults() - faultsBefore};
}

void report(const char *what, QList<Cost> costs, double goal)
{
    if (costs.isEmpty())
        return;
    auto byCpu = [](const Cost &a, const Cost &b) { return a.cpu < b.cpu; };
    std::sort(costs.begin(), costs.end(), byCpu);
    double wall = 0;
    QList<long> faults;
    for (const Cost &cost : std::as_const(costs)) {
        wall = std::max(wall, cost.wall);
        faults.append(cost.faults);
    }
    std::sort(faults.begin(), faults.end());
    std::printf("%-5s x%-3lld to idle: median %.1f ms, 90th percentile %.1f ms, worst %.1f ms of processor "
                "time (goal: under %.0f ms: %s); the call itself at worst %.1f ms; page faults: median %ld, "
                "worst %ld\n",
                what, qlonglong(costs.size()), costs[costs.size() / 2].cpu, costs[costs.size() * 9 / 10].cpu,
                costs.last().cpu, goal, costs.last().cpu < goal ? "met" : "missed", wall,
                faults[faults.size() / 2], faults.last());
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBlocksForReuse(); // as the program does
    useQuietOffscreenPlatform();
    QApplication application(argc, argv);
    const auto registry = windowBenchCatalogue(QStringLiteral("bench_typing"));

    const int textLength = benchSize(10 * 1000 * 1000, 10 * 1000);
    const int keys = argc > 1 ? std::max(1, atoi(argv[1])) : benchSize(100, 3);
    const int undos = std::min(keys, benchSize(20, 2));
    const bool beside = argc > 2 && QByteArrayView(argv[2]) == "beside";
    const bool opened = argc > 2 && QByteArrayView(argv[2]) == "opened";

    QTemporaryDir dir;
    MainWindow window(registry);
    window.setDialogs(quietDialogs(QString()));
    window.tabGroup()->button(0)->click();
    window.show();
    IdleProbe probe(window);
    probe.waitUntilIdle();

    graph::GraphScene *scene = window.graphScene();
    graph::NodeItem *node = scene->addNode(QStringLiteral("Text Source"), QPointF());
    if (!node) {
        std::fprintf(stderr, "element type Text Source is not registered\n");
        return 1;
    }
    const QString text = filler(textLength);
    const auto holding = [](graph::NodeItem *source, const QString &sourceText) {
        source->model()->restore(
            QJsonObject {{QStringLiteral("name"), QStringLiteral("Text Source")},
                         {QStringLiteral("options"), QJsonObject {{QStringLiteral("text"), sourceText}}}});
    };
    holding(node, text);
    graph::NodeItem *typedInto = node;
    QString typedText = text;
    if (beside) {
        typedInto = scene->addNode(QStringLiteral("Text Source"), QPointF(0, 400));
        typedText = QStringLiteral("short");
        holding(typedInto, typedText);
    }
    probe.waitUntilIdle();
    // Saved, so that the title compares the model with a saved state of the same size.
    const QString path = dir.filePath(QStringLiteral("typing.flow"));
    if (!window.writeProject(path)) {
        std::fprintf(stderr, "cannot save the project\n");
        return 1;
    }
    probe.waitUntilIdle();
    if (opened) {
        const QUuid id = typedInto->id();
        window.setDialogs(quietDialogs(path));
        window.openProject();
        probe.waitUntilIdle();
        const QList<graph::NodeItem *> nodes = scene->nodes();
        const auto found = std::find_if(nodes.cbegin(), nodes.cend(),
                                        [&id](const graph::NodeItem *item) { return item->id() == id; });
        if (found == nodes.cend()) {
            std::fprintf(stderr, "the opened project lacks the Text Source\n");
            return 1;
        }
        typedInto = *found;
    }
    auto *edit = typedInto->model()->detailsWidget()->findChild<QLineEdit *>();
    if (!edit) {
        std::fprintf(stderr, "the Text Source has no line edit\n");
        return 1;
    }
    edit->setFocus();
    edit->end(false);
    auto *code = window.findChild<CodePanel *>();
    const int generationsBefore = code ? code->generations() : 0;

    const double residentBefore = residentMb("VmRSS");
    const double peakBefore = residentMb("VmHWM");
    QList<Cost> typing;
    for (int i = 0; i < keys; ++i) {
        typing.append(untilIdle(probe, [edit] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(edit, &release);
        }));
    }
    const double residentAfter = residentMb("VmRSS");
    const double peakAfter = residentMb("VmHWM");

    QAction *undo = action(window, QStringLiteral("Undo"));
    QAction *redo = action(window, QStringLiteral("Redo"));
    QList<Cost> undoing;
    for (int i = 0; i < undos; ++i)
        undoing.append(untilIdle(probe, [undo] { undo->trigger(); }));
    const QByteArray undone = scene->save();
    QList<Cost> redoing;
    for (int i = 0; i < undos; ++i)
        redoing.append(untilIdle(probe, [redo] { redo->trigger(); }));

    std::printf("a Text Source of %d characters, %d keys typed %s with a pause after each\n", textLength,
                keys,
                beside       ? "into a short Text Source beside it"
                    : opened ? "into it after opening the saved project"
                             : "into it");
    std::printf("memory: %.0f MB before, %.0f MB after, up by %.0f MB (goal: under 100 MB: %s); peak up by "
                "%.0f MB\n",
                residentBefore, residentAfter, residentAfter - residentBefore,
                residentAfter - residentBefore < 100 ? "met" : "missed", peakAfter - peakBefore);
    report("key", typing, 50);
    report("undo", undoing, 100);
    report("redo", redoing, 100);
    const int generations = code ? code->generations() - generationsBefore : -1;
    std::printf("the hidden Code page generated %d programs\n", generations);

    // What the steps brought back must be the text as typed.
    const QString expected = typedText + QString(keys - undos, QLatin1Char('x'));
    const QString expectedAfterRedo = typedText + QString(keys, QLatin1Char('x'));
    bool right = undone.contains(expected.toUtf8() + '"');
    right = right && scene->save().contains(expectedAfterRedo.toUtf8() + '"');
    right = right && window.isWindowModified();
    if (!right)
        std::printf("undo or redo did not bring the typed text back\n");
    window.setDialogs(quietDialogs(QString()));
    return right ? 0 : 1;
}
