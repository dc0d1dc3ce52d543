// Sweeps the real catalogue with every choice of every drop-down, and every spin box at its
// minimum, its maximum and each boundary the ratings draw: each element is given valid inputs
// and run, and its rating must not claim what the element does not do. A rating is a security
// claim; a configuration the element refuses, or one the standards call broken, must never
// read "Recommended". One data row per element type keeps each row short under the sanitizers.
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/ModelRegistry.h"
#include "info/CipherPortDoc.h"
#include "info/ElementDoc.h"
#include "info/PortDoc.h"
#include "support/TestRegistry.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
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
QList<QJsonObject> dropDownConfigurations(const CryptoModel &model)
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

// The values where a rating changes: the least tag, MAC, XOF output and key lengths the
// ratings accept and the ones just below them, and OWASP's work factors (NIST SP 800-38D,
// SP 800-185, FIPS 202, SP 800-132, OWASP Password Storage Cheat Sheet, RFC 9106).
QList<int> boundaries(const QString &category, const QString &key)
{
    static const QHash<QString, QList<int>> table = {
        {QStringLiteral("taglen"), {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {QStringLiteral("size"), {1, 3, 4, 7, 8, 16, 32, 64}},
        {QStringLiteral("length"), {1, 13, 14, 32}},
        {QStringLiteral("iter"), {1, 2, 4, 5, 209999, 210000, 599999, 600000, 1299999, 1300000}},
        {QStringLiteral("memory"), {7167, 7168, 19455, 19456}},
        {QStringLiteral("lanes"), {2, 4}},
        {QStringLiteral("log2n"), {13, 16, 17}},
        {QStringLiteral("r"), {8, 16}},
        {QStringLiteral("p"), {2, 9, 10}},
    };
    // An XOF's output: half of it is its collision resistance.
    if (category.startsWith(QLatin1String("Hash/")) && key == QLatin1String("length"))
        return {1, 15, 16, 31, 32, 64};
    return table.value(key);
}

// Elements whose spin boxes set the work of one run: their spin boxes vary with the drop-downs
// at their defaults only, so that no row takes near a minute under the sanitizers.
bool setsWork(const QString &name)
{
    return name == QLatin1String("PBKDF2") || name == QLatin1String("scrypt")
        || name == QLatin1String("Argon2");
}

struct Configuration
{
    QJsonObject options;
    bool dropDownsOnly = false; // the spin boxes at their defaults
};

} // namespace

class TestInfoSweep : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ratingsFollowWhatTheElementsDo_data();
    void ratingsFollowWhatTheElementsDo();
    void cleanupTestCase();

private:
    std::unique_ptr<CryptoModel> create(const QString &name, const QJsonObject &options) const;
    // The drop-down combinations, then each spin box at its bounds and boundaries.
    QList<Configuration> configurations(const QString &name, const CryptoModel &defaults) const;
    // A valid value for the input, or none for an optional input best left unconnected.
    PortValue validInput(const QString &name, const QString &category, const QJsonObject &options,
                         const QString &label, const QList<QByteArray> &partner) const;
    // The element run with valid inputs, but for the input unconnected (-1: none); the outputs
    // of its encrypting partner feed a decryption.
    std::unique_ptr<CryptoModel> run(const QString &name, const QJsonObject &options, int unconnected) const;

    graph::ModelRegistry registry;
    // The key pair of each public-key category: private and public key.
    QHash<QString, QList<QByteArray>> keys;
    int rows = 0;
    int rowsRun = 0;
    int runs = 0;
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

QList<Configuration> TestInfoSweep::configurations(const QString &name, const CryptoModel &defaults) const
{
    const QList<QJsonObject> dropDowns = dropDownConfigurations(defaults);
    QList<Configuration> result;
    for (const QJsonObject &options : dropDowns)
        result.append({options, true});
    const QJsonObject plain = defaults.save().value(QStringLiteral("options")).toObject();
    for (auto it = plain.constBegin(); it != plain.constEnd(); ++it) {
        if (defaults.optionBounds(it.key()).isEmpty())
            continue;
        for (const QJsonObject &base : setsWork(name) ? dropDowns.mid(0, 1) : dropDowns) {
            // The bounds follow the drop-downs (a tag length by mode, an HKDF length by digest).
            const std::unique_ptr<CryptoModel> model = create(name, base);
            const QList<int> bounds = model->optionBounds(it.key());
            QList<int> values = boundaries(registry.category(name), it.key()) << bounds;
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            for (const int value : std::as_const(values)) {
                if (!model->optionAllows(it.key(), value) || value == base.value(it.key()).toInt())
                    continue;
                QJsonObject next = base;
                next.insert(it.key(), value);
                result.append({next, false});
            }
        }
    }
    return result;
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

std::unique_ptr<CryptoModel> TestInfoSweep::run(const QString &name, const QJsonObject &options,
                                                int unconnected) const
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
        // The input left unconnected is left so on both sides (a key wrap's standard IV).
        const QString left = model->portLabel(graph::PortType::In, unconnected);
        for (int i = 0; i < int(encrypt->portCount(graph::PortType::In)); ++i) {
            const QString label = encrypt->portLabel(graph::PortType::In, i);
            partnerInputs << (!left.isEmpty() && label == left
                                  ? std::nullopt
                                  : validInput(partnerName, category, options, label, {}));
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
        model->setInput(i, i == unconnected ? std::nullopt : inputs.at(i));
    return model;
}

void TestInfoSweep::ratingsFollowWhatTheElementsDo_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : registry.names()) {
        if (isRatedCategory(registry.category(name).section(QLatin1Char('/'), 0, 0))) {
            QTest::newRow(qPrintable(name)) << name;
            ++rows;
        }
    }
}

