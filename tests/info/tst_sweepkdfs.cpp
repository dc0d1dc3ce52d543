// The key-derivation elements through the real panel: their options crossed pairwise, with salts
// and input keys of several sizes (and typed as text), plus the full products of PBKDF2's digest
// × iterations × length, scrypt's N × r × p and Argon2's memory × passes × lanes. Checks what every
// rating must hold (StrengthSweep.h).
#include "StrengthSweep.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QTest>

using namespace strengthsweep;

namespace {

// The values of a numeric option, strongest first, around the boundaries of the strength table
// (OWASP's work figures, NIST SP 800-132's 1 000 iterations and 112-bit keys, RFC 7914's bound on
// N for r, RFC 9106's 8 KiB per lane). The dearest figures (PBKDF2's 600 000 and 1 300 000
// iterations, 46 MiB of Argon2) take a second each and are left to the rating rules' tables.
const QHash<QString, QList<int>> &numericValues()
{
    static const QHash<QString, QList<int>> values = {
        {QStringLiteral("PBKDF2 iter"), {210000, 209999, 10000, 1000, 999, 1}},
        {QStringLiteral("length"), {32, 14, 13, 4}},
        {QStringLiteral("log2n"), {15, 14, 13, 10, 1}},
        {QStringLiteral("r"), {8, 2, 1}},
        {QStringLiteral("p"), {10, 3, 1}},
        {QStringLiteral("memory"), {19456, 19455, 7168, 64, 8}},
        {QStringLiteral("Argon2 iter"), {5, 2, 1}},
        {QStringLiteral("lanes"), {1, 4}},
    };
    return values;
}

// Salts and input keys, strongest first; -1: typed text of 32 bytes, -2: unconnected.
const QList<int> saltSizes {16, 8, 7, 1};
// PBKDF2's product runs over the digests of each OWASP figure and two it names none for.
const QStringList productDigests {QStringLiteral("SHA1"), QStringLiteral("SHA2-256"),
                                  QStringLiteral("SHA2-512"), QStringLiteral("MD5"),
                                  QStringLiteral("SHA3-256")};
const QList<int> inputKeySizes {64, 32, 14, 13, 1, -1};
const QList<int> hkdfSaltSizes {-2, 16};

} // namespace

class TestSweepKdfs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ratingsHoldOnEveryKdf_data();
    void ratingsHoldOnEveryKdf();
    void cleanupTestCase();

private:
    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
    int runs = 0;
};

void TestSweepKdfs::initTestCase()
{
    loadProviders();
    registerCryptoNodes(*registry);
}

void TestSweepKdfs::ratingsHoldOnEveryKdf_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("product"); // the dimensions whose full product runs too
    QTest::newRow("PBKDF2") << "PBKDF2" << QStringList {"digest", "iter", "length"};
    QTest::newRow("HKDF") << "HKDF" << QStringList();
    QTest::newRow("scrypt") << "scrypt" << QStringList {"log2n", "r", "p"};
    QTest::newRow("Argon2") << "Argon2" << QStringList {"memory", "iter", "lanes"};
}

void TestSweepKdfs::ratingsHoldOnEveryKdf()
{
    QFETCH(QString, type);
    QFETCH(QStringList, product);
    if (!registry->contains(type))
        QSKIP("not provided by this OpenSSL");
    std::unique_ptr<graph::NodeModel> created = registry->create(type);
    auto *defaults = static_cast<CryptoModel *>(created.get());
    const QJsonObject plain = defaults->save().value(QStringLiteral("options")).toObject();

    // One dimension per option: drop-downs with their choices, spin boxes with their values.
    Plan plan;
    QStringList keys;
    QList<QList<QJsonValue>> values;
    for (auto it = plain.constBegin(); it != plain.constEnd(); ++it) {
        QList<QJsonValue> choices;
        // Every third digest, deterministically, and the ones of the products: each digest costs a
        // whole set of derivations.
        const QStringList offered = defaults->optionChoices(it.key());
        for (qsizetype i = 0; i < offered.size(); ++i) {
            if (it.key() != QLatin1String("digest") || i % 3 == 0 || productDigests.contains(offered.at(i)))
                choices << offered.at(i);
        }
        const bool numeric = choices.isEmpty();
        if (numeric) {
            const QString named
                = it.key() == QLatin1String("iter") ? type + QStringLiteral(" iter") : it.key();
            for (const int value : numericValues().value(named, {it.value().toInt()}))
                choices << value;
        }
        keys << it.key();
        values << choices;
        plan.dimensions << Dimension {it.key(), int(choices.size()), numeric};
    }
    QStringList labels;
    for (int i = 0; i < int(defaults->portCount(graph::PortType::In)); ++i)
        labels << defaults->portLabel(graph::PortType::In, i).toLower();
    const bool hkdf = type == QLatin1String("HKDF");
    const int saltDimension = int(plan.dimensions.size());
    plan.dimensions << Dimension {QStringLiteral("salt"), int((hkdf ? hkdfSaltSizes : saltSizes).size()),
                                  !hkdf, true};
    const int keyDimension = int(plan.dimensions.size());
    plan.dimensions << Dimension {QStringLiteral("input key"), hkdf ? int(inputKeySizes.size()) : 1, true,
                                  true};

    plan.configure = [&](const QList<int> &row) {
        Configuration configuration;
        for (int d = 0; d < keys.size(); ++d)
            configuration.options.insert(keys.at(d), values.at(d).at(row.at(d)));
        for (const QString &label : std::as_const(labels)) {
            if (label == QLatin1String("password")) {
                configuration.feeds << Feed::text(typedText(28));
            } else if (label == QLatin1String("salt")) {
                const int size = (hkdf ? hkdfSaltSizes : saltSizes).at(row.at(saltDimension));
                configuration.feeds << (size < 0 ? Feed::none() : Feed::hex(pattern(size, 0x61, 37)));
            } else if (label == QLatin1String("input key")) {
                const int size = inputKeySizes.at(row.at(keyDimension));
                configuration.feeds << (size < 0 ? Feed::text(typedText(32))
                                                 : Feed::hex(pattern(size, 0x13, 37)));
            } else if (label == QLatin1String("info")) {
                configuration.feeds << Feed::text(QByteArray("encryption key v1"));
            } else {
                configuration.feeds << Feed::none();
            }
        }
        return configuration;
    };
    const int digestDimension = int(keys.indexOf(QStringLiteral("digest")));
    for (const QList<int> &row : productOf(plan.dimensions, product)) {
        if (digestDimension < 0
            || productDigests.contains(values.at(digestDimension).at(row.at(digestDimension)).toString()))
            plan.extraRows << row;
    }
    QVERIFY(product.isEmpty() || plan.extraRows.size() > 20);

    const SweepReport report = sweepElement(registry, type, plan, 4);
    runs += report.runs;
    const QString failure = sweepFailure(type, report);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(report.rated > report.runs / 4);
}

void TestSweepKdfs::cleanupTestCase()
{
    qInfo("%d configurations run", runs);
}

TEMBRIX_TEST(TestSweepKdfs)

#include "tst_sweepkdfs.moc"
