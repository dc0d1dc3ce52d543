// The claims the documentation makes, checked against their sources: ratings that follow the
// configuration (digests, ciphers, cost parameters), facts that must and must not be stated,
// and port texts that agree with what the elements do.
#include "RatingChecks.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeModel.h"
#include "info/ElementDoc.h"
#include "info/PortDoc.h"
#include "support/TestRegistry.h"

#include <QJsonDocument>
#include <QTest>

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <memory>

namespace {

using namespace ratingchecks;

QString everything(const ElementDoc &doc)
{
    return QStringList {doc.summary, doc.details.join(QLatin1Char('\n')), doc.ratingNote,
                        doc.standards.join(QStringLiteral(" \u00b7 "))}
        .join(QLatin1Char('\n'));
}

// Category paths as elementDoc and inputPortDoc take them; a slash separates the levels, so they
// must be kept character for character.
const QString rsa = QStringLiteral("RSA");
const QString ecdsa = QStringLiteral("ECC/ECDSA & ECDH");
const QString sm2 = QStringLiteral("ECC/SM2");
const QString eddsa = QStringLiteral("ECC/EdDSA (Ed25519, Ed448)");
const QString mac = QStringLiteral("MAC");
const QString kdf = QStringLiteral("KDF");

} // namespace

// Qt Test runs the private slots in order and calls the matching _data function before each
// table-driven one. The tables ask for documentation by name, category and options without
// creating an element; pkcs12ExportWorkAsStated alone runs one and compares its output with its
// page. A failed row ends that row and the next one still runs.
class TestDocFacts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ratings_data();
    void ratings();
    void elementTexts_data();
    void elementTexts();
    void correctedTexts_data();
    void correctedTexts();
    void portTexts_data();
    void portTexts();
    void outputTexts_data();
    void outputTexts();
    void pkcs12ExportWorkAsStated();
};

// Runs once before the tables, which name algorithms such as MD4, Blowfish and SEED that OpenSSL
// keeps in its legacy provider.
void TestDocFacts::initTestCase()
{
    loadProviders();
}

