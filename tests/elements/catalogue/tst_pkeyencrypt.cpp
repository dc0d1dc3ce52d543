/*
 * Drives the RSA and SM2 encryption and decryption elements through their ports, with a DER key on
 * input 0 and data on input 1, then reads back status, message and output 0. Qt Test runs
 * initTestCase first; it fills the registry and generates the key pairs that the later tests
 * share, so those tests depend on it. Elements come fresh from make, and RSA ones can be set
 * through their combo boxes with choose. Results are checked element against element, against the
 * openssl command line tool in both directions, and by the error shown when a key, a length or an
 * option does not fit.
 */
#include "KeyTestSupport.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QTest>

#include <memory>

using namespace keytest;

namespace {

// Owns one node and keeps a second, typed pointer to the same object. The pointer stays valid when
// an Element is moved, because the node itself stays on the heap, but it dies with the owner.
struct Element
{
    std::unique_ptr<graph::NodeModel> owner;
    // Borrowed from owner, so it must not be deleted; null if the node is not a CryptoModel.
    CryptoModel *model = nullptr;

    // A missing output and an empty one both come back as an empty array, so status has to be
    // checked where that difference matters.
    QByteArray out() const { return model->output(0).value_or(QByteArray()); }
    QString message() const { return model->statusMessage(); }
};

// Both halves of one key in DER form. A pair with empty arrays means that the key type was not
// available.
struct KeyPair
{
    QByteArray privateDer;
    QByteArray publicDer;
};

// The public half is derived from the private one, so the two always belong together. A bits value
// of 0 is used for SM2, where the curve fixes the size.
KeyPair makeKeys(const QByteArray &algorithm, size_t bits = 0)
{
    const QByteArray privateDer = generateKeyPair({QString::fromLatin1(algorithm), algorithm, {}, bits});
    // The key object returned by parseKey is a temporary that lives until the end of this full
    // expression, which is long enough for the raw pointer passed to exportPublicKey.
    return {privateDer, exportPublicKey(parseKey(privateDer).get(), false)};
}

// Selects the options of an RSA element; "padding" first, as the user would.
void choose(CryptoModel *model, const QString &padding, const QString &digest)
{
    const QList<QComboBox *> boxes = model->detailsWidget()->findChildren<QComboBox *>();
    // A failed check leaves only this helper: the test is marked as failed, but its caller carries
    // on with the next statement.
    QCOMPARE(boxes.size(), 2);
    for (QComboBox *box : boxes) {
        // The box that lists the padding text is the padding box, and the other one is searched
        // for the digest. This works in whichever order findChildren returns them: with "OAEP" and
        // "SHA1", the digest box gives -1 for "OAEP" and so is set to "SHA1".
        const QString wanted = box->findText(padding) >= 0 ? padding : digest;
        const int index = box->findText(wanted);
        QVERIFY2(index >= 0, qPrintable(wanted));
        box->setCurrentIndex(index);
    }
    // Reading the options back by key shows that the change in the widget has reached the model.
    QCOMPARE(model->optionText(QStringLiteral("padding")), padding);
    QCOMPARE(model->optionText(QStringLiteral("digest")), digest);
}

// openssl names for the digests of the OAEP rows.
QString opensslDigest(const QString &digest)
{
    // Names that are not matched fall through to sha256, so a new OAEP row with another digest
    // needs its own branch here, or openssl would be run with the wrong hash.
    if (digest == QLatin1String("SHA1"))
        return QStringLiteral("sha1");
    if (digest == QLatin1String("SHA2-512"))
        return QStringLiteral("sha512");
    return QStringLiteral("sha256");
}

// Builds the pkeyutl arguments that match an element's options, to be appended to the command. The
// digest matters for OAEP only.
QStringList paddingOptions(const QString &padding, const QString &digest)
{
    if (padding == QLatin1String("OAEP")) {
        // OAEP uses a hash for the label and another for the MGF1 mask. Both are named and set to
        // the same digest, because decryption fails if either differs between the two sides.
        return {QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:oaep"),
                QStringLiteral("-pkeyopt"), QStringLiteral("rsa_oaep_md:") + opensslDigest(digest),
                QStringLiteral("-pkeyopt"), QStringLiteral("rsa_mgf1_md:") + opensslDigest(digest)};
    }
    if (padding == QLatin1String("None"))
        return {QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:none")};
    if (padding == QLatin1String("PKCS#1 v1.5"))
        return {QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:pkcs1")};
    // SM2 rows carry an empty padding and end up here: pkeyutl then gets no extra options.
    return {};
}

} // namespace

// Qt Test calls each private slot as a test, apart from initTestCase and the slots ending in
// _data, which supply the rows for the test of the same name. The members are filled once and only
// read afterwards, so the tests do not depend on each other's order.
class TestPkeyEncrypt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void registration();
    void options();
    void roundTrip_data();
    void roundTrip();
    void randomisedPaddings_data();
    void randomisedPaddings();
    void oaepLengthLimit();
    void mismatchedDecryption_data();
    void mismatchedDecryption();
    void pkcs1WrongKeyFails();
    void everyOaepDigestRoundTripsOrIsRefused();
    void errors_data();
    void errors();
    void opensslEncrypts_data();
    void opensslEncrypts();
    void opensslDecrypts_data();
    void opensslDecrypts();

private:
    Element make(const QString &type);

    graph::ModelRegistry registry;
    // A 2048-bit key, so modulus and ciphertext are 256 bytes long; the lengths in the test rows
    // are worked out from that.
    KeyPair rsa;
    // Stays empty if SM2 is not available, which is what the SM2 rows test before they skip.
    KeyPair sm2;
};

// Each call creates a new node with default options and no inputs, so no state carries over from
// one test to the next. The type must be registered, as the callers use the model without a null
// check.
Element TestPkeyEncrypt::make(const QString &type)
{
    Element element;
    element.owner = registry.create(type);
    element.model = qobject_cast<CryptoModel *>(element.owner.get());
    return element;
}

void TestPkeyEncrypt::initTestCase()
{
    loadProviders();
    registerRsa(registry);
    registerEcc(registry);
    rsa = makeKeys("RSA", 2048);
    if (keyTypeAvailable("SM2"))
        sm2 = makeKeys("SM2");
}

// Pins the names, categories and port order that the other tests build on: input 0 takes the key,
// input 1 the data.
void TestPkeyEncrypt::registration()
{
    for (const QString &type : {QStringLiteral("RSA Encrypt"), QStringLiteral("RSA Decrypt")}) {
        QVERIFY(registry.contains(type));
        QCOMPARE(registry.category(type), QStringLiteral("RSA"));
    }
    if (keyTypeAvailable("SM2")) {
        QCOMPARE(registry.category(QStringLiteral("SM2 Encrypt")), QStringLiteral("ECC/SM2"));
        QCOMPARE(registry.category(QStringLiteral("SM2 Decrypt")), QStringLiteral("ECC/SM2"));
    }
    const Element encrypt = make(QStringLiteral("RSA Encrypt"));
    QCOMPARE(encrypt.model->portLabel(graph::PortType::In, 0), QStringLiteral("Public key"));
    QCOMPARE(encrypt.model->portLabel(graph::PortType::In, 1), QStringLiteral("Plaintext"));
    QCOMPARE(encrypt.model->portLabel(graph::PortType::Out, 0), QStringLiteral("Ciphertext"));
    const Element decrypt = make(QStringLiteral("RSA Decrypt"));
    QCOMPARE(decrypt.model->portLabel(graph::PortType::In, 0), QStringLiteral("Private key"));
    QCOMPARE(decrypt.model->portLabel(graph::PortType::In, 1), QStringLiteral("Ciphertext"));
    QCOMPARE(decrypt.model->portLabel(graph::PortType::Out, 0), QStringLiteral("Plaintext"));
}

void TestPkeyEncrypt::options()
{
    const Element encrypt = make(QStringLiteral("RSA Decrypt"));
    const QList<QComboBox *> boxes = encrypt.model->detailsWidget()->findChildren<QComboBox *>();
    QCOMPARE(boxes.size(), 2);
    // mismatchedDecryption leaves its decrypting element at these defaults, so changing them
    // changes what that test compares.
    QCOMPARE(encrypt.model->optionText(QStringLiteral("padding")), QStringLiteral("OAEP"));
    QCOMPARE(encrypt.model->optionText(QStringLiteral("digest")), QStringLiteral("SHA2-256"));
    // The padding box is recognised by its three entries, as the order of the boxes is not relied
    // on; the other box must then offer the whole digest list.
    QComboBox *padding = boxes.at(0)->count() == 3 ? boxes.at(0) : boxes.at(1);
    QCOMPARE(padding->itemText(0), QStringLiteral("OAEP"));
    QCOMPARE(padding->itemText(1), QStringLiteral("PKCS#1 v1.5"));
    QCOMPARE(padding->itemText(2), QStringLiteral("None"));
    QCOMPARE((boxes.at(0) == padding ? boxes.at(1) : boxes.at(0))->count(), digestNames().size());
    // SM2 has nothing to choose, so the element has no combo boxes and the option reads as empty.
    // The tests therefore call choose for RSA only, since it insists on two boxes.
    if (keyTypeAvailable("SM2")) {
        const Element sm2Encrypt = make(QStringLiteral("SM2 Encrypt"));
        QVERIFY(sm2Encrypt.model->detailsWidget()->findChildren<QComboBox *>().isEmpty());
        QVERIFY(sm2Encrypt.model->optionText(QStringLiteral("padding")).isEmpty());
    }
}

void TestPkeyEncrypt::roundTrip_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("padding");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<int>("length");

