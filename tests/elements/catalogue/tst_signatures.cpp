#include "KeyTestSupport.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace keytest;
using graph::PortType;

namespace {

struct Made
{
    std::unique_ptr<graph::NodeModel> owner;
    CryptoModel *model = nullptr;
};

QString displayText(CryptoModel *model)
{
    return model->displayLabel()->text();
}

QByteArray out(CryptoModel *model)
{
    return model->output(0).value_or(QByteArray("<none>"));
}

const QByteArray valid(1, '\x01');
const QByteArray invalid(1, '\x00');

// What the family's keys, scheme and options are for one signing round trip.
struct Case
{
    QString keyName;
    QString variant;
    QString digest; // empty: the element's default
    QString padding; // empty: no padding option
};

} // namespace

Q_DECLARE_METATYPE(Case)

class TestSignatures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void elements_data();
    void elements();
    void roundTrip_data();
    void roundTrip();
    void verifyDisagreesOnOptions_data();
    void verifyDisagreesOnOptions();
    void pssKeyVerifiesPssOnly_data();
    void pssKeyVerifiesPssOnly();
    void unreadableSignatureIsInvalid_data();
    void unreadableSignatureIsInvalid();
    void ed25519KnownAnswers_data();
    void ed25519KnownAnswers();
    void rsaPkcs1MatchesOpenssl_data();
    void rsaPkcs1MatchesOpenssl();
    void opensslVerifiesSignatures_data();
    void opensslVerifiesSignatures();
    void opensslSignaturesVerify_data();
    void opensslSignaturesVerify();
    void sm2UsesStandardIdentifier();
    void errors_data();
    void errors();
    void missingSignatureInput();
    void cppCode_data();
    void cppCode();

private:
    Made make(const QString &type, const QJsonObject &options = {});
    QByteArray keyFor(const QString &keyName, const QString &variant);
    graph::ModelRegistry registry;
    QHash<QString, QByteArray> keys;
    OpensslCli cli;
};

void TestSignatures::initTestCase()
{
    loadProviders();
    registerRsa(registry);
    registerEcc(registry);
    registerPostQuantum(registry);
}

Made TestSignatures::make(const QString &type, const QJsonObject &options)
{
    Made made;
    made.owner = registry.create(type);
    made.model = dynamic_cast<CryptoModel *>(made.owner.get());
    if (made.model && !options.isEmpty())
        made.model->restore(QJsonObject {{"name", type}, {"options", options}});
    return made;
}

// One private key per variant, made once per run.
QByteArray TestSignatures::keyFor(const QString &keyName, const QString &variant)
{
    const QString id = keyName + QLatin1Char('/') + variant;
    if (!keys.contains(id)) {
        for (const KeyVariant &candidate : findTechnology(keyName)->variants) {
            if (candidate.label == variant)
                keys.insert(id, generateKeyPair(candidate));
        }
    }
    return keys.value(id);
}

void TestSignatures::elements_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("current");
    QTest::newRow("RSA") << "RSA" << QStringList {"digest", "padding"}
                         << QStringList {"SHA2-256", "PKCS#1 v1.5"};
    QTest::newRow("ECDSA") << "ECDSA" << QStringList {"digest"} << QStringList {"SHA2-256"};
    QTest::newRow("EdDSA") << "EdDSA" << QStringList {} << QStringList {};
    QTest::newRow("SM2") << "SM2" << QStringList {"digest"} << QStringList {"SM3"};
    QTest::newRow("ML-DSA") << "ML-DSA" << QStringList {} << QStringList {};
    QTest::newRow("SLH-DSA") << "SLH-DSA" << QStringList {} << QStringList {};
}

