// Every cipher the app lists, encrypted and decrypted by its element in the app and by the
// statements the element's code hook writes, in C++ (under the sanitizers) and in Python:
// padding on and off, AAD unconnected, empty and five bytes, tag lengths 16 and 12 (and each
// tag where a decryption expects the other length), the IV of the right length, unconnected,
// one byte short, four bytes long and, for AEAD ciphers, four bytes in all. Each case runs in its own try
// block, so one program per cipher family holds hundreds of cases, failures included.
#include "ProgramRunner.h"
#include "codegen/CodeHelpers.h"
#include "codegen/ProgramSkeleton.h"
#include "elements/catalogue/CipherNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/OptionBounds.h"
#include "support/TestRegistry.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One element evaluation: its options and inputs, what the app gives and what the hook writes.
struct MatrixCase
{
    // Names the case in the fault list, with the cipher, the direction and the settings.
    QString name;
    QString cipher;
    bool encrypt = true;
    bool padding = true;
    // Also passed for ciphers without a tag, where buildCases leaves it at 16.
    int tagLength = 16;
    // Inputs in port order; no value: the port is not connected.
    QList<std::optional<QByteArray>> inputs;
    // Compared as text with the program's line, so case and blanks count as well as digits.
    QString appResult; // hex of the outputs joined by a blank, or "!" and the message
    bool random = false; // the app gives other bytes each time (3DES key wrap draws an IV)
    // The statements of the hook, indexed by CodeLanguage.
    QString lines[2];
};

// The order must match ivNames, which is indexed by these values. Right leaves the port
// unconnected for a cipher that takes no IV; Other keeps the standard length but changes the
// bytes, and is used for key wrap alone.
enum class IvKind { Right, None, Short, Other, Long, Four };

const char *const ivNames[] = {"IV right", "no IV", "IV short", "IV other", "IV long", "IV of 4 bytes"};

// Upper case, as the Python script prints its bytes with hex().upper().
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Fixed bytes that make each run repeatable: pattern(4, 0xa0) is A0 A7 AE B5. Steps of 7 do not
// repeat within 256 bytes, so the two halves of an XTS key differ, as XTS encryption requires.
QByteArray pattern(int size, int start)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(start + i * 7);
    return bytes;
}

// The "-INV" variants do not match, so they get a patterned IV instead of a standard one. The
// empty-data cases in buildCases go by the cipher's mode instead of this test.
bool isKeyWrap(const QString &cipher)
{
    return cipher.endsWith(QLatin1String("-WRAP"), Qt::CaseInsensitive)
        || cipher.endsWith(QLatin1String("-WRAP-PAD"), Qt::CaseInsensitive);
}

// RFC 3394 and RFC 5649 initial values: what "right" means for key wrap.
QByteArray standardWrapIv(const QString &cipher)
{
    // The padded form has a 4-byte initial value, the plain form one of 8 bytes.
    return cipher.endsWith(QLatin1String("-PAD"), Qt::CaseInsensitive)
        ? QByteArray::fromHex("A65959A6")
        : QByteArray::fromHex("A6A6A6A6A6A6A6A6");
}

// The message of a Python case's failure, printed after the exception's class. A wrong tag or
// wrapped key comes without one, and a program's main call words it "Decryption failed (...)".
QString pythonMessage(const QString &printed)
{
    // The two leading characters are "! ", then comes the class: "! ValueError Bad size" gives
    // "Bad size". The class of a wrong tag has no text after it, so the app's wording stands in.
    const QString type = printed.mid(2).section(QLatin1Char(' '), 0, 0);
    if (type == QLatin1String("InvalidTag") || type == QLatin1String("InvalidUnwrap"))
        return QStringLiteral("Decryption failed");
    return printed.mid(2).section(QLatin1Char(' '), 1);
}

