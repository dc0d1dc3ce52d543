#include "KeyTestSupport.h"
#include "elements/catalogue/KeyTools.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QTest>

#include <memory>

using namespace keytest;

namespace {

struct Element
{
    std::unique_ptr<graph::NodeModel> owner;
    CryptoModel *model = nullptr;

    QByteArray out(int index = 0) const { return model->output(index).value_or(QByteArray()); }
    QString message() const { return model->statusMessage(); }
};

// Selects the item of whichever combo box offers it.
void choose(CryptoModel *model, const QString &item)
{
    for (QComboBox *box : model->detailsWidget()->findChildren<QComboBox *>()) {
        const int index = box->findText(item);
        if (index >= 0) {
            box->setCurrentIndex(index);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no option offers ") + item));
}

// The combo box that offers the item.
QComboBox *boxWith(CryptoModel *model, const QString &item)
{
    for (QComboBox *box : model->detailsWidget()->findChildren<QComboBox *>()) {
        if (box->findText(item) >= 0)
            return box;
    }
    return nullptr;
}

struct Family
{
    QByteArray algorithm;
    QByteArray group;
    size_t bits;
};

// Families by row name, the keys made once per run.
const QMap<QString, Family> &families()
{
    static const QMap<QString, Family> table {
        {QStringLiteral("RSA"), {"RSA", {}, 2048}},
        {QStringLiteral("RSA-PSS"), {"RSA-PSS", {}, 2048}},
        {QStringLiteral("P-256"), {"EC", "P-256", 0}},
        {QStringLiteral("P-521"), {"EC", "P-521", 0}},
        {QStringLiteral("brainpoolP384r1"), {"EC", "brainpoolP384r1", 0}},
        {QStringLiteral("SM2"), {"SM2", {}, 0}},
        {QStringLiteral("Ed25519"), {"ED25519", {}, 0}},
        {QStringLiteral("Ed448"), {"ED448", {}, 0}},
        {QStringLiteral("X25519"), {"X25519", {}, 0}},
        {QStringLiteral("X448"), {"X448", {}, 0}},
        {QStringLiteral("DH"), {"DH", "ffdhe2048", 0}},
        {QStringLiteral("ML-KEM-768"), {"ML-KEM-768", {}, 0}},
        {QStringLiteral("ML-DSA-44"), {"ML-DSA-44", {}, 0}},
        {QStringLiteral("SLH-DSA-SHA2-128f"), {"SLH-DSA-SHA2-128f", {}, 0}}};
    return table;
}

CodeWriter writerFor(CodeLanguage language)
{
    CodeWriter writer;
    writer.language = language;
    writer.inputs = {QStringLiteral("k")};
    writer.outputs = {QStringLiteral("out"), QStringLiteral("pub")};
    return writer;
}

} // namespace

class TestKeyTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void registration();
    void publicKey_data();
    void publicKey();
    void keyToPem_data();
    void keyToPem();
    void keyDetails_data();
    void keyDetails();
    void keyToRaw_data();
    void keyToRaw();
    void keyToRawAgainstOpenssl_data();
    void keyToRawAgainstOpenssl();
    void rawToKey_data();
    void rawToKey();
    void rawToKeyErrors_data();
    void rawToKeyErrors();
    void encodeKey_data();
    void encodeKey();
    void missingInput();
    void code_data();
    void code();

private:
    Element make(const QString &type);
    // The private key of the family as PKCS #8 DER; empty when the type is not provided.
    QByteArray privateKey(const QString &family);
    QByteArray publicKey(const QString &family);

    graph::ModelRegistry registry;
    QMap<QString, QByteArray> keys;
};

Element TestKeyTools::make(const QString &type)
{
    Element element;
    element.owner = registry.create(type);
    element.model = qobject_cast<CryptoModel *>(element.owner.get());
    return element;
}

QByteArray TestKeyTools::privateKey(const QString &family)
{
    if (!keys.contains(family)) {
        const Family &row = families().value(family);
        keys.insert(family,
                    keyTypeAvailable(row.algorithm.constData())
                        ? generateKeyPair({family, row.algorithm, row.group, row.bits})
                        : QByteArray());
    }
    return keys.value(family);
}

QByteArray TestKeyTools::publicKey(const QString &family)
{
    const QByteArray der = privateKey(family);
    return der.isEmpty() ? QByteArray() : exportPublicKey(parseKey(der).get(), false);
}

void TestKeyTools::initTestCase()
{
    loadProviders();
    registerKeyTools(registry);
}

void TestKeyTools::registration()
{
    const QStringList tools {"Public Key", "Key to PEM",      "Key Details",     "Key to Raw",
                             "Raw to Key", "PKCS #12 Export", "PKCS #12 Import", "Encode Key"};
    for (const QString &type : tools)
        QCOMPARE(registry.category(type), QStringLiteral("Key Tools"));
    QCOMPARE(registry.category(QStringLiteral("Private Key")), QStringLiteral("Sources"));
    QCOMPARE(registry.names().size(), 9);

    // Every raw type this build provides, in table order, P-256 preselected.
    QStringList expected;
    for (const char *label : {"P-256", "P-384", "P-521", "secp256k1", "brainpoolP256r1", "brainpoolP384r1",
                              "brainpoolP512r1", "SM2", "Ed25519", "Ed448", "X25519", "X448", "ML-KEM-512",
                              "ML-KEM-768", "ML-KEM-1024", "ML-DSA-44", "ML-DSA-65", "ML-DSA-87"}) {
        const KeyVariant *entry = findRawKeyType(QString::fromLatin1(label));
        if (entry && keyTypeAvailable(entry->algorithm.constData()))
            expected.append(QString::fromLatin1(label));
    }
    QCOMPARE(rawKeyTypeLabels(), expected);
    QVERIFY(!findRawKeyType(QStringLiteral("p-256")));
    const Element raw = make(QStringLiteral("Raw to Key"));
    QCOMPARE(raw.model->optionText(QStringLiteral("type")), QStringLiteral("P-256"));
    QCOMPARE(raw.model->optionText(QStringLiteral("part")), QStringLiteral("Private"));
    QCOMPARE(boxWith(raw.model, QStringLiteral("P-256"))->count(), expected.size());

    const Element toRaw = make(QStringLiteral("Key to Raw"));
    QCOMPARE(toRaw.model->optionText(QStringLiteral("point")), QStringLiteral("Uncompressed 04‖X‖Y"));
    QCOMPARE(boxWith(toRaw.model, QStringLiteral("X only"))->count(), 4);
    const Element encode = make(QStringLiteral("Encode Key"));
    QCOMPARE(encode.model->optionText(QStringLiteral("structure")),
             QStringLiteral("PKCS#8 / SPKI (standard)"));
    QCOMPARE(encode.model->optionText(QStringLiteral("format")), QStringLiteral("DER"));
    QCOMPARE(make(QStringLiteral("Key to PEM")).model->optionText(QStringLiteral("part")),
             QStringLiteral("Private"));
}

void TestKeyTools::publicKey_data()
{
    QTest::addColumn<QString>("family");
    for (const QString &family : families().keys())
        QTest::newRow(qPrintable(family)) << family;
}

// The public half, from any form of either half, is what openssl writes as SubjectPublicKeyInfo.
void TestKeyTools::publicKey()
{
    QFETCH(QString, family);
    const QByteArray privateDer = privateKey(family);
    if (privateDer.isEmpty())
        QSKIP("key type not provided");
    const PkeyPtr key = parseKey(privateDer);
    const QByteArray expected = exportPublicKey(key.get(), false);
    const Element element = make(QStringLiteral("Public Key"));
    for (const QByteArray &input :
         {privateDer, exportPrivateKey(key.get(), true), expected, exportPublicKey(key.get(), true)}) {
        element.model->setInput(0, input);
        QCOMPARE(element.model->status(), int(graph::NodeModel::Ok));
        QCOMPARE(element.out(), expected);
    }
    const OpensslCli cli;
    if (!cli.available())
        return;
    cli.write(QStringLiteral("key.der"), privateDer);
    const QByteArray byOpenssl
        = cli.run({QStringLiteral("pkey"), QStringLiteral("-in"), QStringLiteral("key.der"),
                   QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-pubout"),
                   QStringLiteral("-outform"), QStringLiteral("DER")});
    QCOMPARE(element.out(), byOpenssl);
}

void TestKeyTools::keyToPem_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("publicInput");
    QTest::addColumn<QString>("error");
    QTest::newRow("RSA private") << "RSA"
                                 << "Private" << false << "";
    QTest::newRow("RSA public of private") << "RSA"
                                           << "Public" << false << "";
    QTest::newRow("P-256 private") << "P-256"
                                   << "Private" << false << "";
    QTest::newRow("Ed448 public of public") << "Ed448"
                                            << "Public" << true << "";
    QTest::newRow("ML-DSA-44 private") << "ML-DSA-44"
                                       << "Private" << false << "";
    QTest::newRow("private of a public key") << "P-256"
                                             << "Private" << true << "Cannot export private key";
}

