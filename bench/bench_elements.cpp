// Start-up cost of the element catalogue: registering every type (each builds and
// evaluates one probe model) and building one element of each type afterwards.
#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/SourceNodes.h"
#include "elements/model/OpenSslHelpers.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    loadProviders();

    graph::ModelRegistry registry;
    QElapsedTimer timer;
    timer.start();
    registerCryptoNodes(registry);
    const qint64 registration = timer.nsecsElapsed();

    const QStringList names = registry.names();
    QList<std::pair<qint64, QString>> perType;
    timer.restart();
    for (const QString &name : names) {
        QElapsedTimer one;
        one.start();
        const auto model = registry.create(name);
        perType.append({one.nsecsElapsed(), name});
    }
    const qint64 building = timer.nsecsElapsed();

    // The first family alone, once everything is warm.
    graph::ModelRegistry sources;
    timer.restart();
    registerSources(sources);
    const qint64 sourcesOnly = timer.nsecsElapsed();

    std::printf("element types:            %lld\n", static_cast<long long>(names.size()));
    std::printf("register the catalogue:   %.1f ms\n", milliseconds(registration));
    std::printf("build one of each type:   %.1f ms\n", milliseconds(building));
    std::printf("total:                    %.1f ms\n", milliseconds(registration + building));
    std::printf("sources and displays:     %.1f ms to register %lld types (warm)\n",
                milliseconds(sourcesOnly), static_cast<long long>(sources.names().size()));
    std::sort(perType.begin(), perType.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("slowest to build:\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(5, perType.size()); ++i)
        std::printf("  %-32s %.2f ms\n", qPrintable(perType.at(i).second), milliseconds(perType.at(i).first));
    return 0;
}