    // OAEP leaves 256 - 2 * hash length - 2 bytes for the plaintext, so 32 bytes are well within
    // the 190 that SHA2-256 allows.
    QTest::newRow("OAEP SHA2-256") << "RSA"
                                   << "OAEP"
                                   << "SHA2-256" << 32;
    // The longest plaintext for SHA1 with its 20-byte hash: 256 - 2 * 20 - 2 = 214.
    QTest::newRow("OAEP SHA1") << "RSA"
                               << "OAEP"
                               << "SHA1" << 214;
    QTest::newRow("OAEP SHA2-512") << "RSA"
                                   << "OAEP"
                                   << "SHA2-512" << 1;
    // An empty plaintext is valid for OAEP and must come back as a successful, empty result.
    QTest::newRow("OAEP SHA3-256 empty") << "RSA"
                                         << "OAEP"
                                         << "SHA3-256" << 0;
    // PKCS#1 v1.5 padding takes at least 11 bytes, so 256 - 11 = 245 is the longest plaintext.
    QTest::newRow("PKCS#1 v1.5") << "RSA"
                                 << "PKCS#1 v1.5"
                                 << "SHA2-256" << 245;
    QTest::newRow("PKCS#1 v1.5 short") << "RSA"
                                       << "PKCS#1 v1.5"
                                       << "SHA2-256" << 3;
    // Without padding the input must be exactly as long as the modulus.
    QTest::newRow("None") << "RSA"
                          << "None"
                          << "SHA2-256" << 256;
    QTest::newRow("SM2") << "SM2"
                         << ""
                         << "" << 100;
    QTest::newRow("SM2 one byte") << "SM2"
                                  << ""
                                  << "" << 1;
}

