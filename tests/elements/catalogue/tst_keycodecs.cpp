#include "KeyTestSupport.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/objects.h>

using namespace keytest;

namespace {

const QString notAKey = QStringLiteral("Input is not a valid key (DER or PEM expected)");

QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

QJsonObject jsonOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString b64u(const QByteArray &bytes)
{
    return base64Url(bytes);
}

bool curveExists(const char *name)
{
    int nid = EC_curve_nist2nid(name);
    if (nid == NID_undef)
        nid = OBJ_sn2nid(name);
    EcGroupPtr group(nid == NID_undef ? nullptr : EC_GROUP_new_by_curve_name(nid));
    ERR_clear_error();
    return group != nullptr;
}

// Every key family that the codecs handle, with the forms each supports.
struct Family
{
    QByteArray label;
    QByteArray algorithm;
    QByteArray group;
    size_t bits;
};

// Every variant the key pairs offer, and curves whose field and order lengths differ.
const QList<Family> &families()
{
    static const QList<Family> list = [] {
        QList<Family> all;
        for (const Technology &technology : publicKeyTechnologies()) {
            for (const KeyVariant &variant : technology.variants) {
                all.append({variant.label.toLatin1(), variant.algorithm, variant.group, variant.bits});
            }
        }
        all.append({"secp224k1", "EC", "secp224k1", 0});
        all.append({"sect233k1", "EC", "sect233k1", 0});
        all.append({"sect163k1", "EC", "sect163k1", 0});
        return all;
    }();
    return list;
}

bool familyAvailable(const Family &family)
{
    if (!keyTypeAvailable(family.algorithm.constData()))
        return false;
    return family.algorithm != "EC" || curveExists(family.group.constData());
}

PkeyPtr generateFamily(const Family &family)
{
    return generate(family.algorithm, family.group, family.bits);
}

// The OpenSSL group name of an EC or SM2 key; empty for others.
QString groupOf(EVP_PKEY *key)
{
    char name[64] = {};
    size_t length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, &length) != 1)
        name[0] = '\0';
    ERR_clear_error();
    return QString::fromLatin1(name);
}

} // namespace

class TestKeyCodecs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void formsRoundTrip_data();
    void formsRoundTrip();
    void rawRoundTrip_data();
    void rawRoundTrip();
    void jwkRoundTrip_data();
    void jwkRoundTrip();
    void noJwkForm_data();
    void noJwkForm();
    void badKeyInput_data();
    void badKeyInput();
    void pemBlockAfterOthers_data();
    void pemBlockAfterOthers();
    void publicKeyIsNotPrivate();
    void pointFormats();
    void ecLengthsFollowFieldAndOrder_data();
    void ecLengthsFollowFieldAndOrder();
    void rsaModulusIsMinimal();
    void dhValueKeepsPrimeLength();
    void ecScalarLimits_data();
    void ecScalarLimits();
    void ecPublicLengths_data();
    void ecPublicLengths();
    void curveNames_data();
    void curveNames();
    void rawOtherTypes_data();
    void rawOtherTypes();
    void ed25519JwkKnownAnswer();
    void rsaJwkMembers();
    void jwkErrors_data();
    void jwkErrors();
    void jwkCoordinatesWithoutLeadingZero();
    void jwkBothCoordinatesWithoutLeadingZero();
    void okpPrivateIgnoresX();
    void encodeKeyStructures_data();
    void encodeKeyStructures();
    void base64UrlAndNumbers();
    void opensslReadsExports_data();
    void opensslReadsExports();
    void opensslKeysAreRead_data();
    void opensslKeysAreRead();
    void encryptedKeyIsNotRead();

private:
    OpensslCli cli;
};

void TestKeyCodecs::initTestCase()
{
    loadProviders();
}

void TestKeyCodecs::formsRoundTrip_data()
{
    QTest::addColumn<int>("index");
    for (qsizetype i = 0; i < families().size(); ++i)
        QTest::newRow(families().at(i).label.constData()) << int(i);
}

// DER and PEM, PKCS #8 and SubjectPublicKeyInfo, and the type-specific structure where one exists.
void TestKeyCodecs::formsRoundTrip()
{
    QFETCH(int, index);
    const Family &family = families().at(index);
    if (!familyAvailable(family))
        QSKIP("not provided by this OpenSSL");
    const PkeyPtr key = generateFamily(family);
    const PkeyPtr publicKey = publicOnly(key.get());

    for (const bool pem : {false, true}) {
        const QByteArray privateForm = exportPrivateKey(key.get(), pem);
        const QByteArray publicForm = exportPublicKey(key.get(), pem);
        QCOMPARE(privateForm.startsWith("-----BEGIN PRIVATE KEY-----"), pem);
        QCOMPARE(publicForm.startsWith("-----BEGIN PUBLIC KEY-----"), pem);
        const PkeyPtr privateBack = parseKey(privateForm);
        const PkeyPtr publicBack = parseKey(publicForm);
        QVERIFY(sameKey(privateBack.get(), key.get()));
        QVERIFY(sameKey(publicBack.get(), key.get()));
        QVERIFY(hasPrivateKey(privateBack.get()));
        QVERIFY(!hasPrivateKey(publicBack.get()));
        QCOMPARE(exportPrivateKey(privateBack.get(), pem), privateForm);
    }

    QByteArray typeSpecific;
    if (tryEncodeKey(key.get(), EVP_PKEY_KEYPAIR, "DER", "type-specific", typeSpecific)) {
        const PkeyPtr back = parseKey(typeSpecific);
        QVERIFY(sameKey(back.get(), key.get()));
    }
    ERR_clear_error();
    QVERIFY(errorQueueEmpty());
}

