// The decisions of the public-key and MAC emitters that the generated programs cannot show
// by running: which settings have no Python form (and leave nothing behind), which imports
// a form brings, what the C++ program loads first, and sizes beyond the range of int.
#include "elements/code/CodeWriter.h"
#include "elements/code/MacEmitter.h"
#include "elements/code/PublicKeyEmitters.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/MacFeatures.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/PublicKeyRecords.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// The tests compare imports as whole strings in a set, so these two must match the statements the
// emitters add character for character; a different spacing or a merged import line would count as
// another element.
const QString hashesImport = QStringLiteral("from cryptography.hazmat.primitives import hashes");
const QString paddingImport = QStringLiteral("from cryptography.hazmat.primitives.asymmetric import padding");

// A model that holds just the options an emitter reads: texts, numbers and flags.
std::unique_ptr<CryptoModel> optionsModel(const QJsonObject &options)
{
    // The emitters take a CryptoModel and read their settings from its options, so a spec with one
    // widget for each option stands in for a real element.
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("Options");
    // The lambda captures the options by value, because callers pass temporaries and the spec
    // holds the lambda beyond this statement.
    spec.setup = [options](CryptoModel &model) {
        for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
            // The JSON type picks the widget: a flag becomes a check box, a number a spin box from
            // 0 to 1048576, and the rest a line edit. So {"size", 20} gives a spin box at 20 and
            // {"digest", "SHA3-512"} a line edit. QJsonObject iterates in key order, so "digest"
            // is added before "padding" however the caller wrote them.
            if (it.value().isBool())
                model.addCheckBox(it.key(), it.key(), it.value().toBool());
            else if (it.value().isDouble())
                model.addSpinBox(it.key(), it.key(), 0, 1 << 20, it.value().toInt());
            else
                model.addLineEdit(it.key(), it.key(), it.value().toString());
        }
    };
    // The emitters write code from the options and never need a result, so the computation returns
    // no outputs.
    spec.compute = [](CryptoModel &, const CryptoInputs &) { return QList<QByteArray> {}; };
    return std::make_unique<CryptoModel>(spec);
}

// The lists hold variable names by port index: with inputs {"key", "data"}, the code written for
// port 1 reads the variable data. Helpers, imports and lines are left as a new writer has them,
// which lets the tests compare them against complete expected sets.
CodeWriter writerFor(CodeLanguage language, const QStringList &inputs, const QStringList &outputs)
{
    CodeWriter writer;
    writer.language = language;
    writer.inputs = inputs;
    writer.outputs = outputs;
    return writer;
}

// Without explicit key types the family accepts its own key name alone: SM2 gets {"SM2"}, while
// RSA passes {"RSA", "RSA-PSS"}. The list matters because it is written out as the accepted types
// in the expect_key line of the generated program.
Technology technology(const QString &scheme, const QString &keyName, const QStringList &keyTypes = {})
{
    Technology family;
    family.scheme = scheme;
    family.keyName = keyName;
    family.keyTypes = keyTypes.isEmpty() ? QStringList {keyName} : keyTypes;
    return family;
}

} // namespace

// Qt Test runs each test function once for every row of the function of the same name ending in
// _data, and matches the two by that name. Every test builds its own CodeWriter, so no import,
// helper or line carries over from one row to the next.
class TestEmitters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void keyGeneration_data();
    void keyGeneration();
    void signatureArguments_data();
    void signatureArguments();
    void publicKeyEncryption_data();
    void publicKeyEncryption();
    void mac_data();
    void mac();
};

// Qt Test calls this before the first data function and test, so the providers are loaded before
// an emitter asks OpenSSL about an algorithm.
void TestEmitters::initTestCase()
{
    loadProviders();
}