// Each row streams name, category, options, rating and fragment in the order of addRatingColumns.
// The fragment is looked up in the rating note, or in the details when the rating is None, and an
// empty one leaves the wording unchecked.
void TestDocFacts::ratings_data()
{
    addRatingColumns();

    // Signatures rate their digest too. NIST SP 800-131A Rev. 2 §9: SHA-1 is disallowed for
    // signing, legacy use only for verifying; RFC 6150/6151: MD4 and MD5 collide.
    QTest::newRow("RSA sign MD5") << "RSA Sign" << rsa
                                  << options(R"({"digest":"MD5","padding":"PKCS#1 v1.5"})") << Insecure
                                  << "MD5 collisions are practical";
    // The same digest under the other padding: PSS must not lift the rating, because a collision
    // of the digest carries over to the signature whatever the padding.
    QTest::newRow("RSA-PSS sign MD5") << "RSA Sign" << rsa << options(R"({"digest":"MD5","padding":"PSS"})")
                                      << Insecure << "MD5 collisions";
    // No padding is given here or in the following rows, so they also cover the documentation of a
    // configuration that leaves it out.
    QTest::newRow("RSA sign MD4") << "RSA Sign" << rsa << options(R"({"digest":"MD4"})") << Insecure
                                  << "MD4 collisions";
    // Two digests side by side are not rated as the sum of their lengths: 128 + 160 = 288 bits
    // would suggest 144 bits against collisions, but the row expects Insecure.
    QTest::newRow("RSA sign MD5-SHA1") << "RSA Sign" << rsa << options(R"({"digest":"MD5-SHA1"})") << Insecure
                                       << "barely stronger than SHA-1 against collisions";
    QTest::newRow("RSA sign SHA1") << "RSA Sign" << rsa << options(R"({"digest":"SHA1"})") << Insecure
                                   << "disallows SHA-1 for new signatures";
    // The rating depends on the direction: SHA-1 is Insecure in the signing row above and Use with
    // care here, where old signatures are checked.
    QTest::newRow("RSA verify SHA1") << "RSA Verify" << rsa << options(R"({"digest":"SHA1"})") << UseWithCare
                                     << "only to verify old signatures";
    // Verifying softens SHA-1 but not MD5, so this row must stay apart from the one above.
    QTest::newRow("RSA verify MD5") << "RSA Verify" << rsa << options(R"({"digest":"MD5"})") << Insecure
                                    << "MD5 collisions";
    // The rating is the same as for RSA, but the fragment picks another part of the explanation,
    // so the two rows together cover more of the note.
    QTest::newRow("ECDSA sign SHA1") << "ECDSA Sign" << ecdsa << options(R"({"digest":"SHA1"})") << Insecure
                                     << "SHAttered";
    // Looks for the known misuse of MD5 collisions in the note, while the RSA rows look for the
    // collisions themselves.
    QTest::newRow("ECDSA sign MD5") << "ECDSA Sign" << ecdsa << options(R"({"digest":"MD5"})") << Insecure
                                    << "Flame";
    // A signature is as strong as its digest's collision resistance, held to the table as a key:
    // 112 bits as a P-224 key (Recommended), under it as RSA-1024 (Insecure) (NIST SP 800-57
    // Part 1 Rev. 5 Tables 2 and 3, SP 800-131A Rev. 2).
    QTest::newRow("ECDSA sign SHA2-224")
        << "ECDSA Sign" << ecdsa << options(R"({"digest":"SHA2-224"})") << Recommended << "";
    // 224 / 2 = 112 bits sits exactly on the limit and is still Recommended, so the limit is
    // inclusive; SHA-3 must not differ from SHA-2 here.
    QTest::newRow("ECDSA sign SHA3-224")
        << "ECDSA Sign" << ecdsa << options(R"({"digest":"SHA3-224"})") << Recommended << "";
    // 192 / 2 = 96 bits falls under the 112-bit limit. The strength follows the output length, not
    // the SHA-256 computation behind it.
    QTest::newRow("ECDSA sign SHA2-256/192")
        << "ECDSA Sign" << ecdsa << options(R"({"digest":"SHA2-256/192"})") << Insecure << "about 96 bits";
    // The same 96 bits as above, but verifying reads Use with care, in line with the SHA-1 pair.
    QTest::newRow("ECDSA verify SHA2-256/192")
        << "ECDSA Verify" << ecdsa << options(R"({"digest":"SHA2-256/192"})") << UseWithCare << "legacy use";
    // 160 / 2 = 80 bits, again below 112, although nothing here depends on a known collision.
    QTest::newRow("ECDSA sign RIPEMD-160")
        << "ECDSA Sign" << ecdsa << options(R"({"digest":"RIPEMD-160"})") << Insecure << "about 80 bits";
    // The number after the slash is the output length, so this digest counts as 224 / 2 = 112 bits
    // and not as 512 / 2 = 256.
    QTest::newRow("RSA sign SHA2-512/224")
        << "RSA Sign" << rsa << options(R"({"digest":"SHA2-512/224"})") << Recommended << "";
    // A sound digest leaves the remark about quantum computers as the note, so a good rating still
    // comes with a reason.
    QTest::newRow("ECDSA sign SHA2-256") << "ECDSA Sign" << ecdsa << options(R"({"digest":"SHA2-256"})")
                                         << Recommended << "Secure; not quantum-safe.";
    // Under PSS the note speaks of the padding; the digest gives no cause for concern at 256 / 2 =
    // 128 bits.
    QTest::newRow("RSA-PSS sign SHA3-256")
        << "RSA Sign" << rsa << options(R"({"digest":"SHA3-256","padding":"PSS"})") << Recommended
        << "proper padding";
    // Digests the signature refuses: the element fails, so there is no rating.
    QTest::newRow("ECDSA sign SHAKE-256") << "ECDSA Sign" << ecdsa << options(R"({"digest":"SHAKE-256"})")
                                          << None << "extendable-output function";
    // The refusal applies to verifying as well as signing, and to the Keccak functions as well as
    // SHAKE.
    QTest::newRow("ECDSA verify KECCAK-KMAC-128")
        << "ECDSA Verify" << ecdsa << options(R"({"digest":"KECCAK-KMAC-128"})") << None
        << "extendable-output function";
    // PKCS #1 v1.5 signatures wrap the digest in a DigestInfo that names its algorithm, and the
    // reason given must say so. BLAKE2b is strong enough at 512 bits, so None here is not a
    // judgement of the hash.
    QTest::newRow("RSA sign BLAKE2B-512")
        << "RSA Sign" << rsa << options(R"({"digest":"BLAKE2B-512"})") << None << "DigestInfo";
    // The ECDSA row with this digest expects Insecure, while RSA expects no rating at all: a
    // configuration that cannot sign is not rated, however weak its digest.
    QTest::newRow("RSA sign SHA2-256/192")
        << "RSA Sign" << rsa << options(R"({"digest":"SHA2-256/192"})") << None << "DigestInfo";
    // The one SM2 signing row with a rating, against which the two refusals below are to be read.
    QTest::newRow("SM2 sign SM3") << "SM2 Sign" << sm2 << options(R"({"digest":"SM3"})") << Recommended
                                  << "No practical attacks";
    // SHA-256 is strong, yet there is no rating, because the scheme and not the strength rules it
    // out.
    QTest::newRow("SM2 sign SHA2-256")
        << "SM2 Sign" << sm2 << options(R"({"digest":"SHA2-256"})") << None << "defined with SM3";
    // MD5 would be Insecure elsewhere. Here the refusal takes precedence over the weakness, so the
    // result is None.
    QTest::newRow("SM2 sign MD5") << "SM2 Sign" << sm2 << options(R"({"digest":"MD5"})") << None
                                  << "defined with SM3";
    // Empty options, as the scheme has no digest to select.
    QTest::newRow("EdDSA sign") << "EdDSA Sign" << eddsa << QJsonObject() << Recommended
                                << "Modern signature";
    // RFC 8017 §7.1: OAEP needs a fixed-length hash.
    QTest::newRow("RSA OAEP SHAKE-128")
        << "RSA Encrypt" << rsa << options(R"({"digest":"SHAKE-128","padding":"OAEP"})") << None
        << "OAEP needs a hash with a fixed output length";
    // The counterpart of the SHAKE row above: the padding is the same and only the hash differs,
    // so the missing rating there must come from the hash.
    QTest::newRow("RSA OAEP SHA2-256")
        << "RSA Encrypt" << rsa << options(R"({"digest":"SHA2-256","padding":"OAEP"})") << Recommended
        << "proper padding";

    // CMAC is rated as its cipher's family (NIST SP 800-38B), and only over a CBC cipher.
    QTest::newRow("CMAC AES") << "CMAC" << mac << options(R"({"cipher":"AES-128-CBC"})") << Recommended
                              << "128-bit block cipher";
    // A different family with a 256-bit key; it has the same 128-bit block as AES and gets the
    // same rating.
    QTest::newRow("CMAC Camellia") << "CMAC" << mac << options(R"({"cipher":"CAMELLIA-256-CBC"})")
                                   << Recommended << "";
    // DES has a 64-bit block too, but the note must name the short key, which is the worse
    // problem.
    QTest::newRow("CMAC DES") << "CMAC" << mac << options(R"({"cipher":"DES-CBC"})") << Insecure
                              << "56-bit key";
    // Three keys give 168 key bits, so the fault lies in the block. With 64 bits, collisions are
    // expected around 2^32 blocks, which is 32 GiB under one key.
    QTest::newRow("CMAC 3DES") << "CMAC" << mac << options(R"({"cipher":"DES-EDE3-CBC"})") << Insecure
                               << "64-bit block";
    // Shares the 64-bit block with Triple DES and therefore its rating, whatever key length is
    // used.
    QTest::newRow("CMAC Blowfish") << "CMAC" << mac << options(R"({"cipher":"BF-CBC"})") << Insecure
                                   << "64-bit block";
    // SEED has a 128-bit block and key, so neither size counts against it. The row expects the
    // middle rating for its age alone.
    QTest::newRow("CMAC SEED") << "CMAC" << mac << options(R"({"cipher":"SEED-CBC"})") << UseWithCare
                               << "obsolete";
    // AES itself is fine in the row further up; it is the mode that takes the rating away.
    QTest::newRow("CMAC AES-128-GCM") << "CMAC" << mac << options(R"({"cipher":"AES-128-GCM"})") << None
                                      << "CMAC needs a block cipher in CBC mode";
    // ECB is a block mode as well, so the rule must test for CBC and not merely exclude stream and
    // authenticated modes.
    QTest::newRow("CMAC AES-128-ECB")
        << "CMAC" << mac << options(R"({"cipher":"AES-128-ECB"})") << None << "CBC mode";
    // A stream cipher has no block to chain, and the reason is the same CBC sentence.
    QTest::newRow("CMAC RC4") << "CMAC" << mac << options(R"({"cipher":"RC4"})") << None << "CBC mode";
    // The name is the string "NULL", the cipher that leaves data unchanged, and not a JSON null or
    // a missing option.
    QTest::newRow("CMAC NULL") << "CMAC" << mac << options(R"({"cipher":"NULL"})") << None << "CBC mode";
    // The note must carry the condition on the nonce, since one repetition under a key ruins the
    // authentication.
    QTest::newRow("GMAC AES-128-GCM")
        << "GMAC" << mac << options(R"({"cipher":"AES-128-GCM"})") << Recommended << "never repeats";
    // The reverse of CMAC: GCM is taken and CBC refused, so the two elements cannot share one mode
    // check.
    QTest::newRow("GMAC AES-128-CBC")
        << "GMAC" << mac << options(R"({"cipher":"AES-128-CBC"})") << None << "GCM mode";

    // HMAC (RFC 2104 §2) needs a fixed output length; MD5-SHA1 is no better than MD5.
    QTest::newRow("HMAC SHAKE-128") << "HMAC" << mac << options(R"({"digest":"SHAKE-128"})") << None
                                    << "extendable-output function";
    // KECCAK-KMAC counts as an extendable-output function beside SHAKE, although its name suggests
    // a MAC or a fixed digest.
    QTest::newRow("HMAC KECCAK-KMAC-256") << "HMAC" << mac << options(R"({"digest":"KECCAK-KMAC-256"})")
                                          << None << "extendable-output function";
    // The same digest is Insecure in the RSA signing row. Under HMAC the lack of collision
    // resistance weighs less, so the rating is one level milder.
    QTest::newRow("HMAC MD5-SHA1") << "HMAC" << mac << options(R"({"digest":"MD5-SHA1"})") << UseWithCare
                                   << "HMAC with MD5-SHA1";
    // The plain MD5 row must get the same rating as the MD5-SHA1 row above.
    QTest::newRow("HMAC MD5") << "HMAC" << mac << options(R"({"digest":"MD5"})") << UseWithCare
                              << "HMAC with MD5";
    // A SHA-3 digest has a fixed length and so passes where the extendable functions of the same
    // family are refused.
    QTest::newRow("HMAC SHA3-256") << "HMAC" << mac << options(R"({"digest":"SHA3-256"})") << Recommended
                                   << "modern hash";
    // HKDF is built on HMAC, so it inherits the refusal of functions without a fixed output
    // length.
    QTest::newRow("HKDF SHAKE-128") << "HKDF" << kdf << options(R"({"digest":"SHAKE-128"})") << None
                                    << "extendable-output function";
    // Follows the HMAC rows: a weak hash costs one level and does not make the derivation
    // Insecure.
    QTest::newRow("HKDF MD5") << "HKDF" << kdf << options(R"({"digest":"MD5"})") << UseWithCare
                              << "weak hash";
    // Even the recommended case must say that the input key needs high entropy, because HKDF adds
    // no work against guessing.
    QTest::newRow("HKDF SHA2-256") << "HKDF" << kdf << options(R"({"digest":"SHA2-256"})") << Recommended
                                   << "high-entropy";

    // OWASP Password Storage Cheat Sheet: PBKDF2-HMAC-SHA1 1 300 000, -SHA256 600 000,
    // -SHA512 210 000; NIST SP 800-132 §5.3 takes approved hashes only.
    // Inside HMAC the collisions of MD4 and MD5 do not matter (RFC 6151 §2.3): not approved, not broken.
    QTest::newRow("PBKDF2 MD5 600000") << "PBKDF2" << kdf << options(R"({"digest":"MD5","iter":600000})")
                                       << UseWithCare << "not an approved hash";
    // 5 000 000 iterations exceed the highest limit in this table, 1 300 000, so the hash alone
    // can be the cause of the lower rating.
    QTest::newRow("PBKDF2 MD4") << "PBKDF2" << kdf << options(R"({"digest":"MD4","iter":5000000})")
                                << UseWithCare << "not an approved hash";
    // Well above every limit again, so that the iteration count cannot hide the reason being
    // tested.
    QTest::newRow("PBKDF2 MD5-SHA1") << "PBKDF2" << kdf << options(R"({"digest":"MD5-SHA1","iter":5000000})")
                                     << UseWithCare << "not an approved hash";
    // Exactly at the limit for SHA-512, which must count as enough.
    QTest::newRow("PBKDF2 SHA2-512 210000")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-512","iter":210000})") << Recommended << "";
    // One iteration less than the row above drops the rating, and the note must name the missing
    // amount. The pair fixes the comparison as "at least".
    QTest::newRow("PBKDF2 SHA2-512 209999")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-512","iter":209999})") << UseWithCare
        << "210 000 iterations with SHA-512";
    // SHA-1 may still be Recommended here, unlike in signatures, as long as the higher count makes
    // up for its speed.
    QTest::newRow("PBKDF2 SHA1 1300000")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA1","iter":1300000})") << Recommended << "";
    // 1 299 999 would pass for SHA-256 and SHA-512, so this row proves that the limit belongs to
    // the hash.
    QTest::newRow("PBKDF2 SHA1 1299999") << "PBKDF2" << kdf << options(R"({"digest":"SHA1","iter":1299999})")
                                         << UseWithCare << "1 300 000 iterations with SHA-1";
    // The lower edge for SHA-256, at which the rating must already be the good one.
    QTest::newRow("PBKDF2 SHA2-256 600000")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA2-256","iter":600000})") << Recommended << "";
    // SHA3-256 has no limit of its own in these rows: the note compares it with the SHA-256
    // figure, which 599 999 misses by one.
    QTest::newRow("PBKDF2 SHA3-256 599999")
        << "PBKDF2" << kdf << options(R"({"digest":"SHA3-256","iter":599999})") << UseWithCare
        << "600 000 iterations with SHA-256";
    // 900 000 iterations are above the 600 000 limit, so a missing rating cannot be put down to
    // the count.
    QTest::newRow("PBKDF2 SHAKE-256") << "PBKDF2" << kdf << options(R"({"digest":"SHAKE-256","iter":900000})")
                                      << None << "extendable-output function";
    // OWASP: scrypt N = 2^17, r = 8, p = 1, or 2^16/2, 2^15/3, 2^14/5, 2^13/10.
    QTest::newRow("scrypt N=2 r=1") << "scrypt" << kdf << options(R"({"log2n":1,"r":1,"p":1})") << UseWithCare
                                    << "N = 2^17";
    // This setting uses 128 * N * r = 128 * 131072 * 8 bytes, which is 128 MiB.
    QTest::newRow("scrypt 2^17 r=8 p=1")
        << "scrypt" << kdf << options(R"({"log2n":17,"r":8,"p":1})") << Recommended << "";
    // Half the memory at p = 1 is too little; the next row shows that p = 2 makes up for it.
    QTest::newRow("scrypt 2^16 r=8 p=1")
        << "scrypt" << kdf << options(R"({"log2n":16,"r":8,"p":1})") << UseWithCare << "";
    // The same N and r as above with the parallelism doubled, which reaches the listed pair
    // 2^16/2.
    QTest::newRow("scrypt 2^16 r=8 p=2")
        << "scrypt" << kdf << options(R"({"log2n":16,"r":8,"p":2})") << Recommended << "";
    // The smallest N that is listed, carried by ten lanes of parallelism.
    QTest::newRow("scrypt 2^13 r=8 p=10")
        << "scrypt" << kdf << options(R"({"log2n":13,"r":8,"p":10})") << Recommended << "";
    // p = 9 is one short of the 10 needed at 2^13, so no listed pair is met.
    QTest::newRow("scrypt 2^13 r=8 p=9")
        << "scrypt" << kdf << options(R"({"log2n":13,"r":8,"p":9})") << UseWithCare << "";
    // A larger r may replace a larger N: 2^16 * 16 equals 2^17 * 8 = 1048576, the same memory as
    // the first setting. A check that looked at N alone would wrongly demand p = 2.
    QTest::newRow("scrypt 2^16 r=16 p=1")
        << "scrypt" << kdf << options(R"({"log2n":16,"r":16,"p":1})") << Recommended << "";
    // OWASP: Argon2id 46 MiB/1, 19 MiB/2, 12 MiB/3, 9 MiB/4, 7 MiB/5 passes.
    QTest::newRow("Argon2id 8 KiB 1 pass")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":8,"iter":1})") << UseWithCare
        << "19 456 KiB with 2 passes";
    // The memory option is in KiB: 19 * 1024 = 19456.
    QTest::newRow("Argon2id 19 MiB 2 passes")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":19456,"iter":2})") << Recommended
        << "";
    // One KiB short of the row with 2 passes, the setting falls to the 12 MiB row, which asks for
    // 3 passes and gets 2.
    QTest::newRow("Argon2id just below 19 MiB")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":19455,"iter":2})") << UseWithCare
        << "";
    // 46 * 1024 = 47104 KiB, the only listed setting that gets by with a single pass.
    QTest::newRow("Argon2id 46 MiB 1 pass")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":47104,"iter":1})") << Recommended
        << "";
    // 7 * 1024 = 7168 KiB with the most passes, the other end of the list.
    QTest::newRow("Argon2id 7 MiB 5 passes")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":7168,"iter":5})") << Recommended
        << "";
    // Four passes need 9 * 1024 = 9216 KiB, and 7168 is below that; time and memory must be met by
    // the same row of the list.
    QTest::newRow("Argon2id 7 MiB 4 passes")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":7168,"iter":4})") << UseWithCare
        << "";
    // 64 MiB with 3 passes would satisfy the limits for Argon2id, so the variant alone must hold
    // the rating down.
    QTest::newRow("Argon2i plenty") << "Argon2" << kdf
                                    << options(R"({"variant":"ARGON2I","memory":65536,"iter":3})")
                                    << UseWithCare << "Prefer Argon2id";

    // Equal strength, equal rating: CTS is CBC, SHA3-224 and KECCAK-224 are SHA2-224.
    QTest::newRow("AES-128-CBC-CTS") << "AES Encrypt" << "Symmetric Ciphers/AES"
                                     << options(R"({"cipher":"AES-128-CBC-CTS"})") << UseWithCare
                                     << "No integrity protection";
    // The same mode with another cipher and a 256-bit key, to show that the mode and not AES leads
    // to the rating.
    QTest::newRow("CAMELLIA-256-CBC-CTS")
        << "Camellia Encrypt" << "Symmetric Ciphers/Camellia"
        << options(R"({"cipher":"CAMELLIA-256-CBC-CTS"})") << UseWithCare << "No integrity protection";
    // A hash element is chosen by its name, so the options are empty. 224 / 2 gives the 112 bits
    // in the note.
    QTest::newRow("SHA3-224") << "SHA3-224" << "Hash/SHA-3 & Keccak" << QJsonObject() << Recommended
                              << "about 112 bits";
    // Differs from SHA3-224 in the padding of the input and not in the output length, so the
    // strength figure is the same.
    QTest::newRow("KECCAK-224") << "KECCAK-224" << "Hash/SHA-3 & Keccak" << QJsonObject() << Recommended
                                << "about 112 bits";
    // Not marked down for strength: the note must explain that it is a part of a larger
    // construction and not meant to be used by itself.
    QTest::newRow("KECCAK-KMAC-256") << "KECCAK-KMAC-256" << "Hash/SHA-3 & Keccak" << QJsonObject()
                                     << UseWithCare << "building block of KMAC";
    // Joux's multicollisions: both halves at once cost little more than SHA-1's collisions, far
    // from the seconds an MD5 collision takes.
    QTest::newRow("MD5-SHA1") << "MD5-SHA1" << "Hash/Legacy" << QJsonObject() << Insecure
                              << "Barely stronger than SHA-1";
}

