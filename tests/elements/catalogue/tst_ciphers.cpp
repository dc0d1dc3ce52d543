#include "ElementTestSupport.h"
#include "elements/catalogue/CipherNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/OptionBounds.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>

#include <openssl/err.h>

#include <optional>

using graph::NodeModel;
using graph::PortType;

namespace {

// The cipher list's own spelling of a name, empty when this build lacks the cipher.
QString listed(const QString &name)
{
    for (const QString &cipher : cipherNames()) {
        if (cipher.compare(name, Qt::CaseInsensitive) == 0)
            return cipher;
    }
    return {};
}

QString familyOf(const QString &cipher)
{
    for (const CipherFamily &family : cipherFamilies()) {
        if (family.ciphers.contains(cipher))
            return family.name == QLatin1String("Legacy") ? QStringLiteral("Legacy Cipher") : family.name;
    }
    return {};
}

struct CipherFacts
{
    int keyLength = 0;
    int ivLength = 0;
    int mode = 0;
    bool aead = false;
    bool cts = false;
};

CipherFacts factsOf(const QString &name)
{
    const CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name.toUtf8().constData(), nullptr));
    ERR_clear_error();
    CipherFacts facts;
    if (cipher) {
        facts.keyLength = EVP_CIPHER_get_key_length(cipher.get());
        facts.ivLength = EVP_CIPHER_get_iv_length(cipher.get());
        facts.mode = EVP_CIPHER_get_mode(cipher.get());
        facts.aead = (EVP_CIPHER_get_flags(cipher.get()) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
        facts.cts = (EVP_CIPHER_get_flags(cipher.get()) & EVP_CIPH_FLAG_CTS) != 0;
    }
    return facts;
}

// "~" stands for an unconnected input; anything else is hex.
graph::PortValue port(const QByteArray &hex)
{
    if (hex == "~")
        return std::nullopt;
    return QByteArray::fromHex(hex);
}

const QString wrongFinal = QStringLiteral("Decryption failed (wrong key, IV, tag or padding)");
const QString wrongUpdate = QStringLiteral("Decryption failed (wrong key, IV or tag)");

// An element with the cipher chosen and every input fed at once.
class CipherElement
{
public:
    CipherElement(const graph::ModelRegistry &registry, const QString &cipher, bool encrypt,
                  int tagLength = 16, bool padding = true)
    {
        const QString type
            = familyOf(cipher) + (encrypt ? QStringLiteral(" Encrypt") : QStringLiteral(" Decrypt"));
        model = registry.create(type);
        if (!model)
            return;
        // Encrypting the tag length made, decrypting the only one taken.
        const QJsonObject options {{"cipher", cipher}, {"padding", padding}, {"taglen", tagLength}};
        model->restore(QJsonObject {{"name", type}, {"options", options}});
    }
    NodeModel *operator->() const { return model.get(); }
    explicit operator bool() const { return model != nullptr; }
    void feed(const QList<graph::PortValue> &values)
    {
        for (int i = 0; i < values.size(); ++i)
            model->setInput(i, values.at(i));
    }

private:
    std::unique_ptr<NodeModel> model;
};

} // namespace

class TestCiphers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void families();
    void elementTypes();
    void summary_data();
    void summary();
    void vectors_data();
    void vectors();
    void errors_data();
    void errors();
    void unavailableCipher();
    void roundTripAndTamper_data();
    void roundTripAndTamper();
    void onlyTheExpectedTagOpens_data();
    void onlyTheExpectedTagOpens();
    void keyWrapRefusesEmptyData_data();
    void keyWrapRefusesEmptyData();
    void pieces_data();
    void pieces();
    void onePieceCiphers_data();
    void onePieceCiphers();

private:
    graph::ModelRegistry registry;
};

void TestCiphers::initTestCase()
{
    loadProviders();
    registerCiphers(registry);
}

void TestCiphers::families()
{
    const QList<CipherFamily> families = cipherFamilies();
    const QStringList order {"AES", "ChaCha20", "ARIA", "Camellia", "SM4", "DES & 3DES", "Legacy"};
    int last = -1;
    QStringList everyCipher;
    for (const CipherFamily &family : families) {
        const int at = int(order.indexOf(family.name));
        QVERIFY2(at > last, qPrintable(family.name));
        last = at;
        QVERIFY(!family.ciphers.isEmpty());
        for (const QString &cipher : family.ciphers) {
            QVERIFY2(!cipher.contains(QLatin1String("-HMAC-")), qPrintable(cipher));
            QVERIFY(!everyCipher.contains(cipher));
            everyCipher << cipher;
        }
        // The family keeps the order of the provided list.
        QStringList names = cipherNames();
        names.removeIf([&](const QString &name) { return !family.ciphers.contains(name); });
        QCOMPARE(family.ciphers, names);
    }
    QCOMPARE(families.first().name, QStringLiteral("AES"));
    // No IDEA on this build: the family table is filtered by what is provided.
    for (const QString &cipher : everyCipher)
        QVERIFY2(factsOf(cipher).keyLength > 0, qPrintable(cipher));
    if (!listed("DES-CBC").isEmpty())
        QCOMPARE(familyOf(listed("DES-CBC")), QStringLiteral("DES & 3DES"));
    if (!listed("DESX-CBC").isEmpty())
        QCOMPARE(familyOf(listed("DESX-CBC")), QStringLiteral("DES & 3DES"));
    if (!listed("AES-128-CBC-HMAC-SHA1").isEmpty())
        QCOMPARE(familyOf(listed("AES-128-CBC-HMAC-SHA1")), QString());
    if (!listed("RC4").isEmpty())
        QCOMPARE(familyOf(listed("RC4")), QStringLiteral("Legacy Cipher"));
}

