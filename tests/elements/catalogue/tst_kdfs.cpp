#include "HashMacKdfSupport.h"
#include "elements/catalogue/HashMacKdfNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueSizeLimit.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <openssl/err.h>

#include <algorithm>

using graph::NodeModel;
using graph::PortType;
using namespace hmk;

namespace {

QSpinBox *spinBox(CryptoModel &model, const QString &label)
{
    const auto boxes = model.detailsWidget()->findChildren<QSpinBox *>();
    auto *layout = model.form();
    for (QSpinBox *box : boxes) {
        if (auto *item = layout->labelForField(box)) {
            if (auto *text = qobject_cast<QLabel *>(item); text && text->text() == label)
                return box;
        }
    }
    return nullptr;
}

} // namespace

class TestKdfs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void elementTypes_data();
    void elementTypes();
    void argon2ListsTheProvidedVariants();
    void vectors_data();
    void vectors();
    void optionalInputs_data();
    void optionalInputs();
    void errors_data();
    void errors();
    void workAtTheLimit_data();
    void workAtTheLimit();
    void loweredWorkShare_data();
    void loweredWorkShare();
    void limitInToolTips_data();
    void limitInToolTips();
    void costSettingsApplyWhenEditingEnds_data();
    void costSettingsApplyWhenEditingEnds();
    void code_data();
    void code();

private:
    graph::ModelRegistry registry;
};

void TestKdfs::initTestCase()
{
    loadProviders();
    registerKdfs(registry);
}

void TestKdfs::elementTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("provider");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("missing");

    QTest::newRow("PBKDF2") << "PBKDF2" << QByteArray("PBKDF2") << QStringList {"Password", "Salt"}
                            << QByteArray(R"({"digest": "SHA2-256", "iter": 10000, "length": 32})")
                            << "Missing input: Password";
    QTest::newRow("HKDF") << "HKDF" << QByteArray("HKDF") << QStringList {"Input key", "Salt", "Info"}
                          << QByteArray(
                                 R"({"digest": "SHA2-256", "mode": "EXTRACT_AND_EXPAND", "length": 32})")
                          << "Missing input: Input key";
    QTest::newRow("scrypt") << "scrypt" << QByteArray("SCRYPT") << QStringList {"Password", "Salt"}
                            << QByteArray(R"({"log2n": 14, "r": 8, "p": 1, "length": 32})")
                            << "Missing input: Password";
    QTest::newRow("Argon2") << "Argon2" << QByteArray("ARGON2ID")
                            << QStringList {"Password", "Salt", "Secret", "Associated data"}
                            << QByteArray(R"({"variant": "ARGON2ID", "iter": 2, "memory": 19456, "lanes": 1,)"
                                          R"( "length": 32})")
                            << "Missing input: Password";
}

void TestKdfs::elementTypes()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, provider);
    QFETCH(QStringList, inputs);
    QFETCH(QByteArray, options);
    QFETCH(QString, missing);

    QCOMPARE(registry.contains(type), kdfAvailable(provider.constData()));
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");
    QCOMPARE(registry.category(type), QStringLiteral("KDF"));
    const auto model = element(registry, type);
    QCOMPARE(model->caption(), type);
    QCOMPARE(portLabels(*model, PortType::In), inputs);
    QCOMPARE(portLabels(*model, PortType::Out), QStringList {"Key"});
    for (int i = 0; i < inputs.size(); ++i)
        QCOMPARE(model->isInputOptional(i), model->spec.inputs.at(i).endsWith(QLatin1Char('?')));
    QCOMPARE(model->save().value(QStringLiteral("options")).toObject(), json(options));
    QCOMPARE(model->status(), int(NodeModel::MissingInput));
    QCOMPARE(model->statusMessage(), missing);
    QVERIFY(model->state.isEmpty());
}

void TestKdfs::argon2ListsTheProvidedVariants()
{
    QStringList provided;
    for (const char *variant : {"ARGON2ID", "ARGON2I", "ARGON2D"}) {
        if (kdfAvailable(variant))
            provided << QString::fromLatin1(variant);
    }
    QCOMPARE(registry.contains(QStringLiteral("Argon2")), !provided.isEmpty());
    if (provided.isEmpty())
        QSKIP("no Argon2 variant provided");
    const auto model = element(registry, QStringLiteral("Argon2"));
    auto *box = model->detailsWidget()->findChild<QComboBox *>();
    QVERIFY(box);
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    QCOMPARE(listed, provided);
    QCOMPARE(spinBox(*model, QStringLiteral("Output bytes"))->minimum(), 4);
    QCOMPARE(spinBox(*model, QStringLiteral("Memory KiB"))->maximum(), 4194304);
}

