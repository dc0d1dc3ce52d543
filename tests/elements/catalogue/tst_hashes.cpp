#include "HashMacKdfSupport.h"
#include "elements/catalogue/HashMacKdfNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QSpinBox>
#include <QTest>

using graph::NodeModel;
using graph::PortType;
using namespace hmk;

class TestHashes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyProvidedDigestIsAnElement();
    void elementShape_data();
    void elementShape();
    void family_data();
    void family();
    void vectors_data();
    void vectors();
    void xofLengths_data();
    void xofLengths();
    void missingInput();
    void code_data();
    void code();

private:
    graph::ModelRegistry registry;
};

void TestHashes::initTestCase()
{
    loadProviders();
    registerDigests(registry);
}

void TestHashes::everyProvidedDigestIsAnElement()
{
    const QStringList names = digestNames();
    QVERIFY(!names.contains(QStringLiteral("NULL")));
    QVERIFY(!registry.contains(QStringLiteral("NULL")));
    for (const QString &name : names) {
        QVERIFY2(registry.contains(name), qPrintable(name));
        QCOMPARE(registry.category(name), QStringLiteral("Hash/") + digestFamily(name));
    }
    QCOMPARE(registry.names().size(), names.size());
    // One element for a digest that both providers offer.
    QCOMPARE(names.count(QStringLiteral("RIPEMD-160")), qsizetype(1));
}

void TestHashes::elementShape_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("xof");
    QTest::addColumn<int>("defaultLength");

    QTest::newRow("SHA2-256") << "SHA2-256" << false << 0;
    QTest::newRow("KECCAK-256") << "KECCAK-256" << false << 0;
    QTest::newRow("SHAKE-128") << "SHAKE-128" << true << 32;
    QTest::newRow("SHAKE-256") << "SHAKE-256" << true << 64;
    QTest::newRow("KECCAK-KMAC-128") << "KECCAK-KMAC-128" << true << 32;
    QTest::newRow("KECCAK-KMAC-256") << "KECCAK-KMAC-256" << true << 64;
}

void TestHashes::elementShape()
{
    QFETCH(QString, type);
    QFETCH(bool, xof);
    QFETCH(int, defaultLength);
    if (!registry.contains(type))
        QSKIP("digest not provided by this OpenSSL");

    const auto model = element(registry, type);
    QCOMPARE(model->caption(), type);
    QCOMPARE(portLabels(*model, PortType::In), QStringList {"Data"});
    QCOMPARE(portLabels(*model, PortType::Out), QStringList {"Digest"});
    QVERIFY(!model->isInputOptional(0));
    QVERIFY(!model->spec.summary);
    const QJsonObject options = model->save().value(QStringLiteral("options")).toObject();
    if (xof) {
        QCOMPARE(options, QJsonObject({{QStringLiteral("length"), defaultLength}}));
        auto *box = model->detailsWidget()->findChild<QSpinBox *>();
        QVERIFY(box);
        QCOMPARE(box->minimum(), 1);
        QCOMPARE(box->maximum(), 4096);
    } else {
        QVERIFY(options.isEmpty());
        QVERIFY(!model->detailsWidget()->findChild<QSpinBox *>());
    }
}

void TestHashes::family_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");

    QTest::newRow("SHA1") << "SHA1"
                          << "SHA-1 & SHA-2";
    QTest::newRow("SHA2-512/256") << "SHA2-512/256"
                                  << "SHA-1 & SHA-2";
    QTest::newRow("SHA2-256/192") << "SHA2-256/192"
                                  << "SHA-1 & SHA-2";
    QTest::newRow("SHA3-256") << "SHA3-256"
                              << "SHA-3 & Keccak";
    QTest::newRow("SHAKE-128") << "SHAKE-128"
                               << "SHA-3 & Keccak";
    QTest::newRow("KECCAK-224") << "KECCAK-224"
                                << "SHA-3 & Keccak";
    QTest::newRow("BLAKE2S-256") << "BLAKE2S-256"
                                 << "BLAKE2";
    QTest::newRow("SM3") << "SM3"
                         << "SM3";
    QTest::newRow("SM3 prefix only") << "SM3X"
                                     << "Legacy";
    QTest::newRow("RIPEMD-160") << "RIPEMD-160"
                                << "Legacy";
    QTest::newRow("MD5-SHA1") << "MD5-SHA1"
                              << "Legacy";
    QTest::newRow("lower-case sha") << "sha256"
                                    << "Legacy";
    QTest::newRow("mixed-case Keccak") << "Keccak-256"
                                       << "Legacy";
    QTest::newRow("lower-case blake") << "blake2b-512"
                                      << "Legacy";
    QTest::newRow("empty") << ""
                           << "Legacy";
}