void TestKeyCodecs::rawRoundTrip_data()
{
    formsRoundTrip_data();
}

// Raw bytes back to a key of the same type give an equal key, private and public.
void TestKeyCodecs::rawRoundTrip()
{
    QFETCH(int, index);
    const Family &family = families().at(index);
    if (!familyAvailable(family))
        QSKIP("not provided by this OpenSSL");
    const PkeyPtr key = generateFamily(family);
    const QString type = QString::fromLatin1(EVP_PKEY_get0_type_name(key.get()));
    const QString curve = groupOf(key.get());

    if (family.algorithm.startsWith("RSA")) {
        QCOMPARE(
            errorOf([&] { rawKeyBytes(key.get(), true); }),
            QStringLiteral("RSA private keys have no single raw form (they consist of n, e, d, p, q, …); use "
                           "Encode Key with PKCS #1 instead"));
        QVERIFY(!rawKeyBytes(key.get(), false).isEmpty());
        return;
    }
    if (family.algorithm == "DH") {
        const int primeBytes = (EVP_PKEY_get_bits(key.get()) + 7) / 8;
        QCOMPARE(rawKeyBytes(key.get(), false).size(), primeBytes);
        QCOMPARE(rawKeyBytes(key.get(), true).size(), primeBytes);
        return;
    }
    const PkeyPtr fromPrivate = keyFromRaw(type, curve, rawKeyBytes(key.get(), true), true);
    QVERIFY(sameKey(fromPrivate.get(), key.get()));
    QVERIFY(hasPrivateKey(fromPrivate.get()));
    for (const PointFormat format : {PointFormat::Uncompressed, PointFormat::Compressed, PointFormat::XY}) {
        const PkeyPtr fromPublic = keyFromRaw(type, curve, rawKeyBytes(key.get(), false, format), false);
        QVERIFY(sameKey(fromPublic.get(), key.get()));
        QVERIFY(!hasPrivateKey(fromPublic.get()));
        if (family.algorithm != "EC" && family.algorithm != "SM2")
            break;
    }
}

void TestKeyCodecs::jwkRoundTrip_data()
{
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QString>("crv");
    QTest::newRow("RSA") << QByteArray("RSA") << QByteArray() << QString();
    QTest::newRow("P-256") << QByteArray("EC") << QByteArray("P-256") << QStringLiteral("P-256");
    QTest::newRow("P-384") << QByteArray("EC") << QByteArray("P-384") << QStringLiteral("P-384");
    QTest::newRow("P-521") << QByteArray("EC") << QByteArray("P-521") << QStringLiteral("P-521");
    QTest::newRow("secp256k1") << QByteArray("EC") << QByteArray("secp256k1") << QStringLiteral("secp256k1");
    QTest::newRow("Ed25519") << QByteArray("ED25519") << QByteArray() << QStringLiteral("Ed25519");
    QTest::newRow("Ed448") << QByteArray("ED448") << QByteArray() << QStringLiteral("Ed448");
    QTest::newRow("X25519") << QByteArray("X25519") << QByteArray() << QStringLiteral("X25519");
    QTest::newRow("X448") << QByteArray("X448") << QByteArray() << QStringLiteral("X448");
}

void TestKeyCodecs::jwkRoundTrip()
{
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(QString, crv);
    const PkeyPtr key = generate(algorithm, group, algorithm == "RSA" ? 2048 : 0);
    for (const bool privateKey : {true, false}) {
        const QByteArray text = keyToJwk(key.get(), privateKey);
        QVERIFY(text.endsWith("}\n"));
        const QJsonObject jwk = jsonOf(text);
        QCOMPARE(jwk.value(QStringLiteral("crv")).toString(), crv);
        QCOMPARE(jwk.contains(QStringLiteral("d")), privateKey);
        const PkeyPtr back = keyFromJwk(text);
        QVERIFY(sameKey(back.get(), key.get()));
        QCOMPARE(hasPrivateKey(back.get()), privateKey);
        // The key written again gives the same text.
        QCOMPARE(keyToJwk(back.get(), privateKey), text);
    }
    // A public key has no private JWK.
    const PkeyPtr publicKey = publicOnly(key.get());
    QCOMPARE(errorOf([&] { keyToJwk(publicKey.get(), true); }), QStringLiteral("This is not a private key"));
    QVERIFY(errorQueueEmpty());
}

void TestKeyCodecs::noJwkForm_data()
{
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QString>("message");
    QTest::newRow("RSA-PSS") << QByteArray("RSA-PSS") << QByteArray()
                             << QStringLiteral(
                                    "RSA-PSS keys have no JWK form (RSA, EC, Ed25519, Ed448, X25519 and "
                                    "X448 do)");
    QTest::newRow("DH") << QByteArray("DH") << QByteArray("ffdhe2048")
                        << QStringLiteral(
                               "DH keys have no JWK form (RSA, EC, Ed25519, Ed448, X25519 and X448 do)");
    QTest::newRow("ML-KEM") << QByteArray("ML-KEM-768") << QByteArray()
                            << QStringLiteral(
                                   "ML-KEM-768 keys have no JWK form (RSA, EC, Ed25519, Ed448, X25519 "
                                   "and X448 do)");
    QTest::newRow("brainpool") << QByteArray("EC") << QByteArray("brainpoolP256r1")
                               << QStringLiteral(
                                      "JWK has no name for the curve brainpoolP256r1 (P-256, P-384, "
                                      "P-521 and secp256k1 are supported)");
}