void TestKeyTools::keyToPem()
{
    QFETCH(QString, family);
    QFETCH(QString, part);
    QFETCH(bool, publicInput);
    QFETCH(QString, error);
    if (privateKey(family).isEmpty())
        QSKIP("key type not provided");
    const Element element = make(QStringLiteral("Key to PEM"));
    choose(element.model, part);
    element.model->setInput(0, publicInput ? publicKey(family) : privateKey(family));
    if (!error.isEmpty()) {
        QVERIFY2(sameMessage(element.message(), error), qPrintable(element.message()));
        QVERIFY(errorQueueEmpty());
        return;
    }
    QCOMPARE(element.model->status(), int(graph::NodeModel::Ok));
    const bool privatePart = part == QLatin1String("Private");
    QVERIFY(element.out().startsWith(privatePart ? "-----BEGIN PRIVATE KEY-----\n"
                                                 : "-----BEGIN PUBLIC KEY-----\n"));
    const OpensslCli cli;
    if (!cli.available())
        return;
    cli.write(QStringLiteral("key.der"), privateKey(family));
    QStringList arguments {QStringLiteral("pkey"), QStringLiteral("-in"), QStringLiteral("key.der"),
                           QStringLiteral("-inform"), QStringLiteral("DER")};
    if (!privatePart)
        arguments << QStringLiteral("-pubout");
    QCOMPARE(element.out(), cli.run(arguments));
}

