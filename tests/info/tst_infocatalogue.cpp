// Sweeps the real catalogue: every registered type, port and offered algorithm choice must
// find its own documentation. A name that drifts from the tables (a new OpenSSL build adds a
// digest, a spelling changes) would otherwise fall silently to a bare entry.
#include "elements/catalogue/CipherNodes.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/KeyTools.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/ModelRegistry.h"
#include "info/CipherPortDoc.h"
#include "info/ElementDoc.h"
#include "info/PortDoc.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QJsonObject>
#include <QTest>

#include <openssl/x509.h>

#include <memory>

namespace {

// Types whose summary may be their bare name, each with the reason. Keep it short: an entry
// here is an element the documentation does not explain.
const QStringList ownNameAllowed = {};

// Top categories whose elements are algorithms and therefore carry a security rating.
bool isAlgorithmCategory(const QString &top)
{
    static const QStringList plain
        = {QStringLiteral("Sources"), QStringLiteral("Display"), QStringLiteral("Logic"),
           QStringLiteral("Encoding"), QStringLiteral("Key Tools")};
    return !plain.contains(top);
}

QJsonObject defaultOptions(const graph::ModelRegistry &registry, const QString &name)
{
    // The documentation needs the defaults only: no key pair is generated for them.
    const KeyGenerationDeferral noKeys;
    const std::unique_ptr<graph::NodeModel> model = registry.create(name);
    return model ? model->save().value(QStringLiteral("options")).toObject() : QJsonObject();
}

QStringList portLabels(const graph::NodeModel &model, graph::PortType side)
{
    QStringList labels;
    for (unsigned i = 0; i < model.portCount(side); ++i)
        labels << model.portLabel(side, int(i));
    return labels;
}

// The whole of the bytes is one DER structure of the type.
template<class T, auto Decode, auto Free> bool isWholeDer(const QByteArray &der)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    T *decoded = Decode(nullptr, &bytes, long(der.size()));
    const bool whole
        = decoded && bytes == reinterpret_cast<const unsigned char *>(der.constData()) + der.size();
    Free(decoded);
    return whole;
}

const auto isPkcs8 = isWholeDer<PKCS8_PRIV_KEY_INFO, d2i_PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;
const auto isSpki = isWholeDer<X509_PUBKEY, d2i_X509_PUBKEY, X509_PUBKEY_free>;

} // namespace

class TestInfoCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyTypeHasItsOwnDocumentation();
    void everyPortIsExplained();
    void everyOfferedCipherIsDocumented();
    void everyRawKeyTypeHasItsSizes();
    void keyPairOutputsAreWhatTheyAreSaidToBe();

private:
    graph::ModelRegistry registry;
};

void TestInfoCatalogue::initTestCase()
{
    loadProviders();
    registerCryptoNodes(registry);
    QVERIFY(registry.names().size() > 100);
}

void TestInfoCatalogue::everyTypeHasItsOwnDocumentation()
{
    QStringList bare;
    QStringList unrated;
    for (const QString &name : registry.names()) {
        const QString category = registry.category(name);
        const ElementDoc doc = elementDoc(name, category, defaultOptions(registry, name));
        if (doc.summary == name && !ownNameAllowed.contains(name))
            bare << name;
        // A family row that matched always rates; only the fallback of a family leaves None.
        if (isAlgorithmCategory(category.section(QLatin1Char('/'), 0, 0))
            && doc.rating == SecurityRating::None)
            unrated << name;
    }
    QVERIFY2(bare.isEmpty(),
             qPrintable(QStringLiteral("Summary is only the name: ") + bare.join(QStringLiteral(", "))));
    QVERIFY2(unrated.isEmpty(),
             qPrintable(QStringLiteral("No rating: ") + unrated.join(QStringLiteral(", "))));
    // An allowance that is no longer needed goes.
    for (const QString &name : ownNameAllowed) {
        if (registry.contains(name))
            QVERIFY2(elementDoc(name, registry.category(name), defaultOptions(registry, name)).summary
                         == name,
                     qPrintable(name + QStringLiteral(" is documented now")));
    }
}

void TestInfoCatalogue::everyPortIsExplained()
{
    QStringList missing;
    for (const QString &name : registry.names()) {
        const QString category = registry.category(name);
        const QJsonObject options = defaultOptions(registry, name);
        std::unique_ptr<graph::NodeModel> model;
        {
            const KeyGenerationDeferral noKeys;
            model = registry.create(name);
        }
        for (const QString &port : portLabels(*model, graph::PortType::In)) {
            if (inputPortDoc(name, category, options, port).text.isEmpty())
                missing << name + QStringLiteral(" \u2190 ") + port;
        }
        for (const QString &port : portLabels(*model, graph::PortType::Out)) {
            if (outputPortDoc(name, category, options, port).text.isEmpty())
                missing << name + QStringLiteral(" \u2192 ") + port;
        }
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("Unexplained ports: ") + missing.join(QStringLiteral(", "))));
}

