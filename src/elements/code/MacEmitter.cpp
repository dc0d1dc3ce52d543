#include "MacEmitter.h"
#include "elements/model/MacFeatures.h"

#include "CodeWriter.h"
#include "PythonNames.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace {

enum MacPort { MacKey = 0, MacData = 1 };

// The key length OpenSSL's MAC demands with this cipher, 0 when it cannot tell.
int cipherKeyLength(const QString &cipher)
{
    const ErrorQueueMark probe;
    const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
    return fetched ? EVP_CIPHER_get_key_length(fetched.get()) : 0;
}

// The package sizes the block cipher by the key; OpenSSL takes the key size from the cipher
// and refuses any other, as the element does.
void writeKeyLengthCheck(CodeWriter &writer, const QString &macName, const QString &cipher)
{
    const int length = cipherKeyLength(cipher);
    if (length <= 0)
        return;
    writer.line(
        fillTemplate(u"if len(%1) != %2: raise ValueError(%3)",
                     {writer.input(MacKey), QString::number(length),
                      writer.literal(QStringLiteral("Cannot initialise %1 (check key length and parameters)")
                                         .arg(macName)
                                         .toUtf8())}));
}

// Whether OpenSSL's HMAC takes the digest: extendable-output ones it refuses, and the package's
// hmac with them fails without words of its own.
bool hmacTakesDigest(const QString &digest)
{
    const ErrorQueueMark probe;
    const MacPtr mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    const MacCtxPtr context(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
    QByteArray name = digest.toUtf8();
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, name.data(), 0),
                                     OSSL_PARAM_construct_end()};
    const unsigned char key[16] = {};
    return context && EVP_MAC_init(context.get(), key, sizeof key, parameters) == 1;
}

void writeHmac(const CryptoModel &model, CodeWriter &writer)
{
    const QString digest = model.optionText(QStringLiteral("digest"));
    if (!hmacTakesDigest(digest)) {
        writeFailure(writer, QStringLiteral("Cannot initialise HMAC (check key length and parameters)"));
        return;
    }
    const QString argument = hmacDigestArgument(writer, digest);
    if (argument.isEmpty()) {
        writeUnsupported(writer, QStringLiteral("HMAC with ") + digest);
        return;
    }
    writer.imports.insert(QStringLiteral("import hmac"));
    writeBytesAssignment(writer,
                         fillTemplate(u"hmac.new(%1, %2, %3).digest()",
                                      {writer.input(MacKey), writer.input(MacData), argument}),
                         0);
}

void writeCmac(CodeWriter &writer, const QString &cipher)
{
    QString algorithm;
    if (cipher.startsWith(QLatin1String("AES"))) {
        algorithm = QStringLiteral("algorithms.AES");
        writer.imports.insert(
            QStringLiteral("from cryptography.hazmat.primitives.ciphers import algorithms"));
    } else if (cipher.startsWith(QLatin1String("SM4"))) {
        algorithm = QStringLiteral("algorithms.SM4");
        writer.imports.insert(
            QStringLiteral("from cryptography.hazmat.primitives.ciphers import algorithms"));
    } else {
        // The package has moved Camellia among its decrepit algorithms.
        algorithm = QStringLiteral("Camellia");
        writer.imports.insert(decrepitImport(DecrepitModule::Algorithms, algorithm));
    }
    writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives import cmac"));
    writeKeyLengthCheck(writer, QStringLiteral("CMAC"), cipher);
    writer.line(fillTemplate(u"_cmac = cmac.CMAC(%1(%2))", {algorithm, writer.input(MacKey)}));
    writer.line(fillTemplate(u"_cmac.update(%1)", {writer.input(MacData)}));
    writeBytesAssignment(writer, QStringLiteral("_cmac.finalize()"), 0);
}

void writeGmac(CodeWriter &writer, const QString &cipher, int ivInput)
{
    writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives.ciphers.aead import AESGCM"));
    writer.comment(QStringLiteral("GMAC is GCM over empty plaintext with the data as associated data"));
    writeKeyLengthCheck(writer, QStringLiteral("GMAC"), cipher);
    if (writer.hasInput(ivInput)) {
        // OpenSSL refuses an empty IV and takes any other; the package takes 8 to 128 bytes.
        const QString iv = writer.input(ivInput);
        writer.line(fillTemplate(
            u"if not %1: raise ValueError(%2)",
            {iv,
             writer.literal(QByteArrayLiteral("Cannot initialise GMAC (check key length and parameters)"))}));
        writer.helpers.insert(QStringLiteral("unsupported"));
        writer.line(fillTemplate(u"if not 8 <= len(%1) <= 128: unsupported(%2)",
                                 {iv, writer.literal(QByteArrayLiteral("GMAC with an IV of this length"))}));
    }
    // input() of an index the element lacks (-1) is the empty value, never another port.
    writeBytesAssignment(writer,
                         fillTemplate(u"AESGCM(%1).encrypt(%2, b\"\", %3)",
                                      {writer.input(MacKey), writer.input(ivInput), writer.input(MacData)}),
                         0);
}