void TestSignatures::elements()
{
    QFETCH(QString, scheme);
    QFETCH(QStringList, options);
    QFETCH(QStringList, current);
    const QString signName = scheme + QStringLiteral(" Sign");
    if (!registry.names().contains(signName))
        QSKIP("not provided by this OpenSSL");
    Made sign = make(signName);
    Made verify = make(scheme + QStringLiteral(" Verify"));
    QCOMPARE(registry.category(signName), registry.category(scheme + QStringLiteral(" Verify")));
    QCOMPARE(sign.model->portCount(PortType::In), 2u);
    QCOMPARE(sign.model->portLabel(PortType::In, 0), QStringLiteral("Private key"));
    QCOMPARE(sign.model->portLabel(PortType::In, 1), QStringLiteral("Message"));
    QCOMPARE(sign.model->portLabel(PortType::Out, 0), QStringLiteral("Signature"));
    QCOMPARE(verify.model->portCount(PortType::In), 3u);
    QCOMPARE(verify.model->portLabel(PortType::In, 0), QStringLiteral("Public key"));
    QCOMPARE(verify.model->portLabel(PortType::In, 2), QStringLiteral("Signature"));
    QCOMPARE(verify.model->portLabel(PortType::Out, 0), QStringLiteral("Valid (01/00)"));
    for (Made *made : {&sign, &verify}) {
        QCOMPARE(made->model->detailsWidget()->findChildren<QComboBox *>().size(), options.size());
        for (qsizetype i = 0; i < options.size(); ++i)
            QCOMPARE(made->model->optionText(options.at(i)), current.at(i));
        QCOMPARE(made->model->status(), int(graph::NodeModel::MissingInput));
    }
    if (options.contains(QStringLiteral("digest"))) {
        auto *digest = sign.model->detailsWidget()->findChild<QComboBox *>();
        QCOMPARE(digest->count(), digestNames().size());
    }
}

void TestSignatures::roundTrip_data()
{
    QTest::addColumn<Case>("params");
    for (const Technology &technology : publicKeyTechnologies()) {
        if (technology.keyName == QLatin1String("X25519/X448") || technology.keyName == QLatin1String("DH")
            || technology.keyName == QLatin1String("ML-KEM"))
            continue;
        for (const KeyVariant &variant : technology.variants) {
            const bool rsa = technology.keyName == QLatin1String("RSA");
            // An RSA-PSS key signs with PSS only.
            const QString padding = variant.algorithm == "RSA-PSS" ? QStringLiteral("PSS")
                : rsa                                              ? QStringLiteral("PKCS#1 v1.5")
                                                                   : QString();
            QTest::newRow(qPrintable(variant.label)) << Case {technology.keyName, variant.label, {}, padding};
            if (rsa) {
                QTest::newRow(qPrintable(variant.label + QStringLiteral(" PSS SHA2-512"))) << Case {
                    technology.keyName, variant.label, QStringLiteral("SHA2-512"), QStringLiteral("PSS")};
            }
        }
    }
    QTest::newRow("RSA 2048 SHA3-256") << Case {"RSA", "RSA 2048", "SHA3-256", "PKCS#1 v1.5"};
    QTest::newRow("RSA 2048 SHA1") << Case {"RSA", "RSA 2048", "SHA1", "PKCS#1 v1.5"};
    QTest::newRow("P-384 SHA2-384") << Case {"EC", "P-384", "SHA2-384", {}};
    QTest::newRow("P-256 SHA3-512") << Case {"EC", "P-256", "SHA3-512", {}};
}