void TestKeyCodecs::noJwkForm()
{
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(QString, message);
    if (!keyTypeAvailable(algorithm.constData()))
        QSKIP("not provided by this OpenSSL");
    const PkeyPtr key = generate(algorithm, group, algorithm == "RSA-PSS" ? 2048 : 0);
    QCOMPARE(errorOf([&] { keyToJwk(key.get(), false); }), message);
    QCOMPARE(errorOf([&] { keyToJwk(key.get(), true); }), message);
    QVERIFY(errorQueueEmpty());
}

void TestKeyCodecs::badKeyInput_data()
{
    const PkeyPtr key = generate("EC", "P-256");
    const QByteArray der = exportPrivateKey(key.get(), false);
    const QByteArray pem = exportPrivateKey(key.get(), true);
    QByteArray wrongLabel = pem;
    wrongLabel.replace("PRIVATE KEY", "CERTIFICATE");
    QByteArray brokenBase64 = pem;
    brokenBase64[40] = '*';

    QTest::addColumn<QByteArray>("input");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("random bytes") << randomBytes(200);
    QTest::newRow("text") << QByteArray("hello, world");
    QTest::newRow("truncated DER") << der.left(der.size() - 10);
    QTest::newRow("DER cut to its header") << der.left(4);
    QTest::newRow("PEM with a wrong label") << wrongLabel;
    QTest::newRow("PEM with broken base64") << brokenBase64;
    QTest::newRow("PEM without end line") << pem.left(pem.indexOf("-----END"));
}

void TestKeyCodecs::badKeyInput()
{
    QFETCH(QByteArray, input);
    const QString message = errorOf([&] { parseKey(input); });
    QVERIFY2(sameMessage(message, notAKey), qPrintable(message));
    QVERIFY(errorQueueEmpty());
}

void TestKeyCodecs::pemBlockAfterOthers_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<bool>("privateKey");
    QTest::newRow("EC parameters first")
        << QByteArray("-----BEGIN EC PARAMETERS-----\nBggqhkjOPQMBBw==\n-----END EC PARAMETERS-----\n")
        << true;
    QTest::newRow("bag attributes first")
        << QByteArray("Bag Attributes\n    localKeyID: 01 02 03 04\n    friendlyName: test\nKey Attributes: "
                      "<No Attributes>\n")
        << true;
    QTest::newRow("certificate-like block first")
        << QByteArray("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n") << true;
    QTest::newRow("public key after attributes") << QByteArray("subject=CN = test\n") << false;
}

// A PEM text is read on until the key is found, not taken from its first block.
void TestKeyCodecs::pemBlockAfterOthers()
{
    QFETCH(QByteArray, prefix);
    QFETCH(bool, privateKey);
    const PkeyPtr key = generate("EC", "P-256");
    // Both the PKCS #8 and the traditional "EC PRIVATE KEY" form follow the prefix.
    QList<QByteArray> forms {privateKey ? exportPrivateKey(key.get(), true)
                                        : exportPublicKey(key.get(), true)};
    if (privateKey)
        forms.append(encodeKey(key.get(), true, QStringLiteral("PEM"), QStringLiteral("type-specific")));
    for (const QByteArray &form : forms) {
        const PkeyPtr parsed = parseKey(prefix + form);
        QVERIFY(sameKey(parsed.get(), key.get()));
        QCOMPARE(hasPrivateKey(parsed.get()), privateKey);
    }
}

void TestKeyCodecs::publicKeyIsNotPrivate()
{
    const PkeyPtr key = publicOnly(generate("EC", "P-256").get());
    QVERIFY(!hasPrivateKey(key.get()));
    QVERIFY(errorQueueEmpty());
    QVERIFY(sameMessage(errorOf([&] { exportPrivateKey(key.get(), false); }),
                        QStringLiteral("Cannot export private key")));
    QVERIFY(errorQueueEmpty());
    QVERIFY(sameMessage(errorOf([&] { rawKeyBytes(key.get(), true); }),
                        QStringLiteral("This is not a private key")));
    const PkeyPtr x25519 = publicOnly(generate("X25519").get());
    QVERIFY(sameMessage(errorOf([&] { rawKeyBytes(x25519.get(), true); }),
                        QStringLiteral("This is not a private key, or X25519 has no raw private form")));
    QVERIFY(errorQueueEmpty());
}

void TestKeyCodecs::pointFormats()
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const PkeyPtr key = generate("EC", "P-256");
        const QByteArray full = rawKeyBytes(key.get(), false, PointFormat::Uncompressed);
        const QByteArray compressed = rawKeyBytes(key.get(), false, PointFormat::Compressed);
        const QByteArray xy = rawKeyBytes(key.get(), false, PointFormat::XY);
        const QByteArray x = rawKeyBytes(key.get(), false, PointFormat::XOnly);
        QCOMPARE(full.size(), 65);
        QCOMPARE(compressed.size(), 33);
        QCOMPARE(xy.size(), 64);
        QCOMPARE(x.size(), 32);
        QCOMPARE(full.at(0), '\x04');
        QCOMPARE(full.mid(1), xy);
        QCOMPARE(xy.left(32), x);
        QCOMPARE(compressed.mid(1), x);
        const bool odd = (static_cast<unsigned char>(xy.back()) & 1) != 0;
        QCOMPARE(compressed.at(0), odd ? '\x03' : '\x02');
        QCOMPARE(rawKeyBytes(key.get(), true).size(), 32);
    }
    const PkeyPtr p521 = generate("EC", "P-521");
    QCOMPARE(rawKeyBytes(p521.get(), false, PointFormat::Uncompressed).size(), 133);
    QCOMPARE(rawKeyBytes(p521.get(), true).size(), 66);
}