// Where the 'cryptography' package has no form of the element, by design: the generated
// Python stops with the unsupported message there. Empty when it must give the app's bytes.
QString pythonLacks(const MatrixCase &c)
{
    // The patterns below are in upper case, while the catalogue may spell names otherwise.
    const QString name = c.cipher.toUpper();
    static const QRegularExpression noClass(QStringLiteral("^(ARIA-|DESX|DES3-|RC2-(40|64)-)"));
    // The first part matches endings of any cipher, the second whole names without a mode:
    // DES-EDE3 matches, DES-EDE3-CBC does not. The rest rules out single modes of single ciphers.
    static const QRegularExpression noMode(
        QStringLiteral("-(CFB1|CBC-CTS|WRAP-INV|WRAP-PAD-INV)$|^(DES-EDE3?|BF|CAST5|IDEA|SEED|RC2)$"
                       "|^CAMELLIA-.*-(CTR|CFB8)$|^RC2-(CFB|OFB|ECB)$|^(BF|CAST5|IDEA|SEED)-CFB8$"));
    if (name.contains(noClass))
        return QStringLiteral("no cipher class");
    if (name.contains(noMode))
        return QStringLiteral("no such mode");
    const bool aes = name.startsWith(QLatin1String("AES-"));
    for (const char *mode : {"-GCM", "-CCM", "-OCB", "-XTS", "-SIV"}) {
        if (!aes && (name.endsWith(QLatin1String(mode)) || name.contains(QLatin1String("-GCM-"))))
            return QStringLiteral("AEAD and XTS modes of AES only");
    }
    // Decrypting, the tag length is the one expected: a tag of another length the app refuses.
    const int tag = c.inputs.size() > 4 && c.inputs.at(4) ? int(c.inputs.at(4)->size()) : 0;
    // False when a decryption gets a tag of another length than expected, as 16 bytes where 12 are
    // asked. The app refuses that, so the script must refuse it with the app's reason and not as
    // unsupported.
    const bool tagTaken = c.encrypt || tag == c.tagLength;
    // Of the two lengths tried, this concerns 12.
    if ((name.endsWith(QLatin1String("-OCB")) || name.endsWith(QLatin1String("-SIV"))) && c.encrypt
        && c.tagLength != 16)
        return QStringLiteral("16-byte tags only");
    if (name.endsWith(QLatin1String("-OCB")) && !c.encrypt && tagTaken && c.tagLength != 16)
        return QStringLiteral("16-byte tags only");
    // An unconnected IV counts as 0 and so passes the range checks below, which are about IVs that
    // were given. Each case has at least four inputs, so index 2 exists.
    const qsizetype nonce = c.inputs.at(2) ? c.inputs.at(2)->size() : 0;
    // The short and the four-byte IV fall here: an IV of 12 bytes cut by one has 11.
    if (name.endsWith(QLatin1String("-OCB")) && nonce > 0 && nonce < 12)
        return QStringLiteral("nonces of 12 bytes and more only");
    // Here the four-byte IV is the one that falls out; 12 bytes less one or plus four, 11 or 16,
    // stay within the range.
    if (name.endsWith(QLatin1String("-GCM")) && nonce > 0 && (nonce < 8 || nonce > 128))
        return QStringLiteral("IVs of 8 to 128 bytes only");
    if (name == QLatin1String("CHACHA20-POLY1305") && !c.encrypt && tagTaken && c.tagLength < 16)
        return QStringLiteral("whole tags only");
    // An IV of the standard length with other bytes. One of a wrong length is left to the
    // comparison with the app.
    if (isKeyWrap(name) && c.inputs.at(2) && c.inputs.at(2)->size() == standardWrapIv(name).size()
        && *c.inputs.at(2) != standardWrapIv(name))
        return QStringLiteral("the standard initial value only");
    return {};
}

// The cases of one cipher family, or a part of them: a program holds at most casesPerProgram,
// so that no program takes long to build.
struct Family
{
    // The start of the element names: buildCases creates "<stem> Encrypt" and "<stem> Decrypt".
    QString stem;
    QString row; // the family, and which part of it
    QStringList ciphers;
    // A case's index in this list is its number in the program and in the output, so the order
    // must not change once the programs are written.
    QList<MatrixCase> cases;
    QString files[2];
    // Job numbers, -1 until queued. The Python run keeps -1 when no interpreter was found, and
    // python_data then skips the test before the number is used.
    int build = -1; // jobs of the queue
    int runs[2] = {-1, -1};
};

// 520 cases make three programs of 250, 250 and 20.
constexpr qsizetype casesPerProgram = 250;

// A port without a value gives an empty part but keeps its blank, just as the programs print a
// blank between ciphertext and tag even when the tag is empty.
QString describe(const CryptoModel &model)
{
    if (model.status() != graph::NodeModel::Ok)
        return QStringLiteral("! ") + model.statusMessage();
    QStringList parts;
    for (int i = 0; i < int(model.portCount(graph::PortType::Out)); ++i)
        parts << hex(model.output(i).value_or(QByteArray()));
    return parts.join(QLatin1Char(' '));
}

