// The symmetric ciphers through the real panel: every cipher crossed pairwise with padding, tag
// length, key, IV and AAD of several sizes (and, decrypting, a whole or a cut tag), each element
// fed by Hex and Text Sources on a scene. Checks what every rating must hold (StrengthSweep.h).
#include "StrengthSweep.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/OptionBounds.h"
#include "support/TestRegistry.h"

#include <QTest>

#include <openssl/err.h>
#include <openssl/evp.h>

using namespace strengthsweep;

namespace {

// What a configuration needs to know about a cipher, looked up once per cipher. Lengths are in
// bytes and stay 0 if the cipher can't be fetched.
struct Facts
{
    int keyLength = 0;
    int ivLength = 0;
    bool aead = false;
    QList<int> tags; // the tag lengths offered; empty: 4 to 16
};

Facts factsOf(const QString &cipher)
{
    Facts facts;
    const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
    // A failed fetch leaves entries in OpenSSL's error queue, where a later call on this thread
    // could report them as its own.
    ERR_clear_error();
    if (fetched) {
        facts.keyLength = EVP_CIPHER_get_key_length(fetched.get());
        facts.ivLength = EVP_CIPHER_get_iv_length(fetched.get());
        facts.aead = (EVP_CIPHER_get_flags(fetched.get()) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
    }
    // Filled from the cipher's name even if the fetch failed, so offeredTag() still has its list.
    facts.tags = aeadTagChoices(cipher);
    return facts;
}

// Strongest first: a tag length, the key as a share of its length, the IV's size.
const QList<int> tagLengths {16, 14, 12, 10, 8, 6, 4};
// The positive entries are byte counts used as they stand for every cipher, so most of these keys
// are refused where the length is fixed.
const QList<int> keySizes {0, 14, 13, 5, -1}; // 0: the cipher's own length; -1: typed text of it
const QList<int> ivSizes {0, 16, 8, 1, -1}; // 0: the cipher's own length; -1: unconnected

// The largest tag length the mode offers that is not longer than the one asked for.
int offeredTag(const Facts &facts, int wanted)
{
    if (facts.tags.isEmpty())
        return wanted;
    // Starting at the first entry covers a wish below everything offered: with 16 alone on offer,
    // a wish for 4 gives 16. The loop keeps the last fit, so the list must ascend; from 4, 8, 12
    // and 16 a wish for 10 gives 8.
    int chosen = facts.tags.constFirst();
    for (const int tag : facts.tags) {
        if (tag <= wanted)
            chosen = tag;
    }
    return chosen;
}

} // namespace

class TestSweepCiphers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ratingsHoldOnEveryCipher_data();
    void ratingsHoldOnEveryCipher();
    void cleanupTestCase();

private:
    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
    // Kept across rows, so a cipher shared by an encrypting and a decrypting element is fetched
    // once.
    QHash<QString, Facts> facts;
    int runs = 0;
};

// The _data slot lists the registry, so the registry must be filled here first or there would be
// no rows.
void TestSweepCiphers::initTestCase()
{
    loadProviders();
    registerCryptoNodes(*registry);
}

void TestSweepCiphers::ratingsHoldOnEveryCipher_data()
{
    QTest::addColumn<QString>("type");
    for (const QString &name : registry->names()) {
        if (registry->category(name).startsWith(QLatin1String("Symmetric Ciphers/")))
            QTest::newRow(qPrintable(name)) << name;
    }
}

