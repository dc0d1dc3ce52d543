// Measures what the public-key elements cost at start and on opening a project:
// registering the whole catalogue (each key pair probe generates its default key),
// opening a project of ten RSA 4096 key pairs, and one sign plus verify per family.
#include "BenchSupport.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void report(const char *what, const std::vector<double> &milliseconds)
{
    std::printf("%-44s median %8.1f ms   min %8.1f ms   max %8.1f ms   (%zu runs)\n", what,
                median(milliseconds), *std::min_element(milliseconds.begin(), milliseconds.end()),
                *std::max_element(milliseconds.begin(), milliseconds.end()), milliseconds.size());
}

CryptoModel *cryptoModel(graph::NodeItem *node)
{
    return node ? dynamic_cast<CryptoModel *>(node->model()) : nullptr;
}

void benchRegistration(int runs)
{
    std::vector<double> times;
    qsizetype count = 0;
    for (int run = 0; run < runs; ++run) {
        graph::ModelRegistry registry;
        QElapsedTimer timer;
        timer.start();
        registerCryptoNodes(registry);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        count = registry.names().size();
    }
    std::printf("catalogue: %lld element types\n", static_cast<long long>(count));
    report("register the whole catalogue", times);

    // The key pair probes alone.
    times.clear();
    for (int run = 0; run < runs; ++run) {
        graph::ModelRegistry registry;
        QElapsedTimer timer;
        timer.start();
        registerRsa(registry);
        registerEcc(registry);
        registerDh(registry);
        registerPostQuantum(registry);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("register the public-key families", times);
}

void benchProjectOpening(int runs)
{
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);
    QByteArray project;
    {
        graph::GraphScene scene(registry);
        for (int i = 0; i < 10; ++i) {
            CryptoModel *model
                = cryptoModel(scene.addNode(QStringLiteral("RSA Key Pair"), QPointF(0, 300 * i)));
            model->detailsWidget()->findChild<QComboBox *>()->setCurrentText(QStringLiteral("RSA 4096"));
        }
        project = scene.save();
    }
    for (const bool deferred : {false, true}) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            graph::GraphScene scene(registry);
            QElapsedTimer timer;
            timer.start();
            bool ok = false;
            {
                std::optional<KeyGenerationDeferral> deferral;
                if (deferred)
                    deferral.emplace();
                scene.load(project, &ok);
            }
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!ok || scene.nodes().size() != 10)
                std::printf("project did not load\n");
        }
        report(deferred ? "open ten RSA 4096 key pairs, deferred"
                        : "open ten RSA 4096 key pairs, not deferred",
               times);
    }
}

void benchSignatures(int runs)
{
    struct Family
    {
        QString keyName;
        QString variant;
    };
    const std::vector<Family> families {
        {"RSA", "RSA 2048"},
        {"RSA", "RSA 4096"},
        {"EC", "P-256"},
        {"EC", "P-521"},
        {"EdDSA", "Ed25519"},
        {"EdDSA", "Ed448"},
        {"SM2", "SM2"},
        {"ML-DSA", "ML-DSA-44"},
        {"ML-DSA", "ML-DSA-87"},
        {"SLH-DSA", "SLH-DSA-SHA2-128f"},
        {"SLH-DSA", "SLH-DSA-SHA2-128s"},
        {"SLH-DSA", "SLH-DSA-SHAKE-256s"},
    };
    graph::ModelRegistry registry;
    registerRsa(registry);
    registerEcc(registry);
    registerPostQuantum(registry);
    const QByteArray message(1024, 'm');
    for (const Family &family : families) {
        const Technology *technology = findTechnology(family.keyName);
        const KeyVariant *variant = nullptr;
        for (const KeyVariant &candidate : technology->variants) {
            if (candidate.label == family.variant)
                variant = &candidate;
        }
        if (!variant)
            continue;
        const QByteArray key = generateKeyPair(*variant);
        const QByteArray publicKey = exportPublicKey(parseKey(key).get(), false);
        std::unique_ptr<graph::NodeModel> sign
            = registry.create(technology->scheme + QStringLiteral(" Sign"));
        std::unique_ptr<graph::NodeModel> verify
            = registry.create(technology->scheme + QStringLiteral(" Verify"));
        verify->setInput(0, publicKey);
        verify->setInput(1, message);
        sign->setInput(0, key);
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            sign->setInput(1, message + QByteArray::number(run));
            verify->setInput(1, message + QByteArray::number(run));
            verify->setInput(2, sign->output(0).value_or(QByteArray()));
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (verify->output(0).value_or(QByteArray()) != QByteArray(1, '\x01'))
                std::printf("%s: signature did not verify\n", qPrintable(family.variant));
        }
        report(qPrintable(QStringLiteral("sign + verify %1 (1 KiB)").arg(family.variant)), times);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    loadProviders();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : benchSize(7, 1);
    benchRegistration(runs);
    benchProjectOpening(runs);
    benchSignatures(runs);
    return 0;
}
