#include "KeyTestSupport.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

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

QByteArray secretOf(CryptoModel *model)
{
    return model->output(0).value_or(QByteArray("<none>"));
}

QByteArray privateDer(EVP_PKEY *key)
{
    return exportPrivateKey(key, false);
}

QByteArray publicDer(EVP_PKEY *key)
{
    return exportPublicKey(key, false);
}

} // namespace

class TestAgreement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void elements_data();
    void elements();
    void bothSidesAgree_data();
    void bothSidesAgree();
    void x25519KnownAnswer();
    void p256KnownAnswer();
    void dhSecretKeepsPrimeLength();
    void opensslDerivesTheSameSecret_data();
    void opensslDerivesTheSameSecret();
    void errors_data();
    void errors();
    void missingInput();
    void code_data();
    void code();

private:
    Made make(const QString &type);
    QByteArray agree(const QString &type, const QByteArray &mine, const QByteArray &peer);
    graph::ModelRegistry registry;
    OpensslCli cli;
};

void TestAgreement::initTestCase()
{
    loadProviders();
    registerEcc(registry);
    registerDh(registry);
}

Made TestAgreement::make(const QString &type)
{
    Made made;
    made.owner = registry.create(type);
    made.model = dynamic_cast<CryptoModel *>(made.owner.get());
    return made;
}

QByteArray TestAgreement::agree(const QString &type, const QByteArray &mine, const QByteArray &peer)
{
    Made made = make(type);
    made.model->setInput(0, mine);
    made.model->setInput(1, peer);
    if (made.model->status() != graph::NodeModel::Ok)
        qWarning("%s", qPrintable(made.model->statusMessage()));
    return secretOf(made.model);
}

void TestAgreement::elements_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("category");
    QTest::newRow("ECDH") << "ECDH"
                          << "ECC/ECDSA & ECDH";
    QTest::newRow("X25519/X448") << "X25519/X448 Key Agreement"
                                 << "ECC/X25519 & X448";
    QTest::newRow("DH") << "DH Key Agreement"
                        << "Diffie-Hellman";
}

void TestAgreement::elements()
{
    QFETCH(QString, type);
    QFETCH(QString, category);
    QVERIFY(registry.names().contains(type));
    QCOMPARE(registry.category(type), category);
    Made made = make(type);
    QCOMPARE(made.model->portCount(PortType::In), 2u);
    QCOMPARE(made.model->portLabel(PortType::In, 0), QStringLiteral("Private key"));
    QCOMPARE(made.model->portLabel(PortType::In, 1), QStringLiteral("Peer public key"));
    QCOMPARE(made.model->portCount(PortType::Out), 1u);
    QCOMPARE(made.model->portLabel(PortType::Out, 0), QStringLiteral("Shared secret"));
    QCOMPARE(made.model->status(), int(graph::NodeModel::MissingInput));
    QVERIFY(made.model->state.isEmpty());
}

void TestAgreement::bothSidesAgree_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("length");
    const QList<QPair<QString, QString>> kinds {
        {"ECDH", "EC"}, {"X25519/X448 Key Agreement", "X25519/X448"}, {"DH Key Agreement", "DH"}};
    const QHash<QString, int> lengths {
        {"P-256", 32},           {"P-384", 48},           {"P-521", 66},
        {"secp256k1", 32},       {"brainpoolP256r1", 32}, {"brainpoolP384r1", 48},
        {"brainpoolP512r1", 64}, {"X25519", 32},          {"X448", 56},
        {"ffdhe2048", 256},      {"ffdhe3072", 384},      {"ffdhe4096", 512},
        {"modp_2048", 256},      {"modp_3072", 384}};
    for (const auto &[type, keyName] : kinds) {
        for (const KeyVariant &variant : findTechnology(keyName)->variants)
            QTest::newRow(qPrintable(variant.label))
                << type << keyName << variant.label << lengths.value(variant.label);
    }
}

