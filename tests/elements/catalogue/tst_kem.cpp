/*
 * Tests the key-encapsulation elements for RSA, EC, X25519/X448 and ML-KEM by building them from a
 * shared registry and driving them through their ports. Most tests make a fresh key pair, feed the
 * public half to an Encapsulate element, and hand its ciphertext and the private half to a
 * Decapsulate element, which must arrive at the same secret. Other tests cover wrong keys and bad
 * inputs, exchange ciphertexts with the openssl command line in both directions, and compare the
 * C++ and Python code the elements generate. The registry has to be filled in initTestCase before
 * an element can be made.
 */
#include "ElementTestSupport.h"
#include "KeyTestSupport.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QPushButton>
#include <QTest>

#include <memory>

using namespace keytest;

namespace {

// Bundles an element with a typed view of it. The model pointer refers to the object that owner
// holds, so it stays valid only while this Element, or the one it was moved into, is alive. It is
// null when the created node is not a CryptoModel. A const Element still allows setInput, because
// constness does not pass through the pointer.
struct Element
{
    std::unique_ptr<graph::NodeModel> owner;
    CryptoModel *model = nullptr;

    // An absent output and an empty one both come back as an empty array here. A test that must
    // tell them apart asks the model for the optional itself, as errors() does.
    QByteArray out(int index) const { return model->output(index).value_or(QByteArray()); }
    QString message() const { return model->statusMessage(); }
};

// Both halves of one key pair in DER. Tests that need PEM parse one of these again and export it.
struct KeyPair
{
    QByteArray privateDer;
    QByteArray publicDer;
};

// Generates only the private key and derives the public half from it, so the two always match. The
// group matters for EC and the bit count for RSA; the other algorithms leave both at their
// defaults.
KeyPair makeKeys(const QByteArray &algorithm, const QByteArray &group = {}, size_t bits = 0)
{
    const QByteArray privateDer = generateKeyPair({QString::fromLatin1(algorithm), algorithm, group, bits});
    const PkeyPtr key = parseKey(privateDer);
    return {privateDer, exportPublicKey(key.get(), false)};
}

// Finds the button by its visible text, so a changed label means that nothing is clicked and no
// error is raised here. The caller notices only because the outputs stay the same.
void pressButton(CryptoModel *model, const QString &text)
{
    for (QPushButton *button : model->detailsWidget()->findChildren<QPushButton *>()) {
        if (button->text() == text)
            button->click();
    }
}

} // namespace

// Qt Test runs the private slots in the order of declaration, with initTestCase once before them.
// A slot ending in _data supplies the rows for the slot with the same name without that ending,
// which then runs once per row.
class TestKem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void registration();
    void roundTrip_data();
    void roundTrip();
    void encapsulateAgain();
    void wrongKeyIsNotAnError_data();
    void wrongKeyIsNotAnError();
    void errors_data();
    void errors();
    void missingInput();
    void opensslEncapsulates_data();
    void opensslEncapsulates();
    void opensslDecapsulates_data();
    void opensslDecapsulates();
    void code_data();
    void code();

private:
    Element make(const QString &type);
    // Lets a data row be skipped, instead of failed, when the loaded providers do not offer its
    // key type.
    bool available(const QByteArray &algorithm) const { return keyTypeAvailable(algorithm.constData()); }

    // Filled once in initTestCase and then shared by all the tests; each element made from it is
    // separate.
    graph::ModelRegistry registry;
};

// The raw pointer is taken from owner before the return. Moving the unique_ptr out does not move
// the node on the heap, so model remains correct in the caller's copy.
Element TestKem::make(const QString &type)
{
    Element element;
    element.owner = registry.create(type);
    element.model = qobject_cast<CryptoModel *>(element.owner.get());
    return element;
}

