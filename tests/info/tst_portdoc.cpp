// The documentation of ports: the generic rules, the cipher inputs with the parameters OpenSSL
// reports, the outputs with their key formats.
#include "elements/model/OpenSslHelpers.h"
#include "info/CipherPortDoc.h"
#include "info/PortDoc.h"
#include "support/TestRegistry.h"

#include <QHash>
#include <QJsonDocument>
#include <QTest>

#include <openssl/err.h>

namespace {

// Tests a lookup that turns an element's name, category, option values and port name into a help
// text, a size and two flags. The table-driven tests come in pairs: a slot ending in _data fills
// the rows, and Qt Test runs its partner once per row. The cipher rows need a working OpenSSL, so
// the providers are set up before the first test. Texts are compared whole or as a fragment, while
// sizes, notes and flags must be equal. The helper below turns a JSON literal into the option
// values of a row.
QJsonObject options(const char *json)
{
    // fromJson() gives a null document for text that does not parse, and object() of that is
    // empty. A typo in a row's JSON therefore raises no error here; the row behaves as if it had
    // no options.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Contains pins only the fragment that carries the meaning, so the rest of a text can be reworded
// without touching the row; Exact pins the full wording. The tables store the value as int, a type
// Qt's metatype system already knows, and the test slots cast it back.
enum Match { Contains, Exact };

bool matches(const QString &text, Match match, const QString &expected)
{
    // Both ways are case-sensitive. An empty expected text needs Exact: contains("") is true for
    // every string, so only equality can show that no text was returned.
    return match == Exact ? text == expected : text.contains(expected);
}

} // namespace

// Slot names carry meaning: Qt Test finds the rows of cipherInfo() in cipherInfo_data(), so the
// two must be renamed together. As the class with Q_OBJECT is declared in a .cpp file, the
// generated .moc file has to be included after it.
class TestPortDoc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void constructorFillsTheSizeNote();
    void cipherInfo_data();
    void cipherInfo();
    void inputs_data();
    void inputs();
    void cipherInputs_data();
    void cipherInputs();
    void outputs_data();
    void outputs();
    void outputTextHasNoSizeOrFlags();
};

void TestPortDoc::initTestCase()
{
    // In OpenSSL 3, BF, CAST5, RC2, RC4 and single DES belong to the legacy provider, which is not
    // active by default. Where it is absent, fetching them fails like fetching an unknown name. Qt
    // Test calls this slot once, ahead of the other tests.
    loadProviders();
}

// Pins the precedence for the size note: an explicit note wins over the byte count, a count alone
// becomes "N bytes", and with neither the note stays empty. The rows below follow this, for
// example 32 with "32 bytes" and 0 with "".
void TestPortDoc::constructorFillsTheSizeNote()
{
    QCOMPARE(PortDoc(QStringLiteral("t"), 16).sizeText, QStringLiteral("16 bytes"));
    QCOMPARE(PortDoc(QStringLiteral("t"), 16, QStringLiteral("note")).sizeText, QStringLiteral("note"));
    // A note beside a count of 0 is how a recommendation or a choice of lengths is expressed, such
    // as "12 bytes recommended" for a GCM IV. The count itself is kept for a length that is exact.
    QCOMPARE(PortDoc(QStringLiteral("t"), 0, QStringLiteral("note")).sizeText, QStringLiteral("note"));
    const PortDoc plain(QStringLiteral("t"));
    QCOMPARE(plain.bytes, 0);
    QVERIFY(plain.sizeText.isEmpty());
    // Both flags start out false, so a rule has to set them on purpose.
    QVERIFY(!plain.unused && !plain.required);
}

// The lengths are in bytes and are what OpenSSL reports, which can differ from what the name
// suggests. A block size of 1 stands for a cipher that works like a stream, even when the AES
// underneath has 16-byte blocks.
void TestPortDoc::cipherInfo_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("ivLength");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<bool>("aead");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<QString>("mode");
    // 12 bytes is the default IV length of GCM, not the only one it accepts. That is why the GCM
    // IV row in cipherInputs_data() expects a recommendation and no exact count.
    QTest::newRow("AES-128-GCM") << "AES-128-GCM" << 16 << 12 << 1 << true << false << "GCM";
    QTest::newRow("AES-256-GCM-SIV") << "AES-256-GCM-SIV" << 32 << 12 << 1 << true << false << "GCM-SIV";
    // A suffix of two parts must stay whole. If "CBC-CTS" were cut to "CBC" or "WRAP-PAD" to
    // "WRAP", the mode would no longer tell apart ciphers with different length rules: WRAP needs
    // a multiple of 8 bytes, WRAP-PAD takes any length.
    QTest::newRow("AES-128-CBC-CTS") << "AES-128-CBC-CTS" << 16 << 16 << 16 << false << false << "CBC-CTS";
    // Key wrap with padding takes a 4-byte initial value because the other 4 bytes of its 8-byte
    // block hold the message length (RFC 5649). Plain WRAP uses all 8 bytes, hence 8 in the next
    // row.
    QTest::newRow("AES-256-WRAP-PAD") << "AES-256-WRAP-PAD" << 32 << 4 << 8 << false << false << "WRAP-PAD";
    QTest::newRow("AES-128-WRAP") << "AES-128-WRAP" << 16 << 8 << 8 << false << false << "WRAP";
    QTest::newRow("AES-128-CBC") << "AES-128-CBC" << 16 << 16 << 16 << false << false << "CBC";
    // A lower-case name must give the same figures as the upper-case one, and the mode still comes
    // back in upper case, so code that compares modes need not care how the name was written.
    QTest::newRow("aes-128-cbc") << "aes-128-cbc" << 16 << 16 << 16 << false << false << "CBC";
    QTest::newRow("AES-128-ECB") << "AES-128-ECB" << 16 << 0 << 16 << false << false << "ECB";
    QTest::newRow("AES-128-CTR") << "AES-128-CTR" << 16 << 16 << 1 << false << false << "CTR";
    // XTS takes two AES keys in one: 2 x 32 = 64 bytes for AES-256. The number in the name is the
    // strength of one half, so the key length cannot be read from it.
    QTest::newRow("AES-256-XTS") << "AES-256-XTS" << 64 << 16 << 1 << false << false << "XTS";
    QTest::newRow("AES-128-CCM") << "AES-128-CCM" << 16 << 12 << 1 << true << false << "CCM";
    // Being an AEAD does not imply a block size of 1: OCB reports 16 and GCM reports 1. Neither
    // value can be derived from the other.
    QTest::newRow("AES-128-OCB") << "AES-128-OCB" << 16 << 12 << 16 << true << false << "OCB";
    // SIV also joins two keys, 2 x 16 = 32 bytes for AES-128. It has no separate IV parameter, so
    // the IV length is 0 although the cipher is an AEAD.
    QTest::newRow("AES-128-SIV") << "AES-128-SIV" << 32 << 0 << 1 << true << false << "SIV";
    QTest::newRow("AES-128-CFB8") << "AES-128-CFB8" << 16 << 16 << 1 << false << false << "CFB8";
    QTest::newRow("AES-128-CFB1") << "AES-128-CFB1" << 16 << 16 << 1 << false << false << "CFB1";
    QTest::newRow("AES-128-CFB") << "AES-128-CFB" << 16 << 16 << 1 << false << false << "CFB";
    QTest::newRow("AES-128-OFB") << "AES-128-OFB" << 16 << 16 << 1 << false << false << "OFB";
    // The 16 bytes are a 4-byte block counter followed by a 12-byte nonce; the Poly1305 variant in
    // the next row takes the nonce alone. With no mode in the name, the mode is given as "STREAM",
    // as for RC4.
    QTest::newRow("ChaCha20") << "ChaCha20" << 32 << 16 << 1 << false << false << "STREAM";
    QTest::newRow("ChaCha20-Poly1305") << "ChaCha20-Poly1305" << 32 << 12 << 1 << true << false << "POLY1305";
    QTest::newRow("DES-EDE3-CBC") << "DES-EDE3-CBC" << 24 << 8 << 8 << false << false << "CBC";
    // OpenSSL reports only the usual length of these; others are accepted.
    QTest::newRow("BF-CBC") << "BF-CBC" << 16 << 8 << 8 << false << true << "CBC";
    QTest::newRow("CAST5-CBC") << "CAST5-CBC" << 16 << 8 << 8 << false << true << "CBC";
    QTest::newRow("RC2-CBC") << "RC2-CBC" << 16 << 8 << 8 << false << true << "CBC";
    QTest::newRow("RC4") << "RC4" << 16 << 0 << 1 << false << true << "STREAM";
    // The mode stays empty although the name ends in "CBC": nothing is filled in for a cipher that
    // OpenSSL does not know. The zero lengths reappear in the port texts as "exactly 0 bytes" and
    // "does not take an IV".
    QTest::newRow("unknown") << "NOPE-256-CBC" << 0 << 0 << 0 << false << false << "";
    QTest::newRow("empty") << "" << 0 << 0 << 0 << false << false << "";
}

