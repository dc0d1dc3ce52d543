// Every option that changes what an element does reaches its rating: tag, MAC and XOF lengths,
// derived-key lengths, the bounds the elements enforce, and the size of a connected key. Equal
// strength rates alike.
#include "RatingChecks.h"
#include "elements/model/OpenSslHelpers.h"
#include "info/ElementDoc.h"
#include "info/PublicKeyDoc.h"
#include "support/TestRegistry.h"

#include <QJsonDocument>
#include <QTest>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

using namespace ratingchecks;

// Category half of the name and category pair that picks an element; the rows and the elementDoc()
// calls below share these strings, so a renamed category is changed in one place.
const QString aes = QStringLiteral("Symmetric Ciphers/AES");
const QString chacha = QStringLiteral("Symmetric Ciphers/ChaCha20");
const QString mac = QStringLiteral("MAC");
const QString kdf = QStringLiteral("KDF");
const QString shake = QStringLiteral("Hash/SHA-3 & Keccak");
const QString rsa = QStringLiteral("RSA");

// Encodes the public half of the key as a DER SubjectPublicKeyInfo, the form in which
// connectedKey() hands a key to keyStrength(). A failed encoding gives an empty array.
QByteArray publicKeyDer(EVP_PKEY *key)
{
    // Starting from null makes i2d_PUBKEY allocate the buffer and leave the pointer at its start.
    // Given an existing buffer, it would move the pointer past the written bytes, and the copy and
    // the free below would both go wrong.
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    // i2d_PUBKEY returns a negative number on failure, and QByteArray takes a negative size as a
    // request to measure a null-terminated string, so the length is clamped to 0. The constructor
    // copies the bytes, which is why the buffer can be freed right after.
    QByteArray bytes(reinterpret_cast<const char *>(der), std::max(length, 0));
    OPENSSL_free(der);
    return bytes;
}

} // namespace

// Three data-driven tests: Qt Test runs each slot once per row of the _data slot with the same
// name. optionRules pins absolute ratings, equalStrength compares two elements without naming a
// rating, and connectedKey rates an element again once a real key's size is known.
class TestRatingRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void optionRules_data();
    void optionRules();
    void equalStrength_data();
    void equalStrength();
    void connectedKey_data();
    void connectedKey();
};

// Qt Test calls this once before the first _data slot, so the providers are loaded before an
// element is rated or a key generated.
void TestRatingRules::initTestCase()
{
    loadProviders();
}