// An empty expression together with an empty module marks a variant that has no Python form.
void TestEmitters::keyGeneration_data()
{
    // QTestData checks each value against its column type at run time. A bare string literal is
    // stored as a QString, which is why algorithm and group are wrapped in QByteArray and the
    // sizes carry the ull suffix.
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<qulonglong>("bits");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("module");

    QTest::newRow("RSA 3072") << QByteArray("RSA") << QByteArray() << 3072ull
                              << "rsa.generate_private_key(public_exponent=65537, key_size=3072)"
                              << "rsa";
    // The size is a size_t wherever a variant goes: nothing cuts it to an int on the way.
    QTest::newRow("RSA beyond int") << QByteArray("RSA") << QByteArray() << (1ull << 33)
                                    << "rsa.generate_private_key(public_exponent=65537, key_size=8589934592)"
                                    << "rsa";
    // For EC keys the curve travels in the group and the size stays 0. The package names its curve
    // classes after the SEC names, so P-384 has to become SECP384R1.
    QTest::newRow("P-384") << QByteArray("EC") << QByteArray("P-384") << 0ull
                           << "ec.generate_private_key(ec.SECP384R1())"
                           << "ec";
    QTest::newRow("brainpoolP512r1") << QByteArray("EC") << QByteArray("brainpoolP512r1") << 0ull
                                     << "ec.generate_private_key(ec.BrainpoolP512R1())"
                                     << "ec";
    // The key type is upper case, the module lower case and the class mixed case, so a plain
    // change of case cannot turn one into the others.
    QTest::newRow("Ed25519") << QByteArray("ED25519") << QByteArray() << 0ull
                             << "ed25519.Ed25519PrivateKey.generate()"
                             << "ed25519";
    QTest::newRow("X448") << QByteArray("X448") << QByteArray() << 0ull << "x448.X448PrivateKey.generate()"
                          << "x448";
    // The module name covers the whole family, and only the class carries the parameter set:
    // ML-KEM-1024 gives mlkem and MLKEM1024PrivateKey.
    QTest::newRow("ML-KEM-1024") << QByteArray("ML-KEM-1024") << QByteArray() << 0ull
                                 << "mlkem.MLKEM1024PrivateKey.generate()"
                                 << "mlkem";
    QTest::newRow("ML-DSA-44") << QByteArray("ML-DSA-44") << QByteArray() << 0ull
                               << "mldsa.MLDSA44PrivateKey.generate()"
                               << "mldsa";
    // These rows carry a usable size of 2048, so it is the algorithm name that decides. A
    // supported relative does not help: ML-KEM-512 is refused although ML-KEM-1024 has a form, and
    // so is RSA-PSS beside RSA. The lower-case "rsa" pins that the name is matched with its case.
    for (const char *none : {"ML-KEM-512", "SM2", "RSA-PSS", "SLH-DSA-SHA2-128f", "rsa"})
        QTest::newRow(none) << QByteArray(none) << QByteArray() << 2048ull << QString() << QString();
    QTest::newRow("ffdhe2048") << QByteArray("DH") << QByteArray("ffdhe2048") << 0ull << QString()
                               << QString();
    // EC itself has a form, as the P-384 row shows; here it is the curve that has none, and the ec
    // import must then stay out too.
    QTest::newRow("secp224k1") << QByteArray("EC") << QByteArray("secp224k1") << 0ull << QString()
                               << QString();
}

void TestEmitters::keyGeneration()
{
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(qulonglong, bits);
    QFETCH(QString, expression);
    QFETCH(QString, module);

    // The output names are there to show that they go unused: the emitter returns an expression
    // and leaves the assignment to its caller, so no line may appear.
    CodeWriter writer = writerFor(Python, {}, {QStringLiteral("a"), QStringLiteral("b")});
    // The label is display text and must not reach the expression. The largest size tested, 2 to
    // the power of 33, has 32 zero low bits, so a cut to 32 bits anywhere on the way would show up
    // as key_size=0.
    const KeyVariant variant {QStringLiteral("label"), algorithm, group, static_cast<std::size_t>(bits)};
    QCOMPARE(pythonKeyGenExpression(writer, variant), expression);
    // A supported variant brings exactly one import, that of its module, and an unsupported one
    // brings none. Comparing the whole set also catches an import too many.
    const QSet<QString> imports = module.isEmpty()
        ? QSet<QString>()
        : QSet<QString> {QStringLiteral("from cryptography.hazmat.primitives.asymmetric import ") + module};
    QCOMPARE(writer.imports, imports);
    QVERIFY(writer.lines.isEmpty());
}