void TestKeyCodecs::ecLengthsFollowFieldAndOrder_data()
{
    QTest::addColumn<QByteArray>("curve");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("order");
    QTest::newRow("P-256") << QByteArray("P-256") << 32 << 32;
    // The order is one bit longer than the field: 225 bits, 29 bytes, against 28.
    QTest::newRow("secp224k1") << QByteArray("secp224k1") << 28 << 29;
    // A binary curve whose order is shorter than its field: 232 bits against 233.
    QTest::newRow("sect233k1") << QByteArray("sect233k1") << 30 << 29;
    QTest::newRow("sect571r1") << QByteArray("sect571r1") << 72 << 72;
    QTest::newRow("SM2") << QByteArray("SM2") << 32 << 32;
}

// Coordinates take the field's byte length, the scalar the order's.
void TestKeyCodecs::ecLengthsFollowFieldAndOrder()
{
    QFETCH(QByteArray, curve);
    QFETCH(int, field);
    QFETCH(int, order);
    const bool sm2 = curve == "SM2";
    if (!sm2 && !curveExists(curve.constData()))
        QSKIP("curve not in this OpenSSL");
    for (int attempt = 0; attempt < 4; ++attempt) {
        const PkeyPtr key = sm2 ? generate("SM2") : generate("EC", curve);
        const QByteArray full = rawKeyBytes(key.get(), false, PointFormat::Uncompressed);
        QCOMPARE(full.size(), 1 + 2 * field);
        QCOMPARE(rawKeyBytes(key.get(), false, PointFormat::Compressed).size(), 1 + field);
        QCOMPARE(rawKeyBytes(key.get(), false, PointFormat::XY).size(), 2 * field);
        QCOMPARE(rawKeyBytes(key.get(), false, PointFormat::XOnly).size(), field);
        const QByteArray scalar = rawKeyBytes(key.get(), true);
        QCOMPARE(scalar.size(), order);
        const QString type = sm2 ? QStringLiteral("SM2") : QStringLiteral("EC");
        const QString name = QString::fromLatin1(curve);
        QVERIFY(sameKey(keyFromRaw(type, name, scalar, true).get(), key.get()));
        QVERIFY(sameKey(keyFromRaw(type, name, full, false).get(), key.get()));
        QVERIFY(sameKey(keyFromRaw(type, name, full.mid(1), false).get(), key.get()));
        QVERIFY(sameKey(
            keyFromRaw(type, name, rawKeyBytes(key.get(), false, PointFormat::Compressed), false).get(),
            key.get()));
    }
}

void TestKeyCodecs::rsaModulusIsMinimal()
{
    const PkeyPtr key = generate("RSA", {}, 2048);
    const QByteArray modulus = rawKeyBytes(key.get(), false);
    QCOMPARE(modulus.size(), 256);
    QVERIFY(modulus.at(0) != '\0');
    QVERIFY((static_cast<unsigned char>(modulus.at(0)) & 0x80) != 0);
    const PkeyPtr pss = generate("RSA-PSS", {}, 2048);
    QCOMPARE(rawKeyBytes(pss.get(), false).size(), 256);
}

// A value with leading zero bits keeps the prime's full width.
void TestKeyCodecs::dhValueKeepsPrimeLength()
{
    bool sawLeadingZero = false;
    for (int attempt = 0; attempt < 3000 && !sawLeadingZero; ++attempt) {
        const PkeyPtr key = generate("DH", "ffdhe2048");
        const QByteArray value = rawKeyBytes(key.get(), false);
        QCOMPARE(value.size(), 256);
        sawLeadingZero = value.at(0) == '\0';
        // The private exponent is short, so its raw form is mostly leading zeros.
        const QByteArray secret = rawKeyBytes(key.get(), true);
        QCOMPARE(secret.size(), 256);
    }
    QVERIFY(sawLeadingZero);
}

void TestKeyCodecs::ecScalarLimits_data()
{
    QTest::addColumn<QByteArray>("scalar");
    QTest::addColumn<QString>("message");
    const QByteArray order = hex("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551");
    QByteArray orderMinusOne = order;
    orderMinusOne[31] = '\x50';
    const QString range = QStringLiteral("The private key must be between 1 and the curve order \u2212 1");
    QTest::newRow("31 bytes") << QByteArray(31, '\x11') << QString();
    QTest::newRow("one") << hex("01") << QString();
    QTest::newRow("order - 1") << orderMinusOne << QString();
    QTest::newRow("33 bytes") << QByteArray(33, '\x01')
                              << QStringLiteral("A P-256 private key has 32 bytes, got 33");
    QTest::newRow("zero") << QByteArray(32, '\0') << range;
    QTest::newRow("empty") << QByteArray() << range;
    QTest::newRow("order") << order << range;
    QTest::newRow("above order") << QByteArray(32, '\xFF') << range;
}

void TestKeyCodecs::ecScalarLimits()
{
    QFETCH(QByteArray, scalar);
    QFETCH(QString, message);
    PkeyPtr key;
    const QString error
        = errorOf([&] { key = keyFromRaw(QStringLiteral("EC"), QStringLiteral("P-256"), scalar, true); });
    QVERIFY2(message.isEmpty() ? error.isEmpty() : sameMessage(error, message), qPrintable(error));
    if (message.isEmpty()) {
        QVERIFY(hasPrivateKey(key.get()));
        QByteArray padded = QByteArray(32 - scalar.size(), '\0') + scalar;
        QCOMPARE(rawKeyBytes(key.get(), true), padded);
    }
}