// A row streams element name, category, options, expected rating and note text, in the order of
// the columns from addRatingColumns(). Many rows come in pairs on the two sides of a limit, so
// moving the limit by one step fails one of them.
void TestRatingRules::optionRules_data()
{
    addRatingColumns();

    // NIST SP 800-38D §5.2.1.2 and Appendix C.
    QTest::newRow("GCM tag 4") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-GCM","taglen":4})")
                               << UseWithCare << "SP 800-38D Appendix C";
    // 8 bytes is 64 bits, still under the 96 bits that the 12-byte row reaches, so the two rows
    // enclose the step from UseWithCare to Recommended.
    QTest::newRow("GCM tag 8") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-GCM","taglen":8})")
                               << UseWithCare << "8-byte GCM tag";
    QTest::newRow("GCM tag 12") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-GCM","taglen":12})")
                                << Recommended << "";
    // None means that the element refuses the setting and so has no rating; it is not a grade
    // below Insecure. The length 5 lies inside the range 4 to 16, so this row fails if the list of
    // lengths is replaced by a range check.
    QTest::newRow("GCM tag 5") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-GCM","taglen":5})")
                               << None << "takes a tag of 4, 8, 12, 13, 14, 15, 16 bytes, not 5";
    // A decryption takes only the tag length it expects, so it is as strong as that length.
    QTest::newRow("GCM decrypt") << "AES Decrypt" << aes << options(R"({"cipher":"AES-128-GCM","taglen":4})")
                                 << UseWithCare << "SP 800-38D Appendix C";
    // The counterpart of the 4-byte row: decrypting must not lower the rating by itself, so a
    // 12-byte tag reads as it does when encrypting.
    QTest::newRow("GCM decrypt 12") << "AES Decrypt" << aes
                                    << options(R"({"cipher":"AES-128-GCM","taglen":12})") << Recommended
                                    << "";
    // RFC 3610 §2: even lengths 4 to 16; 96 bits the least for general use, as for GCM.
    QTest::newRow("CCM tag 7") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-CCM","taglen":7})")
                               << None << "not 7";
    // 8 bytes is 64 bits, so one blind guess at the tag succeeds once in 2^64, the figure expected
    // in the note.
    QTest::newRow("CCM tag 8") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-CCM","taglen":8})")
                               << UseWithCare << "1 in 2^64";
    QTest::newRow("CCM tag 12") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-CCM","taglen":12})")
                                << Recommended << "";
    // Unlike CCM, OCB takes an odd length, so this row is rated and not refused. 11 bytes is 88
    // bits, one byte short of the 96 that Recommended needs.
    QTest::newRow("OCB tag 11") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-OCB","taglen":11})")
                                << UseWithCare << "11-byte tag";
    // RFC 5297 and RFC 8452: a 16-byte tag only.
    QTest::newRow("SIV tag 12") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-SIV","taglen":12})")
                                << None << "not 12";
    // Shows that the refusal of 12 bytes comes from the length and not from the mode.
    QTest::newRow("SIV tag 16") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-SIV","taglen":16})")
                                << Recommended << "";
    // RFC 8439 §2.8: a 16-byte Poly1305 tag.
    QTest::newRow("ChaCha20-Poly1305 tag 4")
        << "ChaCha20 Encrypt" << chacha << options(R"({"cipher":"ChaCha20-Poly1305","taglen":4})")
        << UseWithCare << "RFC 8439 defines a 16-byte tag";
    // The 4-byte row above is rated with care where SIV refuses a short tag: here a shorter tag is
    // accepted but departs from the standard, and the full 16 bytes restores Recommended.
    QTest::newRow("ChaCha20-Poly1305 tag 16")
        << "ChaCha20 Encrypt" << chacha << options(R"({"cipher":"ChaCha20-Poly1305","taglen":16})")
        << Recommended << "";

    // NIST SP 800-185 §8.4.2, SP 800-107 Rev. 1 §5.3.3: no MAC under 32 bits, under 64 with care.
    QTest::newRow("KMAC-128 size 1") << "KMAC-128" << mac << options(R"({"size":1})") << Insecure
                                     << "1 in 2^8";
    // 4 bytes is exactly 32 bits, the floor itself, so the MAC is no longer Insecure. The 1-byte
    // row above gives 8 bits and a guess of 1 in 2^8.
    QTest::newRow("KMAC-256 size 4") << "KMAC-256" << mac << options(R"({"size":4})") << UseWithCare
                                     << "4-byte MAC";
    // The row of every authentication tag: 96 bits and more (NIST SP 800-38D §5.2.1.2).
    QTest::newRow("KMAC-128 size 8") << "KMAC-128" << mac << options(R"({"size":8})") << UseWithCare
                                     << "8-byte MAC";
    // 12 × 8 = 96 bits, the first size here at which a MAC is Recommended; 8 bytes is 64 bits and
    // stays at UseWithCare.
    QTest::newRow("KMAC-128 size 12") << "KMAC-128" << mac << options(R"({"size":12})") << Recommended << "";
    // Size 0 selects the default length. Treated as a real length of zero bytes, it would fall
    // under the 32-bit floor and read Insecure.
    QTest::newRow("KMAC-128 default") << "KMAC-128" << mac << options(R"({"size":0})") << Recommended << "";
    QTest::newRow("BLAKE2BMAC size 1") << "BLAKE2BMAC" << mac << options(R"({"size":1})") << Insecure << "";
    // 7 bytes is 56 bits: above the 32-bit floor, below 96, hence the middle rating.
    QTest::newRow("BLAKE2BMAC size 7")
        << "BLAKE2BMAC" << mac << options(R"({"size":7})") << UseWithCare << "";
    // The largest size BLAKE2b can output; one byte more, in the next row, is refused and so left
    // unrated.
    QTest::newRow("BLAKE2BMAC size 64")
        << "BLAKE2BMAC" << mac << options(R"({"size":64})") << Recommended << "";
    QTest::newRow("BLAKE2BMAC size 65")
        << "BLAKE2BMAC" << mac << options(R"({"size":65})") << None << "at most 64 bytes";
    // BLAKE2s outputs at most half as much as BLAKE2b, so the two need separate upper bounds; 33
    // would pass under the bound of 64.
    QTest::newRow("BLAKE2SMAC size 33")
        << "BLAKE2SMAC" << mac << options(R"({"size":33})") << None << "at most 32 bytes";
    // 12 lies between the two sizes SipHash offers, so a check of the smallest and largest alone
    // would let it through.
    QTest::newRow("SIPHASH size 12") << "SIPHASH" << mac << options(R"({"size":12})") << None << "8 or 16";
    QTest::newRow("SIPHASH size 8") << "SIPHASH" << mac << options(R"({"size":8})") << UseWithCare
                                    << "hash tables";

    // FIPS 202 Appendix A.1: collision resistance min(d/2, c/2).
    QTest::newRow("SHAKE-128 1 byte")
        << "SHAKE-128" << shake << options(R"({"length":1})") << Insecure << "only 4 bits";
    // Held to the security-strength row like a digest: under 112 bits Insecure, as SHA2-224 (112)
    // and a 28-byte output read alike.
    QTest::newRow("SHAKE-256 16 bytes")
        << "SHAKE-256" << shake << options(R"({"length":16})") << Insecure << "only 64 bits";
    // 27 bytes is 216 bits, and a collision takes about half that, 108 bits, so it misses 112 by
    // one output byte: 28 bytes gives 224 / 2 = 112.
    QTest::newRow("SHAKE-256 27 bytes")
        << "SHAKE-256" << shake << options(R"({"length":27})") << Insecure << "only 108 bits";
    QTest::newRow("SHAKE-256 28 bytes")
        << "SHAKE-256" << shake << options(R"({"length":28})") << Recommended << "";
    // 248 / 2 = 124 bits. Lengths between 28 and 32 bytes must pass too, not just those equal to a
    // common digest size.
    QTest::newRow("SHAKE-256 31 bytes")
        << "SHAKE-256" << shake << options(R"({"length":31})") << Recommended << "";
    // Output and capacity both give 128 bits here, 256 / 2 each, so this is the shortest output
    // that reaches the full strength of SHAKE-128.
    QTest::newRow("SHAKE-128 32 bytes")
        << "SHAKE-128" << shake << options(R"({"length":32})") << Recommended << "";
    // Rated as a hash output in spite of its name: 64 / 2 = 32 bits, so Insecure. The KMAC-128
    // element with the same 8 bytes is rated as a MAC, by guessing the full 64 bits, and gets
    // UseWithCare.
    QTest::newRow("KECCAK-KMAC-128 8 bytes")
        << "KECCAK-KMAC-128" << shake << options(R"({"length":8})") << Insecure << "only 32 bits";

    // NIST SP 800-132 §5.3: a derived key of at least 112 bits; under it Insecure, as a MAC key.
    QTest::newRow("HKDF 13 bytes") << "HKDF" << kdf << options(R"({"digest":"SHA2-256","length":13})")
                                   << Insecure << "only 104 bits";
    // 14 × 8 = 112 bits, exactly the minimum; the 13-byte row gives 104. A derived key counts with
    // its full length, not with half of it as a hash output does.
    QTest::newRow("HKDF 14 bytes") << "HKDF" << kdf << options(R"({"digest":"SHA2-256","length":14})")
                                   << Recommended << "";
    // Extraction alone yields one full hash output, 32 bytes for SHA2-256, whatever length is set.
    // Rating the unused length of 1 would wrongly give Insecure.
    QTest::newRow("HKDF extract ignores the length")
        << "HKDF" << kdf << options(R"({"digest":"SHA2-256","length":1,"mode":"EXTRACT_ONLY"})")
        << Recommended << "";
    // RFC 5869 §2.3: at most 255 hash lengths.
    QTest::newRow("HKDF-SHA2-224 7140")
        << "HKDF" << kdf << options(R"({"digest":"SHA2-224","length":7140})") << Recommended << "";
    QTest::newRow("HKDF-SHA2-224 7141") << "HKDF" << kdf << options(R"({"digest":"SHA2-224","length":7141})")
                                        << None << "255 \u00d7 28 = 7140 bytes";
    // The iteration count meets the figure for SHA-256, so only the key length, 13 × 8 = 104 bits,
    // can pull the rating down.
    QTest::newRow("PBKDF2 13 bytes") << "PBKDF2" << kdf
                                     << options(R"({"digest":"SHA2-256","iter":600000,"length":13})")
                                     << Insecure << "13-byte key";
    QTest::newRow("PBKDF2 above the work limit")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-256","iter":4000001,"length":32})") << None
        << "above this program's limit";
    // PBKDF2 runs all iterations for each hash-sized block. 64 bytes is two SHA2-256 blocks, so
    // the work is 2 × 2 000 000 = 4 000 000, one less than the single block at 4 000 001 in the
    // row above. Counting iterations without blocks would not put this row at the limit.
    QTest::newRow("PBKDF2 at the work limit")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-256","iter":2000000,"length":64})") << Recommended
        << "";
    // log2n is the exponent, so the work is 2^20 × 8 × 1 = 8 388 608. None here means refused as
    // too costly, not weak.
    QTest::newRow("scrypt above the work limit")
        << "scrypt" << kdf << options(R"({"log2n":20,"r":8,"p":1,"length":32})") << None
        << "N \u00d7 r \u00d7 p";
    // The work is 2^17 × 8 × 1 = 1 048 576, an eighth of the refused row, which leaves the short
    // key as the reason for the rating.
    QTest::newRow("scrypt 13 bytes") << "scrypt" << kdf << options(R"({"log2n":17,"r":8,"p":1,"length":13})")
                                     << Insecure << "13-byte";
    // RFC 9106 §3.1: 8 KiB per lane.
    QTest::newRow("Argon2 31 KiB for 4 lanes")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":31,"lanes":4,"iter":2})") << None
        << "32 KiB for 4 lanes";
    // Memory is in KiB, so this asks for 1 GiB filled in three passes. The setting is strong, yet
    // it has no rating because the element will not run it.
    QTest::newRow("Argon2 above the work limit")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":1048576,"lanes":1,"iter":3})") << None
        << "above this program's limit";
    // 19456 KiB is 19 MiB. The cost settings are accepted, so the 32-bit output alone decides the
    // rating.
    QTest::newRow("Argon2 4 bytes")
        << "Argon2" << kdf
        << options(R"({"variant":"ARGON2ID","memory":19456,"lanes":1,"iter":2,"length":4})") << Insecure
        << "4-byte key";

    // OWASP Password Storage Cheat Sheet: by the compression function.
    QTest::newRow("PBKDF2 SHA2-384 209999")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-384","iter":209999})") << UseWithCare
        << "210 000 iterations with SHA-512, and so with SHA2-384,";
    // SHA2-384 and SHA2-512 share a compression function, so the same figure applies, and meeting
    // it exactly is enough.
    QTest::newRow("PBKDF2 SHA2-384 210000")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-384","iter":210000})") << Recommended << "";
    // SHA2-224 is built on the SHA-256 compression function and takes its figure of 600 000; this
    // count is one short.
    QTest::newRow("PBKDF2 SHA2-224 599999")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-224","iter":599999})") << UseWithCare
        << "600 000 iterations with SHA-256";
    // Enough iterations for SHA-256 but under the 1 300 000 asked here, so the figure has to
    // depend on the digest.
    QTest::newRow("PBKDF2 RIPEMD-160 600000")
        << "PBKDF2" << kdf << options(R"({"digest":"RIPEMD-160","iter":600000})") << UseWithCare
        << "1 300 000 iterations with SHA-1, and so with RIPEMD-160,";
    // The MD5 row that follows uses this same count and still gets UseWithCare, which ties its
    // rating to the hash and not to the iterations.
    QTest::newRow("PBKDF2 RIPEMD-160 1300000")
        << "PBKDF2" << kdf << options(R"({"digest":"RIPEMD-160","iter":1300000})") << Recommended << "";
    // NIST SP 800-132 §5.3: approved hashes only; MD5 is not broken inside HMAC (RFC 6151 §2.3).
    QTest::newRow("PBKDF2 MD5 not broken")
        << "PBKDF2" << kdf << options(R"({"digest":"MD5","iter":1300000})") << UseWithCare
        << "not an approved hash for PBKDF2 (NIST SP 800-132); HMAC-MD5 is not broken";
    // NIST SP 800-56B Rev. 2 §7.2.2: OAEP with an approved hash.
    QTest::newRow("RSA OAEP MD5") << "RSA Encrypt" << rsa << options(R"({"digest":"MD5","padding":"OAEP"})")
                                  << UseWithCare << "OAEP with MD5 is not approved";
    // Uses the decrypting element, so the two OAEP rows together cover both directions.
    QTest::newRow("RSA OAEP MD4") << "RSA Decrypt" << rsa << options(R"({"digest":"MD4","padding":"OAEP"})")
                                  << UseWithCare << "OAEP with MD4 is not approved";
}

