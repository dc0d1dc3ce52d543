// Ratings of elements placed on a scene with values on their wires, read through the information
// panel: configurations that fail are unrated, salts, IVs, input keys and keys that come in on a
// wire are weighed like options, and pairs of equal strength read alike.
#include "StrengthSweep.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QJsonDocument>
#include <QTest>

#include <map>
#include <openssl/pem.h>
#include <openssl/x509.h>

using namespace strengthsweep;

namespace {

// The four constants are compared with the panel's rating cast to int, so their values must match
// that enumeration. None also changes what a row checks: it demands an error from the element
// instead of a result.
constexpr int None = 0;
constexpr int Recommended = 1;
constexpr int UseWithCare = 2;
constexpr int Insecure = 3;

QByteArray privatePem(EVP_PKEY *key)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    // A key that could not be made or written gives empty bytes, which then go onto the wire as
    // they are.
    if (!key || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Copies the bytes out of the BIO's buffer, which goes away with bio on return.
    return QByteArray(data, int(size));
}

// A null key gives an empty array: the length is 0 and der stays null, which both QByteArray and
// OPENSSL_free accept.
QByteArray publicDer(EVP_PKEY *key)
{
    unsigned char *der = nullptr;
    const int length = key ? i2d_PUBKEY(key, &der) : 0;
    QByteArray bytes(reinterpret_cast<const char *>(der), std::max(length, 0));
    OPENSSL_free(der);
    return bytes;
}

// The second word is passed both as a name and as a number. "RSA 1024" gives 1024 bits, while "EC
// P-224" and "DH modp_1536" are no numbers and give 0, leaving the name to choose the curve or
// group.
PkeyPtr namedKey(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '));
    return generatedKey(words.value(0).toLatin1(), words.value(1).toLatin1(), words.value(1).toInt());
}

// Text that does not parse gives an empty object without any error, so a slip in a row's JSON
// shows up only through the rating or note it leads to.
QJsonObject options(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Each data row describes an element by its type, options and input words. runOn() turns the words
// into feeds and runs the element on a new bench, and the tests compare the rating and note that
// come back. Only the registry and the generated keys are shared between rows.
class TestWiredRatings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wiredConfigurations_data();
    void wiredConfigurations();
    void equalStrengthReadsAlike_data();
    void equalStrengthReadsAlike();

private:
    // One feed per input from a word each: "hex N" (N pattern bytes), "text N" (N typed
    // characters), "message", "none", "private NAME" or "public NAME" (a key such as "RSA 1024",
    // "EC P-224", "DH modp_1536", "RSA-PSS 2048"; "peer NAME" is a second key of the same kind).
    QList<Feed> feeds(const QStringList &words);
    Outcome runOn(const QString &type, const QJsonObject &options, const QStringList &words);

    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
    // Keys by name, made on first use and kept for all later rows. A peer's key is stored apart,
    // under "peer " and the same name.
    std::map<QString, PkeyPtr> keys;
};

void TestWiredRatings::initTestCase()
{
    loadProviders();
    registerCryptoNodes(*registry);
}

// Gives one feed for each word, in the order of the element's inputs. An unknown word counts as
// "none", so a misspelt one leaves its input unconnected.
QList<Feed> TestWiredRatings::feeds(const QStringList &words)
{
    QList<Feed> result;
    for (const QString &word : words) {
        const QString kind = word.section(QLatin1Char(' '), 0, 0);
        // Everything after the first space, so "private EC P-224" leaves "EC P-224" for the key's
        // name.
        const QString rest = word.section(QLatin1Char(' '), 1);
        if (kind == QLatin1String("hex")) {
            result << Feed::hex(pattern(rest.toInt(), 0x17, 41));
        } else if (kind == QLatin1String("text")) {
            result << Feed::text(typedText(rest.toInt()));
        } else if (kind == QLatin1String("message")) {
            result << Feed::text(QByteArray("a short message"));
        } else if (kind == QLatin1String("private") || kind == QLatin1String("public")
                   || kind == QLatin1String("peer")) {
            // The prefix only separates the entries in the map; the key itself is generated from
            // the name without it. "private DH modp_1536" and "peer DH modp_1536" therefore give
            // two keys in the same group.
            const QString name = kind == QLatin1String("peer") ? QStringLiteral("peer ") + rest : rest;
            // "private RSA 2048" and "public RSA 2048" find the same entry and so are two halves
            // of one key.
            if (keys.find(name) == keys.end())
                keys.emplace(name, namedKey(rest));
            EVP_PKEY *key = keys.at(name).get();
            // A peer gives its public half, like "public".
            result << Feed::hex(kind == QLatin1String("private") ? privatePem(key) : publicDer(key));
        } else {
            result << Feed::none();
        }
    }
    return result;
}

Outcome TestWiredRatings::runOn(const QString &type, const QJsonObject &options, const QStringList &words)
{
    // A bench of its own for each run keeps the options and feeds of one element away from the
    // next, which matters where a row runs two.
    Bench bench(registry);
    bench.place(type);
    // An element that could not be placed gives a default Outcome, and the feeds are not built.
    if (!bench.element())
        return {};
    return bench.run(options, feeds(words), true);
}

// The words follow each element's input order, which differs: AES Encrypt takes message, key and
// IV, GMAC takes key, message and IV. Most rows come in groups that change one value across a
// boundary and hold the rest at strong settings, so that this value alone decides the rating.
void TestWiredRatings::wiredConfigurations_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("note"); // of the rating, or of the element's error when unrated
    using L = QStringList;