void TestKeyTools::keyDetails_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("publicInput");
    QTest::addColumn<QString>("header");
    QTest::newRow("RSA private") << "RSA" << false << "Type: RSA, 2048 bits, security 112 bits\n";
    QTest::newRow("RSA public") << "RSA" << true << "Type: RSA, 2048 bits, security 112 bits\n";
    QTest::newRow("P-256 private") << "P-256" << false << "Type: EC, 256 bits, security 128 bits\n";
    QTest::newRow("P-521 public") << "P-521" << true << "Type: EC, 521 bits, security 256 bits\n";
    QTest::newRow("Ed25519 private") << "Ed25519" << false << "Type: ED25519, 256 bits, security 128 bits\n";
    QTest::newRow("X448 public") << "X448" << true << "Type: X448, 448 bits, security 224 bits\n";
    QTest::newRow("DH private") << "DH" << false << "Type: DH, 2048 bits, security 112 bits\n";
    QTest::newRow("ML-KEM-768 public")
        << "ML-KEM-768" << true << "Type: ML-KEM-768, 768 bits, security 192 bits\n";
}

// The header line, then exactly the dump that openssl prints for the same key.
void TestKeyTools::keyDetails()
{
    QFETCH(QString, family);
    QFETCH(bool, publicInput);
    QFETCH(QString, header);
    if (privateKey(family).isEmpty())
        QSKIP("key type not provided");
    const Element element = make(QStringLiteral("Key Details"));
    element.model->setInput(0, publicInput ? publicKey(family) : privateKey(family));
    QCOMPARE(element.model->status(), int(graph::NodeModel::Ok));
    const QByteArray text = element.out();
    QVERIFY2(text.startsWith(header.toUtf8()), text.left(80).constData());
    QVERIFY(text.size() > header.size());
    const OpensslCli cli;
    if (!cli.available())
        return;
    cli.write(QStringLiteral("key.der"), publicInput ? publicKey(family) : privateKey(family));
    QStringList arguments {QStringLiteral("pkey"),    QStringLiteral("-in"), QStringLiteral("key.der"),
                           QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-noout")};
    arguments << (publicInput ? QStringList {QStringLiteral("-pubin"), QStringLiteral("-text_pub")}
                              : QStringList {QStringLiteral("-text")});
    QCOMPARE(text.mid(header.toUtf8().size()), cli.run(arguments));
}

void TestKeyTools::keyToRaw_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("length");

    QTest::newRow("P-256 private") << "P-256"
                                   << "Private"
                                   << "X‖Y" << 32;
    QTest::newRow("P-256 uncompressed") << "P-256"
                                        << "Public"
                                        << "Uncompressed 04‖X‖Y" << 65;
    QTest::newRow("P-256 compressed") << "P-256"
                                      << "Public"
                                      << "Compressed 02/03‖X" << 33;
    QTest::newRow("P-256 XY") << "P-256"
                              << "Public"
                              << "X‖Y" << 64;
    QTest::newRow("P-256 X only") << "P-256"
                                  << "Public"
                                  << "X only" << 32;
    QTest::newRow("P-521 private") << "P-521"
                                   << "Private"
                                   << "X only" << 66;
    QTest::newRow("P-521 XY") << "P-521"
                              << "Public"
                              << "X‖Y" << 132;
    QTest::newRow("SM2 compressed") << "SM2"
                                    << "Public"
                                    << "Compressed 02/03‖X" << 33;
    QTest::newRow("Ed25519 private") << "Ed25519"
                                     << "Private"
                                     << "X only" << 32;
    QTest::newRow("Ed25519 public ignores point") << "Ed25519"
                                                  << "Public"
                                                  << "X only" << 32;
    QTest::newRow("X448 public") << "X448"
                                 << "Public"
                                 << "Compressed 02/03‖X" << 56;
    QTest::newRow("RSA public") << "RSA"
                                << "Public"
                                << "X only" << 256;
    QTest::newRow("DH public") << "DH"
                               << "Public"
                               << "Uncompressed 04‖X‖Y" << 256;
    QTest::newRow("ML-KEM-768 public") << "ML-KEM-768"
                                       << "Public"
                                       << "Uncompressed 04‖X‖Y" << 1184;
    QTest::newRow("ML-DSA-44 public") << "ML-DSA-44"
                                      << "Public"
                                      << "Uncompressed 04‖X‖Y" << 1312;
}

