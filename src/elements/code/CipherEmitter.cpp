#include "CipherEmitter.h"

#include "CodeWriter.h"
#include "PythonNames.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"

#include <QHash>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>

namespace {

enum CipherPort { Data = 0, Key = 1, Iv = 2, Aad = 3, Tag = 4 };

// What every Python form of one element shares: its writer, direction and input expressions.
struct PythonCall
{
    CodeWriter &writer;
    bool encrypt;
    QString cipher; // as the option holds it
    QString data;
    QString key;
    QString iv;
    QString aad; // the AAD expression, or "None" when the input is not connected
    QString tag;

    QString what() const
    {
        return cipher + (encrypt ? QStringLiteral(" encryption") : QStringLiteral(" decryption"));
    }
};

// A statement that stops the program as unsupported when the condition holds at run time.
void writeUnsupportedWhen(const PythonCall &call, const QString &condition, const QString &what)
{
    call.writer.helpers.insert(QStringLiteral("unsupported"));
    call.writer.line(
        fillTemplate(u"if %1: unsupported(%2)", {condition, call.writer.literal(what.toUtf8())}));
}

// The element's checks of the key and the IV, first and in its words, where the package would say
// something else or check later than the AAD. The lengths are OpenSSL's for a context of the cipher.
void writeKeyAndIvChecks(const PythonCall &call)
{
    const ErrorQueueMark probe;
    const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, call.cipher.toUtf8().constData(), nullptr));
    const CipherCtxPtr context(EVP_CIPHER_CTX_new());
    if (!fetched || !context
        || EVP_CipherInit_ex2(context.get(), fetched.get(), nullptr, nullptr, call.encrypt ? 1 : 0, nullptr)
            != 1)
        return;
    const int keyLength = EVP_CIPHER_CTX_get_key_length(context.get());
    const int ivLength = EVP_CIPHER_CTX_get_iv_length(context.get());
    // Ciphers of variable key length take a range of lengths (Blowfish 1 to 72 bytes, CAST5 5 to 16).
    int shortest = keyLength;
    int longest = keyLength;
    for (int length = 1; length <= 256; ++length) {
        if (length != keyLength && EVP_CIPHER_CTX_set_key_length(context.get(), length) == 1) {
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
    }
    EVP_CIPHER_CTX_set_key_length(context.get(), keyLength);
    const QString bounds = shortest == longest
        ? fillTemplate(u"len(%1) != %2", {call.key, QString::number(keyLength)})
        : fillTemplate(u"not %2 <= len(%1) <= %3",
                       {call.key, QString::number(shortest), QString::number(longest)});
    call.writer.line(fillTemplate(u"if %1: raise ValueError(\"Key must be %2 bytes, got %d\" % len(%3))",
                                  {bounds, QString::number(keyLength), call.key}));
    if (ivLength <= 0 || EVP_CIPHER_get_mode(fetched.get()) == EVP_CIPH_WRAP_MODE)
        return;
    const QString iv = QString::number(ivLength);
    call.writer.line(
        fillTemplate(u"if not %1: raise ValueError(\"This cipher needs a %2 byte IV\")", {call.iv, iv}));
    // Most AEAD modes take IVs of other lengths too: the range is OpenSSL's answer when asked for
    // each length (GCM takes them all), the words the element's for its mode.
    const bool aead = (EVP_CIPHER_get_flags(fetched.get()) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
    const auto takes = [&context](int length) {
        return EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, length, nullptr) > 0
            && EVP_CIPHER_CTX_get_iv_length(context.get()) == length;
    };
    int shortestIv = ivLength;
    int longestIv = ivLength;
    for (int length = 1; aead && length <= 256; ++length) {
        if (takes(length)) {
            shortestIv = std::min(shortestIv, length);
            longestIv = std::max(longestIv, length);
        }
    }
    if (shortestIv == 1 && longestIv == 256)
        return;
    const int mode = EVP_CIPHER_get_mode(fetched.get());
    const QString ivBounds = shortestIv == longestIv
        ? fillTemplate(u"len(%1) != %2", {call.iv, iv})
        : fillTemplate(u"not %2 <= len(%1) <= %3",
                       {call.iv, QString::number(shortestIv), QString::number(longestIv)});
    // RFC 3610 and RFC 7253 bound the CCM and OCB nonces.
    const QString refusal = mode == EVP_CIPH_CCM_MODE
        ? QStringLiteral("CCM takes a nonce of 7 to 13 bytes, got %d")
        : mode == EVP_CIPH_OCB_MODE ? QStringLiteral("OCB takes a nonce of 1 to 15 bytes, got %d")
                                    : QStringLiteral("IV must be %1 bytes, got %d").arg(iv);
    call.writer.line(
        fillTemplate(u"if %1: raise ValueError(\"%2\" % len(%3))", {ivBounds, refusal, call.iv}));
}

