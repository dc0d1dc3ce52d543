/*
 * Checks the helper functions that generated programs carry against the app's own elements. Setup
 * collects cases, each pairing a helper call with the result the app gives for the same input,
 * then writes them all into one C++ program and one Python script, and builds and runs these once.
 * Each printed line starts with its case's index in the shared list, so the list must keep its
 * order from the writing of the programs until the rows are made. The data functions look the
 * printed results up by that index and the test functions compare them, so they depend on setup
 * having finished. The last test stands apart and runs a small script of its own against a stub
 * package.
 */
#include "ProgramRunner.h"
#include "codegen/CodeHelpers.h"
#include "codegen/ProgramSkeleton.h"
#include "elements/catalogue/CipherNodes.h"
#include "elements/catalogue/EncodingNodes.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/err.h>

#include <stdexcept>

using graph::NodeModel;

namespace {

// One call of a helper and what the element it stands for gives: its bytes as hex, or
// "!" and its message; "!" alone when only the failure must agree (an OpenSSL failure
// whose wording differs between the element and the program).
struct Case
{
    QString name;
    QString cpp; // C++ expression of bytes
    QString python; // Python expression of bytes; empty: no Python helper
    QString expected;
    QString pythonExpected = {}; // where Python differs by design; "?" and the message: unsupported
};

// Hex keeps zero bytes, quotes and line breaks out of the C++ source text: the bytes of "abc"
// become from_hex("616263"), and empty input becomes from_hex("").
QString hexLiteral(const QByteArray &bytes)
{
    return QStringLiteral("from_hex(\"%1\")").arg(QString::fromLatin1(bytes.toHex()));
}

// The Python counterpart of hexLiteral, using the language's own conversion so that the input does
// not depend on the from_hex helper under test.
QString pythonBytes(const QByteArray &bytes)
{
    return QStringLiteral("bytes.fromhex(\"%1\")").arg(QString::fromLatin1(bytes.toHex()));
}

// Upper case is part of the format: the Python script prints .hex().upper() and rows are compared
// as plain strings. Empty bytes give an empty string, which is a valid result and not a failure.
QString outcome(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// The message is kept only if the program is known to repeat it. Otherwise the lone "!" makes
// addRows accept any failure text.
QString failure(const QString &message)
{
    return programRepeatsMessage(message) ? QStringLiteral("! ") + message : QStringLiteral("!");
}

// The same request is run in the app for the expected value and written out as the arguments of
// the cipher call, so the two cannot drift apart.
struct CipherCase
{
    const char *name;
    CipherRequest request;
};

// Builds requests that succeed and requests that must fail, then turns each into a C++ expression
// and the app's answer. Nothing here states an expected value by hand: runCipherRequest decides
// it.
QList<Case> cipherCases()
{
    const QByteArray key16 = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray key32 = key16 + key16;
    const QByteArray iv16 = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const QByteArray iv12 = iv16.left(12);
    // At 17 bytes this is one byte longer than an AES block, so padded CBC has to give 32 bytes,
    // and the case without padding has a length that is no multiple of 16.
    const QByteArray data = "Seventeen bytes!!";
    // A row that leaves out the tag length still carries 16, even for a cipher without a tag. The
    // aead test further down keeps that number from becoming a tag buffer.
    const auto encrypt = [&](const char *cipher, QByteArray key, QByteArray iv, QByteArray aad = {},
                             int tagLength = 16, bool padding = true) {
        CipherRequest request;
        request.cipher = QString::fromLatin1(cipher);
        request.data = data;
        request.key = key;
        request.iv = iv;
        request.aad = aad;
        request.tagLength = tagLength;
        request.padding = padding;
        return request;
    };
    // The request is taken by value, so key, IV, AAD, padding and the tag length of the encryption
    // carry over while the original stays usable. Keeping that tag length is what lets a shorter
    // tag be told from the one that was made.
    const auto decrypt = [](CipherRequest request, const CipherOutcome &sealed, QByteArray tag) {
        request.encrypt = false;
        request.data = sealed.data;
        request.tag = tag;
        return request;
    };
    // These runs happen outside the try block of the loop below, so only requests that the app can
    // encrypt belong here; an exception would leave the function.
    const auto sealedBy = [](const CipherRequest &request) { return runCipherRequest(request); };

    // Key sizes follow the ciphers: AES-128-SIV takes two 16-byte keys in one, hence key32, and
    // 3DES takes 24 bytes, made as 16 + 8. The 5-byte Blowfish and RC4 keys are shorter than
    // OpenSSL's default of 16, so the helper has to set the key length.
    QList<CipherCase> cases {
        {"CBC", encrypt("AES-128-CBC", key16, iv16)},
        {"CBC short IV read past its end before", encrypt("AES-128-CBC", key16, iv12)},
        {"CBC long IV", encrypt("AES-128-CBC", key16, iv16 + "x")},
        {"CBC empty IV silently zeros before", encrypt("AES-128-CBC", key16, {})},
        {"CBC short key", encrypt("AES-128-CBC", key16.left(15), iv16)},
        {"CBC empty key", encrypt("AES-128-CBC", {}, iv16)},
        {"CBC AAD", encrypt("AES-128-CBC", key16, iv16, "aad")},
        {"CBC without padding", encrypt("AES-128-CBC", key16, iv16, {}, 16, false)},
        {"ECB ignores the IV", encrypt("AES-128-ECB", key16, "01")},
        {"CTR", encrypt("AES-256-CTR", key32, iv16)},
        {"GCM 12-byte tag", encrypt("AES-128-GCM", key16, iv12, "header", 12)},
        {"GCM 16-byte IV", encrypt("AES-128-GCM", key16, iv16, {}, 16)},
        {"CCM", encrypt("AES-128-CCM", key16, iv12, "header", 8)},
        {"OCB short tag", encrypt("AES-128-OCB", key16, iv12, "header", 12)},
        {"SIV", encrypt("AES-128-SIV", key32, {}, "header", 16)},
        {"ChaCha20-Poly1305", encrypt("ChaCha20-Poly1305", key32, iv12, "header", 16)},
        {"ChaCha20", encrypt("ChaCha20", key32, iv16)},
        {"3DES", encrypt("DES-EDE3-CBC", key16 + key16.left(8), iv16.left(8))},
        {"Blowfish from the legacy provider", encrypt("BF-CBC", key16.left(5), iv16.left(8))},
        {"RC4 variable key", encrypt("RC4", key16.left(5), {})},
        {"key wrap", encrypt("AES-128-WRAP", key16, {})},
    };
    CipherRequest gcm = encrypt("AES-128-GCM", key16, iv12, "header", 12);
    const CipherOutcome gcmSealed = sealedBy(gcm);
    cases.append({"GCM decrypt", decrypt(gcm, gcmSealed, gcmSealed.tag)});
    // This tag has the right length of 12 and the wrong content, so it gets past a length check
    // and has to fail authentication. The 3-byte case below has the right content and the wrong
    // length.
    cases.append({"GCM decrypt wrong tag", decrypt(gcm, gcmSealed, QByteArray(12, 'x'))});
    cases.append({"GCM decrypt without tag", decrypt(gcm, gcmSealed, {})});
    cases.append({"GCM decrypt 3-byte tag", decrypt(gcm, gcmSealed, gcmSealed.tag.left(3))});
    CipherRequest ccm = encrypt("AES-128-CCM", key16, iv12, "header", 8);
    const CipherOutcome ccmSealed = sealedBy(ccm);
    cases.append({"CCM decrypt", decrypt(ccm, ccmSealed, ccmSealed.tag)});
    CipherRequest siv = encrypt("AES-128-SIV", key32, {}, "header", 16);
    const CipherOutcome sivSealed = sealedBy(siv);
    // The encryption made 16 bytes and the request still says so, while only 12 are handed over.
    cases.append({"SIV decrypt 12-byte tag", decrypt(siv, sivSealed, sivSealed.tag.left(12))});
    CipherRequest cbc = encrypt("AES-128-CBC", key16, iv16);
    const CipherOutcome cbcSealed = sealedBy(cbc);
    cases.append({"CBC decrypt", decrypt(cbc, cbcSealed, {})});
    CipherRequest wrongKey = decrypt(cbc, cbcSealed, {});
    // Only the first byte changes, so the key length stays valid and the decryption itself has to
    // run. Writing through the index detaches this copy, and the key in cbc is left as it was.
    wrongKey.key[0] = 'x';
    cases.append({"CBC decrypt wrong key", wrongKey});

    QList<Case> result;
    for (const CipherCase &c : cases) {
        const CipherRequest &r = c.request;
        // Decided by the cipher's name, so a new cipher with a tag must match one of these words.
        // If it did not, its tag buffer would be written with length 0.
        const bool aead = r.cipher.contains(QLatin1String("GCM")) || r.cipher.contains(QLatin1String("CCM"))
            || r.cipher.contains(QLatin1String("OCB")) || r.cipher.contains(QLatin1String("SIV"))
            || r.cipher.contains(QLatin1String("Poly1305"));
        // Encrypting, the tag is a buffer of the requested size for the call to fill: 12 bytes for
        // the first GCM case, 0 for CBC. Decrypting, it is input and written out as a literal.
        const QString tag = r.encrypt ? QStringLiteral("bytes tag(%1);").arg(aead ? r.tagLength : 0)
                                      : QStringLiteral("bytes tag = %1;").arg(hexLiteral(r.tag));
        // A block with a statement first; encrypting, the bytes are the output followed by the tag;
        // decrypting, the tag length expected is the one the encryption made.
        const QString call
            = QStringLiteral("[&] { %1 bytes out = cipher(\"%2\", %3, %4, %5, %6, %7, tag%8); "
                             "if (%3) out.insert(out.end(), tag.begin(), tag.end()); return out; }()")
                  .arg(tag, r.cipher, r.encrypt ? QStringLiteral("true") : QStringLiteral("false"),
                       hexLiteral(r.data), hexLiteral(r.key), hexLiteral(r.iv), hexLiteral(r.aad),
                       r.encrypt ? (r.padding ? QString() : QStringLiteral(", false"))
                                 : QStringLiteral(", %1, %2")
                                       .arg(r.padding ? QStringLiteral("true") : QStringLiteral("false"))
                                       .arg(r.tagLength));
        QString expected;
        try {
            const CipherOutcome out = runCipherRequest(r);
            // The tag is appended just as the generated block appends it, so one hex string covers
            // both. Decrypting, only the plain text is compared.
            expected = outcome(out.data + (r.encrypt ? out.tag : QByteArray()));
        } catch (const std::runtime_error &error) {
            // A refusal is an expected result here, not a test error. Only std::runtime_error is
            // treated so; another kind of exception would leave the function.
            expected = failure(QString::fromUtf8(error.what()));
        }
        // The empty Python expression keeps the cipher cases out of the script and out of the
        // Python rows.
        result.append({QStringLiteral("cipher: ") + QLatin1String(c.name), call, QString(), expected});
    }
    return result;
}

} // namespace

// The helper library against the elements it stands for, in one C++ program that carries
// every entry (so the whole text must build without a warning) and one Python script.
class TestHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cpp_data();
    void cpp();
    void python_data();
    void python();
    void pythonStopsOnAnOldPackage();

private:
    Case elementCase(const QString &type, const QJsonObject &options, const QList<QByteArray> &inputs,
                     QStringView cpp, QStringView python);
    void addRows(const QMap<QString, QString> &results, bool pythonOnly);