void TestKem::initTestCase()
{
    // Providers come first, since the tests ask for key types and generate keys afterwards. The
    // three register calls together must supply the eight element names that registration() looks
    // up.
    loadProviders();
    registerRsa(registry);
    registerEcc(registry);
    registerPostQuantum(registry);
}

void TestKem::registration()
{
    // Pairs of base name and category. Each base name is combined with both suffixes below, so
    // four entries check eight elements.
    const QList<std::pair<QString, QString>> expected {
        {QStringLiteral("RSA KEM"), QStringLiteral("RSA")},
        {QStringLiteral("EC DHKEM"), QStringLiteral("ECC/ECDSA & ECDH")},
        {QStringLiteral("X25519/X448 DHKEM"), QStringLiteral("ECC/X25519 & X448")},
        {QStringLiteral("ML-KEM"), QStringLiteral("Post-Quantum/ML-KEM (Kyber)")}};
    for (const auto &[name, category] : expected) {
        for (const QString &suffix : {QStringLiteral(" Encapsulate"), QStringLiteral(" Decapsulate")}) {
            // Checked before the category so that a missing element is reported by its full name.
            QVERIFY2(registry.contains(name + suffix), qPrintable(name + suffix));
            QCOMPARE(registry.category(name + suffix), category);
        }
    }
    // The other tests address ports by number, so this order is what they rest on: ciphertext is
    // output 0 and secret output 1 when encapsulating, while the key is input 0 and ciphertext
    // input 1 when decapsulating.
    const Element encapsulate = make(QStringLiteral("ML-KEM Encapsulate"));
    QCOMPARE(encapsulate.model->portCount(graph::PortType::In), 1u);
    QCOMPARE(encapsulate.model->portLabel(graph::PortType::In, 0), QStringLiteral("Public key"));
    QCOMPARE(encapsulate.model->portLabel(graph::PortType::Out, 0), QStringLiteral("Ciphertext"));
    QCOMPARE(encapsulate.model->portLabel(graph::PortType::Out, 1), QStringLiteral("Shared secret"));
    const Element decapsulate = make(QStringLiteral("ML-KEM Decapsulate"));
    QCOMPARE(decapsulate.model->portLabel(graph::PortType::In, 0), QStringLiteral("Private key"));
    QCOMPARE(decapsulate.model->portLabel(graph::PortType::In, 1), QStringLiteral("Ciphertext"));
    QCOMPARE(decapsulate.model->portCount(graph::PortType::Out), 1u);
}

// The values in a row must follow the order and types of the columns. A bare literal is stored as
// a QString, which is why the byte-array columns are wrapped in QByteArray explicitly.
void TestKem::roundTrip_data()
{
    QTest::addColumn<QString>("kem");
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("ciphertextLength");
    QTest::addColumn<int>("secretLength");
    QTest::addColumn<bool>("pemKeys");

    // With RSA both the ciphertext and the secret are as long as the modulus: 2048 bits / 8 = 256
    // bytes, and 3072 / 8 = 384.
    QTest::newRow("RSA 2048") << "RSA KEM" << QByteArray("RSA") << QByteArray() << 2048 << 256 << 256
                              << false;
    QTest::newRow("RSA 3072 PEM") << "RSA KEM" << QByteArray("RSA") << QByteArray() << 3072 << 384 << 384
                                  << true;
    // The EC ciphertext is an uncompressed point, one prefix byte and two coordinates: 1 + 2 * 32
    // = 65 for P-256, 1 + 2 * 48 = 97 for P-384, and 1 + 2 * 66 = 133 for P-521, whose 521 bits
    // round up to 66 bytes. The secret has the length of the hash output instead, so P-521 gives
    // 64.
    QTest::newRow("P-256") << "EC DHKEM" << QByteArray("EC") << QByteArray("P-256") << 0 << 65 << 32 << false;
    QTest::newRow("P-384") << "EC DHKEM" << QByteArray("EC") << QByteArray("P-384") << 0 << 97 << 48 << false;
    QTest::newRow("P-521 PEM") << "EC DHKEM" << QByteArray("EC") << QByteArray("P-521") << 0 << 133 << 64
                               << true;
    // For these two curves the ciphertext is a bare public key of 32 or 56 bytes, with no prefix
    // byte.
    QTest::newRow("X25519") << "X25519/X448 DHKEM" << QByteArray("X25519") << QByteArray() << 0 << 32 << 32
                            << false;
    QTest::newRow("X448") << "X25519/X448 DHKEM" << QByteArray("X448") << QByteArray() << 0 << 56 << 64
                          << false;
    // The ciphertext grows with the parameter set, but the secret stays at 32 bytes for all three.
    QTest::newRow("ML-KEM-512") << "ML-KEM" << QByteArray("ML-KEM-512") << QByteArray() << 0 << 768 << 32
                                << false;
    QTest::newRow("ML-KEM-768") << "ML-KEM" << QByteArray("ML-KEM-768") << QByteArray() << 0 << 1088 << 32
                                << true;
    QTest::newRow("ML-KEM-1024") << "ML-KEM" << QByteArray("ML-KEM-1024") << QByteArray() << 0 << 1568 << 32
                                 << false;
}