// The app refuses AAD on a cipher that cannot authenticate it; the package would ignore it.
void writeAadRefusal(const PythonCall &call)
{
    if (call.writer.hasInput(Aad))
        call.writer.line(
            fillTemplate(u"if %1: raise ValueError(\"AAD is only supported by AEAD ciphers\")", {call.aad}));
}

// The app's own refusals of a tag, written before a stop for tags the package cannot check,
// so that a tag the app refuses as well ends the program with the app's message: only the
// expected length is taken.
void writeTagRefusals(const PythonCall &call, int tagLength)
{
    call.writer.line(fillTemplate(
        u"if not %1: raise ValueError(\"AEAD decryption needs the authentication tag\")", {call.tag}));
    call.writer.line(
        fillTemplate(u"if len(%1) != %2: raise ValueError(\"Tag must be %2 bytes, got %d\" % len(%1))",
                     {call.tag, QString::number(tagLength)}));
}

bool isAead(const QString &cipher)
{
    const ErrorQueueMark probe;
    const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
    return fetched && (EVP_CIPHER_get_flags(fetched.get()) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
}

void writeEmptyTag(const PythonCall &call)
{
    if (call.encrypt)
        call.writer.line(fillTemplate(u"%1 = b\"\"", {call.writer.output(1)}));
}

// An AEAD class of the package. Encrypting, its tag has sealedTag bytes and the element keeps
// the first keptTag of them; tagFirst: the package puts the tag (SIV's synthetic IV) first.
void writePythonAead(const PythonCall &call, const QString &className, const QString &constructor,
                     int sealedTag, int keptTag, bool tagFirst)
{
    CodeWriter &writer = call.writer;
    writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives.ciphers.aead import ")
                          + className);
    // SIV takes a list of associated data, where an empty item differs from none; the app
    // treats empty AAD as none.
    const QString aad
        = tagFirst && writer.hasInput(Aad) ? fillTemplate(u"[%1] if %1 else None", {call.aad}) : call.aad;
    const QString nonce = tagFirst ? QString() : call.iv + QStringLiteral(", ");
    const QString sealed = QString::number(sealedTag);
    if (call.encrypt) {
        writer.line(fillTemplate(u"_sealed = %1.encrypt(%2%3, %4)", {constructor, nonce, call.data, aad}));
        if (tagFirst) {
            writer.line(fillTemplate(u"%1, %2 = _sealed[:%3], _sealed[%3:]",
                                     {writer.output(1), writer.output(0), sealed}));
        } else if (keptTag < sealedTag) {
            writer.line(fillTemplate(u"%1, %2 = _sealed[:-%3], _sealed[-%3:][:%4]",
                                     {writer.output(0), writer.output(1), sealed, QString::number(keptTag)}));
        } else {
            writer.line(fillTemplate(u"%1, %2 = _sealed[:-%3], _sealed[-%3:]",
                                     {writer.output(0), writer.output(1), sealed}));
        }
        return;
    }
    const QString input = tagFirst ? call.tag + QStringLiteral(" + ") + call.data
                                   : call.data + QStringLiteral(" + ") + call.tag;
    writeBytesAssignment(writer, fillTemplate(u"%1.decrypt(%2%3, %4)", {constructor, nonce, input, aad}), 0);
}