void TestPkeyEncrypt::roundTrip()
{
    QFETCH(QString, scheme);
    QFETCH(QString, padding);
    QFETCH(QString, digest);
    QFETCH(int, length);
    const bool isRsa = scheme == QLatin1String("RSA");
    if (!isRsa && sm2.privateDer.isEmpty())
        QSKIP("SM2 not provided");
    const KeyPair &keys = isRsa ? rsa : sm2;
    // At least one byte is requested and the result is then cut to length, so randomBytes is never
    // asked for zero bytes: length 0 draws one byte and keeps none.
    QByteArray plaintext = randomBytes(std::max(length, 1)).left(length);
    // A 2048-bit modulus has its top bit set, so its first byte is at least 0x80, and a plaintext
    // of the same length starting with 0x01 is always smaller.
    if (padding == QLatin1String("None"))
        plaintext[0] = 0x01; // raw RSA needs a number below the modulus

    const Element encrypt = make(scheme + QStringLiteral(" Encrypt"));
    const Element decrypt = make(scheme + QStringLiteral(" Decrypt"));
    if (isRsa) {
        choose(encrypt.model, padding, digest);
        choose(decrypt.model, padding, digest);
    }
    encrypt.model->setInput(0, keys.publicDer);
    encrypt.model->setInput(1, plaintext);
    // The status is read straight after the last setInput with no call to evaluate, so setting an
    // input has to bring the result up to date by itself.
    QVERIFY2(encrypt.model->status() == graph::NodeModel::Ok, qPrintable(encrypt.message()));
    // An RSA ciphertext is as long as the modulus whatever the plaintext length. SM2 ciphertext
    // varies in length, so it is not checked here.
    if (isRsa)
        QCOMPARE(encrypt.out().size(), 256);
    decrypt.model->setInput(0, keys.privateDer);
    decrypt.model->setInput(1, encrypt.out());
    // The status has to be checked first: for the empty row, a failed decryption would also give
    // an empty out() and pass the comparison below.
    QVERIFY2(decrypt.model->status() == graph::NodeModel::Ok, qPrintable(decrypt.message()));
    QCOMPARE(decrypt.out(), plaintext);
    // OpenSSL collects errors in a queue per thread; entries left behind could turn up in the
    // report of a later, unrelated failure.
    QVERIFY(errorQueueEmpty());
}

