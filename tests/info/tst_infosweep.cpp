// Sweeps the real catalogue with every choice of every drop-down: each element is given valid
// inputs and run, and its rating must not claim what the element does not do. A rating is a
// security claim; a configuration the element refuses, or one the standards call broken,
// must never read "Recommended".
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/ModelRegistry.h"
#include "info/CipherPortDoc.h"
#include "info/ElementDoc.h"
#include "support/TestRegistry.h"

#include <QHash>
#include <QJsonObject>
#include <QTest>

#include <openssl/x509.h>

#include <memory>

namespace {

using graph::NodeModel;
using graph::PortValue;

bool isRatedCategory(const QString &top)
{
    static const QStringList plain
        = {QStringLiteral("Sources"), QStringLiteral("Display"), QStringLiteral("Logic"),
           QStringLiteral("Encoding"), QStringLiteral("Key Tools")};
    return !plain.contains(top);
}

QString describe(const QJsonObject &options)
{
    QStringList parts;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().toVariant().toString();
    return parts.join(QLatin1Char(' '));
}

// Every combination of the element's drop-down choices, the other options as they are.
QList<QJsonObject> configurations(const CryptoModel &model)
{
    const QJsonObject defaults = model.save().value(QStringLiteral("options")).toObject();
    QList<QJsonObject> result {defaults};
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        const QStringList choices = model.optionChoices(it.key());
        if (choices.isEmpty())
            continue;
        QList<QJsonObject> grown;
        for (const QJsonObject &options : std::as_const(result)) {
            for (const QString &choice : choices) {
                QJsonObject next = options;
                next.insert(it.key(), choice);
                grown << next;
            }
        }
        result = grown;
    }
    return result;
}

} // namespace

class TestInfoSweep : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ratingsFollowWhatTheElementsDo();

private:
    std::unique_ptr<CryptoModel> create(const QString &name, const QJsonObject &options) const;
    // A valid value for the input, or none for an optional input best left unconnected.
    PortValue validInput(const QString &name, const QString &category, const QJsonObject &options,
                         const QString &label, const QList<QByteArray> &partner) const;
    // The element run with valid inputs; the outputs of its encrypting partner feed a decryption.
    std::unique_ptr<CryptoModel> run(const QString &name, const QJsonObject &options) const;

    graph::ModelRegistry registry;
    // The key pair of each public-key category: private and public key.
    QHash<QString, QList<QByteArray>> keys;
};

void TestInfoSweep::initTestCase()
{
    loadProviders();
    registerCryptoNodes(registry);
    for (const QString &name : registry.names()) {
        if (!name.endsWith(QLatin1String(" Key Pair")))
            continue;
        const std::unique_ptr<NodeModel> pair = registry.create(name);
        QVERIFY2(pair->output(0) && pair->output(1), qPrintable(name));
        keys.insert(registry.category(name), {*pair->output(0), *pair->output(1)});
    }
    QVERIFY(keys.size() >= 9);
}

std::unique_ptr<CryptoModel> TestInfoSweep::create(const QString &name, const QJsonObject &options) const
{
    std::unique_ptr<NodeModel> model = registry.create(name);
    model->restore(QJsonObject {{QStringLiteral("name"), name}, {QStringLiteral("options"), options}});
    return std::unique_ptr<CryptoModel>(static_cast<CryptoModel *>(model.release()));
}

PortValue TestInfoSweep::validInput(const QString &name, const QString &category, const QJsonObject &options,
                                    const QString &label, const QList<QByteArray> &partner) const
{
    const QString top = category.section(QLatin1Char('/'), 0, 0);
    const QString port = label.toLower();
    const QString cipher = options.value(QStringLiteral("cipher")).toString();
    if (top == QLatin1String("Symmetric Ciphers")) {
        const CipherInfo info = cipherInfo(cipher);
        if (port == QLatin1String("plaintext"))
            return randomBytes(32);
        if (port == QLatin1String("ciphertext"))
            return partner.value(0);
        if (port == QLatin1String("key"))
            return randomBytes(info.keyLength);
        if (port == QLatin1String("iv"))
            return info.ivLength > 0 ? PortValue(randomBytes(info.ivLength)) : std::nullopt;
        if (port == QLatin1String("tag"))
            return info.aead ? PortValue(partner.value(1)) : std::nullopt;
        return std::nullopt;
    }
    if (top == QLatin1String("MAC")) {
        if (port == QLatin1String("key")) {
            if (name == QLatin1String("CMAC") || name == QLatin1String("GMAC"))
                return randomBytes(cipherInfo(cipher).keyLength);
            if (name == QLatin1String("SIPHASH"))
                return randomBytes(16);
            return randomBytes(32);
        }
        if (port == QLatin1String("iv"))
            return randomBytes(12);
        if (port == QLatin1String("data"))
            return QByteArray("message");
        return std::nullopt;
    }
    if (top == QLatin1String("KDF")) {
        if (port == QLatin1String("password"))
            return QByteArray("correct horse battery staple");
        if (port == QLatin1String("salt"))
            return randomBytes(16);
        if (port == QLatin1String("input key"))
            return randomBytes(64); // a PRK as long as any hash
        return std::nullopt;
    }
    if (top == QLatin1String("Hash"))
        return QByteArray("abc");
    const QList<QByteArray> pair = keys.value(category);
    if (port == QLatin1String("private key"))
        return pair.value(0);
    if (port == QLatin1String("public key") || port == QLatin1String("peer public key"))
        return pair.value(1);
    if (port == QLatin1String("plaintext")
        && options.value(QStringLiteral("padding")) == QLatin1String("None")) {
        // Raw RSA takes a number below the modulus, written at the modulus' length.
        const auto *der = reinterpret_cast<const unsigned char *>(pair.value(1).constData());
        const PkeyPtr key(d2i_PUBKEY(nullptr, &der, long(pair.value(1).size())));
        return key ? PortValue(QByteArray(1, '\0') + randomBytes(EVP_PKEY_get_size(key.get()) - 1))
                   : std::nullopt;
    }
    if (port == QLatin1String("message") || port == QLatin1String("plaintext"))
        return QByteArray("a short message");
    if (port == QLatin1String("signature"))
        return partner.isEmpty() ? PortValue(QByteArray(64, '\x01')) : PortValue(partner.value(0));
    if (port == QLatin1String("ciphertext"))
        return partner.value(0);
    return std::nullopt;
}