// In port order. writePrograms declares variables under these names and the hook's statements read
// them, so both must use this list.
const QStringList inputNames {"v_data", "v_key", "v_iv", "v_aad", "v_tag"};

// The model must already hold the options and inputs of the case, as evaluate arranges. An
// unconnected port gets an empty name, and the output names are those that writePrograms prints.
CodeWriter hookCode(CryptoModel &model, const MatrixCase &c, CodeLanguage language)
{
    CodeWriter writer;
    writer.language = language;
    for (int i = 0; i < c.inputs.size(); ++i)
        writer.inputs << (c.inputs.at(i) ? inputNames.at(i) : QString());
    writer.outputs = c.encrypt ? QStringList {"v_ct", "v_tag_out"} : QStringList {"v_pt"};
    model.spec.codegen(model, writer);
    return writer;
}

} // namespace

class TestCipherMatrix : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cpp_data();
    void cpp();
    void python_data();
    void python();

private:
    // A failed QVERIFY in this and the other helpers returns from the helper alone, not from the
    // slot that called it.
    void buildCases(Family &family);
    MatrixCase evaluate(CryptoModel &model, MatrixCase c);
    void writePrograms(Family &family);
    void compare(CodeLanguage language);

    graph::ModelRegistry registry;
    // Declared before the queue and so destroyed after it: the folder with the programs outlives
    // the object that runs them.
    QTemporaryDir directory;
    // Filled in initTestCase and unchanged afterwards, since the test rows hold indexes into it.
    QList<Family> families;
    ProgramQueue queue {parallelJobs()};
    QString pythonPath;
    QString pythonProblem;
    // Helpers and imports that the hooks asked for, gathered over all families; each program
    // selects from this common set.
    QSet<QString> helpers[2];
    QSet<QString> imports;
};

// Runs one case on a model that is reused for many, then writes its code in both languages. The
// case comes in by value and goes back with its results filled in, so leftovers of a copied case
// are overwritten.
MatrixCase TestCipherMatrix::evaluate(CryptoModel &model, MatrixCase c)
{
    // Encrypting the tag length made, decrypting the only one taken.
    const QJsonObject options {{"cipher", c.cipher}, {"padding", c.padding}, {"taglen", c.tagLength}};
    model.restore(QJsonObject {{"name", model.name()}, {"options", options}});
    // Unconnected ports are set too, which clears what the previous case left on the model.
    for (int i = 0; i < c.inputs.size(); ++i)
        model.setInput(i, c.inputs.at(i));
    c.appResult = describe(model);
    model.evaluate();
    // A second evaluation with the same options and inputs shows whether the app draws at random.
    // A failure with the same message twice does not count as random.
    c.random = describe(model) != c.appResult;
    for (const CodeLanguage language : {Cpp, Python}) {
        const CodeWriter writer = hookCode(model, c, language);
        c.lines[language] = writer.lines.join(QLatin1Char('\n'));
        helpers[language].unite(writer.helpers);
        if (language == Python)
            imports.unite(writer.imports);
    }
    return c;
}