void TestPortDoc::cipherInfo()
{
    // QFETCH finds the column by the name of the variable, and the type must be the one given to
    // addColumn(). Renaming a variable or column on one side only makes the test fail at run time,
    // not at compile time.
    QFETCH(QString, cipher);
    QFETCH(int, keyLength);
    QFETCH(int, ivLength);
    QFETCH(int, blockSize);
    QFETCH(bool, aead);
    QFETCH(bool, variable);
    QFETCH(QString, mode);
    // The OpenSSL error queue belongs to the thread and survives from one test to the next.
    // Without clearing it first, an error left by earlier code would make the check at the end
    // fail for the wrong reason.
    ERR_clear_error();
    // The leading :: is needed because the test slot has the same name and hides the free function
    // inside the class.
    const CipherInfo info = ::cipherInfo(cipher);
    QCOMPARE(info.keyLength, keyLength);
    QCOMPARE(info.ivLength, ivLength);
    QCOMPARE(info.blockSize, blockSize);
    QCOMPARE(info.aead, aead);
    QCOMPARE(info.variableKeyLength, variable);
    QCOMPARE(info.mode, mode);
    // A failed fetch leaves nothing behind for the next OpenSSL caller.
    QCOMPARE(ERR_peek_error(), 0UL);
}

// Rows for ports outside the cipher elements. Values are streamed in the order of the addColumn()
// calls, so a new column means a new value in each row. A count of 0 with an empty note says that
// no size is documented.
void TestPortDoc::inputs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("match");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("sizeText");

    QTest::newRow("display") << "HEX Result"
                             << "Display" << QJsonObject() << "Data" << int(Exact)
                             << "The value to show; connect any output." << 0 << "";
    QTest::newRow("hash") << "SHA2-256"
                          << "Hash/SHA-1 & SHA-2" << QJsonObject() << "Data" << int(Contains) << "fingerprint"
                          << 0 << "";
    // Together with "hmac is not HMAC" below, this shows which names ignore case. The port "key"
    // finds the same rule as "Key", but the element "hmac" misses the HMAC rule and gets the
    // general MAC key text, with no size note.
    QTest::newRow("HMAC key") << "HMAC"
                              << "MAC" << QJsonObject() << "Key" << int(Contains) << "digest size" << 0
                              << "\u2265 32 random bytes recommended";
    QTest::newRow("HMAC key lower-case port") << "HMAC"
                                              << "MAC" << QJsonObject() << "key" << int(Contains)
                                              << "digest size" << 0 << "\u2265 32 random bytes recommended";
    QTest::newRow("hmac is not HMAC")
        << "hmac"
        << "MAC" << QJsonObject() << "Key" << int(Exact)
        << "Secret key shared by sender and verifier; use random bytes (32 or more)." << 0 << "";
    // The CMAC key length follows the chosen cipher: AES-256-CBC has a 32-byte key, which appears
    // in the sentence, in the count and, through the count, in the note.
    QTest::newRow("CMAC AES-256-CBC")
        << "CMAC"
        << "MAC" << options(R"j({"cipher": "AES-256-CBC"})j") << "Key" << int(Exact)
        << "Secret block cipher key shared by sender and verifier; AES-256-CBC needs "
           "exactly 32 bytes."
        << 32 << "32 bytes";
    // An unknown cipher has a key length of 0, which goes into the sentence as it is. The note
    // stays empty because a count of 0 produces none.
    QTest::newRow("CMAC unknown cipher")
        << "CMAC"
        << "MAC" << options(R"j({"cipher": "NOPE-CBC"})j") << "Key" << int(Exact)
        << "Secret block cipher key shared by sender and verifier; NOPE-CBC needs "
           "exactly 0 bytes."
        << 0 << "";
    // For a cipher with a variable key length the 16 bytes are only the usual choice. The count
    // therefore stays 0 and the note carries the number, so nothing can take 16 for a requirement.
    QTest::newRow("CMAC BF-CBC") << "CMAC"
                                 << "MAC" << options(R"j({"cipher": "BF-CBC"})j") << "Key" << int(Contains)
                                 << "BF-CBC usually takes 16 bytes; other lengths are accepted" << 0
                                 << "usually 16 bytes; other lengths are accepted";
    QTest::newRow("GMAC key") << "GMAC"
                              << "MAC" << options(R"j({"cipher": "AES-128-GCM"})j") << "Key" << int(Contains)
                              << "AES-128-GCM needs exactly 16 bytes" << 16 << "16 bytes";
    // This row has no cipher option, so the IV advice does not depend on one. It is also the one
    // port in this table whose required flag must be set, which inputs() checks by name.
    QTest::newRow("GMAC IV") << "GMAC"
                             << "MAC" << QJsonObject() << "IV" << int(Contains) << "nonce" << 0
                             << "12 bytes recommended";
    QTest::newRow("POLY1305 key") << "POLY1305"
                                  << "MAC" << QJsonObject() << "Key" << int(Contains) << "one-time" << 32
                                  << "32 bytes";
    QTest::newRow("SIPHASH key") << "SIPHASH"
                                 << "MAC" << QJsonObject() << "Key" << int(Contains) << "16-byte" << 16
                                 << "16 bytes";
    QTest::newRow("KMAC data") << "KMAC-128"
                               << "MAC" << QJsonObject() << "Data" << int(Contains) << "authenticate" << 0
                               << "";
    QTest::newRow("KMAC customization")
        << "KMAC-256"
        << "MAC" << QJsonObject() << "Customization" << int(Contains) << "domain separation" << 0 << "";
    // A MAC port the MAC rules do not know goes on to the later rules.
    QTest::newRow("MAC unknown port")
        << "HMAC"
        << "MAC" << QJsonObject() << "Message" << int(Contains) << "message to sign" << 0 << "";
    QTest::newRow("PBKDF2 password") << "PBKDF2"
                                     << "KDF" << QJsonObject() << "Password" << int(Contains) << "low-entropy"
                                     << 0 << "";
    // The three password-based functions share the salt advice but not the note: PBKDF2 and scrypt
    // ask for at least 16 bytes, while Argon2 names 8 as the lower limit and 16 as the
    // recommendation.
    QTest::newRow("PBKDF2 salt") << "PBKDF2"
                                 << "KDF" << QJsonObject() << "Salt" << int(Contains)
                                 << "Use Random Bytes (16)." << 0 << "\u2265 16 bytes recommended";
    QTest::newRow("scrypt salt") << "scrypt"
                                 << "KDF" << QJsonObject() << "Salt" << int(Contains)
                                 << "Use Random Bytes (16)." << 0 << "\u2265 16 bytes recommended";
    QTest::newRow("Argon2 salt") << "Argon2"
                                 << "KDF" << QJsonObject() << "Salt" << int(Contains)
                                 << "Use Random Bytes (16)." << 0 << "\u2265 8 bytes, 16 recommended";
    // HKDF accepts a missing salt and then uses a block of zeros (RFC 5869), so its text differs
    // from the salts above and no minimum is given.
    QTest::newRow("HKDF salt") << "HKDF"
                               << "KDF" << QJsonObject() << "Salt" << int(Contains) << "zeros" << 0 << "";
    QTest::newRow("HKDF input key") << "HKDF"
                                    << "KDF" << QJsonObject() << "Input key" << int(Contains)
                                    << "not a password" << 0 << "";
    QTest::newRow("HKDF info") << "HKDF"
                               << "KDF" << QJsonObject() << "Info" << int(Contains) << "purpose" << 0 << "";
    QTest::newRow("Argon2 secret") << "Argon2"
                                   << "KDF" << QJsonObject() << "Secret" << int(Contains) << "pepper" << 0
                                   << "";
    QTest::newRow("Argon2 associated data")
        << "Argon2"
        << "KDF" << QJsonObject() << "Associated data" << int(Exact)
        << "Optional extra context mixed into the result, e.g. a user ID or "
           "application name."
        << 0 << "";
    // Ports called "A" and "B" occur in comparisons, XOR and Concatenate, each with a text of its
    // own. The port name is not enough to choose the text; the category and the element name have
    // to be taken into account.
    QTest::newRow("logic A") << "Less Than"
                             << "Logic" << QJsonObject() << "A" << int(Exact)
                             << "Left-hand value of the comparison." << 0 << "";
    QTest::newRow("logic B") << "Less Than"
                             << "Logic" << QJsonObject() << "B" << int(Exact)
                             << "Right-hand value of the comparison." << 0 << "";
    QTest::newRow("logic condition") << "If Else"
                                     << "Logic" << QJsonObject() << "Condition" << int(Contains)
                                     << "non-zero byte" << 0 << "";
    QTest::newRow("logic then") << "If Else"
                                << "Logic" << QJsonObject() << "Then" << int(Exact)
                                << "Value passed on when the condition is true." << 0 << "";
    QTest::newRow("logic else") << "If Else"
                                << "Logic" << QJsonObject() << "Else" << int(Exact)
                                << "Value passed on when the condition is false." << 0 << "";
    QTest::newRow("xor A") << "XOR"
                           << "Encoding" << QJsonObject() << "A" << int(Exact) << "First byte string." << 0
                           << "";
    QTest::newRow("xor B") << "XOR"
                           << "Encoding" << QJsonObject() << "B" << int(Contains) << "one-time pad" << 0
                           << "";
    QTest::newRow("concatenate B") << "Concatenate"
                                   << "Encoding" << QJsonObject() << "B" << int(Exact)
                                   << "Bytes appended after A." << 0 << "";
    // The fragment ends right after the opening of the alphabet, which is enough to tell this text
    // from the general "The bytes to convert." that the "encoding data" row expects.
    QTest::newRow("base64 decode") << "Base64 Decode"
                                   << "Encoding" << QJsonObject() << "Base64 text" << int(Contains)
                                   << "Base64 text (A" << 0 << "";
    // The port name is matched regardless of case here as well, now outside the MAC rules.
    QTest::newRow("hex decode upper-case") << "Hex Decode"
                                           << "Encoding" << QJsonObject() << "HEX TEXT" << int(Exact)
                                           << "Hexadecimal text, two characters per byte." << 0 << "";
    QTest::newRow("encoding data") << "Base64 Encode"
                                   << "Encoding" << QJsonObject() << "Data" << int(Exact)
                                   << "The bytes to convert." << 0 << "";
    // "Private key" has several texts further down, for signing, decryption and key agreement. The
    // export element needs its own, since the key is only packed there and not used.
    QTest::newRow("pkcs12 export key") << "PKCS #12 Export"
                                       << "Key Tools" << QJsonObject() << "Private key" << int(Exact)
                                       << "The private key to pack." << 0 << "";
    QTest::newRow("pkcs12 export certificate")
        << "PKCS #12 Export"
        << "Key Tools" << QJsonObject() << "Certificate" << int(Contains) << "X.509" << 0 << "";
    QTest::newRow("pkcs12 import") << "PKCS #12 Import"
                                   << "Key Tools" << QJsonObject() << "PKCS #12" << int(Contains)
                                   << ".p12 / .pfx" << 0 << "";
    // An elliptic curve point can be written in three ways, so three lengths are valid. A P-521
    // coordinate takes 66 bytes (521 bits rounded up), which gives 1 + 66 + 66 = 133 uncompressed,
    // 1 + 66 = 67 compressed and 66 + 66 = 132 without the prefix byte. With no single length, the
    // count stays 0.
    QTest::newRow("raw P-521 public")
        << "Raw to Key"
        << "Key Tools" << options(R"j({"type": "P-521", "part": "Public"})j") << "Raw bytes" << int(Contains)
        << "X alone is not enough" << 0 << "133, 67 or 132 bytes";
    // The same sum with 32-byte coordinates: 1 + 32 + 32 = 65, 1 + 32 = 33 and 32 + 32 = 64. The
    // fragment is the uncompressed form, where the byte 04 comes before X and Y.
    QTest::newRow("raw P-256 public")
        << "Raw to Key"
        << "Key Tools" << options(R"j({"type": "P-256", "part": "Public"})j") << "Raw bytes" << int(Contains)
        << "04\u2016X\u2016Y" << 0 << "65, 33 or 64 bytes";
    // A private scalar has one fixed length, the 66 bytes of a P-521 coordinate, so the count can
    // be exact here, unlike for the public point.
    QTest::newRow("raw P-521 private")
        << "Raw to Key"
        << "Key Tools" << options(R"j({"type": "P-521", "part": "Private"})j") << "Raw bytes" << int(Contains)
        << "private scalar" << 66 << "66 bytes";
    // The two curves with 448 in their name differ by a byte: Ed448 keys have 57 bytes, X448 keys
    // 56. They cannot share one entry.
    QTest::newRow("raw Ed448 public")
        << "Raw to Key"
        << "Key Tools" << options(R"j({"type": "Ed448", "part": "Public"})j") << "Raw bytes" << int(Exact)
        << "The raw public key bytes." << 57 << "57 bytes";
    // The options leave out "part", and the expected text is the private one, so a missing part
    // counts as private. The ML-KEM-768 row below relies on this too.
    QTest::newRow("raw X448 private") << "Raw to Key"
                                      << "Key Tools" << options(R"j({"type": "X448"})j") << "Raw bytes"
                                      << int(Contains) << "RFC 8032 / RFC 7748" << 56 << "56 bytes";
    // The key type is inserted into the sentence, but no length is promised: the count is 0 and
    // the note is empty.
    QTest::newRow("raw ML-KEM-768") << "Raw to Key"
                                    << "Key Tools" << options(R"j({"type": "ML-KEM-768"})j") << "Raw bytes"
                                    << int(Exact)
                                    << "The raw private key encoding of ML-KEM-768 (FIPS 203 / 204 format)."
                                    << 0 << "";
    QTest::newRow("key tool")
        << "Key to PEM"
        << "Key Tools" << QJsonObject() << "Key" << int(Exact)
        << "A private or public key in DER (as produced by the KeyGen elements) or PEM form." << 0 << "";
    // From here on the same port names, "Private key", "Public key", "Message" and "Ciphertext",
    // get different texts depending on what the element does with them: sign, verify, encrypt,
    // decrypt or agree on a secret.
    QTest::newRow("sign private key")
        << "RSA Sign"
        << "RSA" << QJsonObject() << "Private key" << int(Contains) << "signer's own private key" << 0 << "";
    QTest::newRow("agreement private key") << "X25519/X448 Key Agreement"
                                           << "ECC/X25519 & X448" << QJsonObject() << "Private key"
                                           << int(Contains) << "same shared secret" << 0 << "";
    // This element's name lacks the words "Key Agreement" that the X25519/X448 and DH elements
    // carry, yet it must get the same key agreement text and not that of a signer, although its
    // category also covers ECDSA.
    QTest::newRow("ECDH private key") << "ECDH"
                                      << "ECC/ECDSA & ECDH" << QJsonObject() << "Private key" << int(Contains)
                                      << "same shared secret" << 0 << "";
    QTest::newRow("decrypt private key")
        << "RSA Decrypt"
        << "RSA" << QJsonObject() << "Private key" << int(Contains) << "recipient's private key" << 0 << "";
    // For a public key the advice changes with its use: when verifying, the question is whether
    // the key really comes from the signer; when encrypting, whether it belongs to the recipient.
    QTest::newRow("verify public key") << "ECDSA Verify"
                                       << "ECC/ECDSA & ECDH" << QJsonObject() << "Public key" << int(Contains)
                                       << "trusted source" << 0 << "";
    QTest::newRow("encrypt public key")
        << "RSA Encrypt"
        << "RSA" << QJsonObject() << "Public key" << int(Contains) << "belongs to the recipient" << 0 << "";
    QTest::newRow("peer public key") << "DH Key Agreement"
                                     << "Diffie-Hellman" << QJsonObject() << "Peer public key"
                                     << int(Contains) << "man in the middle" << 0 << "";
    QTest::newRow("verify message") << "RSA Verify"
                                    << "RSA" << QJsonObject() << "Message" << int(Exact)
                                    << "The exact message that was signed." << 0 << "";
    // The selected digest is inserted into the text for signing. The verify row above has no
    // options and expects a fixed sentence.
    QTest::newRow("sign message") << "RSA Sign"
                                  << "RSA" << options(R"j({"digest": "SHA2-256"})j") << "Message"
                                  << int(Contains) << "hashed with the selected digest (SHA2-256) first" << 0
                                  << "";
    QTest::newRow("verify signature")
        << "RSA Verify"
        << "RSA" << QJsonObject() << "Signature" << int(Exact)
        << "The signature produced by the Sign element for this message." << 0 << "";
    QTest::newRow("pke plaintext") << "RSA Encrypt"
                                   << "RSA" << QJsonObject() << "Plaintext" << int(Contains) << "190 bytes"
                                   << 0 << "";
    // This ciphertext holds an encapsulated key, not an encrypted message, so it must not fall
    // through to the text of the "decrypt ciphertext" row.
    QTest::newRow("decapsulate ciphertext")
        << "ML-KEM Decapsulate"
        << "Post-Quantum/ML-KEM (Kyber)" << QJsonObject() << "Ciphertext" << int(Exact)
        << "The encapsulation (ciphertext) produced by Encapsulate with the "
           "matching public key."
        << 0 << "";
    QTest::newRow("decrypt ciphertext")
        << "SM2 Decrypt"
        << "ECC/SM2" << QJsonObject() << "Ciphertext" << int(Exact)
        << "The ciphertext produced by the matching Encrypt element." << 0 << "";
    // When no rule matches, the result is an empty document and not a placeholder text. Exact is
    // needed here, as an empty fragment would match anything.
    QTest::newRow("unknown") << "Mystery"
                             << "Elsewhere" << QJsonObject() << "Whatever" << int(Exact) << "" << 0 << "";
}