void TestKeyCodecs::ecPublicLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("X and Y") << 64 << true;
    QTest::newRow("uncompressed") << 65 << true;
    QTest::newRow("compressed") << 33 << true;
    QTest::newRow("X alone") << 32 << false;
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("one too many") << 66 << false;
}

void TestKeyCodecs::ecPublicLengths()
{
    QFETCH(int, length);
    QFETCH(bool, accepted);
    const PkeyPtr key = generate("EC", "P-256");
    const QByteArray full = rawKeyBytes(key.get(), false, PointFormat::Uncompressed);
    QByteArray bytes;
    if (length == 64)
        bytes = full.mid(1);
    else if (length == 65)
        bytes = full;
    else if (length == 33)
        bytes = rawKeyBytes(key.get(), false, PointFormat::Compressed);
    else
        bytes = (full + full).left(length);
    PkeyPtr back;
    const QString error
        = errorOf([&] { back = keyFromRaw(QStringLiteral("EC"), QStringLiteral("P-256"), bytes, false); });
    if (accepted) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(sameKey(back.get(), key.get()));
    } else {
        QCOMPARE(error,
                 QStringLiteral("A P-256 public key is a 65-byte uncompressed (04‖X‖Y), 33-byte compressed "
                                "(02/03‖X) or 64-byte X‖Y point; got %1 bytes (X alone does not determine "
                                "the point)")
                     .arg(length));
    }
}

void TestKeyCodecs::curveNames_data()
{
    QTest::addColumn<QString>("curve");
    QTest::addColumn<QString>("message");
    QTest::newRow("NIST name") << QStringLiteral("P-256") << QString();
    QTest::newRow("short object name") << QStringLiteral("prime256v1") << QString();
    QTest::newRow("secp256k1") << QStringLiteral("secp256k1") << QString();
    QTest::newRow("brainpool") << QStringLiteral("brainpoolP256r1") << QString();
    QTest::newRow("unknown") << QStringLiteral("P-257") << QStringLiteral("Unknown curve P-257");
    QTest::newRow("empty") << QString() << QStringLiteral("Unknown curve ");
    QTest::newRow("not a curve") << QStringLiteral("sha256") << QStringLiteral("Unknown curve sha256");
}

void TestKeyCodecs::curveNames()
{
    QFETCH(QString, curve);
    QFETCH(QString, message);
    PkeyPtr key;
    const QString error = errorOf([&] { key = keyFromRaw(QStringLiteral("EC"), curve, hex("2A"), true); });
    if (message.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rawKeyBytes(key.get(), true).right(1), hex("2A"));
    } else {
        QVERIFY2(sameMessage(error, message), qPrintable(error));
    }
}

void TestKeyCodecs::rawOtherTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("privateKey");
    QTest::addColumn<QString>("message");
    QTest::newRow("X25519 public 31 bytes") << QStringLiteral("X25519") << QByteArray(31, '\x09') << false
                                            << QStringLiteral("Not a valid raw X25519 public key (31 bytes)");
    QTest::newRow("Ed448 private 32 bytes") << QStringLiteral("ED448") << QByteArray(32, '\x09') << true
                                            << QStringLiteral("Not a valid raw ED448 private key (32 bytes)");
    QTest::newRow("unknown type") << QStringLiteral("NOPE") << QByteArray(32, '\x09') << true
                                  << QStringLiteral("Not a valid raw NOPE private key (32 bytes)");
    QTest::newRow("X25519 private") << QStringLiteral("X25519") << QByteArray(32, '\x09') << true
                                    << QString();
}

void TestKeyCodecs::rawOtherTypes()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, privateKey);
    QFETCH(QString, message);
    const QString error = errorOf([&] { keyFromRaw(type, QString(), bytes, privateKey); });
    if (message.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(sameMessage(error, message), qPrintable(error));
    QVERIFY(errorQueueEmpty());
}