// The layouts agree with one another: X‖Y is the uncompressed point without 04, and so on.
void TestKeyTools::keyToRaw()
{
    QFETCH(QString, family);
    QFETCH(QString, part);
    QFETCH(QString, point);
    QFETCH(int, length);
    if (privateKey(family).isEmpty())
        QSKIP("key type not provided");
    const Element element = make(QStringLiteral("Key to Raw"));
    choose(element.model, part);
    choose(element.model, point);
    element.model->setInput(0, privateKey(family));
    QVERIFY2(element.model->status() == graph::NodeModel::Ok, qPrintable(element.message()));
    const QByteArray raw = element.out();
    QCOMPARE(raw.size(), length);

    const Element uncompressed = make(QStringLiteral("Key to Raw"));
    choose(uncompressed.model, QStringLiteral("Public"));
    uncompressed.model->setInput(0, publicKey(family));
    const QByteArray full = uncompressed.out();
    if (part == QLatin1String("Public")
        && (family.startsWith(QLatin1String("P-")) || family == QLatin1String("SM2"))) {
        const int half = (full.size() - 1) / 2;
        QCOMPARE(full.at(0), '\x04');
        if (point.startsWith(QLatin1String("Compressed"))) {
            QCOMPARE(raw.at(0), (full.at(full.size() - 1) & 1) ? '\x03' : '\x02');
            QCOMPARE(raw.mid(1), full.mid(1, half));
        } else if (point == QLatin1String("X‖Y")) {
            QCOMPARE(raw, full.mid(1));
        } else if (point == QLatin1String("X only")) {
            QCOMPARE(raw, full.mid(1, half));
        }
        // The uncompressed point ends the SubjectPublicKeyInfo.
        QVERIFY(publicKey(family).endsWith(full));
    } else if (part == QLatin1String("Public")) {
        QCOMPARE(raw, full); // the point option plays no part
    }
}

void TestKeyTools::keyToRawAgainstOpenssl_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QStringList>("arguments"); // their output ends with the raw bytes, or holds them in hex
    QTest::newRow("P-256 compressed")
        << "P-256"
        << "Public"
        << "Compressed 02/03‖X"
        << QStringList {"ec", "-conv_form", "compressed", "-pubout", "-outform", "DER"};
    QTest::newRow("P-521 uncompressed")
        << "P-521"
        << "Public"
        << "Uncompressed 04‖X‖Y" << QStringList {"ec", "-pubout", "-outform", "DER"};
    QTest::newRow("Ed448 private") << "Ed448"
                                   << "Private"
                                   << "X only" << QStringList {"pkey", "-outform", "DER"};
    QTest::newRow("X25519 public") << "X25519"
                                   << "Public"
                                   << "X only" << QStringList {"pkey", "-pubout", "-outform", "DER"};
    QTest::newRow("RSA modulus") << "RSA"
                                 << "Public"
                                 << "X only" << QStringList {"rsa", "-modulus", "-noout"};
}

void TestKeyTools::keyToRawAgainstOpenssl()
{
    QFETCH(QString, family);
    QFETCH(QString, part);
    QFETCH(QString, point);
    QFETCH(QStringList, arguments);
    const OpensslCli cli;
    REQUIRE_OPENSSL_CLI(cli);
    if (privateKey(family).isEmpty())
        QSKIP("key type not provided");
    const Element element = make(QStringLiteral("Key to Raw"));
    choose(element.model, part);
    choose(element.model, point);
    element.model->setInput(0, privateKey(family));
    const QByteArray raw = element.out();
    QVERIFY(!raw.isEmpty());
    cli.write(QStringLiteral("key.der"), privateKey(family));
    const QByteArray byOpenssl = cli.run(arguments
                                         + QStringList {QStringLiteral("-in"), QStringLiteral("key.der"),
                                                        QStringLiteral("-inform"), QStringLiteral("DER")});
    if (arguments.contains(QStringLiteral("-modulus")))
        QCOMPARE(byOpenssl.trimmed(), "Modulus=" + raw.toHex().toUpper());
    else
        QVERIFY(byOpenssl.endsWith(raw));
}