void TestKdfs::vectors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QList<Feed>>("inputs");
    QTest::addColumn<QByteArray>("expected");

    // RFC 6070 (PBKDF2 with HMAC-SHA1) and RFC 7914 section 11 (with HMAC-SHA256).
    const auto pbkdf2 = [](const char *digest, int iterations, int length) {
        return QByteArray(R"({"digest": ")") + digest + R"(", "iter": )" + QByteArray::number(iterations)
            + R"(, "length": )" + QByteArray::number(length) + "}";
    };
    const QByteArray password("password");
    const QByteArray salt("salt");
    QTest::newRow("PBKDF2 RFC 6070 c=1") << "PBKDF2" << pbkdf2("SHA1", 1, 20) << QList<Feed> {password, salt}
                                         << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6");
    QTest::newRow("PBKDF2 RFC 6070 c=2") << "PBKDF2" << pbkdf2("SHA1", 2, 20) << QList<Feed> {password, salt}
                                         << QByteArray("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
    QTest::newRow("PBKDF2 RFC 6070 c=4096")
        << "PBKDF2" << pbkdf2("SHA1", 4096, 20) << QList<Feed> {password, salt}
        << QByteArray("4b007901b765489abead49d926f721d065a429c1");
    QTest::newRow("PBKDF2 RFC 6070 long") << "PBKDF2" << pbkdf2("SHA1", 4096, 25)
                                          << QList<Feed> {QByteArray("passwordPASSWORDpassword"),
                                                          QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt")}
                                          << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
    QTest::newRow("PBKDF2 RFC 6070 zero bytes")
        << "PBKDF2" << pbkdf2("SHA1", 4096, 16)
        << QList<Feed> {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5)}
        << QByteArray("56fa6aa75548099dcc37d7f03425e0c3");
    QTest::newRow("PBKDF2 RFC 7914 c=1")
        << "PBKDF2" << pbkdf2("SHA2-256", 1, 64) << QList<Feed> {QByteArray("passwd"), salt}
        << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664"
                      "b39d77ef31"
                      "7c71b845b1e30bd509112041d3a19783");
    QTest::newRow("PBKDF2 RFC 7914 c=80000") << "PBKDF2" << pbkdf2("SHA2-256", 80000, 64)
                                             << QList<Feed> {QByteArray("Password"), QByteArray("NaCl")}
                                             << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414a"
                                                           "eff08876b34ab56a1d425a1225833549adb841b51c9b317"
                                                           "6a272bdebba1d078478f62b397f33c8d");
    QTest::newRow("PBKDF2 one iteration, one byte")
        << "PBKDF2" << pbkdf2("SHA1", 1, 1) << QList<Feed> {password, salt} << QByteArray("0c");

    // RFC 5869 test cases 1 to 4 and 7, in each of the three modes.
    const struct
    {
        const char *name;
        const char *digest;
        QByteArray ikm;
        Feed salt;
        Feed info;
        int length;
        const char *prk;
        const char *okm;
    } hkdf[] = {
        {"case 1", "SHA2-256", QByteArray(22, '\x0b'), counting(0, 13), counting(0xf0, 10), 42,
         "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"case 2", "SHA2-256", counting(0, 80), counting(0x60, 80), counting(0xb0, 80), 82,
         "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3"
         "275600c2f"
         "09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"case 3", "SHA2-256", QByteArray(22, '\x0b'), QByteArray(), QByteArray(), 42,
         "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
        {"case 4", "SHA1", QByteArray(11, '\x0b'), counting(0, 13), counting(0xf0, 10), 42,
         "9b6c18c432a7bf8f0e71c8eb88f4b30baa2ba243",
         "085a01ea1b10f36933068b56efa5ad81a4f14b822f5b091568a9cdd4f155fda2c22e422478d305f3f896"},
        {"case 7", "SHA1", QByteArray(22, '\x0c'), Feed(), QByteArray(), 42,
         "2adccada18779e7c2077ad2eb19d3f3e731385dd",
         "2c91117204d745f3500d636a62f64f0ab3bae548aa53d423b0d1f27ebba6f5e5673a081d70cce7acfc48"},
    };
    for (const auto &row : hkdf) {
        const QByteArray common = QByteArray(R"({"digest": ")") + row.digest + R"(", "length": )"
            + QByteArray::number(row.length) + R"(, "mode": ")";
        QTest::addRow("HKDF RFC 5869 %s extract and expand", row.name)
            << "HKDF" << common + "EXTRACT_AND_EXPAND\"}" << QList<Feed> {row.ikm, row.salt, row.info}
            << QByteArray(row.okm);
        // The length option is ignored: the pseudorandom key has the digest's size.
        QTest::addRow("HKDF RFC 5869 %s extract only", row.name)
            << "HKDF" << common + "EXTRACT_ONLY\"}" << QList<Feed> {row.ikm, row.salt, row.info}
            << QByteArray(row.prk);
        QTest::addRow("HKDF RFC 5869 %s expand only", row.name)
            << "HKDF" << common + "EXPAND_ONLY\"}" << QList<Feed> {unhex(row.prk), Feed(), row.info}
            << QByteArray(row.okm);
    }

    // RFC 7914 section 12, vectors 1 to 3.
    if (registry.contains(QStringLiteral("scrypt"))) {
        QTest::newRow("scrypt RFC 7914 vector 1")
            << "scrypt" << QByteArray(R"({"log2n": 4, "r": 1, "p": 1, "length": 64})")
            << QList<Feed> {QByteArray(""), QByteArray("")}
            << QByteArray("77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442fcd0069ded0948f832"
                          "6a753a0fc81f"
                          "17e8d3e0fb2e0d3628cf35e20c38d18906");
        QTest::newRow("scrypt RFC 7914 vector 2")
            << "scrypt" << QByteArray(R"({"log2n": 10, "r": 8, "p": 16, "length": 64})")
            << QList<Feed> {QByteArray("password"), QByteArray("NaCl")}
            << QByteArray("fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b3731622eaf30d92e22a3886f"
                          "f109279d9830"
                          "dac727afb94a83ee6d8360cbdfa2cc0640");
        QTest::newRow("scrypt RFC 7914 vector 3")
            << "scrypt" << QByteArray(R"({"log2n": 14, "r": 8, "p": 1, "length": 64})")
            << QList<Feed> {QByteArray("pleaseletmein"), QByteArray("SodiumChloride")}
            << QByteArray("7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2d5432955613f0fcf62"
                          "d49705242a9a"
                          "f9e61e85dc0d651e40dfcf017b45575887");
    }

    // RFC 9106 section 5: t=3, m=32 KiB, p=4, with secret and associated data.
    const QList<Feed> argonInputs {QByteArray(32, '\x01'), QByteArray(16, '\x02'), QByteArray(8, '\x03'),
                                   QByteArray(12, '\x04')};
    const struct
    {
        const char *variant;
        const char *tag;
    } argon[] = {
        {"ARGON2D", "512b391b6f1162975371d30919734294f868e3be3984f3c1a13a4db9fabe4acb"},
        {"ARGON2I", "c814d9d1dc7f37aa13f0d77f2494bda1c8de6b016dd388d29952a4c4672b6ce8"},
        {"ARGON2ID", "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"},
    };
    for (const auto &row : argon) {
        if (!kdfAvailable(row.variant))
            continue;
        QTest::addRow("Argon2 RFC 9106 %s", row.variant) << "Argon2"
                                                         << QByteArray(R"({"variant": ")") + row.variant
                + R"(", "iter": 3, "memory": 32, "lanes": 4, "length": 32})"
                                                         << argonInputs << QByteArray(row.tag);
    }
}

