/*
 * Checks how algorithm and curve names become Python source text for the cryptography package and
 * for hashlib. The data-driven tests pass a name to a lookup and compare the returned text, with
 * an empty string or false meaning that no match exists. Lookups that take a CodeWriter also leave
 * imports or helpers in it, so the tests compare those sets too, and a miss has to leave the
 * imports untouched. Two further tests make several calls on one writer to show that imports add
 * up without repeats and that a failed cipher lookup keeps the caller's record.
 */
#include "elements/code/CodeWriter.h"
#include "elements/code/PythonNames.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace {
// These import lines are compared as whole strings with the writer's entries, so even a different
// order of the imported names fails the tests.
const QString hashesImport = QStringLiteral("from cryptography.hazmat.primitives import hashes");
const QString standardImport
    = QStringLiteral("from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes");
// Leaves out "algorithms", because the ciphers that go with this line are imported by class name.
// It is therefore a different set entry from standardImport, and a program using both kinds of
// cipher carries both lines.
const QString decrepitCipherImport
    = QStringLiteral("from cryptography.hazmat.primitives.ciphers import Cipher, modes");
} // namespace

// Qt Test runs the private slots and pairs a test with its data by name: hash() runs once for each
// row of hash_data(). Renaming one without the other breaks the pair.
class TestPythonNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hash_data();
    void hash();
    void standardDigest_data();
    void standardDigest();
    void hashImportOnce();
    void cipher_data();
    void cipher();
    void cipherMissLeavesRecord();
    void curve_data();
    void curve();
};

// The last two columns are independent: SHAKE-128 has a hashlib name but no expression. Values
// must be streamed in the order and with the types of the columns, as QFETCH reads them back by
// column name and type.
void TestPythonNames::hash_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("hashlib");

    QTest::newRow("SHA1") << "SHA1"
                          << "hashes.SHA1()"
                          << "sha1";
    QTest::newRow("SHA2-224") << "SHA2-224"
                              << "hashes.SHA224()"
                              << "sha224";
    QTest::newRow("SHA2-256") << "SHA2-256"
                              << "hashes.SHA256()"
                              << "sha256";
    QTest::newRow("SHA2-384") << "SHA2-384"
                              << "hashes.SHA384()"
                              << "sha384";
    QTest::newRow("SHA2-512") << "SHA2-512"
                              << "hashes.SHA512()"
                              << "sha512";
    QTest::newRow("SHA2-512/224") << "SHA2-512/224"
                                  << "hashes.SHA512_224()"
                                  << "sha512_224";
    QTest::newRow("SHA2-512/256") << "SHA2-512/256"
                                  << "hashes.SHA512_256()"
                                  << "sha512_256";
    QTest::newRow("SHA3-224") << "SHA3-224"
                              << "hashes.SHA3_224()"
                              << "sha3_224";
    QTest::newRow("SHA3-256") << "SHA3-256"
                              << "hashes.SHA3_256()"
                              << "sha3_256";
    QTest::newRow("SHA3-384") << "SHA3-384"
                              << "hashes.SHA3_384()"
                              << "sha3_384";
    QTest::newRow("SHA3-512") << "SHA3-512"
                              << "hashes.SHA3_512()"
                              << "sha3_512";
    // The class takes its digest size in bytes, so 512 bits become 64 here and 256 bits become 32
    // in the next row. The hashlib name carries no size, since these are hashlib's default
    // lengths.
    QTest::newRow("BLAKE2B-512") << "BLAKE2B-512"
                                 << "hashes.BLAKE2b(64)"
                                 << "blake2b";
    QTest::newRow("BLAKE2S-256") << "BLAKE2S-256"
                                 << "hashes.BLAKE2s(32)"
                                 << "blake2s";
    QTest::newRow("MD5") << "MD5"
                         << "hashes.MD5()"
                         << "md5";
    QTest::newRow("SM3") << "SM3"
                         << "hashes.SM3()"
                         << "sm3";
    // SHAKE has no fixed output length, and pythonHash is given only a name, so it has no length
    // to write into an expression.
    QTest::newRow("SHAKE-128") << "SHAKE-128"
                               << ""
                               << "shake_128";
    QTest::newRow("SHAKE-256") << "SHAKE-256"
                               << ""
                               << "shake_256";
    QTest::newRow("MD4") << "MD4"
                         << ""
                         << "md4";
    QTest::newRow("RIPEMD-160") << "RIPEMD-160"
                                << ""
                                << "ripemd160";
    QTest::newRow("WHIRLPOOL") << "WHIRLPOOL"
                               << ""
                               << "whirlpool";
    // The hyphen stays here, while "SHA2-512/224" turns into "sha512_224", so one replacement rule
    // for separators would not give all these names.
    QTest::newRow("MD5-SHA1") << "MD5-SHA1"
                              << ""
                              << "md5-sha1";
    // A name hashlib lacks is not passed on: where Python runs on an older OpenSSL than the
    // app, hashlib would refuse it.
    QTest::newRow("lower case is another name") << "sha2-256"
                                                << ""
                                                << "";
    // Keccak pads its input differently from SHA-3, so answering with sha3_256 would produce
    // another digest.
    QTest::newRow("Keccak") << "KECCAK-256"
                            << ""
                            << "";
    // Must not be taken for SHA2-256 by its beginning: the result is 24 bytes, not 32.
    QTest::newRow("SHA-256/192") << "SHA2-256/192"
                                 << ""
                                 << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestPythonNames::hash()
{
    QFETCH(QString, name);
    QFETCH(QString, expression);
    QFETCH(QString, hashlib);

    CodeWriter writer;
    writer.language = Python;
    // The writer is new for each row, so its imports afterwards come from this call alone.
    QCOMPARE(pythonHash(writer, name), expression);
    QCOMPARE(writer.imports, expression.isEmpty() ? QSet<QString>() : QSet<QString> {hashesImport});
    // hashlibName gets no writer and so records no import; code that uses the name has to see to
    // "import hashlib" itself.
    QCOMPARE(hashlibName(name), hashlib);
}