// OpenSSL's 16-byte ChaCha20 IV, the counter followed by the nonce, is the package's nonce.
void writeChaCha20(const PythonCall &call)
{
    CodeWriter &writer = call.writer;
    writer.imports.insert(
        QStringLiteral("from cryptography.hazmat.primitives.ciphers import Cipher, algorithms"));
    writeAadRefusal(call);
    writer.comment(QStringLiteral("OpenSSL's 16 byte ChaCha20 IV is the counter followed by the nonce"));
    writer.line(fillTemplate(
        u"_ctx = Cipher(algorithms.ChaCha20(%1, %2), mode=None).%3()",
        {call.key, call.iv, call.encrypt ? QStringLiteral("encryptor") : QStringLiteral("decryptor")}));
    writer.line(fillTemplate(u"%1 = _ctx.update(%2) + _ctx.finalize()", {writer.output(0), call.data}));
    writeEmptyTag(call);
}

// AES key wrap (RFC 3394, with padding RFC 5649). OpenSSL takes the IV input as the initial
// value and, like the package, the standard one when there is none.
void writeKeyWrap(const PythonCall &call, bool withPadding)
{
    CodeWriter &writer = call.writer;
    writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives import keywrap"));
    writeAadRefusal(call);
    const QString standardIv = withPadding ? QStringLiteral("A65959A6") : QStringLiteral("A6A6A6A6A6A6A6A6");
    if (writer.hasInput(Iv)) {
        // An IV of another length the app refuses; only another value of the right length is
        // beyond the package.
        writer.line(fillTemplate(
            u"if %1 and len(%1) != %2: raise ValueError(\"IV must be %2 bytes, got %d\" % len(%1))",
            {call.iv, QString::number(standardIv.size() / 2)}));
        writeUnsupportedWhen(call, fillTemplate(u"%1 and %1 != bytes.fromhex(\"%2\")", {call.iv, standardIv}),
                             call.what() + QStringLiteral(" with an IV other than ") + standardIv);
    }
    writer.line(fillTemplate(
        call.encrypt ? u"if not %1: raise ValueError(\"Key wrap needs data: there is nothing to wrap\")"
                     : u"if not %1: raise ValueError(\"Key unwrap needs data: an empty value is not "
                       u"authentic\")",
        {call.data}));
    QString function
        = withPadding ? QStringLiteral("aes_key_wrap_with_padding") : QStringLiteral("aes_key_wrap");
    if (!call.encrypt)
        function.replace(QLatin1String("wrap"), QLatin1String("unwrap"));
    writer.line(fillTemplate(u"%1 = keywrap.%2(%3, %4)", {writer.output(0), function, call.key, call.data}));
    writeEmptyTag(call);
}

// The modes the package runs with each algorithm class; GCM with AES only.
bool packageHasMode(const QString &algorithm, const QString &mode)
{
    static const QHash<QString, QStringList> modes {
        {QStringLiteral("algorithms.AES"),
         {QStringLiteral("CBC"), QStringLiteral("ECB"), QStringLiteral("CTR"), QStringLiteral("CFB"),
          QStringLiteral("CFB8"), QStringLiteral("OFB"), QStringLiteral("XTS"), QStringLiteral("GCM")}},
        {QStringLiteral("algorithms.SM4"),
         {QStringLiteral("CBC"), QStringLiteral("ECB"), QStringLiteral("CTR"), QStringLiteral("CFB"),
          QStringLiteral("OFB")}},
        {QStringLiteral("TripleDES"),
         {QStringLiteral("CBC"), QStringLiteral("ECB"), QStringLiteral("CFB"), QStringLiteral("CFB8"),
          QStringLiteral("OFB")}},
        {QStringLiteral("RC2"), {QStringLiteral("CBC")}},
        {QStringLiteral("ARC4"), {QStringLiteral("STREAM")}},
    };
    static const QStringList fourModes {QStringLiteral("CBC"), QStringLiteral("ECB"), QStringLiteral("CFB"),
                                        QStringLiteral("OFB")}; // Camellia, Blowfish, CAST5, IDEA, SEED
    return modes.value(algorithm, fourModes).contains(mode);
}