void TestKdfs::vectors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QList<Feed>, inputs);
    QFETCH(QByteArray, expected);
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");

    const auto model = element(registry, type, options);
    QVERIFY(model->unappliedOptions().isEmpty());
    feed(*model, inputs);
    QCOMPARE(model->statusMessage(), QString());
    QCOMPARE(model->status(), int(NodeModel::Ok));
    QCOMPARE(model->output(0)->toHex(), expected);
}

void TestKdfs::optionalInputs_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("port");

    QTest::newRow("HKDF salt") << "HKDF" << 1;
    QTest::newRow("HKDF info") << "HKDF" << 2;
    QTest::newRow("Argon2 secret") << "Argon2" << 2;
    QTest::newRow("Argon2 associated data") << "Argon2" << 3;
}

// An optional input changes the key once connected, also to a value the element could
// not tell from "unconnected" by its bytes alone.
void TestKdfs::optionalInputs()
{
    QFETCH(QString, type);
    QFETCH(int, port);
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");

    const auto model = element(registry, type, type == QLatin1String("Argon2") ? R"({"memory": 64})" : "");
    if (type == QLatin1String("HKDF"))
        feed(*model, {QByteArray("input key material")});
    else
        feed(*model, {QByteArray("secret password"), QByteArray("salt of sixteen!")});
    const QByteArray unconnected = *model->output(0);
    model->setInput(port, QByteArray("some value"));
    QCOMPARE(model->status(), int(NodeModel::Ok));
    QVERIFY(*model->output(0) != unconnected);
    model->setInput(port, std::nullopt);
    QCOMPARE(*model->output(0), unconnected);
}

