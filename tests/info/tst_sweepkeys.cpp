// The public-key elements through the real panel: their options (digest, padding, key type)
// crossed pairwise with keys of several strengths on their key inputs (RSA 3072 down to 1024,
// P-384 down to P-192, finite-field groups of 3072 bits down to 1024), each decryption, check and
// agreement fed what its partner made with the matching key. Checks what every rating must hold
// (StrengthSweep.h).
#include "StrengthSweep.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QTest>

#include <openssl/pem.h>
#include <openssl/x509.h>

using namespace strengthsweep;

namespace {

// One key in the two encodings the elements' inputs take. Pairs come either from encode() or from
// the outputs of a key pair element.
struct KeyPair
{
    QByteArray privateKey; // PKCS #8 PEM
    QByteArray publicKey; // SubjectPublicKeyInfo DER
    // EVP_PKEY_get_size of the key, for instance 384 for RSA 3072 and 128 for RSA 1024. It stays 0
    // in pairs taken from a key pair element; only the unpadded plaintext reads it.
    int modulusBytes = 0;
};

// A null key gives an empty pair rather than a failure here; the last loop of initTestCase() turns
// empty encodings into a failure that names the category.
KeyPair encode(EVP_PKEY *key)
{
    KeyPair pair;
    if (!key)
        return pair;
    const BioPtr bio(BIO_new(BIO_s_mem()));
    // The null cipher leaves the PEM unencrypted, so no passphrase is needed to read it.
    if (PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char *data = nullptr;
        // The pointer leads into the BIO's own buffer, so the bytes have to be copied while bio is
        // alive.
        const long size = BIO_get_mem_data(bio.get(), &data);
        pair.privateKey = QByteArray(data, int(size));
    }
    // A null pointer makes i2d_PUBKEY allocate the buffer, which is why it is released with
    // OPENSSL_free below.
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    // An error returns a negative length. It is raised to 0 because QByteArray takes a negative
    // size as a request to measure a zero-terminated string.
    pair.publicKey = QByteArray(reinterpret_cast<const char *>(der), std::max(length, 0));
    OPENSSL_free(der);
    pair.modulusBytes = EVP_PKEY_get_size(key);
    return pair;
}

// RSA keys are asked for by bits with an empty parameter, EC and DH keys by the name of their
// curve or group with 0 bits. The temporary key lives until encode() has returned.
KeyPair generated(const char *algorithm, const QByteArray &parameter, int bits)
{
    return encode(generatedKey(algorithm, parameter, bits).get());
}

// Swaps the ending of the consuming side for that of the producing side: "RSA Verify" loses the 7
// characters of " Verify" and becomes "RSA Sign". Any other name, a signing element's included,
// gives an empty string and so has no partner.
QString partnerOf(const QString &type)
{
    for (const auto &[from, to] :
         {std::pair {" Decrypt", " Encrypt"}, std::pair {" Decapsulate", " Encapsulate"},
          std::pair {" Verify", " Sign"}}) {
        if (type.endsWith(QLatin1String(from)))
            return type.chopped(int(qstrlen(from))) + QLatin1String(to);
    }
    return {};
}

} // namespace

// initTestCase() makes the keys once, and each data row then sweeps one element with the keys of
// its category.
class TestSweepKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ratingsHoldOnEveryKeyElement_data();
    void ratingsHoldOnEveryKeyElement();
    void cleanupTestCase();

private:
    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
    // The keys of each category, strongest first, and a second key of each strength for agreements.
    QHash<QString, QList<KeyPair>> keys;
    // Runs parallel to keys: the same index gives a different key of the same strength, so that
    // both sides of an agreement weaken together.
    QHash<QString, QList<KeyPair>> peers;
    int runs = 0;
};

void TestSweepKeys::initTestCase()
{
    loadProviders();
    registerCryptoNodes(*registry);
    // NIST SP 800-57 Part 1 Rev. 5, Table 2: 128, 112, about 96 and 80 bits in each family.
    for (int round = 0; round < 2; ++round) {
        // Both rounds append in the same order, which keeps the indexes of keys and peers aligned.
        auto &into = round == 0 ? keys : peers;
        for (const int bits : {3072, 2048, 1536, 1024})
            into[QStringLiteral("RSA")] << generated("RSA", {}, bits);
        for (const char *curve : {"P-384", "P-256", "P-224", "P-192"})
            into[QStringLiteral("ECC/ECDSA & ECDH")] << generated("EC", curve, 0);
        for (const char *group : {"ffdhe3072", "ffdhe2048", "modp_1536", "dh_1024_160"})
            into[QStringLiteral("Diffie-Hellman")] << generated("DH", group, 0);
    }
    // The remaining categories take their keys from their own key pair element. A category that
    // already has keys is skipped, so the families above keep their four strengths, and of several
    // key pair elements in one category only the first is used.
    for (const QString &name : registry->names()) {
        const QString category = registry->category(name);
        if (!name.endsWith(QLatin1String(" Key Pair")) || keys.contains(category))
            continue;
        for (int round = 0; round < 2; ++round) {
            // A new element in each round gives the peer a key of its own. Output 0 is the private
            // key and output 1 the public one.
            const std::unique_ptr<graph::NodeModel> pair = registry->create(name);
            QVERIFY2(pair->output(0) && pair->output(1), qPrintable(name));
            (round == 0 ? keys : peers)[category] << KeyPair {*pair->output(0), *pair->output(1), 0};
        }
    }
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        for (const KeyPair &pair : it.value())
            QVERIFY2(!pair.privateKey.isEmpty() && !pair.publicKey.isEmpty(), qPrintable(it.key()));
    }
}