void TestPkeyEncrypt::randomisedPaddings_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("padding");
    QTest::addColumn<bool>("randomised");
    QTest::newRow("OAEP") << "RSA"
                          << "OAEP" << true;
    QTest::newRow("PKCS#1 v1.5") << "RSA"
                                 << "PKCS#1 v1.5" << true;
    // Raw RSA is a plain computation on the input with no random part, so the same key and
    // plaintext must give the same ciphertext again.
    QTest::newRow("None") << "RSA"
                          << "None" << false;
    QTest::newRow("SM2") << "SM2"
                         << "" << true;
}

// Any re-evaluation, an unused option's change included, encrypts again.
void TestPkeyEncrypt::randomisedPaddings()
{
    QFETCH(QString, scheme);
    QFETCH(QString, padding);
    QFETCH(bool, randomised);
    const bool isRsa = scheme == QLatin1String("RSA");
    if (!isRsa && sm2.privateDer.isEmpty())
        QSKIP("SM2 not provided");
    const Element encrypt = make(scheme + QStringLiteral(" Encrypt"));
    if (isRsa)
        choose(encrypt.model, padding, QStringLiteral("SHA2-256"));
    encrypt.model->setInput(0, isRsa ? rsa.publicDer : sm2.publicDer);
    // Raw RSA gets a full 256 bytes with a small first byte to stay below the modulus. The 50
    // bytes for the others fit every padding used here.
    encrypt.model->setInput(1,
                            padding == QLatin1String("None") ? QByteArray(1, '\x01') + QByteArray(255, '\x42')
                                                             : QByteArray(50, '\x42'));
    const QByteArray first = encrypt.out();
    // PKCS#1 v1.5 and None ignore the digest, so switching it to SHA2-512 tests re-evaluation
    // through an unused option. With OAEP the digest would change the encryption itself, and SM2
    // has no options, so these two are evaluated directly.
    if (isRsa && padding != QLatin1String("OAEP"))
        choose(encrypt.model, padding, QStringLiteral("SHA2-512"));
    else
        encrypt.model->evaluate();
    QCOMPARE(encrypt.model->status(), int(graph::NodeModel::Ok));
    // Compares in both directions: randomised rows must differ from the first ciphertext, while
    // the None row must repeat it.
    QCOMPARE(encrypt.out() != first, randomised);
}