void TestKeyTools::rawToKey_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("point");
    for (const KeyVariant &entry : rawKeyTypes()) {
        const QString label = entry.label;
        QTest::newRow(qPrintable(label + QStringLiteral(" private"))) << label << "Private"
                                                                      << "";
        if (entry.algorithm == "EC" || entry.algorithm == "SM2") {
            for (const char *point : {"Uncompressed 04‖X‖Y", "Compressed 02/03‖X", "X‖Y"})
                QTest::newRow(qPrintable(label + QStringLiteral(" ") + QString::fromUtf8(point)))
                    << label << "Public" << QString::fromUtf8(point);
        } else {
            QTest::newRow(qPrintable(label + QStringLiteral(" public"))) << label << "Public"
                                                                         << "";
        }
    }
}

// Key to Raw, then Raw to Key, gives back the key for every raw type.
void TestKeyTools::rawToKey()
{
    QFETCH(QString, label);
    QFETCH(QString, part);
    QFETCH(QString, point);
    const KeyVariant *entry = findRawKeyType(label);
    QVERIFY(entry);
    const PkeyPtr original = parseKey(generateKeyPair({label, entry->algorithm, entry->group, 0}));
    const bool privatePart = part == QLatin1String("Private");
    const int format = point.isEmpty()
        ? 0
        : QStringList {"Uncompressed 04‖X‖Y", "Compressed 02/03‖X", "X‖Y"}.indexOf(point);
    const Element toRaw = make(QStringLiteral("Key to Raw"));
    choose(toRaw.model, part);
    choose(toRaw.model, QStringList {"Uncompressed 04‖X‖Y", "Compressed 02/03‖X", "X‖Y"}.at(format));
    toRaw.model->setInput(0, exportPrivateKey(original.get(), false));
    const QByteArray raw = toRaw.out();
    QCOMPARE(raw, rawKeyBytes(original.get(), privatePart, static_cast<PointFormat>(format)));

    const Element element = make(QStringLiteral("Raw to Key"));
    choose(element.model, label);
    choose(element.model, part);
    element.model->setInput(0, raw);
    QVERIFY2(element.model->status() == graph::NodeModel::Ok, qPrintable(element.message()));
    const QByteArray publicDer = element.out(1);
    QCOMPARE(publicDer, exportPublicKey(original.get(), false));
    QVERIFY(element.model->output(0).has_value());
    if (privatePart) {
        const PkeyPtr rebuilt = parseKey(element.out(0));
        QVERIFY(hasPrivateKey(rebuilt.get()));
        QVERIFY(sameKey(rebuilt.get(), original.get()));
        QCOMPARE(rawKeyBytes(rebuilt.get(), true), raw);
    } else {
        QVERIFY(element.out(0).isEmpty()); // a value, and an empty one
    }
}

void TestKeyTools::rawToKeyErrors_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("message");
    QTest::newRow("P-256 X alone")
        << "P-256"
        << "Public" << QByteArray(32, '\x01')
        << QStringLiteral(
               "A P-256 public key is a 65-byte uncompressed (04‖X‖Y), 33-byte compressed (02/03‖X) or "
               "64-byte X‖Y point; got 32 bytes (X alone does not determine the point)");
    QTest::newRow("P-256 scalar too long")
        << "P-256"
        << "Private" << QByteArray(33, '\x01') << QStringLiteral("A P-256 private key has 32 bytes, got 33");
    QTest::newRow("P-256 zero scalar")
        << "P-256"
        << "Private" << QByteArray(32, '\0')
        << QStringLiteral("The private key must be between 1 and the curve order − 1");
    QTest::newRow("P-256 point off the curve")
        << "P-256"
        << "Public" << QByteArray(64, '\x01')
        << QStringLiteral("Not a valid P-256 public (is the point on the curve?) key");
    QTest::newRow("Ed25519 short") << "Ed25519"
                                   << "Private" << QByteArray(31, '\x01')
                                   << QStringLiteral("Not a valid raw ED25519 private key (31 bytes)");
    QTest::newRow("ML-KEM-512 public wrong size")
        << "ML-KEM-512"
        << "Public" << QByteArray(100, '\x01')
        << QStringLiteral("Not a valid raw ML-KEM-512 public key (100 bytes)");
}