void TestKdfs::errors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QList<Feed>>("inputs");
    QTest::addColumn<QString>("message");

    const QList<Feed> passwordSalt {QByteArray("password"), QByteArray("salt")};
    QTest::newRow("HKDF expand beyond 255 blocks")
        << "HKDF" << QByteArray(R"({"digest": "SHA1", "mode": "EXPAND_ONLY", "length": 5101})")
        << QList<Feed> {QByteArray(20, 'k')}
        << "Saved value \u201c5101\u201d of option \u201clength\u201d is not available";
    QTest::newRow("HKDF with an extendable-output digest")
        << "HKDF" << QByteArray(R"({"digest": "SHAKE-256"})") << QList<Feed> {QByteArray(20, 'k')}
        << "HKDF derivation failed";
    // Above OpenSSL's memory limit, and so above the work limit, which is checked first.
    QTest::newRow("scrypt above the memory limit")
        << "scrypt" << QByteArray(R"({"log2n": 22, "r": 64, "p": 1})") << passwordSalt
        << "scrypt work N × r × p = 268435456 is above the limit of 4194304";
    QTest::newRow("scrypt just above the work limit")
        << "scrypt" << QByteArray(R"({"log2n": 16, "r": 64, "p": 2})") << passwordSalt
        << "scrypt work N × r × p = 8388608 is above the limit of 4194304";
    QTest::newRow("PBKDF2 just above the work limit, one block")
        << "PBKDF2" << QByteArray(R"({"digest": "SHA2-256", "iter": 4000001, "length": 32})") << passwordSalt
        << "PBKDF2 work of 4000001 iterations × 1 output blocks = 4000001 is above the limit of 4000000";
    QTest::newRow("PBKDF2 above the work limit by its output length")
        << "PBKDF2" << QByteArray(R"({"digest": "SHA2-256", "iter": 31251, "length": 4096})") << passwordSalt
        << "PBKDF2 work of 31251 iterations × 128 output blocks = 4000128 is above the limit of 4000000";
    QTest::newRow("PBKDF2 blocks round up")
        << "PBKDF2" << QByteArray(R"({"digest": "SHA1", "iter": 2000001, "length": 21})") << passwordSalt
        << "PBKDF2 work of 2000001 iterations × 2 output blocks = 4000002 is above the limit of 4000000";
    QTest::newRow("Argon2 just above the work limit")
        << "Argon2" << QByteArray(R"({"memory": 1048577, "iter": 2})")
        << QList<Feed> {QByteArray("password"), QByteArray("saltsalt")}
        << "Argon2 work of 1048577 KiB × 2 iterations = 2097154 is above the limit of 2097152";
    QTest::newRow("Argon2 salt shorter than 8 bytes")
        << "Argon2" << QByteArray(R"({"memory": 64})")
        << QList<Feed> {QByteArray("password"), QByteArray("salt")}
        << "Argon2 needs a salt of at least 8 bytes (RFC 9106), got 4";
    QTest::newRow("Argon2 salt of 7 bytes") << "Argon2" << QByteArray(R"({"memory": 64})")
                                            << QList<Feed> {QByteArray("password"), QByteArray("saltsal")}
                                            << "Argon2 needs a salt of at least 8 bytes (RFC 9106), got 7";
    // RFC 7914 §2: N < 2^(128·r/8), which OpenSSL enforces with a message about memory.
    QTest::newRow("scrypt N too large for r = 1")
        << "scrypt" << QByteArray(R"({"log2n": 16, "r": 1, "p": 1})")
        << QList<Feed> {QByteArray("password"), QByteArray("saltsalt")}
        << "scrypt needs N < 2^(16\u00b7r) (RFC 7914): with r = 1, log2(N) may be at most 15";
    QTest::newRow("Argon2 missing salt")
        << "Argon2" << QByteArray() << QList<Feed> {QByteArray("password"), Feed()} << "Missing input: Salt";
    QTest::newRow("PBKDF2 missing password")
        << "PBKDF2" << QByteArray() << QList<Feed> {Feed(), QByteArray("salt")} << "Missing input: Password";
}