// 2048-bit key, OAEP with SHA2-256: 256 - 2 * 32 - 2 = 190 bytes at most.
void TestPkeyEncrypt::oaepLengthLimit()
{
    const Element encrypt = make(QStringLiteral("RSA Encrypt"));
    // No options are chosen, so the limit rests on the element's defaults of OAEP with SHA2-256.
    encrypt.model->setInput(0, rsa.publicDer);
    encrypt.model->setInput(1, QByteArray(190, 'a'));
    QCOMPARE(encrypt.model->status(), int(graph::NodeModel::Ok));
    // One byte over the limit on the same element, which has just succeeded, so this also shows
    // that the earlier ciphertext is not kept as output after a failure.
    encrypt.model->setInput(1, QByteArray(191, 'a'));
    QCOMPARE(encrypt.model->status(), int(graph::NodeModel::Error));
    const QString message = encrypt.message();
    // Only the start is compared; the reason in the brackets is left open.
    QVERIFY2(message.startsWith(QLatin1String("Encryption failed (")), qPrintable(message));
    // Asks the model directly, because out() would turn a missing output into an empty array.
    QVERIFY(!encrypt.model->output(0).has_value());
    QVERIFY(errorQueueEmpty());
}

// The decrypting element stays at OAEP with SHA2-256 and the shared key, and each row departs from
// that in one point: padding, digest or key.
void TestPkeyEncrypt::mismatchedDecryption_data()
{
    QTest::addColumn<QString>("encryptPadding");
    QTest::addColumn<QString>("encryptDigest");
    QTest::addColumn<bool>("otherKey");
    QTest::newRow("made with PKCS#1 v1.5") << "PKCS#1 v1.5"
                                           << "SHA2-256" << false;
    QTest::newRow("made with another OAEP digest") << "OAEP"
                                                   << "SHA1" << false;
    QTest::newRow("made for another key") << "OAEP"
                                          << "SHA2-256" << true;
}

void TestPkeyEncrypt::mismatchedDecryption()
{
    QFETCH(QString, encryptPadding);
    QFETCH(QString, encryptDigest);
    QFETCH(bool, otherKey);
    const KeyPair other = otherKey ? makeKeys("RSA", 2048) : rsa;
    const Element encrypt = make(QStringLiteral("RSA Encrypt"));
    choose(encrypt.model, encryptPadding, encryptDigest);
    encrypt.model->setInput(0, other.publicDer);
    encrypt.model->setInput(1, QByteArray("attack at dawn"));
    QCOMPARE(encrypt.model->status(), int(graph::NodeModel::Ok));
    const Element decrypt = make(QStringLiteral("RSA Decrypt"));
    decrypt.model->setInput(0, rsa.privateDer);
    decrypt.model->setInput(1, encrypt.out());
    QCOMPARE(decrypt.model->status(), int(graph::NodeModel::Error));
    // All three causes must give the same text, which names both the key and the padding as
    // possible reasons.
    QVERIFY2(sameMessage(decrypt.message(), QStringLiteral("Decryption failed (wrong key or padding)")),
             qPrintable(decrypt.message()));
    QVERIFY(errorQueueEmpty());
}