void TestInfoCatalogue::everyOfferedCipherIsDocumented()
{
    const QString fallback
        = QStringLiteral("Legacy cipher kept for compatibility with old data and protocols.");
    QStringList problems;
    int checked = 0;
    for (const CipherFamily &family : cipherFamilies()) {
        const QString category = QStringLiteral("Symmetric Ciphers/") + family.name;
        const QString stem
            = family.name == QLatin1String("Legacy") ? QStringLiteral("Legacy Cipher") : family.name;
        for (const bool encrypt : {true, false}) {
            const QString name = stem + (encrypt ? QStringLiteral(" Encrypt") : QStringLiteral(" Decrypt"));
            QVERIFY2(registry.contains(name), qPrintable(name));
            for (const QString &cipher : family.ciphers) {
                const QJsonObject options {{QStringLiteral("cipher"), cipher},
                                           {QStringLiteral("padding"), true}};
                const ElementDoc doc = elementDoc(name, category, options);
                if (doc.details.value(0) == fallback)
                    problems << cipher + QStringLiteral(": no family paragraph");
                const CipherInfo info = cipherInfo(cipher);
                if (info.keyLength == 0)
                    problems << cipher + QStringLiteral(": unknown to OpenSSL");
                if (info.mode.isEmpty())
                    problems << cipher + QStringLiteral(": no mode");
                // Every key is described with a length: exact, or the usual one.
                const PortDoc key = inputPortDoc(name, category, options, QStringLiteral("Key"));
                if (key.sizeText.isEmpty())
                    problems << cipher + QStringLiteral(": no key size");
                for (const QString &port : {QStringLiteral("IV"), QStringLiteral("AAD")}) {
                    if (inputPortDoc(name, category, options, port).text.isEmpty())
                        problems << cipher + QStringLiteral(": no text for ") + port;
                }
                ++checked;
            }
        }
    }
    QVERIFY(checked > 100);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

void TestInfoCatalogue::everyRawKeyTypeHasItsSizes()
{
    // Curves and Edwards/Montgomery keys have fixed raw sizes; only the post-quantum encodings
    // are described without one.
    const QString name = QStringLiteral("Raw to Key");
    const QString category = registry.category(name);
    QCOMPARE(category, QStringLiteral("Key Tools"));
    QVERIFY(!rawKeyTypes().isEmpty());
    for (const KeyVariant &type : rawKeyTypes()) {
        const bool postQuantum = type.algorithm.startsWith("ML-");
        for (const QString &part : {QStringLiteral("Private"), QStringLiteral("Public")}) {
            const QJsonObject options {{QStringLiteral("type"), type.label}, {QStringLiteral("part"), part}};
            const PortDoc doc = inputPortDoc(name, category, options, QStringLiteral("Raw bytes"));
            QVERIFY2(doc.sizeText.isEmpty() == postQuantum, qPrintable(type.label + QLatin1Char(' ') + part));
        }
    }
}

void TestInfoCatalogue::keyPairOutputsAreWhatTheyAreSaidToBe()
{
    int pairs = 0;
    for (const QString &name : registry.names()) {
        if (!name.endsWith(QLatin1String(" Key Pair")))
            continue;
        const QString category = registry.category(name);
        const std::unique_ptr<graph::NodeModel> model = registry.create(name);
        QCOMPARE(model->portLabel(graph::PortType::Out, 0), QStringLiteral("Private key"));
        QCOMPARE(model->portLabel(graph::PortType::Out, 1), QStringLiteral("Public key"));
        QCOMPARE(outputPortDoc(name, category, {}, QStringLiteral("Private key")).sizeText,
                 QStringLiteral("PKCS#8 DER"));
        QCOMPARE(outputPortDoc(name, category, {}, QStringLiteral("Public key")).sizeText,
                 QStringLiteral("SPKI DER"));
        QVERIFY2(model->output(0) && isPkcs8(*model->output(0)), qPrintable(name));
        QVERIFY2(model->output(1) && isSpki(*model->output(1)), qPrintable(name));
        ++pairs;
    }
    QVERIFY(pairs >= 9);
}

TEMBRIX_TEST(TestInfoCatalogue)

#include "tst_infocatalogue.moc"
