/*
 * Checks the MAC elements of the node catalogue against OpenSSL: their ports and options,
 * published test vectors, error reports, output lengths and the C++ code they generate. Setup
 * fills one registry, and each test then looks up an element by MAC name, sets its options from
 * JSON, feeds byte arrays to the ports in order and reads back status, message and output. Most
 * tests take their rows from a companion data method. A MAC that this OpenSSL lacks leads to
 * left-out rows or a skipped test rather than a failure.
 */
#include "HashMacKdfSupport.h"
#include "elements/catalogue/HashMacKdfNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include <openssl/err.h>

using graph::NodeModel;
using graph::PortType;
using namespace hmk;

// Qt Test runs initTestCase before the other slots, and a slot whose name ends in _data supplies
// the rows for the slot of the same name without that ending.
class TestMacs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyProvidedMacIsAnElement();
    void elementShape_data();
    void elementShape();
    void vectors_data();
    void vectors();
    void errors_data();
    void errors();
    void outputSizes_data();
    void outputSizes();
    void gmacUsesTheConnectedIv();
    void code_data();
    void code();

private:
    // Filled once in initTestCase and shared by the other slots, which query it and build their
    // models from it.
    graph::ModelRegistry registry;
};

void TestMacs::initTestCase()
{
    // Providers are loaded before the elements are registered, because the algorithms OpenSSL can
    // offer depend on the providers present.
    loadProviders();
    registerMacs(registry);
}

// Compares the registry with the list of MAC names in both directions: each name must be
// registered under the MAC category, and the equal counts at the end rule out extra elements.
void TestMacs::everyProvidedMacIsAnElement()
{
    const QStringList names = macNames();
    // An empty list would let the loop and the count comparison pass without testing anything.
    QVERIFY(!names.isEmpty());
    for (const QString &name : names) {
        QVERIFY2(registry.contains(name), qPrintable(name));
        QCOMPARE(registry.category(name), QStringLiteral("MAC"));
    }
    QCOMPARE(registry.names().size(), names.size());
}

void TestMacs::elementShape_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("inputs");
    // The options an untouched element is expected to save, so these are defaults to compare with,
    // not settings to apply.
    QTest::addColumn<QByteArray>("options");

    // The two inputs the listed MACs share; rows for MACs with a third port append its label, and
    // the order must match the port order.
    const QStringList keyData {"Key", "Data"};
    QTest::newRow("BLAKE2BMAC") << "BLAKE2BMAC" << (keyData + QStringList {"Customization"})
                                << QByteArray(R"({"size": 0})");
    QTest::newRow("BLAKE2SMAC") << "BLAKE2SMAC" << (keyData + QStringList {"Customization"})
                                << QByteArray(R"({"size": 0})");
    QTest::newRow("CMAC") << "CMAC" << keyData << QByteArray(R"({"cipher": "AES-128-CBC"})");
    QTest::newRow("GMAC") << "GMAC" << (keyData + QStringList {"IV"})
                          << QByteArray(R"({"cipher": "AES-128-GCM"})");
    QTest::newRow("HMAC") << "HMAC" << keyData << QByteArray(R"({"digest": "SHA2-256"})");
    QTest::newRow("KMAC-128") << "KMAC-128" << (keyData + QStringList {"Customization"})
                              << QByteArray(R"({"size": 0})");
    QTest::newRow("KMAC-256") << "KMAC-256" << (keyData + QStringList {"Customization"})
                              << QByteArray(R"({"size": 0})");
    // POLY1305 has nothing to configure, so an empty object is expected.
    QTest::newRow("POLY1305") << "POLY1305" << keyData << QByteArray("{}");
    QTest::newRow("SIPHASH") << "SIPHASH" << keyData << QByteArray(R"({"size": 0})");
}