// Sign, verify, and fail on a changed message or signature; the elements stay Ok throughout.
void TestSignatures::roundTrip()
{
    QFETCH(Case, params);
    const Technology &technology = *findTechnology(params.keyName);
    bool present = false;
    for (const KeyVariant &variant : technology.variants)
        present = present || variant.label == params.variant;
    if (!present)
        QSKIP("not provided by this OpenSSL");
    QJsonObject options;
    if (!params.digest.isEmpty())
        options.insert("digest", params.digest);
    if (!params.padding.isEmpty())
        options.insert("padding", params.padding);
    Made sign = make(technology.scheme + QStringLiteral(" Sign"), options);
    Made verify = make(technology.scheme + QStringLiteral(" Verify"), options);
    if (!params.digest.isEmpty())
        QCOMPARE(sign.model->optionText("digest"), params.digest);

    const QByteArray privateKey = keyFor(params.keyName, params.variant);
    const QByteArray publicKey = exportPublicKey(parseKey(privateKey).get(), true); // PEM on the key input
    const QByteArray message("The quick brown fox jumps over the lazy dog");
    sign.model->setInput(0, privateKey);
    sign.model->setInput(1, message);
    QCOMPARE(sign.model->status(), int(graph::NodeModel::Ok));
    const QByteArray signature = out(sign.model);
    QVERIFY(!signature.isEmpty());
    if (params.variant == QLatin1String("Ed25519"))
        QCOMPARE(signature.size(), 64);

    verify.model->setInput(0, publicKey);
    verify.model->setInput(1, message);
    verify.model->setInput(2, signature);
    QCOMPARE(verify.model->status(), int(graph::NodeModel::Ok));
    QCOMPARE(out(verify.model), valid);
    QCOMPARE(displayText(verify.model), QStringLiteral("✔ Signature valid"));

    // The private key verifies as well: key inputs read either half.
    verify.model->setInput(0, privateKey);
    QCOMPARE(out(verify.model), valid);

    QByteArray changedMessage = message;
    changedMessage[0] = 't';
    verify.model->setInput(1, changedMessage);
    QCOMPARE(out(verify.model), invalid);
    QCOMPARE(verify.model->status(), int(graph::NodeModel::Ok));
    QCOMPARE(displayText(verify.model), QStringLiteral("✘ Signature INVALID"));

    verify.model->setInput(1, message);
    QByteArray changedSignature = signature;
    changedSignature[changedSignature.size() / 2]
        = char(changedSignature.at(changedSignature.size() / 2) ^ 0x01);
    verify.model->setInput(2, changedSignature);
    QCOMPARE(out(verify.model), invalid);
    QCOMPARE(verify.model->status(), int(graph::NodeModel::Ok));
    QVERIFY(errorQueueEmpty());
}

void TestSignatures::verifyDisagreesOnOptions_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QJsonObject>("signOptions");
    QTest::addColumn<QJsonObject>("verifyOptions");
    QTest::newRow("RSA digest") << "RSA"
                                << "RSA"
                                << "RSA 2048" << QJsonObject {{"digest", "SHA2-256"}}
                                << QJsonObject {{"digest", "SHA2-384"}};
    QTest::newRow("RSA padding") << "RSA"
                                 << "RSA"
                                 << "RSA 2048" << QJsonObject {{"padding", "PSS"}}
                                 << QJsonObject {{"padding", "PKCS#1 v1.5"}};
    QTest::newRow("ECDSA digest") << "ECDSA"
                                  << "EC"
                                  << "P-256" << QJsonObject {{"digest", "SHA2-256"}}
                                  << QJsonObject {{"digest", "SHA2-512"}};
}

void TestSignatures::verifyDisagreesOnOptions()
{
    QFETCH(QString, scheme);
    QFETCH(QString, keyName);
    QFETCH(QString, variant);
    QFETCH(QJsonObject, signOptions);
    QFETCH(QJsonObject, verifyOptions);
    if (!registry.names().contains(scheme + QStringLiteral(" Sign")))
        QSKIP("not provided by this OpenSSL");
    Made sign = make(scheme + QStringLiteral(" Sign"), signOptions);
    Made verify = make(scheme + QStringLiteral(" Verify"), verifyOptions);
    const QByteArray key = keyFor(keyName, variant);
    sign.model->setInput(0, key);
    sign.model->setInput(1, QByteArray("message"));
    verify.model->setInput(0, key);
    verify.model->setInput(1, QByteArray("message"));
    verify.model->setInput(2, out(sign.model));
    QCOMPARE(out(verify.model), invalid);
    QCOMPARE(verify.model->status(), int(graph::NodeModel::Ok));
    verify.model->restore(QJsonObject {{"name", scheme + " Verify"}, {"options", signOptions}});
    QCOMPARE(out(verify.model), valid);
}

void TestSignatures::pssKeyVerifiesPssOnly_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("signPadding");
    QTest::addColumn<QString>("verifyPadding");
    QTest::addColumn<QString>("refusal"); // empty: the signature verifies
    QTest::newRow("RSA key, PKCS#1 v1.5") << "RSA 2048" << "PKCS#1 v1.5" << "PKCS#1 v1.5" << QString();
    QTest::newRow("RSA key, PSS") << "RSA 2048" << "PSS" << "PSS" << QString();
    QTest::newRow("RSA-PSS key, PSS") << "RSA-PSS 2048 (PSS only)" << "PSS" << "PSS" << QString();
    // OpenSSL would check the PSS signature as PSS and call it valid.
    QTest::newRow("RSA-PSS key, PKCS#1 v1.5")
        << "RSA-PSS 2048 (PSS only)" << "PSS" << "PKCS#1 v1.5"
        << QStringLiteral("RSA-PSS keys sign with PSS padding only; choose PSS");
}