    // Must be filled by registerEncoding before elementCase asks it for a model.
    graph::ModelRegistry registry;
    QList<Case> cases;
    QTemporaryDir directory;
    ProgramRun cppRun;
    // Keeps its initial state when no interpreter is found; python_data looks at pythonProblem
    // before it reads this.
    ProgramRun pythonRun;
    QString pythonProblem;
    // Maps a case's index, as text, to the rest of the line the program printed for it.
    QMap<QString, QString> cppResults;
    QMap<QString, QString> pythonResults;
};

// Sets up a real element with the options and inputs, and takes its state after the last input as
// the expected result. The templates get the same inputs as literals, %1 for the first and %2 for
// the second, so the element and both helpers see identical bytes. An empty Python template gives
// a case without a Python row.
Case TestHelpers::elementCase(const QString &type, const QJsonObject &options,
                              const QList<QByteArray> &inputs, QStringView cpp, QStringView python)
{
    const std::unique_ptr<NodeModel> model = registry.create(type);
    model->restore(QJsonObject {{"name", type}, {"options", options}});
    for (int i = 0; i < inputs.size(); ++i)
        model->setInput(i, inputs.at(i));
    QString name = type;
    QStringList cppArguments;
    QStringList pythonArguments;
    for (const QByteArray &input : inputs) {
        cppArguments << hexLiteral(input);
        pythonArguments << pythonBytes(input);
        name += QLatin1Char(' ') + QString::fromLatin1(input.toHex());
    }
    // Options go into the row name because the same inputs are used with different ones. A slice
    // row reads "Slice 68656c6c6f length=-1 offset=0", as a JSON object lists its keys in sorted
    // order.
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        name += QStringLiteral(" %1=%2").arg(it.key(), it.value().toVariant().toString());
    // The output is dereferenced only when the status is Ok; any other status counts as a failure
    // with its message.
    const QString expected
        = model->status() == NodeModel::Ok ? outcome(*model->output(0)) : failure(model->statusMessage());
    return {name, fillTemplate(cpp, cppArguments),
            python.isEmpty() ? QString() : fillTemplate(python, pythonArguments), expected};
}