// The expected arguments continue a call that already holds the data, so they open with a comma,
// or are empty when the scheme takes nothing further. Where supported is false the text must still
// be the "unchanged" that the test put in.
void TestEmitters::signatureArguments_data()
{
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("pss");
    QTest::addColumn<bool>("signing");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("imports");

    // A digest is passed here on purpose: it must change neither the arguments nor the imports.
    QTest::newRow("EdDSA ignores the digest") << "EdDSA"
                                              << "SHA2-256" << false << true << true << "" << QStringList();
    QTest::newRow("ML-DSA") << "ML-DSA"
                            << "" << false << false << true << "" << QStringList();
    // ECDSA needs two modules, hashes for the digest and ec for the scheme object around it.
    QTest::newRow("ECDSA SHA-384") << "EC"
                                   << "SHA2-384" << false << true << true << ", ec.ECDSA(hashes.SHA384())"
                                   << QStringList {
                                          hashesImport,
                                          "from cryptography.hazmat.primitives.asymmetric import ec"};
    // The digest appears twice, inside MGF1 and as the message hash. Signing fixes the salt to the
    // digest's length; verifying, in the next row, uses AUTO so that signatures with another salt
    // length are accepted as well.
    QTest::newRow("RSA PSS signing") << "RSA"
                                     << "SHA2-256" << true << true << true
                                     << ", padding.PSS(mgf=padding.MGF1(hashes.SHA256()), "
                                        "salt_length=padding.PSS.DIGEST_LENGTH), hashes.SHA256()"
                                     << QStringList {hashesImport, paddingImport};
    QTest::newRow("RSA PSS verifying") << "RSA"
                                       << "SHA2-256" << true << false << true
                                       << ", padding.PSS(mgf=padding.MGF1(hashes.SHA256()), "
                                          "salt_length=padding.PSS.AUTO), hashes.SHA256()"
                                       << QStringList {hashesImport, paddingImport};
    // SHA-2 names lose their family number while SHA-3 names keep it: SHA2-256 becomes SHA256, but
    // SHA3-512 becomes SHA3_512.
    QTest::newRow("RSA PKCS #1 v1.5")
        << "RSA"
        << "SHA3-512" << false << true << true << ", padding.PKCS1v15(), hashes.SHA3_512()"
        << QStringList {hashesImport, paddingImport};
    // No form: the arguments stay as they were.
    QTest::newRow("RSA with MD4") << "RSA"
                                  << "MD4" << false << true << false << "unchanged" << QStringList();
    // SM3 has a form in the package, so its import is taken up before the scheme turns out to have
    // none. The function leaves it there; writeUnsupported drops the imports when the element has
    // written no line yet.
    QTest::newRow("SM2 keeps the hashes import")
        << "SM2"
        << "SM3" << false << true << false << "unchanged" << QStringList {hashesImport};
    QTest::newRow("SLH-DSA") << "SLH-DSA"
                             << "" << false << false << false << "unchanged" << QStringList();
}

void TestEmitters::signatureArguments()
{
    QFETCH(QString, keyName);
    QFETCH(QString, digest);
    QFETCH(bool, pss);
    QFETCH(bool, signing);
    QFETCH(bool, supported);
    QFETCH(QString, arguments);
    QFETCH(QStringList, imports);

    CodeWriter writer = writerFor(Python, {}, {});
    // The argument is an output parameter, and this starting text makes any write to it on the
    // unsupported path visible.
    QString text = QStringLiteral("unchanged");
    QCOMPARE(pythonSignatureArguments(writer, technology(keyName, keyName), digest, pss, signing, text),
             supported);
    QCOMPARE(text, arguments);
    // Imports are an unordered set in the writer, so the row's list is turned into a set before
    // comparing.
    QCOMPARE(writer.imports, QSet<QString>(imports.cbegin(), imports.cend()));
    QVERIFY(writer.lines.isEmpty());
}

