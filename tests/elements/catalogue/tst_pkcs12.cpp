#include "ElementTestSupport.h"
#include "KeyTestSupport.h"
#include "elements/catalogue/KeyTools.h"
#include "elements/catalogue/Pkcs12Reader.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTest>

#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>
#include <random>

using namespace keytest;

namespace {

using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509_free>>;

struct Element
{
    std::unique_ptr<graph::NodeModel> owner;
    CryptoModel *model = nullptr;

    QByteArray out(int index = 0) const { return model->output(index).value_or(QByteArray()); }
    QString message() const { return model->statusMessage(); }
};

// Sets the text of the line edit behind the option key.
void setLine(CryptoModel *model, const QString &key, const QString &text)
{
    for (QLineEdit *edit : model->detailsWidget()->findChildren<QLineEdit *>()) {
        const QString before = edit->text();
        bool mine = false;
        {
            const QSignalBlocker quiet(edit);
            edit->setText(before + QStringLiteral("\u0001probe"));
            mine = model->optionText(key) == edit->text();
            edit->setText(before);
        }
        if (mine) {
            edit->setText(text);
            QCOMPARE(model->optionText(key), text);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no line edit for ") + key));
}

// A self-signed certificate of the key, as DER.
QByteArray selfSigned(EVP_PKEY *key)
{
    X509Ptr certificate(X509_new());
    X509_set_version(certificate.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Tembrix test"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key);
    const bool ownDigest = EVP_PKEY_is_a(key, "ED25519") || EVP_PKEY_is_a(key, "ED448")
        || QByteArray(EVP_PKEY_get0_type_name(key)).startsWith("ML-DSA");
    if (X509_sign(certificate.get(), key, ownDigest ? nullptr : EVP_sha256()) <= 0)
        return {};
    unsigned char *out = nullptr;
    const int length = i2d_X509(certificate.get(), &out);
    const QByteArray der(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    return der;
}

QByteArray keyOf(const QByteArray &algorithm, const QByteArray &group = {}, size_t bits = 0)
{
    return generateKeyPair({QString::fromLatin1(algorithm), algorithm, group, bits});
}

QByteArray encryptedPkcs8(EVP_PKEY *key, bool pem)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    char password[] = "secret";
    const int written = pem
        ? PEM_write_bio_PKCS8PrivateKey(bio.get(), key, EVP_aes_256_cbc(), password, 6, nullptr, nullptr)
        : i2d_PKCS8PrivateKey_bio(bio.get(), key, EVP_aes_256_cbc(), password, 6, nullptr, nullptr);
    if (written != 1)
        return {};
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, length);
}

// Replaces the n-th occurrence (counted from 0) of the DER integer 1000000 by 1000001.
QByteArray raiseIteration(QByteArray der, int occurrence)
{
    const QByteArray million("\x02\x03\x0f\x42\x40", 5);
    qsizetype at = -1;
    for (int i = 0; i <= occurrence; ++i) {
        at = der.indexOf(million, at + 1);
        if (at < 0)
            return {};
    }
    der[at + 4] = '\x41';
    return der;
}

using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>>;

// The bundle with its MAC computed again (SHA-256, 2048 iterations) with the password.
QByteArray withNewMac(const QByteArray &der, const char *password)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    const Pkcs12Ptr bundle(d2i_PKCS12(nullptr, &data, static_cast<long>(der.size())));
    if (!bundle || PKCS12_set_mac(bundle.get(), password, -1, nullptr, 0, 2048, EVP_sha256()) != 1)
        return {};
    unsigned char *out = nullptr;
    const int length = i2d_PKCS12(bundle.get(), &out);
    const QByteArray result(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    return result;
}

} // namespace

class TestPkcs12 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void options();
    void defaultPasswordIsASetting();
    void roundTrip_data();
    void roundTrip();
    void opensslReadsExport_data();
    void opensslReadsExport();
    void importOpensslFile_data();
    void importOpensslFile();
    void exportErrors_data();
    void exportErrors();
    void importErrors();
    void nulRefused_data();
    void nulRefused();
    void iterationLimit_data();
    void iterationLimit();
    void readsLikePkcs12Parse_data();
    void readsLikePkcs12Parse();
    void pkcs12Code();
    void privateKeyForms_data();
    void privateKeyForms();
    void privateKeyErrors_data();
    void privateKeyErrors();
    void privateKeyCode();

private:
    Element make(const QString &type);
    Element privateKeySource(const QString &text, const QString &type = QString());
    // A PKCS #12 file made by openssl from the key (and certificate), or empty.
    QByteArray opensslBundle(const OpensslCli &cli, const QByteArray &key, const QByteArray &certificate,
                             const QStringList &options);

    graph::ModelRegistry registry;
    QByteArray ecKey;
    QByteArray rsaKey;
};

Element TestPkcs12::make(const QString &type)
{
    Element element;
    element.owner = registry.create(type);
    element.model = qobject_cast<CryptoModel *>(element.owner.get());
    return element;
}

Element TestPkcs12::privateKeySource(const QString &text, const QString &type)
{
    Element element = make(QStringLiteral("Private Key"));
    if (!type.isEmpty()) {
        QComboBox *box = element.model->detailsWidget()->findChild<QComboBox *>();
        box->setCurrentIndex(box->findText(type));
    }
    element.model->detailsWidget()->findChild<QPlainTextEdit *>()->setPlainText(text);
    return element;
}

QByteArray TestPkcs12::opensslBundle(const OpensslCli &cli, const QByteArray &key,
                                     const QByteArray &certificate, const QStringList &options)
{
    cli.write(QStringLiteral("key.pem"), exportPrivateKey(parseKey(key).get(), true));
    QStringList arguments {QStringLiteral("pkcs12"), QStringLiteral("-export"),
                           QStringLiteral("-inkey"), QStringLiteral("key.pem"),
                           QStringLiteral("-out"),   QStringLiteral("bundle.p12")};
    if (certificate.isEmpty()) {
        arguments << QStringLiteral("-nocerts");
    } else {
        cli.write(QStringLiteral("cert.der"), certificate);
        cli.run({QStringLiteral("x509"), QStringLiteral("-in"), QStringLiteral("cert.der"),
                 QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-out"),
                 QStringLiteral("cert.pem")});
        arguments << QStringLiteral("-in") << QStringLiteral("cert.pem");
    }
    int status = -1;
    cli.run(arguments + options, &status);
    return status == 0 ? cli.read(QStringLiteral("bundle.p12")) : QByteArray();
}

void TestPkcs12::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Tembrix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tembrix"));
    QSettings().remove(QStringLiteral("pkcs12/defaultPassword"));
    loadProviders();
    registerKeyTools(registry);
    ecKey = keyOf("EC", "P-256");
    rsaKey = keyOf("RSA", {}, 2048);
}