// Builds the element without options and checks its default state with nothing connected. The rows
// are added for MACs whether provided or not, which is why the skip is here.
void TestMacs::elementShape()
{
    QFETCH(QString, type);
    QFETCH(QStringList, inputs);
    QFETCH(QByteArray, options);
    if (!registry.contains(type))
        QSKIP("MAC not provided by this OpenSSL");

    const auto model = element(registry, type);
    QCOMPARE(model->caption(), type);
    QCOMPARE(portLabels(*model, PortType::In), inputs);
    QCOMPARE(portLabels(*model, PortType::Out), QStringList {"MAC"});
    // Key and Data must be connected. Ports from index 2 on count as optional, and that includes
    // the IV of GMAC, whose absence is reported as an error of its own and not as a missing input.
    QVERIFY(!model->isInputOptional(0));
    QVERIFY(!model->isInputOptional(1));
    for (int i = 2; i < inputs.size(); ++i)
        QVERIFY(model->isInputOptional(i));
    QCOMPARE(model->save().value(QStringLiteral("options")).toObject(), json(options));
    QCOMPARE(model->status(), int(NodeModel::MissingInput));
    // With both required inputs open, the message names the first one in port order.
    QCOMPARE(model->statusMessage(), QStringLiteral("Missing input: Key"));
    // findChild returns null when the element has no such widget, so the size checks apply only to
    // MACs with a size option and the choice checks only to those with a list.
    if (auto *size = model->detailsWidget()->findChild<QSpinBox *>()) {
        QCOMPARE(size->minimum(), 0);
        QCOMPARE(size->maximum(), macSizeLimit(type));
        // Qt shows the special text in place of the number when the box stands at its minimum.
        // With a minimum of 0, the saved size 0 therefore reads as "default".
        QCOMPARE(size->specialValueText(), QStringLiteral("default"));
        QCOMPARE(size->text(), QStringLiteral("default"));
    }
    if (auto *choice = model->detailsWidget()->findChild<QComboBox *>()) {
        // HMAC is the one MAC here that chooses a digest; a list on another element must hold the
        // ciphers.
        const QStringList expected = type == QLatin1String("HMAC") ? digestNames() : cipherNames();
        QCOMPARE(choice->count(), int(expected.size()));
        QCOMPARE(choice->itemText(0), expected.first());
    }
}