void TestHelpers::initTestCase()
{
    // Has to precede cipherCases, which already runs Blowfish and RC4 requests, and these come
    // from OpenSSL's legacy provider.
    loadProviders();
    registerEncoding(registry);
    QVERIFY(directory.isValid());

    cases = cipherCases();
    const QJsonObject none;
    for (const char *text :
         {"Zm9vYmFy", "Zm9v\r\nYmFy\r\n", "\tZm 9v\tYg==  ", "", " \r\n\t", "Zm8", "+/8=", "QR==", "Z",
          "Zm9vY", "Zm9v\r\nY", "-_8=", "Zm9v!", "Zg==Zg==", "Zg=", "Zg===", "====", "Zm9v\v"})
        cases << elementCase(QStringLiteral("Base64 Decode"), none, {QByteArray(text)}, u"base64_decode(%1)",
                             u"base64_decode(%1)");
    // The entry with a zero byte passes its length of 5, since construction from a plain C string
    // would stop at "ab". In C++ the inner from_hex of the literal only carries the input, and the
    // outer one, which takes text, is what is tested.
    for (const QByteArray &text :
         {QByteArray("0x1234"), QByteArray("abc"), QByteArray("zz"), QByteArray("ab cd"),
          QByteArray("AB\ncd"), QByteArray(""), QByteArray("+12"), QByteArray("a\tb\vc\fd\r"),
          QByteArray("ab\0cd", 5), QByteArray("\xc3\xa9")})
        cases << elementCase(QStringLiteral("Hex Decode"), none, {text}, u"from_hex(text(%1))",
                             u"from_hex(%1)");
    const QJsonObject repeat {{"repeat", true}};
    // Each setting meets a key as long as the data, a longer one and an empty one. Without the
    // option the call leaves out the last argument, which tests the helper's default as well.
    for (const QJsonObject &options : {none, repeat}) {
        cases << elementCase(QStringLiteral("XOR"), options, {QByteArray("abc"), QByteArray("\x01\x02\x03")},
                             options.isEmpty() ? u"xor_bytes(%1, %2)" : u"xor_bytes(%1, %2, true)",
                             options.isEmpty() ? u"xor_bytes(%1, %2)" : u"xor_bytes(%1, %2, repeat=True)");
        cases << elementCase(QStringLiteral("XOR"), options,
                             {QByteArray("abc"), QByteArray("\x01\x02\x03\x04\x05")},
                             options.isEmpty() ? u"xor_bytes(%1, %2)" : u"xor_bytes(%1, %2, true)",
                             options.isEmpty() ? u"xor_bytes(%1, %2)" : u"xor_bytes(%1, %2, repeat=True)");
        cases << elementCase(QStringLiteral("XOR"), options, {QByteArray("abc"), QByteArray()},
                             options.isEmpty() ? u"xor_bytes(%1, %2)" : u"xor_bytes(%1, %2, true)",
                             options.isEmpty() ? u"xor_bytes(%1, %2)" : u"xor_bytes(%1, %2, repeat=True)");
    }
    // The input has 5 bytes, so offset 5 is exactly its end and 6 lies past it; offset 4 with
    // length 9 starts inside and runs over, and length 0 asks for nothing.
    for (const auto &[offset, length] :
         {std::pair {0, -1}, {2, -1}, {5, -1}, {6, -1}, {1, 2}, {4, 9}, {3, 0}}) {
        const QJsonObject options {{"offset", offset}, {"length", length}};
        // The placeholder is passed in for itself so that it survives for elementCase to fill:
        // offset 1 and length 2 give "slice(%1, 1, 2)". A negative length leaves out the third
        // argument. Both languages share the resulting text.
        const QString call = length < 0
            ? QStringLiteral("slice(%1, %2)").arg(QStringLiteral("%1"), QString::number(offset))
            : QStringLiteral("slice(%1, %2, %3)")
                  .arg(QStringLiteral("%1"), QString::number(offset), QString::number(length));
        cases << elementCase(QStringLiteral("Slice"), options, {QByteArray("hello")}, call, call);
    }

    // OpenSSL answers -2 for an operation a key cannot do, which check once took for success.
    const QByteArray ecKey = generateKeyPair({QStringLiteral("P-256"), "EC", "P-256", 0});
    // Keys are generated afresh on each run, so no result that depends on them can be written down
    // as a constant. The cases use round trips, verdicts, or values computed from the same key.
    const QByteArray ecPublic = exportPublicKey(parseKey(ecKey).get(), false);
    const QByteArray rsaKey = generateKeyPair({QStringLiteral("RSA 2048"), "RSA", {}, 2048});
    const QByteArray rsaPublic = exportPublicKey(parseKey(rsaKey).get(), false);
    cases << Case {QStringLiteral("pkey_encrypt refuses an EC key"),
                   QStringLiteral("pkey_encrypt(%1, str(\"x\"))").arg(hexLiteral(ecPublic)), QString(),
                   QStringLiteral("!")};
    // Each string is pasted in as call arguments, and the first holds two of them, the padding and
    // the digest. Using %3 in both calls keeps encryption and decryption in step. The ciphertext
    // is random, so only the recovered "x", 78 in hex, is compared.
    for (const char *padding : {"RSA_PKCS1_OAEP_PADDING, \"SHA2-512\"", "RSA_PKCS1_PADDING"}) {
        cases << Case {QStringLiteral("RSA round trip with ") + QLatin1String(padding),
                       QStringLiteral("pkey_decrypt(%1, pkey_encrypt(%2, str(\"x\"), %3), %3)")
                           .arg(hexLiteral(rsaKey), hexLiteral(rsaPublic), QLatin1String(padding)),
                       QString(), QStringLiteral("78")};
    }
    // The verdict becomes one byte, 00 or 01. A helper that threw instead would print a "!" line
    // and fail the row.
    cases << Case {
        QStringLiteral("a wrong signature is false, not an error"),
        QStringLiteral("bytes{verify(%1, str(\"m\"), str(\"bad\"), \"SHA2-256\") ? (unsigned char)1 : "
                       "(unsigned char)0}")
            .arg(hexLiteral(ecPublic)),
        QString(), QStringLiteral("00")};
    cases << Case {
        QStringLiteral("ECDSA round trip"),
        QStringLiteral("bytes{verify(%1, str(\"m\"), sign(%2, str(\"m\"), \"SHA2-256\"), \"SHA2-256\") ? "
                       "(unsigned char)1 : (unsigned char)0}")
            .arg(hexLiteral(ecPublic), hexLiteral(ecKey)),
        QString(), QStringLiteral("01")};
    // On secp224k1 the order is one bit longer than the field: the scalar takes 29 bytes, X and Y 28.
    const QByteArray k1Key = generateKeyPair({QStringLiteral("secp224k1"), "EC", "secp224k1", 0});
    const PkeyPtr k1 = parseKey(k1Key);
    // An order of 225 bits needs 29 bytes; a length taken from the 224-bit field would be 28 and
    // one byte short.
    cases << Case {QStringLiteral("key_to_raw sizes a scalar by the order"),
                   QStringLiteral("key_to_raw(%1, true)").arg(hexLiteral(k1Key)), QString(),
                   outcome(rawKeyBytes(k1.get(), true))};
    // The number is cast to PointFormat for the app and written as it is into the program, so the
    // helper has to number the forms in the same way.
    for (const int format : {0, 1, 2, 3}) {
        cases << Case {
            QStringLiteral("key_to_raw sizes a point by the field, form %1").arg(format),
            QStringLiteral("key_to_raw(%1, false, %2)").arg(hexLiteral(k1Key), QString::number(format)),
            QString(), outcome(rawKeyBytes(k1.get(), false, PointFormat(format)))};
    }
    // OpenSSL's raw ML-KEM and ML-DSA private keys are the expanded keys, which the package
    // cannot compute from a seed: Python takes them from the PKCS #8 key, or is unsupported.
    for (const char *type : {"ML-KEM-768", "ML-DSA-65"}) {
        const QByteArray key = generateKeyPair({QLatin1String(type), type, {}, 0});
        cases << Case {QStringLiteral("key_to_raw of an OpenSSL %1 key").arg(QLatin1String(type)),
                       QStringLiteral("key_to_raw(%1, true)").arg(hexLiteral(key)),
                       QStringLiteral("key_to_raw(%1, True)").arg(pythonBytes(key)),
                       outcome(rawKeyBytes(parseKey(key).get(), true))};
    }
    const QByteArray seedOnly
        = QByteArray::fromHex("3054020100300b06096086480165030404020442804000") + QByteArray(63, '\x5a');
    // The two languages differ here: C++ must give the bytes the app gives, while Python must stop
    // as unsupported. The leading "?" matches what the script prints for NotImplementedError.
    cases << Case {
        QStringLiteral("key_to_raw of a seed-only ML-KEM key"),
        QStringLiteral("key_to_raw(%1, true)").arg(hexLiteral(seedOnly)),
        QStringLiteral("key_to_raw(%1, True)").arg(pythonBytes(seedOnly)),
        outcome(rawKeyBytes(parseKey(seedOnly).get(), true)),
        QStringLiteral("? The expanded private key of a seed-only ML-KEM or ML-DSA key is not available in "
                       "the 'cryptography' package, switch the code view to C++")};
    cases << Case {QStringLiteral("load_key refuses what is not a key"),
                   QStringLiteral("public_key_of(str(\"not a key\"))"), QString(), QStringLiteral("!")};

    // The program is a process of its own and does not share the providers loaded in this one, so
    // it loads the legacy provider before the first cipher case.
    QStringList statements {QStringLiteral("load_legacy_provider();")};
    QStringList script;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        // Each case has its own try block, so one that throws still lets the later ones run.
        // std::endl flushes each line, which keeps the finished results if a later case crashes
        // the program.
        statements << QStringLiteral(
                          "try { const bytes value = %2; std::cout << \"%1 \" << to_hex(value) << std::endl; "
                          "} catch (const std::exception &e) { std::cout << \"%1 ! \" << e.what() << "
                          "std::endl; }")
                          .arg(QString::number(i), c.cpp);
        // Skipped cases leave gaps in the script's numbers, but a number still means the same case
        // in both languages. An exception other than the two caught here ends the script, and
        // python_data reports that.
        if (!c.python.isEmpty()) {
            script << QStringLiteral("try:")
                   << QStringLiteral("    print(\"%1\", %2.hex().upper())").arg(i).arg(c.python)
                   << QStringLiteral("except ValueError as error:")
                   << QStringLiteral("    print(\"%1 !\", error)").arg(i)
                   << QStringLiteral("except NotImplementedError as error:")
                   << QStringLiteral("    print(\"%1 ?\", error)").arg(i);
        }
    }
    // All helper names are asked for, not just those the statements use, so that helpers without a
    // case are compiled too.
    QSet<QString> everyKey;
    for (const CodeHelper &helper : codeHelpers())
        everyKey.insert(helper.name);
    const HelperSelection cppHelpers = selectHelpers(Cpp, statements, everyKey);
    const HelperSelection pythonHelpers = selectHelpers(Python, script, everyKey);
    // The file closes when the lambda returns, so the text is on disk before the compiler or the
    // interpreter opens it.
    const auto write = [this](const QString &name, const QString &text) {
        QFile file(directory.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    write(QStringLiteral("helpers.cpp"),
          assembleProgram(Cpp, statements, cppHelpers.texts, cppHelpers.includes, {}));
    write(QStringLiteral("helpers.py"),
          assembleProgram(Python, script, pythonHelpers.texts, {}, pythonHelpers.imports));

    const QString binary = directory.filePath(QStringLiteral("helpers"));
    const QString precompiled = precompileCommonHeaders(directory.path());
    const ProgramRun built
        = runJobs({compileJob(directory.filePath(QStringLiteral("helpers.cpp")), binary, precompiled)}, 1,
                  600000)
              .constFirst();
    // The build must also leave standard error empty, which is where compilers write warnings. A
    // failure here ends setup, and Qt Test then runs none of the test functions.
    QVERIFY2(built.succeeded() && built.err.isEmpty(),
             qPrintable(QStringLiteral("every helper at once: ") + built.describe()));

    // The binary goes first because the runs are read back by position: 0 is C++, and 1 exists
    // only when an interpreter was found.
    QList<ProgramJob> jobs {binaryJob(binary)};
    const QString python = pythonInterpreter(&pythonProblem);
    if (!python.isEmpty())
        jobs << pythonJob(python, directory.filePath(QStringLiteral("helpers.py")));
    const QList<ProgramRun> runs = runJobs(jobs, 2, 120000);
    cppRun = runs.at(0);
    if (runs.size() > 1)
        pythonRun = runs.at(1);
    // Splits at the first blank only: "12 ! bad input" is stored under "12" as "! bad input". A
    // line "3 " gives an empty value, which is how an empty result looks. The empty piece after
    // the last line break has no blank and is dropped.
    const auto parse = [](const QByteArray &out, QMap<QString, QString> &results) {
        for (const QByteArray &line : out.split('\n')) {
            const qsizetype blank = line.indexOf(' ');
            if (blank > 0)
                results.insert(QString::fromUtf8(line.left(blank)), QString::fromUtf8(line.mid(blank + 1)));
        }
    };
    parse(cppRun.out, cppResults);
    parse(pythonRun.out, pythonResults);
}

// Makes one row per case and evens out the failure texts first, so that the test functions need
// only a plain comparison. A "?" result is left alone and never passes for a "!" failure.
void TestHelpers::addRows(const QMap<QString, QString> &results, bool pythonOnly)
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        if (pythonOnly && c.python.isEmpty())
            continue;
        // A case the program never printed gets a text that no expected value equals, so it fails
        // and cannot be mistaken for an empty result.
        QString got = results.value(QString::number(i), QStringLiteral("(no line)"));
        const QString &expected = pythonOnly && !c.pythonExpected.isEmpty() ? c.pythonExpected : c.expected;
        // When only the failure has to agree, the printed reason is dropped: "! some reason"
        // becomes "!".
        if (expected == QLatin1String("!") && got.startsWith(QLatin1String("! ")))
            got = QStringLiteral("!");
        // The app's message may go on with OpenSSL's reasons.
        if (expected.startsWith(QLatin1String("! ")) && got.startsWith(QLatin1String("! "))
            && sameStop(expected.mid(2), got.mid(2)))
            got = expected;
        QTest::newRow(qPrintable(c.name)) << got << expected;
    }
}