void TestPkcs12::options()
{
    const Element exporter = make(QStringLiteral("PKCS #12 Export"));
    QCOMPARE(exporter.model->optionText(QStringLiteral("password")), QStringLiteral("mosswelk"));
    QCOMPARE(exporter.model->optionText(QStringLiteral("name")), QStringLiteral("key"));
    QVERIFY(exporter.model->isInputOptional(1));
    QCOMPARE(exporter.model->portLabel(graph::PortType::In, 1), QStringLiteral("Certificate"));
    QCOMPARE(exporter.message(), QStringLiteral("Missing input: Private key"));
    const Element importer = make(QStringLiteral("PKCS #12 Import"));
    QCOMPARE(importer.model->optionText(QStringLiteral("password")), QStringLiteral("mosswelk"));
    QCOMPARE(importer.model->portLabel(graph::PortType::Out, 1), QStringLiteral("Certificate"));
    QCOMPARE(importer.message(), QStringLiteral("Missing input: PKCS #12"));
    for (const Element *element : {&exporter, &importer}) {
        QLineEdit *password = nullptr;
        for (QLineEdit *edit : element->model->detailsWidget()->findChildren<QLineEdit *>())
            if (edit->text() == QLatin1String("mosswelk"))
                password = edit;
        QVERIFY(password);
        QCOMPARE(password->echoMode(), QLineEdit::PasswordEchoOnEdit);
    }

    const Element source = make(QStringLiteral("Private Key"));
    QCOMPARE(source.message(), QStringLiteral("Enter a private key"));
    QCOMPARE(source.model->optionText(QStringLiteral("type")),
             findRawKeyType(QStringLiteral("P-256")) ? QStringLiteral("P-256") : rawKeyTypeLabels().value(0));
    QCOMPARE(source.model->detailsWidget()->findChild<QPlainTextEdit *>()->placeholderText(),
             QStringLiteral("Paste a PEM private key\n(-----BEGIN PRIVATE KEY-----)\n"
                            "or a JWK, or enter DER / raw key bytes as hex"));
    QVERIFY(source.model->displayLabel()->text().isEmpty());
}

void TestPkcs12::defaultPasswordIsASetting()
{
    QSettings().setValue(QStringLiteral("pkcs12/defaultPassword"), QStringLiteral("ourown"));
    const Element exporter = make(QStringLiteral("PKCS #12 Export"));
    const Element importer = make(QStringLiteral("PKCS #12 Import"));
    QSettings().remove(QStringLiteral("pkcs12/defaultPassword"));
    QCOMPARE(exporter.model->optionText(QStringLiteral("password")), QStringLiteral("ourown"));
    QCOMPARE(importer.model->optionText(QStringLiteral("password")), QStringLiteral("ourown"));
}

void TestPkcs12::roundTrip_data()
{
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("withCertificate");
    QTest::addColumn<QString>("name");
    QTest::newRow("RSA with certificate") << QByteArray("RSA") << QByteArray() << 2048 << true << "key";
    QTest::newRow("RSA alone") << QByteArray("RSA") << QByteArray() << 2048 << false << "key";
    QTest::newRow("P-384 with certificate, no name")
        << QByteArray("EC") << QByteArray("P-384") << 0 << true << "";
    QTest::newRow("Ed25519 with certificate") << QByteArray("ED25519") << QByteArray() << 0 << true << "ed";
    QTest::newRow("X25519 alone") << QByteArray("X25519") << QByteArray() << 0 << false << "x";
    QTest::newRow("ML-DSA-44 with certificate")
        << QByteArray("ML-DSA-44") << QByteArray() << 0 << true << "pq";
}

void TestPkcs12::roundTrip()
{
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(int, bits);
    QFETCH(bool, withCertificate);
    QFETCH(QString, name);
    if (!keyTypeAvailable(algorithm.constData()))
        QSKIP("key type not provided");
    const QByteArray keyDer = keyOf(algorithm, group, static_cast<size_t>(bits));
    const PkeyPtr key = parseKey(keyDer);
    const QByteArray certificate = withCertificate ? selfSigned(key.get()) : QByteArray();
    QCOMPARE(certificate.isEmpty(), !withCertificate);

    const Element exporter = make(QStringLiteral("PKCS #12 Export"));
    setLine(exporter.model, QStringLiteral("name"), name);
    // PEM on the key input, as every key input takes.
    exporter.model->setInput(0, exportPrivateKey(key.get(), true));
    if (withCertificate)
        exporter.model->setInput(1, certificate);
    QVERIFY2(exporter.model->status() == graph::NodeModel::Ok, qPrintable(exporter.message()));

    const Element importer = make(QStringLiteral("PKCS #12 Import"));
    importer.model->setInput(0, exporter.out());
    QVERIFY2(importer.model->status() == graph::NodeModel::Ok, qPrintable(importer.message()));
    QCOMPARE(importer.out(0), keyDer);
    QVERIFY(importer.model->output(1).has_value());
    QCOMPARE(importer.out(1), certificate);
    QVERIFY(errorQueueEmpty());
}