void TestCiphers::elementTypes()
{
    const QList<CipherFamily> families = cipherFamilies();
    QCOMPARE(registry.names().size(), families.size() * 2);
    for (const CipherFamily &family : families) {
        const QString stem
            = family.name == QLatin1String("Legacy") ? QStringLiteral("Legacy Cipher") : family.name;
        for (const bool encrypt : {true, false}) {
            const QString type = stem + (encrypt ? QStringLiteral(" Encrypt") : QStringLiteral(" Decrypt"));
            QCOMPARE(registry.category(type), QStringLiteral("Symmetric Ciphers/") + family.name);
            auto model = registry.create(type);
            QVERIFY2(model, qPrintable(type));
            QCOMPARE(model->caption(), type);
            QStringList inputs {encrypt ? "Plaintext" : "Ciphertext", "Key", "IV", "AAD"};
            if (!encrypt)
                inputs << "Tag";
            QCOMPARE(labels(*model, PortType::In), inputs);
            QCOMPARE(labels(*model, PortType::Out),
                     encrypt ? QStringList({"Ciphertext", "Tag"}) : QStringList({"Plaintext"}));
            for (int i = 0; i < inputs.size(); ++i)
                QCOMPARE(model->isInputOptional(i), i >= 2);
            const QString expectedDefault = family.ciphers.contains(family.defaultCipher)
                ? family.defaultCipher
                : family.ciphers.first();
            const QJsonObject options {{"cipher", expectedDefault}, {"padding", true}, {"taglen", 16}};
            QCOMPARE(model->save().value(QStringLiteral("options")).toObject(), options);
            auto *combo = model->detailsWidget()->findChild<QComboBox *>();
            QVERIFY(combo);
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            QCOMPARE(items, family.ciphers);
            QCOMPARE(model->status(), int(NodeModel::MissingInput));
            QCOMPARE(model->statusMessage(), QStringLiteral("Missing input: ") + inputs.first());
            auto *crypto = dynamic_cast<CryptoModel *>(model.get());
            QVERIFY(crypto && crypto->spec.summary && crypto->spec.codegen);
        }
    }
    if (!listed("BF-CBC").isEmpty())
        QVERIFY(registry.contains(QStringLiteral("Legacy Cipher Encrypt")));
    QVERIFY(!registry.contains(QStringLiteral("Legacy Encrypt")));
}

void TestCiphers::summary_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<QString>("text");
    QTest::newRow("AES-128-CBC") << "AES-128-CBC"
                                 << "Key 16 B, IV 16 B, block 16 B";
    QTest::newRow("AES-128-GCM") << "AES-128-GCM"
                                 << "Key 16 B, IV 12 B, AEAD";
    QTest::newRow("AES-256-ECB") << "AES-256-ECB"
                                 << "Key 32 B, block 16 B";
    QTest::newRow("ChaCha20") << "ChaCha20"
                              << "Key 32 B, IV 16 B";
    QTest::newRow("ChaCha20-Poly1305") << "ChaCha20-Poly1305"
                                       << "Key 32 B, IV 12 B, AEAD";
    QTest::newRow("AES-128-SIV") << "AES-128-SIV"
                                 << "Key 32 B, AEAD";
}

void TestCiphers::summary()
{
    QFETCH(QString, cipher);
    QFETCH(QString, text);
    const QString name = listed(cipher);
    if (name.isEmpty())
        QSKIP("cipher not provided");
    for (const bool encrypt : {true, false}) {
        CipherElement element(registry, name, encrypt);
        QVERIFY(element);
        // Shown at once, while inputs are still missing, and kept when the computation fails.
        QLabel *label = display(*element.operator->());
        QVERIFY(label);
        QCOMPARE(element->status(), int(NodeModel::MissingInput));
        QCOMPARE(label->text(), text);
        element.feed({QByteArray("x"), QByteArray("short key")});
        QCOMPARE(element->status(), int(NodeModel::Error));
        QCOMPARE(label->text(), text);
    }
}