void TestKdfs::errors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QList<Feed>, inputs);
    QFETCH(QString, message);
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");

    const auto model = element(registry, type, options);
    feed(*model, inputs);
    QVERIFY(model->status() != int(NodeModel::Ok));
    QVERIFY2(sameMessage(model->statusMessage(), message), qPrintable(model->statusMessage()));
    QVERIFY(!model->output(0).has_value());
    QCOMPARE(ERR_peek_error(), 0UL);
    // The app's own bounds, which generated programs repeat, apart from OpenSSL's refusals.
    QCOMPARE(model->refusedByLimit(), message.contains(QLatin1String("above the limit")));
}

// Exactly at its bound a derivation still runs (each of these takes about a second).
void TestKdfs::workAtTheLimit_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::newRow("PBKDF2") << "PBKDF2"
                            << QByteArray(R"({"digest": "SHA2-256", "iter": 31250, "length": 4096})");
    QTest::newRow("scrypt") << "scrypt" << QByteArray(R"({"log2n": 12, "r": 16, "p": 64})");
    QTest::newRow("Argon2") << "Argon2" << QByteArray(R"({"memory": 8192, "iter": 256})");
}

void TestKdfs::workAtTheLimit()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");
    const auto model = element(registry, type, options);
    feed(*model, {QByteArray("password"), QByteArray("salt of sixteen!")});
    QVERIFY2(model->status() == int(NodeModel::Ok), qPrintable(model->statusMessage()));
}

// A lowered share of the work bounds (the fuzz targets' way to keep each input short) moves
// every bound with it.
void TestKdfs::loweredWorkShare_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("message"); // empty: derives
    QTest::newRow("PBKDF2 at the lowered bound")
        << "PBKDF2" << QByteArray(R"({"digest": "SHA2-256", "iter": 40000, "length": 32})") << "";
    QTest::newRow("PBKDF2 above it")
        << "PBKDF2" << QByteArray(R"({"digest": "SHA2-256", "iter": 40001, "length": 32})")
        << "PBKDF2 work of 40001 iterations × 1 output blocks = 40001 is above the limit of 40000";
    QTest::newRow("scrypt within it") << "scrypt" << QByteArray(R"({"log2n": 15, "r": 1, "p": 1})") << "";
    QTest::newRow("scrypt above it") << "scrypt" << QByteArray(R"({"log2n": 15, "r": 2, "p": 1})")
                                     << "scrypt work N × r × p = 65536 is above the limit of 41943";
    QTest::newRow("Argon2 above it")
        << "Argon2" << QByteArray(R"({"memory": 20972, "iter": 1})")
        << "Argon2 work of 20972 KiB × 1 iterations = 20972 is above the limit of 20971";
}

void TestKdfs::loweredWorkShare()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QString, message);
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");
    setWorkShare(0.01);
    const auto restore = qScopeGuard([] { setWorkShare(1); });
    const auto model = element(registry, type, options);
    feed(*model, {QByteArray("password"), QByteArray("salt of sixteen!")});
    if (message.isEmpty()) {
        QVERIFY2(model->status() == int(NodeModel::Ok), qPrintable(model->statusMessage()));
    } else {
        QVERIFY2(sameMessage(model->statusMessage(), message), qPrintable(model->statusMessage()));
        QVERIFY(model->refusedByLimit());
    }
}

