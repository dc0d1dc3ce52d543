// The MACs and hashes through the real panel: each MAC's digest or cipher crossed pairwise with
// its output size, keys of several sizes (and typed as text) and GMAC IVs of several sizes; each
// hash, and each XOF at output lengths around its boundaries. Checks what every rating must hold
// (StrengthSweep.h).
#include "StrengthSweep.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QTest>

#include <openssl/err.h>
#include <openssl/evp.h>

using namespace strengthsweep;

namespace {

// The key length a MAC takes: its cipher's for CMAC and GMAC, a fixed one for Poly1305 and
// SipHash, 32 bytes otherwise.
int ownKeyLength(const QString &mac, const QString &cipher)
{
    // These two follow the cipher: an AES-256 variant takes 32 bytes, an AES-128 one 16.
    if (mac == QLatin1String("CMAC") || mac == QLatin1String("GMAC")) {
        const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
        // A failed fetch leaves entries in OpenSSL's error queue; they are dropped so that a later
        // reader of the queue does not take them for its own.
        ERR_clear_error();
        return fetched ? EVP_CIPHER_get_key_length(fetched.get()) : 16;
    }
    if (mac == QLatin1String("SIPHASH"))
        return 16;
    return 32;
}

// Strongest first. A key: 0 the MAC's own length, -1 typed text of it.
const QList<int> keySizes {0, 14, 13, 8, 1, -1};
const QList<int> macSizes {0, 64, 32, 16, 12, 11, 8, 4, 3, 1}; // 0: the MAC's default
// In bytes; -1 leaves the IV input unconnected.
const QList<int> ivSizes {12, 8, 1, -1};
// In bytes. 28 and 27 lie on either side of 112 bits of collision resistance: 28 bytes are 224
// bits and give 112, 27 bytes give 108.
const QList<int> xofLengths {64, 32, 28, 27, 16, 4, 1};

} // namespace

// Both tests build a plan for one element and hand it to check(), which runs the sweep and adds to
// the count printed at the end.
class TestSweepMacs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ratingsHoldOnEveryMac_data();
    void ratingsHoldOnEveryMac();
    void ratingsHoldOnEveryHash_data();
    void ratingsHoldOnEveryHash();
    void cleanupTestCase();

private:
    void check(const QString &type, const Plan &plan);

    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
    int runs = 0;
};

void TestSweepMacs::initTestCase()
{
    loadProviders();
    registerCryptoNodes(*registry);
}

// QVERIFY leaves only the function it stands in, so a failure here returns to the caller, which
// carries on. Both callers therefore call this last. The runs are added before the checks, so a
// failing element is counted too.
void TestSweepMacs::check(const QString &type, const Plan &plan)
{
    const SweepReport report = sweepElement(registry, type, plan, 3);
    runs += report.runs;
    const QString failure = sweepFailure(type, report);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(report.rated > 0);
}

void TestSweepMacs::ratingsHoldOnEveryMac_data()
{
    QTest::addColumn<QString>("type");
    for (const QString &name : registry->names()) {
        if (registry->category(name) == QLatin1String("MAC"))
            QTest::newRow(qPrintable(name)) << name;
    }
}

