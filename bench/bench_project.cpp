// The project file and the undo history at 500 elements of the real catalogue:
// loading the project, undoing and redoing one edit, and the per-burst cost of
// the history's snapshot (serialise the scene and compare it with the last one).
#include "BenchSupport.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"

#include "graph/GraphScene.h"
#include "graph/UndoHistory.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

template<class F> double timed(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return milliseconds(timer.nsecsElapsed());
}

// Chains of four: a text source, two hashes and a hex display.
QByteArray buildProject(const std::shared_ptr<graph::ModelRegistry> &registry, int chains)
{
    graph::GraphScene scene(registry);
    const QStringList chain {"Text Source", "SHA2-256", "SHA2-512", "HEX Result"};
    for (const QString &name : chain) {
        if (!registry->contains(name)) {
            std::fprintf(stderr, "element type %s is not registered\n", qPrintable(name));
            std::exit(1);
        }
    }
    for (int c = 0; c < chains; ++c) {
        graph::NodeItem *previous = nullptr;
        for (int i = 0; i < chain.size(); ++i) {
            graph::NodeItem *node = scene.addNode(chain[i], QPointF(i * 420, c * 260));
            if (previous)
                scene.connectPorts(previous, 0, node, 0);
            previous = node;
        }
    }
    return scene.save();
}

} // namespace

int main(int argc, char **argv)
{
    useQuietOffscreenPlatform();
    QApplication application(argc, argv);
    loadProviders();
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);

    const int chains = benchSize(125, 3);
    const QByteArray project = buildProject(registry, chains);
    graph::GraphScene scene(registry);
    QStringList problems;
    const double load = timed([&] { problems = scene.load(project); });
    std::printf("load of %lld elements, %lld wires (%lld bytes): %.1f ms%s\n",
                qlonglong(scene.nodes().size()), qlonglong(scene.wires().size()), qlonglong(project.size()),
                load, problems.isEmpty() ? "" : " (with problems)");

    UndoHistory history(&scene);
    const int rounds = benchSize(5, 1);
    double capture = 0, undo = 0, redo = 0, save = 0;
    for (int round = 0; round < rounds; ++round) {
        graph::NodeItem *node = scene.nodes()[chains * 4 / 5 + round];
        node->moveBy(0, 30); // one edit: a move
        capture += timed([&] { history.capture(); });
        undo += timed([&] { history.undo(); });
        redo += timed([&] { history.redo(); });
        save += timed([&] { (void)scene.save(); });
    }
    std::printf("snapshot per burst (save and compare): %.1f ms\n", capture / rounds);
    std::printf("save alone: %.1f ms\n", save / rounds);
    std::printf("undo of one move: %.1f ms\n", undo / rounds);
    std::printf("redo of one move: %.1f ms\n", redo / rounds);

    // An edit that changes a wire and so recomputes downstream.
    graph::NodeItem *hash = scene.nodes()[chains / 2 * 4 + 1];
    graph::NodeItem *source = scene.nodes()[0];
    scene.connectPorts(source, 0, hash, 0);
    history.capture();
    std::printf("undo of one rewiring: %.1f ms\n", timed([&] { history.undo(); }));
    std::printf("redo of one rewiring: %.1f ms\n", timed([&] { history.redo(); }));
    return 0;
}
