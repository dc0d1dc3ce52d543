// 100 MB through a cipher Encrypt element and through a bare EVP encryption loop over the
// same buffer, in the same run: the element should cost no more than its cipher.
#include "BenchSupport.h"
#include "elements/catalogue/CipherNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

const qsizetype dataSize = benchSize<qsizetype>(100 * 1000 * 1000, 1008);
const int rounds = benchSize(9, 1);

struct Sealed
{
    QByteArray ciphertext;
    QByteArray tag;
};

Sealed bareEncrypt(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv,
                   const QByteArray &data)
{
    const CipherCtxPtr context(EVP_CIPHER_CTX_new());
    Sealed sealed;
    sealed.ciphertext = QByteArray(data.size() + 16, Qt::Uninitialized);
    sealed.tag = QByteArray(16, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.ciphertext.data());
    int written = 0;
    int finished = 0;
    if (!context
        || EVP_EncryptInit_ex2(context.get(), cipher,
                               reinterpret_cast<const unsigned char *>(key.constData()),
                               reinterpret_cast<const unsigned char *>(iv.constData()), nullptr)
            != 1
        || EVP_EncryptUpdate(context.get(), out, &written,
                             reinterpret_cast<const unsigned char *>(data.constData()),
                             static_cast<int>(data.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), out + written, &finished) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, 16, sealed.tag.data()) != 1)
        throwOpenSslError(QStringLiteral("Encryption failed"));
    sealed.ciphertext.truncate(written + finished);
    return sealed;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    loadProviders();
    graph::ModelRegistry registry;
    registerCiphers(registry);

    QByteArray data(dataSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 + (i >> 13));
    const QByteArray key = randomBytes(32);
    const QByteArray iv = randomBytes(12);

    int status = 0;
    const struct
    {
        const char *type;
        const char *cipher;
    } cases[] = {{"AES Encrypt", "AES-256-GCM"}, {"ChaCha20 Encrypt", "ChaCha20-Poly1305"}};
    for (const auto &row : cases) {
        const QString cipherName = QString::fromLatin1(row.cipher);
        const CipherPtr cipher = fetchCipher(cipherName);
        const auto created = registry.create(QString::fromLatin1(row.type));
        auto *model = dynamic_cast<CryptoModel *>(created.get());
        if (!model) {
            std::printf("%s: no element\n", row.type);
            return 1;
        }
        // The cipher list may spell the name differently; choose the element's own item.
        QString listed;
        for (const QString &name : cipherNames()) {
            if (name.compare(cipherName, Qt::CaseInsensitive) == 0)
                listed = name;
        }
        model->restore(
            QJsonObject {{"name", model->name()},
                         {"options", QJsonObject {{"cipher", listed}, {"padding", true}, {"taglen", 16}}}});
        model->setInput(1, key);
        model->setInput(2, iv);

        // Interleaved rounds, best of each, so that both meet the same machine state.
        qint64 bestElement = std::numeric_limits<qint64>::max();
        qint64 bestBare = std::numeric_limits<qint64>::max();
        Sealed fromElement;
        Sealed fromBare;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            model->setInput(0, data);
            fromElement = {model->output(0).value_or(QByteArray()), model->output(1).value_or(QByteArray())};
            bestElement = std::min(bestElement, timer.nsecsElapsed());

            timer.restart();
            fromBare = bareEncrypt(cipher.get(), key, iv, data);
            bestBare = std::min(bestBare, timer.nsecsElapsed());
        }
        if (fromElement.ciphertext != fromBare.ciphertext || fromElement.tag != fromBare.tag
            || fromBare.ciphertext.size() != dataSize) {
            std::printf("%s: the element and the bare loop disagree (%s)\n", row.cipher,
                        qPrintable(model->statusMessage()));
            status = 1;
        }
        const double element = double(bestElement) / 1e6;
        const double bare = double(bestBare) / 1e6;
        std::printf("%-18s 100 MB  element %8.1f ms  bare EVP %8.1f ms  ratio %.3f  (%.0f MB/s)\n",
                    row.cipher, element, bare, element / bare, 100.0 / (element / 1000.0));
    }
    return status;
}
