// Key values crafted to cost minutes, pass for a key they are not, or hide a key: fed to
// the elements that read them. Each ends with a clear message, or with the key it holds.

#include "KeyTestSupport.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyChecks.h"
#include "elements/model/KeyCodecs.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <openssl/core_names.h>

#include <memory>

using namespace keytest;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TEMBRIX_HOSTILE_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Element
{
    std::unique_ptr<graph::NodeModel> owner;
    CryptoModel *model = nullptr;

    QByteArray out(int index = 0) const { return model->output(index).value_or(QByteArray()); }
};

// A public RSA key with a random odd modulus of the given size: cheap to make at any size.
PkeyPtr rsaPublicOfBits(int bits)
{
    const BignumPtr n(BN_new());
    const BignumPtr e(BN_new());
    BN_rand(n.get(), bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
    BN_set_word(e.get(), 65537);
    const ParamBldPtr builder(OSSL_PARAM_BLD_new());
    OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    const ParamPtr parameters(OSSL_PARAM_BLD_to_param(builder.get()));
    const PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    EVP_PKEY_fromdata_init(context.get());
    EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, parameters.get());
    return PkeyPtr(key);
}

} // namespace

class TestHostileKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusedByElements_data();
    void refusedByElements();
    void rawKeysHoldingPemMarkers_data();
    void rawKeysHoldingPemMarkers();
    void parseKeyRefuses_data();
    void parseKeyRefuses();
    void pemBlockWithoutEndHidesNothing();
    void pkcs1PublicKeyIsRsa();
    void importedKeysAreChecked_data();
    void importedKeysAreChecked();

private:
    Element make(const QString &type);

    graph::ModelRegistry registry;
};

void TestHostileKeys::initTestCase()
{
    loadProviders();
    registerCryptoNodes(registry);
    QVERIFY(!fixture(QStringLiteral("dsa-p16384.p8.der")).isEmpty());
}

Element TestHostileKeys::make(const QString &type)
{
    Element element;
    element.owner = registry.create(type);
    element.model = qobject_cast<CryptoModel *>(element.owner.get());
    return element;
}

void TestHostileKeys::refusedByElements_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");

    QTest::newRow("DSA key with a 16384-bit p")
        << "dsa-p16384.p8.der"
        << "Key Details"
        << "The DSA prime p has 16384 bits; more than 10000 bits are refused";
    QTest::newRow("EC key whose public point is not d·G")
        << "ec-mismatched-public.p8.der"
        << "Public Key"
        << "The key is not valid: its parts do not belong together";
    const QString nested
        = QStringLiteral("The PKCS #12 file asks for 2147483647 key-derivation iterations; more than "
                         "1000000 are refused");
    QTest::newRow("PKCS #12 bags nested 8 deep") << "p12-nested8-2e31iter.der"
                                                 << "PKCS #12 Import" << nested;
    QTest::newRow("PKCS #12 bags nested 9 deep") << "p12-nested9-2e31iter.der"
                                                 << "PKCS #12 Import" << nested;
    QTest::newRow("PKCS #12 key under scrypt")
        << "p12-scrypt-N65536-r2-p65000.der"
        << "PKCS #12 Import"
        << "The PKCS #12 file asks for scrypt with N × r × p = 8519680000; more than 1000000 are refused";
    QTest::newRow("PKCS #12 with twenty expensive safes")
        << "p12-20safes-1e6.der"
        << "PKCS #12 Import"
        << "The PKCS #12 file asks for at least 5000000 key-derivation iterations in all; more than 4000000 "
           "are "
           "refused";
}

// Refused before the expensive step: no test here takes more than a moment.
void TestHostileKeys::refusedByElements()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QFETCH(QString, message);
    const Element element = make(type);
    element.model->setInput(0, fixture(file));
    QCOMPARE(element.model->status(), int(graph::NodeModel::Error));
    QVERIFY2(sameMessage(element.model->statusMessage(), message),
             qPrintable(element.model->statusMessage()));
    QVERIFY(errorQueueEmpty());
}

void TestHostileKeys::rawKeysHoldingPemMarkers_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("scalar of the marker alone")
        << QByteArray::fromHex(fixture(QStringLiteral("raw-p256-private-contains-BEGIN.hex")).trimmed());
    QTest::newRow("scalar found by fuzzing") << fixture(QStringLiteral("fuzzkeys-raw-to-key-BEGIN.bin"));
}

// A P-256 scalar whose bytes spell "-----BEGIN " makes a PKCS #8 key holding them; every
// element reading that key reads it as DER.
void TestHostileKeys::rawKeysHoldingPemMarkers()
{
    QFETCH(QByteArray, raw);
    QVERIFY(raw.contains("-----BEGIN "));
    const Element rawToKey = make(QStringLiteral("Raw to Key"));
    rawToKey.model->setInput(0, raw);
    QCOMPARE(rawToKey.model->status(), int(graph::NodeModel::Ok));
    QVERIFY(rawToKey.out(0).contains("-----BEGIN "));

    const Element details = make(QStringLiteral("Key Details"));
    details.model->setInput(0, rawToKey.out(0));
    QVERIFY2(details.model->status() == graph::NodeModel::Ok, qPrintable(details.model->statusMessage()));
    QVERIFY(details.out().startsWith("Type: EC, 256 bits"));
    const Element publicKey = make(QStringLiteral("Public Key"));
    publicKey.model->setInput(0, rawToKey.out(0));
    QCOMPARE(publicKey.out(), rawToKey.out(1));
}