void TestHelpers::cpp_data()
{
    // Looking at the run here and not during setup lets the Python rows still be checked when the
    // C++ program fails.
    QVERIFY2(cppRun.succeeded(), qPrintable(cppRun.describe()));
    addRows(cppResults, false);
}

void TestHelpers::cpp()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

void TestHelpers::python_data()
{
    // Must come before the check of pythonRun, which was never filled if there is no interpreter.
    if (!pythonProblem.isEmpty())
        QSKIP(qPrintable(QStringLiteral("No Python to run generated scripts: ") + pythonProblem));
    QVERIFY2(pythonRun.succeeded(), qPrintable(pythonRun.describe()));
    addRows(pythonResults, true);
}

void TestHelpers::python()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

// A script that needs the package checks its version before importing from it, so an old
// package ends it with one "Error: " line that says what to do, not with an import error.
void TestHelpers::pythonStopsOnAnOldPackage()
{
    const QString python = pythonInterpreter(&pythonProblem);
    if (python.isEmpty())
        QSKIP(qPrintable(QStringLiteral("No Python to run generated scripts: ") + pythonProblem));
    // The stub package holds nothing but a version string, so an import of a real module from it
    // would end in a traceback instead of the expected line.
    QVERIFY(QDir(directory.path()).mkpath(QStringLiteral("old/cryptography")));
    QFile package(directory.filePath(QStringLiteral("old/cryptography/__init__.py")));
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write("__version__ = \"47.0.1\"\n");
    package.close();
    QFile script(directory.filePath(QStringLiteral("old.py")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The mlkem import is what makes the program need the package. The body prints "ran", which
    // would show up in the output if the version check let it through.
    script.write(
        assembleProgram(Python, {QStringLiteral("print(\"ran\")")}, {}, {},
                        {QStringLiteral("from cryptography.hazmat.primitives.asymmetric import mlkem")})
            .toUtf8());
    // Closed explicitly because the interpreter reads the file while this object still exists.
    script.close();
    ProgramJob job = pythonJob(python, script.fileName());
    // Python searches PYTHONPATH before its installed packages, so the stub hides a real
    // 'cryptography' package and the result does not depend on the machine.
    job.environment.insert(QStringLiteral("PYTHONPATH"), directory.filePath(QStringLiteral("old")));
    const ProgramRun run = runJobs({job}, 1, 60000).constFirst();
    QCOMPARE(run.exitCode, 1);
    // No output proves that the stop came before the body.
    QVERIFY(run.out.isEmpty());
    // The whole of standard error is compared, final line break included, so a traceback or a
    // second line fails the test. The version 47.0.1 is below the required 48 and has to be named
    // in the message.
    QCOMPARE(run.err,
             QByteArray(
                 "Error: This program needs version 48 or newer of the 'cryptography' package, found 47.0.1: "
                 "pip install --upgrade cryptography\n"));
}

TEMBRIX_TEST(TestHelpers)
#include "tst_helpers.moc"