void TestKem::roundTrip()
{
    QFETCH(QString, kem);
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(int, bits);
    QFETCH(int, ciphertextLength);
    QFETCH(int, secretLength);
    QFETCH(bool, pemKeys);
    if (!available(algorithm))
        QSKIP("key type not provided");

    const KeyPair keys = makeKeys(algorithm, group, static_cast<size_t>(bits));
    // Parsed again only to export the same pair as PEM, or its public half, for the rows that set
    // pemKeys.
    const PkeyPtr key = parseKey(keys.privateDer);
    const Element encapsulate = make(kem + QStringLiteral(" Encapsulate"));
    encapsulate.model->setInput(0, pemKeys ? exportPublicKey(key.get(), true) : keys.publicDer);
    QCOMPARE(encapsulate.model->status(), int(graph::NodeModel::Ok));
    const QByteArray ciphertext = encapsulate.out(0);
    const QByteArray secret = encapsulate.out(1);
    QCOMPARE(ciphertext.size(), ciphertextLength);
    QCOMPARE(secret.size(), secretLength);

    // A separate element that receives nothing but the private key and the ciphertext, so an equal
    // secret shows that those two are enough.
    const Element decapsulate = make(kem + QStringLiteral(" Decapsulate"));
    decapsulate.model->setInput(0, pemKeys ? exportPrivateKey(key.get(), true) : keys.privateDer);
    decapsulate.model->setInput(1, ciphertext);
    QCOMPARE(decapsulate.model->status(), int(graph::NodeModel::Ok));
    QCOMPARE(decapsulate.out(0), secret);

    // A private key on the public input passes too: every key input is read by the parser.
    const Element fromPrivate = make(kem + QStringLiteral(" Encapsulate"));
    fromPrivate.model->setInput(0, keys.privateDer);
    QCOMPARE(fromPrivate.model->status(), int(graph::NodeModel::Ok));
    // Only the ciphertext is replaced. The private key set earlier is still on input 0, and the
    // element must recompute from the pair.
    decapsulate.model->setInput(1, fromPrivate.out(0));
    QCOMPARE(decapsulate.out(0), fromPrivate.out(1));
    // Fresh randomness on every encapsulation.
    QVERIFY(fromPrivate.out(0) != ciphertext);
    QVERIFY(fromPrivate.out(1) != secret);
    // OpenSSL keeps errors in a per-thread queue until they are read or cleared, so an entry left
    // behind by a successful run could show up in a later, unrelated failure.
    QVERIFY(errorQueueEmpty());
}