// Cipher with an algorithm and a mode, PKCS #7 padding for CBC and ECB.
void writeGeneral(const PythonCall &call, bool padding, int tagLength)
{
    CodeWriter &writer = call.writer;
    PythonCipher algorithm;
    if (!pythonCipherAlgorithm(writer, call.cipher, algorithm)) {
        writeUnsupported(writer, call.what());
        return;
    }
    const QString &mode = algorithm.mode;
    if (!packageHasMode(algorithm.algorithm, mode)) {
        writeUnsupported(writer, call.what());
        return;
    }
    const bool gcm = mode == QLatin1String("GCM");
    QString modeExpression;
    if (mode == QLatin1String("ECB")) {
        modeExpression = QStringLiteral("modes.ECB()");
    } else if (gcm) {
        modeExpression = call.encrypt
            ? fillTemplate(u"modes.GCM(%1)", {call.iv})
            : fillTemplate(u"modes.GCM(%1, %2, min_tag_length=4)", {call.iv, call.tag});
    } else if (mode == QLatin1String("STREAM")) {
        modeExpression = QStringLiteral("None");
    } else if (mode == QLatin1String("OFB") || mode == QLatin1String("CFB")
               || mode == QLatin1String("CFB8")) {
        // The package has moved these modes among its decrepit ones, and warns on the old names.
        writer.imports.insert(decrepitImport(DecrepitModule::Modes, mode));
        modeExpression = fillTemplate(u"%1(%2)", {mode, call.iv});
    } else {
        modeExpression = fillTemplate(u"modes.%1(%2)", {mode, call.iv}); // CBC, CTR, XTS (its tweak)
    }

    const bool padded = padding && (mode == QLatin1String("CBC") || mode == QLatin1String("ECB"));
    if (padded && call.encrypt)
        writer.imports.insert(
            QStringLiteral("from cryptography.hazmat.primitives import padding as sympadding"));
    // OpenSSL takes GCM IVs of any length, the package those of 8 to 128 bytes.
    if (gcm)
        writeUnsupportedWhen(call, fillTemplate(u"not 8 <= len(%1) <= 128", {call.iv}),
                             call.what() + QStringLiteral(" with an IV of this length"));
    else
        writeAadRefusal(call);
    if (call.cipher.toUpper().startsWith(QLatin1String("RC2-"))) {
        // The package takes 128-bit RC2 keys only, OpenSSL keys of 1 to 128 bytes.
        writeUnsupportedWhen(call, fillTemplate(u"len(%1) != 16", {call.key}),
                             call.what() + QStringLiteral(" with a key other than 16 bytes"));
    }
    // Blowfish keys of 4 to 56 bytes and CAST5 keys of 5 to 16 in the package; OpenSSL takes others too.
    const bool blowfish = algorithm.algorithm == QLatin1String("Blowfish");
    if (blowfish || algorithm.algorithm == QLatin1String("CAST5")) {
        writeUnsupportedWhen(
            call, fillTemplate(blowfish ? u"not 4 <= len(%1) <= 56" : u"not 5 <= len(%1) <= 16", {call.key}),
            call.what() + QStringLiteral(" with a key of this length"));
    }
    // The package takes 24-byte 3DES keys only (it warns on others): single DES is 3DES with
    // its one key thrice, two-key 3DES repeats its first key.
    QString key = call.key;
    const QString name = call.cipher.toUpper();
    if (name.startsWith(QLatin1String("DES-EDE-")) || name == QLatin1String("DES-EDE"))
        key = fillTemplate(u"%1 + %1[:8]", {call.key});
    else if (name.startsWith(QLatin1String("DES-")) && !name.startsWith(QLatin1String("DES-EDE3")))
        key = fillTemplate(u"%1 * 3", {call.key});
    const QString constructor = fillTemplate(u"%1(%2)", {algorithm.algorithm, key});
    const QString blockBits = QString::number(algorithm.blockBits);
    const QString authenticate = gcm && writer.hasInput(Aad)
        ? fillTemplate(u"_ctx.authenticate_additional_data(%1)", {call.aad})
        : QString();
    // The package's own words where a block mode meets data of another length; OpenSSL's are the app's.
    const bool blockMode = mode == QLatin1String("CBC") || mode == QLatin1String("ECB");
    const QString blockBytes = QString::number(algorithm.blockBits / 8);
    if (blockMode && !(call.encrypt && padded)) {
        writer.line(fillTemplate(
            call.encrypt
                ? u"if len(%1) % %2: raise ValueError(\"Encryption failed (data not a multiple of the "
                  u"block size without padding?)\")"
                : u"if len(%1) % %2: raise ValueError(\"Decryption failed (wrong key, IV, tag or padding)\")",
            {call.data, blockBytes}));
    }
    if (call.encrypt) {
        QString source = call.data;
        if (padded) {
            writer.line(fillTemplate(u"_padder = sympadding.PKCS7(%1).padder()", {blockBits}));
            writer.line(fillTemplate(u"_padded = _padder.update(%1) + _padder.finalize()", {call.data}));
            source = QStringLiteral("_padded");
        }
        writer.line(fillTemplate(u"_ctx = Cipher(%1, %2).encryptor()", {constructor, modeExpression}));
        if (!authenticate.isEmpty())
            writer.line(authenticate);
        writer.line(fillTemplate(u"%1 = _ctx.update(%2) + _ctx.finalize()", {writer.output(0), source}));
        if (gcm)
            writer.line(fillTemplate(u"%1 = _ctx.tag[:%2]", {writer.output(1), QString::number(tagLength)}));
        else
            writeEmptyTag(call);
        return;
    }
    writer.line(fillTemplate(u"_ctx = Cipher(%1, %2).decryptor()", {constructor, modeExpression}));
    if (!authenticate.isEmpty())
        writer.line(authenticate);
    if (padded) {
        writer.helpers.insert(QStringLiteral("unpad"));
        writer.line(fillTemplate(u"%1 = pkcs7_unpad(_ctx.update(%2) + _ctx.finalize(), %3)",
                                 {writer.output(0), call.data, blockBits}));
    } else {
        writer.line(fillTemplate(u"%1 = _ctx.update(%2) + _ctx.finalize()", {writer.output(0), call.data}));
    }
}