// Encrypts with each combination of settings, then decrypts what came out with the same settings,
// so the decryption cases rest on real ciphertexts. Special cases for key wrap and block modes
// follow for each cipher.
void TestCipherMatrix::buildCases(Family &family)
{
    const std::unique_ptr<graph::NodeModel> encryptModel
        = registry.create(family.stem + QStringLiteral(" Encrypt"));
    const std::unique_ptr<graph::NodeModel> decryptModel
        = registry.create(family.stem + QStringLiteral(" Decrypt"));
    // The cast gives null both for a missing element and for one of another type, so one check
    // covers both.
    auto *encryptor = qobject_cast<CryptoModel *>(encryptModel.get());
    auto *decryptor = qobject_cast<CryptoModel *>(decryptModel.get());
    QVERIFY(encryptor && decryptor);
    // 32 bytes are whole blocks of 8 as well as of 16, so the unpadded cases and key wrap get data
    // they can take.
    const QByteArray data = pattern(32, 0x30);
    const QByteArray aadFive("\x01\x02\x03\x04\x05", 5);

    for (const QString &cipher : std::as_const(family.ciphers)) {
        // Needs the providers that initTestCase loads first; otherwise a cipher of a provider not
        // yet loaded is not found.
        const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
        QVERIFY2(fetched, qPrintable(cipher));
        const bool aead = EVP_CIPHER_get_flags(fetched.get()) & EVP_CIPH_FLAG_AEAD_CIPHER;
        const int ivLength = EVP_CIPHER_get_iv_length(fetched.get());
        const QByteArray key = pattern(EVP_CIPHER_get_key_length(fetched.get()), 0x11);
        const QByteArray rightIv = isKeyWrap(cipher) ? standardWrapIv(cipher) : pattern(ivLength, 0xa0);
        // Right must stay first: its results fill sealedRight, which the other kinds fall back on.
        QList<IvKind> ivKinds {IvKind::Right, IvKind::None};
        // Needs at least two bytes, so that the shortened IV is not empty.
        if (ivLength > 1)
            ivKinds << IvKind::Short;
        // Added whatever IV length the cipher reports, so a key wrap that takes no IV is also
        // given one.
        if (isKeyWrap(cipher))
            ivKinds << IvKind::Other;
        // Lengths an AEAD mode may take where the package takes fewer, or OpenSSL none.
        if (ivLength > 0 && !isKeyWrap(cipher))
            ivKinds << IvKind::Long;
        if (aead && ivLength > 4)
            ivKinds << IvKind::Four;
        // Sealed by the app with the right IV, per padding, AAD and tag length: what Decrypt gets
        // when the encryption of its own case fails.
        QMap<QString, MatrixCase> sealedRight;
        for (const IvKind ivKind : std::as_const(ivKinds)) {
            for (const bool padding : {true, false}) {
                for (const int aad : {-1, 0, 5}) {
                    for (const int tagLength : aead ? QList<int> {16, 12} : QList<int> {16}) {
                        // A length the element does not offer never reaches a program.
                        if (!aeadTagChoices(cipher).isEmpty() && !aeadTagChoices(cipher).contains(tagLength))
                            continue;
                        // The shorter and other IVs once per cipher, with the first settings.
                        if (ivKind != IvKind::Right && ivKind != IvKind::None
                            && (!padding || aad != -1 || tagLength != 16))
                            continue;
                        // Stays without a value for None, and for Right when the cipher takes no
                        // IV.
                        std::optional<QByteArray> iv;
                        if (ivKind == IvKind::Right && ivLength > 0)
                            iv = rightIv;
                        else if (ivKind == IvKind::Short)
                            iv = rightIv.left(rightIv.size() - 1);
                        else if (ivKind == IvKind::Other)
                            iv = pattern(rightIv.size(), 0xa0);
                        else if (ivKind == IvKind::Long)
                            iv = pattern(ivLength + 4, 0xa0);
                        else if (ivKind == IvKind::Four)
                            iv = pattern(4, 0xa0);
                        std::optional<QByteArray> aadValue;
                        // For 0 this is an empty value on a connected port, which is not the same
                        // as no value.
                        if (aad >= 0)
                            aadValue = aadFive.left(aad);
                        const QString settings
                            = QStringLiteral("%1, %2, %3, tag %4")
                                  .arg(padding ? QStringLiteral("padded") : QStringLiteral("unpadded"),
                                       aad < 0 ? QStringLiteral("no AAD") : QStringLiteral("AAD %1").arg(aad),
                                       QLatin1String(ivNames[int(ivKind)]), QString::number(tagLength));
                        MatrixCase sealing;
                        sealing.name = cipher + QStringLiteral(" encrypt, ") + settings;
                        sealing.cipher = cipher;
                        sealing.padding = padding;
                        sealing.tagLength = tagLength;
                        sealing.inputs = {data, key, iv, aadValue};
                        sealing = evaluate(*encryptor, sealing);
                        family.cases << sealing;
                        // Padding, AAD and tag length, as in "1 -1 16" for padded, no AAD and a
                        // 16-byte tag. The block mode cases below look up that very text, so the
                        // form must stay the same in both places.
                        const QString sealKey
                            = QStringLiteral("%1 %2 %3").arg(int(padding)).arg(aad).arg(tagLength);
                        if (ivKind == IvKind::Right)
                            sealedRight.insert(sealKey, sealing);

                        // If this encryption failed, say for a short IV, Decrypt still gets the
                        // ciphertext sealed with the right IV, so its own handling of the IV is
                        // put to the test. The conditional makes a temporary copy, and the
                        // reference keeps it alive to the end of the loop body.
                        const MatrixCase &source = sealing.appResult.startsWith(QLatin1Char('!'))
                            ? sealedRight.value(sealKey)
                            : sealing;
                        // An empty result means that the map had no such entry. Without a
                        // ciphertext there is nothing to decrypt.
                        if (source.appResult.isEmpty() || source.appResult.startsWith(QLatin1Char('!')))
                            continue;
                        // Part 0 is the ciphertext, part 1 the tag.
                        const QStringList sealed = source.appResult.split(QLatin1Char(' '));
                        // Takes over the settings of the encryption; evaluate replaces the result
                        // and the code that come with the copy.
                        MatrixCase opening = sealing;
                        opening.name = cipher + QStringLiteral(" decrypt, ") + settings;
                        opening.encrypt = false;
                        std::optional<QByteArray> tag;
                        if (aead)
                            tag = QByteArray::fromHex(sealed.value(1).toLatin1());
                        opening.inputs
                            = {QByteArray::fromHex(sealed.value(0).toLatin1()), key, iv, aadValue, tag};
                        family.cases << evaluate(*decryptor, opening);
                        // The sealed tag where a decryption expects another length: refused alike.
                        const QList<int> offered = aeadTagChoices(cipher);
                        // A tag sealed with 16 bytes is opened expecting 12, and the other way
                        // round. An empty list of choices restricts nothing.
                        const int other = tagLength == 16 ? 12 : 16;
                        if (aead && ivKind == IvKind::Right
                            && (offered.isEmpty() || offered.contains(other))) {
                            MatrixCase cut = opening;
                            cut.name = cipher
                                + QStringLiteral(" decrypt expecting a %1-byte tag, ").arg(other) + settings;
                            cut.tagLength = other;
                            family.cases << evaluate(*decryptor, cut);
                        }
                    }
                }
            }
        }
        // The special cases use the right IV, or none where the cipher takes none.
        std::optional<QByteArray> iv;
        if (ivLength > 0)
            iv = rightIv;
        // Key wrap of nothing, and unwrap of nothing.
        if (EVP_CIPHER_get_mode(fetched.get()) == EVP_CIPH_WRAP_MODE) {
            for (const bool encrypt : {true, false}) {
                MatrixCase nothing;
                nothing.name = cipher + (encrypt ? QStringLiteral(" encrypt") : QStringLiteral(" decrypt"))
                    + QStringLiteral(", empty data");
                nothing.cipher = cipher;
                nothing.encrypt = encrypt;
                nothing.inputs = {QByteArray(), key, iv, std::nullopt};
                // Decrypt has a fifth port, the tag, which stays unconnected here.
                if (!encrypt)
                    nothing.inputs << std::nullopt;
                family.cases << evaluate(encrypt ? *encryptor : *decryptor, nothing);
            }
            // Key wrap is done at this point; the block mode cases below do not apply to it.
            continue;
        }
        // Block modes given data of another length than whole blocks, and a padding that does not check.
        if (EVP_CIPHER_get_block_size(fetched.get()) > 1 && !aead) {
            MatrixCase shortened;
            shortened.name = cipher + QStringLiteral(" encrypt, unpadded, a byte short of whole blocks");
            shortened.cipher = cipher;
            shortened.padding = false;
            // 31 bytes, a whole number of neither 8-byte nor 16-byte blocks.
            shortened.inputs = {data.chopped(1), key, iv, std::nullopt};
            family.cases << evaluate(*encryptor, shortened);
            // The padded encryption with the right IV and no AAD, made in the loop above. If it
            // failed there is no ciphertext to damage, and the cipher is left at that.
            const MatrixCase sealed = sealedRight.value(QStringLiteral("1 -1 16"));
            if (sealed.appResult.isEmpty() || sealed.appResult.startsWith(QLatin1Char('!')))
                continue;
            const QByteArray ciphertext
                = QByteArray::fromHex(sealed.appResult.split(QLatin1Char(' ')).value(0).toLatin1());
            QByteArray changed = ciphertext;
            // XOR with a value other than zero is sure to change the byte. With CBC a change there
            // garbles the whole last block and its padding, and since key and IV are fixed, the
            // outcome is the same in each run.
            changed.back() = char(changed.back() ^ 0x5a);
            const std::pair<QString, QByteArray> damaged[]
                = {{QStringLiteral("a byte short"), ciphertext.chopped(1)},
                   {QStringLiteral("its last byte changed"), changed},
                   {QStringLiteral("empty"), QByteArray()}};
            for (const auto &[what, bytes] : damaged) {
                MatrixCase opening;
                opening.name = cipher + QStringLiteral(" decrypt, padded, ciphertext ") + what;
                opening.cipher = cipher;
                opening.encrypt = false;
                opening.inputs = {bytes, key, iv, std::nullopt, std::nullopt};
                family.cases << evaluate(*decryptor, opening);
            }
        }
    }
}