// rowRatingProblem fetches the row and builds the documentation itself, so nothing is fetched
// here. It returns text instead of failing, because a helper's failure would not end this
// function; the text becomes the failure message.
void TestDocFacts::ratings()
{
    const QString problem = rowRatingProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Each row lists phrases the full text must hold and phrases it must not. The second list mostly
// names what is true of a neighbouring variant, so that a text shared between variants cannot slip
// in unnoticed.
void TestDocFacts::elementTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    const QString sha2 = QStringLiteral("Hash/SHA-1 & SHA-2");
    const QString sha3 = QStringLiteral("Hash/SHA-3 & Keccak");
    const QString des = QStringLiteral("Symmetric Ciphers/DES & 3DES");
    using L = QStringList;
    // NIST SP 800-208 §5.1: SHA-256 cut to 192 bits, same initial values.
    QTest::newRow("SHA2-256/192") << "SHA2-256/192" << sha2 << QJsonObject()
                                  << L {"cut to the first 24 bytes", "prefix of the SHA2-256 digest",
                                        "NIST SP 800-208"}
                                  << L {"different initial values", "not just a prefix"};
    // FIPS 180-4 §5.3.6.
    QTest::newRow("SHA2-512/224") << "SHA2-512/224" << sha2 << QJsonObject() << L {"different initial values"}
                                  << L {"NIST SP 800-208", "is vulnerable to length extension"};
    // Only a digest that is the whole chaining value can be extended (FIPS 180-4 §6).
    QTest::newRow("SHA2-384") << "SHA2-384" << sha2 << QJsonObject()
                              << L {"SHA-512 computed with different initial values", "cut to 48 bytes",
                                    "immune to length extension"}
                              << L {"is vulnerable to length extension"};
    // The state has 256 bits and 224 are shown, so 256 - 224 = 32 hidden bits remain to be
    // guessed: hence 2^32 and not immunity.
    QTest::newRow("SHA2-224") << "SHA2-224" << sha2 << QJsonObject()
                              << L {"SHA-256 computed with different initial values", "2^32 guesses"}
                              << L {"is vulnerable to length extension"};
    // The output is the entire 512-bit state, so nothing is hidden and the text must call it
    // extendable. It must not be described as a truncated variant.
    QTest::newRow("SHA2-512") << "SHA2-512" << sha2 << QJsonObject()
                              << L {"is vulnerable to length extension"} << L {"Truncated variant"};
    // A second row for the same digest, on another claim: 256 - 192 = 64 hidden bits, so 2^64
    // guesses.
    QTest::newRow("SHA2-256/192 extension") << "SHA2-256/192" << sha2 << QJsonObject() << L {"2^64 guesses"}
                                            << L {"is vulnerable to length extension"};
    // RFC 1321 (April 1992) published MD5, designed the year before.
    QTest::newRow("MD5") << "MD5" << "Hash/Legacy" << QJsonObject() << L {"in 1991"} << L {"in 1992"};
    QTest::newRow("AES") << "AES Encrypt" << "Symmetric Ciphers/AES" << options(R"({"cipher":"AES-256-GCM"})")
                         << L {"chosen by NIST in 2000", "FIPS 197"} << L {"selected by NIST in 2001"};
    // NIST SP 800-185 §3.3, §4.3.
    QTest::newRow("KECCAK-KMAC-128") << "KECCAK-KMAC-128" << sha3 << QJsonObject()
                                     << L {"cSHAKE padding", "building block of KMAC", "NIST SP 800-185",
                                           "output of any length"}
                                     << L {"used by Ethereum", "Keccak submission", "fixed size digest"};
    // FIPS 202 §6.2: an XOF has no fixed output size.
    QTest::newRow("SHAKE-128") << "SHAKE-128" << sha3 << QJsonObject() << L {"output of any length"}
                               << L {"fixed size digest"};
    // The counterpart of the SHAKE rows: the phrase that is forbidden there is required here, and
    // the reverse.
    QTest::newRow("SHA2-256") << "SHA2-256" << sha2 << QJsonObject() << L {"fixed size digest"}
                              << L {"extendable-output"};
    // RFC 3217: the CMS Triple-DES key wrap.
    QTest::newRow("DES3-WRAP") << "DES & 3DES Encrypt" << des << options(R"({"cipher":"DES3-WRAP"})")
                               << L {"CMS Triple-DES key wrap", "RFC 3217", "random IV"}
                               << L {"AES Key Wrap", "RFC 3394", "RFC 5649", "NIST SP 800-38F"};
    // The mirror of the DES3-WRAP row. Both are called key wraps, but the RFC of one must not
    // appear in the text of the other.
    QTest::newRow("AES-128-WRAP") << "AES Encrypt" << "Symmetric Ciphers/AES"
                                  << options(R"({"cipher":"AES-128-WRAP"})")
                                  << L {"AES Key Wrap", "RFC 3394", "NIST SP 800-38F"} << L {"RFC 3217"};
    // NIST SP 800-67 Rev. 2 §3.3 (2^20 blocks), withdrawn 1 January 2024.
    QTest::newRow("DES-EDE3-CBC") << "DES & 3DES Encrypt" << des << options(R"({"cipher":"DES-EDE3-CBC"})")
                                  << L {"2^20 blocks", "1 January 2024", "NIST SP 800-67 Rev. 2"}
                                  << L {"withdrawn 2023"};
    // RFC 5869 §2.3: T(i) chains T(i-1), then info, then the counter byte.
    QTest::newRow("HKDF expand") << "HKDF" << "KDF" << options(R"({"digest":"SHA2-256"})")
                                 << L {"T(i) = HMAC(PRK, T(i\u22121) \u2016 info \u2016 i)", "T(0) empty"}
                                 << L {"info \u2016 counter"};
    // Without the extract step the input is already the pseudorandom key, so the text must say
    // that the salt plays no part. Nothing is listed as forbidden.
    QTest::newRow("HKDF expand only") << "HKDF" << "KDF" << options(R"({"mode":"EXPAND_ONLY"})")
                                      << L {"pseudorandom key", "salt input is not used"} << L {};
    // The opposite mode leaves out the info input, so the two rows catch an exchange of the
    // inputs.
    QTest::newRow("HKDF extract only")
        << "HKDF" << "KDF" << options(R"({"mode":"EXTRACT_ONLY"})") << L {"info input is not used"} << L {};
    // RFC 8032 §5.2: edwards448 has a = 1.
    QTest::newRow("EdDSA") << "EdDSA Key Pair" << eddsa << QJsonObject()
                           << L {"untwisted edwards448", "twisted edwards25519"}
                           << L {"on twisted Edwards curves"};
    // Key transport is NIST SP 800-56B; FIPS 186-5 is the signature standard.
    QTest::newRow("RSA Encrypt") << "RSA Encrypt" << rsa << options(R"({"padding":"OAEP"})")
                                 << L {"NIST SP 800-56B Rev. 2", "RFC 8017"} << L {"FIPS 186-5"};
    // Decryption must cite the same key transport document as encryption, and not the signature
    // standard.
    QTest::newRow("RSA Decrypt") << "RSA Decrypt" << rsa << options(R"({"padding":"OAEP"})")
                                 << L {"NIST SP 800-56B Rev. 2"} << L {"FIPS 186-5"};
    // For signatures the two documents change places, so a standards list kept per RSA element
    // type is what passes here.
    QTest::newRow("RSA Sign") << "RSA Sign" << rsa << options(R"({"digest":"SHA2-256"})") << L {"FIPS 186-5"}
                              << L {"SP 800-56B"};
    // ISO/IEC 14888-3 is about signatures; SM2 encryption is GB/T 32918.4.
    QTest::newRow("SM2 Encrypt") << "SM2 Encrypt" << sm2 << QJsonObject() << L {"GB/T 32918"}
                                 << L {"ISO/IEC 14888-3"};
    // Signing adds the ISO standard that the SM2 encryption row forbids, while both share the GB/T
    // number.
    QTest::newRow("SM2 Sign") << "SM2 Sign" << sm2 << options(R"({"digest":"SM3"})")
                              << L {"GB/T 32918", "ISO/IEC 14888-3"} << L {};
    // RFC 7748 defines X25519 and X448; NIST SP 800-56A's schemes use other groups.
    QTest::newRow("X25519 agreement") << "X25519/X448 Key Agreement" << "ECC/X25519 & X448" << QJsonObject()
                                      << L {"RFC 7748"} << L {"NIST SP 800-56A"};
    // The document forbidden for X25519 in the row above is required here, since ECDH runs on the
    // groups it covers.
    QTest::newRow("ECDH") << "ECDH" << ecdsa << QJsonObject() << L {"NIST SP 800-56A"} << L {};
    // Its halves and the TLS 1.0 handshake that defines it.
    QTest::newRow("MD5-SHA1") << "MD5-SHA1" << "Hash/Legacy" << QJsonObject()
                              << L {"RFC 1321", "FIPS 180-4", "RFC 2246 (TLS 1.0)"} << L {};
}