void TestKdfs::limitInToolTips_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("limit");
    QTest::newRow("PBKDF2") << "PBKDF2" << QStringList {"Iterations", "Output bytes"} << "4000000";
    QTest::newRow("scrypt") << "scrypt" << QStringList {"log2(N)", "r", "p"} << "4194304";
    QTest::newRow("Argon2") << "Argon2" << QStringList {"Iterations", "Memory KiB"} << "2097152";
}

void TestKdfs::limitInToolTips()
{
    QFETCH(QString, type);
    QFETCH(QStringList, labels);
    QFETCH(QString, limit);
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");
    const auto model = element(registry, type);
    for (const QString &label : labels) {
        QSpinBox *box = spinBox(*model, label);
        QVERIFY(box);
        QVERIFY2(box->toolTip().contains(QStringLiteral("at most ") + limit), qPrintable(box->toolTip()));
    }
}

void TestKdfs::costSettingsApplyWhenEditingEnds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("deferred");

    QTest::newRow("PBKDF2 iterations") << "PBKDF2"
                                       << "Iterations"
                                       << "iter" << true;
    QTest::newRow("PBKDF2 output bytes") << "PBKDF2"
                                         << "Output bytes"
                                         << "length" << true;
    QTest::newRow("scrypt log2(N)") << "scrypt"
                                    << "log2(N)"
                                    << "log2n" << true;
    QTest::newRow("scrypt r") << "scrypt"
                              << "r"
                              << "r" << true;
    QTest::newRow("scrypt p") << "scrypt"
                              << "p"
                              << "p" << true;
    QTest::newRow("Argon2 iterations") << "Argon2"
                                       << "Iterations"
                                       << "iter" << true;
    QTest::newRow("Argon2 memory") << "Argon2"
                                   << "Memory KiB"
                                   << "memory" << true;
    QTest::newRow("Argon2 lanes") << "Argon2"
                                  << "Lanes"
                                  << "lanes" << true;
    // A cheap setting follows every keystroke.
    QTest::newRow("HKDF output bytes") << "HKDF"
                                       << "Output bytes"
                                       << "length" << false;
}

void TestKdfs::costSettingsApplyWhenEditingEnds()
{
    QFETCH(QString, type);
    QFETCH(QString, label);
    QFETCH(QString, key);
    QFETCH(bool, deferred);
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");

    const auto model = element(registry, type);
    QSpinBox *box = spinBox(*model, label);
    QVERIFY(box);
    QSignalSpy evaluations(model.get(), &NodeModel::appearanceChanged);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("12"));
    QCOMPARE(evaluations.count(), deferred ? 0 : 2);
    // What the field shows is what a save right now writes, and what the code is made from.
    QCOMPARE(model->save().value("options").toObject().value(key).toInt(-1), 12);
    QCOMPARE(static_cast<CryptoModel *>(model.get())->optionInt(key), 12);
    // Text that is not yet a value in range saves the value the field goes back to.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(model->save().value("options").toObject().value(key).toInt(-1), box->value());
    QTest::keyClicks(box, QStringLiteral("12"));
    // Return applies the typed value once more, also when it did not change.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(evaluations.count(), deferred ? 1 : 5);
    QCOMPARE(box->value(), std::clamp(12, box->minimum(), box->maximum()));
    // The arrows still apply at once.
    evaluations.clear();
    box->stepDown();
    QCOMPARE(evaluations.count(), 1);
}