// Writes one C++ and one Python program for the family's cases. Each case prints a single line:
// its number and the hex, or its number, a sign and the message. compare relies on this form.
void TestCipherMatrix::writePrograms(Family &family)
{
    QStringList cppCases;
    QStringList calls;
    QStringList script;
    for (qsizetype i = 0; i < family.cases.size(); ++i) {
        const MatrixCase &c = family.cases.at(i);
        const QString id = QString::number(i);
        QStringList sources;
        QStringList pythonSources;
        for (int port = 0; port < c.inputs.size(); ++port) {
            // An unconnected port gets no variable; the hook was given an empty name for it.
            if (!c.inputs.at(port))
                continue;
            const QString digits = QString::fromLatin1(c.inputs.at(port)->toHex());
            sources
                << QStringLiteral("    const bytes %1 = from_hex(\"%2\");").arg(inputNames.at(port), digits);
            pythonSources << QStringLiteral("%1 = bytes.fromhex(\"%2\")").arg(inputNames.at(port), digits);
        }
        const QString shown = c.encrypt ? QStringLiteral("to_hex(v_ct) << \" \" << to_hex(v_tag_out)")
                                        : QStringLiteral("to_hex(v_pt)");
        // Later lines are indented to match the first. In C++ this is for looks, but in Python the
        // statements must stand inside the try block.
        QString body = c.lines[Cpp];
        body.replace(QLatin1Char('\n'), QLatin1String("\n        "));
        // Each case is a function of its own, so the same variable names serve them all. std::endl
        // flushes, so the lines of finished cases survive a crash in a later one. The four texts
        // go in by one call to arg, so a percent sign in the body is not taken for a placeholder.
        cppCases
            << QStringLiteral(
                   "static void case_%1()\n{\n%2\n    try {\n        %3\n        std::cout << \"%1 \" << %4 "
                   "<< std::endl;\n    } catch (const std::exception &e) {\n        std::cout << \"%1 ! \" "
                   "<< e.what() << std::endl;\n    }\n}\n")
                   .arg(id, sources.join(QLatin1Char('\n')), body, shown);
        calls << QStringLiteral("case_%1();").arg(id);

        QString pythonBody = c.lines[Python];
        pythonBody.replace(QLatin1Char('\n'), QLatin1String("\n    "));
        // NotImplementedError has to be caught before Exception, its base class, or it would be
        // printed with "!" instead of the "?" that stands for unsupported.
        script
            << pythonSources << QStringLiteral("try:") << QStringLiteral("    ") + pythonBody
            << (c.encrypt
                    ? QStringLiteral("    print(\"%1\", v_ct.hex().upper(), v_tag_out.hex().upper())").arg(id)
                    : QStringLiteral("    print(\"%1\", v_pt.hex().upper())").arg(id))
            << QStringLiteral("except NotImplementedError as error:")
            << QStringLiteral("    print(\"%1 ?\", error)").arg(id)
            << QStringLiteral("except Exception as error:")
            << QStringLiteral("    print(\"%1 !\", type(error).__name__, error)").arg(id);
    }

    const HelperSelection selected[2] = {selectHelpers(Cpp, cppCases + calls, helpers[Cpp]),
                                         selectHelpers(Python, script, helpers[Python])};
    QStringList texts[2] = {selected[Cpp].texts, selected[Python].texts};
    const QSet<QString> &includes = selected[Cpp].includes;
    // The set grows from program to program, so a later script may import more than it uses.
    imports.unite(selected[Python].imports);
    texts[Cpp] << cppCases.join(QLatin1Char('\n'));
    // Drops blanks and signs from the file name: "X 1 of 3" becomes "X1of3".
    const QString base
        = directory.filePath(QString(family.row).remove(QRegularExpression(QStringLiteral("\\W"))));
    family.files[Cpp] = base + QStringLiteral(".cpp");
    family.files[Python] = base + QStringLiteral(".py");
    const QString programs[2] = {assembleProgram(Cpp, calls, texts[Cpp], includes, {}),
                                 assembleProgram(Python, script, texts[Python], {}, imports)};
    for (const CodeLanguage language : {Cpp, Python}) {
        // The file is closed at the end of each pass, so its text is on disk before the compile
        // job is queued.
        QFile file(family.files[language]);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(programs[language].toUtf8());
    }
}