// Adds rows only for registered MACs, so vectors() can build its element without a check of its
// own.
void TestMacs::vectors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    // Goes to the third port where there is one. Feed() stands for an unconnected input, while an
    // empty QByteArray is a connected input that carries no bytes.
    QTest::addColumn<Feed>("third");
    // Lowercase hex text, because vectors() compares it with the result of toHex().
    QTest::addColumn<QByteArray>("expected");

    // RFC 4231 test cases 1, 2 and 6.
    const QByteArray key1(20, '\x0b');
    const QByteArray data1("Hi There");
    const QByteArray key2("Jefe");
    const QByteArray data2("what do ya want for nothing?");
    // At 131 bytes the key exceeds the block size of each digest below, 64 bytes for SHA2-224 and
    // SHA2-256 and 128 for SHA2-384 and SHA2-512, so HMAC has to hash the key first.
    const QByteArray key6(131, '\xaa');
    const QByteArray data6("Test Using Larger Than Block-Size Key - Hash Key First");
    // One entry per digest. The three case fields hold the expected MACs in hex for key1 with
    // data1, key2 with data2 and key6 with data6.
    const struct
    {
        const char *digest;
        const char *case1;
        const char *case2;
        const char *case6;
    } hmac[] = {
        {"SHA2-224", "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22",
         "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44",
         "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e"},
        {"SHA2-256", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"SHA2-384",
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
         "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649",
         "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952"},
        {"SHA2-512",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9"
         "d914eeb6"
         "1f1702e696c203a126854",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcae"
         "ab1a34d4"
         "a6b4b636e070a38bce737",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e"
         "64f73f63"
         "f0aec8b915a985d786598"},
    };
    if (registry.contains(QStringLiteral("HMAC"))) {
        for (const auto &row : hmac) {
            // Puts the digest name into the JSON text: SHA2-256 gives {"digest": "SHA2-256"}.
            const QByteArray options = QByteArray(R"({"digest": ")") + row.digest + "\"}";
            QTest::addRow("HMAC %s RFC 4231 case 1", row.digest)
                << "HMAC" << options << key1 << data1 << Feed() << QByteArray(row.case1);
            QTest::addRow("HMAC %s RFC 4231 case 2", row.digest)
                << "HMAC" << options << key2 << data2 << Feed() << QByteArray(row.case2);
            QTest::addRow("HMAC %s RFC 4231 case 6", row.digest)
                << "HMAC" << options << key6 << data6 << Feed() << QByteArray(row.case6);
        }
    }

    // RFC 4493 examples 1 to 4.
    if (registry.contains(QStringLiteral("CMAC"))) {
        // The four examples share this key and differ only in how much of the 64-byte message they
        // use: 0, 16, 40 or 64 bytes.
        const QByteArray key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
        const QByteArray message = unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
        const QByteArray options(R"({"cipher": "AES-128-CBC"})");
        // The data is empty but connected, so the element must compute a MAC here and not report a
        // missing input.
        QTest::newRow("CMAC RFC 4493 example 1") << "CMAC" << options << key << QByteArray() << Feed()
                                                 << QByteArray("bb1d6929e95937287fa37d129b756746");
        QTest::newRow("CMAC RFC 4493 example 2") << "CMAC" << options << key << message.left(16) << Feed()
                                                 << QByteArray("070a16b46b4d4144f79bdd9dd04a287c");
        // 40 bytes are two full AES blocks and 8 bytes of a third, so the last block is padded;
        // examples 2 and 4 end on a block boundary instead.
        QTest::newRow("CMAC RFC 4493 example 3") << "CMAC" << options << key << message.left(40) << Feed()
                                                 << QByteArray("dfa66747de9ae63030ca32611497c827");
        QTest::newRow("CMAC RFC 4493 example 4") << "CMAC" << options << key << message << Feed()
                                                 << QByteArray("51f0bebf7e3b9d92fc49741779363cfe");
    }

    // SP 800-185 KMAC samples 1 to 6, at the default output sizes (32 and 64 bytes).
    const QByteArray kmacKey = counting(0x40, 32);
    const QByteArray shortData = unhex("00010203");
    // 200 bytes are more than one block of the underlying sponge, which takes 168 bytes at a time
    // for KMAC-128 and 136 for KMAC-256.
    const QByteArray longData = counting(0, 200);
    // The customization string, passed through the third input. Samples 1 and 5 leave that input
    // unconnected, which must give the same MAC as an empty customization.
    const Feed tagged = QByteArray("My Tagged Application");
    // An empty options object, so the element keeps its defaults; for the KMAC and BLAKE2 rows
    // this means the default output size.
    const QByteArray none("{}");
    if (registry.contains(QStringLiteral("KMAC-128"))) {
        QTest::newRow("KMAC-128 sample 1")
            << "KMAC-128" << none << kmacKey << shortData << Feed()
            << QByteArray("e5780b0d3ea6f7d3a429c5706aa43a00fadbd7d49628839e3187243f456ee14e");
        QTest::newRow("KMAC-128 sample 2")
            << "KMAC-128" << none << kmacKey << shortData << tagged
            << QByteArray("3b1fba963cd8b0b59e8c1a6d71888b7143651af8ba0a7070c0979e2811324aa5");
        QTest::newRow("KMAC-128 sample 3")
            << "KMAC-128" << none << kmacKey << longData << tagged
            << QByteArray("1f5b4e6cca02209e0dcb5ca635b89a15e271ecc760071dfd805faa38f9729230");
    }
    if (registry.contains(QStringLiteral("KMAC-256"))) {
        QTest::newRow("KMAC-256 sample 4") << "KMAC-256" << none << kmacKey << shortData << tagged
                                           << QByteArray("20c570c31346f703c9ac36c61c03cb64c3970d0cfc787e9b795"
                                                         "99d273a68d2f7f69d4cc3de9d104a351689f27c"
                                                         "f6f5951f0103f33f4f24871024d9c27773a8dd");
        QTest::newRow("KMAC-256 sample 5") << "KMAC-256" << none << kmacKey << longData << Feed()
                                           << QByteArray("75358cf39e41494e949707927cee0af20a3ff553904c86b08f2"
                                                         "1cc414bcfd691589d27cf5e15369cbbff8b9a4c"
                                                         "2eb17800855d0235ff635da82533ec6b759b69");
        QTest::newRow("KMAC-256 sample 6") << "KMAC-256" << none << kmacKey << longData << tagged
                                           << QByteArray("b58618f71f92e1d56c1b8c55ddd7cd188b97b4ca4d99831eb26"
                                                         "99a837da2e4d970fbacfde50033aea585f1a270"
                                                         "8510c32d07880801bd182898fe476876fc8965");
    }

    // RFC 8439 section 2.5.2 and test vector 1 of appendix A.3.
    if (registry.contains(QStringLiteral("POLY1305"))) {
        // The POLY1305 key is 32 bytes long: the first half is the multiplier and the second half
        // is added at the end.
        QTest::newRow("POLY1305 RFC 8439 2.5.2")
            << "POLY1305" << none << unhex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b")
            << QByteArray("Cryptographic Forum Research Group") << Feed()
            << QByteArray("a8061dc1305136c6c22b8baf0c0127a9");
        QTest::newRow("POLY1305 RFC 8439 A.3 #1")
            << "POLY1305" << none << QByteArray(32, '\0') << QByteArray(64, '\0') << Feed()
            << QByteArray("00000000000000000000000000000000");
    }

    // GCM with an empty plaintext: McGrew and Viega's GCM test case 1 and a NIST CAVS case.
    if (registry.contains(QStringLiteral("GMAC"))) {
        // GMAC is GCM without plaintext: the Data input is authenticated as additional data and
        // the MAC is the GCM tag.
        const QByteArray options(R"({"cipher": "AES-128-GCM"})");
        // Here the third input carries the 12-byte IV, and the data is connected but empty.
        QTest::newRow("GMAC GCM test case 1")
            << "GMAC" << options << QByteArray(16, '\0') << QByteArray() << Feed(QByteArray(12, '\0'))
            << QByteArray("58e2fccefa7e3061367f1d57a4e7455a");
        QTest::newRow("GMAC CAVS AAD only")
            << "GMAC" << options << unhex("77be63708971c4e240d1cb79e8d77feb")
            << unhex("7a43ec1d9c0a5a78a0b16533a6213cab") << Feed(unhex("e0e00f19fed7ba0136a797f3"))
            << QByteArray("209fcc8d3675ed938e9c7166709dd946");
    }

    // The SipHash paper's reference vectors (key 00..0f).
    if (registry.contains(QStringLiteral("SIPHASH"))) {
        const QByteArray key = counting(0, 16);
        // The 8-byte size has to be set explicitly, because SIPHASH gives 16 bytes by default and
        // the two lengths have different reference answers.
        QTest::newRow("SIPHASH empty") << "SIPHASH" << QByteArray(R"({"size": 8})") << key << QByteArray()
                                       << Feed() << QByteArray("310e0edd47db6f72");
        QTest::newRow("SIPHASH 15 bytes") << "SIPHASH" << QByteArray(R"({"size": 8})") << key
                                          << counting(0, 15) << Feed() << QByteArray("e545be4961ca29a1");
        QTest::newRow("SIPHASH-128 empty")
            << "SIPHASH" << QByteArray(R"({"size": 16})") << key << QByteArray() << Feed()
            << QByteArray("a3817f04ba25a8e66df67214c7550293");
    }

    // The BLAKE2 reference keyed answers (key 00.., message empty or the byte 00).
    if (registry.contains(QStringLiteral("BLAKE2BMAC"))) {
        // Uses the longest key BLAKE2b accepts, 64 bytes, and the default output of 64 bytes,
        // hence 128 hex digits. The BLAKE2s rows do the same with 32 bytes.
        QTest::newRow("BLAKE2BMAC keyed empty")
            << "BLAKE2BMAC" << none << counting(0, 64) << QByteArray() << Feed()
            << QByteArray(
                   "10ebb67700b1868efb4417987acf4690ae9d972fb7a590c2f02871799aaa4786b5e996e8f0f4eb981fc214b00"
                   "5f42d2ff4233499391653df7aefcbc13fc51568");
        // One zero byte is a different message from no bytes at all, so this answer must differ
        // from the row before.
        QTest::newRow("BLAKE2BMAC keyed 00")
            << "BLAKE2BMAC" << none << counting(0, 64) << QByteArray(1, '\0') << Feed()
            << QByteArray(
                   "961f6dd1e4dd30f63901690c512e78e4b45e4742ed197c3c5e45c549fd25f2e4187b0bc9fe30492b16b0d0bc4"
                   "ef9b0f34c7003fac09a5ef1532e69430234cebd");
    }
    if (registry.contains(QStringLiteral("BLAKE2SMAC"))) {
        QTest::newRow("BLAKE2SMAC keyed empty")
            << "BLAKE2SMAC" << none << counting(0, 32) << QByteArray() << Feed()
            << QByteArray("48a8997da407876b3d79c0d92325ad3b89cbb754d86ab71aee047ad345fd2c49");
        QTest::newRow("BLAKE2SMAC keyed 00")
            << "BLAKE2SMAC" << none << counting(0, 32) << QByteArray(1, '\0') << Feed()
            << QByteArray("40d15fee7c328830166ac3f918650f807e7e01e177258cdc0a39b11f598066f1");
    }
}