// An RSA-PSS key checks PSS signatures only: RSA Verify refuses another padding, as RSA Sign does,
// instead of checking a signature of another kind than the one chosen.
void TestSignatures::pssKeyVerifiesPssOnly()
{
    QFETCH(QString, variant);
    QFETCH(QString, signPadding);
    QFETCH(QString, verifyPadding);
    QFETCH(QString, refusal);
    const QByteArray key = keyFor(QStringLiteral("RSA"), variant);
    const QByteArray message("message");
    Made sign = make(QStringLiteral("RSA Sign"), {{"padding", signPadding}});
    sign.model->setInput(0, key);
    sign.model->setInput(1, message);
    QCOMPARE(sign.model->status(), int(graph::NodeModel::Ok));
    Made verify = make(QStringLiteral("RSA Verify"), {{"padding", verifyPadding}});
    verify.model->setInput(0, exportPublicKey(parseKey(key).get(), false));
    verify.model->setInput(1, message);
    verify.model->setInput(2, out(sign.model));
    if (refusal.isEmpty()) {
        QCOMPARE(verify.model->status(), int(graph::NodeModel::Ok));
        QCOMPARE(out(verify.model), valid);
        return;
    }
    QCOMPARE(verify.model->status(), int(graph::NodeModel::Error));
    QCOMPARE(verify.model->statusMessage(), refusal);
    QVERIFY(!verify.model->output(0).has_value());
    QVERIFY(errorQueueEmpty());
}

void TestSignatures::unreadableSignatureIsInvalid_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("RSA empty") << "RSA"
                               << "RSA"
                               << "RSA 2048" << QByteArray();
    QTest::newRow("RSA too long") << "RSA"
                                  << "RSA"
                                  << "RSA 2048" << QByteArray(300, '\x7f');
    QTest::newRow("RSA above modulus") << "RSA"
                                       << "RSA"
                                       << "RSA 2048" << QByteArray(256, '\xff');
    QTest::newRow("ECDSA empty") << "ECDSA"
                                 << "EC"
                                 << "P-256" << QByteArray();
    QTest::newRow("ECDSA not DER") << "ECDSA"
                                   << "EC"
                                   << "P-256" << QByteArray(64, '\x01');
    QTest::newRow("ECDSA DER with trailing byte") << "ECDSA"
                                                  << "EC"
                                                  << "P-256" << QByteArray::fromHex("3006020101020101ff");
    QTest::newRow("EdDSA short") << "EdDSA"
                                 << "EdDSA"
                                 << "Ed25519" << QByteArray(63, '\x00');
    QTest::newRow("SM2 garbage") << "SM2"
                                 << "SM2"
                                 << "SM2" << QByteArray("not a signature");
    QTest::newRow("ML-DSA empty") << "ML-DSA"
                                  << "ML-DSA"
                                  << "ML-DSA-44" << QByteArray();
    QTest::newRow("SLH-DSA one byte") << "SLH-DSA"
                                      << "SLH-DSA"
                                      << "SLH-DSA-SHA2-128f" << QByteArray(1, 'x');
}

// Only OpenSSL's result 1 is a valid signature; a negative result is an invalid one, not an error.
void TestSignatures::unreadableSignatureIsInvalid()
{
    QFETCH(QString, scheme);
    QFETCH(QString, keyName);
    QFETCH(QString, variant);
    QFETCH(QByteArray, signature);
    if (!registry.names().contains(scheme + QStringLiteral(" Verify")))
        QSKIP("not provided by this OpenSSL");
    Made verify = make(scheme + QStringLiteral(" Verify"));
    verify.model->setInput(0, keyFor(keyName, variant));
    verify.model->setInput(1, QByteArray("message"));
    verify.model->setInput(2, signature);
    QCOMPARE(verify.model->status(), int(graph::NodeModel::Ok));
    QCOMPARE(out(verify.model), invalid);
    QCOMPARE(displayText(verify.model), QStringLiteral("✘ Signature INVALID"));
    QVERIFY(errorQueueEmpty());
}