void TestKeyTools::rawToKeyErrors()
{
    QFETCH(QString, label);
    QFETCH(QString, part);
    QFETCH(QByteArray, raw);
    QFETCH(QString, message);
    if (!findRawKeyType(label))
        QSKIP("key type not provided");
    const Element element = make(QStringLiteral("Raw to Key"));
    choose(element.model, label);
    choose(element.model, part);
    element.model->setInput(0, raw);
    QCOMPARE(element.model->status(), int(graph::NodeModel::Error));
    QVERIFY2(sameMessage(element.message(), message), qPrintable(element.message()));
    QVERIFY(!element.model->output(0).has_value());
    QVERIFY(!element.model->output(1).has_value());
    QVERIFY(errorQueueEmpty());
}

void TestKeyTools::encodeKey_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("arguments"); // openssl's own encoding; empty: see the test
    QTest::addColumn<QString>("error");

    const QString standard = QStringLiteral("PKCS#8 / SPKI (standard)");
    const QString specific = QStringLiteral("PKCS#1 (RSA) / SEC1 (EC)");
    for (const QString &name : families().keys()) {
        QTest::newRow(qPrintable(name + " private DER"))
            << name << "Private" << standard << "DER"
            << QStringList {"pkcs8", "-topk8", "-nocrypt", "-outform", "DER"} << "";
        QTest::newRow(qPrintable(name + " private PEM"))
            << name << "Private" << standard << "PEM" << QStringList {"pkey"} << "";
        QTest::newRow(qPrintable(name + " public DER"))
            << name << "Public" << standard << "DER" << QStringList {"pkey", "-pubout", "-outform", "DER"}
            << "";
        QTest::newRow(qPrintable(name + " public PEM"))
            << name << "Public" << standard << "PEM" << QStringList {"pkey", "-pubout"} << "";
    }
    QTest::newRow("RSA PKCS#1 private PEM")
        << "RSA"
        << "Private" << specific << "PEM" << QStringList {"pkey", "-traditional"} << "";
    QTest::newRow("RSA PKCS#1 private DER")
        << "RSA"
        << "Private" << specific << "DER" << QStringList {"pkey", "-traditional", "-outform", "DER"} << "";
    QTest::newRow("RSA PKCS#1 public PEM")
        << "RSA"
        << "Public" << specific << "PEM" << QStringList {"rsa", "-RSAPublicKey_out"} << "";
    QTest::newRow("RSA PKCS#1 public DER")
        << "RSA"
        << "Public" << specific << "DER" << QStringList {"rsa", "-RSAPublicKey_out", "-outform", "DER"} << "";
    QTest::newRow("EC SEC1 private PEM") << "P-256"
                                         << "Private" << specific << "PEM" << QStringList {"ec"} << "";
    QTest::newRow("EC SEC1 private DER")
        << "P-256"
        << "Private" << specific << "DER" << QStringList {"ec", "-outform", "DER"} << "";
    QTest::newRow("RSA JWK private") << "RSA"
                                     << "Private" << standard << "JWK" << QStringList() << "";
    QTest::newRow("EC JWK public, other structure") << "P-256"
                                                    << "Public" << specific << "JWK" << QStringList() << "";
    QTest::newRow("Ed25519 JWK private") << "Ed25519"
                                         << "Private" << specific << "JWK" << QStringList() << "";
    QTest::newRow("ML-KEM JWK")
        << "ML-KEM-768"
        << "Public" << standard << "JWK" << QStringList()
        << "ML-KEM-768 keys have no JWK form (RSA, EC, Ed25519, Ed448, X25519 and X448 do)";
    QTest::newRow("Ed25519 type-specific") << "Ed25519"
                                           << "Private" << specific << "DER" << QStringList()
                                           << "This key type cannot be encoded as type-specific DER";
    QTest::newRow("private of a public key") << "P-256"
                                             << "Private" << standard << "PEM" << QStringList()
                                             << "This key type cannot be encoded as PrivateKeyInfo PEM";
}