// xof is the output length in bytes, 0 for digests of fixed length. hmacArgument is Python source,
// not a bare name: "sha256" keeps its quotes as a string, while sha256_192 has none because it
// refers to a helper function.
void TestPythonNames::standardDigest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("xof");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("hmacArgument");
    QTest::addColumn<QStringList>("helpers");
    QTest::newRow("SHA2-256") << "SHA2-256" << 0 << R"(hashlib.new("sha256", data).digest())" << R"("sha256")"
                              << QStringList {};
    // hashlib's SHAKE digest() needs a length, so 40 ends up in digest(40). The HMAC argument has
    // no length, as hmacDigestArgument is not given one.
    QTest::newRow("SHAKE-256") << "SHAKE-256" << 40 << R"(hashlib.new("shake_256", data).digest(40))"
                               << R"("shake_256")" << QStringList {};
    // SHA-256 cut to 24 bytes (NIST SP 800-208) is not SHA-256 cut inside HMAC: HMAC needs
    // the cut digest as its hash.
    QTest::newRow("SHA2-256/192") << "SHA2-256/192" << 0 << "hashlib.sha256(data).digest()[:24]"
                                  << "sha256_192" << QStringList {"sha256_192"};
    QTest::newRow("Keccak has no exact form") << "KECCAK-256" << 0 << "" << "" << QStringList {};
    QTest::newRow("KMAC's Keccak neither") << "KECCAK-KMAC-128" << 32 << "" << "" << QStringList {};
    // hashlibName does answer "md4" for this name, so a hashlib name alone does not mean that a
    // digest expression exists.
    QTest::newRow("legacy digests are not in hashlib's provider") << "MD4" << 0 << "" << "" << QStringList {};
    QTest::newRow("no digest") << "" << 0 << "" << "" << QStringList {};
}