// Also serves as the body of correctedTexts, so a change here affects both tables.
void TestDocFacts::elementTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QJsonObject, options);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // Matching is by exact substring, including case, punctuation and the special characters
    // written as escapes.
    const QString text = everything(elementDoc(name, category, options));
    // The loop stops the row at the first missing phrase, and the message prints the whole text so
    // the wording can be compared.
    for (const QString &phrase : present)
        QVERIFY2(text.contains(phrase), qPrintable(phrase + QStringLiteral(" missing from: ") + text));
    for (const QString &phrase : absent)
        QVERIFY2(!text.contains(phrase), qPrintable(phrase + QStringLiteral(" found in: ") + text));
}

// Texts that once misstated their source: each must say what the source says and no longer
// what it said before.
void TestDocFacts::correctedTexts_data()
{
    // The column names and types must stay equal to those of elementTexts_data, because the same
    // body fetches them by name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    using L = QStringList;
    const QString aes = QStringLiteral("Symmetric Ciphers/AES");
    const QString des = QStringLiteral("Symmetric Ciphers/DES & 3DES");
    const QString sha2 = QStringLiteral("Hash/SHA-1 & SHA-2");
    const QString sha3 = QStringLiteral("Hash/SHA-3 & Keccak");
    const QString x25519 = QStringLiteral("ECC/X25519 & X448");
    // NIST SP 800-38A §5.3: CBC and CFB need an unpredictable IV, OFB only a unique one.
    QTest::newRow("CFB IV") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-CFB"})")
                            << L {"CFB is a legacy", "must be unpredictable"} << L {"Needs a unique IV"};
    // CFB8 is a variant with the same demand on the IV. The name OFB is forbidden, so one text
    // that treats the two modes together would fail.
    QTest::newRow("CFB8 IV") << "AES Decrypt" << aes << options(R"({"cipher":"AES-256-CFB8"})")
                             << L {"must be unpredictable"} << L {"unique IV", "OFB"};
    // Uses Camellia, so the sentence about the mode is shown not to depend on AES.
    QTest::newRow("OFB IV") << "Camellia Encrypt" << "Symmetric Ciphers/Camellia"
                            << options(R"({"cipher":"CAMELLIA-128-OFB"})")
                            << L {"OFB is a legacy", "unique for every message", "need not be unpredictable"}
                            << L {"Needs a unique IV", "CFB"};
    // NIST SP 800-38A Appendix B.2: counter blocks unique across all messages under the key.
    QTest::newRow("CTR counters") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-CTR"})")
                                  << L {"No counter block may ever repeat", "across all messages"}
                                  << L {"Never reuse an IV"};
    // NIST SP 800-38F §5.1: the inverse cipher may wrap; RFC 3394/5649 use the forward one.
    // AES-128-WRAP-INV on the RFC 3394 §4.1 key and data gives 88176EC1… (OpenSSL 3.5).
    QTest::newRow("AES-128-WRAP-INV")
        << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-WRAP-INV"})")
        << L {"inverse cipher", "88176EC1\u2026 instead of 1FA68B0A\u2026", "NIST SP 800-38F"}
        << L {"RFC 3394 \u00b7 RFC 5649"};
    // The padded form must make the same distinction. The forbidden needle is the pair of RFCs
    // side by side in the standards list; naming RFC 3394 by itself in a paragraph is still
    // allowed.
    QTest::newRow("AES-256-WRAP-PAD-INV")
        << "AES Decrypt" << aes << options(R"({"cipher":"AES-256-WRAP-PAD-INV"})") << L {"inverse cipher"}
        << L {"RFC 3394 \u00b7 RFC 5649"};
    // The forward form keeps the pair of standards and must not mention the inverse cipher, which
    // shows that the suffix of the name decides.
    QTest::newRow("AES-128-WRAP") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-WRAP"})")
                                  << L {"RFC 3394 \u00b7 RFC 5649"} << L {"inverse cipher"};
    // OpenSSL 3.5 encrypts and decrypts OAEP over KECCAK-KMAC's default 32 / 64-byte output.
    QTest::newRow("RSA OAEP KECCAK-KMAC-128")
        << "RSA Encrypt" << rsa << options(R"({"digest":"KECCAK-KMAC-128","padding":"OAEP"})")
        << L {"OpenSSL takes KECCAK-KMAC-128 as the OAEP hash", "32 bytes", "not an approved hash"}
        << L {"OpenSSL refuses", "has no rating"};
    // The default output doubles from 32 to 64 bytes with the larger function, so the figure must
    // not be a fixed string.
    QTest::newRow("RSA OAEP KECCAK-KMAC-256")
        << "RSA Decrypt" << rsa << options(R"({"digest":"KECCAK-KMAC-256","padding":"OAEP"})")
        << L {"64 bytes"} << L {"OpenSSL refuses"};
    // SHAKE is refused where KECCAK-KMAC is taken, although both are extendable-output functions;
    // the two must not be handled by one rule here.
    QTest::newRow("RSA OAEP SHAKE-256")
        << "RSA Encrypt" << rsa << options(R"({"digest":"SHAKE-256","padding":"OAEP"})")
        << L {"OpenSSL refuses"} << L {"OpenSSL takes"};
    // RFC 7748 §5, RFC 8032 §5: about 128-bit security for the 25519 curves, 224-bit for 448;
    // RFC 8446 defines all four for TLS 1.3; X448 and Ed448 are seldom deployed.
    QTest::newRow("X448 key pair") << "X25519/X448 Key Pair" << x25519 << options(R"({"type":"X448"})")
                                   << L {"X448 (about 224-bit security)", "RFC 8446"}
                                   << L {"TLS 1.3, SSH and Signal", "X25519 ("};
    // The opening parenthesis in the forbidden phrase matters: X448 may be mentioned, but its
    // strength figure must not stand in a text about an X25519 key.
    QTest::newRow("X25519 key pair") << "X25519/X448 Key Pair" << x25519 << options(R"({"type":"X25519"})")
                                     << L {"X25519 (about 128-bit security)"}
                                     << L {"default key exchange", "X448 (about"};
    // Agreement has no curve option, so the text must give the strength of both curves.
    QTest::newRow("X25519/X448 agreement")
        << "X25519/X448 Key Agreement" << x25519 << QJsonObject()
        << L {"X25519 (about 128-bit security)", "X448 (about 224-bit)"} << L {"default key exchange"};
    QTest::newRow("Ed448 key pair") << "EdDSA Key Pair" << eddsa << options(R"({"type":"Ed448"})")
                                    << L {"about 224-bit security", "RFC 8709"} << L {"Signal", "Ed25519 ("};
    // The same split for the signature keys: each type states its own strength and leaves out the
    // figure of the other.
    QTest::newRow("Ed25519 key pair") << "EdDSA Key Pair" << eddsa << options(R"({"type":"Ed25519"})")
                                      << L {"about 128-bit security"} << L {"Signal", "Ed448 (about"};
    // Signing takes whichever key it is given, so both figures are wanted, as with the agreement
    // above.
    QTest::newRow("EdDSA sign") << "EdDSA Sign" << eddsa << QJsonObject()
                                << L {"Ed25519 (about 128-bit security)", "Ed448 (about 224-bit)"}
                                << L {"Signal"};
    // NIST SP 800-131A Rev. 2 §2: three-key TDEA encryption disallowed after 2023, two-key
    // since 2016; decryption allowed for legacy use.
    QTest::newRow("3DES") << "DES & 3DES Encrypt" << des << options(R"({"cipher":"DES-EDE3-CBC"})")
                          << L {"disallows Triple DES for encryption since 1 January 2024",
                                "decrypt old data"}
                          << L {"Deprecated"};
    // Two-key Triple DES has its own cut-off, and the sentence for three keys must not appear.
    // Decrypting old data stays acceptable in both.
    QTest::newRow("two-key 3DES") << "DES & 3DES Decrypt" << des << options(R"({"cipher":"DES-EDE-CBC"})")
                                  << L {"two-key Triple DES for encryption since 2016", "decrypt old data"}
                                  << L {"Deprecated", "encryption since 1 January 2024"};
    // Rogaway, February 2021: the OCB patents abandoned, OCB in the public domain.
    QTest::newRow("OCB") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-OCB"})")
                         << L {"abandoned", "public domain", "patent-free since 2021"}
                         << L {"patents expired"};
    // Half the output length (NIST SP 800-107 §4.1), 96 bits for SHA2-256/192 alone.
    QTest::newRow("SHA2-224 note") << "SHA2-224" << sha2 << QJsonObject() << L {"about 112 bits"}
                                   << L {"112 / 96"};
    // The forbidden "112 / 96" would be a note shared by two lengths; each digest must state its
    // own number.
    QTest::newRow("SHA3-224 note") << "SHA3-224" << sha3 << QJsonObject() << L {"about 112 bits"}
                                   << L {"112 / 96"};
    // 224 / 2 = 112, taken from the number after the slash.
    QTest::newRow("SHA2-512/224 note")
        << "SHA2-512/224" << sha2 << QJsonObject() << L {"about 112 bits"} << L {"112 / 96"};
    // The digits 112 are forbidden everywhere, so a strength threshold mentioned in any paragraph
    // would fail this row as well.
    QTest::newRow("SHA2-256/192 note")
        << "SHA2-256/192" << sha2 << QJsonObject() << L {"about 96 bits"} << L {"112"};
    // Ethereum uses Keccak-256 alone.
    QTest::newRow("KECCAK-256")
        << "KECCAK-256" << sha3 << QJsonObject() << L {"used by Ethereum"}
        << L {"KECCAK-256 gives different digests than SHA3-256 for the same input: "};
    // The comparison must name the SHA-3 function of equal length, 224 with 224, and the remark on
    // Ethereum belongs to the 256-bit function.
    QTest::newRow("KECCAK-224") << "KECCAK-224" << sha3 << QJsonObject()
                                << L {"KECCAK-224 gives different digests than SHA3-224", "about 112 bits"}
                                << L {"Ethereum", "112 / 96"};
    // No note is checked here, just that the length in the comparison follows the element.
    QTest::newRow("KECCAK-384") << "KECCAK-384" << sha3 << QJsonObject()
                                << L {"KECCAK-384 gives different digests than SHA3-384"} << L {"Ethereum"};
    // The largest length, completing the family so that the remark on Ethereum is tried at each of
    // the other sizes.
    QTest::newRow("KECCAK-512") << "KECCAK-512" << sha3 << QJsonObject()
                                << L {"KECCAK-512 gives different digests than SHA3-512"} << L {"Ethereum"};
    // `openssl pkcs12 -info` on the element's output: PBES2/PBKDF2 with 2048 iterations, and an
    // HMAC-SHA-256 MAC (PKCS #12 KDF, RFC 7292 Appendix B.2) with 2048 iterations.
    QTest::newRow("PKCS #12 Export") << "PKCS #12 Export" << "Key Tools" << QJsonObject()
                                     << L {"PBKDF2-HMAC-SHA-256 key of only 2048 iterations",
                                           "PKCS #12 KDF, also with 2048 iterations", "600 000"}
                                     << L {"PBKDF2 for both"};
    // Counts agree with their nouns.
    QTest::newRow("Argon2 1 pass") << "Argon2" << kdf
                                   << options(R"({"variant":"ARGON2ID","memory":8,"iter":1})")
                                   << L {"and 1 pass."} << L {"1 passes"};
    // The full stop is part of the forbidden "3 pass.", so it does not match the correct "3
    // passes.".
    QTest::newRow("Argon2 3 passes") << "Argon2" << kdf
                                     << options(R"({"variant":"ARGON2ID","memory":8,"iter":3})")
                                     << L {"and 3 passes."} << L {"3 pass."};
    // The required phrase ends with a full stop, since "1 time" without it would also be found in
    // "1 times".
    QTest::newRow("PBKDF2 1 iteration") << "PBKDF2" << kdf << options(R"({"digest":"SHA2-256","iter":1})")
                                        << L {"HMAC-SHA2-256 1 time."} << L {"1 times"};
    // Both the number and the noun before "from" are checked, because the sentence has words
    // between them.
    QTest::newRow("Random Bytes 1") << "Random Bytes" << "Sources" << options(R"({"length":1})")
                                    << L {"Draws 1 cryptographically secure random byte from"}
                                    << L {"random bytes from"};
    // RFC 8017 §3.2, FIPS 186-5 A.1.1: d is defined modulo λ(n) = lcm(p−1, q−1), as the keys are made.
    QTest::newRow("RSA private exponent")
        << "RSA Key Pair" << "RSA" << options(R"({"type":"RSA 2048"})")
        << L {"e\u00b7d \u2261 1 mod \u03bb(n)", "lcm(p\u22121, q\u22121)"} << L {"mod \u03c6(n)"};
    // OWASP's Argon2id rows, all of them, where the rating names too little work.
    QTest::newRow("Argon2 work rows")
        << "Argon2" << kdf << options(R"({"variant":"ARGON2ID","memory":8,"iter":1})")
        << L {"47 104 KiB with 1 pass", "19 456 KiB with 2 passes", "12 288 KiB with 3 passes",
              "9 216 KiB with 4 passes", "7 168 KiB with 5 passes"}
        << L {"19 MiB"};
    // NIST SP 800-57 Part 1 Rev. 5 Table 3: 112 bits is the least accepted, not a reason for care.
    QTest::newRow("SHA2-224 least accepted")
        << "SHA2-224" << sha2 << QJsonObject() << L {"the least NIST accepts", "beyond 2030"}
        << L {"Secure, but the short output"};
    // RFC 7914 §2 bounds N by r; the element says so instead of OpenSSL's memory message.
    QTest::newRow("scrypt N bound by r")
        << "scrypt" << kdf << options(R"({"log2n":16,"r":1,"p":1})")
        << L {"N < 2^(16\u00b7r) (RFC 7914)", "at most 15, not 16"} << L {"memory limit"};
}