void writeCppCipher(CodeWriter &writer, const QString &cipher, bool encrypt, int tagLength, bool padding)
{
    const bool aead = isAead(cipher);
    writeLegacyProviderLoad(writer, {}, {cipher});
    writer.helpers.insert(QStringLiteral("cipher"));
    QString tag;
    if (encrypt) {
        tag = writer.output(1);
        writer.line(aead ? fillTemplate(u"bytes %1(%2);", {tag, QString::number(tagLength)})
                         : fillTemplate(u"bytes %1;  // only AEAD ciphers produce a tag", {tag}));
    } else {
        tag = writer.output(0) + QStringLiteral("_tag");
        writer.line(fillTemplate(u"bytes %1 = %2;", {tag, writer.input(Tag)}));
    }
    // Decrypting, the tag length the element expects; 16 is the helper's default.
    QString last = padding ? QString() : QStringLiteral(", false");
    if (!encrypt && aead && tagLength != 16)
        last = fillTemplate(
            u", %1, %2",
            {padding ? QStringLiteral("true") : QStringLiteral("false"), QString::number(tagLength)});
    writeBytesAssignment(
        writer,
        fillTemplate(u"cipher(%1, %2, %3, %4, %5, %6, %7%8)",
                     {writer.literal(cipher.toUtf8()),
                      encrypt ? QStringLiteral("true") : QStringLiteral("false"), writer.input(Data),
                      writer.input(Key), writer.input(Iv), writer.input(Aad), tag, last}),
        0);
}

} // namespace