// Each party's private key with the other's public key gives one secret, of the expected size.
void TestAgreement::bothSidesAgree()
{
    QFETCH(QString, type);
    QFETCH(QString, keyName);
    QFETCH(QString, variant);
    QFETCH(int, length);
    const KeyVariant *chosen = nullptr;
    for (const KeyVariant &candidate : findTechnology(keyName)->variants) {
        if (candidate.label == variant)
            chosen = &candidate;
    }
    const PkeyPtr alice = parseKey(generateKeyPair(*chosen));
    const PkeyPtr bob = parseKey(generateKeyPair(*chosen));
    const QByteArray one = agree(type, privateDer(alice.get()), publicDer(bob.get()));
    const QByteArray two = agree(type, privateDer(bob.get()), publicDer(alice.get()));
    QCOMPARE(one.size(), length);
    QCOMPARE(one, two);
    // PEM and a private key on the peer input are read like any key input.
    QCOMPARE(agree(type, exportPrivateKey(alice.get(), true), exportPublicKey(bob.get(), true)), one);
    QCOMPARE(agree(type, privateDer(alice.get()), privateDer(bob.get())), one);
    // A third party gets another secret.
    const PkeyPtr carol = parseKey(generateKeyPair(*chosen));
    QVERIFY(agree(type, privateDer(carol.get()), publicDer(bob.get())) != one);
    QVERIFY(errorQueueEmpty());
}