    // Failing configurations have no rating, whatever made them fail.
    // RFC 7914 §2: N < 2^(128·r/8).
    QTest::newRow("scrypt r = 1, N = 2^16") << "scrypt" << options(R"({"log2n":16,"r":1,"p":1,"length":32})")
                                            << L {"text 28", "hex 16"} << None << "RFC 7914";
    // With r = 1 the bound is 2^(128/8) = 2^16, and N must stay below it: 2^16 in the row before
    // fails, and 2^15 is the largest that runs. It is then rated on its work, hence the other
    // note.
    QTest::newRow("scrypt r = 1, N = 2^15") << "scrypt" << options(R"({"log2n":15,"r":1,"p":1,"length":32})")
                                            << L {"text 28", "hex 16"} << UseWithCare << "OWASP";
    // RFC 9106 §3.1: a salt of at least 8 bytes.
    QTest::newRow("Argon2 4-byte salt")
        << "Argon2" << options(R"({"variant":"ARGON2ID","memory":19456,"iter":2,"lanes":1,"length":32})")
        << L {"text 28", "hex 4"} << None << "at least 8 bytes";
    // RFC 3610 §2, NIST SP 800-38C: 7 to 13 bytes; RFC 7253 §4.2: at most 15.
    QTest::newRow("CCM 6-byte nonce") << "AES Encrypt" << options(R"({"cipher":"AES-128-CCM","taglen":16})")
                                      << L {"message", "hex 16", "hex 6"} << None << "7 to 13 bytes, got 6";
    QTest::newRow("CCM 14-byte nonce")
        << "AES Encrypt" << options(R"({"cipher":"AES-128-CCM","taglen":16})")
        << L {"message", "hex 16", "hex 14"} << None << "7 to 13 bytes, got 14";
    // 7 and 13 bytes are the two ends of the accepted range; with the rows for 6 and 14 they pin
    // both limits.
    QTest::newRow("CCM 7-byte nonce") << "AES Encrypt" << options(R"({"cipher":"AES-128-CCM","taglen":16})")
                                      << L {"message", "hex 16", "hex 7"} << Recommended << "";
    QTest::newRow("CCM 13-byte nonce") << "AES Encrypt" << options(R"({"cipher":"AES-128-CCM","taglen":16})")
                                       << L {"message", "hex 16", "hex 13"} << Recommended << "";
    // One byte beyond the limit of 15, although 16 bytes is the AES block size and a common IV
    // length.
    QTest::newRow("OCB 16-byte nonce")
        << "AES Encrypt" << options(R"({"cipher":"AES-128-OCB","taglen":16})")
        << L {"message", "hex 16", "hex 16"} << None << "1 to 15 bytes, got 16";
    // The key itself is bound to PSS, so the element must report an error for the other padding.
    // The key's 2048 bits would be enough for a rating.
    QTest::newRow("RSA-PSS key, PKCS#1 v1.5 signature")
        << "RSA Sign" << options(R"({"digest":"SHA2-256","padding":"PKCS#1 v1.5"})")
        << L {"private RSA-PSS 2048", "message"} << None << "PSS";
    // An RSA-PSS key is for signatures only, so encrypting with it must fail even though OAEP and
    // the key size are fine.
    QTest::newRow("RSA-PSS key, encryption")
        << "RSA Encrypt" << options(R"({"padding":"OAEP","digest":"SHA2-256"})")
        << L {"public RSA-PSS 2048", "message"} << None << "RSA-PSS";
    // A decryption takes only the tag length it expects (NIST SP 800-38D §5.2.1.2).
    QTest::newRow("GCM tag cut short")
        << "AES Decrypt" << options(R"({"cipher":"AES-128-GCM","taglen":16})")
        << L {"hex 32", "hex 16", "hex 12", "none", "hex 8"} << None << "Tag must be 16 bytes, got 8";

    // Values on wires are weighed like options.
    // NIST SP 800-132 §5.1: at least 128 random bits of salt; RFC 8018 §4.1: at least 64.
    QTest::newRow("PBKDF2 1-byte salt")
        << "PBKDF2" << options(R"({"digest":"SHA2-512","iter":210000,"length":32})") << L {"text 28", "hex 1"}
        << Insecure << "The salt has 1 byte (8 bits)";
    // 64 bits reach the lower of the two limits above but not the 128 bits of the higher one,
    // hence the middle rating.
    QTest::newRow("PBKDF2 8-byte salt")
        << "PBKDF2" << options(R"({"digest":"SHA2-512","iter":210000,"length":32})") << L {"text 28", "hex 8"}
        << UseWithCare << "The salt has 8 bytes (64 bits)";
    // 16 bytes are exactly 128 bits. The digest and iterations are those of the two rows before,
    // so the salt accounts for the whole difference.
    QTest::newRow("PBKDF2 16-byte salt")
        << "PBKDF2" << options(R"({"digest":"SHA2-512","iter":210000,"length":32})")
        << L {"text 28", "hex 16"} << Recommended << "";
    // The same salt rule in another element: the work figures are held at a strong setting so that
    // they cannot be what lowers the rating.
    QTest::newRow("scrypt 1-byte salt") << "scrypt" << options(R"({"log2n":13,"r":8,"p":10,"length":32})")
                                        << L {"text 28", "hex 1"} << Insecure << "The salt has 1 byte";
    // NIST SP 800-38D §8.2: IVs of 96 bits.
    QTest::newRow("GCM 1-byte IV") << "AES Encrypt" << options(R"({"cipher":"AES-128-GCM","taglen":16})")
                                   << L {"message", "hex 16", "hex 1"} << Insecure << "The IV has 1 byte";
    QTest::newRow("GCM 8-byte IV") << "AES Encrypt" << options(R"({"cipher":"AES-128-GCM","taglen":16})")
                                   << L {"message", "hex 16", "hex 8"} << UseWithCare << "The IV has 8 bytes";
    // 12 bytes are the 96 bits asked for; the shorter IVs before it run without an error but are
    // rated lower.
    QTest::newRow("GCM 12-byte IV") << "AES Encrypt" << options(R"({"cipher":"AES-128-GCM","taglen":16})")
                                    << L {"message", "hex 16", "hex 12"} << Recommended << "";
    // The IV is the third input here, after the key and the message, and must be weighed as it is
    // for GCM encryption.
    QTest::newRow("GMAC 1-byte IV") << "GMAC" << options(R"({"cipher":"AES-128-GCM"})")
                                    << L {"hex 16", "message", "hex 1"} << Insecure << "The IV has 1 byte";
    // The MAC-key rule (NIST SP 800-131A Rev. 2 §10): under 112 bits Insecure; a typed text is a password.
    QTest::newRow("HKDF 1-byte input key") << "HKDF" << options(R"({"digest":"SHA2-256","length":32})")
                                           << L {"hex 1"} << Insecure << "The input key has 1 byte";
    // 28 characters are 224 bits by length, well over 112, so the low rating can come only from
    // the key being typed text.
    QTest::newRow("HKDF typed input key") << "HKDF" << options(R"({"digest":"SHA2-256","length":32})")
                                          << L {"text 28"} << Insecure << "typed text: a password";
    QTest::newRow("HKDF 32-byte input key")
        << "HKDF" << options(R"({"digest":"SHA2-256","length":32})") << L {"hex 32"} << Recommended << "";
    QTest::newRow("HMAC typed key") << "HMAC" << options(R"({"digest":"SHA2-256"})")
                                    << L {"text 32", "message"} << Insecure << "typed text: a password";
    // 16 typed characters fit AES-128 exactly, so the element runs and it is the rating that has
    // to object.
    QTest::newRow("AES typed key") << "AES Encrypt" << options(R"({"cipher":"AES-128-GCM","taglen":16})")
                                   << L {"message", "text 16", "hex 12"} << Insecure << "typed text";

    // Levels: a derived key under 112 bits, PBKDF2 under 1 000 iterations (NIST SP 800-132 §5.2, §5.3).
    QTest::newRow("HKDF 13-byte key") << "HKDF" << options(R"({"digest":"SHA2-256","length":13})")
                                      << L {"hex 32"} << Insecure << "13-byte key";
    // One below the limit of 1 000; the next row sits on it and rises by one level, no further,
    // because its work still falls short of OWASP's figure.
    QTest::newRow("PBKDF2 999 iterations")
        << "PBKDF2" << options(R"({"digest":"SHA2-256","iter":999,"length":32})") << L {"text 28", "hex 16"}
        << Insecure << "999 iterations";
    QTest::newRow("PBKDF2 1000 iterations")
        << "PBKDF2" << options(R"({"digest":"SHA2-256","iter":1000,"length":32})") << L {"text 28", "hex 16"}
        << UseWithCare << "OWASP";
    // Argon2i's work is held to the same rows as Argon2id's; the shortfall is the more serious note.
    QTest::newRow("Argon2i little work")
        << "Argon2" << options(R"({"variant":"ARGON2I","memory":64,"iter":1,"lanes":1,"length":32})")
        << L {"text 28", "hex 16"} << UseWithCare << "Too little work";
    // With the work of the Argon2id figure reached, the variant is the only remark left, so the
    // rating stays the same while the note changes.
    QTest::newRow("Argon2i enough work")
        << "Argon2" << options(R"({"variant":"ARGON2I","memory":19456,"iter":2,"lanes":1,"length":32})")
        << L {"text 28", "hex 16"} << UseWithCare << "Prefer Argon2id";
    // SP 800-131A Rev. 2 Table 2: verifying with a key under 112 bits is legacy use.
    QTest::newRow("RSA-1024 verification")
        << "RSA Verify" << options(R"({"digest":"SHA2-256","padding":"PSS"})")
        << L {"public RSA 1024", "message", "hex 128"} << UseWithCare << "legacy use";
    // The same key size as in the verification before it, rated lower because making new
    // signatures is not legacy use. That verification is fed 128 pattern bytes, the length of a
    // 1024-bit modulus, in place of a real signature, and the row still expects it to run without
    // an error.
    QTest::newRow("RSA-1024 signature")
        << "RSA Sign" << options(R"({"digest":"SHA2-256","padding":"PSS"})")
        << L {"private RSA 1024", "message"} << Insecure << "1024-bit RSA (\u2248 80-bit security)";
}

void TestWiredRatings::wiredConfigurations()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, options);
    QFETCH(QStringList, inputs);
    QFETCH(int, rating);
    QFETCH(QString, note);
    const Outcome outcome = runOn(type, options, inputs);
    // The rules that hold for every outcome come first, so that a broken one is reported by its
    // own text rather than as a wrong rating.
    QVERIFY2(outcomeProblems(outcome, true).isEmpty(), qPrintable(outcomeProblems(outcome, true).join("; ")));
    // On a mismatch the text gives the rating, its note and the element's message, which usually
    // tells whether the element failed or was weighed differently.
    QVERIFY2(int(outcome.doc.rating) == rating,
             qPrintable(QStringLiteral("rated %1: %2 (%3)")
                            .arg(QString::number(int(outcome.doc.rating)), outcome.doc.ratingNote,
                                 outcome.message)));
    // An unrated row must have failed, and for the reason given: the note is looked for in the
    // element's message, so an error of another kind does not pass.
    if (rating == None) {
        QCOMPARE(outcome.status, int(graph::NodeModel::Error));
        QVERIFY2(outcome.message.contains(note), qPrintable(outcome.message));
    } else {
        QVERIFY2(outcome.status == graph::NodeModel::Ok, qPrintable(outcome.message));
        // An empty note is contained in any text, so rows with "" check only the rating and the
        // status.
        QVERIFY2(outcome.doc.ratingNote.contains(note), qPrintable(outcome.doc.ratingNote));
    }
}