// For SM2 rows padding and digest stay empty, since the model then has no options at all. The
// encrypt flag chooses the direction.
void TestEmitters::publicKeyEncryption_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("rsa");
    QTest::addColumn<QString>("padding");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("helpers");

    // The element's key check comes first, in its words: the family's key types, and RSA-PSS keys,
    // which may only sign, refused for encryption.
    const QStringList crypt {"keys", "pkey_crypt"};
    // The C++ RSA rows expect this as their first line, whichever direction or padding they use.
    const QString rsaCheck = R"x(expect_key(key, "RSA", {"RSA", "RSA-PSS"}, "encryption");)x";
    QTest::newRow("C++ OAEP")
        << int(Cpp) << true << "OAEP"
        << "SHA2-256" << true
        << QStringList {rsaCheck,
                        R"(bytes out = pkey_encrypt(key, data, RSA_PKCS1_OAEP_PADDING, "SHA2-256");)"}
        << crypt;
    // OpenSSL keeps MD4 in the legacy provider, which the program then loads first.
    QTest::newRow("C++ OAEP with MD4")
        << int(Cpp) << true << "OAEP"
        << "MD4" << false
        << QStringList {rsaCheck, "load_legacy_provider();",
                        R"(bytes out = pkey_decrypt(key, data, RSA_PKCS1_OAEP_PADDING, "MD4");)"}
        << QStringList {"keys", "legacy", "pkey_crypt"};
    // The digest is MD4 but no legacy provider is loaded, in contrast to the OAEP row before:
    // without OAEP the digest is not used, so it must not affect the program.
    QTest::newRow("C++ raw RSA") << int(Cpp) << true << "None"
                                 << "MD4" << true
                                 << QStringList {rsaCheck,
                                                 "bytes out = pkey_encrypt(key, data, RSA_NO_PADDING);"}
                                 << crypt;
    QTest::newRow("C++ PKCS #1 v1.5")
        << int(Cpp) << true << "PKCS#1 v1.5"
        << "SHA2-256" << true
        << QStringList {rsaCheck, "bytes out = pkey_encrypt(key, data, RSA_PKCS1_PADDING);"} << crypt;
    // The key check says "encryption" for decryption too, because it names the use of the key and
    // not the direction. SM2 takes neither a padding constant nor a digest.
    QTest::newRow("C++ SM2") << int(Cpp) << false << ""
                             << "" << false
                             << QStringList {R"x(expect_key(key, "SM2", {"SM2"}, "encryption");)x",
                                             "bytes out = pkey_decrypt(key, data);"}
                             << crypt;
    // An unsupported form is a single statement without a key check, so the "keys" helper must not
    // be pulled in.
    QTest::newRow("Python SM2") << int(Python) << false << ""
                                << "" << true << QStringList {R"(out = unsupported("SM2 encryption"))"}
                                << QStringList {"unsupported"};
    // The message names the direction, so encrypt being false must give "decryption" here.
    QTest::newRow("Python raw RSA") << int(Python) << true << "None"
                                    << "SHA2-256" << false
                                    << QStringList {R"(out = unsupported("RSA decryption without padding"))"}
                                    << QStringList {"unsupported"};
    // OpenSSL 3.0 gave SHAKE a default length and encrypted; the element refuses it, and so do
    // both programs, after the key check as the element.
    const QString shakeRefusal
        = R"("OAEP needs a hash with a fixed output length; SHAKE-256 is an extendable-output function")";
    // C++ declares out before throwing, so that later statements naming it still compile; Python
    // needs no such line. The call is never written, so the pkey_crypt helper stays out.
    QTest::newRow("C++ OAEP with SHAKE")
        << int(Cpp) << true << "OAEP"
        << "SHAKE-256" << true
        << QStringList {rsaCheck, "bytes out;", "throw std::runtime_error(" + shakeRefusal + ");"}
        << QStringList {"keys"};
    QTest::newRow("Python OAEP with SHAKE")
        << int(Python) << true << "OAEP"
        << "SHAKE-256" << false
        << QStringList {R"x(expect_key(key, "RSA", ("RSA", "RSA-PSS"), use="encryption", private="Decryption failed"))x",
                        "raise ValueError(" + shakeRefusal + ")"}
        << QStringList {"keys"};
    // Encrypting loads the public key, so the check has no private argument, unlike the decryption
    // rows. The chosen hash serves both MGF1 and OAEP itself.
    QTest::newRow("Python OAEP SHA-512")
        << int(Python) << true << "OAEP"
        << "SHA2-512" << true
        << QStringList {R"x(expect_key(key, "RSA", ("RSA", "RSA-PSS"), use="encryption"))x",
                        "out = pkey_encrypt(load_public_key(key), data, "
                        "padding.OAEP(mgf=padding.MGF1(hashes.SHA512()), "
                        "algorithm=hashes.SHA512(), label=None))"}
        << QStringList {"keys", "pkey_crypt"};
    // Decrypting needs the private key, which the package would find missing in its own words.
    QTest::newRow("Python PKCS #1 v1.5 decryption")
        << int(Python) << true << "PKCS#1 v1.5"
        << "SHA2-256" << false
        << QStringList {R"x(expect_key(key, "RSA", ("RSA", "RSA-PSS"), use="encryption", private="Decryption failed"))x",
                        "out = pkey_decrypt(load_private_key(key), data, padding.PKCS1v15())"}
        << QStringList {"keys", "pkey_crypt"};
    // The package's OAEP takes no BLAKE2 hash.
    QTest::newRow("Python OAEP with BLAKE2")
        << int(Python) << true << "OAEP"
        << "BLAKE2B-512" << true << QStringList {R"(out = unsupported("OAEP with BLAKE2B-512"))"}
        << QStringList {"unsupported"};
}

