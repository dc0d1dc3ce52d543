#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <openssl/err.h>
#include <openssl/evperr.h>
#include <openssl/provider.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

QString thrownText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<nothing thrown>");
}

// The algorithms `openssl list` reports as provided: one entry per algorithm, each with all its names.
QList<QStringList> listedAlgorithms(const QString &option)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return {};
    QProcess process;
    process.start(openssl,
                  {QStringLiteral("list"), QStringLiteral("-provider"), QStringLiteral("default"),
                   QStringLiteral("-provider"), QStringLiteral("legacy"), option});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QList<QStringList> entries;
    bool provided = false;
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    for (QString line : output.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("Provided"))) {
            provided = true;
            continue;
        }
        if (!provided || line.isEmpty())
            continue;
        line = line.section(QStringLiteral(" @ "), 0, 0).trimmed();
        if (line.startsWith(QLatin1Char('{')))
            line = line.mid(1, line.size() - 2);
        QStringList names;
        for (const QString &name : line.split(QLatin1Char(',')))
            names << name.trimmed();
        entries << names;
    }
    return entries;
}

} // namespace

class TestOpenSsl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { loadProviders(); }
    void loadProvidersLeavesNoError();
    void errorMessage_data();
    void errorMessage();
    void errorWithoutReasonString();
    void nameLists_data();
    void nameLists();
    void nameListsAreKept();
    void fetch_data();
    void fetch();
    void probes_data();
    void probes();
    void random();
    void handlesRelease();
};

void TestOpenSsl::loadProvidersLeavesNoError()
{
    ERR_raise(ERR_LIB_EVP, EVP_R_BAD_DECRYPT);
    loadProviders();
    QCOMPARE(ERR_peek_error(), 0ul);
    QVERIFY(OSSL_PROVIDER_available(nullptr, "default"));
}

void TestOpenSsl::errorMessage_data()
{
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty queue") << QList<int>() << "Signing failed";
    QTest::newRow("one reason") << QList<int> {EVP_R_BAD_DECRYPT} << "Signing failed (bad decrypt)";
    QTest::newRow("same reason twice")
        << QList<int> {EVP_R_BAD_DECRYPT, EVP_R_BAD_DECRYPT} << "Signing failed (bad decrypt)";
    QTest::newRow("two reasons, oldest first") << QList<int> {EVP_R_INVALID_KEY_LENGTH, EVP_R_BAD_DECRYPT}
                                               << "Signing failed (invalid key length; bad decrypt)";
    QTest::newRow("repeat after another")
        << QList<int> {EVP_R_BAD_DECRYPT, EVP_R_INVALID_KEY_LENGTH, EVP_R_BAD_DECRYPT}
        << "Signing failed (bad decrypt; invalid key length)";
}

void TestOpenSsl::errorMessage()
{
    QFETCH(QList<int>, reasons);
    QFETCH(QString, text);

    ERR_clear_error();
    for (const int reason : reasons)
        ERR_raise(ERR_LIB_EVP, reason);
    QCOMPARE(thrownText([] { throwOpenSslError(QStringLiteral("Signing failed")); }), text);
    QCOMPARE(ERR_peek_error(), 0ul);
}

void TestOpenSsl::errorWithoutReasonString()
{
    ERR_clear_error();
    ERR_raise(ERR_LIB_USER, 4321);
    const unsigned long code = ERR_peek_error();
    QVERIFY(!ERR_reason_error_string(code));
    const QString expected
        = QStringLiteral("Key import failed (%1)").arg(QString::fromUtf8(ERR_error_string(code, nullptr)));
    QCOMPARE(thrownText([] { throwOpenSslError(QStringLiteral("Key import failed")); }), expected);
    QCOMPARE(ERR_peek_error(), 0ul);
}

void TestOpenSsl::nameLists_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("ciphers") << "-cipher-algorithms" << cipherNames();
    QTest::newRow("digests") << "-digest-algorithms" << digestNames();
    QTest::newRow("MACs") << "-mac-algorithms" << macNames();
}

void TestOpenSsl::nameLists()
{
    QFETCH(QString, option);
    QFETCH(QStringList, names);

    QVERIFY(!names.isEmpty());
    // Only the digest list leaves out the null algorithm; the test is exact.
    if (option == QLatin1String("-digest-algorithms")) {
        QVERIFY(!names.contains(QStringLiteral("NULL")));
        QVERIFY(!names.contains(QStringLiteral("null")) || !names.contains(QStringLiteral("NULL")));
    }
    QStringList unique = names;
    unique.removeDuplicates();
    QCOMPARE(unique.size(), names.size());
    for (qsizetype i = 1; i < names.size(); ++i)
        QVERIFY2(QString::compare(names.at(i - 1), names.at(i), Qt::CaseInsensitive) <= 0,
                 qPrintable(names.at(i - 1) + QStringLiteral(" > ") + names.at(i)));

    const QList<QStringList> listed = listedAlgorithms(option);
    QVERIFY2(!listed.isEmpty(), "the openssl command line is missing or lists nothing");
    // Every name we offer is one of a listed algorithm's names, and every listed algorithm is offered.
    for (const QString &name : names) {
        const bool found = std::any_of(listed.cbegin(), listed.cend(), [&name](const QStringList &entry) {
            return entry.contains(name, Qt::CaseInsensitive);
        });
        QVERIFY2(found, qPrintable(name));
    }
    // The listing spells some names as their first alias was registered ("whirlpool").
    for (const QStringList &entry : listed) {
        if (option == QLatin1String("-digest-algorithms") && entry.contains(QStringLiteral("NULL")))
            continue;
        const bool offered = std::any_of(entry.cbegin(), entry.cend(), [&names](const QString &name) {
            return names.contains(name, Qt::CaseInsensitive);
        });
        QVERIFY2(offered, qPrintable(entry.join(QStringLiteral(", "))));
    }
}