// PKCS #1 v1.5 decryption answers a wrong key with unrelated bytes (implicit rejection).
// OpenSSL 3.2 and newer would answer each of these with made-up plaintext and the element would show
// it as decrypted; the failure must show instead. A ciphertext of another key unpads by chance about
// once in 2^16 tries, so three drawn ones fail together but once in 2^48 runs.
void TestPkeyEncrypt::pkcs1WrongKeyFails()
{
    const KeyPair other = makeKeys("RSA", 2048);
    const Element encrypt = make(QStringLiteral("RSA Encrypt"));
    const Element decrypt = make(QStringLiteral("RSA Decrypt"));
    choose(encrypt.model, QStringLiteral("PKCS#1 v1.5"), QStringLiteral("SHA2-256"));
    choose(decrypt.model, QStringLiteral("PKCS#1 v1.5"), QStringLiteral("SHA2-256"));
    encrypt.model->setInput(0, other.publicDer);
    decrypt.model->setInput(0, rsa.privateDer);
    // This is the modulus of the decrypting key, not of the one that encrypts, because it decides
    // whether the ciphertext gets as far as the padding check.
    const QByteArray modulus = rawKeyBytes(parseKey(rsa.publicDer).get(), false);
    int tried = 0;
    // Ciphertexts are spread below the other key's modulus. Both moduli have 2048 bits, so they
    // differ by less than a factor of two and more than half of the draws are usable; 200 attempts
    // are ample for three hits.
    for (int attempt = 0; attempt < 200 && tried < 3; ++attempt) {
        // The plaintext stays the same, but setting it again encrypts again with new random
        // padding, so each attempt draws a different ciphertext.
        encrypt.model->setInput(1, QByteArray("attack at dawn"));
        const QByteArray ciphertext = encrypt.out();
        // Equal length is what makes the byte-wise comparison below a comparison of the two
        // big-endian numbers.
        QCOMPARE(ciphertext.size(), modulus.size());
        // A ciphertext above the modulus is refused by RSA itself, before any padding is read.
        if (!(ciphertext < modulus))
            continue;
        ++tried;
        decrypt.model->setInput(1, ciphertext);
        QCOMPARE(decrypt.model->status(), int(graph::NodeModel::Error));
        QVERIFY2(decrypt.model->statusMessage().startsWith(
                     QLatin1String("Decryption failed (wrong key or padding)")),
                 qPrintable(decrypt.model->statusMessage()));
    }
    // Without this check the test could pass after running out of attempts with too few
    // ciphertexts decrypted.
    QCOMPARE(tried, 3);
}

// Loops over digestNames() itself, so a digest added to that list is covered without a new row.
void TestPkeyEncrypt::everyOaepDigestRoundTripsOrIsRefused()
{
    // OAEP needs a hash of fixed output length: every digest on offer that has one round-trips
    // (KECCAK-KMAC's default length included), SHAKE is refused in the element's words both ways.
    const QByteArray plaintext("OAEP");
    for (const QString &digest : digestNames()) {
        const Element encrypt = make(QStringLiteral("RSA Encrypt"));
        const Element decrypt = make(QStringLiteral("RSA Decrypt"));
        choose(encrypt.model, QStringLiteral("OAEP"), digest);
        choose(decrypt.model, QStringLiteral("OAEP"), digest);
        encrypt.model->setInput(0, rsa.publicDer);
        encrypt.model->setInput(1, plaintext);
        decrypt.model->setInput(0, rsa.privateDer);
        // A placeholder of the right length gives the decrypting element a complete set of inputs,
        // so that the SHAKE refusal can be seen on it too. For the other digests it is replaced by
        // a real ciphertext further down.
        decrypt.model->setInput(1, QByteArray(256, '\x01'));
        if (digestHasNoLength(digest)) {
            // Pointers are used because an Element holds a unique_ptr and cannot be copied into
            // the list.
            for (const Element *element : {&encrypt, &decrypt}) {
                QCOMPARE(element->model->status(), int(graph::NodeModel::Error));
                QCOMPARE(element->message(),
                         QStringLiteral("OAEP needs a hash with a fixed output length; %1 is an "
                                        "extendable-output function")
                             .arg(digest));
            }
        } else {
            // The digest is put in front of the message because this loop has no row name to tell
            // which one failed.
            QVERIFY2(encrypt.model->status() == graph::NodeModel::Ok, qPrintable(digest + encrypt.message()));
            decrypt.model->setInput(1, encrypt.out());
            QVERIFY2(decrypt.model->status() == graph::NodeModel::Ok, qPrintable(digest + decrypt.message()));
            QCOMPARE(decrypt.out(), plaintext);
        }
        QVERIFY(errorQueueEmpty());
    }
}