// Works because QFETCH reads the current row of whichever test is running, by column name. A
// failure returns from elementTexts and is recorded there; nothing that relies on success may be
// added after the call.
void TestDocFacts::correctedTexts()
{
    elementTexts();
}

// Each row covers one input port: the phrases of its text, its three sizes and its two flags. The
// values must be streamed in the order of these columns.
void TestDocFacts::portTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // A 0 means that no such size is stated. {12, 0, 0} is exactly 12 bytes, {0, 1, 32} a range
    // from 1 to 32, and {0, 0, 0} leaves the length open.
    QTest::addColumn<QList<int>>("sizes"); // bytes, minBytes, maxBytes
    // True for an input the chosen configuration ignores; the text must then also begin with "Not
    // used:".
    QTest::addColumn<bool>("unused");
    // A port with a workable default, such as the IV of a key wrap, is neither required nor
    // unused.
    QTest::addColumn<bool>("required");
    using L = QStringList;
    using S = QList<int>;
    const QString aes = QStringLiteral("Symmetric Ciphers/AES");
    // Unconnected, key wrap uses the standard initial values (RFC 3394 §2.2.3.1, RFC 5649 §3).
    // NIST SP 800-38E, IEEE 1619: the two halves of an XTS key must differ.
    QTest::newRow("XTS key halves") << "AES Encrypt" << aes << options(R"({"cipher":"AES-256-XTS"})") << "Key"
                                    << L {"the two halves must differ, or the element fails"} << L {}
                                    << S {64, 0, 0} << false << false;
    // FIPS 46-3, NIST SP 800-67 Rev. 2 §3.1: each key byte holds a parity bit.
    QTest::newRow("DES key bits") << "DES & 3DES Encrypt" << "Symmetric Ciphers/DES & 3DES"
                                  << options(R"({"cipher":"DES-CBC"})") << "Key"
                                  << L {"64 bits: 56 key bits and 8 parity bits"} << L {"(64 bits)"}
                                  << S {8, 0, 0} << false << false;
    // Three 8-byte keys make 24 bytes or 192 bits; one parity bit in each byte leaves 24 * 7 = 168
    // key bits.
    QTest::newRow("3DES key bits") << "DES & 3DES Encrypt" << "Symmetric Ciphers/DES & 3DES"
                                   << options(R"({"cipher":"DES-EDE3-CBC"})") << "Key"
                                   << L {"192 bits: 168 key bits and 24 parity bits"} << L {"(192 bits)"}
                                   << S {24, 0, 0} << false << false;
    // NIST SP 800-38D §5.2.1.2, RFC 8439 §2.8: the Tag card states the only length taken.
    QTest::newRow("GCM tag length") << "AES Decrypt" << aes
                                    << options(R"({"cipher":"AES-128-GCM","taglen":12})") << "Tag"
                                    << L {"exactly 12 bytes", "refuses any other"} << L {} << S {12, 0, 0}
                                    << false << true;
    // The default is 16 hex digits, that is 8 bytes, matching the stated size. The input is
    // optional because this value stands in when nothing is connected.
    QTest::newRow("AES-128-WRAP IV") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-WRAP"})")
                                     << "IV" << L {"A6A6A6A6A6A6A6A6", "Left unconnected"}
                                     << L {"Leave unconnected to use the standard default"} << S {8, 0, 0}
                                     << false << false;
    // The padded form takes 4 bytes, the length of A65959A6; the data length fills the other half
    // of the 8-byte block, so the text must mention it.
    QTest::newRow("AES-256-WRAP-PAD IV")
        << "AES Decrypt" << aes << options(R"({"cipher":"AES-256-WRAP-PAD"})") << "IV"
        << L {"A65959A6", "data length"} << L {} << S {4, 0, 0} << false << false;
    // Here the IV is not optional but ignored, so the size is 0 and the unused flag is set, unlike
    // for the AES wraps.
    QTest::newRow("DES3-WRAP IV") << "DES & 3DES Encrypt" << "Symmetric Ciphers/DES & 3DES"
                                  << options(R"({"cipher":"DES3-WRAP"})") << "IV" << L {"Not used"} << L {}
                                  << S {0, 0, 0} << true << false;
    // No lower bound of 16 bytes may be claimed, as that belongs to the AES wrap; the multiple of
    // 8 is stated in words and leaves the sizes at 0.
    QTest::newRow("DES3-WRAP plaintext")
        << "DES & 3DES Encrypt" << "Symmetric Ciphers/DES & 3DES" << options(R"({"cipher":"DES3-WRAP"})")
        << "Plaintext" << L {"Triple-DES key", "multiple of 8 bytes"} << L {"at least 16"} << S {0, 0, 0}
        << false << false;
    // NIST SP 800-38A §6.5: the counters go through the block cipher, whichever it is.
    QTest::newRow("SM4 CTR IV") << "SM4 Encrypt" << "Symmetric Ciphers/SM4"
                                << options(R"({"cipher":"SM4-CTR"})") << "IV"
                                << L {"E_K(IV), E_K(IV+1)", "block cipher SM4 under"}
                                << L {"AES(IV)", "SM4-CTR"} << S {16, 0, 0} << false << true;
    // RFC 8452 §4: a 96-bit nonce, nothing else.
    QTest::newRow("GCM-SIV IV") << "AES Encrypt" << aes << options(R"({"cipher":"AES-256-GCM-SIV"})") << "IV"
                                << L {"exactly 12 bytes"} << L {"recommended"} << S {12, 0, 0} << false
                                << true;
    // GB/T 32918.4: SM2 encrypts messages of any length.
    QTest::newRow("SM2 plaintext") << "SM2 Encrypt" << sm2 << QJsonObject() << "Plaintext" << L {"any length"}
                                   << L {"190 bytes", "RSA", "key size"} << S {0, 0, 0} << false << false;
    // 190 is the OAEP limit for a 2048-bit key with SHA-256: 256 - 2 * 32 - 2. The row sets no
    // options, so the text gives it as an example and the sizes state no maximum.
    QTest::newRow("RSA plaintext") << "RSA Encrypt" << rsa << QJsonObject() << "Plaintext" << L {"190 bytes"}
                                   << L {} << S {0, 0, 0} << false << false;
    // RFC 8032, FIPS 204, FIPS 205: the schemes hash the message themselves.
    QTest::newRow("EdDSA message") << "EdDSA Sign" << eddsa << QJsonObject() << "Message"
                                   << L {"no digest to choose", "SHA-512", "SHAKE256"}
                                   << L {"selected digest"} << S {0, 0, 0} << false << false;
    // The text of the EdDSA row must not depend on the curve: a post-quantum scheme says the same
    // about the missing digest choice.
    QTest::newRow("ML-DSA message") << "ML-DSA Sign" << "Post-Quantum/ML-DSA (Dilithium)" << QJsonObject()
                                    << "Message" << L {"no digest to choose"} << L {"selected digest"}
                                    << S {0, 0, 0} << false << false;
    // The third scheme that hashes for itself; its port card must not point to an option the
    // element does not offer.
    QTest::newRow("SLH-DSA message") << "SLH-DSA Sign" << "Post-Quantum/SLH-DSA (SPHINCS+)" << QJsonObject()
                                     << "Message" << L {"no digest to choose"} << L {"selected digest"}
                                     << S {0, 0, 0} << false << false;
    // The name in parentheses comes from the options, so the card changes with the selection;
    // SHA2-384 is used because it is unlikely to be a default.
    QTest::newRow("RSA message") << "RSA Sign" << rsa << options(R"({"digest":"SHA2-384"})") << "Message"
                                 << L {"selected digest (SHA2-384)"} << L {} << S {0, 0, 0} << false << false;
    // SM2 hashes Z_A, a value made from the signer's identity and public key, before the message,
    // so naming the digest is not enough.
    QTest::newRow("SM2 message") << "SM2 Sign" << sm2 << options(R"({"digest":"SM3"})") << "Message"
                                 << L {"selected digest (SM3)", "Z_A"} << L {} << S {0, 0, 0} << false
                                 << false;
    // RFC 7693 §2.1: keys up to 64 bytes (BLAKE2b) and 32 (BLAKE2s), personalization 16 and 8.
    QTest::newRow("BLAKE2s key") << "BLAKE2SMAC" << mac << QJsonObject() << "Key" << L {"1 to 32 bytes"}
                                 << L {"32 or more"} << S {0, 1, 32} << false << false;
    // BLAKE2b allows twice the key length of BLAKE2s. Advice to use "32 or more" bytes would be
    // wrong for the smaller one, whose maximum is 32.
    QTest::newRow("BLAKE2b key") << "BLAKE2BMAC" << mac << QJsonObject() << "Key" << L {"1 to 64 bytes"}
                                 << L {"32 or more"} << S {0, 1, 64} << false << false;
    // The maximum is stated without a minimum, as the input may be left out. The text must not be
    // the one written for KMAC.
    QTest::newRow("BLAKE2b customization")
        << "BLAKE2BMAC" << mac << QJsonObject() << "Customization" << L {"personalization", "16 bytes"}
        << L {"KMAC"} << S {0, 0, 16} << false << false;
    // Half the BLAKE2b length, in step with the key limits of the two variants.
    QTest::newRow("BLAKE2s customization") << "BLAKE2SMAC" << mac << QJsonObject() << "Customization"
                                           << L {"8 bytes"} << L {"KMAC"} << S {0, 0, 8} << false << false;
    // The same port name on a KMAC element: here the word KMAC is required, and no maximum
    // applies.
    QTest::newRow("KMAC customization") << "KMAC-128" << mac << QJsonObject() << "Customization" << L {"KMAC"}
                                        << L {} << S {0, 0, 0} << false << false;
    // One exact size, so the first number is set and the range stays empty.
    QTest::newRow("SipHash key") << "SIPHASH" << mac << QJsonObject() << "Key" << L {"16-byte key"}
                                 << L {"when the program starts"} << S {16, 0, 0} << false << false;
    // RFC 5869 §2.2/§2.3: extract alone reads the salt, expand alone the info; expand takes a PRK.
    QTest::newRow("HKDF expand-only salt") << "HKDF" << kdf << options(R"({"mode":"EXPAND_ONLY"})") << "Salt"
                                           << L {"Not used"} << L {} << S {0, 0, 0} << true << false;
    // The info input is live in this mode, so the card must carry its normal text and a cleared
    // unused flag.
    QTest::newRow("HKDF expand-only info")
        << "HKDF" << kdf << options(R"({"mode":"EXPAND_ONLY"})") << "Info" << L {"context label"}
        << L {"Not used"} << S {0, 0, 0} << false << false;
    // Extract-only swaps the roles: info is now the ignored input.
    QTest::newRow("HKDF extract-only info")
        << "HKDF" << kdf << options(R"({"mode":"EXTRACT_ONLY"})") << "Info" << L {"Not used"} << L {}
        << S {0, 0, 0} << true << false;
    // The salt is live again here. With the three rows above, both inputs are covered in both
    // single-step modes.
    QTest::newRow("HKDF extract-only salt")
        << "HKDF" << kdf << options(R"({"mode":"EXTRACT_ONLY"})") << "Salt" << L {"extract step"}
        << L {"Not used"} << S {0, 0, 0} << false << false;
    // The minimum is the digest length, 32 bytes for SHA2-256, as the input must be a pseudorandom
    // key the size of the hash output.
    QTest::newRow("HKDF expand-only key")
        << "HKDF" << kdf << options(R"({"mode":"EXPAND_ONLY","digest":"SHA2-256"})") << "Input key"
        << L {"pseudorandom key", "32 bytes for SHA2-256"} << L {"High-entropy input keying material"}
        << S {0, 32, 0} << false << false;
    // The same rule with another digest gives 64, so the minimum must be computed from the
    // selection.
    QTest::newRow("HKDF expand-only key SHA2-512")
        << "HKDF" << kdf << options(R"({"mode":"EXPAND_ONLY","digest":"SHA2-512"})") << "Input key"
        << L {"64 bytes for SHA2-512"} << L {} << S {0, 64, 0} << false << false;
    // NIST SP 800-38A §5.3: CFB's IV must be unpredictable, OFB's unique.
    QTest::newRow("CFB IV card") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-CFB"})") << "IV"
                                 << L {"For CFB it must be unpredictable"} << L {"unique value"}
                                 << S {16, 0, 0} << false << true;
    // The IV follows the 16-byte block of AES, not the key, so AES-192 does not make it 24 bytes.
    QTest::newRow("CFB1 IV card") << "AES Decrypt" << aes << options(R"({"cipher":"AES-192-CFB1"})") << "IV"
                                  << L {"must be unpredictable"} << L {"unique value"} << S {16, 0, 0}
                                  << false << true;
    // The words "fresh unique value" belong to a general text; OFB has its own sentence, which
    // must also say what is not needed.
    QTest::newRow("OFB IV card") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-OFB"})") << "IV"
                                 << L {"unique for every message", "need not be unpredictable"}
                                 << L {"fresh unique value"} << S {16, 0, 0} << false << true;
    // NIST SP 800-38A §6.5: E_K is the forward block cipher, not the mode.
    QTest::newRow("CTR IV card") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-CTR"})") << "IV"
                                 << L {"E_K being the block cipher AES-128 under the key"}
                                 << L {"AES-128-CTR under"} << S {16, 0, 0} << false << true;
    // RFC 8439 §2.8: a 96-bit nonce, nothing else (OpenSSL refuses other lengths).
    QTest::newRow("ChaCha20-Poly1305 nonce")
        << "ChaCha20 Encrypt" << "Symmetric Ciphers/ChaCha20" << options(R"({"cipher":"ChaCha20-Poly1305"})")
        << "IV" << L {"exactly 12 bytes", "Poly1305 key"} << L {"recommended", "GCM"} << S {12, 0, 0} << false
        << true;
    // Unlike GCM-SIV and ChaCha20-Poly1305, plain GCM takes other nonce lengths, so no exact size
    // is stated, yet the port is required.
    QTest::newRow("GCM nonce") << "AES Encrypt" << aes << options(R"({"cipher":"AES-128-GCM"})") << "IV"
                               << L {"With GCM a repeated nonce"} << L {"Poly1305"} << S {0, 0, 0} << false
                               << true;
    // RFC 2104 §3: at least the digest length L.
    QTest::newRow("HMAC-SHA2-512 key")
        << "HMAC" << mac << options(R"({"digest":"SHA2-512"})") << "Key" << L {"64 for SHA2-512"}
        << L {"32 for SHA2-256"} << S {0, 64, 0} << false << false;
    // The recommended minimum follows the digest: 160 / 8 = 20 bytes. It is given as a lower
    // bound, so longer keys stay within the stated sizes.
    QTest::newRow("HMAC-SHA1 key") << "HMAC" << mac << options(R"({"digest":"SHA1"})") << "Key"
                                   << L {"20 for SHA1"} << L {"32 for SHA2-256"} << S {0, 20, 0} << false
                                   << false;
    // The phrase that is forbidden for SHA-512 and SHA-1 is the right one here.
    QTest::newRow("HMAC-SHA2-256 key") << "HMAC" << mac << options(R"({"digest":"SHA2-256"})") << "Key"
                                       << L {"32 for SHA2-256"} << L {} << S {0, 32, 0} << false << false;
    // With the extract step any length of input key is accepted, so the minimum of the expand-only
    // rows disappears.
    QTest::newRow("HKDF key") << "HKDF" << kdf << options(R"({"mode":"EXTRACT_AND_EXPAND"})") << "Input key"
                              << L {"High-entropy input keying material"} << L {"pseudorandom key"}
                              << S {0, 0, 0} << false << false;
}