void TestInfoSweep::ratingsFollowWhatTheElementsDo()
{
    QFETCH(QString, name);
    static const QStringList brokenForSigning
        = {QStringLiteral("MD4"), QStringLiteral("MD5"), QStringLiteral("MD5-SHA1"), QStringLiteral("SHA1")};
    QStringList problems;
    const QString category = registry.category(name);
    std::unique_ptr<CryptoModel> defaults;
    {
        const KeyGenerationDeferral noKeys;
        defaults = create(name, {});
    }
    const bool keyPair = name.endsWith(QLatin1String(" Key Pair"));
    const QList<Configuration> all = configurations(name, *defaults);
    QVERIFY2(all.size() <= 3000, qPrintable(QString::number(all.size())));
    for (const Configuration &configuration : all) {
        const QJsonObject &options = configuration.options;
        const ElementDoc doc = elementDoc(name, category, options);
        const QString where = name + QLatin1Char(' ') + describe(options);
        const QString digest = options.value(QStringLiteral("digest")).toString();
        const bool recommended = doc.rating == SecurityRating::Recommended;
        if (name.endsWith(QLatin1String(" Sign")) && brokenForSigning.contains(digest) && recommended)
            problems << where + QStringLiteral(": a broken digest signs as Recommended");
        if (name == QLatin1String("CMAC")
            && cipherInfo(options.value(QStringLiteral("cipher")).toString()).blockSize == 8 && recommended)
            problems << where + QStringLiteral(": CMAC over a 64-bit block cipher is Recommended");
        // NIST SP 800-38D §5.2.1.2: a tag under 96 bits only under Appendix C's limits.
        if (name.endsWith(QLatin1String(" Encrypt")) && category.startsWith(QLatin1String("Symmetric"))
            && cipherInfo(options.value(QStringLiteral("cipher")).toString()).aead
            && options.value(QStringLiteral("taglen")).toInt() < 12 && recommended)
            problems << where + QStringLiteral(": a tag under 12 bytes is Recommended");
        // NIST SP 800-185 §8.4.2, SP 800-107 Rev. 1 §5.3.3.
        const int size = options.value(QStringLiteral("size")).toInt();
        if (category == QLatin1String("MAC") && size > 0 && size < 8 && recommended)
            problems << where + QStringLiteral(": a MAC under 8 bytes is Recommended");
        // FIPS 202 Appendix A.1: collision resistance of half the output, held to 112 bits as any
        // digest (NIST SP 800-57 Part 1 Rev. 5, Table 3).
        if (category.startsWith(QLatin1String("Hash/")) && options.contains(QStringLiteral("length"))
            && options.value(QStringLiteral("length")).toInt() * 4 < 112 && recommended)
            problems << where
                    + QStringLiteral(": an XOF output under 112 bits of collision resistance is "
                                     "Recommended");
        if (keyPair)
            continue; // nothing to run: a key pair has no inputs and never fails
        const std::unique_ptr<CryptoModel> model = run(name, options, -1);
        ++runs;
        if (!model->unappliedOptions().isEmpty())
            problems << where + QStringLiteral(": the sweep set a value the element does not offer");
        if (model->status() == NodeModel::Error && doc.rating != SecurityRating::None)
            problems << where
                    + QStringLiteral(": fails (%1) but is rated %2")
                          .arg(model->statusMessage(), QString::number(int(doc.rating)));
        if (model->status() == NodeModel::MissingInput)
            problems << where + QStringLiteral(": no valid inputs in the sweep: ") + model->statusMessage();
        if (!configuration.dropDownsOnly || model->status() != NodeModel::Ok)
            continue;
        // An input the page calls optional may be left unconnected without an error.
        for (int i = 0; i < int(model->portCount(graph::PortType::In)); ++i) {
            const QString label = model->portLabel(graph::PortType::In, i);
            const PortDoc port = inputPortDoc(name, category, options, label);
            if (!model->isInputOptional(i) || port.required || port.unused
                || !validInput(name, category, options, label, {}))
                continue;
            const std::unique_ptr<CryptoModel> without = run(name, options, i);
            ++runs;
            if (without->status() == NodeModel::Error)
                problems << where
                        + QStringLiteral(": fails without the optional input %1 (%2)")
                              .arg(label, without->statusMessage());
        }
    }
    ++rowsRun;
    for (const QString &problem : std::as_const(problems))
        qWarning("%s", qPrintable(problem));
    QVERIFY2(problems.isEmpty(),
             qPrintable(QString::number(problems.size()) + QStringLiteral(" problems, listed above")));
}

void TestInfoSweep::cleanupTestCase()
{
    qInfo("%d configurations run", runs);
    // The whole catalogue, when every row ran.
    if (rowsRun == rows)
        QVERIFY(runs > 3000);
}

TEMBRIX_TEST(TestInfoSweep)

#include "tst_infosweep.moc"