void TestPythonNames::standardDigest()
{
    QFETCH(QString, name);
    QFETCH(int, xof);
    QFETCH(QString, expression);
    QFETCH(QString, hmacArgument);
    QFETCH(QStringList, helpers);
    CodeWriter writer;
    writer.language = Python;
    QCOMPARE(hashlibDigestExpression(writer, name, QStringLiteral("data"), xof), expression);
    QCOMPARE(writer.imports,
             expression.isEmpty() ? QSet<QString>() : QSet<QString> {QStringLiteral("import hashlib")});
    // A second writer keeps the helpers of the HMAC argument apart from whatever the digest
    // expression recorded.
    CodeWriter hmacWriter;
    hmacWriter.language = Python;
    QCOMPARE(hmacDigestArgument(hmacWriter, name), hmacArgument);
    QCOMPARE(hmacWriter.helpers, QSet<QString>(helpers.cbegin(), helpers.cend()));
}

// Two different hashes share one import line, and asking for an expression adds no code lines to
// the writer.
void TestPythonNames::hashImportOnce()
{
    CodeWriter writer;
    writer.language = Python;
    pythonHash(writer, QStringLiteral("SHA1"));
    pythonHash(writer, QStringLiteral("SHA3-256"));
    QCOMPARE(writer.imports.size(), 1);
    QVERIFY(writer.lines.isEmpty());
}

// The mode is what remains after the algorithm and key size, in upper case: "aes-256-cbc" gives
// "CBC" and "AES-128-CBC-CTS" gives "CBC-CTS". An empty mode with found true, as for DES-EDE3, is
// a match and not a miss.
void TestPythonNames::cipher_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<int>("blockBits");
    QTest::addColumn<QString>("mode");

    QTest::newRow("aes lower case") << "aes-256-cbc" << true << "algorithms.AES" << 128 << "CBC";
    QTest::newRow("AES-128-CBC-CTS") << "AES-128-CBC-CTS" << true << "algorithms.AES" << 128 << "CBC-CTS";
    QTest::newRow("AES-256-WRAP-PAD") << "AES-256-WRAP-PAD" << true << "algorithms.AES" << 128 << "WRAP-PAD";
    QTest::newRow("AES-128-GCM-SIV") << "AES-128-GCM-SIV" << true << "algorithms.AES" << 128 << "GCM-SIV";
    // Version 48 of the package warns on algorithms.Camellia, which the next version removes;
    // the class is imported by name, from the decrepit module or, before the move, its old place.
    QTest::newRow("Camellia") << "CAMELLIA-192-CTR" << true << "Camellia" << 128 << "CTR";
    QTest::newRow("SM4") << "SM4-GCM" << true << "algorithms.SM4" << 128 << "GCM";
    QTest::newRow("DES-EDE3") << "DES-EDE3" << true << "TripleDES" << 64 << "";
    QTest::newRow("DES-EDE3-CBC") << "DES-EDE3-CBC" << true << "TripleDES" << 64 << "CBC";
    // Triple DES encrypts, decrypts and encrypts again, so with one key used three times it equals
    // single DES. That lets TripleDES serve here.
    QTest::newRow("DES-CBC") << "DES-CBC" << true << "TripleDES" << 64 << "CBC";
    QTest::newRow("Blowfish") << "BF-CFB" << true << "Blowfish" << 64 << "CFB";
    QTest::newRow("CAST5") << "CAST5-OFB" << true << "CAST5" << 64 << "OFB";
    QTest::newRow("IDEA") << "IDEA-ECB" << true << "IDEA" << 64 << "ECB";
    QTest::newRow("SEED") << "SEED-CBC" << true << "SEED" << 128 << "CBC";
    QTest::newRow("RC2-CBC") << "RC2-CBC" << true << "RC2" << 64 << "CBC";
    // The number is not skipped as AES key sizes are: RC2-CBC is found, but RC2-40-CBC and
    // RC2-64-CBC are not.
    QTest::newRow("RC2-40-CBC") << "RC2-40-CBC" << false << "" << 0 << "";
    QTest::newRow("RC2-64-CBC") << "RC2-64-CBC" << false << "" << 0 << "";
    // A stream cipher has no block, hence 0 bits, and "STREAM" stands in the mode field although
    // the name contains no such part.
    QTest::newRow("RC4") << "RC4" << true << "ARC4" << 0 << "STREAM";
    QTest::newRow("RC4-40") << "RC4-40" << true << "ARC4" << 0 << "STREAM";
    // Combines a cipher with a MAC, so the RC4 at its start must not be enough for a match.
    QTest::newRow("RC4-HMAC-MD5") << "RC4-HMAC-MD5" << false << "" << 0 << "";
    QTest::newRow("ARIA") << "ARIA-128-CBC" << false << "" << 0 << "";
    QTest::newRow("ChaCha20") << "CHACHA20" << false << "" << 0 << "";
    // DESX is a cipher of its own and must not match through its first three letters.
    QTest::newRow("DESX") << "DESX-CBC" << false << "" << 0 << "";
}