// Feeds one vector through a fresh element and compares the MAC as hex.
void TestMacs::vectors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(Feed, third);
    QFETCH(QByteArray, expected);

    const auto model = element(registry, type, options);
    QList<Feed> inputs {key, data};
    // MACs with two inputs have no port for the third value, so it is left out for them.
    if (model->portCount(PortType::In) > 2)
        inputs.append(third);
    feed(*model, inputs);
    // The message is compared before the status so that a failing row prints the reason. Both
    // checks return on a mismatch, so the output is read only after the element has reported Ok.
    QCOMPARE(model->statusMessage(), QString());
    QCOMPARE(model->status(), int(NodeModel::Ok));
    QCOMPARE(model->output(0)->toHex(), expected);
}

// An empty options value leaves the element at its defaults, so such a row tests the inputs alone;
// rows with JSON test a particular option as well.
void TestMacs::errors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    // The complete input list for the row, in port order. Unlike in vectors_data, key and data can
    // be unconnected here.
    QTest::addColumn<QList<Feed>>("inputs");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // The status column is an int, so the enum values are converted once here.
    const int error = NodeModel::Error;
    const int missing = NodeModel::MissingInput;
    const QByteArray key16(16, 'k');
    const QByteArray data("data");
    // The default cipher is AES-128-CBC, which needs a 16-byte key; 10 bytes are refused when the
    // MAC is initialised.
    QTest::newRow("CMAC 10-byte key") << "CMAC" << QByteArray() << QList<Feed> {QByteArray(10, 'k'), data}
                                      << error << "Cannot initialise CMAC (check key length and parameters)";
    // The key length fits, so the failure comes from the mode: CMAC is built on a CBC cipher and
    // cannot use GCM.
    QTest::newRow("CMAC with a mode it cannot use")
        << "CMAC" << QByteArray(R"({"cipher": "AES-128-GCM"})") << QList<Feed> {key16, data} << error
        << "Cannot initialise CMAC (check key length and parameters)";
    // Sizes the MAC refuses are no longer offered; a saved one is kept and shown as not available.
    QTest::newRow("SIPHASH size 12")
        << "SIPHASH" << QByteArray(R"({"size": 12})") << QList<Feed> {key16, data} << error
        << "Saved value \u201c12\u201d of option \u201csize\u201d is not available";
    // SipHash takes keys of exactly 16 bytes, so 15 is just too short.
    QTest::newRow("SIPHASH 15-byte key")
        << "SIPHASH" << QByteArray() << QList<Feed> {QByteArray(15, 'k'), data} << error
        << "Cannot initialise SIPHASH (check key length and parameters)";
    // The 16 bytes that suit other rows are half of what POLY1305 needs.
    QTest::newRow("POLY1305 16-byte key") << "POLY1305" << QByteArray() << QList<Feed> {key16, data} << error
                                          << "Cannot initialise POLY1305 (check key length and parameters)";
    // OpenSSL accepts KMAC keys from 4 bytes up, so 3 is the longest length it refuses.
    QTest::newRow("KMAC-128 3-byte key")
        << "KMAC-128" << QByteArray() << QList<Feed> {QByteArray(3, 'k'), data} << error
        << "Cannot initialise KMAC-128 (check key length and parameters)";
    // One above the 64 bytes BLAKE2b can produce, so the saved value is reported before the key or
    // data matter.
    QTest::newRow("BLAKE2BMAC size 65")
        << "BLAKE2BMAC" << QByteArray(R"({"size": 65})") << QList<Feed> {key16, data} << error
        << "Saved value \u201c65\u201d of option \u201csize\u201d is not available";
    // The element itself reports an unconnected IV, with advice on what to connect. The next row
    // connects an IV of no bytes, which gets as far as initialisation and fails there with the
    // general message.
    QTest::newRow("GMAC IV unconnected") << "GMAC" << QByteArray() << QList<Feed> {key16, data, Feed()}
                                         << error << "GMAC needs an IV: connect the IV input";
    QTest::newRow("GMAC empty IV") << "GMAC" << QByteArray() << QList<Feed> {key16, data, QByteArray()}
                                   << error << "Cannot initialise GMAC (check key length and parameters)";
    // Open required inputs give the MissingInput status, not Error. With the key open its name is
    // reported; the next row connects the key, so the message moves on to Data.
    QTest::newRow("HMAC key missing")
        << "HMAC" << QByteArray() << QList<Feed> {Feed(), data} << missing << "Missing input: Key";
    QTest::newRow("HMAC data missing")
        << "HMAC" << QByteArray() << QList<Feed> {key16, Feed()} << missing << "Missing input: Data";
}