void TestCiphers::vectors_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("aad");
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QByteArray>("ciphertext");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<bool>("padding");

    // AES-GCM, test cases 1, 2 and 4 of the GCM submission by McGrew and Viega.
    QTest::newRow("GCM case 1") << "AES-128-GCM" << QByteArray("00000000000000000000000000000000")
                                << QByteArray("000000000000000000000000") << QByteArray("~") << QByteArray("")
                                << QByteArray("") << QByteArray("58e2fccefa7e3061367f1d57a4e7455a") << true;
    QTest::newRow("GCM case 2") << "AES-128-GCM" << QByteArray("00000000000000000000000000000000")
                                << QByteArray("000000000000000000000000") << QByteArray("~")
                                << QByteArray("00000000000000000000000000000000")
                                << QByteArray("0388dace60b6a392f328c2b971b2fe78")
                                << QByteArray("ab6e47d42cec13bdf53a67b21257bddf") << true;
    QTest::newRow("GCM case 4") << "AES-128-GCM" << QByteArray("feffe9928665731c6d6a8f9467308308")
                                << QByteArray("cafebabefacedbaddecaf888")
                                << QByteArray("feedfacedeadbeeffeedfacedeadbeefabaddad2")
                                << QByteArray(
                                       "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                                       "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39")
                                << QByteArray(
                                       "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
                                       "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091")
                                << QByteArray("5bc94fbc3221a5db94fae95ae7121a47") << true;
    // AES-CCM, examples 1 to 3 of SP 800-38C, appendix C (4-, 6- and 8-byte tags, 7- to 12-byte nonces).
    QTest::newRow("CCM example 1") << "AES-128-CCM" << QByteArray("404142434445464748494a4b4c4d4e4f")
                                   << QByteArray("10111213141516") << QByteArray("0001020304050607")
                                   << QByteArray("20212223") << QByteArray("7162015b")
                                   << QByteArray("4dac255d") << true;
    QTest::newRow("CCM example 2") << "AES-128-CCM" << QByteArray("404142434445464748494a4b4c4d4e4f")
                                   << QByteArray("1011121314151617")
                                   << QByteArray("000102030405060708090a0b0c0d0e0f")
                                   << QByteArray("202122232425262728292a2b2c2d2e2f")
                                   << QByteArray("d2a1f0e051ea5f62081a7792073d593d")
                                   << QByteArray("1fc64fbfaccd") << true;
    QTest::newRow("CCM example 3") << "AES-128-CCM" << QByteArray("404142434445464748494a4b4c4d4e4f")
                                   << QByteArray("101112131415161718191a1b")
                                   << QByteArray("000102030405060708090a0b0c0d0e0f10111213")
                                   << QByteArray("202122232425262728292a2b2c2d2e2f3031323334353637")
                                   << QByteArray("e3b201a9f5b71a7a9b1ceaeccd97e70b6176aad9a4428aa5")
                                   << QByteArray("484392fbc1b09951") << true;
    // ChaCha20-Poly1305, the AEAD example of RFC 8439.
    QTest::newRow("ChaCha20-Poly1305 RFC 8439")
        << "ChaCha20-Poly1305"
        << QByteArray("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f")
        << QByteArray("070000004041424344454647") << QByteArray("50515253c0c1c2c3c4c5c6c7")
        << QByteArray("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                      "future, sunscreen would be it.")
               .toHex()
        << QByteArray(
               "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb"
               "69da92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675"
               "945585808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116")
        << QByteArray("1ae10b594f09e26a7e902ecbd0600691") << true;
    // OCB, RFC 7253: a 128-bit tag sample and the 96-bit tag sample.
    QTest::newRow("OCB RFC 7253 128-bit tag")
        << "AES-128-OCB" << QByteArray("000102030405060708090a0b0c0d0e0f")
        << QByteArray("bbaa99887766554433221101") << QByteArray("0001020304050607")
        << QByteArray("0001020304050607") << QByteArray("6820b3657b6f615a")
        << QByteArray("5725bda0d3b4eb3a257c9af1f8f03009") << true;
    QTest::newRow("OCB RFC 7253 96-bit tag")
        << "AES-128-OCB" << QByteArray("0f0e0d0c0b0a09080706050403020100")
        << QByteArray("bbaa9988776655443322110d")
        << QByteArray("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627")
        << QByteArray("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627")
        << QByteArray("1792a4e31e0755fb03e31b22116e6c2ddf9efd6e33d536f1a0124b0a55bae884ed93481529c76b6a")
        << QByteArray("d0c515f4d1cdd4fdac4f02aa") << true;
    // AES-SIV, RFC 5297 A.1 (deterministic: no nonce); the synthetic IV is the tag.
    QTest::newRow("SIV RFC 5297") << "AES-128-SIV"
                                  << QByteArray(
                                         "fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")
                                  << QByteArray("~")
                                  << QByteArray("101112131415161718191a1b1c1d1e1f2021222324252627")
                                  << QByteArray("112233445566778899aabbccddee")
                                  << QByteArray("40c02b9690c4dc04daef7f6afe5c")
                                  << QByteArray("85632d07c6e8f37f950acd320a2ecc93") << true;
    // AES-GCM-SIV, RFC 8452 C.1.
    QTest::newRow("GCM-SIV RFC 8452 empty")
        << "AES-128-GCM-SIV" << QByteArray("01000000000000000000000000000000")
        << QByteArray("030000000000000000000000") << QByteArray("~") << QByteArray("") << QByteArray("")
        << QByteArray("dc20e2d83f25705bb49e439eca56de25") << true;
    QTest::newRow("GCM-SIV RFC 8452 8 bytes")
        << "AES-128-GCM-SIV" << QByteArray("01000000000000000000000000000000")
        << QByteArray("030000000000000000000000") << QByteArray("~") << QByteArray("0100000000000000")
        << QByteArray("b5d839330ac7b786") << QByteArray("578782fff6013b815b287c22493a364c") << true;
    // Key wrap, RFC 3394 4.1 and 4.6 (default IV), RFC 5649 (alternative IV).
    QTest::newRow("wrap RFC 3394 4.1")
        << "AES-128-WRAP" << QByteArray("000102030405060708090a0b0c0d0e0f") << QByteArray("a6a6a6a6a6a6a6a6")
        << QByteArray("~") << QByteArray("00112233445566778899aabbccddeeff")
        << QByteArray("1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5") << QByteArray("") << true;
    QTest::newRow("wrap RFC 3394 4.6")
        << "AES-256-WRAP" << QByteArray("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
        << QByteArray("a6a6a6a6a6a6a6a6") << QByteArray("~")
        << QByteArray("00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f")
        << QByteArray("28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21")
        << QByteArray("") << true;
    QTest::newRow("wrap RFC 5649 20 bytes")
        << "AES-192-WRAP-PAD" << QByteArray("5840df6e29b02af1ab493b705bf16ea1ae8338f4dcc176a8")
        << QByteArray("a65959a6") << QByteArray("~") << QByteArray("c37b7e6492584340bed12207808941155068f738")
        << QByteArray("138bdeaa9b8fa7fc61f97742e72248ee5ae6ae5360d1ae6a5f54f373fa543b6a") << QByteArray("")
        << true;
    QTest::newRow("wrap RFC 5649 7 bytes")
        << "AES-192-WRAP-PAD" << QByteArray("5840df6e29b02af1ab493b705bf16ea1ae8338f4dcc176a8")
        << QByteArray("a65959a6") << QByteArray("~") << QByteArray("466f7250617369")
        << QByteArray("afbeb0f07dfbf5419200f2ccb50bb24f") << QByteArray("") << true;
    // Unconnected, the IV is the standard initial value of RFC 3394 §2.2.3.1 and RFC 5649 §3.
    QTest::newRow("wrap RFC 3394 4.1 without IV")
        << "AES-128-WRAP" << QByteArray("000102030405060708090a0b0c0d0e0f") << QByteArray("~")
        << QByteArray("~") << QByteArray("00112233445566778899aabbccddeeff")
        << QByteArray("1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5") << QByteArray("") << true;
    QTest::newRow("wrap RFC 3394 4.6 empty IV")
        << "AES-256-WRAP" << QByteArray("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
        << QByteArray("") << QByteArray("~")
        << QByteArray("00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f")
        << QByteArray("28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21")
        << QByteArray("") << true;
    QTest::newRow("wrap RFC 5649 20 bytes without IV")
        << "AES-192-WRAP-PAD" << QByteArray("5840df6e29b02af1ab493b705bf16ea1ae8338f4dcc176a8")
        << QByteArray("~") << QByteArray("~") << QByteArray("c37b7e6492584340bed12207808941155068f738")
        << QByteArray("138bdeaa9b8fa7fc61f97742e72248ee5ae6ae5360d1ae6a5f54f373fa543b6a") << QByteArray("")
        << true;
    // SP 800-38A F.2.1 and F.5.1.
    const QByteArray blocks("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    QTest::newRow("CBC SP 800-38A") << "AES-128-CBC" << QByteArray("2b7e151628aed2a6abf7158809cf4f3c")
                                    << QByteArray("000102030405060708090a0b0c0d0e0f") << QByteArray("~")
                                    << blocks
                                    << QByteArray(
                                           "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                           "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7")
                                    << QByteArray("") << false;
    QTest::newRow("CTR SP 800-38A") << "AES-128-CTR" << QByteArray("2b7e151628aed2a6abf7158809cf4f3c")
                                    << QByteArray("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff") << QByteArray("~")
                                    << blocks
                                    << QByteArray(
                                           "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                                           "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee")
                                    << QByteArray("") << true;
}

void TestCiphers::vectors()
{
    QFETCH(QString, cipher);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, aad);
    QFETCH(QByteArray, plaintext);
    QFETCH(QByteArray, ciphertext);
    QFETCH(QByteArray, tag);
    QFETCH(bool, padding);

    const QString name = listed(cipher);
    QVERIFY2(!name.isEmpty(), "every build of OpenSSL 3.5 provides these");
    const int tagLength = tag.isEmpty() ? 16 : int(tag.size() / 2);

    CipherElement encrypt(registry, name, true, tagLength, padding);
    QVERIFY(encrypt);
    encrypt.feed({port(plaintext), port(key), port(iv), port(aad)});
    QCOMPARE(encrypt->statusMessage(), QString());
    QCOMPARE(encrypt->output(0)->toHex(), ciphertext);
    QCOMPARE(encrypt->output(1)->toHex(), tag);

    CipherElement decrypt(registry, name, false, tagLength, padding);
    decrypt.feed({port(ciphertext), port(key), port(iv), port(aad), tag.isEmpty() ? port("~") : port(tag)});
    QCOMPARE(decrypt->statusMessage(), QString());
    QCOMPARE(decrypt->output(0)->toHex(), plaintext);
}

void TestCiphers::errors_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<int>("tagLength");
    QTest::addColumn<bool>("padding");
    QTest::addColumn<QList<QByteArray>>("inputs"); // hex, "~" unconnected
    QTest::addColumn<QString>("message"); // empty: Ok
    QTest::addColumn<bool>("exact"); // else OpenSSL's reasons may follow

    using L = QList<QByteArray>;
    const QByteArray key16("000102030405060708090a0b0c0d0e0f");
    const QByteArray key32 = key16 + key16;
    const QByteArray iv16("0f0e0d0c0b0a09080706050403020100");
    const QByteArray iv12("0f0e0d0c0b0a090807060504");
    const QByteArray block("00112233445566778899aabbccddeeff");
    const QByteArray tag16("00000000000000000000000000000000");
    const QString ok;

    QTest::newRow("key too short") << true << "AES-128-CBC" << 16 << true << L {block, key16.left(30), iv16}
                                   << "Key must be 16 bytes, got 15" << true;
    QTest::newRow("key too long") << false << "AES-256-GCM" << 16 << true
                                  << L {block, key32 + "00", iv12, "~", tag16}
                                  << "Key must be 32 bytes, got 33" << true;
    QTest::newRow("empty key") << true << "AES-128-CBC" << 16 << true << L {block, "", iv16}
                               << "Key must be 16 bytes, got 0" << true;
    QTest::newRow("variable key length")
        << true << "BF-CBC" << 16 << true << L {block, "0102030405", "0001020304050607"} << ok << true;
    // Variable key lengths do not stretch to nothing.
    QTest::newRow("BF-CBC empty key") << true << "BF-CBC" << 16 << true << L {block, "", "0001020304050607"}
                                      << "Key must be 16 bytes, got 0" << true;
    QTest::newRow("RC4 empty key") << true << "RC4" << 16 << true << L {block, "", "~"}
                                   << "Key must be 16 bytes, got 0" << true;
    QTest::newRow("RC2-CBC empty key") << true << "RC2-CBC" << 16 << true << L {block, "", "0001020304050607"}
                                       << "Key must be 16 bytes, got 0" << true;
    QTest::newRow("CAST5-CBC empty key")
        << true << "CAST5-CBC" << 16 << true << L {block, "", "0001020304050607"}
        << "Key must be 16 bytes, got 0" << true;
    QTest::newRow("RC4 long key") << true << "RC4" << 16 << true << L {block, QByteArray(512, 'a'), "~"} << ok
                                  << true;
    QTest::newRow("no IV") << true << "AES-128-CBC" << 16 << true << L {block, key16, "~"}
                           << "This cipher needs a 16 byte IV" << true;
    QTest::newRow("empty IV") << false << "AES-128-CBC" << 16 << true << L {block, key16, ""}
                              << "This cipher needs a 16 byte IV" << true;
    QTest::newRow("short IV") << true << "AES-128-CBC" << 16 << true << L {block, key16, iv12}
                              << "IV must be 16 bytes, got 12" << true;
    QTest::newRow("CTR IV of 8 bytes")
        << true << "AES-128-CTR" << 16 << true << L {block, key16, iv16.left(16)}
        << "IV must be 16 bytes, got 8" << true;
    QTest::newRow("GCM takes a 16-byte IV")
        << true << "AES-128-GCM" << 16 << true << L {block, key16, iv16} << ok << true;
    QTest::newRow("ChaCha20-Poly1305 IV too long")
        << true << "ChaCha20-Poly1305" << 16 << true << L {block, key32, iv12 + "00"}
        << "IV must be 12 bytes, got 13" << true;
    QTest::newRow("ECB ignores the IV")
        << true << "AES-128-ECB" << 16 << true << L {block, key16, "0102"} << ok << true;
    QTest::newRow("AAD on CBC") << true << "AES-128-CBC" << 16 << true << L {block, key16, iv16, "01"}
                                << "AAD is only supported by AEAD ciphers" << true;
    QTest::newRow("empty AAD on CBC")
        << true << "AES-128-CBC" << 16 << true << L {block, key16, iv16, ""} << ok << true;
    QTest::newRow("GCM without tag") << false << "AES-128-GCM" << 16 << true
                                     << L {block, key16, iv12, "~", "~"}
                                     << "AEAD decryption needs the authentication tag" << true;
    QTest::newRow("GCM empty tag") << false << "AES-128-GCM" << 16 << true << L {block, key16, iv12, "~", ""}
                                   << "AEAD decryption needs the authentication tag" << true;
    QTest::newRow("GCM 1-byte tag") << false << "AES-128-GCM" << 16 << true
                                    << L {block, key16, iv12, "~", "00"} << "Tag must be 16 bytes, got 1"
                                    << true;
    QTest::newRow("ChaCha20-Poly1305 3-byte tag")
        << false << "ChaCha20-Poly1305" << 16 << true << L {block, key32, iv12, "~", "000000"}
        << "Tag must be 16 bytes, got 3" << true;
    QTest::newRow("OCB 2-byte tag") << false << "AES-128-OCB" << 16 << true
                                    << L {block, key16, iv12, "~", "0000"} << "Tag must be 16 bytes, got 2"
                                    << true;
    QTest::newRow("SIV 12-byte tag") << false << "AES-128-SIV" << 16 << true
                                     << L {block, key32, "~", "~", iv12} << "Tag must be 16 bytes, got 12"
                                     << true;
    QTest::newRow("GCM 17-byte tag") << false << "AES-128-GCM" << 16 << true
                                     << L {block, key16, iv12, "~", tag16 + "00"}
                                     << "Tag must be 16 bytes, got 17" << true;
    QTest::newRow("GCM wrong tag") << false << "AES-128-GCM" << 16 << true
                                   << L {block, key16, iv12, "~", tag16} << wrongFinal << false;
    QTest::newRow("CCM wrong tag") << false << "AES-128-CCM" << 4 << true
                                   << L {"7162015b", "404142434445464748494a4b4c4d4e4f", "10111213141516",
                                         "0001020304050607", "4dac255e"}
                                   << wrongUpdate << false;
    QTest::newRow("CCM odd tag length")
        << true << "AES-128-CCM" << 5 << true << L {block, key16, iv12}
        << "Saved value \u201c5\u201d of option \u201ctaglen\u201d is not available" << false;
    QTest::newRow("CCM odd expected tag")
        << false << "AES-128-CCM" << 16 << true << L {block, key16, iv12, "~", "0000000000"}
        << "Tag must be 16 bytes, got 5" << true;
    // A tag cut short is refused, whatever the mode accepts: only the length set is taken.
    QTest::newRow("GCM 8-byte tag, 16 expected")
        << false << "AES-128-GCM" << 16 << true << L {block, key16, iv12, "~", tag16.left(16)}
        << "Tag must be 16 bytes, got 8" << true;
    QTest::newRow("GCM 4-byte tag, 12 expected")
        << false << "AES-128-GCM" << 12 << true << L {block, key16, iv12, "~", tag16.left(8)}
        << "Tag must be 12 bytes, got 4" << true;
    QTest::newRow("GCM 16-byte tag, 12 expected")
        << false << "AES-128-GCM" << 12 << true << L {block, key16, iv12, "~", tag16}
        << "Tag must be 12 bytes, got 16" << true;
    QTest::newRow("ChaCha20-Poly1305 4-byte tag, 16 expected")
        << false << "ChaCha20-Poly1305" << 16 << true << L {block, key32, iv12, "~", tag16.left(8)}
        << "Tag must be 16 bytes, got 4" << true;
    QTest::newRow("CCM 8-byte tag, 16 expected")
        << false << "AES-128-CCM" << 16 << true << L {block, key16, iv12, "~", tag16.left(16)}
        << "Tag must be 16 bytes, got 8" << true;
    QTest::newRow("OCB 12-byte tag, 16 expected")
        << false << "AES-128-OCB" << 16 << true << L {block, key16, iv12, "~", tag16.left(24)}
        << "Tag must be 16 bytes, got 12" << true;
    // RFC 3610 §2: a CCM nonce of 7 to 13 bytes; RFC 7253 §4.2: an OCB nonce of at most 15.
    QTest::newRow("CCM 6-byte nonce")
        << true << "AES-128-CCM" << 16 << true << L {block, key16, iv12.left(12)}
        << "CCM takes a nonce of 7 to 13 bytes, got 6" << true;
    QTest::newRow("CCM 14-byte nonce")
        << true << "AES-128-CCM" << 16 << true << L {block, key16, iv12 + "0102"}
        << "CCM takes a nonce of 7 to 13 bytes, got 14" << true;
    QTest::newRow("CCM 7-byte nonce")
        << true << "AES-128-CCM" << 16 << true << L {block, key16, iv12.left(14)} << ok << true;
    QTest::newRow("CCM 13-byte nonce")
        << true << "AES-128-CCM" << 16 << true << L {block, key16, iv12 + "01"} << ok << true;
    QTest::newRow("OCB 16-byte nonce") << true << "AES-128-OCB" << 16 << true << L {block, key16, iv16}
                                       << "OCB takes a nonce of 1 to 15 bytes, got 16" << true;
    QTest::newRow("OCB 1-byte nonce")
        << true << "AES-128-OCB" << 16 << true << L {block, key16, "01"} << ok << true;
    QTest::newRow("CBC without padding, 17 bytes")
        << true << "AES-128-CBC" << 16 << false << L {block + "00", key16, iv16}
        << "Encryption failed (data not a multiple of the block size without padding?)" << false;
    QTest::newRow("CBC decryption ignores a tag")
        << false << "AES-128-CBC" << 16 << false << L {block, key16, iv16, "~", "00"} << ok << true;
}

void TestCiphers::errors()
{
    QFETCH(bool, encrypt);
    QFETCH(QString, cipher);
    QFETCH(int, tagLength);
    QFETCH(bool, padding);
    QFETCH(QList<QByteArray>, inputs);
    QFETCH(QString, message);
    QFETCH(bool, exact);

    const QString name = listed(cipher);
    if (name.isEmpty())
        QSKIP("cipher not provided");
    CipherElement element(registry, name, encrypt, tagLength, padding);
    QList<graph::PortValue> values;
    for (const QByteArray &input : inputs)
        values << port(input);
    element.feed(values);
    if (exact)
        QCOMPARE(element->statusMessage(), message);
    else
        QVERIFY2(element->statusMessage().startsWith(message), qPrintable(element->statusMessage()));
    QCOMPARE(element->status(), int(message.isEmpty() ? NodeModel::Ok : NodeModel::Error));
    for (unsigned i = 0; i < element->portCount(PortType::Out); ++i)
        QCOMPARE(element->output(int(i)).has_value(), message.isEmpty());
    QCOMPARE(ERR_peek_error(), 0UL);
}

void TestCiphers::unavailableCipher()
{
    CipherRequest request;
    request.cipher = QStringLiteral("NO-SUCH-CIPHER");
    request.key = QByteArray(16, 'k');
    try {
        runCipherRequest(request);
        QFAIL("no error");
    } catch (const std::runtime_error &error) {
        QVERIFY2(QString::fromUtf8(error.what())
                     .startsWith(QLatin1String("Cipher NO-SUCH-CIPHER is not available")),
                 error.what());
    }
    QCOMPARE(ERR_peek_error(), 0UL);
}

void TestCiphers::roundTripAndTamper_data()
{
    QTest::addColumn<QString>("cipher");
    for (const CipherFamily &family : cipherFamilies()) {
        for (const QString &cipher : family.ciphers)
            QTest::newRow(qPrintable(cipher)) << cipher;
    }
}

void TestCiphers::roundTripAndTamper()
{
    QFETCH(QString, cipher);
    const CipherFacts facts = factsOf(cipher);
    const bool wrap = facts.mode == EVP_CIPH_WRAP_MODE;
    const bool fixedTag = facts.mode == EVP_CIPH_SIV_MODE || facts.mode == EVP_CIPH_GCM_SIV_MODE;
    QList<int> lengths {0, 1, 16, 33, 100};
    if (wrap)
        lengths = cipher.contains(QLatin1String("PAD"), Qt::CaseInsensitive) ? QList<int> {1, 8, 20}
                                                                             : QList<int> {16, 24, 40};
    else if (facts.mode == EVP_CIPH_XTS_MODE || facts.cts)
        lengths = {17, 32, 100};
    QList<int> tagLengths {16};
    if (facts.aead && !fixedTag)
        tagLengths = {4, 12, 16};
    // Wrapping checks its own integrity; the other ciphers without a tag cannot notice a change.
    const bool authenticated = facts.aead || wrap;

    const QByteArray key = randomBytes(facts.keyLength);
    const QByteArray iv = randomBytes(facts.ivLength);
    const graph::PortValue ivPort = facts.ivLength > 0 ? graph::PortValue(iv) : std::nullopt;
    const graph::PortValue aad = facts.aead ? graph::PortValue(QByteArray("associated")) : std::nullopt;

    for (const int tagLength : tagLengths) {
        CipherElement encrypt(registry, cipher, true, tagLength);
        CipherElement decrypt(registry, cipher, false, tagLength);
        QVERIFY(encrypt && decrypt);
        for (const int length : lengths) {
            const QString where = QStringLiteral("%1 bytes, tag %2").arg(length).arg(tagLength);
            const QByteArray plaintext = randomBytes(length);
            encrypt.feed({plaintext, key, ivPort, aad});
            QVERIFY2(encrypt->status() == NodeModel::Ok, qPrintable(where + ": " + encrypt->statusMessage()));
            QVERIFY(encrypt->output(0).has_value() && encrypt->output(1).has_value());
            const QByteArray ciphertext = *encrypt->output(0);
            const QByteArray tag = *encrypt->output(1);
            QCOMPARE(tag.size(), facts.aead ? tagLength : 0);

            decrypt.feed({ciphertext, key, ivPort, aad, facts.aead ? graph::PortValue(tag) : std::nullopt});
            QVERIFY2(decrypt->status() == NodeModel::Ok, qPrintable(where + ": " + decrypt->statusMessage()));
            QCOMPARE(decrypt->output(0)->toHex(), plaintext.toHex());
            if (!authenticated)
                continue;

            // Each input in turn with one byte changed; the others as they were.
            const QList<graph::PortValue> good {ciphertext, key, ivPort, aad,
                                                facts.aead ? graph::PortValue(tag) : std::nullopt};
            for (int input = 0; input < good.size(); ++input) {
                if (!good.at(input) || good.at(input)->isEmpty())
                    continue;
                QList<graph::PortValue> changed = good;
                QByteArray bytes = *changed.at(input);
                // Not a parity bit of a DES key, and in the half of an SIV key that an empty
                // message still depends on.
                bytes[0] = char(bytes.at(0) ^ 0x10);
                changed[input] = bytes;
                decrypt.feed(changed);
                const QString message = decrypt->statusMessage();
                QVERIFY2(decrypt->status() == NodeModel::Error
                             && (message.startsWith(wrongFinal) || message.startsWith(wrongUpdate)),
                         qPrintable(where + QStringLiteral(", input %1 changed: ").arg(input) + message));
                QVERIFY(!decrypt->output(0).has_value());
                decrypt.feed(good);
                QCOMPARE(decrypt->status(), int(NodeModel::Ok));
            }
        }
    }
}

void TestCiphers::onlyTheExpectedTagOpens_data()
{
    QTest::addColumn<QString>("cipher");
    for (const CipherFamily &family : cipherFamilies()) {
        for (const QString &cipher : family.ciphers) {
            if (factsOf(cipher).aead)
                QTest::newRow(qPrintable(cipher)) << cipher;
        }
    }
}

// Whoever can alter a message can also cut its tag: for every tag length the element offers,
// decryption opens the message with a tag of that length only, and refuses the real tag cut
// or lengthened to any other drawn length with the length it expects.
void TestCiphers::onlyTheExpectedTagOpens()
{
    QFETCH(QString, cipher);
    const CipherFacts facts = factsOf(cipher);
    QList<int> offered = aeadTagChoices(cipher);
    if (offered.isEmpty()) {
        for (int length = shortestAeadTag; length <= longestAeadTag; ++length)
            offered << length;
    }
    QRandomGenerator draw(quint32(qHash(cipher)));
    const QByteArray key = randomBytes(facts.keyLength);
    const graph::PortValue iv
        = facts.ivLength > 0 ? graph::PortValue(randomBytes(facts.ivLength)) : std::nullopt;
    const QByteArray plaintext = randomBytes(int(draw.bounded(1, 40)));
    for (const int expected : std::as_const(offered)) {
        CipherElement encrypt(registry, cipher, true, expected);
        CipherElement decrypt(registry, cipher, false, expected);
        QVERIFY(encrypt && decrypt);
        encrypt.feed({plaintext, key, iv, std::nullopt});
        QVERIFY2(encrypt->status() == NodeModel::Ok, qPrintable(encrypt->statusMessage()));
        const QByteArray ciphertext = *encrypt->output(0);
        const QByteArray tag = *encrypt->output(1);
        QCOMPARE(tag.size(), expected);
        decrypt.feed({ciphertext, key, iv, std::nullopt, tag});
        QVERIFY2(decrypt->status() == NodeModel::Ok, qPrintable(decrypt->statusMessage()));
        QCOMPARE(decrypt->output(0)->toHex(), plaintext.toHex());
        for (int i = 0; i < 6; ++i) {
            int length = int(draw.bounded(1, longestAeadTag + 5));
            if (length == expected)
                length = expected > 1 ? expected - 1 : expected + 1;
            const QByteArray other
                = length <= tag.size() ? tag.left(length) : tag + randomBytes(length - int(tag.size()));
            decrypt.feed({ciphertext, key, iv, std::nullopt, other});
            QCOMPARE(decrypt->status(), int(NodeModel::Error));
            QCOMPARE(decrypt->statusMessage(),
                     QStringLiteral("Tag must be %1 bytes, got %2").arg(expected).arg(length));
            QVERIFY(!decrypt->output(0).has_value());
        }
    }
    QCOMPARE(ERR_peek_error(), 0UL);
}

void TestCiphers::keyWrapRefusesEmptyData_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<bool>("encrypt");
    for (const CipherFamily &family : cipherFamilies()) {
        for (const QString &cipher : family.ciphers) {
            if (factsOf(cipher).mode != EVP_CIPH_WRAP_MODE)
                continue;
            QTest::addRow("%s wrap", qPrintable(cipher)) << cipher << true;
            QTest::addRow("%s unwrap", qPrintable(cipher)) << cipher << false;
        }
    }
}

// Wrapping nothing gave nothing with status Ok, and unwrapping nothing passed as authentic.
void TestCiphers::keyWrapRefusesEmptyData()
{
    QFETCH(QString, cipher);
    QFETCH(bool, encrypt);
    const CipherFacts facts = factsOf(cipher);
    CipherElement element(registry, cipher, encrypt);
    QVERIFY(element);
    QList<graph::PortValue> inputs {
        QByteArray(), randomBytes(facts.keyLength),
        facts.ivLength > 0 ? graph::PortValue(randomBytes(facts.ivLength)) : std::nullopt, std::nullopt};
    if (!encrypt)
        inputs << std::nullopt;
    element.feed(inputs);
    QCOMPARE(element->status(), int(NodeModel::Error));
    QCOMPARE(element->statusMessage(),
             encrypt ? QStringLiteral("Key wrap needs data: there is nothing to wrap")
                     : QStringLiteral("Key unwrap needs data: an empty value is not authentic"));
    for (unsigned i = 0; i < element->portCount(PortType::Out); ++i)
        QVERIFY(!element->output(int(i)).has_value());
    QCOMPARE(ERR_peek_error(), 0UL);
}

void TestCiphers::pieces_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<bool>("padding");
    QTest::addColumn<qsizetype>("pieceSize");
    for (const char *cipher : {"AES-128-GCM", "ChaCha20-Poly1305", "AES-256-OCB", "AES-128-CBC",
                               "AES-128-CTR", "AES-128-CFB8", "ChaCha20", "DES-EDE3-CBC"}) {
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(16), qsizetype(33)})
            QTest::addRow("%s, pieces of %lld", cipher, qlonglong(piece))
                << QString::fromLatin1(cipher) << true << piece;
    }
    QTest::newRow("CBC without padding, pieces of 5") << "AES-128-CBC" << false << qsizetype(5);
}

