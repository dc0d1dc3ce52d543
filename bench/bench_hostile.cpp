// Opens each crafted project of tests/hostile as the main window does, with the settings'
// own value size limit, and reports how long it takes and how far the process grows.
//     bench_hostile tests/hostile/*.json
#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueSizeLimit.h"

#include "graph/GraphScene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    loadProviders();
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);
    std::printf("value size limit %lld bytes\n", valueSizeLimit());
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        graph::GraphScene scene(registry);
        QElapsedTimer timer;
        timer.start();
        {
            const KeyGenerationDeferral restoring;
            scene.load(text);
        }
        std::printf("%-42s %7lld ms, peak %5ld MiB\n", qPrintable(QFileInfo(file).fileName()),
                    timer.elapsed(), peakMegabytes());
    }
    return 0;
}