// RFC 8032 section 7.1 test 1 and its JWK in RFC 8037 appendix A.
void TestKeyCodecs::ed25519JwkKnownAnswer()
{
    const PkeyPtr key
        = keyFromRaw(QStringLiteral("ED25519"), QString(),
                     hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"), true);
    QCOMPARE(rawKeyBytes(key.get(), false).toHex(),
             QByteArray("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
    const QByteArray expected("{\n"
                              "    \"crv\": \"Ed25519\",\n"
                              "    \"d\": \"nWGxne_9WmC6hEr0kuwsxERJxWl7MmkZcDusAxyuf2A\",\n"
                              "    \"kty\": \"OKP\",\n"
                              "    \"x\": \"11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo\"\n"
                              "}\n");
    QCOMPARE(keyToJwk(key.get(), true), expected);
    const PkeyPtr back = keyFromJwk(expected);
    QVERIFY(sameKey(back.get(), key.get()));
    const PkeyPtr publicBack = keyFromJwk(R"({"kty":"OKP","crv":"Ed25519",
        "x":"11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo"})");
    QVERIFY(sameKey(publicBack.get(), key.get()));
    QVERIFY(!hasPrivateKey(publicBack.get()));
}

void TestKeyCodecs::rsaJwkMembers()
{
    const PkeyPtr key = generate("RSA", {}, 1024);
    const QByteArray privateText = keyToJwk(key.get(), true);
    QStringList members;
    for (const QByteArray &line : privateText.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('"'))
            members.append(QString::fromLatin1(trimmed.mid(1, trimmed.indexOf('"', 1) - 1)));
    }
    QCOMPARE(members, QStringList({"d", "dp", "dq", "e", "kty", "n", "p", "q", "qi"}));
    QCOMPARE(jsonOf(privateText).value("e").toString(), QStringLiteral("AQAB"));
    QCOMPARE(jsonOf(keyToJwk(key.get(), false)).keys(), QStringList({"e", "kty", "n"}));
}

void TestKeyCodecs::jwkErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    const PkeyPtr ec = generate("EC", "P-256");
    const QJsonObject ecJwk = jsonOf(keyToJwk(ec.get(), true));
    const PkeyPtr rsa = generate("RSA", {}, 1024);
    const QJsonObject rsaJwk = jsonOf(keyToJwk(rsa.get(), true));
    const PkeyPtr okp = generate("X25519");
    const QJsonObject okpJwk = jsonOf(keyToJwk(okp.get(), true));

    auto with = [](QJsonObject object, const QString &member, const QJsonValue &value) {
        object.insert(member, value);
        return jsonText(object);
    };
    auto without = [](QJsonObject object, const QStringList &members) {
        for (const QString &member : members)
            object.remove(member);
        return jsonText(object);
    };

    QTest::newRow("not JSON") << QByteArray("{\"kty\":") << QStringLiteral("Not a valid JWK (%1)");
    QTest::newRow("array") << QByteArray("[1, 2]") << QStringLiteral("Not a valid JWK (no error occurred)");
    QTest::newRow("lower-case kty") << with(ecJwk, "kty", "ec")
                                    << QStringLiteral("Unsupported JWK key type \"ec\"");
    QTest::newRow("no kty") << without(ecJwk, {"kty"}) << QStringLiteral("Unsupported JWK key type \"\"");
    QTest::newRow("oct kty") << QByteArray(R"({"kty":"oct","k":"AAAA"})")
                             << QStringLiteral("Unsupported JWK key type \"oct\"");
    QTest::newRow("curve case") << with(ecJwk, "crv", "p-256")
                                << QStringLiteral("Unsupported JWK curve \"p-256\"");
    QTest::newRow("OKP curve case") << with(okpJwk, "crv", "x25519")
                                    << QStringLiteral("Unsupported JWK curve \"x25519\"");
    // A member of megabytes is quoted by its start: the message goes on the canvas.
    const QString longName = QStringLiteral("<img src=x>") + QString(1 << 20, QLatin1Char('P'));
    QTest::newRow("curve of a megabyte")
        << with(ecJwk, "crv", longName)
        << QStringLiteral("Unsupported JWK curve \"%1\u2026\"").arg(longName.first(39));
    QTest::newRow("key type of a megabyte")
        << with(ecJwk, "kty", longName)
        << QStringLiteral("Unsupported JWK key type \"%1\u2026\"").arg(longName.first(39));
    QTest::newRow("EC without y") << without(ecJwk, {"y"}) << QStringLiteral("The JWK has no \"y\"");
    QTest::newRow("x as number") << with(ecJwk, "x", 12) << QStringLiteral("The JWK has no \"x\"");
    QTest::newRow("x with plus") << with(ecJwk, "x", "ab+c") << QStringLiteral("JWK \"x\" is not base64url");
    QTest::newRow("x with slash") << with(ecJwk, "x", "ab/c") << QStringLiteral("JWK \"x\" is not base64url");
    QTest::newRow("x and y lengths") << with(ecJwk, "x", b64u(QByteArray(31, '\x01')))
                                     << QStringLiteral("JWK x and y differ in length");
    QTest::newRow("oversized d") << with(ecJwk, "d", b64u(QByteArray(33, '\x01')))
                                 << QStringLiteral("A P-256 private key has 32 bytes, got 33");
    QTest::newRow("d of another key")
        << with(ecJwk, "d", b64u(rawKeyBytes(generate("EC", "P-256").get(), true)))
        << QStringLiteral("JWK x / y do not belong to d");
    QTest::newRow("point not on the curve")
        << without(jsonOf(with(ecJwk, "y", b64u(QByteArray(32, '\x05')))), {"d"})
        << QStringLiteral("Not a valid P-256 public (is the point on the curve?) key");
    QTest::newRow("oversized OKP x") << without(jsonOf(with(okpJwk, "x", b64u(QByteArray(33, '\x01')))),
                                                {"d"})
                                     << QStringLiteral("Not a valid raw X25519 public key (33 bytes)");
    QTest::newRow("OKP without d or x")
        << without(okpJwk, {"x"}).replace("\"d\"", "\"e\"") << QStringLiteral("The JWK has no \"x\"");
    QTest::newRow("RSA without n") << without(rsaJwk, {"n"}) << QStringLiteral("The JWK has no \"n\"");
    QTest::newRow("RSA with p but no qi")
        << without(rsaJwk, {"qi"}) << QStringLiteral("The JWK has no \"qi\"");
    QTest::newRow("RSA with d but no CRT members")
        << without(rsaJwk, {"p", "q", "dp", "dq", "qi"})
        << QStringLiteral(
               "This RSA JWK has \"d\" but not \"p\", \"q\", \"dp\", \"dq\" and \"qi\"; a private key "
               "without them cannot be used or written as PKCS #8");
    QTest::newRow("RSA d as null") << with(rsaJwk, "d", QJsonValue())
                                   << QStringLiteral("The JWK has no \"d\"");
}