void TestPythonNames::cipher()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, algorithm);
    QFETCH(int, blockBits);
    QFETCH(QString, mode);

    CodeWriter writer;
    writer.language = Python;
    PythonCipher result;
    QCOMPARE(pythonCipherAlgorithm(writer, name, result), found);
    QCOMPARE(result.algorithm, algorithm);
    QCOMPARE(result.blockBits, blockBits);
    QCOMPARE(result.mode, mode);
    // The expected imports follow from the algorithm text: "algorithms.AES" needs the standard
    // line alone, "TripleDES" needs two lines, and a miss leaves this set empty.
    QSet<QString> imports;
    if (algorithm.startsWith(QLatin1String("algorithms.")))
        imports = {standardImport};
    else if (found)
        imports
            = {decrepitCipherImport,
               QStringLiteral("from cryptography.hazmat.decrepit.ciphers.algorithms import ") + algorithm};
    QCOMPARE(writer.imports, imports);
}

void TestPythonNames::cipherMissLeavesRecord()
{
    CodeWriter writer;
    // Values that no lookup would produce show that a miss leaves the record alone. The rows of
    // cipher() cannot tell this from clearing it, since they start with an empty record.
    PythonCipher result {QStringLiteral("kept"), 7, QStringLiteral("X")};
    QVERIFY(!pythonCipherAlgorithm(writer, QStringLiteral("ARIA-256-GCM"), result));
    QCOMPARE(result.algorithm, QStringLiteral("kept"));
    QCOMPARE(result.blockBits, 7);
    QCOMPARE(result.mode, QStringLiteral("X"));
    // Both forms in one program carry both sets of imports.
    QVERIFY(pythonCipherAlgorithm(writer, QStringLiteral("AES-128-CBC"), result));
    QVERIFY(pythonCipherAlgorithm(writer, QStringLiteral("BF-CBC"), result));
    // One line for AES plus two for Blowfish; the ARIA miss before them added none.
    QCOMPARE(writer.imports.size(), 3);
}

// An empty class name means that the curve has no match. Case matters in the result:
// "brainpoolP384r1" becomes "BrainpoolP384R1", not all capitals like the SECP names.
void TestPythonNames::curve_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("curveClass");
    QTest::newRow("P-256") << "P-256"
                           << "SECP256R1";
    QTest::newRow("P-521") << "P-521"
                           << "SECP521R1";
    QTest::newRow("secp256k1") << "secp256k1"
                               << "SECP256K1";
    QTest::newRow("brainpoolP384r1") << "brainpoolP384r1"
                                     << "BrainpoolP384R1";
    // OpenSSL's other names of the same curve are not the keys of the table.
    QTest::newRow("prime256v1") << "prime256v1"
                                << "";
    // The cryptography package has no class for this curve, so the name must not be turned into a
    // plausible "SECP224K1".
    QTest::newRow("secp224k1") << "secp224k1"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPythonNames::curve()
{
    QFETCH(QString, group);
    QFETCH(QString, curveClass);
    // The result is the bare class name, and without a writer no import is recorded.
    QCOMPARE(pythonCurveClass(group), curveClass);
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// the declaration, as the last line does.
TEMBRIX_TEST(TestPythonNames)
#include "tst_pythonnames.moc"