void TestSweepKeys::ratingsHoldOnEveryKeyElement_data()
{
    QTest::addColumn<QString>("type");
    for (const QString &name : registry->names()) {
        // Only the part before the first slash counts: "ECC/ECDSA & ECDH" is matched as "ECC".
        const QString top = registry->category(name).section(QLatin1Char('/'), 0, 0);
        if (top == QLatin1String("RSA") || top == QLatin1String("ECC")
            || top == QLatin1String("Diffie-Hellman") || top == QLatin1String("Post-Quantum"))
            QTest::newRow(qPrintable(name)) << name;
    }
}

void TestSweepKeys::ratingsHoldOnEveryKeyElement()
{
    QFETCH(QString, type);
    const QString category = registry->category(type);
    std::unique_ptr<graph::NodeModel> created;
    {
        // This instance is only asked for its options, choices and port labels, so it needs no
        // key. The block ends the deferral before the partner is created and the sweep runs.
        const KeyGenerationDeferral noKeys;
        created = registry->create(type);
    }
    auto *defaults = static_cast<CryptoModel *>(created.get());
    const QJsonObject plain = defaults->save().value(QStringLiteral("options")).toObject();
    Plan plan;
    QStringList keysOfOptions;
    QList<QStringList> choices;
    for (auto it = plain.constBegin(); it != plain.constEnd(); ++it) {
        const QStringList offered = defaults->optionChoices(it.key());
        // An option without a list of choices gets no dimension and is left out of the
        // configurations.
        if (offered.isEmpty())
            continue;
        keysOfOptions << it.key();
        choices << offered;
        plan.dimensions << Dimension {it.key(), int(offered.size()), false};
    }
    QStringList labels;
    for (int i = 0; i < int(defaults->portCount(graph::PortType::In)); ++i)
        labels << defaults->portLabel(graph::PortType::In, i).toLower();
    const QList<KeyPair> &family = keys[category];
    // The key comes after the option dimensions: with two options they are 0 and 1, and the key is
    // 2.
    const int keyDimension = int(plan.dimensions.size());
    // An element without inputs takes no key, so more than one level would only repeat the same
    // run.
    plan.dimensions << Dimension {QStringLiteral("key"), labels.isEmpty() ? 1 : int(family.size()), true,
                                  true};

    const QString partnerType = partnerOf(type);
    // One partner serves every row. The lambda below holds it by reference, which works because
    // the sweep runs before this function returns.
    std::unique_ptr<graph::NodeModel> partner
        = partnerType.isEmpty() ? nullptr : registry->create(partnerType);
    plan.configure = [&](const QList<int> &row) {
        Configuration configuration;
        for (int d = 0; d < keysOfOptions.size(); ++d)
            configuration.options.insert(keysOfOptions.at(d), choices.at(d).at(row.at(d)));
        // The same level picks the key and its peer; value() gives an empty pair where the list
        // has no such index.
        const KeyPair key = family.value(row.at(keyDimension));
        const KeyPair peer = peers[category].value(row.at(keyDimension));
        const bool raw
            = configuration.options.value(QStringLiteral("padding")).toString() == QLatin1String("None");
        // Without padding the input must be as long as the modulus and smaller than it as a
        // number. The leading zero byte ensures the second: for RSA 1024 it is one 0x00 and 127
        // bytes of 0x42.
        const QByteArray plaintext = raw ? QByteArray(1, '\0') + QByteArray(key.modulusBytes - 1, '\x42')
                                         : QByteArray("a short message");
        // What the partner makes with the matching key: a signature, a ciphertext.
        QByteArray made = QByteArray(64, '\x01');
        if (partner) {
            {
                // The partner gets the row's options before its inputs, so the signature or
                // ciphertext is made with the same digest and padding that the element under test
                // will expect.
                const graph::DeferredEvaluation deferred;
                partner->restore({{QStringLiteral("name"), partnerType},
                                  {QStringLiteral("options"), configuration.options}});
            }
            QList<graph::PortValue> inputs;
            for (int i = 0; i < int(partner->portCount(graph::PortType::In)); ++i) {
                const QString label = partner->portLabel(graph::PortType::In, i).toLower();
                inputs << (label == QLatin1String("private key")      ? graph::PortValue(key.privateKey)
                               : label == QLatin1String("public key") ? graph::PortValue(key.publicKey)
                                                                      : graph::PortValue(plaintext));
            }
            partner->setInputs(inputs);
            // Where the partner yields nothing for this combination, the 64 filler bytes stay and
            // the element is still fed something.
            made = partner->output(0).value_or(made);
        }
        // Feeds are matched to inputs by position, so each label adds exactly one, and an unknown
        // label adds an empty one to keep the later ones in place.
        for (const QString &label : std::as_const(labels)) {
            if (label == QLatin1String("private key"))
                configuration.feeds << Feed::hex(key.privateKey);
            else if (label == QLatin1String("public key"))
                configuration.feeds << Feed::hex(key.publicKey);
            else if (label == QLatin1String("peer public key"))
                configuration.feeds << Feed::hex(peer.publicKey);
            else if (label == QLatin1String("signature") || label == QLatin1String("ciphertext"))
                configuration.feeds << Feed::hex(made);
            else if (label == QLatin1String("plaintext") || label == QLatin1String("message"))
                configuration.feeds << Feed::hex(plaintext);
            else
                configuration.feeds << Feed::none();
        }
        return configuration;
    };

    const SweepReport report = sweepElement(registry, type, plan, 3);
    runs += report.runs;
    const QString failure = sweepFailure(type, report);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Without this, an element whose every configuration failed to get a rating would pass.
    QVERIFY(report.rated > 0);
}

void TestSweepKeys::cleanupTestCase()
{
    qInfo("%d configurations run", runs);
}

TEMBRIX_TEST(TestSweepKeys)

#include "tst_sweepkeys.moc"