// The bits column is 0 for key types whose size comes from the curve, and an empty padding marks
// the SM2 elements, for which no options are set.
void TestPkeyEncrypt::errors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("usePrivate");
    QTest::addColumn<QString>("padding");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    QTest::newRow("RSA-PSS encrypts")
        << "RSA Encrypt" << QByteArray("RSA-PSS") << 2048 << false << "OAEP" << QByteArray("x")
        << "RSA-PSS keys can only sign; use a plain RSA key for encryption";
    QTest::newRow("RSA-PSS decrypts")
        << "RSA Decrypt" << QByteArray("RSA-PSS") << 2048 << true << "PKCS#1 v1.5" << QByteArray(256, 'x')
        << "RSA-PSS keys can only sign; use a plain RSA key for encryption";
    QTest::newRow("RSA key on SM2") << "SM2 Encrypt" << QByteArray("RSA") << 2048 << false << ""
                                    << QByteArray("x") << "Expected a SM2 key, got RSA";
    QTest::newRow("EC key on RSA") << "RSA Decrypt" << QByteArray("EC") << 0 << true << "OAEP"
                                   << QByteArray("x") << "Expected a RSA key, got EC";
    // The input has the full 256 bytes and starts with 'x' (0x78), below any 2048-bit modulus, so
    // neither length nor size can be the cause: only the private part is missing.
    QTest::newRow("public key decrypts") << "RSA Decrypt" << QByteArray("RSA") << 2048 << false << "OAEP"
                                         << QByteArray(256, 'x') << "Decryption failed";
    // One byte short of the 256 that raw RSA requires.
    QTest::newRow("raw RSA of a short input") << "RSA Encrypt" << QByteArray("RSA") << 2048 << false << "None"
                                              << QByteArray(255, 'x') << "Encryption failed";
    // An SM2 ciphertext is a DER sequence starting with 0x30, so a run of 'x' bytes cannot be
    // parsed as one.
    QTest::newRow("SM2 garbage") << "SM2 Decrypt" << QByteArray("SM2") << 0 << true << ""
                                 << QByteArray(120, 'x') << "Decryption failed";
}

void TestPkeyEncrypt::errors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, algorithm);
    QFETCH(int, bits);
    QFETCH(bool, usePrivate);
    QFETCH(QString, padding);
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    if (!keyTypeAvailable(algorithm.constData()) || !registry.contains(type))
        QSKIP("key type not provided");
    // Only EC needs a curve name; the other types are generated with an empty one.
    const QByteArray privateDer = generateKeyPair({QString::fromLatin1(algorithm), algorithm,
                                                   algorithm == "EC" ? QByteArray("P-256") : QByteArray(),
                                                   static_cast<size_t>(bits)});
    const Element element = make(type);
    if (!padding.isEmpty())
        choose(element.model, padding, QStringLiteral("SHA2-256"));
    // The data goes in before the key, the reverse of the other tests, so the error must also
    // appear when the key is the last input to arrive.
    element.model->setInput(1, data);
    element.model->setInput(0, usePrivate ? privateDer : exportPublicKey(parseKey(privateDer).get(), false));
    QCOMPARE(element.model->status(), int(graph::NodeModel::Error));
    QVERIFY2(sameMessage(element.message(), message), qPrintable(element.message()));
    QVERIFY(errorQueueEmpty());
}

// These rows serve both directions of the openssl comparison. An OAEP digest added here must also
// be known to opensslDigest.
void TestPkeyEncrypt::opensslEncrypts_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("padding");
    QTest::addColumn<QString>("digest");
    QTest::newRow("OAEP SHA2-256") << "RSA"
                                   << "OAEP"
                                   << "SHA2-256";
    QTest::newRow("OAEP SHA1") << "RSA"
                               << "OAEP"
                               << "SHA1";
    QTest::newRow("OAEP SHA2-512") << "RSA"
                                   << "OAEP"
                                   << "SHA2-512";
    QTest::newRow("PKCS#1 v1.5") << "RSA"
                                 << "PKCS#1 v1.5"
                                 << "SHA2-256";
    QTest::newRow("None") << "RSA"
                          << "None"
                          << "SHA2-256";
    QTest::newRow("SM2") << "SM2"
                         << ""
                         << "";
}