void TestHostileKeys::parseKeyRefuses_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");

    const PkeyPtr ec = generate("EC", "P-256");
    QByteArray ecParameters;
    QVERIFY(tryEncodeKey(ec.get(), EVP_PKEY_KEY_PARAMETERS, "DER", "type-specific", ecParameters));
    QTest::newRow("EC parameters, DER") << ecParameters << "The input holds EC domain parameters, not a key";
    QTest::newRow("EC parameters, PEM")
        << QByteArray("-----BEGIN EC PARAMETERS-----\nBggqhkjOPQMBBw==\n-----END EC PARAMETERS-----\n")
        << "The input holds EC domain parameters, not a key";
    const PkeyPtr dh = generate("DH", "ffdhe2048");
    QByteArray dhParameters;
    QVERIFY(tryEncodeKey(dh.get(), EVP_PKEY_KEY_PARAMETERS, "DER", "type-specific", dhParameters));
    // Two INTEGERs, like an RSA public key whose e is 2.
    QTest::newRow("DH parameters, DER") << dhParameters << "The input holds DH domain parameters, not a key";

    QTest::newRow("RSA modulus of 16400 bits")
        << exportPublicKey(rsaPublicOfBits(16400).get(), false)
        << "The RSA modulus has 16400 bits; more than 16384 bits are refused";
    QTest::newRow("RSA modulus of 16400 bits, PEM")
        << exportPublicKey(rsaPublicOfBits(16400).get(), true)
        << "The RSA modulus has 16400 bits; more than 16384 bits are refused";
    QTest::newRow("more bytes than any key")
        << QByteArray(maxEncodedKeyBytes + 1, '\x30')
        << "The key input is 65537 bytes; inputs above 65536 bytes are not read as keys";
}

void TestHostileKeys::parseKeyRefuses()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    QVERIFY(!input.isEmpty());
    QCOMPARE(errorOf([&] { parseKey(input); }), message);
    QVERIFY(errorQueueEmpty());
}

// A block without its END line is skipped at the next BEGIN line.
void TestHostileKeys::pemBlockWithoutEndHidesNothing()
{
    const PkeyPtr key = generate("EC", "P-256");
    const QByteArray pem = exportPrivateKey(key.get(), true);
    const QByteArray unterminated = pem.left(pem.indexOf("-----END"));
    for (const QByteArray &input : {unterminated + pem, QByteArray("-----BEGIN PRIVATE KEY-----\n") + pem}) {
        const QString message = errorOf([&] { QVERIFY(sameKey(parseKey(input).get(), key.get())); });
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }
}

// With no hint, OpenSSL reads a PKCS #1 RSAPublicKey as DH parameters (both are two
// INTEGERs), whose export then leaks inside OpenSSL; the sanitizer run catches a leak.
void TestHostileKeys::pkcs1PublicKeyIsRsa()
{
    const PkeyPtr key = generate("RSA", {}, 2048);
    const QByteArray pkcs1
        = encodeKey(key.get(), false, QStringLiteral("DER"), QStringLiteral("type-specific"));
    for (int i = 0; i < 3; ++i) {
        const Element publicKey = make(QStringLiteral("Public Key"));
        publicKey.model->setInput(0, pkcs1);
        QVERIFY2(publicKey.model->status() == graph::NodeModel::Ok,
                 qPrintable(publicKey.model->statusMessage()));
        QCOMPARE(publicKey.out(), exportPublicKey(key.get(), false));
    }
}

void TestHostileKeys::importedKeysAreChecked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const PkeyPtr rsa = generate("RSA", {}, 2048);
    QJsonObject jwk = QJsonDocument::fromJson(keyToJwk(rsa.get(), true)).object();
    jwk.insert(QStringLiteral("e"), QString());
    QTest::newRow("RSA JWK with an empty e")
        << QString::fromUtf8(QJsonDocument(jwk).toJson()) << "The RSA public exponent e is not valid";
    jwk = QJsonDocument::fromJson(keyToJwk(rsa.get(), true)).object();
    jwk.insert(QStringLiteral("q"), jwk.value(QStringLiteral("p")));
    QTest::newRow("RSA JWK whose q is p") << QString::fromUtf8(QJsonDocument(jwk).toJson())
                                          << "The RSA modulus n is not the product of the key's factors";
    QTest::newRow("RSA JWK of 16400 bits")
        << QString::fromUtf8(keyToJwk(rsaPublicOfBits(16400).get(), false))
        << "The RSA modulus has 16400 bits; more than 16384 bits are refused";
    QTest::newRow("EC key whose public point is not d·G, as hex")
        << QString::fromLatin1(fixture(QStringLiteral("ec-mismatched-public.p8.der")).toHex())
        << "The key is not valid: its parts do not belong together";
}

// The Private Key element reports why a key it reads is refused, instead of trying the
// text as another form.
void TestHostileKeys::importedKeysAreChecked()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const Element element = make(QStringLiteral("Private Key"));
    element.model->detailsWidget()->findChild<QPlainTextEdit *>()->setPlainText(text);
    QCOMPARE(element.model->status(), int(graph::NodeModel::Error));
    QVERIFY2(sameMessage(element.model->statusMessage(), message),
             qPrintable(element.model->statusMessage()));
    QVERIFY(errorQueueEmpty());
}

TEMBRIX_TEST(TestHostileKeys)
#include "tst_hostilekeys.moc"