void TestMacs::errors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QList<Feed>, inputs);
    QFETCH(int, status);
    QFETCH(QString, message);
    if (!registry.contains(type))
        QSKIP("MAC not provided by this OpenSSL");

    const auto model = element(registry, type, options);
    feed(*model, inputs);
    QCOMPARE(model->status(), status);
    QVERIFY2(sameMessage(model->statusMessage(), message), qPrintable(model->statusMessage()));
    // A failed evaluation must leave the output without a value, so that nothing downstream can
    // take it for a MAC.
    QVERIFY(!model->output(0).has_value());
    // Every message names its failure exactly once; nothing is left for a later error.
    QCOMPARE(ERR_peek_error(), 0UL);
}

void TestMacs::outputSizes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("size");

    // The default digest is SHA2-256, whose output is 32 bytes.
    QTest::newRow("HMAC default digest") << "HMAC" << QByteArray() << 32;
    QTest::newRow("HMAC SHA2-512") << "HMAC" << QByteArray(R"({"digest": "SHA2-512"})") << 64;
    QTest::newRow("KMAC-128 default") << "KMAC-128" << QByteArray() << 32;
    QTest::newRow("KMAC-256 default") << "KMAC-256" << QByteArray() << 64;
    // KMAC can produce output of a chosen length, so the size need not match a hash length; the
    // next row takes the smallest explicit size, as 0 means the default.
    QTest::newRow("KMAC-256 size 100") << "KMAC-256" << QByteArray(R"({"size": 100})") << 100;
    QTest::newRow("KMAC-128 size 1") << "KMAC-128" << QByteArray(R"({"size": 1})") << 1;
    QTest::newRow("SIPHASH default") << "SIPHASH" << QByteArray() << 16;
    QTest::newRow("SIPHASH size 8") << "SIPHASH" << QByteArray(R"({"size": 8})") << 8;
    QTest::newRow("SIPHASH size 16") << "SIPHASH" << QByteArray(R"({"size": 16})") << 16;
    QTest::newRow("BLAKE2BMAC size 20") << "BLAKE2BMAC" << QByteArray(R"({"size": 20})") << 20;
    QTest::newRow("BLAKE2SMAC default") << "BLAKE2SMAC" << QByteArray() << 32;
    // The length of a CMAC is the block size of the cipher, so AES-256 still gives 16 bytes
    // although its key has 32.
    QTest::newRow("CMAC AES-256") << "CMAC" << QByteArray(R"({"cipher": "AES-256-CBC"})") << 16;
}