// openssl encrypts to the public key; the Decrypt element opens it.
void TestPkeyEncrypt::opensslEncrypts()
{
    QFETCH(QString, scheme);
    QFETCH(QString, padding);
    QFETCH(QString, digest);
    const OpensslCli cli;
    REQUIRE_OPENSSL_CLI(cli);
    const bool isRsa = scheme == QLatin1String("RSA");
    if (!isRsa && sm2.privateDer.isEmpty())
        QSKIP("SM2 not provided");
    const KeyPair &keys = isRsa ? rsa : sm2;
    // For None the plaintext is built to be exactly 256 bytes, as openssl adds nothing in that
    // mode either.
    const QByteArray plaintext = padding == QLatin1String("None")
        ? QByteArray(1, '\x01') + QByteArray(255, 'p')
        : QByteArray("a message for the key holder");
    cli.write(QStringLiteral("public.der"), keys.publicDer);
    cli.write(QStringLiteral("plain.bin"), plaintext);
    // Starts at a failing value, so a command that never sets it is not taken for a success.
    int status = -1;
    // The -pubin flag is needed because the key file holds only a public key. The file names match
    // those written above.
    cli.run(QStringList {QStringLiteral("pkeyutl"), QStringLiteral("-encrypt"), QStringLiteral("-pubin"),
                         QStringLiteral("-inkey"), QStringLiteral("public.der"), QStringLiteral("-keyform"),
                         QStringLiteral("DER"), QStringLiteral("-in"), QStringLiteral("plain.bin"),
                         QStringLiteral("-out"), QStringLiteral("cipher.bin")}
                + paddingOptions(padding, digest),
            &status);
    QCOMPARE(status, 0);
    const Element decrypt = make(scheme + QStringLiteral(" Decrypt"));
    if (isRsa)
        choose(decrypt.model, padding, digest);
    decrypt.model->setInput(0, keys.privateDer);
    decrypt.model->setInput(1, cli.read(QStringLiteral("cipher.bin")));
    QVERIFY2(decrypt.model->status() == graph::NodeModel::Ok, qPrintable(decrypt.message()));
    QCOMPARE(decrypt.out(), plaintext);
}

void TestPkeyEncrypt::opensslDecrypts_data()
{
    // Called directly, it adds its columns and rows to the table of the test now being prepared,
    // so both directions cover the same cases.
    opensslEncrypts_data();
}

// The Encrypt element encrypts; openssl decrypts with the private key.
void TestPkeyEncrypt::opensslDecrypts()
{
    QFETCH(QString, scheme);
    QFETCH(QString, padding);
    QFETCH(QString, digest);
    const OpensslCli cli;
    REQUIRE_OPENSSL_CLI(cli);
    const bool isRsa = scheme == QLatin1String("RSA");
    if (!isRsa && sm2.privateDer.isEmpty())
        QSKIP("SM2 not provided");
    const KeyPair &keys = isRsa ? rsa : sm2;
    const QByteArray plaintext = padding == QLatin1String("None")
        ? QByteArray(1, '\x01') + QByteArray(255, 'q')
        : QByteArray("another message");
    const Element encrypt = make(scheme + QStringLiteral(" Encrypt"));
    if (isRsa)
        choose(encrypt.model, padding, digest);
    encrypt.model->setInput(0, keys.publicDer);
    encrypt.model->setInput(1, plaintext);
    // Checked before openssl is involved, so a failure of the element is not mistaken for a
    // disagreement with the tool.
    QCOMPARE(encrypt.model->status(), int(graph::NodeModel::Ok));
    cli.write(QStringLiteral("private.der"), keys.privateDer);
    cli.write(QStringLiteral("cipher.bin"), encrypt.out());
    int status = -1;
    cli.run(QStringList {QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"), QStringLiteral("-inkey"),
                         QStringLiteral("private.der"), QStringLiteral("-keyform"), QStringLiteral("DER"),
                         QStringLiteral("-in"), QStringLiteral("cipher.bin"), QStringLiteral("-out"),
                         QStringLiteral("plain.bin")}
                + paddingOptions(padding, digest),
            &status);
    QCOMPARE(status, 0);
    QCOMPARE(cli.read(QStringLiteral("plain.bin")), plaintext);
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file;
// without it the meta-object code would be missing when linking.
TEMBRIX_TEST(TestPkeyEncrypt)
#include "tst_pkeyencrypt.moc"