// Updates in pieces give what one update gives, both ways, also for the associated data.
void TestCiphers::pieces()
{
    QFETCH(QString, cipher);
    QFETCH(bool, padding);
    QFETCH(qsizetype, pieceSize);
    const QString name = listed(cipher);
    if (name.isEmpty())
        QSKIP("cipher not provided");
    const CipherFacts facts = factsOf(name);
    CipherRequest request;
    request.cipher = name;
    request.padding = padding;
    request.data = randomBytes(96);
    request.key = randomBytes(facts.keyLength);
    request.iv = randomBytes(facts.ivLength);
    if (facts.aead)
        request.aad = randomBytes(21);
    const CipherOutcome whole = runCipherRequest(request);
    const CipherOutcome pieces = runCipherRequest(request, pieceSize);
    QCOMPARE(pieces.data.toHex(), whole.data.toHex());
    QCOMPARE(pieces.tag.toHex(), whole.tag.toHex());

    const QByteArray plaintext = request.data;
    request.encrypt = false;
    request.data = whole.data;
    request.tag = whole.tag;
    QCOMPARE(runCipherRequest(request, pieceSize).data.toHex(), plaintext.toHex());
}

void TestCiphers::onePieceCiphers_data()
{
    QTest::addColumn<QString>("cipher");
    for (const char *cipher :
         {"AES-128-CCM", "AES-128-SIV", "AES-128-GCM-SIV", "AES-128-XTS", "AES-128-WRAP", "AES-128-CBC-CTS"})
        QTest::newRow(cipher) << QString::fromLatin1(cipher);
}

