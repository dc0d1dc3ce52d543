// generateCode for 500 elements of the real catalogue, in both languages: the code panel
// regenerates after every burst of edits, so one generation should stay under 20 ms.
#include "BenchSupport.h"
#include "CodegenModel.h"
#include "codegen/CodeGenerator.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"

#include "graph/GraphScene.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    useQuietOffscreenPlatform();
    QApplication application(argc, argv);
    loadProviders();
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);

    graph::GraphScene scene(registry);
    buildCodegenModel(scene);
    std::printf("generateCode for %lld elements and %lld wires (goal: under 20 ms)\n",
                qlonglong(scene.nodes().size()), qlonglong(scene.wires().size()));
    for (const CodeLanguage language : {Cpp, Python}) {
        std::vector<double> times;
        qsizetype size = 0;
        for (int round = 0; round < benchSize(21, 1); ++round) {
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