void TestRatingRules::optionRules()
{
    // The helper takes no arguments because it works on the current data row. It returns an empty
    // string when the rating is as expected, otherwise the text that becomes the failure message.
    const QString problem = rowRatingProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// A row holds two elements, each as name, category and options, that must rate alike. No rating is
// named, so a change that shifts both sides together passes here and is left to optionRules.
void TestRatingRules::equalStrength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<QString>("otherCategory");
    QTest::addColumn<QJsonObject>("otherOptions");
    const QString dh = QStringLiteral("Diffie-Hellman");
    // Shared partner of the DH groups. The larger groups are compared with it as well: ratings are
    // equal from 112 bits up even where the bit strengths differ.
    const QJsonObject rsa2048 = options(R"({"type":"RSA 2048"})");
    // NIST SP 800-57 Part 1 Rev. 5, Table 2: FFC L = 2048 and RSA k = 2048 give 112 bits.
    for (const char *group : {"ffdhe2048", "ffdhe3072", "ffdhe4096", "modp_2048", "modp_3072"})
        QTest::newRow(group) << "DH Key Pair" << dh
                             << QJsonObject {{QStringLiteral("type"), QString::fromLatin1(group)}}
                             << "RSA Key Pair" << rsa << rsa2048;
    // The empty object leaves DH Key Agreement at its default options. No key is connected on
    // either side, so the elements are compared without a key size.
    QTest::newRow("DH agreement and RSA encryption")
        << "DH Key Agreement" << dh << QJsonObject() << "RSA Encrypt" << rsa
        << options(R"({"padding":"OAEP"})");
    // NIST SP 800-38E: XTS, like the other modes without authentication.
    for (const char *mode : {"AES-128-CTR", "AES-128-CBC", "AES-128-CFB", "AES-128-OFB"})
        QTest::newRow(mode) << "AES Encrypt" << aes << options(R"({"cipher":"AES-256-XTS"})") << "AES Encrypt"
                            << aes << QJsonObject {{QStringLiteral("cipher"), QString::fromLatin1(mode)}};
    // NIST SP 800-38D: GMAC is GCM without plaintext, with the same IV rule.
    QTest::newRow("GMAC and GCM") << "GMAC" << mac << options(R"({"cipher":"AES-128-GCM"})") << "AES Encrypt"
                                  << aes << options(R"({"cipher":"AES-128-GCM","taglen":16})");
    // Repeats the comparison with another block cipher, so the rule cannot be tied to AES names.
    QTest::newRow("GMAC and GCM, ARIA")
        << "GMAC" << mac << options(R"({"cipher":"ARIA-128-GCM"})") << "ARIA Encrypt"
        << QStringLiteral("Symmetric Ciphers/ARIA") << options(R"({"cipher":"ARIA-128-GCM","taglen":16})");
    // One HMAC rule for the 160-bit hashes (RFC 2104, RFC 6151 §2.3).
    QTest::newRow("HMAC RIPEMD-160 and SHA-1") << "HMAC" << mac << options(R"({"digest":"RIPEMD-160"})")
                                               << "HMAC" << mac << options(R"({"digest":"SHA1"})");
    QTest::newRow("HKDF RIPEMD-160 and SHA-1") << "HKDF" << kdf << options(R"({"digest":"RIPEMD-160"})")
                                               << "HKDF" << kdf << options(R"({"digest":"SHA1"})");
    // The same compression function, the same iteration figure (OWASP).
    QTest::newRow("PBKDF2 SHA2-384 and SHA2-512 at 210000")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-384","iter":210000})") << "PBKDF2" << kdf
        << options(R"({"digest":"SHA2-512","iter":210000})");
    // SHA2-512/256 outputs 32 bytes like SHA2-256, but runs the SHA-512 compression function.
    // Choosing the figure by output size would ask for 600 000; by function it is 210 000, and
    // both sides are one short.
    QTest::newRow("PBKDF2 SHA2-512/256 and SHA2-512 at 209999")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-512/256","iter":209999})") << "PBKDF2" << kdf
        << options(R"({"digest":"SHA2-512","iter":209999})");
    // Both counts are below the 1 300 000 that the SHA-1 figure asks for, so the pair must agree
    // under the limit too.
    QTest::newRow("PBKDF2 RIPEMD-160 and SHA-1 at 600000")
        << "PBKDF2" << kdf << options(R"({"digest":"RIPEMD-160","iter":600000})") << "PBKDF2" << kdf
        << options(R"({"digest":"SHA1","iter":600000})");
    // With the iteration figure met, what remains is the hash itself, so PBKDF2 over HMAC-MD5 must
    // read like plain HMAC-MD5.
    QTest::newRow("PBKDF2 MD5 and HMAC-MD5")
        << "PBKDF2" << kdf << options(R"({"digest":"MD5","iter":1300000})") << "HMAC" << mac
        << options(R"({"digest":"MD5"})");
    // Short outputs: a 4-byte MAC of any kind, a 28-byte XOF output and SHA2-224.
    QTest::newRow("KMAC and BLAKE2 4 bytes")
        << "KMAC-128" << mac << options(R"({"size":4})") << "BLAKE2SMAC" << mac << options(R"({"size":4})");
    QTest::newRow("GCM and CCM 12-byte tags")
        << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-GCM","taglen":12})") << "AES Encrypt" << aes
        << options(R"({"cipher":"AES-128-CCM","taglen":12})");
}