void TestMacs::outputSizes()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(int, size);
    if (!registry.contains(type))
        QSKIP("MAC not provided by this OpenSSL");

    const auto model = element(registry, type, options);
    // The CMAC row uses AES-256 and needs 32 bytes. 16 bytes suit the other MACs listed, and
    // SIPHASH accepts no other length. A new row for AES-128 or POLY1305 would need this choice
    // extended.
    const int keyLength = type == QLatin1String("CMAC") ? 32 : 16;
    feed(*model, {QByteArray(keyLength, 'k'), QByteArray("message")});
    QCOMPARE(model->statusMessage(), QString());
    QCOMPARE(model->output(0)->size(), qsizetype(size));
}

// Shows that the MAC depends on the third input, by changing only the IV between two evaluations.
void TestMacs::gmacUsesTheConnectedIv()
{
    if (!registry.contains(QStringLiteral("GMAC")))
        QSKIP("GMAC not provided by this OpenSSL");
    const auto model = element(registry, QStringLiteral("GMAC"));
    const QByteArray key(16, 'k');
    feed(*model, {key, QByteArray("data"), QByteArray(12, '\x01')});
    const QByteArray first = *model->output(0);
    // Evaluating again with the same inputs must repeat the MAC; otherwise the difference checked
    // below would prove nothing about the IV.
    model->evaluate();
    QCOMPARE(*model->output(0), first);
    model->setInput(2, QByteArray(12, '\x02'));
    // No evaluate() call stands in between, so setInput alone has to bring the output up to date.
    QVERIFY(*model->output(0) != first);
    // Back to unconnected: an error, never a MAC under an IV nobody chose.
    model->setInput(2, std::nullopt);
    QCOMPARE(model->status(), int(NodeModel::Error));
    // The MAC computed under the earlier IV must be gone as well.
    QVERIFY(!model->output(0).has_value());
}