void TestKeyTools::encodeKey()
{
    QFETCH(QString, family);
    QFETCH(QString, part);
    QFETCH(QString, structure);
    QFETCH(QString, format);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    if (privateKey(family).isEmpty())
        QSKIP("key type not provided");
    const bool fromPublic = QByteArray(QTest::currentDataTag()).contains("of a public key");
    const Element element = make(QStringLiteral("Encode Key"));
    choose(element.model, part);
    choose(element.model, structure);
    choose(element.model, format);
    element.model->setInput(0, fromPublic ? publicKey(family) : privateKey(family));
    if (!error.isEmpty()) {
        QCOMPARE(element.model->status(), int(graph::NodeModel::Error));
        QVERIFY2(sameMessage(element.message(), error), qPrintable(element.message()));
        QVERIFY(errorQueueEmpty());
        return;
    }
    QVERIFY2(element.model->status() == graph::NodeModel::Ok, qPrintable(element.message()));
    const PkeyPtr key = parseKey(privateKey(family));
    const bool privatePart = part == QLatin1String("Private");
    if (format == QLatin1String("JWK")) {
        QCOMPARE(element.out(), keyToJwk(key.get(), privatePart));
        QVERIFY(sameKey(keyFromJwk(element.out()).get(), key.get()));
        return;
    }
    if (structure.startsWith(QLatin1String("PKCS#8")) && format == QLatin1String("DER"))
        QCOMPARE(element.out(), privatePart ? privateKey(family) : publicKey(family));
    const OpensslCli cli;
    if (!cli.available())
        return;
    cli.write(QStringLiteral("key.der"), privateKey(family));
    QCOMPARE(element.out(),
             cli.run(arguments
                     + QStringList {QStringLiteral("-in"), QStringLiteral("key.der"),
                                    QStringLiteral("-inform"), QStringLiteral("DER")}));
}

void TestKeyTools::missingInput()
{
    for (const QString &type :
         {QStringLiteral("Public Key"), QStringLiteral("Key to PEM"), QStringLiteral("Key Details"),
          QStringLiteral("Key to Raw"), QStringLiteral("Encode Key")}) {
        const Element element = make(type);
        QCOMPARE(element.message(), QStringLiteral("Missing input: Key"));
        element.model->setInput(0, QByteArray("garbage"));
        QVERIFY(
            sameMessage(element.message(), QStringLiteral("Input is not a valid key (DER or PEM expected)")));
        QVERIFY(errorQueueEmpty());
    }
    const Element raw = make(QStringLiteral("Raw to Key"));
    QCOMPARE(raw.message(), QStringLiteral("Missing input: Raw bytes"));
}