void writeCipherCode(const CryptoModel &model, CodeWriter &writer, bool encrypt)
{
    const QString cipher = model.optionText(QStringLiteral("cipher"));
    const bool padding = model.optionChecked(QStringLiteral("padding"));
    const int tagLength = model.optionInt(QStringLiteral("taglen"));
    if (writer.language == Python)
        writePythonCipher(writer, cipher, encrypt, tagLength, padding);
    else
        writeCppCipher(writer, cipher, encrypt, tagLength, padding);
}

void writePythonCipher(CodeWriter &writer, const QString &cipherName, bool encrypt, int tagLength,
                       bool padding)
{
    const PythonCall call {writer,
                           encrypt,
                           cipherName,
                           writer.input(Data),
                           writer.input(Key),
                           writer.input(Iv),
                           writer.hasInput(Aad) ? writer.input(Aad) : QStringLiteral("None"),
                           writer.input(Tag)};
    const QString name = cipherName.toUpper();
    const QString key = call.key;
    writeKeyAndIvChecks(call);
    if (!encrypt && isAead(cipherName))
        writeTagRefusals(call, tagLength);
    if (name == QLatin1String("CHACHA20-POLY1305")) {
        // The package checks whole 16-byte tags only; OpenSSL also takes the shortened ones.
        if (!encrypt)
            writeUnsupportedWhen(call, fillTemplate(u"len(%1) < 16", {call.tag}),
                                 call.what() + QStringLiteral(" with a tag shorter than 16 bytes"));
        writePythonAead(call, QStringLiteral("ChaCha20Poly1305"),
                        fillTemplate(u"ChaCha20Poly1305(%1)", {key}), 16, encrypt ? tagLength : 16, false);
        return;
    }
    if (name == QLatin1String("CHACHA20")) {
        writeChaCha20(call);
        return;
    }
    if (name.startsWith(QLatin1String("AES-"))) {
        const QString mode = name.section(QLatin1Char('-'), 2);
        if (mode == QLatin1String("CCM")) {
            const QString constructor
                = fillTemplate(u"AESCCM(%1, tag_length=%2)", {key, QString::number(tagLength)});
            writePythonAead(call, QStringLiteral("AESCCM"), constructor, tagLength, tagLength, false);
            return;
        }
        if (mode == QLatin1String("OCB") && (!encrypt || tagLength == 16)) {
            if (!encrypt)
                writeUnsupportedWhen(call, fillTemplate(u"len(%1) != 16", {call.tag}),
                                     call.what() + QStringLiteral(" with a tag other than 16 bytes"));
            // OpenSSL takes OCB nonces from 1 byte on, the package from 12.
            writeUnsupportedWhen(call, fillTemplate(u"0 < len(%1) < 12", {call.iv}),
                                 call.what() + QStringLiteral(" with a nonce shorter than 12 bytes"));
            writePythonAead(call, QStringLiteral("AESOCB3"), fillTemplate(u"AESOCB3(%1)", {key}), 16, 16,
                            false);
            return;
        }
        if (mode == QLatin1String("GCM-SIV") && (!encrypt || tagLength == 16)) {
            writePythonAead(call, QStringLiteral("AESGCMSIV"), fillTemplate(u"AESGCMSIV(%1)", {key}), 16, 16,
                            false);
            return;
        }
        // OpenSSL gives SIV tags of 16 bytes only; another length fails in the app.
        if (mode == QLatin1String("SIV") && (!encrypt || tagLength == 16)) {
            writePythonAead(call, QStringLiteral("AESSIV"), fillTemplate(u"AESSIV(%1)", {key}), 16, 16, true);
            return;
        }
        if (mode == QLatin1String("WRAP") || mode == QLatin1String("WRAP-PAD")) {
            writeKeyWrap(call, mode == QLatin1String("WRAP-PAD"));
            return;
        }
    }
    writeGeneral(call, padding, tagLength);
}