void TestPortDoc::inputs()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    // From here to the end of the function this variable hides the helper options(), which is why
    // the JSON literals are built in the _data slots and arrive here as finished objects.
    QFETCH(QJsonObject, options);
    QFETCH(QString, port);
    QFETCH(int, match);
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, sizeText);
    const PortDoc doc = inputPortDoc(name, category, options, port);
    // QVERIFY2 reports only the message it is given, so the text actually returned is passed
    // along; otherwise a failed fragment match would not show what was found.
    QVERIFY2(matches(doc.text, Match(match), text), qPrintable(doc.text));
    QCOMPARE(doc.bytes, bytes);
    QCOMPARE(doc.sizeText, sizeText);
    // No port in this table may be marked as unused. A port that an option switches off belongs in
    // cipherInputs_data(), where both flags are columns.
    QVERIFY(!doc.unused);
    // GMAC fails without an IV, so its optional IV input is documented as required.
    QCOMPARE(doc.required, name == QLatin1String("GMAC") && port == QLatin1String("IV"));
}

// Here the options decide nearly everything, so the flags are columns as well. An IV that the mode
// uses is marked as required, with key wrap as the exception, and a port the mode ignores is
// marked as unused with no size.
void TestPortDoc::cipherInputs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("match");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<bool>("unused");
    QTest::addColumn<bool>("required");
    const QString encrypt = QStringLiteral("AES Encrypt");
    const QString decrypt = QStringLiteral("AES Decrypt");
    const QString legacy = QStringLiteral("Legacy Cipher Encrypt");
    const QJsonObject gcm = options(R"j({"cipher": "AES-128-GCM"})j");
    const QJsonObject cbc = options(R"j({"cipher": "AES-256-CBC", "padding": true})j");
    // Differs from the object above only in the padding, so the two plaintext rows below show what
    // that option alone changes.
    const QJsonObject cbcBare = options(R"j({"cipher": "AES-256-CBC", "padding": false})j");

    QTest::newRow("GCM key")
        << encrypt << gcm << "Key" << int(Contains)
        << "AES-128-GCM needs exactly 16 bytes (128 bits). Create it with Random Bytes (16)" << 16
        << "16 bytes" << false << false;
    QTest::newRow("GCM IV") << encrypt << gcm << "IV" << int(Contains) << "does not have to be secret." << 0
                            << "12 bytes recommended" << false << true;
    QTest::newRow("GCM AAD") << encrypt << gcm << "AAD" << int(Contains) << "tamper-proof" << 0 << "" << false
                             << false;
    // Without a "taglen" option no expected length is known, so there is no count and no note. The
    // rows with "taglen" further down show the other case.
    QTest::newRow("GCM tag on decrypt")
        << decrypt << gcm << "Tag" << int(Contains) << "detects tampering" << 0 << "" << false << true;
    // The advice on creating a key appears only when encrypting. A decrypting element needs the
    // key that already exists, so its text starts with that and leaves out Random Bytes.
    QTest::newRow("GCM decrypt key")
        << decrypt << gcm << "Key" << int(Exact)
        << "The same secret key that was used to encrypt. AES-128-GCM needs exactly 16 "
           "bytes."
        << 16 << "16 bytes" << false << false;
    QTest::newRow("GCM decrypt IV role")
        << decrypt << gcm << "IV" << int(Contains) << "Use the exact value that was used for encryption." << 0
        << "12 bytes recommended" << false << true;
    // PKCS#7 adds at least one byte, so the result is longer even when the input already fits: 16
    // bytes of plaintext become 32 bytes of ciphertext.
    QTest::newRow("CBC plaintext padded")
        << encrypt << cbc << "Plaintext" << int(Exact)
        << "The data to protect. It can have any length; PKCS#7 padding fills it up "
           "to a multiple of 16 bytes, so the ciphertext is slightly longer."
        << 0 << "" << false << false;
    QTest::newRow("CBC plaintext bare")
        << encrypt << cbcBare << "Plaintext" << int(Exact)
        << "The data to protect. Padding is off, so its length must be a multiple of "
           "16 bytes."
        << 0 << "" << false << false;
    // CBC accepts exactly one IV length, its block size, so the count is 16. The GCM row gives
    // only a recommendation and a count of 0.
    QTest::newRow("CBC IV") << encrypt << cbc << "IV" << int(Contains) << "unpredictable" << 16 << "16 bytes"
                            << false << true;
    // The port still exists when the cipher cannot use it, so the text says why it has no effect.
    // The flag and the opening "Not used:" go together, and cipherInputs() checks both.
    QTest::newRow("CBC AAD") << encrypt << cbc << "AAD" << int(Contains) << "Not used: only AEAD modes" << 0
                             << "" << true << false;
    QTest::newRow("CBC tag") << decrypt << cbc << "Tag" << int(Exact)
                             << "Not used: only AEAD modes produce and check an authentication tag." << 0
                             << "" << true << false;
    QTest::newRow("CBC ciphertext") << decrypt << cbc << "Ciphertext" << int(Contains)
                                    << "same cipher and mode" << 0 << "" << false << false;
    QTest::newRow("ECB IV") << encrypt << options(R"j({"cipher": "AES-128-ECB"})j") << "IV" << int(Exact)
                            << "Not used: AES-128-ECB does not take an IV." << 0 << "" << true << false;
    // The options say nothing about padding. The fragment occurs in the padded and in the bare
    // wording, so this row holds with either default and pins only the block size.
    QTest::newRow("ECB plaintext") << encrypt << options(R"j({"cipher": "AES-128-ECB"})j") << "Plaintext"
                                   << int(Contains) << "multiple of 16 bytes" << 0 << "" << false << false;
    // Ciphertext stealing handles a last partial block itself. Although padding is off and the
    // block size is 16, the text must not ask for a multiple of 16 bytes as it does for plain CBC.
    QTest::newRow("CTS plaintext") << encrypt
                                   << options(R"j({"cipher": "AES-128-CBC-CTS", "padding": false})j")
                                   << "Plaintext" << int(Exact)
                                   << "The data to protect. It can have any length." << 0 << "" << false
                                   << false;
    QTest::newRow("XTS key encrypt")
        << encrypt << options(R"j({"cipher": "AES-256-XTS"})j") << "Key" << int(Contains)
        << "needs exactly 64 bytes (512 bits). Create it with Random Bytes (64) or derive "
           "it with a KDF such as HKDF or Argon2 \u2014 never use a password or text "
           "directly as the key. XTS uses two keys concatenated, hence the double length; the two halves "
           "must differ, or the element fails."
        << 64 << "64 bytes" << false << false;
    // NIST SP 800-38E, IEEE 1619: OpenSSL refuses equal halves.
    QTest::newRow("XTS key decrypt")
        << decrypt << options(R"j({"cipher": "AES-256-XTS"})j") << "Key" << int(Exact)
        << "The same secret key that was used to encrypt. AES-256-XTS needs exactly 64 "
           "bytes. Its two halves must differ, or the element fails."
        << 64 << "64 bytes" << false << false;
    // XTS has its own wording for the IV because it serves as a position, not as a random value.
    // The length is still fixed at 16 bytes.
    QTest::newRow("XTS IV")
        << encrypt << options(R"j({"cipher": "AES-256-XTS"})j") << "IV" << int(Exact)
        << "Tweak: normally the disk sector number, so the same data in different sectors encrypts "
           "differently."
        << 16 << "16 bytes" << false << true;
    // Key wrap works on units of 8 bytes and needs at least two of them, hence a multiple of 8 and
    // a minimum of 16. This replaces the general plaintext text and does not depend on a padding
    // option.
    QTest::newRow("WRAP plaintext")
        << encrypt << options(R"j({"cipher": "AES-128-WRAP"})j") << "Plaintext" << int(Exact)
        << "The key to wrap; its length must be a multiple of 8 bytes (at least 16)." << 0 << "" << false
        << false;
    // Optional, but when connected it must have the cipher's IV length.
    QTest::newRow("WRAP IV") << encrypt << options(R"j({"cipher": "AES-128-WRAP"})j") << "IV" << int(Contains)
                             << "integrity check value" << 8 << "8 bytes" << false << false;
    // The padded variant fills up the last 8-byte unit itself, so it must not inherit the length
    // rule of plain WRAP. This works only if the two modes are kept apart.
    QTest::newRow("WRAP-PAD plaintext")
        << encrypt << options(R"j({"cipher": "AES-128-WRAP-PAD"})j") << "Plaintext" << int(Exact)
        << "The data to protect. It can have any length." << 0 << "" << false << false;
    // The port takes the counter and the nonce together, 4 + 12 = 16 bytes. The next row, for the
    // Poly1305 variant, expects 12, because that construction manages the counter itself.
    QTest::newRow("ChaCha20 IV") << "ChaCha20 Encrypt" << options(R"j({"cipher": "ChaCha20"})j") << "IV"
                                 << int(Contains) << "4-byte block counter" << 16 << "16 bytes" << false
                                 << true;
    QTest::newRow("ChaCha20-Poly1305 IV")
        << "ChaCha20 Encrypt" << options(R"j({"cipher": "ChaCha20-Poly1305"})j") << "IV" << int(Contains)
        << "exactly 12 bytes" << 12 << "12 bytes" << false << true; // RFC 8439 §2.8
    // CCM accepts nonces of 7 to 13 bytes, so the default of 12 appears only in the note. As the
    // length is a choice, the count stays 0.
    QTest::newRow("CCM IV") << encrypt << options(R"j({"cipher": "AES-128-CCM"})j") << "IV" << int(Contains)
                            << "7\u201313" << 0 << "7\u201313 bytes (12 default)" << false << true;
    QTest::newRow("OCB IV") << encrypt << options(R"j({"cipher": "AES-128-OCB"})j") << "IV" << int(Contains)
                            << "1\u201315" << 0 << "12 bytes typical" << false << true;
    QTest::newRow("CTR IV") << encrypt << options(R"j({"cipher": "AES-128-CTR"})j") << "IV" << int(Contains)
                            << "Initial counter block" << 16 << "16 bytes" << false << true;
    // OFB needs an IV that is not repeated under the same key, but it can be predictable, unlike
    // in CBC. Giving both modes the same text would state a wrong rule for one of them.
    QTest::newRow("OFB IV") << encrypt << options(R"j({"cipher": "AES-128-OFB"})j") << "IV" << int(Contains)
                            << "need not be unpredictable" << 16 << "16 bytes" << false << true;
    // The name is in lower case, as an option value can be. The CBC advice must still be found,
    // and the text names the mode in upper case.
    QTest::newRow("lower-case cbc IV")
        << encrypt << options(R"j({"cipher": "aes-128-cbc"})j") << "IV" << int(Contains)
        << "For CBC it must be unpredictable" << 16 << "16 bytes" << false << true;
    QTest::newRow("RC4 IV") << legacy << options(R"j({"cipher": "RC4"})j") << "IV" << int(Exact)
                            << "Not used: RC4 does not take an IV." << 0 << "" << true << false;
    // A 32-byte Blowfish key is valid: the usual length is no requirement.
    QTest::newRow("BF key") << legacy << options(R"j({"cipher": "BF-CBC"})j") << "Key" << int(Contains)
                            << "BF-CBC usually takes 16 bytes (128 bits); other lengths are accepted." << 0
                            << "usually 16 bytes; other lengths are accepted" << false << false;
    QTest::newRow("BF key decrypt")
        << "Legacy Cipher Decrypt" << options(R"j({"cipher": "BF-CBC"})j") << "Key" << int(Exact)
        << "The same secret key that was used to encrypt. BF-CBC usually takes 16 bytes; "
           "other lengths are accepted."
        << 0 << "usually 16 bytes; other lengths are accepted" << false << false;
    QTest::newRow("RC4 key") << legacy << options(R"j({"cipher": "RC4"})j") << "Key" << int(Contains)
                             << "other lengths are accepted" << 0
                             << "usually 16 bytes; other lengths are accepted" << false << false;
    QTest::newRow("CAST5 key") << legacy << options(R"j({"cipher": "CAST5-CBC"})j") << "Key" << int(Contains)
                               << "usually takes 16 bytes" << 0
                               << "usually 16 bytes; other lengths are accepted" << false << false;
    QTest::newRow("DES-EDE3 key") << "DES & 3DES Encrypt" << options(R"j({"cipher": "DES-EDE3-CBC"})j")
                                  << "Key" << int(Contains) << "needs exactly 24 bytes" << 24 << "24 bytes"
                                  << false << false;
    // FIPS 46-3, NIST SP 800-67 Rev. 2 §3.1: every byte's last bit is parity.
    QTest::newRow("DES key bits") << "DES & 3DES Encrypt" << options(R"j({"cipher": "DES-CBC"})j") << "Key"
                                  << int(Contains)
                                  << "needs exactly 8 bytes (64 bits: 56 key bits and 8 parity "
                                     "bits). Create it"
                                  << 8 << "8 bytes" << false << false;
    // One bit in each key byte is parity, so 24 bytes give 192 - 24 = 168 key bits. In the same
    // way 8 bytes give 64 - 8 = 56 and 16 bytes give 128 - 16 = 112.
    QTest::newRow("3DES key bits")
        << "DES & 3DES Decrypt" << options(R"j({"cipher": "DES-EDE3-CBC"})j") << "Key" << int(Exact)
        << "The same secret key that was used to encrypt. DES-EDE3-CBC needs exactly 24 "
           "bytes (192 bits: 168 key bits and 24 parity bits)."
        << 24 << "24 bytes" << false << false;
    QTest::newRow("2-key 3DES key bits")
        << "DES & 3DES Encrypt" << options(R"j({"cipher": "DES-EDE-CBC"})j") << "Key" << int(Contains)
        << "(128 bits: 112 key bits and 16 parity bits)" << 16 << "16 bytes" << false << false;
    // A decryption takes only the tag length it expects (NIST SP 800-38D §5.2.1.2, RFC 8439 §2.8).
    QTest::newRow("GCM tag expected")
        << decrypt << options(R"j({"cipher": "AES-128-GCM", "taglen": 12})j") << "Tag" << int(Contains)
        << "takes a tag of exactly 12 bytes (AEAD tag bytes, the length the sender chose) and refuses any "
           "other"
        << 12 << "12 bytes" << false << true;
    // A tag length of 16 gives an exact count, and the required flag is set as for GCM. The check
    // is therefore not tied to the AES elements.
    QTest::newRow("ChaCha20-Poly1305 tag expected")
        << "ChaCha20 Decrypt" << options(R"j({"cipher": "ChaCha20-Poly1305", "taglen": 16})j") << "Tag"
        << int(Contains) << "takes a tag of exactly 16 bytes" << 16 << "16 bytes" << false << true;
    QTest::newRow("unknown cipher key")
        << encrypt << options(R"j({"cipher": "NOPE"})j") << "Key" << int(Contains)
        << "NOPE needs exactly 0 bytes (0 bits)" << 0 << "" << false << false;
    // An unknown cipher reports an IV length of 0 and so gets the same sentence as ECB and RC4,
    // which really have none. The name is shown as it was given.
    QTest::newRow("unknown cipher IV") << encrypt << options(R"j({"cipher": "NOPE"})j") << "IV" << int(Exact)
                                       << "Not used: NOPE does not take an IV." << 0 << "" << true << false;
    QTest::newRow("unknown cipher tag") << decrypt << options(R"j({"cipher": "NOPE"})j") << "Tag"
                                        << int(Contains) << "Not used:" << 0 << "" << true << false;
    // The cipher name itself looks like markers for QString::arg(). With chained arg() calls, a
    // later value would replace the "%2" that came in with the name; the name has to reach the
    // text unchanged.
    QTest::newRow("cipher placeholder name")
        << encrypt << options(R"j({"cipher": "%2%3"})j") << "Key" << int(Contains)
        << "%2%3 needs exactly 0 bytes (0 bits)" << 0 << "" << false << false;
    // An unknown port on a cipher element gives an empty document with both flags false. It must
    // not count as unused, which is kept for ports the element really has.
    QTest::newRow("unknown port") << encrypt << gcm << "Nonsense" << int(Exact) << "" << 0 << "" << false
                                  << false;
}

