// Opening projects through the main window, as Project › Open does, until the window is
// idle: the load, the debounced refreshes of every watcher, then the first builds of the
// Diagram and Code pages when their tabs are shown. The projects are written here:
//   inorder, reversed, shuffled   a Text Source feeding a chain of SHA2-256 elements, its
//                                 elements and wires listed in order, last to first, shuffled
//   unwired                       sources, hashes and displays without wires
//   dupids                        Text Sources whose ids repeat five ids over and over
//   note, text, hex               one element with a 10 MB note, a 10 MB Text Source text,
//                                 a 10 MB Hex Source (then one character typed into it)
//   arrayoption, orphans, bigtext, unknown, texts, clique, ring
//                                 what a shared file may hold (HostileProjects.h); the figures
//                                 are the same for one at a time in a process of its own, the
//                                 peak memory column then being that of the one case
// Usage: bench_open [--repeat=N] [case[:size,size...]]...   (no case: every case at its default
// sizes). With --repeat, each project is opened N times and the fastest opening is shown, which
// on a busy machine says more than any one.
#include "BenchSupport.h"
#include "HostileProjects.h"
#include "WindowBench.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "elements/model/CryptoModel.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"
#include "graph/SceneWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>

namespace {

const int bigText = benchSize(10 * 1000 * 1000, 10 * 1000);

QJsonObject savedModel(const std::shared_ptr<graph::ModelRegistry> &registry, const QString &type)
{
    graph::GraphScene scene(registry);
    graph::NodeItem *node = scene.addNode(type, QPointF());
    if (!node) {
        std::fprintf(stderr, "element type %s is not registered\n", qPrintable(type));
        std::exit(1);
    }
    return node->model()->save();
}

// Far enough apart that no element overlaps another, and inside the canvas up to 20,000.
QJsonObject position(int i)
{
    return QJsonObject {{QStringLiteral("x"), -45000.0 + (i % 100) * 450},
                        {QStringLiteral("y"), -45000.0 + (i / 100) * 250}};
}

QJsonObject nodeEntry(const QUuid &id, const QJsonObject &model, int place)
{
    return QJsonObject {{QStringLiteral("id"), id.toString(QUuid::WithBraces)},
                        {QStringLiteral("model"), model},
                        {QStringLiteral("position"), position(place)}};
}

QByteArray document(const QJsonArray &nodes, const QJsonArray &connections)
{
    return QJsonDocument(
               QJsonObject {{QStringLiteral("nodes"), nodes}, {QStringLiteral("connections"), connections}})
        .toJson(QJsonDocument::Indented);
}

enum class Order { InOrder, Reversed, Shuffled };

QByteArray chainProject(const std::shared_ptr<graph::ModelRegistry> &registry, int n, Order order)
{
    const QJsonObject source = savedModel(registry, QStringLiteral("Text Source"));
    const QJsonObject hash = savedModel(registry, QStringLiteral("SHA2-256"));
    QList<QUuid> ids;
    QList<QJsonObject> nodes;
    QList<QJsonObject> wires;
    for (int i = 0; i < n; ++i) {
        ids.append(QUuid::createUuid());
        nodes.append(nodeEntry(ids.last(), i == 0 ? source : hash, i));
    }
    for (int i = 0; i + 1 < n; ++i) {
        wires.append(QJsonObject {{QStringLiteral("out_id"), ids[i].toString(QUuid::WithBraces)},
                                  {QStringLiteral("out_index"), 0},
                                  {QStringLiteral("in_id"), ids[i + 1].toString(QUuid::WithBraces)},
                                  {QStringLiteral("in_index"), 0}});
    }
    if (order == Order::Reversed) {
        std::reverse(nodes.begin(), nodes.end());
        std::reverse(wires.begin(), wires.end());
    } else if (order == Order::Shuffled) {
        std::mt19937 random(24);
        std::shuffle(nodes.begin(), nodes.end(), random);
        std::shuffle(wires.begin(), wires.end(), random);
    }
    QJsonArray nodeArray;
    for (const QJsonObject &node : std::as_const(nodes))
        nodeArray.append(node);
    QJsonArray wireArray;
    for (const QJsonObject &wire : std::as_const(wires))
        wireArray.append(wire);
    return document(nodeArray, wireArray);
}

QByteArray unwiredProject(const std::shared_ptr<graph::ModelRegistry> &registry, int n, int distinctIds)
{
    const QList<QJsonObject> models {savedModel(registry, QStringLiteral("Text Source")),
                                     savedModel(registry, QStringLiteral("SHA2-256")),
                                     savedModel(registry, QStringLiteral("HEX Result"))};
    QList<QUuid> ids;
    for (int i = 0; i < (distinctIds > 0 ? distinctIds : n); ++i)
        ids.append(QUuid::createUuid());
    QJsonArray nodes;
    for (int i = 0; i < n; ++i)
        nodes.append(nodeEntry(ids[i % ids.size()], distinctIds > 0 ? models[0] : models[i % 3], i));
    return document(nodes, QJsonArray());
}

QByteArray largeProject(const std::shared_ptr<graph::ModelRegistry> &registry, const QString &which)
{
    QJsonObject model;
    if (which == QLatin1String("note")) {
        model = savedModel(registry, QStringLiteral("Text Source"));
        model.insert(QStringLiteral("description"), filler(bigText));
    } else if (which == QLatin1String("text")) {
        model = savedModel(registry, QStringLiteral("Text Source"));
        model.insert(QStringLiteral("options"), QJsonObject {{QStringLiteral("text"), filler(bigText)}});
    } else {
        model = savedModel(registry, QStringLiteral("HexSource"));
        QString hex(bigText, QLatin1Char('0'));
        for (int i = 0; i < bigText; ++i)
            hex[i] = QLatin1Char("0123456789abcdef"[(i * 7 + i / 16) % 16]);
        model.insert(QStringLiteral("options"), QJsonObject {{QStringLiteral("hexdata"), hex}});
    }
    return document(QJsonArray {nodeEntry(QUuid::createUuid(), model, 0)}, QJsonArray());
}

// The peak resident size of the process so far, in MB.
long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QByteArray hostileProject(const QString &name, qint64 n)
{
    if (name == QLatin1String("arrayoption"))
        return hostile::arrayOption(n);
    if (name == QLatin1String("orphans"))
        return hostile::orphans(n);
    if (name == QLatin1String("bigtext"))
        return hostile::bigText(n);
    if (name == QLatin1String("unknown"))
        return hostile::unknownTypes(n);
    if (name == QLatin1String("texts"))
        return hostile::texts(n);
    if (name == QLatin1String("clique"))
        return hostile::clique(n);
    if (name == QLatin1String("ring"))
        return hostile::ring(n);
    return {};
}

struct Timing
{
    double open = 0;
    double load = 0; // the call that opens, before the window settles
    double diagram = 0;
    double code = 0;
    double typing = -1;
    double typingIdle = -1;
    double cpu = 0; // processor time from the open to the Code page built
    qsizetype elements = 0;
    qint64 changes = 0;
    QStringList problems;
};

Timing openThroughWindow(const std::shared_ptr<graph::ModelRegistry> &registry, const QString &path,
                         bool type)
{
    Timing timing;
    MainWindow window(registry);
    QStringList warnings;
    window.setDialogs(quietDialogs(path, &warnings));
    window.tabGroup()->button(0)->click();
    window.show();
    IdleProbe probe(window);
    probe.waitUntilIdle();

    QElapsedTimer timer;
    const double cpuBefore = cpuMs();
    timer.start();
    window.openProject();
    timing.load = sinceMs(timer);
    probe.waitUntilIdle();
    timing.open = sinceMs(timer);
    timing.changes = probe.nodeChangedCount;
    timing.elements = window.graphScene()->nodes().size();
    timing.problems = warnings;

    timer.restart();
    window.tabGroup()->button(1)->click();
    probe.waitUntilIdle();
    timing.diagram = sinceMs(timer);

    timer.restart();
    window.tabGroup()->button(2)->click();
    probe.waitUntilIdle();
    timing.code = sinceMs(timer);
    timing.cpu = cpuMs() - cpuBefore;

    if (type) {
        window.tabGroup()->button(0)->click();
        probe.waitUntilIdle();
        auto *model = qobject_cast<CryptoModel *>(window.graphScene()->nodes().value(0)->model());
        QLineEdit *edit = model ? model->detailsWidget()->findChild<QLineEdit *>() : nullptr;
        if (edit) {
            edit->setFocus();
            edit->end(false);
            timer.restart();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(edit, &release);
            timing.typing = sinceMs(timer);
            probe.waitUntilIdle();
            timing.typingIdle = sinceMs(timer);
        }
    }
    // Nothing to ask on the way out: the window is closed as loaded.
    window.setDialogs(quietDialogs(QString()));
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBlocksForReuse(); // as the program does
    useQuietOffscreenPlatform();
    QApplication application(argc, argv);
    const auto registry = windowBenchCatalogue(QStringLiteral("bench_open"));

    const std::map<QString, QList<int>> defaults {
        {QStringLiteral("inorder"), {500, 1000, 2000, 4000}},
        {QStringLiteral("reversed"), {500, 1000, 2000, 4000}},
        {QStringLiteral("shuffled"), {500, 1000, 2000, 4000}},
        {QStringLiteral("unwired"), {1000, 2000, 4000, 8000}},
        {QStringLiteral("dupids"), {1000, 4000, 20000}},
        {QStringLiteral("note"), {1}},
        {QStringLiteral("text"), {1}},
        {QStringLiteral("hex"), {1}},
        {QStringLiteral("arrayoption"), {5000000, 10500000}},
        {QStringLiteral("orphans"), {1250000}},
        {QStringLiteral("bigtext"), {250}},
        {QStringLiteral("unknown"), {2000000}},
        {QStringLiteral("texts"), {1000}},
        {QStringLiteral("clique"), {300}},
        {QStringLiteral("ring"), {5000}},
    };
    const QStringList order {"inorder", "reversed", "shuffled", "unwired",     "dupids",
                             "note",    "text",     "hex",      "arrayoption", "orphans",
                             "bigtext", "unknown",  "texts",    "clique",      "ring"};
    QList<std::pair<QString, QList<int>>> runs;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--repeat="))) {
            repeat = std::max(1, argument.mid(9).toInt());
            continue;
        }
        const QStringList parts = argument.split(QLatin1Char(':'));
        const auto found = defaults.find(parts[0]);
        if (found == defaults.end()) {
            std::fprintf(stderr, "unknown case %s; cases: %s\n", qPrintable(parts[0]),
                         qPrintable(order.join(QLatin1Char(' '))));
            return 2;
        }
        QList<int> sizes = found->second;
        if (parts.size() > 1) {
            sizes.clear();
            for (const QString &size : parts[1].split(QLatin1Char(',')))
                sizes.append(size.toInt());
        }
        runs.append({parts[0], sizes});
    }
    if (runs.isEmpty()) {
        for (const QString &name : order)
            runs.append({name, defaults.at(name)});
    }

    QTemporaryDir dir;
    std::printf("%-11s %8s %7s %10s %10s %10s %10s %10s %12s %9s %9s %8s %s\n", "case", "elements", "file MB",
                "load ms", "open ms", "diagram ms", "code ms", "total ms", "us/element", "cpu ms",
                "changes/el", "peak MB", "notes");
    for (const auto &[name, sizes] : runs) {
        for (int n : sizes) {
            QByteArray project;
            if (name == QLatin1String("inorder"))
                project = chainProject(registry, n, Order::InOrder);
            else if (name == QLatin1String("reversed"))
                project = chainProject(registry, n, Order::Reversed);
            else if (name == QLatin1String("shuffled"))
                project = chainProject(registry, n, Order::Shuffled);
            else if (name == QLatin1String("unwired"))
                project = unwiredProject(registry, n, 0);
            else if (name == QLatin1String("dupids"))
                project = unwiredProject(registry, n, 5);
            else if (const QByteArray crafted = hostileProject(name, n); !crafted.isEmpty())
                project = crafted;
            else
                project = largeProject(registry, name);
            const QString path = dir.filePath(QStringLiteral("%1-%2.flow").arg(name).arg(n));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(project) != project.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            file.close();
            const double fileMegabytes = double(project.size()) / 1e6;
            project.clear();
            project.squeeze();

            const bool large = name == QLatin1String("note") || name == QLatin1String("text")
                || name == QLatin1String("hex");
            Timing t;
            for (int round = 0; round < repeat; ++round) {
                const Timing next = openThroughWindow(registry, path, name == QLatin1String("text"));
                if (round == 0 || next.open + next.diagram + next.code < t.open + t.diagram + t.code)
                    t = next;
            }
            const double total = t.open + t.diagram + t.code;
            QString notes;
            if (large && t.typing >= 0)
                notes = QStringLiteral("keystroke %1 ms, to idle %2 ms ")
                            .arg(t.typing, 0, 'f', 1)
                            .arg(t.typingIdle, 0, 'f', 1);
            if (!t.problems.isEmpty())
                notes += QStringLiteral("warning of %1 lines")
                             .arg(t.problems.join(QLatin1Char('\n')).count(QLatin1Char('\n')) + 1);
            std::printf("%-11s %8lld %7.1f %10.0f %10.0f %10.0f %10.0f %10.0f %12.0f %9.0f %9.1f %8ld %s\n",
                        qPrintable(name), qlonglong(t.elements), fileMegabytes, t.load, t.open, t.diagram,
                        t.code, total, 1000.0 * total / std::max<qsizetype>(1, t.elements), t.cpu,
                        double(t.changes) / std::max<qsizetype>(1, t.elements), peakMegabytes(),
                        qPrintable(notes));
            std::fflush(stdout);
        }
    }
    return 0;
}