void TestCipherMatrix::initTestCase()
{
    // Comes first, since buildCases fetches ciphers from the providers and creates elements from
    // the registry.
    loadProviders();
    registerCiphers(registry);
    QVERIFY(directory.isValid());
    if (qEnvironmentVariableIsSet("TEMBRIX_KEEP_PROGRAMS")) {
        directory.setAutoRemove(false);
        qInfo("Generated programs are kept in %s", qPrintable(directory.path()));
    }
    for (const CipherFamily &row : cipherFamilies()) {
        Family family;
        // The one family whose elements are not named after it.
        family.stem = row.name == QLatin1String("Legacy") ? QStringLiteral("Legacy Cipher") : row.name;
        family.ciphers = row.ciphers;
        buildCases(family);
        // Rounds up, so 250 cases make one part and 251 make two; a family without cases gives no
        // program.
        const qsizetype parts = (family.cases.size() + casesPerProgram - 1) / casesPerProgram;
        for (qsizetype part = 0; part < parts; ++part) {
            // The copy carries the stem and the ciphers along; its cases are then replaced by this
            // part's share.
            Family piece = family;
            piece.cases = family.cases.mid(part * casesPerProgram, casesPerProgram);
            piece.row = parts == 1 ? family.stem
                                   : QStringLiteral("%1 %2 of %3").arg(family.stem).arg(part + 1).arg(parts);
            families << piece;
        }
    }
    // Guards against an empty or shrunken catalogue, which would otherwise pass with few rows or
    // none.
    QVERIFY(families.size() >= 6);
    // The helper texts are chosen after every case has been written.
    for (Family &family : families)
        writePrograms(family);

    pythonPath = pythonInterpreter(&pythonProblem);
    const QString precompiled = precompileCommonHeaders(directory.path());
    // All jobs are queued before the first row waits for one, so programs can build and run side
    // by side while the results are compared. The loop goes by reference because the job numbers
    // must stay in the list.
    for (Family &family : families) {
        const QString binary = family.files[Cpp].chopped(4);
        // The binary is named after the source without its ".cpp".
        family.build = queue.add(compileJob(family.files[Cpp], binary, precompiled), 900000);
        // Given the build's number, since the binary does not exist before that job is done. The
        // Python run has nothing to wait for.
        family.runs[Cpp] = queue.add(binaryJob(binary), 300000, family.build);
        if (!pythonPath.isEmpty())
            family.runs[Python] = queue.add(pythonJob(pythonPath, family.files[Python]), 300000);
    }
}