void TestKeyCodecs::jwkErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    const QString error = errorOf([&] { keyFromJwk(json); });
    if (message.contains(QStringLiteral("%1")))
        QVERIFY2(error.startsWith(QStringLiteral("Not a valid JWK (")) && error.endsWith(u')'),
                 qPrintable(error));
    else
        QVERIFY2(sameMessage(error, message), qPrintable(error));
    QVERIFY(errorQueueEmpty());
}

// Coordinates that lost a leading zero byte are refused, not shifted into another point.
void TestKeyCodecs::jwkCoordinatesWithoutLeadingZero()
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        const PkeyPtr key = generate("EC", "P-256");
        const QByteArray xy = rawKeyBytes(key.get(), false, PointFormat::XY);
        if (xy.at(0) != '\0')
            continue;
        QJsonObject jwk = jsonOf(keyToJwk(key.get(), true));
        jwk.insert("x", b64u(xy.mid(1, 31)));
        QCOMPARE(errorOf([&] { keyFromJwk(jsonText(jwk)); }), QStringLiteral("JWK x and y differ in length"));
        jwk.remove("d");
        QCOMPARE(errorOf([&] { keyFromJwk(jsonText(jwk)); }), QStringLiteral("JWK x and y differ in length"));
        return;
    }
    QFAIL("no key with a leading zero in x");
}

// 0xC0C6 times the P-256 generator has a zero first byte in both X and Y.
void TestKeyCodecs::jwkBothCoordinatesWithoutLeadingZero()
{
    const PkeyPtr key = keyFromRaw(QStringLiteral("EC"), QStringLiteral("P-256"), hex("C0C6"), true);
    const QByteArray xy = rawKeyBytes(key.get(), false, PointFormat::XY);
    QCOMPARE(xy.at(0), '\0');
    QCOMPARE(xy.at(32), '\0');
    QJsonObject jwk = jsonOf(keyToJwk(key.get(), true));
    QVERIFY(keyFromJwk(jsonText(jwk)));
    jwk.insert("x", b64u(xy.mid(1, 31)));
    jwk.insert("y", b64u(xy.mid(33)));
    QCOMPARE(errorOf([&] { keyFromJwk(jsonText(jwk)); }), QStringLiteral("JWK x / y do not belong to d"));
    jwk.remove("d");
    QCOMPARE(errorOf([&] { keyFromJwk(jsonText(jwk)); }),
             QStringLiteral(
                 "A P-256 public key is a 65-byte uncompressed (04‖X‖Y), 33-byte compressed (02/03‖X) or "
                 "64-byte X‖Y point; got 63 bytes (X alone does not determine the point)"));
}

void TestKeyCodecs::okpPrivateIgnoresX()
{
    const PkeyPtr key = generate("ED25519");
    QJsonObject jwk = jsonOf(keyToJwk(key.get(), true));
    jwk.insert("x", b64u(QByteArray(32, '\x07')));
    const PkeyPtr back = keyFromJwk(jsonText(jwk));
    QVERIFY(sameKey(back.get(), key.get()));
}

void TestKeyCodecs::encodeKeyStructures_data()
{
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<bool>("privateKey");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QByteArray>("pemHead");
    QTest::newRow("RSA PKCS #1 PEM") << QByteArray("RSA") << true << "PEM"
                                     << "type-specific" << QByteArray("-----BEGIN RSA PRIVATE KEY-----");
    QTest::newRow("RSA public PKCS #1") << QByteArray("RSA") << false << "PEM"
                                        << "type-specific" << QByteArray("-----BEGIN RSA PUBLIC KEY-----");
    QTest::newRow("EC SEC1") << QByteArray("EC") << true << "PEM"
                             << "type-specific" << QByteArray("-----BEGIN EC PRIVATE KEY-----");
    QTest::newRow("EC PKCS #8 DER") << QByteArray("EC") << true << "DER"
                                    << "PrivateKeyInfo" << QByteArray();
}

void TestKeyCodecs::encodeKeyStructures()
{
    QFETCH(QByteArray, algorithm);
    QFETCH(bool, privateKey);
    QFETCH(QString, format);
    QFETCH(QString, structure);
    QFETCH(QByteArray, pemHead);
    const PkeyPtr key = algorithm == "RSA" ? generate("RSA", {}, 1024) : generate("EC", "P-256");
    const QByteArray encoded = encodeKey(key.get(), privateKey, format, structure);
    if (!pemHead.isEmpty())
        QVERIFY(encoded.startsWith(pemHead));
    const PkeyPtr back = parseKey(encoded);
    QVERIFY(sameKey(back.get(), key.get()));
    QCOMPARE(hasPrivateKey(back.get()), privateKey);

    const QString error
        = errorOf([&] { encodeKey(key.get(), privateKey, QStringLiteral("DER"), QStringLiteral("NoSuch")); });
    QVERIFY2(sameMessage(error, QStringLiteral("This key type cannot be encoded as NoSuch DER")),
             qPrintable(error));
    QVERIFY(errorQueueEmpty());
}