// RFC 7748 section 6.1.
void TestAgreement::x25519KnownAnswer()
{
    const PkeyPtr alice = keyFromRaw(
        QStringLiteral("X25519"), QString(),
        QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"), true);
    const PkeyPtr bob = keyFromRaw(
        QStringLiteral("X25519"), QString(),
        QByteArray::fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"), true);
    QCOMPARE(rawKeyBytes(alice.get(), false).toHex(),
             QByteArray("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
    QCOMPARE(rawKeyBytes(bob.get(), false).toHex(),
             QByteArray("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
    const QByteArray expected
        = QByteArray::fromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    QCOMPARE(
        agree(QStringLiteral("X25519/X448 Key Agreement"), privateDer(alice.get()), publicDer(bob.get())),
        expected);
    QCOMPARE(
        agree(QStringLiteral("X25519/X448 Key Agreement"), privateDer(bob.get()), publicDer(alice.get())),
        expected);
}

// RFC 5903 section 8.1 (256-bit random ECP group).
void TestAgreement::p256KnownAnswer()
{
    const PkeyPtr initiator = keyFromRaw(
        QStringLiteral("EC"), QStringLiteral("P-256"),
        QByteArray::fromHex("C88F01F510D9AC3F70A292DAA2316DE544E9AAB8AFE84049C62A9C57862D1433"), true);
    const PkeyPtr responder = keyFromRaw(
        QStringLiteral("EC"), QStringLiteral("P-256"),
        QByteArray::fromHex("C6EF9C5D78AE012A011164ACB397CE2088685D8F06BF9BE0B283AB46476BEE53"), true);
    QCOMPARE(rawKeyBytes(initiator.get(), false, PointFormat::XY).toHex().toUpper(),
             QByteArray("DAD0B65394221CF9B051E1FECA5787D098DFE637FC90B9EF945D0C3772581180"
                        "5271A0461CDB8252D61F1C456FA3E59AB1F45B33ACCF5F58389E0577B8990BB3"));
    QCOMPARE(rawKeyBytes(responder.get(), false, PointFormat::XY).toHex().toUpper(),
             QByteArray("D12DFB5289C8D4F81208B70270398C342296970A0BCCB74C736FC7554494BF63"
                        "56FBF3CA366CC23E8157854C13C58D6AAC23F046ADA30F8353E74F33039872AB"));
    const QByteArray expected
        = QByteArray::fromHex("D6840F6B42F6EDAFD13116E0E12565202FEF8E9ECE7DCE03812464D04B9442DE");
    QCOMPARE(agree(QStringLiteral("ECDH"), privateDer(initiator.get()), publicDer(responder.get())),
             expected);
    QCOMPARE(agree(QStringLiteral("ECDH"), privateDer(responder.get()), publicDer(initiator.get())),
             expected);
}

// About one secret in 256 begins with a zero byte; it keeps the prime's length on both sides.
void TestAgreement::dhSecretKeepsPrimeLength()
{
    const KeyVariant group {QStringLiteral("ffdhe2048"), "DH", "ffdhe2048", 0};
    const PkeyPtr alice = parseKey(generateKeyPair(group));
    for (int attempt = 0; attempt < 4000; ++attempt) {
        const PkeyPtr bob = parseKey(generateKeyPair(group));
        const QByteArray one
            = agree(QStringLiteral("DH Key Agreement"), privateDer(alice.get()), publicDer(bob.get()));
        QCOMPARE(one.size(), 256);
        if (one.at(0) != '\0')
            continue;
        const QByteArray two
            = agree(QStringLiteral("DH Key Agreement"), privateDer(bob.get()), publicDer(alice.get()));
        QCOMPARE(two, one);
        if (cli.available()) {
            // The command line pads as well when asked to, and agrees byte for byte.
            cli.write("mine.pem", exportPrivateKey(alice.get(), true));
            cli.write("peer.pem", exportPublicKey(bob.get(), true));
            QCOMPARE(cli.run({"pkeyutl", "-derive", "-inkey", "mine.pem", "-peerkey", "peer.pem", "-pkeyopt",
                              "pad:1"}),
                     one);
        }
        return;
    }
    QFAIL("no secret with a leading zero byte");
}

void TestAgreement::opensslDerivesTheSameSecret_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::newRow("ECDH P-384") << "ECDH" << QByteArray("EC") << QByteArray("P-384");
    QTest::newRow("ECDH brainpoolP512r1") << "ECDH" << QByteArray("EC") << QByteArray("brainpoolP512r1");
    QTest::newRow("X448") << "X25519/X448 Key Agreement" << QByteArray("X448") << QByteArray();
    QTest::newRow("DH ffdhe3072") << "DH Key Agreement" << QByteArray("DH") << QByteArray("ffdhe3072");
}

void TestAgreement::opensslDerivesTheSameSecret()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    REQUIRE_OPENSSL_CLI(cli);
    const PkeyPtr mine = generate(algorithm, group);
    const PkeyPtr peer = generate(algorithm, group);
    cli.write("mine.pem", exportPrivateKey(mine.get(), true));
    cli.write("peer.pem", exportPublicKey(peer.get(), true));
    QStringList arguments {"pkeyutl", "-derive", "-inkey", "mine.pem", "-peerkey", "peer.pem"};
    if (algorithm == "DH")
        arguments << "-pkeyopt"
                  << "pad:1";
    QCOMPARE(agree(type, privateDer(mine.get()), publicDer(peer.get())), cli.run(arguments));
}

void TestAgreement::errors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("mine");
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<QString>("message");
    const QByteArray rsa = privateDer(generate("RSA", {}, 1024).get());
    const QByteArray p256 = privateDer(generate("EC", "P-256").get());
    const QByteArray p384 = publicDer(generate("EC", "P-384").get());
    const QByteArray x25519 = privateDer(generate("X25519").get());
    const QByteArray x448 = publicDer(generate("X448").get());
    const QByteArray dh2048 = privateDer(generate("DH", "ffdhe2048").get());
    const QByteArray dh3072 = publicDer(generate("DH", "ffdhe3072").get());
    QTest::newRow("RSA as mine") << "ECDH" << rsa << p384 << QStringLiteral("Expected a EC key, got RSA");
    QTest::newRow("RSA as peer") << "ECDH" << p256 << rsa << QStringLiteral("Expected a EC key, got RSA");
    QTest::newRow("first input checked first")
        << "ECDH" << x25519 << rsa << QStringLiteral("Expected a EC key, got X25519");
    QTest::newRow("EC on X25519") << "X25519/X448 Key Agreement" << p256 << x448
                                  << QStringLiteral("Expected a X25519/X448 key, got EC");
    QTest::newRow("X25519 against X448") << "X25519/X448 Key Agreement" << x25519 << x448
                                         << QStringLiteral("Peer key does not match (same curve / group?)");
    QTest::newRow("P-256 against P-384")
        << "ECDH" << p256 << p384 << QStringLiteral("Peer key does not match (same curve / group?)");
    QTest::newRow("two DH groups") << "DH Key Agreement" << dh2048 << dh3072
                                   << QStringLiteral("Peer key does not match (same curve / group?)");
    // OpenSSL answers the length for a public key and refuses at the derivation itself.
    QTest::newRow("public as mine") << "ECDH" << publicDer(parseKey(p256).get()) << p256
                                    << QStringLiteral("Key agreement failed");
    QTest::newRow("public DH as mine") << "DH Key Agreement" << publicDer(parseKey(dh2048).get()) << dh2048
                                       << QStringLiteral("Key agreement failed");
    // X25519 and X448 miss the private key already as they size the secret.
    QTest::newRow("public X25519 as mine")
        << "X25519/X448 Key Agreement" << publicDer(parseKey(x25519).get()) << x25519
        << QStringLiteral("Key agreement failed (is the first key private?)");
    QTest::newRow("garbage peer") << "DH Key Agreement" << dh2048 << QByteArray(40, 'x')
                                  << QStringLiteral("Input is not a valid key (DER or PEM expected)");
}

void TestAgreement::errors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, mine);
    QFETCH(QByteArray, peer);
    QFETCH(QString, message);
    Made made = make(type);
    made.model->setInput(0, mine);
    made.model->setInput(1, peer);
    QCOMPARE(made.model->status(), int(graph::NodeModel::Error));
    const QString error = made.model->statusMessage();
    if (message.startsWith(QLatin1String("Expected")))
        QCOMPARE(error, message);
    else
        QVERIFY2(sameMessage(error, message), qPrintable(error));
    QVERIFY(!made.model->output(0).has_value());
    QVERIFY(errorQueueEmpty());
}

void TestAgreement::missingInput()
{
    Made made = make(QStringLiteral("ECDH"));
    made.model->setInput(0, privateDer(generate("EC", "P-256").get()));
    QCOMPARE(made.model->status(), int(graph::NodeModel::MissingInput));
    QCOMPARE(made.model->statusMessage(), QStringLiteral("Missing input: Peer public key"));
}

void TestAgreement::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("helpers");
    QTest::addColumn<QStringList>("imports");
    // Both keys are checked first, the own one first, in the element's words; Python also needs the
    // words for a public key where the own private one belongs, as the errors rows show them.
    const QString mine = R"x(load_private_key(mine, "Key agreement failed"))x";
    const QString mineSized
        = R"x(load_private_key(mine, "Key agreement failed (is the first key private?)"))x";
    QTest::newRow("ECDH C++") << "ECDH" << int(Cpp)
                              << QStringList {R"x(expect_key(mine, "EC", {"EC"});)x",
                                              R"x(expect_key(peer, "EC", {"EC"});)x",
                                              "bytes secret = derive(mine, peer);"}
                              << QStringList {"derive", "keys"} << QStringList {};
    QTest::newRow("ECDH Python") << "ECDH" << int(Python)
                                 << QStringList {R"x(expect_key(mine, "EC", ("EC",)))x",
                                                 R"x(expect_key(peer, "EC", ("EC",)))x",
                                                 "secret = key_exchange(" + mine
                                                     + ", load_public_key(peer), ec.ECDH())"}
                                 << QStringList {"derive", "keys"}
                                 << QStringList {"from cryptography.hazmat.primitives.asymmetric import ec"};
    QTest::newRow("X25519 Python") << "X25519/X448 Key Agreement" << int(Python)
                                   << QStringList {R"x(expect_key(mine, "X25519/X448", ("X25519", "X448")))x",
                                                   R"x(expect_key(peer, "X25519/X448", ("X25519", "X448")))x",
                                                   "secret = key_exchange(" + mineSized
                                                       + ", load_public_key(peer))"}
                                   << QStringList {"derive", "keys"} << QStringList {};
    // An X9.42 (DHX) key is of another type than the PKCS #3 keys the element takes.
    QTest::newRow("DH C++") << "DH Key Agreement" << int(Cpp)
                            << QStringList {R"x(expect_key(mine, "DH", {"DH"});)x",
                                            R"x(expect_key(peer, "DH", {"DH"});)x",
                                            "bytes secret = derive(mine, peer);"}
                            << QStringList {"derive", "keys"} << QStringList {};
    QTest::newRow("DH Python") << "DH Key Agreement" << int(Python)
                               << QStringList {R"x(expect_key(mine, "DH", ("DH",)))x",
                                               R"x(expect_key(peer, "DH", ("DH",)))x",
                                               "secret = key_exchange(" + mine + ", load_public_key(peer))"}
                               << QStringList {"derive", "keys"} << QStringList {};
}

void TestAgreement::code()
{
    QFETCH(QString, type);
    QFETCH(int, language);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, helpers);
    QFETCH(QStringList, imports);
    Made made = make(type);
    CodeWriter writer;
    writer.language = CodeLanguage(language);
    writer.inputs = {QStringLiteral("mine"), QStringLiteral("peer")};
    writer.outputs = {QStringLiteral("secret")};
    made.model->spec.codegen(*made.model, writer);
    QCOMPARE(writer.lines, lines);
    QCOMPARE(writer.helpers, QSet<QString>(helpers.cbegin(), helpers.cend()));
    QCOMPARE(writer.imports, QSet<QString>(imports.cbegin(), imports.cend()));
}

TEMBRIX_TEST(TestAgreement)
#include "tst_agreement.moc"