void TestHashes::family()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    QCOMPARE(digestFamily(name), family);
    if (registry.contains(name))
        QCOMPARE(registry.category(name), QStringLiteral("Hash/") + family);
}

void TestHashes::vectors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");

    const struct
    {
        const char *type;
        const char *abc;
        const char *empty;
    } fixed[] = {
        // FIPS 180-4 and FIPS 202 examples.
        {"SHA1", "a9993e364706816aba3e25717850c26c9cd0d89d", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"SHA2-224", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
         "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
        {"SHA2-256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"SHA2-384",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {"SHA2-512",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454"
         "d4423643c"
         "e80e2a9ac94fa54ca49f",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b"
         "931bd4741"
         "7a81a538327af927da3e"},
        {"SHA2-512/224", "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa",
         "6ed0dd02806fa89e25de060c19d3ac86cabb87d6a0ddd05c333b84f4"},
        {"SHA2-512/256", "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23",
         "c672b8d1ef56ed28ab87c3622c5114069bdd3ad7b8f9737498d0c01ecef0967a"},
        {"SHA3-224", "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf",
         "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
        {"SHA3-256", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
         "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
        {"SHA3-384",
         "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25",
         "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004"},
        {"SHA3-512",
         "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e39340573"
         "40b4cf408"
         "d5a56592f8274eec53f0",
         "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558f50"
         "0199d95b6"
         "d3e301758586281dcd26"},
        // RFC 7693 (BLAKE2), RFC 1321 (MD5), RFC 1320 (MD4), the RIPEMD-160 and SM3 reference examples.
        {"BLAKE2B-512",
         "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d"
         "38aa8dbf1"
         "925ab92386edd4009923",
         nullptr},
        {"BLAKE2S-256", "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982", nullptr},
        {"MD5", "900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"},
        {"MD4", "a448017aaf21d8525fc10ae87aa6729d", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"RIPEMD-160", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc",
         "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"SM3", "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0", nullptr},
        {"KECCAK-256", "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45",
         "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
        // The TLS 1.0 handshake digest is the MD5 digest followed by the SHA-1 digest.
        {"MD5-SHA1", "900150983cd24fb0d6963f7d28e17f72a9993e364706816aba3e25717850c26c9cd0d89d", nullptr},
    };
    for (const auto &row : fixed) {
        if (!registry.contains(QLatin1String(row.type)))
            continue;
        QTest::addRow("%s abc", row.type) << row.type << QByteArray("abc") << 0 << QByteArray(row.abc);
        if (row.empty)
            QTest::addRow("%s empty", row.type) << row.type << QByteArray("") << 0 << QByteArray(row.empty);
    }

    // FIPS 202 SHAKE at chosen lengths.
    const struct
    {
        const char *type;
        const char *input;
        int length;
        const char *output;
    } xof[] = {
        {"SHAKE-128", "", 32, "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26"},
        {"SHAKE-128", "abc", 32, "5881092dd818bf5cf8a3ddb793fbcba74097d5c526a6d35f97b83351940f2cc8"},
        {"SHAKE-128", "", 16, "7f9c2ba4e88f827d616045507605853e"},
        {"SHAKE-256", "", 64,
         "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762fd75dc4ddd8c0f200cb05019d67b592f6fc8"
         "21c49479ab4"
         "8640292eacb3b7c4be"},
        {"SHAKE-256", "abc", 64,
         "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739d5a15bef186a5386c75744c0527e1faa9f8"
         "726e462a12a"
         "4feb06bd8801e751e4"},
        {"SHAKE-256", "abc", 32, "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739"},
    };
    for (const auto &row : xof) {
        if (!registry.contains(QLatin1String(row.type)))
            continue;
        QTest::addRow("%s \"%s\" %d bytes", row.type, row.input, row.length)
            << row.type << QByteArray(row.input) << row.length << QByteArray(row.output);
    }
}

void TestHashes::vectors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);

    const auto model
        = element(registry, type,
                  length ? QByteArray("{\"length\": ") + QByteArray::number(length) + "}" : QByteArray());
    feed(*model, {input});
    QCOMPARE(model->statusMessage(), QString());
    QCOMPARE(model->status(), int(NodeModel::Ok));
    QVERIFY(model->output(0).has_value());
    QCOMPARE(model->output(0)->toHex(), expected);
}

void TestHashes::xofLengths_data()
{
    QTest::addColumn<QString>("type");
    for (const char *type : {"SHAKE-128", "SHAKE-256", "KECCAK-KMAC-128", "KECCAK-KMAC-256"}) {
        if (registry.contains(QLatin1String(type)))
            QTest::newRow(type) << type;
    }
}

void TestHashes::xofLengths()
{
    QFETCH(QString, type);
    const auto model = element(registry, type);
    feed(*model, {QByteArray("The quick brown fox")});
    auto *box = model->detailsWidget()->findChild<QSpinBox *>();
    QVERIFY(box);

    box->setValue(4096);
    QCOMPARE(model->status(), int(NodeModel::Ok));
    const QByteArray longest = *model->output(0);
    QCOMPARE(longest.size(), qsizetype(4096));

    for (const int length : {1, 17, 100}) {
        box->setValue(length);
        QCOMPARE(model->output(0)->size(), qsizetype(length));
        // A shorter output is the start of a longer one.
        QCOMPARE(*model->output(0), longest.left(length));
    }
}

void TestHashes::missingInput()
{
    const auto model = element(registry, QStringLiteral("SHA2-256"));
    QCOMPARE(model->status(), int(NodeModel::MissingInput));
    QCOMPARE(model->statusMessage(), QStringLiteral("Missing input: Data"));
    QVERIFY(!model->output(0).has_value());
    model->setInput(0, QByteArray("abc"));
    QCOMPARE(model->status(), int(NodeModel::Ok));
    model->setInput(0, std::nullopt);
    QCOMPARE(model->status(), int(NodeModel::MissingInput));
    QVERIFY(!model->output(0).has_value());
}

void TestHashes::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("helpers");
    QTest::addColumn<QStringList>("imports");

    QTest::newRow("SHA2-256 C++") << "SHA2-256" << QByteArray() << int(Cpp)
                                  << QStringList {"bytes h = digest(\"SHA2-256\", msg);"}
                                  << QStringList {"digest"} << QStringList();
    QTest::newRow("SHA2-256 Python") << "SHA2-256" << QByteArray() << int(Python)
                                     << QStringList {"h = hashlib.new(\"sha256\", msg).digest()"}
                                     << QStringList() << QStringList {"import hashlib"};
    QTest::newRow("SHAKE-256 C++") << "SHAKE-256" << QByteArray(R"({"length": 64})") << int(Cpp)
                                   << QStringList {"bytes h = digest(\"SHAKE-256\", msg, 64);"}
                                   << QStringList {"digest"} << QStringList();
    QTest::newRow("SHAKE-256 Python") << "SHAKE-256" << QByteArray(R"({"length": 64})") << int(Python)
                                      << QStringList {"h = hashlib.new(\"shake_256\", msg).digest(64)"}
                                      << QStringList() << QStringList {"import hashlib"};
    // hashlib knows SHA-256/192 only on OpenSSL 3.4 and newer; SHA-256 cut to 24 bytes is the same.
    QTest::newRow("SHA-256/192 in Python") << "SHA2-256/192" << QByteArray() << int(Python)
                                           << QStringList {"h = hashlib.sha256(msg).digest()[:24]"}
                                           << QStringList() << QStringList {"import hashlib"};
    QTest::newRow("Keccak in Python")
        << "KECCAK-256" << QByteArray() << int(Python) << QStringList {"h = unsupported(\"KECCAK-256\")"}
        << QStringList {"unsupported"} << QStringList();
    if (registry.contains(QStringLiteral("MD4"))) {
        QTest::newRow("MD4 C++ loads legacy")
            << "MD4" << QByteArray() << int(Cpp)
            << QStringList {"load_legacy_provider();", "bytes h = digest(\"MD4\", msg);"}
            << QStringList {"digest", "legacy"} << QStringList();
    }
}

void TestHashes::code()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(int, language);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, helpers);
    QFETCH(QStringList, imports);
    if (!registry.contains(type))
        QSKIP("digest not provided by this OpenSSL");

    const auto model = element(registry, type, options);
    const CodeWriter writer = hmk::code(*model, CodeLanguage(language), {"msg"}, {"h"});
    QCOMPARE(writer.lines, lines);
    QCOMPARE(sorted(writer.helpers), helpers);
    QCOMPARE(sorted(writer.imports), imports);
}

TEMBRIX_TEST(TestHashes)
#include "tst_hashes.moc"