void TestSweepMacs::ratingsHoldOnEveryMac()
{
    QFETCH(QString, type);
    std::unique_ptr<graph::NodeModel> created = registry->create(type);
    auto *defaults = static_cast<CryptoModel *>(created.get());
    QString choiceKey;
    // The single empty choice gives a MAC with neither option one level in the algorithm
    // dimension, and keeps choices.at(row.at(0)) valid for it.
    QStringList choices {QString()};
    // Should an element offer both options, the cipher replaces the digest, as it is looked at
    // last.
    for (const char *key : {"digest", "cipher"}) {
        if (!defaults->optionChoices(QLatin1String(key)).isEmpty()) {
            choiceKey = QLatin1String(key);
            choices = defaults->optionChoices(choiceKey);
        }
    }
    QList<int> sizes;
    // Keeps the sizes this element accepts, in their strongest-first order. An element without a
    // size option keeps none.
    for (const int size : macSizes) {
        if (!defaults->optionBounds(QStringLiteral("size")).isEmpty()
            && defaults->optionAllows(QStringLiteral("size"), size))
            sizes << size;
    }
    // A dimension needs at least one level. For a MAC without a size option this 0 is only a
    // placeholder, as configure writes the size only where the option exists.
    if (sizes.isEmpty())
        sizes << 0;
    QStringList labels;
    for (int i = 0; i < int(defaults->portCount(graph::PortType::In)); ++i)
        labels << defaults->portLabel(graph::PortType::In, i).toLower();

    Plan plan;
    // configure reads the row by position, so this order is fixed: 0 algorithm, 1 size, 2 key, 3
    // IV. A MAC without an IV input gets a single IV level, which avoids repeated runs.
    plan.dimensions = {
        {QStringLiteral("algorithm"), int(choices.size()), false},
        {QStringLiteral("size"), int(sizes.size()), true},
        {QStringLiteral("key"), int(keySizes.size()), true, true},
        {QStringLiteral("IV"), labels.contains(QStringLiteral("iv")) ? int(ivSizes.size()) : 1, true, true}};
    plan.configure = [&](const QList<int> &row) {
        Configuration configuration;
        if (!choiceKey.isEmpty())
            configuration.options.insert(choiceKey, choices.at(row.at(0)));
        if (!defaults->optionBounds(QStringLiteral("size")).isEmpty())
            configuration.options.insert(QStringLiteral("size"), sizes.at(row.at(1)));
        // Worked out for each row, because the length can change with the cipher the row picks.
        const int own = ownKeyLength(type, choices.at(row.at(0)));
        for (const QString &label : std::as_const(labels)) {
            if (label == QLatin1String("key")) {
                const int size = keySizes.at(row.at(2));
                // Size 0 becomes the MAC's own length and -1 typed text of that length. With a
                // 32-byte cipher key the levels are thus 32, 14, 13, 8 and 1 pattern bytes, then
                // 32 typed characters.
                configuration.feeds << (size < 0 ? Feed::text(typedText(own))
                                                 : Feed::hex(pattern(size == 0 ? own : size, 0x21, 31)));
            } else if (label == QLatin1String("iv")) {
                const int size = ivSizes.at(row.at(3));
                configuration.feeds << (size < 0 ? Feed::none() : Feed::hex(pattern(size, 0x51, 31)));
            } else if (label == QLatin1String("data")) {
                configuration.feeds << Feed::hex(QByteArray("a message to authenticate"));
            } else {
                // An input with another label stays unconnected but still takes its place, since
                // feeds go by position.
                configuration.feeds << Feed::none();
            }
        }
        return configuration;
    };
    check(type, plan);
}

void TestSweepMacs::ratingsHoldOnEveryHash_data()
{
    QTest::addColumn<QString>("type");
    for (const QString &name : registry->names()) {
        if (registry->category(name).startsWith(QLatin1String("Hash/")))
            QTest::newRow(qPrintable(name)) << name;
    }
}

void TestSweepMacs::ratingsHoldOnEveryHash()
{
    QFETCH(QString, type);
    std::unique_ptr<graph::NodeModel> created = registry->create(type);
    // An extendable-output function is told from a plain hash by having bounds for a length
    // option.
    const bool xof
        = !static_cast<CryptoModel *>(created.get())->optionBounds(QStringLiteral("length")).isEmpty();
    Plan plan;
    // A plain hash has one level and so one configuration, run without any option set.
    plan.dimensions = {{QStringLiteral("length"), xof ? int(xofLengths.size()) : 1, true}};
    plan.configure = [&](const QList<int> &row) {
        Configuration configuration;
        if (xof)
            configuration.options.insert(QStringLiteral("length"), xofLengths.at(row.at(0)));
        // A hash gets one feed, the same text at every length, so only the output length varies.
        configuration.feeds = {Feed::text(QByteArray("abc"))};
        return configuration;
    };
    check(type, plan);
}

void TestSweepMacs::cleanupTestCase()
{
    qInfo("%d configurations run", runs);
}

TEMBRIX_TEST(TestSweepMacs)

#include "tst_sweepmacs.moc"