void TestKem::encapsulateAgain()
{
    const KeyPair keys = makeKeys("X25519");
    const Element encapsulate = make(QStringLiteral("X25519/X448 DHKEM Encapsulate"));
    const Element decapsulate = make(QStringLiteral("X25519/X448 DHKEM Decapsulate"));
    encapsulate.model->setInput(0, keys.publicDer);
    decapsulate.model->setInput(0, keys.privateDer);
    decapsulate.model->setInput(1, encapsulate.out(0));
    // Copies are taken before the button is pressed, because out() reads the current output and
    // would return the new values afterwards.
    const QByteArray firstCiphertext = encapsulate.out(0);
    const QByteArray firstSecret = encapsulate.out(1);
    QCOMPARE(decapsulate.out(0), firstSecret);

    // The public key input is not touched, so any change in the outputs comes from the button
    // alone.
    pressButton(encapsulate.model, QStringLiteral("Encapsulate again"));
    QVERIFY(encapsulate.out(0) != firstCiphertext);
    QVERIFY(encapsulate.out(1) != firstSecret);
    // The two elements are not connected; the new ciphertext has to be carried over by hand before
    // the secrets can agree again.
    decapsulate.model->setInput(1, encapsulate.out(0));
    QCOMPARE(decapsulate.out(0), encapsulate.out(1));
    // Nothing is generated to keep: the saved element holds no state.
    QVERIFY(encapsulate.model->state.isEmpty());
}

// ML-KEM and the DHKEMs answer a wrong key with an unrelated secret, by design.
void TestKem::wrongKeyIsNotAnError_data()
{
    // There is no RSA row. The raw RSA operation fails when the ciphertext, read as a number, is
    // not below the modulus of the other key, so the outcome would vary with the keys generated.
    QTest::addColumn<QString>("kem");
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::newRow("ML-KEM-768") << "ML-KEM" << QByteArray("ML-KEM-768") << QByteArray();
    QTest::newRow("X25519") << "X25519/X448 DHKEM" << QByteArray("X25519") << QByteArray();
    QTest::newRow("P-256") << "EC DHKEM" << QByteArray("EC") << QByteArray("P-256");
}

void TestKem::wrongKeyIsNotAnError()
{
    QFETCH(QString, kem);
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    if (!available(algorithm))
        QSKIP("key type not provided");
    const KeyPair keys = makeKeys(algorithm, group);
    // Same algorithm and group but an independent pair, so the key passes the family check and the
    // ciphertext has the right length. Only the key material is wrong.
    const KeyPair other = makeKeys(algorithm, group);
    const Element encapsulate = make(kem + QStringLiteral(" Encapsulate"));
    encapsulate.model->setInput(0, keys.publicDer);
    const Element decapsulate = make(kem + QStringLiteral(" Decapsulate"));
    decapsulate.model->setInput(0, other.privateDer);
    decapsulate.model->setInput(1, encapsulate.out(0));
    // The status stays Ok and the length is right, so a user can notice the wrong key only by
    // comparing the secrets.
    QCOMPARE(decapsulate.model->status(), int(graph::NodeModel::Ok));
    QCOMPARE(decapsulate.out(0).size(), encapsulate.out(1).size());
    QVERIFY(decapsulate.out(0) != encapsulate.out(1));
}