// Modes that take each update as a whole message refuse more than one piece instead of
// producing a wrong result.
void TestCiphers::onePieceCiphers()
{
    QFETCH(QString, cipher);
    const QString name = listed(cipher);
    if (name.isEmpty())
        QSKIP("cipher not provided");
    const CipherFacts facts = factsOf(name);
    CipherRequest request;
    request.cipher = name;
    request.data = randomBytes(32);
    request.key = randomBytes(facts.keyLength);
    request.iv = randomBytes(facts.ivLength);
    const CipherOutcome whole = runCipherRequest(request);
    const CipherOutcome exact = runCipherRequest(request, 32);
    QCOMPARE(exact.data.toHex(), whole.data.toHex());
    QCOMPARE(exact.tag.toHex(), whole.tag.toHex());
    try {
        runCipherRequest(request, 16);
        QFAIL("no error");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("This cipher takes at most 16 bytes of data or AAD at once"));
    }
    if (facts.aead && facts.mode != EVP_CIPH_GCM_SIV_MODE) {
        request.aad = randomBytes(17);
        try {
            runCipherRequest(request, 16);
            QFAIL("no error");
        } catch (const std::runtime_error &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("This cipher takes at most 16 bytes of data or AAD at once"));
        }
    }
}

TEMBRIX_TEST(TestCiphers)
#include "tst_ciphers.moc"