// Checks the wording first and the sizes and flags after it, so a row that fails on a phrase does
// not report its numbers.
void TestDocFacts::portTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QJsonObject, options);
    QFETCH(QString, port);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, unused);
    QFETCH(bool, required);
    const PortDoc doc = inputPortDoc(name, category, options, port);
    for (const QString &phrase : present)
        QVERIFY2(doc.text.contains(phrase),
                 qPrintable(phrase + QStringLiteral(" missing from: ") + doc.text));
    for (const QString &phrase : absent)
        QVERIFY2(!doc.text.contains(phrase), qPrintable(phrase + QStringLiteral(" found in: ") + doc.text));
    // The three positions are read without a length check, so each row must supply exactly three
    // numbers or more.
    QCOMPARE(doc.bytes, sizes.at(0));
    QCOMPARE(doc.minBytes, sizes.at(1));
    QCOMPARE(doc.maxBytes, sizes.at(2));
    QCOMPARE(doc.unused, unused);
    QCOMPARE(doc.required, required);
    // Ties the flag to the visible text: a card marked unused has to say so in its first words and
    // not further down.
    if (unused)
        QVERIFY(doc.text.startsWith(QStringLiteral("Not used:")));
}

// There is no category column; the body passes one fixed category and the port name "Digest" for
// all rows. Present and absent are single phrases here, not lists.
void TestDocFacts::outputTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    // The sentence is required for a real digest and forbidden for the extendable functions, so it
    // is kept in one place.
    const QString fixed = QStringLiteral("The fixed-size fingerprint of the input.");
    // FIPS 202 §6.2, NIST SP 800-185: an XOF's output has the length asked for.
    QTest::newRow("SHAKE-128") << "SHAKE-128" << options(R"({"length":1})") << "Output bytes (1 byte)"
                               << fixed;
    // The plural form and another length; with the row above, both the number and the noun are
    // shown to follow the length option.
    QTest::newRow("SHAKE-256") << "SHAKE-256" << options(R"({"length":64})") << "Output bytes (64 bytes)"
                               << fixed;
    // Checks the explanation and not the length, so its wording can differ from the SHAKE rows.
    QTest::newRow("KECCAK-KMAC-256") << "KECCAK-KMAC-256" << options(R"({"length":32})")
                                     << "not a fixed-size digest" << fixed;
    // The fixed-size case turns the two phrases round, which proves that the forbidden one above
    // is still in use.
    QTest::newRow("SHA2-256") << "SHA2-256" << QJsonObject() << fixed << "Output bytes";
}

