// generateCode for 500 elements of the real catalogue, in both languages: the code panel
// regenerates after every burst of edits, so one generation should stay under 20 ms.
#include "CryptoNodes.h"
#include "OpenSslHelpers.h"
#include "codegen/CodeGenerator.h"

#include "graph/GraphScene.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// 50 chains of ten: sources, a digest, a MAC, a KDF, encodings, a comparison and a display.
void buildModel(graph::GraphScene &scene)
{
    const QStringList chain{"Text Source", "HexSource", "SHA2-256",   "HMAC",   "HKDF",
                            "Hex Encode",  "Hex Decode", "Base64 Encode", "Equals", "HEX Result"};
    for (const QString &name : chain) {
        if (!scene.registry()->contains(name)) {
            std::fprintf(stderr, "element type %s is not registered\n", qPrintable(name));
            std::exit(1);
        }
    }
    for (int c = 0; c < 50; ++c) {
        QList<graph::NodeItem *> nodes;
        for (int i = 0; i < chain.size(); ++i)
            nodes << scene.addNode(chain[i], QPointF(i * 420, c * 260));
        const auto wire = [&](int from, int to, int input) { scene.connectPorts(nodes[from], 0, nodes[to], input); };
        wire(0, 2, 0); // text -> digest
        wire(1, 3, 0); // hex key -> HMAC
        wire(2, 3, 1);
        wire(3, 4, 0); // HMAC -> HKDF
        wire(4, 5, 0);
        wire(5, 6, 0);
        wire(6, 7, 0);
        wire(4, 8, 0);
        wire(6, 8, 1);
        wire(8, 9, 0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform complains once per embedded editor.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    loadProviders();
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);

    graph::GraphScene scene(registry);
    buildModel(scene);
    std::printf("generateCode for %lld elements and %lld wires (goal: under 20 ms)\n",
                qlonglong(scene.nodes().size()), qlonglong(scene.wires().size()));
    for (const CodeLanguage language : {Cpp, Python}) {
        std::vector<double> times;
        qsizetype size = 0;
        for (int round = 0; round < 21; ++round) {
            QElapsedTimer timer;
            timer.start();
            size = generateCode(scene, language).size();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("  %-6s median %.2f ms, best %.2f ms, worst %.2f ms (%lld characters)\n",
                    language == Cpp ? "C++" : "Python", times[times.size() / 2], times.front(), times.back(),
                    qlonglong(size));
    }
    return 0;
}