void TestPkcs12::opensslReadsExport_data()
{
    QTest::addColumn<bool>("withCertificate");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("with certificate") << true << "my key"
                                      << "mosswelk";
    QTest::newRow("key alone, no name") << false << ""
                                        << "pässwort";
}

// The bundle openssl reads back holds the key, the certificate and the friendly name,
// protected with the library's defaults.
void TestPkcs12::opensslReadsExport()
{
    QFETCH(bool, withCertificate);
    QFETCH(QString, name);
    QFETCH(QString, password);
    const OpensslCli cli;
    REQUIRE_OPENSSL_CLI(cli);
    const PkeyPtr key = parseKey(ecKey);
    const QByteArray certificate = selfSigned(key.get());
    const Element exporter = make(QStringLiteral("PKCS #12 Export"));
    setLine(exporter.model, QStringLiteral("name"), name);
    setLine(exporter.model, QStringLiteral("password"), password);
    exporter.model->setInput(0, ecKey);
    if (withCertificate)
        exporter.model->setInput(1, certificate);
    QCOMPARE(exporter.model->status(), int(graph::NodeModel::Ok));
    cli.write(QStringLiteral("bundle.p12"), exporter.out());

    int status = -1;
    const QStringList arguments {QStringLiteral("pkcs12"),          QStringLiteral("-in"),
                                 QStringLiteral("bundle.p12"),      QStringLiteral("-info"),
                                 QStringLiteral("-nodes"),          QStringLiteral("-passin"),
                                 QStringLiteral("pass:") + password};
    const QByteArray text = cli.run(arguments, &status);
    QCOMPARE(status, 0);
    // The dump puts bag attributes before each PEM block, which the parser skips.
    QVERIFY(sameKey(parseKey(text).get(), key.get()));
    QCOMPARE(text.contains("-----BEGIN CERTIFICATE-----"), withCertificate);
    QCOMPARE(text.contains("friendlyName: " + name.toUtf8()), !name.isEmpty());
    QCOMPARE(text.contains("friendlyName"), !name.isEmpty());
    if (withCertificate) {
        cli.write(QStringLiteral("dump.pem"), text);
        const QByteArray der
            = cli.run({QStringLiteral("x509"), QStringLiteral("-in"), QStringLiteral("dump.pem"),
                       QStringLiteral("-outform"), QStringLiteral("DER")});
        QCOMPARE(der, certificate);
    }
    // With a wrong password openssl refuses the bundle.
    cli.run({QStringLiteral("pkcs12"), QStringLiteral("-in"), QStringLiteral("bundle.p12"),
             QStringLiteral("-info"), QStringLiteral("-nodes"), QStringLiteral("-passin"),
             QStringLiteral("pass:wrong")},
            &status);
    QVERIFY(status != 0);
}

void TestPkcs12::importOpensslFile_data()
{
    QTest::addColumn<bool>("withCertificate");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    QTest::newRow("with certificate")
        << true << QStringList {"-passout", "pass:mosswelk", "-name", "k"} << "mosswelk"
        << "";
    QTest::newRow("key alone") << false << QStringList {"-passout", "pass:pw"} << "pw"
                               << "";
    QTest::newRow("legacy 3DES and RC2") << true << QStringList {"-legacy", "-passout", "pass:pw"} << "pw"
                                         << "";
    QTest::newRow("PBMAC1") << true << QStringList {"-pbmac1_pbkdf2", "-passout", "pass:pw"} << "pw"
                            << "";
    QTest::newRow("no MAC") << true << QStringList {"-nomac", "-passout", "pass:pw"} << "pw"
                            << "";
    QTest::newRow("empty password") << true << QStringList {"-passout", "pass:"} << ""
                                    << "";
    QTest::newRow("wrong password") << true << QStringList {"-passout", "pass:right"} << "wrong"
                                    << "Wrong password, or the file is damaged";
}

void TestPkcs12::importOpensslFile()
{
    QFETCH(bool, withCertificate);
    QFETCH(QStringList, options);
    QFETCH(QString, password);
    QFETCH(QString, error);
    const OpensslCli cli;
    REQUIRE_OPENSSL_CLI(cli);
    const QByteArray certificate = withCertificate ? selfSigned(parseKey(rsaKey).get()) : QByteArray();
    const QByteArray bundle = opensslBundle(cli, rsaKey, certificate, options);
    if (bundle.isEmpty())
        QSKIP("openssl cannot write this kind of bundle");
    const Element importer = make(QStringLiteral("PKCS #12 Import"));
    setLine(importer.model, QStringLiteral("password"), password);
    importer.model->setInput(0, bundle);
    if (!error.isEmpty()) {
        QCOMPARE(importer.model->status(), int(graph::NodeModel::Error));
        QVERIFY2(importer.message().startsWith(error + QStringLiteral(" (")), qPrintable(importer.message()));
        QVERIFY(errorQueueEmpty());
        return;
    }
    QVERIFY2(importer.model->status() == graph::NodeModel::Ok, qPrintable(importer.message()));
    QCOMPARE(importer.out(0), rsaKey);
    QCOMPARE(importer.out(1), certificate);
}