void TestDocFacts::outputTexts()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, options);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    const PortDoc doc
        = outputPortDoc(name, QStringLiteral("Hash/SHA-3 & Keccak"), options, QStringLiteral("Digest"));
    // A failure prints the whole text, so the row's phrase can be compared with what was produced.
    QVERIFY2(doc.text.contains(present), qPrintable(doc.text));
    QVERIFY2(!doc.text.contains(absent), qPrintable(doc.text));
}

namespace {

using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>>;
using Pkcs7StackPtr
    = std::unique_ptr<STACK_OF(PKCS7),
                      decltype([](STACK_OF(PKCS7) * stack) { sk_PKCS7_pop_free(stack, PKCS7_free); })>;
using BagStackPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), decltype([](STACK_OF(PKCS12_SAFEBAG) * stack) {
                                        // Frees the stack together with its elements; freeing the
                                        // stack alone would leak the bags.
                                        sk_PKCS12_SAFEBAG_pop_free(stack, PKCS12_SAFEBAG_free);
                                    })>;
using Pbe2Ptr = std::unique_ptr<PBE2PARAM, OsslDeleter<PBE2PARAM_free>>;
using Pbkdf2Ptr = std::unique_ptr<PBKDF2PARAM, OsslDeleter<PBKDF2PARAM_free>>;