void TestPortDoc::cipherInputs()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, options);
    QFETCH(QString, port);
    QFETCH(int, match);
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, sizeText);
    QFETCH(bool, unused);
    QFETCH(bool, required);
    // The subgroup after the slash matches no real one, so these rows pass only if the part
    // "Symmetric Ciphers" is enough to choose the cipher rules.
    const PortDoc doc = inputPortDoc(name, QStringLiteral("Symmetric Ciphers/Whatever"), options, port);
    QVERIFY2(matches(doc.text, Match(match), text), qPrintable(doc.text));
    QCOMPARE(doc.bytes, bytes);
    QCOMPARE(doc.sizeText, sizeText);
    QCOMPARE(doc.unused, unused);
    QCOMPARE(doc.required, required);
    // Ties the flag to the wording: a port marked as unused must also say so at the start,
    // whatever the rest of the text explains.
    if (unused)
        QVERIFY(doc.text.startsWith(QStringLiteral("Not used:")));
}

// The text column holds the description without the format sentence, and the format column holds
// the short label. An empty label means that no format sentence follows, and outputs() then
// compares the whole text.
void TestPortDoc::outputs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("text"); // the text before the format sentence, exact
    QTest::addColumn<QString>("format");
    const QString privateKey = QStringLiteral("The private key. Keep it secret.");
    const QString publicKey = QStringLiteral("The public key. Share it with others.");
    // Shared by ML-KEM and RSA encapsulation. RSA Encrypt and RSA Encapsulate have the same
    // category and the same port name, so the element name has to decide between this text and the
    // next one.
    const QString encapsulated
        = QStringLiteral("The encapsulated key: send it to the private key holder, who recovers "
                         "the same shared secret.");
    const QString encrypted
        = QStringLiteral("The encrypted data; only the holder of the matching private key can "
                         "decrypt it.");
    QTest::newRow("cipher ciphertext")
        << "AES Encrypt"
        << "Symmetric Ciphers/AES" << QJsonObject() << "Ciphertext"
        << "The encrypted data. Store or send it together with the IV/nonce (and tag "
           "for AEAD)."
        << "";
    QTest::newRow("AEAD tag")
        << "AES Encrypt"
        << "Symmetric Ciphers/AES" << options(R"j({"cipher": "AES-128-GCM"})j") << "Tag"
        << "Authentication tag: send it with the ciphertext; the receiver needs it to check that "
           "nothing was modified."
        << "";
    // The tag output exists for every mode of the element, so its text depends on the cipher
    // option: in CBC the port stays empty and the text says so.
    QTest::newRow("CBC tag") << "AES Encrypt"
                             << "Symmetric Ciphers/AES" << options(R"j({"cipher": "AES-128-CBC"})j") << "Tag"
                             << "Empty: only AEAD modes produce a tag."
                             << "";
    // Public-key encryption gives the encrypted message, not an encapsulated key.
    QTest::newRow("RSA Encrypt ciphertext") << "RSA Encrypt"
                                            << "RSA" << QJsonObject() << "Ciphertext" << encrypted << "";
    QTest::newRow("SM2 Encrypt ciphertext") << "SM2 Encrypt"
                                            << "ECC/SM2" << QJsonObject() << "Ciphertext" << encrypted << "";
    QTest::newRow("ML-KEM encapsulation")
        << "ML-KEM Encapsulate"
        << "Post-Quantum/ML-KEM (Kyber)" << QJsonObject() << "Ciphertext" << encapsulated << "";
    QTest::newRow("RSA encapsulation") << "RSA Encapsulate"
                                       << "RSA" << QJsonObject() << "Ciphertext" << encapsulated << "";
    QTest::newRow("decrypt plaintext") << "RSA Decrypt"
                                       << "RSA" << QJsonObject() << "Plaintext"
                                       << "The recovered original data."
                                       << "";
    QTest::newRow("digest") << "SHA2-256"
                            << "Hash/SHA-1 & SHA-2" << QJsonObject() << "Digest"
                            << "The fixed-size fingerprint of the input."
                            << "";
    QTest::newRow("mac")
        << "HMAC"
        << "MAC" << QJsonObject() << "MAC"
        << "The authentication code. Send it with the data; the receiver recomputes and compares it "
           "in constant time."
        << "";
    // The port is called "Key" but carries bare bytes and no key structure, so the format is "raw
    // bytes" and neither PKCS#8 nor SPKI.
    QTest::newRow("kdf key") << "PBKDF2"
                             << "KDF" << QJsonObject() << "Key"
                             << "The derived key, ready to use as a cipher or MAC key."
                             << "raw bytes";
    QTest::newRow("RSA key pair private")
        << "RSA Key Pair"
        << "RSA" << QJsonObject() << "Private key" << privateKey << "PKCS#8 DER";
    QTest::newRow("RSA key pair public") << "RSA Key Pair"
                                         << "RSA" << QJsonObject() << "Public key" << publicKey << "SPKI DER";
    QTest::newRow("ML-DSA key pair private")
        << "ML-DSA Key Pair"
        << "Post-Quantum/ML-DSA (Dilithium)" << QJsonObject() << "Private key" << privateKey << "PKCS#8 DER";
    QTest::newRow("raw to key private")
        << "Raw to Key"
        << "Key Tools" << QJsonObject() << "Private key" << privateKey << "PKCS#8 DER";
    QTest::newRow("raw to key public")
        << "Raw to Key"
        << "Key Tools" << QJsonObject() << "Public key" << publicKey << "SPKI DER";
    // The same text as for the key pairs, but no format: that this port is called "Private key"
    // does not settle how the key is encoded. The "pkcs12 import key" row is another such case.
    QTest::newRow("private key source") << "Private Key"
                                        << "Sources" << QJsonObject() << "Private key" << privateKey << "";
    QTest::newRow("public key tool") << "Public Key"
                                     << "Key Tools" << QJsonObject() << "Public key" << publicKey
                                     << "SPKI DER";
    // A private or a public key can arrive here, so the text speaks only of "the key", and the
    // label names the PEM form and not one of the two DER structures.
    QTest::newRow("key to pem")
        << "Key to PEM"
        << "Key Tools" << QJsonObject() << "PEM"
        << "The key as PEM text, the format of .pem / .key files and most tools (openssl, "
           "ssh-keygen)."
        << "PEM";
    QTest::newRow("key to raw")
        << "Key to Raw"
        << "Key Tools" << QJsonObject() << "Raw bytes"
        << "The bare key bytes, without algorithm identifier or structure: to use them again "
           "the key type (and curve) must be known. Raw to Key turns them back into a standard "
           "key."
        << "raw bytes";
    QTest::newRow("pkcs12 import key") << "PKCS #12 Import"
                                       << "Key Tools" << QJsonObject() << "Private key" << privateKey << "";
    QTest::newRow("pkcs12 import certificate")
        << "PKCS #12 Import"
        << "Key Tools" << QJsonObject() << "Certificate"
        << "The certificate stored in the bundle (X.509 DER); empty when the "
           "bundle holds none."
        << "";
    // The warning belongs to the text itself: the result of a key agreement is not uniformly
    // random, so it goes through HKDF before it becomes a key.
    QTest::newRow("shared secret")
        << "X25519/X448 Key Agreement"
        << "ECC/X25519 & X448" << QJsonObject() << "Shared secret"
        << "The shared secret. Do not use it directly as a key \u2014 derive keys from it "
           "with HKDF."
        << "raw bytes";
    QTest::newRow("random") << "Random Bytes"
                            << "Sources" << QJsonObject() << "Random"
                            << "Fresh cryptographically secure random bytes."
                            << "raw bytes";
    QTest::newRow("text source") << "Text Source"
                                 << "Sources" << QJsonObject() << "UTF-8 bytes"
                                 << "The text encoded as UTF-8 bytes."
                                 << "";
    QTest::newRow("hex source") << "HexSource"
                                << "Sources" << QJsonObject() << "Bytes"
                                << "The bytes written in hexadecimal."
                                << "";
    QTest::newRow("comparison")
        << "Equals"
        << "Logic" << QJsonObject() << "Result (01/00)"
        << "01 if the condition holds, 00 otherwise. Connect it to If Else to choose between "
           "two values."
        << "";
    // "Result" is also the port name of XOR, with another text. Comparisons use "Result (01/00)"
    // instead, as their output is a truth value, while If Else passes one of its inputs on.
    QTest::newRow("if else") << "If Else"
                             << "Logic" << QJsonObject() << "Result"
                             << "Then if the condition is true, otherwise Else."
                             << "";
    QTest::newRow("verify") << "RSA Verify"
                            << "RSA" << QJsonObject() << "Valid (01/00)"
                            << "01 if the signature is valid for this message and key, 00 otherwise."
                            << "";
    QTest::newRow("signature") << "RSA Sign"
                               << "RSA" << QJsonObject() << "Signature"
                               << "The signature. Send it together with the message."
                               << "";
    QTest::newRow("xor") << "XOR"
                         << "Encoding" << QJsonObject() << "Result"
                         << "A \u2295 B. XORing the result with B again gives back A."
                         << "";
    QTest::newRow("unknown") << "Mystery"
                             << "Elsewhere" << QJsonObject() << "Thing"
                             << ""
                             << "";
}

