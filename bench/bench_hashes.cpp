// 100 MB through a hash element and through a bare EVP digest loop over the same buffer,
// in the same run: the element should cost no more than its digest (no copy of the data).
#include "BenchSupport.h"
#include "elements/catalogue/HashMacKdfNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

const qsizetype dataSize = benchSize<qsizetype>(100 * 1000 * 1000, 1000);
const int rounds = benchSize(5, 1);

QByteArray bareDigest(const EVP_MD *md, const QByteArray &data)
{
    const MdCtxPtr context(EVP_MD_CTX_new());
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex2(context.get(), md, nullptr) != 1
        || EVP_DigestUpdate(context.get(), data.constData(), static_cast<size_t>(data.size())) != 1
        || EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
        throwOpenSslError(QStringLiteral("Hashing failed"));
    digest.truncate(static_cast<qsizetype>(length));
    return digest;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    loadProviders();
    graph::ModelRegistry registry;
    registerDigests(registry);

    QByteArray data(dataSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 + (i >> 13));

    int status = 0;
    for (const char *name : {"SHA2-256", "SHA3-256"}) {
        const MdPtr md = fetchDigest(QString::fromLatin1(name));
        const auto created = registry.create(QString::fromLatin1(name));
        auto *model = dynamic_cast<CryptoModel *>(created.get());
        if (!model) {
            std::printf("%s: no element\n", name);
            return 1;
        }
        // Interleaved rounds, best of each, so that both meet the same machine state.
        qint64 bestElement = std::numeric_limits<qint64>::max();
        qint64 bestBare = std::numeric_limits<qint64>::max();
        QByteArray fromElement;
        QByteArray fromBare;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            model->setInput(0, data);
            fromElement = model->output(0).value_or(QByteArray());
            bestElement = std::min(bestElement, timer.nsecsElapsed());

            timer.restart();
            fromBare = bareDigest(md.get(), data);
            bestBare = std::min(bestBare, timer.nsecsElapsed());
        }
        if (fromElement != fromBare || fromBare.isEmpty()) {
            std::printf("%s: the element and the bare loop disagree\n", name);
            status = 1;
        }
        const double element = double(bestElement) / 1e6;
        const double bare = double(bestBare) / 1e6;
        std::printf("%-9s 100 MB  element %8.1f ms  bare EVP %8.1f ms  ratio %.3f  (%.0f MB/s)\n", name,
                    element, bare, element / bare, 100.0 / (element / 1000.0));
    }
    return status;
}