void TestSignatures::ed25519KnownAnswers_data()
{
    // RFC 8032 section 7.1, tests 1, 2 and 3.
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("publicKey");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("test 1")
        << QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")
        << QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")
        << QByteArray()
        << QByteArray::fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                               "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    QTest::newRow("test 2")
        << QByteArray::fromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb")
        << QByteArray::fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c")
        << QByteArray::fromHex("72")
        << QByteArray::fromHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                               "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    QTest::newRow("test 3")
        << QByteArray::fromHex("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7")
        << QByteArray::fromHex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025")
        << QByteArray::fromHex("af82")
        << QByteArray::fromHex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
                               "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
}

void TestSignatures::ed25519KnownAnswers()
{
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, publicKey);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, signature);
    const PkeyPtr key = keyFromRaw(QStringLiteral("ED25519"), QString(), secret, true);
    QCOMPARE(rawKeyBytes(key.get(), false), publicKey);
    Made sign = make(QStringLiteral("EdDSA Sign"));
    sign.model->setInput(0, exportPrivateKey(key.get(), false));
    sign.model->setInput(1, message);
    QCOMPARE(out(sign.model), signature);
    Made verify = make(QStringLiteral("EdDSA Verify"));
    verify.model->setInput(
        0, exportPublicKey(keyFromRaw(QStringLiteral("ED25519"), QString(), publicKey, false).get(), false));
    verify.model->setInput(1, message);
    verify.model->setInput(2, signature);
    QCOMPARE(out(verify.model), valid);
}

void TestSignatures::rsaPkcs1MatchesOpenssl_data()
{
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("cliDigest");
    QTest::newRow("SHA2-256") << "SHA2-256"
                              << "-sha256";
    QTest::newRow("SHA1") << "SHA1"
                          << "-sha1";
    QTest::newRow("SHA2-512") << "SHA2-512"
                              << "-sha512";
    QTest::newRow("SHA3-256") << "SHA3-256"
                              << "-sha3-256";
}

// PKCS #1 v1.5 signatures are deterministic: the command line must give the same bytes.
void TestSignatures::rsaPkcs1MatchesOpenssl()
{
    QFETCH(QString, digest);
    QFETCH(QString, cliDigest);
    REQUIRE_OPENSSL_CLI(cli);
    const QByteArray key = keyFor(QStringLiteral("RSA"), QStringLiteral("RSA 2048"));
    const QByteArray message("Known answer for RSASSA-PKCS1-v1_5");
    cli.write("rsa.pem", exportPrivateKey(parseKey(key).get(), true));
    cli.write("message.bin", message);
    const QByteArray expected = cli.run({"dgst", cliDigest, "-sign", "rsa.pem", "message.bin"});
    QCOMPARE(expected.size(), 256);
    Made sign = make(QStringLiteral("RSA Sign"), {{"digest", digest}, {"padding", "PKCS#1 v1.5"}});
    sign.model->setInput(0, key);
    sign.model->setInput(1, message);
    QCOMPARE(out(sign.model), expected);
}

void TestSignatures::opensslVerifiesSignatures_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QStringList>("cliOptions");
    QTest::newRow("RSA PSS") << "RSA"
                             << "RSA"
                             << "RSA 3072" << QJsonObject {{"padding", "PSS"}}
                             << QStringList {"-digest", "sha256", "-pkeyopt", "rsa_padding_mode:pss"};
    QTest::newRow("RSA-PSS key") << "RSA"
                                 << "RSA"
                                 << "RSA-PSS 2048 (PSS only)" << QJsonObject {{"padding", "PSS"}}
                                 << QStringList {"-digest", "sha256"};
    QTest::newRow("ECDSA P-521") << "ECDSA"
                                 << "EC"
                                 << "P-521" << QJsonObject {{"digest", "SHA2-512"}}
                                 << QStringList {"-digest", "sha512"};
    QTest::newRow("ECDSA brainpool") << "ECDSA"
                                     << "EC"
                                     << "brainpoolP256r1" << QJsonObject {}
                                     << QStringList {"-digest", "sha256"};
    QTest::newRow("Ed25519") << "EdDSA"
                             << "EdDSA"
                             << "Ed25519" << QJsonObject {} << QStringList {};
    QTest::newRow("Ed448") << "EdDSA"
                           << "EdDSA"
                           << "Ed448" << QJsonObject {} << QStringList {};
    QTest::newRow("SM2") << "SM2"
                         << "SM2"
                         << "SM2" << QJsonObject {}
                         << QStringList {"-digest", "sm3", "-pkeyopt", "distid:1234567812345678"};
    QTest::newRow("ML-DSA-65") << "ML-DSA"
                               << "ML-DSA"
                               << "ML-DSA-65" << QJsonObject {} << QStringList {};
    QTest::newRow("SLH-DSA-SHAKE-128f") << "SLH-DSA"
                                        << "SLH-DSA"
                                        << "SLH-DSA-SHAKE-128f" << QJsonObject {} << QStringList {};
}