void TestPkcs12::exportErrors_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("key"); // "ec", "public", or literal bytes
    QTest::addColumn<QByteArray>("certificate"); // "own", "other", "none" or literal bytes
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reasons");
    QTest::newRow("empty password before the key")
        << "" << QByteArray("garbage") << QByteArray("none") << "Enter a password" << false;
    QTest::newRow("public key") << "pw" << QByteArray("public") << QByteArray("none")
                                << "PKCS #12 needs the private key" << false;
    QTest::newRow("not a key") << "pw" << QByteArray("garbage") << QByteArray("none")
                               << "Input is not a valid key (DER or PEM expected)" << true;
    QTest::newRow("certificate not DER") << "pw" << QByteArray("ec") << QByteArray("not a certificate")
                                         << "Certificate is not a DER X.509 certificate" << true;
    QTest::newRow("empty certificate")
        << "pw" << QByteArray("ec") << QByteArray("") << "Certificate is not a DER X.509 certificate" << true;
    QTest::newRow("certificate of another key")
        << "pw" << QByteArray("ec") << QByteArray("other") << "Cannot create the PKCS #12 bundle" << true;
}

void TestPkcs12::exportErrors()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, certificate);
    QFETCH(QString, message);
    QFETCH(bool, reasons);
    const Element exporter = make(QStringLiteral("PKCS #12 Export"));
    setLine(exporter.model, QStringLiteral("password"), password);
    if (certificate == "other")
        exporter.model->setInput(1, selfSigned(parseKey(rsaKey).get()));
    else if (certificate != "none")
        exporter.model->setInput(1, certificate);
    const QByteArray keyBytes = key == "ec" ? ecKey
        : key == "public"                   ? exportPublicKey(parseKey(ecKey).get(), false)
                                            : key;
    exporter.model->setInput(0, keyBytes);
    QCOMPARE(exporter.model->status(), int(graph::NodeModel::Error));
    if (reasons)
        QVERIFY2(sameMessage(exporter.message(), message), qPrintable(exporter.message()));
    else
        QCOMPARE(exporter.message(), message);
    QVERIFY(!exporter.model->output(0).has_value());
    QVERIFY(errorQueueEmpty());
}

void TestPkcs12::importErrors()
{
    const Element importer = make(QStringLiteral("PKCS #12 Import"));
    for (const QByteArray &input : {QByteArray("not pkcs12"), QByteArray(), ecKey}) {
        importer.model->setInput(0, input);
        QCOMPARE(importer.model->status(), int(graph::NodeModel::Error));
        QVERIFY2(sameMessage(importer.message(), QStringLiteral("Input is not a PKCS #12 file")),
                 qPrintable(importer.message()));
        QVERIFY(errorQueueEmpty());
    }
    // A wrong password, then the right one: the element follows the field.
    const Element exporter = make(QStringLiteral("PKCS #12 Export"));
    exporter.model->setInput(0, ecKey);
    setLine(importer.model, QStringLiteral("password"), QStringLiteral("mosswel"));
    importer.model->setInput(0, exporter.out());
    QVERIFY2(importer.message().startsWith(QStringLiteral("Wrong password, or the file is damaged (")),
             qPrintable(importer.message()));
    setLine(importer.model, QStringLiteral("password"), QStringLiteral("mosswelk"));
    QCOMPARE(importer.model->status(), int(graph::NodeModel::Ok));
    QCOMPARE(importer.out(0), ecKey);
    QVERIFY(importer.out(1).isEmpty());
}

void TestPkcs12::nulRefused_data()
{
    QTest::addColumn<QString>("field"); // "password" or "name" of Export, "import" for Import's password
    QTest::addColumn<QString>("text");
    const QString nul(QChar(0));
    QTest::newRow("password that begins with NUL") << "password" << nul + QStringLiteral("secret-A");
    QTest::newRow("password that is one NUL") << "password" << nul;
    QTest::newRow("NUL inside the name") << "name" << QStringLiteral("key") + nul + QStringLiteral("shadow");
    QTest::newRow("name that ends in NUL") << "name" << QStringLiteral("key") + nul;
    QTest::newRow("import password that ends in NUL") << "import" << QStringLiteral("secret-A") + nul;
    // Drawn texts of every width of character with one NUL somewhere in them.
    std::mt19937 random(37);
    const QStringList pieces {QStringLiteral("a"),      QStringLiteral("Z"),
                              QStringLiteral("7"),      QStringLiteral(" "),
                              QStringLiteral("%1"),     QStringLiteral("\u00e9"),
                              QStringLiteral("\u20ac"), QStringLiteral("\u0001"),
                              QStringLiteral("\u00ff"), QString::fromUcs4(U"\U0001D11E")};
    const QStringList fields {QStringLiteral("password"), QStringLiteral("name"), QStringLiteral("import")};
    for (int i = 0; i < 24; ++i) {
        // A friendly name is a BMPString, which has no room for characters beyond U+FFFF.
        const QString &field = fields.at(i % fields.size());
        const qsizetype kinds = field == QLatin1String("name") ? pieces.size() - 1 : pieces.size();
        QStringList characters;
        const int length = 1 + int(random() % 12);
        for (int j = 0; j < length; ++j)
            characters << pieces.at(int(random() % kinds));
        characters.insert(int(random() % (characters.size() + 1)), nul);
        const QString text = characters.join(QString());
        QTest::addRow("drawn %d", i) << field << text;
    }
}