void TestRatingRules::equalStrength()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    // This local hides the options() helper for the rest of the function, so JSON text can't be
    // turned into options here.
    QFETCH(QJsonObject, options);
    QFETCH(QString, otherName);
    QFETCH(QString, otherCategory);
    QFETCH(QJsonObject, otherOptions);
    const ElementDoc doc = elementDoc(name, category, options);
    const ElementDoc other = elementDoc(otherName, otherCategory, otherOptions);
    // Two refused settings would both be None and compare equal, so the row would pass without a
    // rating having been compared. One check is enough, since the next one demands equality.
    QVERIFY(doc.rating != SecurityRating::None);
    QVERIFY2(doc.rating == other.rating,
             qPrintable(doc.ratingNote + QStringLiteral(" | ") + other.ratingNote));
}

void TestRatingRules::connectedKey_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<int>("bits"); // RSA modulus; 0 for a named group
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("rating"); // of RSA Sign (or DH Key Agreement) with that key connected
    // The one row under 112 bits: a 1024-bit modulus counts as about 80 bits, which must pull RSA
    // Sign down to Insecure.
    QTest::newRow("RSA 1024") << "RSA" << 1024 << "" << Insecure;
    QTest::newRow("RSA 2048") << "RSA" << 2048 << "" << Recommended;
    QTest::newRow("P-256") << "EC" << 0 << "P-256" << Recommended;
    QTest::newRow("ffdhe2048") << "DH" << 0 << "ffdhe2048" << Recommended;
}