// "openssl pkeyutl -verify" accepts the elements' signatures and rejects them for another message.
void TestSignatures::opensslVerifiesSignatures()
{
    QFETCH(QString, scheme);
    QFETCH(QString, keyName);
    QFETCH(QString, variant);
    QFETCH(QJsonObject, options);
    QFETCH(QStringList, cliOptions);
    REQUIRE_OPENSSL_CLI(cli);
    if (keyFor(keyName, variant).isEmpty())
        QSKIP("not provided by this OpenSSL");
    const QByteArray key = keyFor(keyName, variant);
    const QByteArray message("signed by the element");
    Made sign = make(scheme + QStringLiteral(" Sign"), options);
    sign.model->setInput(0, key);
    sign.model->setInput(1, message);
    QCOMPARE(sign.model->status(), int(graph::NodeModel::Ok));
    cli.write("pub.pem", exportPublicKey(parseKey(key).get(), true));
    cli.write("message.bin", message);
    cli.write("other.bin", QByteArray("signed by someone else"));
    cli.write("sig.bin", out(sign.model));
    const QStringList verify
        = QStringList {"pkeyutl", "-verify", "-pubin", "-inkey", "pub.pem", "-rawin", "-sigfile", "sig.bin"}
        + cliOptions;
    int status = -1;
    const QByteArray answer = cli.run(verify + QStringList {"-in", "message.bin"}, &status);
    QVERIFY2(status == 0, answer.constData());
    QVERIFY(answer.contains("Signature Verified Successfully"));
    cli.run(verify + QStringList {"-in", "other.bin"}, &status);
    QVERIFY(status != 0);
}

void TestSignatures::opensslSignaturesVerify_data()
{
    opensslVerifiesSignatures_data();
}

// Signatures of "openssl pkeyutl -sign" verify on the elements.
void TestSignatures::opensslSignaturesVerify()
{
    QFETCH(QString, scheme);
    QFETCH(QString, keyName);
    QFETCH(QString, variant);
    QFETCH(QJsonObject, options);
    QFETCH(QStringList, cliOptions);
    REQUIRE_OPENSSL_CLI(cli);
    if (keyFor(keyName, variant).isEmpty())
        QSKIP("not provided by this OpenSSL");
    const QByteArray key = keyFor(keyName, variant);
    const QByteArray message("signed by the command line");
    cli.write("key.pem", exportPrivateKey(parseKey(key).get(), true));
    cli.write("message.bin", message);
    int status = -1;
    cli.run(QStringList {"pkeyutl", "-sign", "-inkey", "key.pem", "-rawin", "-in", "message.bin", "-out",
                         "sig.bin"}
                + cliOptions,
            &status);
    QCOMPARE(status, 0);
    Made verify = make(scheme + QStringLiteral(" Verify"), options);
    verify.model->setInput(0, exportPublicKey(parseKey(key).get(), false));
    verify.model->setInput(1, message);
    verify.model->setInput(2, cli.read("sig.bin"));
    QCOMPARE(out(verify.model), valid);
}