// OpenSSL reads these texts as C strings: with a NUL in them an export was sealed with the text
// before it, and an import tried another password than the one shown. Both refuse it, and the
// same text without its NUL still makes a bundle that opens with it.
void TestPkcs12::nulRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    const QString what = field == QLatin1String("name") ? field : QStringLiteral("password");
    const QString message
        = QStringLiteral("The %1 contains a NUL character (U+0000), which PKCS #12 cannot carry").arg(what);
    QString clean = text;
    clean.remove(QChar(0));

    const Element exporter = make(QStringLiteral("PKCS #12 Export"));
    exporter.model->setInput(0, ecKey);
    const Element importer = make(QStringLiteral("PKCS #12 Import"));
    if (field == QLatin1String("import")) {
        setLine(exporter.model, QStringLiteral("password"), clean.isEmpty() ? QStringLiteral("x") : clean);
        QVERIFY2(exporter.model->status() == graph::NodeModel::Ok, qPrintable(exporter.message()));
        setLine(importer.model, QStringLiteral("password"), text);
        importer.model->setInput(0, exporter.out());
        QCOMPARE(importer.model->status(), int(graph::NodeModel::Error));
        QCOMPARE(importer.message(), message);
        QVERIFY(!importer.model->output(0).has_value());
        QVERIFY(errorQueueEmpty());
        return;
    }

    setLine(exporter.model, field, text);
    QCOMPARE(exporter.model->status(), int(graph::NodeModel::Error));
    QCOMPARE(exporter.message(), message);
    QVERIFY(!exporter.model->output(0).has_value());
    QVERIFY(errorQueueEmpty());

    if (field == QLatin1String("password") && clean.isEmpty())
        return;
    setLine(exporter.model, field, clean);
    QVERIFY2(exporter.model->status() == graph::NodeModel::Ok, qPrintable(exporter.message()));
    if (field == QLatin1String("password"))
        setLine(importer.model, QStringLiteral("password"), clean);
    importer.model->setInput(0, exporter.out());
    QVERIFY2(importer.model->status() == graph::NodeModel::Ok, qPrintable(importer.message()));
    QCOMPARE(importer.out(0), ecKey);
}

void TestPkcs12::iterationLimit_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("occurrence"); // of the count raised to 1000001; -1: none
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("remac"); // the crafter signs the changed file with the password
    QTest::newRow("certificate safe") << QStringList() << 0 << "1000001" << false;
    QTest::newRow("shrouded key bag") << QStringList() << 1 << "1000001" << true;
    QTest::newRow("MAC") << QStringList() << 2 << "1000001" << false;
    QTest::newRow("PBMAC1 key derivation") << QStringList {"-pbmac1_pbkdf2"} << 2 << "1000001" << false;
    QTest::newRow("at the limit") << QStringList() << -1 << "" << false;
}

// A crafted count is refused before anything is derived; the limit itself is accepted.
void TestPkcs12::iterationLimit()
{
    QFETCH(QStringList, options);
    QFETCH(int, occurrence);
    QFETCH(QString, count);
    QFETCH(bool, remac);
    const OpensslCli cli;
    REQUIRE_OPENSSL_CLI(cli);
    const QByteArray certificate = selfSigned(parseKey(ecKey).get());
    QByteArray bundle = opensslBundle(cli, ecKey, certificate,
                                      options + QStringList {"-iter", "1000000", "-passout", "pass:pw"});
    QVERIFY(!bundle.isEmpty());
    if (occurrence >= 0)
        bundle = raiseIteration(bundle, occurrence);
    QVERIFY(!bundle.isEmpty());
    if (remac)
        bundle = withNewMac(bundle, "pw");
    QVERIFY(!bundle.isEmpty());

    const Element importer = make(QStringLiteral("PKCS #12 Import"));
    setLine(importer.model, QStringLiteral("password"), QStringLiteral("pw"));
    importer.model->setInput(0, bundle);
    if (count.isEmpty()) {
        QVERIFY2(importer.model->status() == graph::NodeModel::Ok, qPrintable(importer.message()));
        QCOMPARE(importer.out(0), ecKey);
        QCOMPARE(importer.out(1), certificate);
        return;
    }
    QCOMPARE(importer.model->status(), int(graph::NodeModel::Error));
    QCOMPARE(importer.message(),
             QStringLiteral(
                 "The PKCS #12 file asks for %1 key-derivation iterations; more than 1000000 are refused")
                 .arg(count));
    QVERIFY(errorQueueEmpty());
}

void TestPkcs12::readsLikePkcs12Parse_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("withCertificate");
    QTest::newRow("default") << QStringList {"-passout", "pass:pw"} << "pw" << true;
    QTest::newRow("key alone") << QStringList {"-passout", "pass:pw"} << "pw" << false;
    QTest::newRow("certificate alone") << QStringList {"-nokeys", "-passout", "pass:pw"} << "pw" << true;
    QTest::newRow("legacy") << QStringList {"-legacy", "-passout", "pass:pw"} << "pw" << true;
    QTest::newRow("nothing encrypted")
        << QStringList {"-keypbe", "NONE", "-certpbe", "NONE", "-passout", "pass:pw"} << "pw" << true;
    QTest::newRow("empty password") << QStringList {"-passout", "pass:"} << "" << true;
    QTest::newRow("no MAC") << QStringList {"-nomac", "-passout", "pass:pw"} << "pw" << true;
    QTest::newRow("no MAC, empty password") << QStringList {"-nomac", "-passout", "pass:"} << "" << true;
    QTest::newRow("another certificate first")
        << QStringList {"-certfile", "other.pem", "-passout", "pass:pw"} << "pw" << true;
}