void TestKem::errors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("usePrivate");
    QTest::addColumn<QByteArray>("ciphertext"); // decapsulation only; "-" truncates a real one
    QTest::addColumn<QString>("message");

    // Serves as the empty group and as the empty ciphertext. In the Encapsulate rows the
    // ciphertext is not used at all, since errors() sets input 1 only on Decapsulate elements.
    const QByteArray none;
    QTest::newRow("EC key on ML-KEM") << "ML-KEM Encapsulate" << QByteArray("EC") << QByteArray("P-256") << 0
                                      << false << none << "Expected a ML-KEM key, got EC";
    // The filler ciphertext is there so that both inputs are present; otherwise the element would
    // report a missing input before it looked at the key.
    QTest::newRow("X25519 key on EC DHKEM") << "EC DHKEM Decapsulate" << QByteArray("X25519") << none << 0
                                            << true << QByteArray(32, 'a') << "Expected a EC key, got X25519";
    QTest::newRow("ML-KEM key on RSA KEM") << "RSA KEM Encapsulate" << QByteArray("ML-KEM-512") << none << 0
                                           << false << none << "Expected a RSA key, got ML-KEM-512";
    // RSA-PSS gets its own message instead of the "Expected a ..." one, and the decapsulation row
    // below expects the very same wording.
    QTest::newRow("RSA-PSS on encapsulation")
        << "RSA KEM Encapsulate" << QByteArray("RSA-PSS") << none << 2048 << false << none
        << "RSA-PSS keys can only sign; use a plain RSA key for encapsulation";
    QTest::newRow("RSA-PSS on decapsulation")
        << "RSA KEM Decapsulate" << QByteArray("RSA-PSS") << none << 2048 << true << QByteArray(256, 'a')
        << "RSA-PSS keys can only sign; use a plain RSA key for encapsulation";
    QTest::newRow("truncated ML-KEM ciphertext") << "ML-KEM Decapsulate" << QByteArray("ML-KEM-768") << none
                                                 << 0 << true << QByteArray("-") << "Decapsulation failed";
    // An empty array that has been set counts as an input. The expected result is a failed
    // decapsulation, not the missing-input status that missingInput() checks.
    QTest::newRow("empty RSA ciphertext") << "RSA KEM Decapsulate" << QByteArray("RSA") << none << 2048
                                          << true << QByteArray() << "Decapsulation failed";
    QTest::newRow("public key decapsulates")
        << "X25519/X448 DHKEM Decapsulate" << QByteArray("X25519") << none << 0 << false
        << QByteArray(32, 'a') << "KEM not supported for this key";
    // 1088 bytes is the correct ciphertext length for ML-KEM-768, which leaves the public key as
    // the only thing wrong in this row.
    QTest::newRow("public ML-KEM key decapsulates")
        << "ML-KEM Decapsulate" << QByteArray("ML-KEM-768") << none << 0 << false << QByteArray(1088, 'a')
        << "KEM not supported for this key";
    // OpenSSL decrypts with a public RSA key only to fail there.
    QTest::newRow("public RSA key decapsulates") << "RSA KEM Decapsulate" << QByteArray("RSA") << none << 2048
                                                 << false << QByteArray(256, 'a') << "Decapsulation failed";
    // The key is a genuine EC key, so it gets past the family check and is refused only when the
    // KEM operation is set up for its curve.
    QTest::newRow("curve without DHKEM")
        << "EC DHKEM Encapsulate" << QByteArray("EC") << QByteArray("secp256k1") << 0 << false << none
        << "KEM not supported for this key";
}

void TestKem::errors()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(int, bits);
    QFETCH(bool, usePrivate);
    QFETCH(QByteArray, ciphertext);
    QFETCH(QString, message);
    if (!available(algorithm))
        QSKIP("key type not provided");
    const KeyPair keys = makeKeys(algorithm, group, static_cast<size_t>(bits));
    const Element element = make(type);
    // The marker is replaced by a real ciphertext for this key with its last byte removed, 1087
    // bytes instead of 1088 for ML-KEM-768. It has to be made at run time because it depends on
    // the fresh key.
    if (ciphertext == "-") {
        const Element encapsulate = make(QStringLiteral("ML-KEM Encapsulate"));
        encapsulate.model->setInput(0, keys.publicDer);
        ciphertext = encapsulate.out(0).chopped(1);
    }
    // The ciphertext goes in before the key, so the status checked below comes from an evaluation
    // with both inputs present.
    if (type.endsWith(QLatin1String("Decapsulate")))
        element.model->setInput(1, ciphertext);
    element.model->setInput(0, usePrivate ? keys.privateDer : keys.publicDer);
    QCOMPARE(element.model->status(), int(graph::NodeModel::Error));
    QVERIFY2(sameMessage(element.message(), message), qPrintable(element.message()));
    // Asks for the optional directly, because out() would make a missing output look like an empty
    // one. A failed element must not leave a value for the next one to use.
    QVERIFY(!element.model->output(0).has_value());
    QVERIFY(errorQueueEmpty());
}