void TestOpenSsl::nameListsAreKept()
{
    const QStringList ciphers = cipherNames();
    QVERIFY(ciphers.contains(QStringLiteral("AES-128-CBC")));
    QVERIFY(digestNames().contains(QStringLiteral("SHA2-256")));
    QVERIFY(macNames().contains(QStringLiteral("HMAC")));
    // A mixed-case name sorts among its letter, not after every upper-case name.
    const qsizetype chacha = ciphers.indexOf(QStringLiteral("ChaCha20-Poly1305"));
    if (chacha >= 0) {
        QVERIFY(ciphers.at(chacha - 1).startsWith(QLatin1Char('C'), Qt::CaseInsensitive));
        QVERIFY(ciphers.indexOf(QStringLiteral("DES-EDE3-CBC")) < 0
                || ciphers.indexOf(QStringLiteral("DES-EDE3-CBC")) > chacha);
    }
    OSSL_PROVIDER *base = OSSL_PROVIDER_load(nullptr, "base");
    QCOMPARE(cipherNames(), ciphers);
    // Shared with the cached list: handing it out copies nothing.
    QVERIFY(cipherNames().isSharedWith(ciphers));
    if (base)
        OSSL_PROVIDER_unload(base);
    ERR_clear_error();
}

void TestOpenSsl::fetch_data()
{
    QTest::addColumn<bool>("cipher");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure");

    QTest::newRow("cipher") << true << "AES-256-GCM"
                            << "";
    QTest::newRow("cipher, any case") << true << "aes-128-cbc"
                                      << "";
    QTest::newRow("missing cipher") << true << "NO-SUCH-CIPHER"
                                    << "Cipher NO-SUCH-CIPHER is not available";
    QTest::newRow("digest") << false << "SHA2-256"
                            << "";
    QTest::newRow("missing digest") << false << "SHA9-1"
                                    << "Digest SHA9-1 is not available";
    QTest::newRow("empty digest name") << false << ""
                                       << "Digest  is not available";
}

void TestOpenSsl::fetch()
{
    QFETCH(bool, cipher);
    QFETCH(QString, name);
    QFETCH(QString, failure);

    ERR_clear_error();
    if (failure.isEmpty()) {
        if (cipher)
            QVERIFY(fetchCipher(name));
        else
            QVERIFY(fetchDigest(name));
        return;
    }
    const QString text = thrownText([&] {
        if (cipher)
            fetchCipher(name);
        else
            fetchDigest(name);
    });
    QVERIFY2(text == failure || text.startsWith(failure + QStringLiteral(" (")), qPrintable(text));
    QCOMPARE(ERR_peek_error(), 0ul);
}

void TestOpenSsl::probes_data()
{
    QTest::addColumn<bool>("kdf");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("available");

    QTest::newRow("HKDF") << true << QByteArray("HKDF") << true;
    QTest::newRow("PBKDF2") << true << QByteArray("PBKDF2") << true;
    QTest::newRow("unknown KDF") << true << QByteArray("NO-SUCH-KDF") << false;
    QTest::newRow("RSA") << false << QByteArray("RSA") << true;
    QTest::newRow("X25519") << false << QByteArray("X25519") << true;
    QTest::newRow("unknown key type") << false << QByteArray("NO-SUCH-KEY") << false;
}

void TestOpenSsl::probes()
{
    QFETCH(bool, kdf);
    QFETCH(QByteArray, name);
    QFETCH(bool, available);

    // The probe leaves the caller's queue as it was: its own failures gone, the caller's kept.
    ERR_clear_error();
    ERR_raise(ERR_LIB_EVP, EVP_R_BAD_DECRYPT);
    const unsigned long callers = ERR_peek_last_error();
    QCOMPARE(kdf ? kdfAvailable(name.constData()) : keyTypeAvailable(name.constData()), available);
    QCOMPARE(ERR_get_error(), callers);
    QCOMPARE(ERR_get_error(), 0ul);
}

void TestOpenSsl::random()
{
    const QByteArray a = randomBytes(32);
    const QByteArray b = randomBytes(32);
    QCOMPARE(a.size(), 32);
    QVERIFY(a != b);
    QCOMPARE(randomBytes(0), QByteArray());
    QCOMPARE(randomBytes(-5), QByteArray());
    QCOMPARE(randomBytes(65536).size(), 65536);
}

void TestOpenSsl::handlesRelease()
{
    // Every path releases: an exception unwinding through a handle frees it (checked by the leak sanitizer).
    const QString text = thrownText([] {
        MdCtxPtr context(EVP_MD_CTX_new());
        BignumPtr number(BN_new());
        BN_set_word(number.get(), 42);
        MdPtr md = fetchDigest(QStringLiteral("SHA2-256"));
        QVERIFY(EVP_DigestInit_ex2(context.get(), md.get(), nullptr) == 1);
        fetchCipher(QStringLiteral("NOT-A-CIPHER"));
    });
    QVERIFY(text.startsWith(QStringLiteral("Cipher NOT-A-CIPHER is not available")));
}

TEMBRIX_TEST(TestOpenSsl)
#include "tst_openssl.moc"