// The import reads ordinary files exactly as OpenSSL's own PKCS12_parse does.
void TestPkcs12::readsLikePkcs12Parse()
{
    QFETCH(QStringList, options);
    QFETCH(QString, password);
    QFETCH(bool, withCertificate);
    const OpensslCli cli;
    if (!cli.available())
        QSKIP("no openssl command line");
    cli.write(QStringLiteral("other.der"), selfSigned(parseKey(rsaKey).get()));
    cli.run({"x509", "-in", "other.der", "-inform", "DER", "-out", "other.pem"});
    const QByteArray certificate = withCertificate ? selfSigned(parseKey(ecKey).get()) : QByteArray();
    const QByteArray der = opensslBundle(cli, ecKey, certificate, options);
    if (der.isEmpty())
        QSKIP("openssl cannot write this kind of bundle");

    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    const Pkcs12Ptr bundle(d2i_PKCS12(nullptr, &data, static_cast<long>(der.size())));
    QVERIFY(bundle);
    EVP_PKEY *parsedKey = nullptr;
    X509 *parsedCertificate = nullptr;
    const QByteArray pass = password.toUtf8();
    QCOMPARE(PKCS12_parse(bundle.get(), pass.constData(), &parsedKey, &parsedCertificate, nullptr), 1);
    const PkeyPtr key(parsedKey);
    const X509Ptr cert(parsedCertificate);
    QByteArray expectedCertificate;
    if (cert) {
        unsigned char *out = nullptr;
        const int length = i2d_X509(cert.get(), &out);
        expectedCertificate = QByteArray(reinterpret_cast<const char *>(out), length);
        OPENSSL_free(out);
    }

    const Pkcs12Contents contents = readPkcs12(bundle.get(), pass);
    QCOMPARE(contents.privateKey, key ? exportPrivateKey(key.get(), false) : QByteArray());
    QCOMPARE(contents.certificate, expectedCertificate);
    QVERIFY(errorQueueEmpty());
}

void TestPkcs12::pkcs12Code()
{
    const Element exporter = make(QStringLiteral("PKCS #12 Export"));
    setLine(exporter.model, QStringLiteral("password"), QStringLiteral("p\"w"));
    CodeWriter cpp = writerFor(Cpp, {QStringLiteral("key")}, {QStringLiteral("p12")});
    exporter.model->spec.codegen(*exporter.model, cpp);
    QCOMPARE(cpp.lines,
             QStringList {"bytes p12 = pkcs12_export(key, bytes(), str(\"p\\\"w\"), str(\"key\"));"});
    QCOMPARE(cpp.helpers, QSet<QString> {"pkcs12"});
    CodeWriter python
        = writerFor(Python, {QStringLiteral("key"), QStringLiteral("cert")}, {QStringLiteral("p12")});
    exporter.model->spec.codegen(*exporter.model, python);
    QCOMPARE(python.lines, QStringList {"p12 = pkcs12_export(key, cert, \"p\\\"w\", \"key\")"});

    const Element importer = make(QStringLiteral("PKCS #12 Import"));
    CodeWriter importCpp
        = writerFor(Cpp, {QStringLiteral("p12")}, {QStringLiteral("k"), QStringLiteral("c")});
    importer.model->spec.codegen(*importer.model, importCpp);
    QCOMPARE(importCpp.lines, QStringList {"auto [k, c] = pkcs12_import(p12, str(\"mosswelk\"));"});
    QCOMPARE(importCpp.helpers, QSet<QString> {"pkcs12"});
    CodeWriter importPython
        = writerFor(Python, {QStringLiteral("p12")}, {QStringLiteral("k"), QStringLiteral("c")});
    importer.model->spec.codegen(*importer.model, importPython);
    QCOMPARE(importPython.lines, QStringList {"k, c = pkcs12_import(p12, \"mosswelk\")"});
}

void TestPkcs12::privateKeyForms_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("form"); // how the key is written
    QTest::addColumn<QString>("shown");

    QTest::newRow("PKCS#8 PEM") << "P-256"
                                << "pkcs8 pem"
                                << "EC 256-bit private key\nread as PEM";
    QTest::newRow("PKCS#1 PEM") << "RSA"
                                << "traditional pem"
                                << "RSA 2048-bit private key\nread as PEM";
    QTest::newRow("SEC1 PEM") << "P-256"
                              << "traditional pem"
                              << "EC 256-bit private key\nread as PEM";
    QTest::newRow("SEC1 PEM after parameters") << "P-256"
                                               << "parameters first"
                                               << "EC 256-bit private key\nread as PEM";
    QTest::newRow("PEM after bag attributes") << "RSA"
                                              << "bag attributes"
                                              << "RSA 2048-bit private key\nread as PEM";
    QTest::newRow("PKCS #12 dump, certificate first") << "P-256"
                                                      << "pkcs12 dump"
                                                      << "EC 256-bit private key\nread as PEM";
    QTest::newRow("PEM with surrounding blanks") << "Ed25519"
                                                 << "padded pem"
                                                 << "ED25519 256-bit private key\nread as PEM";
    QTest::newRow("JWK") << "P-256"
                         << "jwk"
                         << "EC 256-bit private key\nread as JWK";
    QTest::newRow("OKP JWK") << "Ed25519"
                             << "jwk"
                             << "ED25519 256-bit private key\nread as JWK";
    QTest::newRow("DER hex") << "RSA"
                             << "hex"
                             << "RSA 2048-bit private key\nread as DER (hex)";
    QTest::newRow("DER hex, spaced") << "P-256"
                                     << "spaced hex"
                                     << "EC 256-bit private key\nread as DER (hex)";
    QTest::newRow("DER hex, colons and 0x") << "P-256"
                                            << "0x colon hex"
                                            << "EC 256-bit private key\nread as DER (hex)";
    QTest::newRow("DER Base64") << "ML-KEM-768"
                                << "base64"
                                << "ML-KEM-768 768-bit private key\nread as DER (Base64)";
    QTest::newRow("raw P-256 scalar") << "P-256"
                                      << "raw"
                                      << "EC 256-bit private key\nread as raw P-256 (hex)";
    QTest::newRow("raw Ed25519") << "Ed25519"
                                 << "raw"
                                 << "ED25519 256-bit private key\nread as raw Ed25519 (hex)";
    QTest::newRow("raw X448") << "X448"
                              << "raw"
                              << "X448 448-bit private key\nread as raw X448 (hex)";
}

