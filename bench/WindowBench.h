#pragma once

// What the benchmarks that drive the whole main window share: waiting until the window is
// idle, the clocks, answers to its questions, and texts of a given size.
#include "app/MainWindow.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/SceneWatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <time.h>

#include <algorithm>
#include <vector>

// Settings of the benchmark's own, apart from the user's, the providers and the whole
// catalogue. Call once the application is made.
inline std::shared_ptr<graph::ModelRegistry> windowBenchCatalogue(const QString &benchName)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Tembrix Bench"));
    QCoreApplication::setApplicationName(benchName);
    loadProviders();
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);
    return registry;
}

// Waits until every watcher of the window has fired after the last change of the scene and
// the events that their refreshes posted have run.
class IdleProbe : public QObject
{
public:
    explicit IdleProbe(MainWindow &window)
    {
        graph::GraphScene *scene = window.graphScene();
        auto changed = [this] { lastChange = ++clock; };
        connect(scene, &graph::GraphScene::nodeAdded, this, changed);
        connect(scene, &graph::GraphScene::nodeRemoved, this, changed);
        connect(scene, &graph::GraphScene::wireAdded, this, changed);
        connect(scene, &graph::GraphScene::wireRemoved, this, changed);
        connect(scene, &graph::GraphScene::nodeMoved, this, changed);
        connect(scene, &graph::GraphScene::nodeChanged, this, [this, changed] {
            ++nodeChangedCount;
            changed();
        });
        connect(scene, &graph::GraphScene::sceneDataChanged, this, changed);
        const QList<SceneWatcher *> found = window.findChildren<SceneWatcher *>();
        fired = std::vector<qint64>(found.size(), 0);
        for (qsizetype i = 0; i < found.size(); ++i)
            connect(found[i], &SceneWatcher::changed, this, [this, i] { fired[i] = ++clock; });
    }

    void waitUntilIdle()
    {
        for (;;) {
            nextEvents();
            const bool allFired = std::all_of(fired.cbegin(), fired.cend(),
                                              [this](qint64 t) { return lastChange == 0 || t > lastChange; });
            if (!allFired)
                continue;
            // Whatever the refreshes posted (zero-delay layout work) runs before this marker.
            bool marked = false;
            const qint64 before = clock;
            QTimer::singleShot(0, this, [&marked] { marked = true; });
            while (!marked)
                nextEvents();
            if (clock == before)
                return;
        }
    }

    qint64 nodeChangedCount = 0;

private:
    // Sleeps until an event comes: processEvents with a time limit drops WaitForMoreEvents and
    // would spin, and the spinning would count as the window's own processor time.
    static void nextEvents()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    qint64 clock = 0;
    qint64 lastChange = 0;
    std::vector<qint64> fired;
};

inline double sinceMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Processor time of the whole process: on a busy machine it says more than the clock.
inline double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Answers every question of the window: files from openPath, Discard, no warnings shown.
inline ShellDialogs quietDialogs(const QString &openPath, QStringList *warnings = nullptr)
{
    return {
        [openPath](QWidget *, const QString &, const QString &, const QString &) { return openPath; },
        [](QWidget *, const QString &, const QString &, const QString &) { return QString(); },
        [](QWidget *, const QString &, const QString &, QMessageBox::StandardButtons,
           QMessageBox::StandardButton) { return QMessageBox::Discard; },
        [warnings](QWidget *, const QString &, const QString &text) {
            if (warnings)
                warnings->append(text);
        },
    };
}

// Words of printable ASCII, as a pasted text would be.
inline QString filler(int length)
{
    static const QString words
        = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do ");
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}