void TestMacs::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    // Variable names for the inputs as they should appear in the generated code; an empty name
    // marks an unconnected input.
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("lines");

    // The default digest is written out in full although no option was set, so the generated line
    // does not rely on a default.
    QTest::newRow("HMAC") << "HMAC" << QByteArray() << QStringList {"k", "d"}
                          << QStringList {
                                 "bytes m = mac(\"HMAC\", k, d, Params().utf8(\"digest\", \"SHA2-256\"));"};
    QTest::newRow("POLY1305") << "POLY1305" << QByteArray() << QStringList {"k", "d"}
                              << QStringList {"bytes m = mac(\"POLY1305\", k, d, Params());"};
    // A connected customization becomes the "custom" parameter and a size other than 0 becomes
    // "size". The next row has neither, and both parameters disappear from the line.
    QTest::newRow("KMAC-256 size and custom")
        << "KMAC-256" << QByteArray(R"({"size": 100})") << QStringList {"k", "d", "c"}
        << QStringList {
               "bytes m = mac(\"KMAC-256\", k, d, Params().octets(\"custom\", c).size(\"size\", 100));"};
    QTest::newRow("KMAC-256 default size, no custom")
        << "KMAC-256" << QByteArray() << QStringList {"k", "d", ""}
        << QStringList {"bytes m = mac(\"KMAC-256\", k, d, Params());"};
    QTest::newRow("GMAC with IV") << "GMAC" << QByteArray() << QStringList {"k", "d", "iv"}
                                  << QStringList {"bytes m = mac(\"GMAC\", k, d, Params().utf8(\"cipher\", "
                                                  "\"AES-128-GCM\").octets(\"iv\", iv));"};
    // Blowfish belongs to OpenSSL's legacy provider, so the row is added only where the cipher
    // list has it.
    if (cipherNames().contains(QStringLiteral("BF-CBC"))) {
        // Two statements have to come before the MAC: one loads the provider, the other names the
        // cipher to the cmac_cipher helper.
        QTest::newRow("CMAC with a legacy cipher")
            << "CMAC" << QByteArray(R"({"cipher": "BF-CBC"})") << QStringList {"k", "d"}
            << QStringList {"load_legacy_provider();", "cmac_cipher(\"BF-CBC\");",
                            "bytes m = mac(\"CMAC\", k, d, Params().utf8(\"cipher\", \"BF-CBC\"));"};
    }
}

void TestMacs::code()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, lines);
    if (!registry.contains(type))
        QSKIP("MAC not provided by this OpenSSL");

    const auto model = element(registry, type, options);
    // The hmk qualifier is needed because a plain call to code would find this class's own slot of
    // that name. The last argument names the output variable, the m in the expected lines.
    const CodeWriter writer = hmk::code(*model, Cpp, inputs, {"m"});
    QCOMPARE(writer.lines, lines);
    QVERIFY(writer.helpers.contains(QStringLiteral("mac")));
    // Rows for ordinary algorithms expect a single line, so more than one line stands for the
    // legacy case. A row with several lines for another reason would break this check.
    QCOMPARE(writer.helpers.contains(QStringLiteral("legacy")), lines.size() > 1);
}

// The include below brings in the moc output, which a Q_OBJECT class defined in a .cpp file needs
// in order to link.
TEMBRIX_TEST(TestMacs)
#include "tst_macs.moc"