// The identifier is part of what is signed: the standard one verifies, another does not.
void TestSignatures::sm2UsesStandardIdentifier()
{
    if (!registry.names().contains(QStringLiteral("SM2 Sign")))
        QSKIP("not provided by this OpenSSL");
    const QByteArray keyDer = keyFor(QStringLiteral("SM2"), QStringLiteral("SM2"));
    const QByteArray message("message");
    Made sign = make(QStringLiteral("SM2 Sign"));
    sign.model->setInput(0, keyDer);
    sign.model->setInput(1, message);
    const QByteArray signature = out(sign.model);
    const PkeyPtr key = parseKey(keyDer);
    for (const QByteArray &id : {QByteArray("1234567812345678"), QByteArray("ALICE123@YAHOO.COM")}) {
        MdCtxPtr context(EVP_MD_CTX_new());
        PkeyCtxPtr keyContext(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
        QCOMPARE(EVP_PKEY_CTX_set1_id(keyContext.get(), id.constData(), size_t(id.size())), 1);
        EVP_MD_CTX_set_pkey_ctx(context.get(), keyContext.get());
        QCOMPARE(EVP_DigestVerifyInit_ex(context.get(), nullptr, "SM3", nullptr, nullptr, key.get(), nullptr),
                 1);
        const int result = EVP_DigestVerify(
            context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
            size_t(message.size()));
        ERR_clear_error();
        QCOMPARE(result == 1, id == "1234567812345678");
    }
}

void TestSignatures::errors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("message");
    const QByteArray ed = exportPrivateKey(generate("ED25519").get(), false);
    const QByteArray ecPublic = exportPublicKey(generate("EC", "P-256").get(), false);
    const QByteArray rsa = exportPrivateKey(generate("RSA", {}, 1024).get(), false);
    const QByteArray pss = exportPrivateKey(generate("RSA-PSS", {}, 2048).get(), false);
    QTest::newRow("EdDSA key on ECDSA")
        << "ECDSA Sign" << ed << QJsonObject {} << QStringLiteral("Expected a EC key, got ED25519");
    QTest::newRow("EC key on EdDSA verify")
        << "EdDSA Verify" << ecPublic << QJsonObject {} << QStringLiteral("Expected a EdDSA key, got EC");
    QTest::newRow("RSA key on SM2") << "SM2 Sign" << rsa << QJsonObject {}
                                    << QStringLiteral("Expected a SM2 key, got RSA");
    QTest::newRow("not a key") << "RSA Sign"
                               << QByteArray("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")
                               << QJsonObject {}
                               << QStringLiteral("Input is not a valid key (DER or PEM expected)");
    QTest::newRow("public key signs") << "ECDSA Sign" << ecPublic << QJsonObject {}
                                      << QStringLiteral("Signing failed (is this a private key?)");
    // OpenSSL's SM2 signs with SM3 only.
    const QByteArray sm2 = exportPrivateKey(generate("SM2").get(), false);
    QTest::newRow("SM2 with SHA2-256")
        << "SM2 Sign" << sm2 << QJsonObject {{"digest", "SHA2-256"}}
        << QStringLiteral("Cannot initialise signature with this key and digest");
    QTest::newRow("SM2 verify with SHA2-256")
        << "SM2 Verify" << sm2 << QJsonObject {{"digest", "SHA2-256"}}
        << QStringLiteral("Cannot initialise signature with this key and digest");
    QTest::newRow("XOF digest") << "RSA Sign" << rsa << QJsonObject {{"digest", "SHAKE-128"}}
                                << QStringLiteral("Cannot initialise signature with this key and digest");
    // OpenSSL would make a PSS signature where PKCS #1 v1.5 is chosen.
    QTest::newRow("RSA-PSS key with PKCS#1 v1.5")
        << "RSA Sign" << pss << QJsonObject {{"padding", "PKCS#1 v1.5"}}
        << QStringLiteral("RSA-PSS keys sign with PSS padding only; choose PSS");
    QTest::newRow("PSS salt too long for the key")
        << "RSA Sign" << exportPrivateKey(generate("RSA", {}, 512).get(), false)
        << QJsonObject {{"digest", "SHA2-512"}, {"padding", "PSS"}}
        << QStringLiteral("Signing failed (is this a private key?)");
}

