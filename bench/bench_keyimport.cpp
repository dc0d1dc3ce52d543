// Times one evaluation of the encapsulation, public-key encryption, PKCS #12 and
// Private Key elements: what a user waits for on each input change or keystroke.
#include "BenchSupport.h"
#include "elements/catalogue/KeyTools.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <openssl/pkcs12.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

graph::ModelRegistry &registry()
{
    static graph::ModelRegistry instance;
    return instance;
}

std::unique_ptr<graph::NodeModel> make(const QString &type)
{
    return registry().create(type);
}

CryptoModel *crypto(const std::unique_ptr<graph::NodeModel> &model)
{
    return static_cast<CryptoModel *>(model.get());
}

// Mean milliseconds of one call, over enough runs to last about half a second.
double timeIt(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    do {
        step();
        ++runs;
    } while (!benchSmoke() && (timer.elapsed() < 500 || runs < 3));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}

void report(const char *what, double milliseconds)
{
    std::printf("%-52s %10.3f ms\n", what, milliseconds);
}

QByteArray publicOf(const QByteArray &privateDer)
{
    return exportPublicKey(parseKey(privateDer).get(), false);
}

void benchKem(const char *label, const QString &name, const KeyVariant &variant)
{
    if (!keyTypeAvailable(variant.algorithm.constData()))
        return;
    const QByteArray privateDer = generateKeyPair(variant);
    const auto encapsulate = make(name + QStringLiteral(" Encapsulate"));
    const auto decapsulate = make(name + QStringLiteral(" Decapsulate"));
    const QByteArray publicDer = publicOf(privateDer);
    decapsulate->setInput(0, privateDer);
    report(qPrintable(QStringLiteral("%1 encapsulate").arg(QLatin1String(label))),
           timeIt([&] { encapsulate->setInput(0, publicDer); }));
    const QByteArray ciphertext = encapsulate->output(0).value_or(QByteArray());
    report(qPrintable(QStringLiteral("%1 decapsulate").arg(QLatin1String(label))),
           timeIt([&] { decapsulate->setInput(1, ciphertext); }));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    loadProviders();
    registerRsa(registry());
    registerEcc(registry());
    registerPostQuantum(registry());
    registerKeyTools(registry());

    benchKem("ML-KEM-768", QStringLiteral("ML-KEM"), {QStringLiteral("ML-KEM-768"), "ML-KEM-768", {}, 0});
    benchKem("X25519 DHKEM", QStringLiteral("X25519/X448 DHKEM"),
             {QStringLiteral("X25519"), "X25519", {}, 0});
    benchKem("P-256 DHKEM", QStringLiteral("EC DHKEM"), {QStringLiteral("P-256"), "EC", "P-256", 0});
    benchKem("RSA 2048 RSASVE", QStringLiteral("RSA KEM"), {QStringLiteral("RSA 2048"), "RSA", {}, 2048});

    const QByteArray rsa = generateKeyPair({QStringLiteral("RSA 2048"), "RSA", {}, 2048});
    const auto encrypt = make(QStringLiteral("RSA Encrypt"));
    const auto decrypt = make(QStringLiteral("RSA Decrypt"));
    encrypt->setInput(0, publicOf(rsa));
    decrypt->setInput(0, rsa);
    report("RSA 2048 OAEP encrypt (32 bytes)", timeIt([&] { encrypt->setInput(1, QByteArray(32, 'a')); }));
    const QByteArray ciphertext = encrypt->output(0).value_or(QByteArray());
    report("RSA 2048 OAEP decrypt", timeIt([&] { decrypt->setInput(1, ciphertext); }));

    const QByteArray ec = generateKeyPair({QStringLiteral("P-256"), "EC", "P-256", 0});
    const auto exporter = make(QStringLiteral("PKCS #12 Export"));
    report("PKCS #12 export, P-256 key, library defaults", timeIt([&] { exporter->setInput(0, ec); }));
    const QByteArray bundle = exporter->output(0).value_or(QByteArray());
    const auto importer = make(QStringLiteral("PKCS #12 Import"));
    report("PKCS #12 import, 2048 iterations", timeIt([&] { importer->setInput(0, bundle); }));

    // A file at the limit and one just above it, to show what the refusal saves.
    {
        const PkeyPtr key = parseKey(ec);
        std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>> heavy(
            PKCS12_create("mosswelk", nullptr, key.get(), nullptr, nullptr, 0, 0, 1000000, 1000000, 0));
        unsigned char *out = nullptr;
        const int length = i2d_PKCS12(heavy.get(), &out);
        QByteArray der(reinterpret_cast<const char *>(out), length);
        OPENSSL_free(out);
        report("PKCS #12 import, 1000000 iterations", timeIt([&] { importer->setInput(0, der); }));
        const qsizetype at = der.lastIndexOf(QByteArray("\x02\x03\x0f\x42\x40", 5));
        if (at >= 0)
            der[at + 4] = '\x41';
        report("PKCS #12 refusal, 1000001 MAC iterations", timeIt([&] { importer->setInput(0, der); }));
        std::printf("  (%s)\n", qPrintable(crypto(importer)->statusMessage()));
    }

    const auto source = make(QStringLiteral("Private Key"));
    auto *edit = crypto(source)->detailsWidget()->findChild<QPlainTextEdit *>();
    const QString pem = QString::fromLatin1(exportPrivateKey(parseKey(rsa).get(), true));
    report("Private Key source, RSA 2048 PEM keystroke", timeIt([&] { edit->setPlainText(pem); }));
    const QString hex = QString::fromLatin1(rawKeyBytes(parseKey(ec).get(), true).toHex());
    report("Private Key source, raw P-256 hex keystroke", timeIt([&] { edit->setPlainText(hex); }));
    return 0;
}