// Shared by both languages: waits for the program's run, maps its lines back to the cases by
// number and sorts each case into one of four classes, failure, unsupported, random or equal, with
// its own condition for each.
void TestCipherMatrix::compare(CodeLanguage language)
{
    QFETCH(int, index);
    const Family &family = families.at(index);
    if (language == Cpp) {
        // A build that succeeds but prints to stderr, for instance a compiler warning, fails the
        // row too.
        const ProgramRun &build = queue.wait(family.build);
        QVERIFY2(build.succeeded() && build.err.isEmpty(), qPrintable(build.describe()));
    }
    const ProgramRun &run = queue.wait(family.runs[language]);
    // Expected failures are caught inside their cases, so the program as a whole must still
    // succeed.
    QVERIFY2(run.succeeded(), qPrintable(family.files[language] + QStringLiteral(": ") + run.describe()));
    QMap<int, QString> results;
    for (const QByteArray &line : run.out.split('\n')) {
        // "12 AB CD" becomes case 12 with "AB CD"; lines without a blank are skipped.
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            results.insert(line.left(blank).toInt(), QString::fromUtf8(line.mid(blank + 1)));
    }

    QStringList faults;
    QMap<QString, int> tally;
    for (qsizetype i = 0; i < family.cases.size(); ++i) {
        const MatrixCase &c = family.cases.at(i);
        // A case whose line is missing gets a text that fits none of the classes, so it shows up
        // as a fault.
        const QString got = results.value(int(i), QStringLiteral("(no line)"));
        const bool appFails = c.appResult.startsWith(QLatin1Char('!'));
        const QString lacks = language == Python ? pythonLacks(c) : QString();
        QString fault;
        if (appFails) {
            // Tested before pythonLacks is looked at: where the app refuses, the script may stop
            // for either reason, but "?" is accepted only if the package lacks the form.
            const bool fails = got.startsWith(QLatin1String("! ")) || got.startsWith(QLatin1String("? "));
            // Both programs repeat the element's own checks word for word.
            const QString message = c.appResult.mid(2);
            if (!fails)
                fault = QStringLiteral("succeeds where the app fails (%1)").arg(message);
            else if (got.startsWith(QLatin1String("? ")) && lacks.isEmpty())
                fault = QStringLiteral("stops as unsupported where the app refuses (%1)").arg(message);
            else if (got.startsWith(QLatin1String("! ")) && programRepeatsMessage(message)
                     && !sameStop(message, language == Cpp ? got.mid(2) : pythonMessage(got)))
                fault = QStringLiteral("fails with another message than the app's \"%1\": %2")
                            .arg(message, got);
            // The tally counts the class a case belongs to, even when the case turns out to be a
            // fault.
            tally[QStringLiteral("fails as the app does")] += 1;
        } else if (!lacks.isEmpty()) {
            // An unexpected success is a fault too, so pythonLacks has to follow what the
            // generated Python can do.
            if (!got.startsWith(QLatin1String("? ")))
                fault = QStringLiteral("should stop as unsupported (%1)").arg(lacks);
            tally[QStringLiteral("unsupported: ") + lacks] += 1;
        } else if (c.random) {
            // Only the sizes can agree; the decryption cases prove the bytes.
            const auto sizes = [](const QString &result) {
                // "A1B2 " gives 4 and 0: the lengths of the hex parts, an empty tag included.
                QList<qsizetype> list;
                for (const QString &part : result.split(QLatin1Char(' ')))
                    list << part.size();
                return list;
            };
            if (got.startsWith(QLatin1Char('!')) || got.startsWith(QLatin1Char('?'))
                || sizes(got) != sizes(c.appResult))
                fault = QStringLiteral("gives %1, the app (drawing at random) %2")
                            .arg(got.left(120), c.appResult.left(120));
            tally[QStringLiteral("random, sizes equal")] += 1;
        } else {
            // Exact equality, which also catches a failure line where the app gives bytes.
            if (got != c.appResult)
                fault = QStringLiteral("gives %1, the app %2").arg(got.left(120), c.appResult.left(120));
            tally[QStringLiteral("equal")] += 1;
        }
        if (!fault.isEmpty())
            faults << c.name + QStringLiteral(": ") + fault;
    }
    QStringList summary;
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        summary << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    qInfo("%s %s: %s", qPrintable(family.row), language == Cpp ? "C++" : "Python",
          qPrintable(summary.join(QStringLiteral(", "))));
    // All faults are gathered before the row fails, so one run shows them together; the message
    // lists the first 40.
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 cases differ:\n").arg(faults.size()).arg(family.cases.size())
                        + faults.mid(0, 40).join(QLatin1Char('\n'))));
}

// One row for each program, named after its family and part, with the index into families as its
// only value.
void TestCipherMatrix::cpp_data()
{
    QTest::addColumn<int>("index");
    for (qsizetype i = 0; i < families.size(); ++i)
        QTest::newRow(qPrintable(families.at(i).row)) << int(i);
}

void TestCipherMatrix::cpp()
{
    compare(Cpp);
}

void TestCipherMatrix::python_data()
{
    // A skip in the data function skips the whole Python test, so a machine without a usable
    // interpreter still checks C++.
    if (pythonPath.isEmpty())
        QSKIP(qPrintable(QStringLiteral("No Python to run generated scripts: ") + pythonProblem));
    // The same rows serve both languages.
    cpp_data();
}

void TestCipherMatrix::python()
{
    compare(Python);
}

TEMBRIX_TEST(TestCipherMatrix)
#include "tst_ciphermatrix.moc"