void TestSignatures::errors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, key);
    QFETCH(QJsonObject, options);
    QFETCH(QString, message);
    if (!registry.names().contains(type))
        QSKIP("not provided by this OpenSSL");
    Made made = make(type, options);
    made.model->setInput(0, key);
    made.model->setInput(1, QByteArray("message"));
    if (made.model->portCount(PortType::In) == 3)
        made.model->setInput(2, QByteArray(64, '\0'));
    QCOMPARE(made.model->status(), int(graph::NodeModel::Error));
    const QString error = made.model->statusMessage();
    if (message.startsWith(QLatin1String("Expected")))
        QCOMPARE(error, message);
    else
        QVERIFY2(sameMessage(error, message), qPrintable(error));
    QVERIFY(!made.model->output(0).has_value());
    QVERIFY(errorQueueEmpty());
}

void TestSignatures::missingSignatureInput()
{
    Made verify = make(QStringLiteral("ECDSA Verify"));
    const QByteArray key = keyFor(QStringLiteral("EC"), QStringLiteral("P-256"));
    verify.model->setInput(0, key);
    verify.model->setInput(1, QByteArray("m"));
    verify.model->setInput(2, QByteArray());
    QCOMPARE(displayText(verify.model), QStringLiteral("✘ Signature INVALID"));
    verify.model->setInput(2, std::nullopt);
    QCOMPARE(verify.model->status(), int(graph::NodeModel::MissingInput));
    QCOMPARE(verify.model->statusMessage(), QStringLiteral("Missing input: Signature"));
    QCOMPARE(displayText(verify.model), QString());
}

void TestSignatures::cppCode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QStringList>("lines");
    // The key's family is checked first, in the element's words.
    const QString rsaKey = R"x(expect_key(key, "RSA", {"RSA", "RSA-PSS"});)x";
    // A verdict is printed as the canvas shows it, which a forged message must not pass unseen.
    const QString verdict
        = R"x(std::cout << "out: " << (truthy(out) ? "\342\234\224 Signature valid" : "\342\234\230 Signature INVALID") << std::endl;)x";
    QTest::newRow("RSA Sign PSS") << "RSA Sign" << QJsonObject {{"digest", "SHA2-256"}, {"padding", "PSS"}}
                                  << QStringList {rsaKey,
                                                  "bytes out = sign(key, message, \"SHA2-256\", true);"};
    QTest::newRow("RSA Sign PKCS1") << "RSA Sign" << QJsonObject {{"digest", "SHA2-384"}}
                                    << QStringList {rsaKey, "bytes out = sign(key, message, \"SHA2-384\");"};
    QTest::newRow("EdDSA Sign") << "EdDSA Sign" << QJsonObject {}
                                << QStringList {R"x(expect_key(key, "EdDSA", {"ED25519", "ED448"});)x",
                                                "bytes out = sign(key, message, nullptr);"};
    QTest::newRow("SM2 Sign") << "SM2 Sign" << QJsonObject {}
                              << QStringList {R"x(expect_key(key, "SM2", {"SM2"});)x",
                                              "bytes out = sign(key, message, \"SM3\");"};
    // The logic values' own helper turns the result into 01 or 00.
    QTest::newRow("ECDSA Verify")
        << "ECDSA Verify" << QJsonObject {}
        << QStringList {R"x(expect_key(key, "EC", {"EC"});)x",
                        "bytes out = boolean(verify(key, message, signature, \"SHA2-256\"));", verdict};
    QTest::newRow("RSA Verify PSS")
        << "RSA Verify" << QJsonObject {{"padding", "PSS"}}
        << QStringList {rsaKey, "bytes out = boolean(verify(key, message, signature, \"SHA2-256\", true));",
                        verdict};
}

void TestSignatures::cppCode()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, options);
    QFETCH(QStringList, lines);
    if (!registry.names().contains(type))
        QSKIP("not provided by this OpenSSL");
    Made made = make(type, options);
    CodeWriter writer;
    writer.language = Cpp;
    writer.inputs = {QStringLiteral("key"), QStringLiteral("message"), QStringLiteral("signature")};
    writer.outputs = {QStringLiteral("out")};
    made.model->spec.codegen(*made.model, writer);
    QCOMPARE(writer.lines, lines);
    QSet<QString> helpers {QStringLiteral("keys"), QStringLiteral("sign")};
    if (type.endsWith(QLatin1String("Verify")))
        helpers << QStringLiteral("logic");
    QCOMPARE(writer.helpers, helpers);
}

TEMBRIX_TEST(TestSignatures)
#include "tst_signatures.moc"