void TestKdfs::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("helpers");
    QTest::addColumn<QStringList>("imports");

    const int cpp = Cpp;
    const int python = Python;
    const QStringList none;
    QTest::newRow("PBKDF2 C++") << "PBKDF2" << QByteArray() << cpp << QStringList {"pw", "s"}
                                << QStringList {"bytes k = kdf(\"PBKDF2\", 32, Params().octets(\"pass\", "
                                                "pw).octets(\"salt\", s).utf8(\"digest\", "
                                                "\"SHA2-256\").u64(\"iter\", 10000).i32(\"pkcs5\", 1));"}
                                << QStringList {"kdf"} << none;
    if (digestNames().contains(QStringLiteral("MD4"))) {
        QTest::newRow("PBKDF2 C++ legacy digest")
            << "PBKDF2" << QByteArray(R"({"digest": "MD4", "iter": 5, "length": 16})") << cpp
            << QStringList {"pw", "s"}
            << QStringList {"load_legacy_provider();",
                            "bytes k = kdf(\"PBKDF2\", 16, Params().octets(\"pass\", pw).octets(\"salt\", "
                            "s).utf8("
                            "\"digest\", \"MD4\").u64(\"iter\", 5).i32(\"pkcs5\", 1));"}
            << QStringList {"kdf", "legacy"} << none;
    }
    QTest::newRow("PBKDF2 Python") << "PBKDF2" << QByteArray() << python << QStringList {"pw", "s"}
                                   << QStringList {"k = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, "
                                                   "salt=s, iterations=10000).derive(pw)"}
                                   << none
                                   << QStringList {
                                          "from cryptography.hazmat.primitives import hashes",
                                          "from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC"};
    QTest::newRow("PBKDF2 Python unknown hash")
        << "PBKDF2" << QByteArray(R"({"digest": "KECCAK-256"})") << python << QStringList {"pw", "s"}
        << QStringList {"k = unsupported(\"PBKDF2 with KECCAK-256\")"} << QStringList {"unsupported"} << none;
    QTest::newRow("HKDF C++ salt and info")
        << "HKDF" << QByteArray() << cpp << QStringList {"ikm", "s", "i"}
        << QStringList {"bytes k = kdf(\"HKDF\", 32, Params().octets(\"key\", ikm).utf8(\"digest\", "
                        "\"SHA2-256\").utf8("
                        "\"mode\", \"EXTRACT_AND_EXPAND\").octets(\"salt\", s).octets(\"info\", i));"}
        << QStringList {"kdf"} << none;
    QTest::newRow("HKDF C++ extract only uses the digest size")
        << "HKDF" << QByteArray(R"({"digest": "SHA2-512", "mode": "EXTRACT_ONLY", "length": 10})") << cpp
        << QStringList {"ikm", "", ""}
        << QStringList {"bytes k = kdf(\"HKDF\", 64, Params().octets(\"key\", ikm).utf8(\"digest\", "
                        "\"SHA2-512\").utf8("
                        "\"mode\", \"EXTRACT_ONLY\"));"}
        << QStringList {"kdf"} << none;
    QTest::newRow("HKDF Python extract only without salt")
        << "HKDF" << QByteArray(R"({"mode": "EXTRACT_ONLY"})") << python << QStringList {"ikm", "", "i"}
        << QStringList {"# HKDF-Extract is HMAC(salt, key); a missing salt is all zeros",
                        "k = hmac.new(bytes(32), ikm, \"sha256\").digest()"}
        << none << QStringList {"import hmac"};
    if (digestNames().contains(QStringLiteral("MD4")))
        QTest::newRow("HKDF Python extract only over a legacy digest")
            << "HKDF" << QByteArray(R"({"digest": "MD4", "mode": "EXTRACT_ONLY"})") << python
            << QStringList {"ikm", "", ""} << QStringList {"k = unsupported(\"HKDF with MD4\")"}
            << QStringList {"unsupported"} << none;
    QTest::newRow("HKDF Python expand only")
        << "HKDF" << QByteArray(R"({"mode": "EXPAND_ONLY", "length": 50})") << python
        << QStringList {"prk", "s", ""}
        << QStringList {"k = HKDFExpand(algorithm=hashes.SHA256(), length=50, info=None).derive(prk)"} << none
        << QStringList {"from cryptography.hazmat.primitives import hashes",
                        "from cryptography.hazmat.primitives.kdf.hkdf import HKDFExpand"};
    QTest::newRow("HKDF Python extract and expand")
        << "HKDF" << QByteArray() << python << QStringList {"ikm", "s", ""}
        << QStringList {"k = HKDF(algorithm=hashes.SHA256(), length=32, salt=s, info=None).derive(ikm)"}
        << none
        << QStringList {"from cryptography.hazmat.primitives import hashes",
                        "from cryptography.hazmat.primitives.kdf.hkdf import HKDF"};
    QTest::newRow("HKDF Python unknown hash")
        << "HKDF" << QByteArray(R"({"digest": "RIPEMD-160"})") << python << QStringList {"ikm", "", ""}
        << QStringList {"k = unsupported(\"HKDF with RIPEMD-160\")"} << QStringList {"unsupported"} << none;
    // The package's HKDF and PBKDF2 take none but their own hashes; hmac takes the program's class.
    QTest::newRow("HKDF Python SHA-256/192")
        << "HKDF" << QByteArray(R"({"digest": "SHA2-256/192"})") << python << QStringList {"ikm", "", ""}
        << QStringList {"k = hmac_hkdf(sha256_192, ikm, None, None, 32)"}
        << QStringList {"hmac_kdf", "sha256_192"} << none;
    QTest::newRow("HKDF Python SHA-256/192 expand only")
        << "HKDF" << QByteArray(R"({"digest": "SHA2-256/192", "mode": "EXPAND_ONLY", "length": 50})")
        << python << QStringList {"prk", "s", "i"}
        << QStringList {"k = hmac_hkdf(sha256_192, prk, None, i, 50, extract=False)"}
        << QStringList {"hmac_kdf", "sha256_192"} << none;
    QTest::newRow("PBKDF2 Python SHA-256/192")
        << "PBKDF2" << QByteArray(R"({"digest": "SHA2-256/192", "iter": 1000})") << python
        << QStringList {"pw", "s"} << QStringList {"k = hmac_pbkdf2(sha256_192, pw, s, 1000, 32)"}
        << QStringList {"hmac_kdf", "sha256_192"} << none;
    QTest::newRow("scrypt C++") << "scrypt" << QByteArray() << cpp << QStringList {"pw", "s"}
                                << QStringList {"bytes k = kdf(\"SCRYPT\", 32, Params().octets(\"pass\", "
                                                "pw).octets(\"salt\", s).u64(\"n\", "
                                                "16384).u32(\"r\", 8).u32(\"p\", 1));"}
                                << QStringList {"kdf"} << none;
    QTest::newRow("scrypt Python log2(N) 22")
        << "scrypt" << QByteArray(R"({"log2n": 22})") << python << QStringList {"pw", "s"}
        << QStringList {"k = Scrypt(salt=s, length=32, n=4194304, r=8, p=1).derive(pw)"} << none
        << QStringList {"from cryptography.hazmat.primitives.kdf.scrypt import Scrypt"};
    QTest::newRow("Argon2 C++ secret and data")
        << "Argon2" << QByteArray() << cpp << QStringList {"pw", "s", "x", "ad"}
        << QStringList {"bytes k = kdf(\"ARGON2ID\", 32, Params().octets(\"pass\", pw).octets(\"salt\", "
                        "s).u32(\"iter\", "
                        "2).u32(\"memcost\", 19456).u32(\"lanes\", 1).u32(\"threads\", 1).octets(\"secret\", "
                        "x).octets("
                        "\"ad\", ad));"}
        << QStringList {"kdf"} << none;
    QTest::newRow("Argon2 Python")
        << "Argon2" << QByteArray() << python << QStringList {"pw", "s", "", "ad"}
        << QStringList {"k = Argon2id(salt=s, length=32, iterations=2, lanes=1, memory_cost=19456, ad=ad, "
                        "secret=None).derive(pw)"}
        << none << QStringList {"from cryptography.hazmat.primitives.kdf.argon2 import Argon2id"};
    if (kdfAvailable("ARGON2I")) {
        QTest::newRow("Argon2i Python")
            << "Argon2" << QByteArray(R"({"variant": "ARGON2I"})") << python
            << QStringList {"pw", "s", "", ""} << QStringList {"k = unsupported(\"ARGON2I\")"}
            << QStringList {"unsupported"} << none;
    }
}

void TestKdfs::code()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(int, language);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, helpers);
    QFETCH(QStringList, imports);
    if (!registry.contains(type))
        QSKIP("KDF not provided by this OpenSSL");

    const auto model = element(registry, type, options);
    QVERIFY(model->unappliedOptions().isEmpty());
    const CodeWriter writer = hmk::code(*model, CodeLanguage(language), inputs, {"k"});
    QCOMPARE(writer.lines, lines);
    QCOMPARE(sorted(writer.helpers), helpers);
    QCOMPARE(sorted(writer.imports), imports);
    QCOMPARE(ERR_peek_error(), 0UL);
}

TEMBRIX_TEST(TestKdfs)
#include "tst_kdfs.moc"