void TestPkcs12::privateKeyForms()
{
    QFETCH(QString, family);
    QFETCH(QString, form);
    QFETCH(QString, shown);
    const QMap<QString, std::pair<QByteArray, QByteArray>> algorithms {
        {QStringLiteral("P-256"), {"EC", "P-256"}},
        {QStringLiteral("RSA"), {"RSA", {}}},
        {QStringLiteral("Ed25519"), {"ED25519", {}}},
        {QStringLiteral("X448"), {"X448", {}}},
        {QStringLiteral("ML-KEM-768"), {"ML-KEM-768", {}}}};
    const auto [algorithm, group] = algorithms.value(family);
    if (!keyTypeAvailable(algorithm.constData()))
        QSKIP("key type not provided");
    const QByteArray keyDer = family == QLatin1String("RSA") ? rsaKey
        : family == QLatin1String("P-256")                   ? ecKey
                                                             : keyOf(algorithm, group);
    const PkeyPtr key = parseKey(keyDer);

    QString text;
    QString rawType;
    if (form == QLatin1String("pkcs8 pem")) {
        text = QString::fromLatin1(exportPrivateKey(key.get(), true));
    } else if (form == QLatin1String("traditional pem")) {
        text = QString::fromLatin1(
            encodeKey(key.get(), true, QStringLiteral("PEM"), QStringLiteral("type-specific")));
        QVERIFY(!text.startsWith(QLatin1String("-----BEGIN PRIVATE KEY")));
    } else if (form == QLatin1String("parameters first")) {
        text
            = QStringLiteral("-----BEGIN EC PARAMETERS-----\nBggqhkjOPQMBBw==\n-----END EC PARAMETERS-----\n")
            + QString::fromLatin1(
                  encodeKey(key.get(), true, QStringLiteral("PEM"), QStringLiteral("type-specific")));
    } else if (form == QLatin1String("bag attributes")) {
        text = QStringLiteral("Bag Attributes\n    localKeyID: 01 00 00 00 \n    friendlyName: key\n"
                              "Key Attributes: <No Attributes>\n")
            + QString::fromLatin1(exportPrivateKey(key.get(), true));
    } else if (form == QLatin1String("pkcs12 dump")) {
        // As "openssl pkcs12 -nodes" prints a bundle: the certificate, then the key.
        const QByteArray base64 = selfSigned(key.get()).toBase64();
        text = QStringLiteral("Bag Attributes\n    localKeyID: 01 00 00 00 \nsubject=CN=Tembrix test\n"
                              "issuer=CN=Tembrix test\n-----BEGIN CERTIFICATE-----\n");
        for (qsizetype at = 0; at < base64.size(); at += 64)
            text += QString::fromLatin1(base64.mid(at, 64)) + QLatin1Char('\n');
        text += QStringLiteral("-----END CERTIFICATE-----\nBag Attributes\n    localKeyID: 01 00 00 00 \n"
                               "Key Attributes: <No Attributes>\n")
            + QString::fromLatin1(exportPrivateKey(key.get(), true));
    } else if (form == QLatin1String("padded pem")) {
        text = QStringLiteral("\n  \t") + QString::fromLatin1(exportPrivateKey(key.get(), true))
            + QStringLiteral("\n\n");
    } else if (form == QLatin1String("jwk")) {
        text = QString::fromUtf8(keyToJwk(key.get(), true));
    } else if (form == QLatin1String("hex")) {
        text = QString::fromLatin1(keyDer.toHex());
    } else if (form == QLatin1String("spaced hex")) {
        text = QString::fromLatin1(keyDer.toHex(' ').toUpper());
        text.insert(30, QLatin1Char('\n'));
    } else if (form == QLatin1String("0x colon hex")) {
        text = QStringLiteral("0x") + QString::fromLatin1(keyDer.toHex(':'));
    } else if (form == QLatin1String("base64")) {
        const QByteArray base64 = keyDer.toBase64();
        for (qsizetype at = 0; at < base64.size(); at += 64)
            text += QString::fromLatin1(base64.mid(at, 64)) + QLatin1Char('\n');
    } else if (form == QLatin1String("raw")) {
        text = QString::fromLatin1(rawKeyBytes(key.get(), true).toHex());
        rawType = family;
    }
    const Element source = privateKeySource(text, rawType);
    QVERIFY2(source.model->status() == graph::NodeModel::Ok, qPrintable(source.message()));
    QCOMPARE(source.model->displayLabel()->text(), shown);
    QCOMPARE(source.out(1), exportPublicKey(key.get(), false));
    QVERIFY(sameKey(parseKey(source.out(0)).get(), key.get()));
    if (form != QLatin1String("raw"))
        QCOMPARE(source.out(0), keyDer);
    QVERIFY(errorQueueEmpty());
}

void TestPkcs12::privateKeyErrors_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("exact");
    const QString encrypted
        = QStringLiteral("Encrypted keys are not supported, export the key without a password");
    const QString publicKey = QStringLiteral("This is a public key, a private key is needed");
    const QString notAKey = QStringLiteral("Not a key: expected PEM text or hex bytes");
    QTest::newRow("empty") << ""
                           << "Enter a private key" << true;
    QTest::newRow("blank") << " \n\t "
                           << "Enter a private key" << true;
    QTest::newRow("encrypted PKCS#8 PEM") << "encrypted pem" << encrypted << true;
    QTest::newRow("encrypted PKCS#8 DER as hex") << "encrypted hex" << encrypted << true;
    QTest::newRow("encrypted PKCS#8 DER as Base64") << "encrypted base64" << encrypted << true;
    QTest::newRow("encrypted traditional PEM") << "encrypted traditional" << encrypted << true;
    QTest::newRow("SubjectPublicKeyInfo PEM") << "spki pem" << publicKey << true;
    QTest::newRow("SubjectPublicKeyInfo DER as hex") << "spki hex" << publicKey << true;
    QTest::newRow("public JWK") << "public jwk" << publicKey << true;
    QTest::newRow("broken PEM") << "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----"
                                << "Not a valid PEM private key" << true;
    QTest::newRow("dashes only") << "-----"
                                 << "Not a valid PEM private key" << true;
    QTest::newRow("words") << "hello world" << notAKey << true;
    QTest::newRow("odd hex") << "abc" << notAKey << true;
    QTest::newRow("Base64 of no key") << "aGVsbG8gd29ybGQ=" << notAKey << true;
    QTest::newRow("broken JWK") << "{\"kty\": "
                                << "Not a valid JWK (" << false;
    QTest::newRow("raw scalar too long")
        << "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0011"
        << "A P-256 private key has 32 bytes, got 34" << false;
    QTest::newRow("zero scalar") << "0000"
                                 << "The private key must be between 1 and the curve order − 1" << false;
}