// Fills the ports one at a time and follows the message. Missing inputs are named in port order.
void TestKem::missingInput()
{
    const Element decapsulate = make(QStringLiteral("ML-KEM Decapsulate"));
    QCOMPARE(decapsulate.model->status(), int(graph::NodeModel::MissingInput));
    QCOMPARE(decapsulate.message(), QStringLiteral("Missing input: Private key"));
    // Still no complaint about the key: its content is examined only when every input is present,
    // so the message moves on to the ciphertext.
    decapsulate.model->setInput(0, QByteArray("not a key"));
    QCOMPARE(decapsulate.message(), QStringLiteral("Missing input: Ciphertext"));
    // Now both ports are filled and the key is parsed at last. The key error wins over anything
    // the ciphertext could cause.
    decapsulate.model->setInput(1, QByteArray(1088, '\0'));
    QVERIFY(
        sameMessage(decapsulate.message(), QStringLiteral("Input is not a valid key (DER or PEM expected)")));
}

// The operation column holds the value for the -kemop option. The RSA and DHKEM rows name one, the
// ML-KEM row does not. These rows also serve opensslDecapsulates().
void TestKem::opensslEncapsulates_data()
{
    QTest::addColumn<QString>("kem");
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("operation");
    QTest::newRow("RSASVE") << "RSA KEM" << QByteArray("RSA") << QByteArray() << 2048 << "RSASVE";
    QTest::newRow("DHKEM P-256") << "EC DHKEM" << QByteArray("EC") << QByteArray("P-256") << 0 << "DHKEM";
    QTest::newRow("DHKEM X448") << "X25519/X448 DHKEM" << QByteArray("X448") << QByteArray() << 0 << "DHKEM";
    QTest::newRow("ML-KEM-1024") << "ML-KEM" << QByteArray("ML-KEM-1024") << QByteArray() << 0 << "";
}

// openssl encapsulates to the key; the Decapsulate element opens its ciphertext.
void TestKem::opensslEncapsulates()
{
    QFETCH(QString, kem);
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(int, bits);
    QFETCH(QString, operation);
    const OpensslCli cli;
    REQUIRE_OPENSSL_CLI(cli);
    if (!available(algorithm))
        QSKIP("key type not provided");
    const KeyPair keys = makeKeys(algorithm, group, static_cast<size_t>(bits));
    // Written as PEM, which the command below reads without a -keyform option.
    cli.write(QStringLiteral("public.pem"), exportPublicKey(parseKey(keys.publicDer).get(), true));
    // With -encap the ciphertext goes to the -out file and the shared secret to the -secret file.
    QStringList arguments {QStringLiteral("pkeyutl"), QStringLiteral("-encap"),     QStringLiteral("-pubin"),
                           QStringLiteral("-inkey"),  QStringLiteral("public.pem"), QStringLiteral("-out"),
                           QStringLiteral("ct.bin"),  QStringLiteral("-secret"),    QStringLiteral("ss.bin")};
    if (!operation.isEmpty())
        arguments << QStringLiteral("-kemop") << operation;
    // Starts at a value that is not success, so a run that never sets the status cannot pass the
    // check.
    int status = -1;
    cli.run(arguments, &status);
    QCOMPARE(status, 0);

    const Element decapsulate = make(kem + QStringLiteral(" Decapsulate"));
    decapsulate.model->setInput(0, keys.privateDer);
    decapsulate.model->setInput(1, cli.read(QStringLiteral("ct.bin")));
    QCOMPARE(decapsulate.model->status(), int(graph::NodeModel::Ok));
    // Without this check, two empty results would compare equal and the test would pass without
    // having proved anything.
    QVERIFY(!decapsulate.out(0).isEmpty());
    QCOMPARE(decapsulate.out(0), cli.read(QStringLiteral("ss.bin")));
}