void TestEmitters::publicKeyEncryption()
{
    QFETCH(int, language);
    QFETCH(bool, rsa);
    QFETCH(QString, padding);
    QFETCH(QString, digest);
    QFETCH(bool, encrypt);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, helpers);

    // For SM2 the options object is empty, so the emitter must branch on its rsa flag before it
    // relies on a padding or digest.
    const auto model
        = optionsModel(rsa ? QJsonObject {{"padding", padding}, {"digest", digest}} : QJsonObject());
    CodeWriter writer = writerFor(CodeLanguage(language), {QStringLiteral("key"), QStringLiteral("data")},
                                  {QStringLiteral("out")});
    writePkeyCryptCode(*model, writer,
                       rsa ? technology("RSA", "RSA", {"RSA", "RSA-PSS"}) : technology("SM2", "SM2"), rsa,
                       encrypt);
    // The whole list is compared, which also fixes the order: key check, then provider load, then
    // the call.
    QCOMPARE(writer.lines, lines);
    QCOMPARE(writer.helpers, QSet<QString>(helpers.cbegin(), helpers.cend()));
    // An unsupported form brings no import of a form that is not written.
    if (helpers.contains(QLatin1String("unsupported")))
        QVERIFY(writer.imports.isEmpty());
}

// Only the last line of the generated code is given, since that one shows which form was chosen.
// The two port columns are indexes into the inputs, with -1 for a MAC that has no such port.
void TestEmitters::mac_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("ivInput");
    QTest::addColumn<int>("customInput");
    QTest::addColumn<QString>("last");

    const QStringList two {"key", "data"};
    // hashlib's own spelling is expected in quotes, so SHA3-512 becomes "sha3_512".
    QTest::newRow("HMAC") << "HMAC" << QJsonObject {{"digest", "SHA3-512"}} << two << -1 << -1
                          << R"(mac = hmac.new(key, data, "sha3_512").digest())";
    QTest::newRow("HMAC over a legacy digest") << "HMAC" << QJsonObject {{"digest", "WHIRLPOOL"}} << two << -1
                                               << -1 << R"(mac = unsupported("HMAC with WHIRLPOOL"))";
    // The digest is passed as an object, without quotes, because hmac.new accepts a constructor as
    // well as a name.
    QTest::newRow("HMAC over SHA-256/192") << "HMAC" << QJsonObject {{"digest", "SHA2-256/192"}} << two << -1
                                           << -1 << "mac = hmac.new(key, data, sha256_192).digest()";
    // Keccak-256 pads its message differently from SHA3-256, so hashlib's sha3_256 would give
    // another MAC and cannot take its place.
    QTest::newRow("HMAC over Keccak") << "HMAC" << QJsonObject {{"digest", "KECCAK-256"}} << two << -1 << -1
                                      << R"(mac = unsupported("HMAC with KECCAK-256"))";
    QTest::newRow("CMAC reads the cipher in any case")
        << "CMAC" << QJsonObject {{"cipher", "camellia-256-cbc"}} << two << -1 << -1
        << "mac = _cmac.finalize()";
    // CMAC is defined over CBC only; OpenSSL refuses any other mode, and so does the program.
    QTest::newRow("CMAC in ECB")
        << "CMAC" << QJsonObject {{"cipher", "AES-128-ECB"}} << two << -1 << -1
        << R"x(raise ValueError("Cannot initialise CMAC (check key length and parameters)"))x";
    // A wrong mode raises the failure at run time, whereas unsupported, as in the ARIA row after
    // this, is for settings that OpenSSL accepts but the package cannot express.
    QTest::newRow("CMAC in OFB")
        << "CMAC" << QJsonObject {{"cipher", "SM4-OFB"}} << two << -1 << -1
        << R"x(raise ValueError("Cannot initialise CMAC (check key length and parameters)"))x";
    QTest::newRow("CMAC over a cipher the package lacks")
        << "CMAC" << QJsonObject {{"cipher", "ARIA-128-CBC"}} << two << -1 << -1
        << R"(mac = unsupported("CMAC with ARIA-128-CBC"))";
    QTest::newRow("GMAC over ARIA") << "GMAC" << QJsonObject {{"cipher", "ARIA-128-GCM"}}
                                    << QStringList {"key", "data", "iv"} << 2 << -1
                                    << R"(mac = unsupported("GMAC"))";
    // A MAC called GMAC without an IV port reads no other port for its nonce.
    QTest::newRow("GMAC without an IV port")
        << "GMAC" << QJsonObject {{"cipher", "AES-128-GCM"}} << QStringList {"key", "data", "custom"} << -1
        << -1 << R"(mac = AESGCM(key).encrypt(b"", b"", data))";
    // Size 0 stands for the default, written out as the full 64 bytes. The customisation port has
    // index 2 but there are just two inputs, so it counts as unconnected and no person argument
    // appears.
    QTest::newRow("BLAKE2B default size") << "BLAKE2BMAC" << QJsonObject {{"size", 0}} << two << -1 << 2
                                          << "mac = hashlib.blake2b(data, key=key, digest_size=64).digest()";
    // With a third input, index 2 resolves to custom and becomes the person argument, and the size
    // of 20 is passed through as given.
    QTest::newRow("BLAKE2S personalised")
        << "BLAKE2SMAC" << QJsonObject {{"size", 20}} << QStringList {"key", "data", "custom"} << -1 << 2
        << "mac = hashlib.blake2s(data, key=key, digest_size=20, person=custom).digest()";
    QTest::newRow("KMAC-128") << "KMAC-128" << QJsonObject {{"size", 20}}
                              << QStringList {"key", "data", "custom"} << -1 << 2
                              << R"(mac = unsupported("KMAC-128"))";
    QTest::newRow("SipHash") << "SIPHASH" << QJsonObject {{"size", 8}} << two << -1 << -1
                             << R"(mac = unsupported("SIPHASH"))";
}

void TestEmitters::mac()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, options);
    QFETCH(QStringList, inputs);
    QFETCH(int, ivInput);
    QFETCH(int, customInput);
    QFETCH(QString, last);

    const auto model = optionsModel(options);
    CodeWriter writer = writerFor(Python, inputs, {QStringLiteral("mac")});
    // The IV port goes into the features and is also passed as an argument of its own; both must
    // hold the same index.
    MacFeatures features;
    features.name = name;
    features.ivInput = ivInput;
    features.customInput = customInput;
    writePythonMac(*model, writer, features, ivInput);
    // QVERIFY leaves the function on failure, which keeps constLast from being called on an empty
    // list.
    QVERIFY(!writer.lines.isEmpty());
    QCOMPARE(writer.lines.constLast(), last);
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below,
// once the class is complete.
TEMBRIX_TEST(TestEmitters)
#include "tst_emitters.moc"