// Each row pairs two elements whose weakest parts are equally strong and gives the one rating, and
// the one piece of note text, that both must show. The other parts of each element are chosen
// stronger, so that the compared part sets the result.
void TestWiredRatings::equalStrengthReadsAlike_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("otherType");
    QTest::addColumn<QJsonObject>("otherOptions");
    QTest::addColumn<QStringList>("otherInputs");
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("note"); // in both notes
    using L = QStringList;
    // Shared by the rows that need an RSA signature or verification whose digest and padding do
    // not hold the rating down.
    const QJsonObject pss = options(R"({"digest":"SHA2-256","padding":"PSS"})");
    // NIST SP 800-57 Part 1 Rev. 5, Tables 2 and 3: collision resistance and key strength alike.
    QTest::newRow("RIPEMD-160 signature and RSA-1024")
        << "RSA Sign" << options(R"({"digest":"RIPEMD-160","padding":"PSS"})")
        << L {"private RSA 2048", "message"} << "RSA Sign" << pss << L {"private RSA 1024", "message"}
        << Insecure << "80";
    // A 224-bit digest resists collisions at 224 / 2 = 112 bits, and P-224 also gives 112. Each is
    // joined with a 128-bit partner, P-256 on one side and SHA2-256 on the other.
    QTest::newRow("SHA2-224 signature and P-224")
        << "ECDSA Sign" << options(R"({"digest":"SHA2-224"})") << L {"private EC P-256", "message"}
        << "ECDSA Sign" << options(R"({"digest":"SHA2-256"})") << L {"private EC P-224", "message"}
        << Recommended << "";
    // The same pairing with the SHA-3 digest of that length, which must not be rated differently
    // from SHA2-224.
    QTest::newRow("SHA3-224 signature and P-224")
        << "ECDSA Sign" << options(R"({"digest":"SHA3-224"})") << L {"private EC P-256", "message"}
        << "ECDSA Sign" << options(R"({"digest":"SHA2-256"})") << L {"private EC P-224", "message"}
        << Recommended << "";
    // The digest is cut to 192 bits and so resists collisions at 192 / 2 = 96 bits, the strength
    // also given for RSA-1536.
    QTest::newRow("SHA2-256/192 signature and RSA-1536")
        << "ECDSA Sign" << options(R"({"digest":"SHA2-256/192"})") << L {"private EC P-256", "message"}
        << "RSA Sign" << pss << L {"private RSA 1536", "message"} << Insecure << "96";
    // NIST SP 800-57 Part 1 Rev. 5, Table 3: HMAC-SHA-1 gives at least 128 bits, in PBKDF2 as alone.
    QTest::newRow("HMAC-SHA1 and PBKDF2-HMAC-SHA1")
        << "HMAC" << options(R"({"digest":"SHA1"})") << L {"hex 32", "message"} << "PBKDF2"
        << options(R"({"digest":"SHA1","iter":1300000,"length":32})") << L {"text 28", "hex 16"}
        << Recommended << "";
    // A 120-bit tag is not weaker than a 96-bit one (NIST SP 800-38D §5.2.1.2).
    QTest::newRow("ChaCha20-Poly1305 15-byte tag and GCM 12-byte tag")
        << "ChaCha20 Encrypt" << options(R"({"cipher":"ChaCha20-Poly1305","taglen":15})")
        << L {"message", "hex 32", "hex 12"} << "AES Encrypt"
        << options(R"({"cipher":"AES-128-GCM","taglen":12})") << L {"message", "hex 16", "hex 12"}
        << Recommended << "";
    // NIST SP 800-131A Rev. 2 Table 2: both are verification for legacy use.
    QTest::newRow("SHA-1 verification and RSA-1024 verification")
        << "RSA Verify" << options(R"({"digest":"SHA1","padding":"PSS"})")
        << L {"public RSA 2048", "message", "hex 256"} << "RSA Verify" << pss
        << L {"public RSA 1024", "message", "hex 128"} << UseWithCare << "legacy use";
    // One strength function for moduli and primes (NIST SP 800-56B Rev. 2 Appendix D).
    QTest::newRow("RSA-1536 and DH-1536")
        << "RSA Encrypt" << options(R"({"padding":"OAEP","digest":"SHA2-256"})")
        << L {"public RSA 1536", "message"} << "DH Key Agreement" << QJsonObject()
        << L {"private DH modp_1536", "peer DH modp_1536"} << Insecure
        << "1536-bit %1 (\u2248 96-bit security)";
    // 13 bytes are 104 bits, below the limit of 112. One element calls it an input key and the
    // other a key, so the common text is the number of bits.
    QTest::newRow("HKDF and HMAC with 13-byte keys")
        << "HKDF" << options(R"({"digest":"SHA2-256","length":32})") << L {"hex 13"} << "HMAC"
        << options(R"({"digest":"SHA2-256"})") << L {"hex 13", "message"} << Insecure << "104 bits";
    // Both elements have strong work figures, which leaves the salt as the only thing to object
    // to, in the same words.
    QTest::newRow("PBKDF2 and scrypt 1-byte salts")
        << "PBKDF2" << options(R"({"digest":"SHA2-512","iter":210000,"length":32})") << L {"text 28", "hex 1"}
        << "scrypt" << options(R"({"log2n":13,"r":8,"p":10,"length":32})") << L {"text 28", "hex 1"}
        << Insecure << "The salt has 1 byte";
    // The inputs are in a different order for the two elements, but the IV is the third one in
    // both.
    QTest::newRow("GCM and GMAC 1-byte IVs")
        << "AES Encrypt" << options(R"({"cipher":"AES-128-GCM","taglen":16})")
        << L {"message", "hex 16", "hex 1"} << "GMAC" << options(R"({"cipher":"AES-128-GCM"})")
        << L {"hex 16", "message", "hex 1"} << Insecure << "The IV has 1 byte";
}