void TestKeyTools::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("helpers");
    QTest::addColumn<QStringList>("imports");

    QTest::newRow("Public Key C++") << "Public Key" << QStringList() << int(Cpp)
                                    << QStringList {"bytes out = public_key_of(k);"} << QStringList {"keys"}
                                    << QStringList();
    QTest::newRow("Public Key Python")
        << "Public Key" << QStringList() << int(Python) << QStringList {"out = spki_public_key(k)"}
        << QStringList {"keys"} << QStringList();
    QTest::newRow("Key to PEM C++ public")
        << "Key to PEM" << QStringList {"Public"} << int(Cpp)
        << QStringList {"bytes out = key_to_pem(k, false);"} << QStringList {"pem"} << QStringList();
    // PKCS #8 as OpenSSL writes it: for ML-KEM and ML-DSA the package would write the seed alone.
    QTest::newRow("Key to PEM Python private")
        << "Key to PEM" << QStringList() << int(Python)
        << QStringList {"out = pkcs8_private_key(k, pem=True)"} << QStringList {"keys"} << QStringList();
    QTest::newRow("Key Details Python")
        << "Key Details" << QStringList() << int(Python) << QStringList {"out = describe_key(k)"}
        << QStringList {"details"} << QStringList();
    QTest::newRow("Key to Raw C++") << "Key to Raw" << QStringList {"Public", "Compressed 02/03‖X"}
                                    << int(Cpp) << QStringList {"bytes out = key_to_raw(k, false, 1);"}
                                    << QStringList {"key_raw"} << QStringList();
    QTest::newRow("Key to Raw Python")
        << "Key to Raw" << QStringList {"X only"} << int(Python)
        << QStringList {"out = key_to_raw(k, True, \"x\")"} << QStringList {"key_raw"} << QStringList();
    QTest::newRow("Raw to Key C++ EC")
        << "Raw to Key" << QStringList() << int(Cpp)
        << QStringList {"auto [out, pub] = raw_to_key(\"EC\", \"P-256\", k, true);"}
        << QStringList {"raw_key"} << QStringList();
    QTest::newRow("Raw to Key C++ X448 public")
        << "Raw to Key" << QStringList {"X448", "Public"} << int(Cpp)
        << QStringList {"auto [out, pub] = raw_to_key(\"X448\", nullptr, k, false);"}
        << QStringList {"raw_key"} << QStringList();
    QTest::newRow("Raw to Key Python EC private")
        << "Raw to Key" << QStringList {"brainpoolP384r1"} << int(Python)
        << QStringList {"_key = raw_ec_key(k, ec.BrainpoolP384R1(), True, \"brainpoolP384r1\")",
                        "out = private_der(_key)", "pub = public_der(_key)"}
        << QStringList {"keys", "raw_key"}
        << QStringList {"from cryptography.hazmat.primitives.asymmetric import ec"};
    QTest::newRow("Raw to Key Python EC public")
        << "Raw to Key" << QStringList {"Public"} << int(Python)
        << QStringList {"_key = raw_ec_key(k, ec.SECP256R1(), False, \"P-256\")", "out = b\"\"",
                        "pub = public_der(_key)"}
        << QStringList {"keys", "raw_key"}
        << QStringList {"from cryptography.hazmat.primitives.asymmetric import ec"};
    QTest::newRow("Raw to Key Python Ed448 public")
        << "Raw to Key" << QStringList {"Ed448", "Public"} << int(Python)
        << QStringList {"_key = raw_plain_key(ed448.Ed448PublicKey, k, False, \"ED448\")", "out = b\"\"",
                        "pub = public_der(_key)"}
        << QStringList {"keys", "raw_key"}
        << QStringList {"from cryptography.hazmat.primitives.asymmetric import ed448"};
    QTest::newRow("Raw to Key Python SM2") << "Raw to Key" << QStringList {"SM2"} << int(Python)
                                           << QStringList {"out, pub = unsupported(\"SM2 raw key import\")"}
                                           << QStringList {"unsupported"} << QStringList();
    QTest::newRow("Encode Key JWK C++")
        << "Encode Key" << QStringList {"Public", "JWK"} << int(Cpp)
        << QStringList {"bytes out = key_to_jwk(k, false);"} << QStringList {"jwk"} << QStringList();
    QTest::newRow("Encode Key JWK Python")
        << "Encode Key" << QStringList {"JWK"} << int(Python) << QStringList {"out = key_to_jwk(k, True)"}
        << QStringList {"jwk"} << QStringList();
    QTest::newRow("Encode Key C++ type-specific")
        << "Encode Key" << QStringList {"PKCS#1 (RSA) / SEC1 (EC)", "PEM"} << int(Cpp)
        << QStringList {"bytes out = encode_key(k, true, \"PEM\", \"type-specific\");"}
        << QStringList {"encode_key"} << QStringList();
    QTest::newRow("Encode Key C++ public")
        << "Encode Key" << QStringList {"Public"} << int(Cpp)
        << QStringList {"bytes out = encode_key(k, false, \"DER\", \"SubjectPublicKeyInfo\");"}
        << QStringList {"encode_key"} << QStringList();
    QTest::newRow("Encode Key Python private PKCS #8")
        << "Encode Key" << QStringList() << int(Python)
        << QStringList {R"x(out = pkcs8_private_key(k, False, "This key type cannot be encoded as PrivateKeyInfo DER"))x"}
        << QStringList {"keys"} << QStringList();
    QTest::newRow("Encode Key Python private PKCS #8 PEM")
        << "Encode Key" << QStringList {"PEM"} << int(Python)
        << QStringList {R"x(out = pkcs8_private_key(k, True, "This key type cannot be encoded as PrivateKeyInfo PEM"))x"}
        << QStringList {"keys"} << QStringList();
    QTest::newRow("Encode Key Python private traditional")
        << "Encode Key" << QStringList {"PKCS#1 (RSA) / SEC1 (EC)"} << int(Python)
        << QStringList {"out = encode_key(k, True, False)"} << QStringList {"keys", "encode_key"}
        << QStringList();
    QTest::newRow("Encode Key Python public traditional PEM")
        << "Encode Key" << QStringList {"Public", "PKCS#1 (RSA) / SEC1 (EC)", "PEM"} << int(Python)
        << QStringList {"out = encode_key(k, False, True)"} << QStringList {"keys", "encode_key"}
        << QStringList();
    QTest::newRow("Encode Key Python public PEM")
        << "Encode Key" << QStringList {"Public", "PEM"} << int(Python)
        << QStringList {"out = spki_public_key(k, pem=True)"} << QStringList {"keys"} << QStringList();
}

void TestKeyTools::code()
{
    QFETCH(QString, type);
    QFETCH(QStringList, choices);
    QFETCH(int, language);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, helpers);
    QFETCH(QStringList, imports);
    for (const QString &item : choices) {
        if (!boxWith(make(type).model, item))
            QSKIP("choice not provided");
    }
    const Element element = make(type);
    for (const QString &item : choices)
        choose(element.model, item);
    CodeWriter writer = writerFor(static_cast<CodeLanguage>(language));
    element.model->spec.codegen(*element.model, writer);
    QCOMPARE(writer.lines, lines);
    QCOMPARE(writer.helpers, QSet<QString>(helpers.cbegin(), helpers.cend()));
    QCOMPARE(writer.imports, QSet<QString>(imports.cbegin(), imports.cend()));
}

TEMBRIX_TEST(TestKeyTools)
#include "tst_keytools.moc"