void TestKem::opensslDecapsulates_data()
{
    // Reuses the same rows, so each key type is exercised in both directions and a new row extends
    // both tests.
    opensslEncapsulates_data();
}

// The Encapsulate element encapsulates; openssl opens its ciphertext with the private key.
void TestKem::opensslDecapsulates()
{
    QFETCH(QString, kem);
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(int, bits);
    QFETCH(QString, operation);
    const OpensslCli cli;
    REQUIRE_OPENSSL_CLI(cli);
    if (!available(algorithm))
        QSKIP("key type not provided");
    const KeyPair keys = makeKeys(algorithm, group, static_cast<size_t>(bits));
    const Element encapsulate = make(kem + QStringLiteral(" Encapsulate"));
    encapsulate.model->setInput(0, keys.publicDer);
    QCOMPARE(encapsulate.model->status(), int(graph::NodeModel::Ok));
    cli.write(QStringLiteral("private.der"), keys.privateDer);
    cli.write(QStringLiteral("ct.bin"), encapsulate.out(0));
    // The private key stays in DER, hence -keyform. With -decap the ciphertext is read from -in
    // and the recovered secret lands in the -out file.
    QStringList arguments {QStringLiteral("pkeyutl"),  QStringLiteral("-decap"),
                           QStringLiteral("-inkey"),   QStringLiteral("private.der"),
                           QStringLiteral("-keyform"), QStringLiteral("DER"),
                           QStringLiteral("-in"),      QStringLiteral("ct.bin"),
                           QStringLiteral("-out"),     QStringLiteral("ss.bin")};
    if (!operation.isEmpty())
        arguments << QStringLiteral("-kemop") << operation;
    int status = -1;
    cli.run(arguments, &status);
    QCOMPARE(status, 0);
    QCOMPARE(cli.read(QStringLiteral("ss.bin")), encapsulate.out(1));
}