void writeBlake2(const CryptoModel &model, CodeWriter &writer, const MacFeatures &features)
{
    const bool big = features.name == QLatin1String("BLAKE2BMAC");
    const int size = model.optionInt(QStringLiteral("size"));
    writer.imports.insert(QStringLiteral("import hashlib"));
    const QString refusal = writer.literal(
        QStringLiteral("Cannot initialise %1 (check key length and parameters)").arg(features.name).toUtf8());
    // Without a key hashlib would compute the plain hash; OpenSSL refuses an empty key, and a key or
    // a customization string longer than BLAKE2 takes (RFC 7693, section 2.1), in its own words.
    writer.line(
        fillTemplate(u"if not 0 < len(%1) <= %2: raise ValueError(%3)",
                     {writer.input(MacKey), big ? QStringLiteral("64") : QStringLiteral("32"), refusal}));
    // OpenSSL's customization string is BLAKE2's personalisation, with the same limits.
    QString person;
    if (writer.hasInput(features.customInput)) {
        person = fillTemplate(u", person=%1", {writer.input(features.customInput)});
        writer.line(fillTemplate(
            u"if len(%1) > %2: raise ValueError(%3)",
            {writer.input(features.customInput), big ? QStringLiteral("16") : QStringLiteral("8"), refusal}));
    }
    writeBytesAssignment(writer,
                         fillTemplate(u"hashlib.%1(%2, key=%3, digest_size=%4%5).digest()",
                                      {big ? QStringLiteral("blake2b") : QStringLiteral("blake2s"),
                                       writer.input(MacData), writer.input(MacKey),
                                       QString::number(size > 0  ? size
                                                           : big ? 64
                                                                 : 32),
                                       person}),
                         0);
}

// Whether the cipher is a block cipher in CBC mode, the only one CMAC takes.
bool cbcMode(const QString &cipher)
{
    const ErrorQueueMark probe;
    const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
    return !fetched || EVP_CIPHER_get_mode(fetched.get()) == EVP_CIPH_CBC_MODE;
}

} // namespace

void writePythonMac(const CryptoModel &model, CodeWriter &writer, const MacFeatures &features, int ivInput)
{
    const QString cipher = model.optionText(QStringLiteral("cipher")).toUpper();
    const QString &name = features.name;
    const bool cmacCipher = cipher.endsWith(QLatin1String("-CBC"))
        && (cipher.startsWith(QLatin1String("AES")) || cipher.startsWith(QLatin1String("CAMELLIA"))
            || cipher.startsWith(QLatin1String("SM4")));
    if (name == QLatin1String("CMAC") && !cbcMode(cipher))
        writeFailure(writer, QStringLiteral("Cannot initialise CMAC (check key length and parameters)"));
    else if (name == QLatin1String("HMAC"))
        writeHmac(model, writer);
    else if (name == QLatin1String("CMAC") && cmacCipher)
        writeCmac(writer, cipher);
    else if (name == QLatin1String("GMAC") && cipher.startsWith(QLatin1String("AES"))
             && cipher.endsWith(QLatin1String("-GCM")))
        writeGmac(writer, cipher, ivInput);
    else if (name == QLatin1String("POLY1305")) {
        writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives import poly1305"));
        // Poly1305 keys are 32 bytes (RFC 8439, section 2.5); OpenSSL refuses others in its words.
        writer.line(fillTemplate(u"if len(%1) != 32: raise ValueError(%2)",
                                 {writer.input(MacKey),
                                  writer.literal(QByteArrayLiteral(
                                      "Cannot initialise POLY1305 (check key length and parameters)"))}));
        writeBytesAssignment(writer,
                             fillTemplate(u"poly1305.Poly1305.generate_tag(%1, %2)",
                                          {writer.input(MacKey), writer.input(MacData)}),
                             0);
    } else if (name == QLatin1String("BLAKE2BMAC") || name == QLatin1String("BLAKE2SMAC"))
        writeBlake2(model, writer, features);
    else if (name == QLatin1String("CMAC"))
        writeUnsupported(writer, QStringLiteral("CMAC with ") + cipher);
    else
        writeUnsupported(writer, name);
}