void TestKeyCodecs::base64UrlAndNumbers()
{
    QCOMPARE(base64Url(hex("fbff")), QStringLiteral("-_8"));
    QCOMPARE(base64Url(QByteArray()), QString());
    BignumPtr number(BN_new());
    BN_set_word(number.get(), 0x0102);
    QCOMPARE(bnToBytes(number.get(), 4), hex("00000102"));
    QCOMPARE(bnToBytes(number.get(), 2), hex("0102"));
    QCOMPARE(errorOf([&] { bnToBytes(number.get(), 1); }), QStringLiteral("Value does not fit in 1 bytes"));
    QCOMPARE(jwkBytes(QJsonObject {{"k", "AQI"}}, "k"), hex("0102"));
    const PkeyPtr ec = generate("EC", "P-256");
    QCOMPARE(errorOf([&] { rsaParamBase64Url(ec.get(), "n"); }), QStringLiteral("Cannot read the RSA key"));
    QVERIFY(errorQueueEmpty());
}

void TestKeyCodecs::opensslReadsExports_data()
{
    formsRoundTrip_data();
}

// The command line reads the private and public keys the codecs write.
void TestKeyCodecs::opensslReadsExports()
{
    QFETCH(int, index);
    const Family &family = families().at(index);
    REQUIRE_OPENSSL_CLI(cli);
    if (!familyAvailable(family))
        QSKIP("not provided by this OpenSSL");
    const PkeyPtr key = generateFamily(family);
    cli.write("key.pem", exportPrivateKey(key.get(), true));
    cli.write("key.der", exportPrivateKey(key.get(), false));
    cli.write("pub.der", exportPublicKey(key.get(), false));
    const QByteArray publicDer = exportPublicKey(key.get(), false);
    QCOMPARE(cli.run({"pkey", "-in", "key.pem", "-pubout", "-outform", "DER"}), publicDer);
    QCOMPARE(cli.run({"pkey", "-in", "key.der", "-inform", "DER", "-pubout", "-outform", "DER"}), publicDer);
    QCOMPARE(cli.run({"pkey", "-pubin", "-in", "pub.der", "-inform", "DER", "-outform", "DER"}), publicDer);
    QCOMPARE(cli.run({"pkey", "-in", "key.der", "-inform", "DER"}), exportPrivateKey(key.get(), true));
}

void TestKeyCodecs::opensslKeysAreRead_data()
{
    QTest::addColumn<QStringList>("generate");
    QTest::addColumn<QString>("type");
    QTest::newRow("RSA") << QStringList {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"}
                         << "RSA";
    QTest::newRow("RSA traditional") << QStringList {"genrsa", "-traditional", "1024"} << "RSA";
    QTest::newRow("EC params then key") << QStringList {"ecparam", "-genkey", "-name", "prime256v1"} << "EC";
    QTest::newRow("EC key without params")
        << QStringList {"ecparam", "-genkey", "-noout", "-name", "secp384r1"} << "EC";
    QTest::newRow("secp224k1 with params")
        << QStringList {"ecparam", "-genkey", "-name", "secp224k1"} << "EC";
    QTest::newRow("Ed25519") << QStringList {"genpkey", "-algorithm", "ED25519"} << "ED25519";
    QTest::newRow("X448") << QStringList {"genpkey", "-algorithm", "X448"} << "X448";
    QTest::newRow("SM2") << QStringList {"genpkey", "-algorithm", "SM2"} << "SM2";
    QTest::newRow("DH") << QStringList {"genpkey", "-algorithm", "DH", "-pkeyopt", "group:ffdhe2048"} << "DH";
    QTest::newRow("ML-DSA-65") << QStringList {"genpkey", "-algorithm", "ML-DSA-65"} << "ML-DSA-65";
    QTest::newRow("ML-KEM-512") << QStringList {"genpkey", "-algorithm", "ML-KEM-512"} << "ML-KEM-512";
}

// Keys written by the command line, in PEM with everything it puts around them, are read.
void TestKeyCodecs::opensslKeysAreRead()
{
    QFETCH(QStringList, generate);
    QFETCH(QString, type);
    REQUIRE_OPENSSL_CLI(cli);
    if (!keyTypeAvailable(type.toLatin1().constData()))
        QSKIP("not provided by this OpenSSL");
    int status = 0;
    const QByteArray pem = cli.run(generate, &status);
    if (status != 0 && generate.first() == QLatin1String("ecparam"))
        QSKIP("curve not in this OpenSSL");
    QCOMPARE(status, 0);
    const PkeyPtr key = parseKey(pem);
    QVERIFY(EVP_PKEY_is_a(key.get(), type.toLatin1().constData()));
    QVERIFY(hasPrivateKey(key.get()));
    cli.write("cli.pem", pem);
    QCOMPARE(exportPublicKey(key.get(), false),
             cli.run({"pkey", "-in", "cli.pem", "-pubout", "-outform", "DER"}));
    // The command line's public key reads as the same public half.
    const PkeyPtr publicKey = parseKey(cli.run({"pkey", "-in", "cli.pem", "-pubout"}));
    QVERIFY(sameKey(publicKey.get(), key.get()));
    QVERIFY(!hasPrivateKey(publicKey.get()));
}

// No passphrase is supplied: an encrypted key fails with the usual message and asks nobody.
void TestKeyCodecs::encryptedKeyIsNotRead()
{
    REQUIRE_OPENSSL_CLI(cli);
    int status = -1;
    const QByteArray pem
        = cli.run({"genpkey", "-algorithm", "ED25519", "-aes-256-cbc", "-pass", "pass:secret"}, &status);
    QCOMPARE(status, 0);
    QVERIFY(pem.startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
    QVERIFY(sameMessage(errorOf([&] { parseKey(pem); }), notAKey));
    QVERIFY(errorQueueEmpty());
}

TEMBRIX_TEST(TestKeyCodecs)
#include "tst_keycodecs.moc"