std::unique_ptr<CryptoModel> TestInfoSweep::run(const QString &name, const QJsonObject &options) const
{
    const QString category = registry.category(name);
    // A decryption reads what its encrypting partner made with the same options and key.
    QList<QByteArray> partner;
    QString partnerName;
    if (name.endsWith(QLatin1String(" Decrypt")))
        partnerName = name.chopped(8) + QStringLiteral(" Encrypt");
    else if (name.endsWith(QLatin1String(" Decapsulate")))
        partnerName = name.chopped(12) + QStringLiteral(" Encapsulate");
    else if (name.endsWith(QLatin1String(" Verify")))
        partnerName = name.chopped(7) + QStringLiteral(" Sign");
    QList<PortValue> inputs;
    std::unique_ptr<CryptoModel> model = create(name, options);
    if (!partnerName.isEmpty() && registry.contains(partnerName)) {
        QJsonObject partnerOptions = options;
        const std::unique_ptr<CryptoModel> encrypt = create(partnerName, partnerOptions);
        QList<PortValue> partnerInputs;
        for (int i = 0; i < int(encrypt->portCount(graph::PortType::In)); ++i) {
            partnerInputs << validInput(partnerName, category, options,
                                        encrypt->portLabel(graph::PortType::In, i), {});
            encrypt->setInput(i, partnerInputs.last());
        }
        if (encrypt->status() == NodeModel::Ok) {
            for (int i = 0; i < int(encrypt->portCount(graph::PortType::Out)); ++i)
                partner << encrypt->output(i).value_or(QByteArray());
        } else {
            partner << QByteArray(48, '\x02') << QByteArray(16, '\x03');
        }
        // The same key and IV as the partner had.
        for (int i = 0; i < int(model->portCount(graph::PortType::In)); ++i) {
            const QString label = model->portLabel(graph::PortType::In, i).toLower();
            if ((label == QLatin1String("key") || label == QLatin1String("iv")) && i < partnerInputs.size())
                inputs << partnerInputs.at(i);
            else
                inputs << validInput(name, category, options, model->portLabel(graph::PortType::In, i),
                                     partner);
        }
    } else {
        for (int i = 0; i < int(model->portCount(graph::PortType::In)); ++i)
            inputs << validInput(name, category, options, model->portLabel(graph::PortType::In, i), partner);
    }
    for (int i = 0; i < inputs.size(); ++i)
        model->setInput(i, inputs.at(i));
    return model;
}

void TestInfoSweep::ratingsFollowWhatTheElementsDo()
{
    static const QStringList brokenForSigning
        = {QStringLiteral("MD4"), QStringLiteral("MD5"), QStringLiteral("MD5-SHA1"), QStringLiteral("SHA1")};
    QStringList problems;
    int runs = 0;
    for (const QString &name : registry.names()) {
        const QString category = registry.category(name);
        if (!isRatedCategory(category.section(QLatin1Char('/'), 0, 0)))
            continue;
        std::unique_ptr<CryptoModel> defaults;
        {
            const KeyGenerationDeferral noKeys;
            defaults = create(name, {});
        }
        const bool keyPair = name.endsWith(QLatin1String(" Key Pair"));
        const QList<QJsonObject> all = configurations(*defaults);
        QVERIFY2(all.size() <= 2000, qPrintable(name));
        for (const QJsonObject &options : all) {
            const ElementDoc doc = elementDoc(name, category, options);
            const QString where = name + QLatin1Char(' ') + describe(options);
            const QString digest = options.value(QStringLiteral("digest")).toString();
            if (name.endsWith(QLatin1String(" Sign")) && brokenForSigning.contains(digest)
                && doc.rating == SecurityRating::Recommended)
                problems << where + QStringLiteral(": a broken digest signs as Recommended");
            if (name == QLatin1String("CMAC")
                && cipherInfo(options.value(QStringLiteral("cipher")).toString()).blockSize == 8
                && doc.rating == SecurityRating::Recommended)
                problems << where + QStringLiteral(": CMAC over a 64-bit block cipher is Recommended");
            if (keyPair)
                continue; // nothing to run: a key pair has no inputs and never fails
            const std::unique_ptr<CryptoModel> model = run(name, options);
            ++runs;
            if (model->status() == NodeModel::Error && doc.rating != SecurityRating::None)
                problems << where
                        + QStringLiteral(": fails (%1) but is rated %2")
                              .arg(model->statusMessage(), QString::number(int(doc.rating)));
            if (model->status() == NodeModel::MissingInput)
                problems << where + QStringLiteral(": no valid inputs in the sweep: ")
                        + model->statusMessage();
        }
    }
    qInfo("%d configurations run", runs);
    for (const QString &problem : std::as_const(problems))
        qWarning("%s", qPrintable(problem));
    QVERIFY(runs > 1000);
    QVERIFY2(problems.isEmpty(),
             qPrintable(QString::number(problems.size()) + QStringLiteral(" problems, listed above")));
}

TEMBRIX_TEST(TestInfoSweep)

#include "tst_infosweep.moc"