// The language is stored as an int and cast back to CodeLanguage in code(). The lines must match
// exactly and in order, while the helpers are compared as a set.
void TestKem::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("helpers");

    // The key's family is checked first, in the element's words; an RSA-PSS key, which may only
    // sign, is refused.
    const QString rsaKey = R"x(expect_key(pk, "RSA", {"RSA", "RSA-PSS"}, "encapsulation");)x";
    const QString mlKemKey
        = R"x(expect_key(pk, "ML-KEM", {"ML-KEM-512", "ML-KEM-768", "ML-KEM-1024"}, "encapsulation");)x";
    QTest::newRow("RSA encapsulate C++")
        << "RSA KEM Encapsulate" << int(Cpp)
        << QStringList {rsaKey, "bytes ss;", "bytes ct = encapsulate(pk, \"RSASVE\", ss);"}
        << QStringList {"keys", "kem"};
    // The operation name is the only difference between families in the C++ call: "RSASVE" or
    // "DHKEM" where one applies, nullptr for ML-KEM. The ss variable is declared first because the
    // call fills it as an argument and returns the ciphertext.
    QTest::newRow("ML-KEM encapsulate C++")
        << "ML-KEM Encapsulate" << int(Cpp)
        << QStringList {mlKemKey, "bytes ss;", "bytes ct = encapsulate(pk, nullptr, ss);"}
        << QStringList {"keys", "kem"};
    // The variable names mislead here: they stand for positions. When decapsulating, ss is the
    // second input and carries the ciphertext, while ct is the only output and receives the
    // secret.
    QTest::newRow("DHKEM decapsulate C++")
        << "EC DHKEM Decapsulate" << int(Cpp)
        << QStringList {R"x(expect_key(pk, "EC", {"EC"}, "encapsulation");)x",
                        "bytes ct = decapsulate(pk, ss, \"DHKEM\");"}
        << QStringList {"keys", "kem"};
    // The Python call returns the secret first and the ciphertext second, the reverse of the
    // element's output ports, so the order of the names on the left matters.
    QTest::newRow("ML-KEM encapsulate Python")
        << "ML-KEM Encapsulate" << int(Python)
        << QStringList {R"x(expect_key(pk, "ML-KEM", ("ML-KEM-512", "ML-KEM-768", "ML-KEM-1024"), use="encapsulation"))x",
                        "ss, ct = load_public_key(pk).encapsulate()"}
        << QStringList {"keys"};
    QTest::newRow("RSA encapsulate Python")
        << "RSA KEM Encapsulate" << int(Python)
        << QStringList {R"x(expect_key(pk, "RSA", ("RSA", "RSA-PSS"), use="encapsulation"))x",
                        "ss, ct = rsasve_encapsulate(load_public_key(pk))"}
        << QStringList {"keys", "rsasve"};
    // Decapsulating needs the private key, and the package's words for a ciphertext that does not fit
    // become the element's.
    QTest::newRow("ML-KEM decapsulate Python")
        << "ML-KEM Decapsulate" << int(Python)
        << QStringList {R"x(expect_key(pk, "ML-KEM", ("ML-KEM-512", "ML-KEM-768", "ML-KEM-1024"), use="encapsulation", private="KEM not supported for this key"))x",
                        "ct = decapsulate(load_private_key(pk), ss)"}
        << QStringList {"keys", "kem"};
    // The text passed as private= differs by family: "Decapsulation failed" for RSA, "KEM not
    // supported for this key" for ML-KEM. They are the messages errors_data() expects from the
    // elements when a public key is used to decapsulate.
    QTest::newRow("RSA decapsulate Python")
        << "RSA KEM Decapsulate" << int(Python)
        << QStringList {R"x(expect_key(pk, "RSA", ("RSA", "RSA-PSS"), use="encapsulation", private="Decapsulation failed"))x",
                        "ct = rsasve_decapsulate(load_private_key(pk), ss)"}
        << QStringList {"keys", "rsasve"};
    // For the DHKEM elements the Python output is a single call to unsupported, without a key
    // check before it. The assignment still names every output variable, two here and one when
    // decapsulating.
    QTest::newRow("DHKEM encapsulate Python")
        << "X25519/X448 DHKEM Encapsulate" << int(Python)
        << QStringList {"ct, ss = unsupported(\"X25519/X448 DHKEM encapsulation\")"}
        << QStringList {"unsupported"};
    QTest::newRow("DHKEM decapsulate Python")
        << "EC DHKEM Decapsulate" << int(Python)
        << QStringList {"ct = unsupported(\"EC DHKEM decapsulation\")"} << QStringList {"unsupported"};
}

// Input variables pk and ss, output variables ct and ss (Encapsulate) or ct (Decapsulate).
void TestKem::code()
{
    QFETCH(QString, type);
    QFETCH(int, language);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, helpers);
    const Element element = make(type);
    const bool encapsulate = type.endsWith(QLatin1String("Encapsulate"));
    CodeWriter writer = writerFor(static_cast<CodeLanguage>(language),
                                  encapsulate ? QStringList {"pk"} : QStringList {"pk", "ss"},
                                  encapsulate ? QStringList {"ct", "ss"} : QStringList {"ct"});
    // No inputs are set on the element, so the expected lines depend only on its type and the
    // language, not on a particular key.
    element.model->spec.codegen(*element.model, writer);
    QCOMPARE(writer.lines, lines);
    QCOMPARE(writer.helpers, QSet<QString>(helpers.cbegin(), helpers.cend()));
}

// The moc include that follows is required because a class with Q_OBJECT is defined in this source
// file and not in a header.
TEMBRIX_TEST(TestKem)
#include "tst_kem.moc"