void TestPkcs12::privateKeyErrors()
{
    QFETCH(QString, form);
    QFETCH(QString, message);
    QFETCH(bool, exact);
    const PkeyPtr key = parseKey(ecKey);
    QString text = form;
    if (form == QLatin1String("encrypted pem")) {
        text = QString::fromLatin1(encryptedPkcs8(key.get(), true));
    } else if (form == QLatin1String("encrypted hex")) {
        text = QString::fromLatin1(encryptedPkcs8(key.get(), false).toHex(' '));
    } else if (form == QLatin1String("encrypted base64")) {
        text = QString::fromLatin1(encryptedPkcs8(key.get(), false).toBase64());
    } else if (form == QLatin1String("encrypted traditional")) {
        text = QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n"
                              "DEK-Info: AES-256-CBC,00000000000000000000000000000000\n\nAAAA\n"
                              "-----END EC PRIVATE KEY-----\n");
    } else if (form == QLatin1String("spki pem")) {
        text = QString::fromLatin1(exportPublicKey(key.get(), true));
    } else if (form == QLatin1String("spki hex")) {
        text = QString::fromLatin1(exportPublicKey(key.get(), false).toHex());
    } else if (form == QLatin1String("public jwk")) {
        text = QString::fromUtf8(keyToJwk(key.get(), false));
    }
    QVERIFY(!text.isNull());
    const Element source = privateKeySource(
        text, findRawKeyType(QStringLiteral("P-256")) ? QStringLiteral("P-256") : QString());
    QCOMPARE(source.model->status(), int(graph::NodeModel::Error));
    if (exact)
        QCOMPARE(source.message(), message);
    else
        QVERIFY2(source.message().startsWith(message), qPrintable(source.message()));
    QVERIFY(source.model->displayLabel()->text().isEmpty());
    QVERIFY(!source.model->output(0).has_value());
    QVERIFY(!source.model->output(1).has_value());
    QVERIFY(errorQueueEmpty());
}

void TestPkcs12::privateKeyCode()
{
    const PkeyPtr key = parseKey(ecKey);
    const Element source = privateKeySource(QString::fromLatin1(exportPrivateKey(key.get(), true)));
    QCOMPARE(source.model->status(), int(graph::NodeModel::Ok));
    const QString privateHex = QString::fromLatin1(ecKey.toHex());
    const QString publicHex = QString::fromLatin1(exportPublicKey(key.get(), false).toHex());
    // The keys' digits go on over lines of 64, which join into one literal each.
    const auto joined = [](const QStringList &lines) {
        QString text;
        for (const QString &line : lines)
            text += line.trimmed();
        return text.remove(QStringLiteral("\"\""));
    };
    CodeWriter cpp = writerFor(Cpp, {}, {QStringLiteral("sk"), QStringLiteral("pk")});
    source.model->spec.codegen(*source.model, cpp);
    QCOMPARE(
        cpp.lines.first(),
        QStringLiteral("// Private key entered by hand (PKCS #8 DER) — keep real keys out of source code"));
    QCOMPARE(joined(cpp.lines.mid(1)),
             QStringLiteral("bytes sk = from_hex(\"%1\");bytes pk = from_hex(\"%2\");")
                 .arg(privateHex, publicHex));
    for (const QString &line : std::as_const(cpp.lines))
        QVERIFY2(line.size() <= 90, qPrintable(line));
    QVERIFY(cpp.helpers.isEmpty());
    QVERIFY(cpp.imports.isEmpty());
    CodeWriter python = writerFor(Python, {}, {QStringLiteral("sk"), QStringLiteral("pk")});
    source.model->spec.codegen(*source.model, python);
    QCOMPARE(
        joined(python.lines.mid(1)),
        QStringLiteral("sk = bytes.fromhex(\"%1\")pk = bytes.fromhex(\"%2\")").arg(privateHex, publicHex));

    const Element broken = privateKeySource(QStringLiteral("nonsense"));
    CodeWriter empty = writerFor(Python, {}, {QStringLiteral("sk"), QStringLiteral("pk")});
    broken.model->spec.codegen(*broken.model, empty);
    // The element is in error, so the program stops where it stands, with the element's message.
    QCOMPARE(broken.model->statusMessage(), QStringLiteral("Not a key: expected PEM text or hex bytes"));
    QCOMPARE(empty.lines,
             (QStringList {"# Private Key: no valid key entered",
                           "raise ValueError(\"Not a key: expected PEM text or hex bytes\")"}));
    CodeWriter emptyCpp = writerFor(Cpp, {}, {QStringLiteral("sk"), QStringLiteral("pk")});
    broken.model->spec.codegen(*broken.model, emptyCpp);
    QCOMPARE(emptyCpp.lines,
             (QStringList {"// Private Key: no valid key entered", "bytes sk, pk;",
                           "throw std::runtime_error(\"Not a key: expected PEM text or hex bytes\");"}));
}

TEMBRIX_TEST(TestPkcs12)
#include "tst_pkcs12.moc"