// Generates a key, measures it from its public DER as keyStrength() expects, then applies that
// strength to the record of an element that was rated without a key.
void TestRatingRules::connectedKey()
{
    QFETCH(QString, algorithm);
    QFETCH(int, bits);
    QFETCH(QString, group);
    QFETCH(int, rating);
    EVP_PKEY *raw = nullptr;
    // EVP_PKEY_Q_keygen is variadic and reads the RSA size as a size_t. Passing the int as it is
    // would be undefined behaviour, hence the cast.
    if (algorithm == QLatin1String("RSA"))
        raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(bits));
    else if (algorithm == QLatin1String("EC"))
        raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", group.toLatin1().constData());
    else {
        // The parameter below stores a pointer to this text and not a copy, so the array must
        // outlive the key generation. It is not const because the constructor function takes a
        // plain char pointer.
        QByteArray name = group.toLatin1();
        // The quick keygen call takes a size for RSA and a curve for EC but has no argument for a
        // DH group, so the group is set through a context.
        const PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
        const OSSL_PARAM parameters[]
            = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, name.data(), 0), OSSL_PARAM_END};
        // The order is fixed: the context must be initialised for key generation before it accepts
        // the group, and the group must be set before generating. A failed step stops the chain
        // with raw still null.
        QVERIFY(context && EVP_PKEY_keygen_init(context.get()) == 1
                && EVP_PKEY_CTX_set_params(context.get(), parameters) == 1
                && EVP_PKEY_generate(context.get(), &raw) == 1);
    }
    // Takes ownership at once, so the key is freed on every return, including those of a failing
    // check below.
    const PkeyPtr key(raw);
    QVERIFY(key);
    const KeyStrength strength = keyStrength(publicKeyDer(key.get()));
    QCOMPARE(strength.type, algorithm);
    QVERIFY(strength.bits > 0);
    // SHA2-256 keeps the digest from lowering the rating, so the result after rateKeyStrength()
    // depends on the key.
    ElementDoc doc = elementDoc(algorithm == QLatin1String("DH")       ? QStringLiteral("DH Key Agreement")
                                    : algorithm == QLatin1String("EC") ? QStringLiteral("ECDSA Sign")
                                                                       : QStringLiteral("RSA Sign"),
                                algorithm == QLatin1String("DH")       ? QStringLiteral("Diffie-Hellman")
                                    : algorithm == QLatin1String("EC") ? QStringLiteral("ECC/ECDSA & ECDH")
                                                                       : rsa,
                                options(R"({"digest":"SHA2-256"})"));
    rateKeyStrength(doc, strength);
    QCOMPARE(int(doc.rating), rating);
    // The expected text is fixed to 1024-bit RSA, so another Insecure row in the data would need
    // its own text here.
    if (rating == Insecure)
        QVERIFY2(doc.ratingNote.contains(QStringLiteral("1024-bit RSA (\u2248 80-bit security)")),
                 qPrintable(doc.ratingNote));

    // A record the element's failure left unrated stays unrated; bytes that are no key rate nothing.
    ElementDoc refused;
    // strength still describes a real key at this point, so only the record's own None can keep it
    // unrated.
    rateKeyStrength(refused, strength);
    QCOMPARE(refused.rating, SecurityRating::None);
    QCOMPARE(keyStrength(QByteArray("not a key")).securityBits, 0);
}

TEMBRIX_TEST(TestRatingRules)

#include "tst_ratingrules.moc"