// The PBKDF2 iteration count of the bundle's shrouded key bag; 0 when there is none.
long keyBagIterations(PKCS12 *bundle)
{
    // Unpacking returns new objects owned here. A null result fails the loop condition and ends in
    // the return of 0 below.
    const Pkcs7StackPtr safes(PKCS12_unpack_authsafes(bundle));
    for (int i = 0; safes && i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        // An encrypted safe cannot be read without the password and is skipped. A shrouded key bag
        // is encrypted by itself and can sit in a plain data safe, where its parameters are
        // readable.
        if (OBJ_obj2nid(safe->type) != NID_pkcs7_data)
            continue;
        const BagStackPtr bags(PKCS12_unpack_p7data(safe));
        for (int j = 0; bags && j < sk_PKCS12_SAFEBAG_num(bags.get()); ++j) {
            const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags.get(), j);
            // Other kinds of bag, such as certificates, carry no key encryption parameters.
            if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag)
                continue;
            const X509_ALGOR *algorithm = nullptr;
            // The get0 call lends a pointer into the bag, so algorithm must not be freed and is
            // valid as long as bags is.
            X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
            // The unpacked structure is a new object, unlike algorithm, and so needs an owner.
            const Pbe2Ptr pbe2(static_cast<PBE2PARAM *>(
                ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter)));
            // The first shrouded bag decides: another scheme than PBES2 with PBKDF2 returns 0 at
            // once instead of moving on to the next bag.
            if (!pbe2 || OBJ_obj2nid(pbe2->keyfunc->algorithm) != NID_id_pbkdf2)
                return 0;
            const Pbkdf2Ptr pbkdf2(static_cast<PBKDF2PARAM *>(
                ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter)));
            return pbkdf2 ? ASN1_INTEGER_get(pbkdf2->iter) : 0;
        }
    }
    return 0;
}

} // namespace

// The PKCS #12 Export page states the work factors of what the element writes: 2048
// PBKDF2 iterations for the key and 2048 for the MAC (what `openssl pkcs12 -info` shows).
void TestDocFacts::pkcs12ExportWorkAsStated()
{
    // A registry with the crypto elements alone is enough here, as the element runs without a
    // scene or wires.
    graph::ModelRegistry registry;
    registerCryptoNodes(registry);
    const std::unique_ptr<graph::NodeModel> exporter = registry.create(QStringLiteral("PKCS #12 Export"));
    QVERIFY(exporter);
    // A fresh key is made on each run, since the test reads the work factors and does not depend
    // on the key's value.
    const PkeyPtr key(EVP_EC_gen("P-256"));
    const BioPtr pem(BIO_new(BIO_s_mem()));
    QVERIFY(PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1);
    char *text = nullptr;
    // The pointer leads into the BIO's own memory; the QByteArray made on the next line copies the
    // bytes, so they do not depend on the BIO afterwards.
    const long length = BIO_get_mem_data(pem.get(), &text);
    exporter->setInput(0, QByteArray(text, qsizetype(length)));
    // Stops here with the element's own message if the export failed, before its output is parsed.
    QVERIFY2(exporter->status() == graph::NodeModel::Ok, qPrintable(exporter->statusMessage()));
    // A missing output becomes an empty array, which the parser below rejects, so QVERIFY(bundle)
    // catches that case as well.
    const QByteArray der = exporter->output(0).value_or(QByteArray());
    // d2i_PKCS12 moves this pointer past what it has read, so it is a separate variable; der keeps
    // the bytes alive meanwhile.
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    const Pkcs12Ptr bundle(d2i_PKCS12(nullptr, &data, long(der.size())));
    QVERIFY(bundle);
    // Stays null when the bundle has no MAC, which the check after the call turns into a failure
    // instead of a null access.
    const ASN1_INTEGER *macIterations = nullptr;
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &macIterations, bundle.get());
    QVERIFY(macIterations);
    // QCOMPARE wants both sides of the same type, and ASN1_INTEGER_get returns a long, hence
    // 2048L.
    QCOMPARE(ASN1_INTEGER_get(macIterations), 2048L);
    // keyBagIterations returns 0 if it finds no PBKDF2 key bag, so this line also fails when the
    // encryption scheme changes.
    QCOMPARE(keyBagIterations(bundle.get()), 2048L);
    const QString page = elementDoc(QStringLiteral("PKCS #12 Export"), QStringLiteral("Key Tools"), {})
                             .details.join(QLatin1Char(' '));
    // The number stands in the page text, in the two phrases here and in the two comparisons
    // above. Changing the element's iteration count means changing all of them together.
    QVERIFY(page.contains(QStringLiteral("key of only 2048 iterations")));
    QVERIFY(page.contains(QStringLiteral("also with 2048 iterations")));
}

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included here, after the class.
TEMBRIX_TEST(TestDocFacts)

#include "tst_docfacts.moc"