void TestPortDoc::outputs()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QJsonObject, options);
    QFETCH(QString, port);
    QFETCH(QString, text);
    QFETCH(QString, format);
    // The label is available by itself and also through the full documentation. Both are checked
    // against the same column, so they cannot drift apart.
    QCOMPARE(outputKeyFormat(name, category, port), format);
    const PortDoc doc = outputPortDoc(name, category, options, port);
    // For outputs the size note carries the format label, and the count stays 0 even for raw
    // bytes, as no length is promised.
    QCOMPARE(doc.sizeText, format);
    QCOMPARE(doc.bytes, 0);
    if (format.isEmpty()) {
        QCOMPARE(doc.text, text);
    } else {
        QVERIFY2(doc.text.startsWith(text), qPrintable(doc.text));
        // Cutting off the expected text leaves the format sentence. It must begin directly with "
        // Format: ", so any extra word between the two parts fails, and the description is in
        // effect compared exactly.
        const QString sentence = doc.text.mid(text.size());
        QVERIFY2(sentence.startsWith(QStringLiteral(" Format: ")), qPrintable(sentence));
        // Maps each label to a phrase of the long sentence that explains it. A new label needs an
        // entry here: value() returns an empty string for a missing key, and contains() accepts
        // that for any sentence.
        const QHash<QString, QString> named {
            {QStringLiteral("raw bytes"), QStringLiteral("Format: raw bytes")},
            {QStringLiteral("PKCS#8 DER"), QStringLiteral("PKCS #8 PrivateKeyInfo")},
            {QStringLiteral("SPKI DER"), QStringLiteral("SubjectPublicKeyInfo in DER")},
            {QStringLiteral("PEM"), QStringLiteral("Format: PEM (RFC 7468)")}};
        QVERIFY2(sentence.contains(named.value(format)), qPrintable(sentence));
    }
}

// outputPortText() gives the bare description that outputPortDoc() extends. For this very port the
// full version has " Format: " after the text and "PKCS#8 DER" as its note, so neither may show up
// here.
void TestPortDoc::outputTextHasNoSizeOrFlags()
{
    const PortDoc doc = outputPortText(QStringLiteral("RSA Key Pair"), QStringLiteral("RSA"), QJsonObject(),
                                       QStringLiteral("Private key"));
    // Exact equality matters: a startsWith() check would also pass with the format sentence
    // attached.
    QCOMPARE(doc.text, QStringLiteral("The private key. Keep it secret."));
    QCOMPARE(doc.bytes, 0);
    QVERIFY(doc.sizeText.isEmpty());
    QVERIFY(!doc.unused && !doc.required);
}

TEMBRIX_TEST(TestPortDoc)
#include "tst_portdoc.moc"