void TestSweepCiphers::ratingsHoldOnEveryCipher()
{
    QFETCH(QString, type);
    // Any other type counts as decrypting. Its partner's name is made by cutting the 8 characters
    // of " Decrypt", so "AES Decrypt" pairs with "AES Encrypt".
    const bool encrypt = type.endsWith(QLatin1String(" Encrypt"));
    std::unique_ptr<graph::NodeModel> defaults = registry->create(type);
    const QStringList ciphers
        = static_cast<CryptoModel *>(defaults.get())->optionChoices(QStringLiteral("cipher"));
    QVERIFY(!ciphers.isEmpty());
    for (const QString &cipher : ciphers) {
        if (!facts.contains(cipher))
            facts.insert(cipher, factsOf(cipher));
    }
    // Decrypting, the encrypting partner seals with the same options and inputs.
    const QString partnerType = type.chopped(8) + QStringLiteral(" Encrypt");
    // One partner serves the whole sweep; configure() restores its options and sets its inputs
    // anew for each row.
    std::unique_ptr<graph::NodeModel> partner = encrypt ? nullptr : registry->create(partnerType);

    Plan plan;
    // The order here fixes the indexes that configure() reads, from row.at(0) for the cipher to
    // row.at(5) for the AAD. A dimension inserted in the middle shifts all those after it.
    plan.dimensions = {{QStringLiteral("cipher"), int(ciphers.size()), false},
                       {QStringLiteral("padding"), 2, false},
                       {QStringLiteral("tag length"), int(tagLengths.size()), true},
                       {QStringLiteral("key"), int(keySizes.size()), true, true},
                       {QStringLiteral("IV"), int(ivSizes.size()), true, true},
                       {QStringLiteral("AAD"), 2, false}};
    // Becomes index 6, which configure() reads only after the encrypting case has returned.
    if (!encrypt)
        plan.dimensions << Dimension {QStringLiteral("tag"), 2, false, true};
    plan.configure = [&](const QList<int> &row) {
        const QString cipher = ciphers.at(row.at(0));
        const Facts &fact = facts[cipher];
        Configuration configuration;
        configuration.options = {{QStringLiteral("cipher"), cipher},
                                 {QStringLiteral("padding"), row.at(1) == 0},
                                 {QStringLiteral("taglen"), offeredTag(fact, tagLengths.at(row.at(2)))}};
        const int keySize = keySizes.at(row.at(3));
        const Feed key = keySize < 0 ? Feed::text(typedText(fact.keyLength))
                                     : Feed::hex(pattern(keySize == 0 ? fact.keyLength : keySize, 0x11, 29));
        const int ivSize = ivSizes.at(row.at(4));
        const Feed iv
            = ivSize < 0 ? Feed::none() : Feed::hex(pattern(ivSize == 0 ? fact.ivLength : ivSize, 0x40, 29));
        const Feed aad = row.at(5) == 0 ? Feed::none() : Feed::hex(pattern(5, 0x70, 29));
        const QByteArray plaintext = pattern(32, 0x30, 29);
        if (encrypt) {
            configuration.feeds = {Feed::hex(plaintext), key, iv, aad};
            return configuration;
        }
        {
            // The inner braces end the deferral before setInputs(), so it covers the restored
            // options alone.
            const graph::DeferredEvaluation deferred;
            partner->restore(
                {{QStringLiteral("name"), partnerType}, {QStringLiteral("options"), configuration.options}});
        }
        const auto value = [](const Feed &feed) {
            return feed.kind == Feed::None ? graph::PortValue() : graph::PortValue(feed.bytes);
        };
        partner->setInputs({plaintext, value(key), value(iv), value(aad)});
        // If the partner refuses the inputs, 32 patterned bytes take the place of its ciphertext,
        // so the decrypting element is still run with that key and IV.
        const QByteArray ciphertext = partner->output(0).value_or(pattern(32, 0x02, 29));
        const int tagLength = configuration.options.value(QStringLiteral("taglen")).toInt();
        // The partner's tag is used only if sealing succeeded; otherwise a pattern of the chosen
        // length keeps the tag input filled.
        const QByteArray tag = partner->status() == graph::NodeModel::Ok
            ? partner->output(1).value_or(QByteArray())
            : pattern(tagLength, 0x03, 29);
        // A cipher without authentication leaves the tag unconnected. The cut tag is half the
        // whole one, 16 bytes to 8, with at least one byte kept.
        const Feed tagFeed = !fact.aead
            ? Feed::none()
            : Feed::hex(row.at(6) == 0 ? tag : tag.left(std::max<qsizetype>(tag.size() / 2, 1)));
        configuration.feeds = {Feed::hex(ciphertext), key, iv, aad, tagFeed};
        return configuration;
    };

    const SweepReport report = sweepElement(registry, type, plan, 5);
    // Added before the checks, so the total printed at the end includes elements that fail.
    runs += report.runs;
    // The share rated is checked after this. Its division is in integers: 57 runs need at least 6
    // rated, and a sweep of 0 runs fails because 0 is not above 0.
    const QString failure = sweepFailure(type, report);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // A sweep that rates nothing checks nothing.
    QVERIFY(report.rated > report.runs / 10);
}

void TestSweepCiphers::cleanupTestCase()
{
    qInfo("%d configurations run", runs);
}

TEMBRIX_TEST(TestSweepCiphers)

#include "tst_sweepciphers.moc"