void TestWiredRatings::equalStrengthReadsAlike()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, options);
    QFETCH(QStringList, inputs);
    QFETCH(QString, otherType);
    QFETCH(QJsonObject, otherOptions);
    QFETCH(QStringList, otherInputs);
    QFETCH(int, rating);
    QFETCH(QString, note);
    // Both elements run before anything is checked, so a mismatch can be reported with the two
    // notes side by side.
    const Outcome one = runOn(type, options, inputs);
    const Outcome other = runOn(otherType, otherOptions, otherInputs);
    QVERIFY2(one.status == graph::NodeModel::Ok, qPrintable(one.message));
    QVERIFY2(other.status == graph::NodeModel::Ok, qPrintable(other.message));
    // Each rating is compared with the expected one, not just with the other, so two elements that
    // are wrong in the same way still fail.
    QVERIFY2(int(one.doc.rating) == rating && int(other.doc.rating) == rating,
             qPrintable(QStringLiteral("%1 (%2) | %3 (%4)")
                            .arg(QString::number(int(one.doc.rating)), one.doc.ratingNote,
                                 QString::number(int(other.doc.rating)), other.doc.ratingNote)));
    // A note may name the key's type where it holds "%1".
    const auto noted = [&note](const Outcome &outcome) {
        const QString keyType = outcome.doc.ratingNote.contains(QLatin1String("bit DH"))
            ? QStringLiteral("DH")
            : QStringLiteral("RSA");
        // replace() changes the string it is called on, so it works on a copy; the second call
        // still needs the "%1" in note.
        return outcome.doc.ratingNote.contains(QString(note).replace(QLatin1String("%1"), keyType));
    };
    // For Recommended pairs the equal rating is the whole check, and their rows leave the note
    // empty.
    if (rating != Recommended) {
        QVERIFY2(noted(one), qPrintable(one.doc.ratingNote));
        QVERIFY2(noted(other), qPrintable(other.doc.ratingNote));
    }
}

TEMBRIX_TEST(TestWiredRatings)

#include "tst_wiredratings.moc"
