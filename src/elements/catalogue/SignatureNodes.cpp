#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/PublicKeyEmitters.h"
#include "elements/model/KeyCodecs.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

namespace {

// The standard SM2 distinguishing identifier, passed explicitly so that signatures agree
// with other implementations whatever OpenSSL's default.
constexpr char sm2DistinguishingId[] = "1234567812345678";

MdCtxPtr initSignature(const CryptoModel &model, const SignatureStyle &style, EVP_PKEY *key, bool signing)
{
    const QByteArray digest
        = style.digestMode == 1 ? model.optionText(QStringLiteral("digest")).toUtf8() : QByteArray();
    const char *digestName = style.digestMode == 1 ? digest.constData() : nullptr;
    MdCtxPtr context(EVP_MD_CTX_new());
    if (!context)
        throwOpenSslError(QStringLiteral("Cannot initialise signature with this key and digest"));
    QByteArray distinguishingId(sm2DistinguishingId); // the parameter points into it
    OSSL_PARAM sm2Parameters[]
        = {OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_DIST_ID, distinguishingId.data(),
                                             static_cast<size_t>(distinguishingId.size())),
           OSSL_PARAM_construct_end()};
    const OSSL_PARAM *parameters = EVP_PKEY_is_a(key, "SM2") ? sm2Parameters : nullptr;
    EVP_PKEY_CTX *keyContext = nullptr;
    const int initialised = signing
        ? EVP_DigestSignInit_ex(context.get(), &keyContext, digestName, nullptr, nullptr, key, parameters)
        : EVP_DigestVerifyInit_ex(context.get(), &keyContext, digestName, nullptr, nullptr, key, parameters);
    if (initialised != 1)
        throwOpenSslError(QStringLiteral("Cannot initialise signature with this key and digest"));
    if (style.offersPadding && model.optionText(QStringLiteral("padding")) == QLatin1String("PSS")
        && EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) != 1)
        throwOpenSslError(QStringLiteral("Cannot select PSS padding"));
    return context;
}

void addSignatureParameters(CryptoModel &model, const SignatureStyle &style)
{
    if (style.digestMode == 1)
        model.addComboBox(QStringLiteral("digest"), QStringLiteral("Digest"), digestNames(),
                          style.defaultDigest);
    if (style.offersPadding) {
        model.addComboBox(QStringLiteral("padding"), QStringLiteral("Padding"),
                          {QStringLiteral("PKCS#1 v1.5"), QStringLiteral("PSS")},
                          QStringLiteral("PKCS#1 v1.5"));
    }
}

// An RSA-PSS key makes and checks PSS signatures whatever padding OpenSSL is given: another kind
// of signature than the one chosen would come out, or be taken as valid.
void refuseOtherPaddingOfPssKey(const CryptoModel &model, const SignatureStyle &style, EVP_PKEY *key)
{
    if (style.offersPadding && model.optionText(QStringLiteral("padding")) != QLatin1String("PSS")
        && EVP_PKEY_is_a(key, "RSA-PSS"))
        throwError(QStringLiteral("RSA-PSS keys sign with PSS padding only; choose PSS"));
}

QList<QByteArray> signCompute(CryptoModel &model, const CryptoInputs &inputs, const Technology &technology,
                              const SignatureStyle &style)
{
    const PkeyPtr key = requireKeyType(inputs.values.at(0), technology.keyTypes, technology.keyName);
    refuseOtherPaddingOfPssKey(model, style, key.get());
    const MdCtxPtr context = initSignature(model, style, key.get(), true);
    const QByteArray &message = inputs.values.at(1);
    const auto *data = reinterpret_cast<const unsigned char *>(message.constData());
    const size_t size = static_cast<size_t>(message.size());
    const QString failed = QStringLiteral("Signing failed (is this a private key?)");
    size_t length = 0;
    if (EVP_DigestSign(context.get(), nullptr, &length, data, size) != 1)
        throwOpenSslError(failed);
    QByteArray signature(static_cast<qsizetype>(length), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length, data,
                       size)
        != 1)
        throwOpenSslError(failed);
    signature.truncate(static_cast<qsizetype>(length));
    return {signature};
}

QList<QByteArray> verifyCompute(CryptoModel &model, const CryptoInputs &inputs, const Technology &technology,
                                const SignatureStyle &style)
{
    const PkeyPtr key = requireKeyType(inputs.values.at(0), technology.keyTypes, technology.keyName);
    refuseOtherPaddingOfPssKey(model, style, key.get());
    const MdCtxPtr context = initSignature(model, style, key.get(), false);
    const QByteArray &message = inputs.values.at(1);
    const QByteArray &signature = inputs.values.at(2);
    const int result = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
        static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
        static_cast<size_t>(message.size()));
    ERR_clear_error();
    // Only 1 means valid: 0 is a mismatch and a negative value a signature that cannot be read.
    const bool valid = result == 1;
    model.setDisplayText(valid ? QStringLiteral("✔ Signature valid") : QStringLiteral("✘ Signature INVALID"));
    return {QByteArray(1, valid ? '\x01' : '\x00')};
}

struct SignatureCode
{
    QString name; // the digest option, empty when the family has none
    bool pss = false;
    QString digest; // C++ digest argument
    QString padding; // C++ padding argument
};

SignatureCode signatureCode(const CryptoModel &model, const SignatureStyle &style)
{
    const bool pss
        = style.offersPadding && model.optionText(QStringLiteral("padding")) == QLatin1String("PSS");
    const QString digest = style.digestMode == 1 ? model.optionText(QStringLiteral("digest")) : QString();
    return {digest, pss, digest.isEmpty() ? QStringLiteral("nullptr") : QStringLiteral("\"%1\"").arg(digest),
            pss ? QStringLiteral(", true") : QString()};
}

// Digests OpenSSL signs with under no key of the family, where the package would refuse them in its
// own words: extendable-output ones for every family, and for RSA those that PKCS #1 names no
// DigestInfo for (RFC 8017, appendix A.2.4), such as BLAKE2.
bool refusesDigest(const Technology &technology, const QString &digest)
{
    if (digest.startsWith(QLatin1String("SHAKE")) || digest.startsWith(QLatin1String("KECCAK-KMAC")))
        return true;
    return technology.keyName == QLatin1String("RSA") && digest.startsWith(QLatin1String("BLAKE2"));
}

// Python: the package's sign or verify call with the family's arguments, or false.
bool pythonSignature(CodeWriter &writer, const Technology &technology, const SignatureCode &code,
                     bool signing, QString &arguments)
{
    if (pythonSignatureArguments(writer, technology, code.name, code.pss, signing, arguments))
        return true;
    writeUnsupported(
        writer, technology.scheme + (signing ? QStringLiteral(" signing") : QStringLiteral(" verification")));
    return false;
}

// Python: the element's refusal of an RSA-PSS key for another padding, which comes before its
// checks of a private key and of the digest.
void writePssKeyRefusal(CodeWriter &writer, const SignatureStyle &style, const SignatureCode &code)
{
    if (!style.offersPadding || code.pss)
        return;
    writer.line(
        fillTemplate(u"if key_type(%1)[0] == \"RSA-PSS\": raise ValueError(\"RSA-PSS keys sign with PSS "
                     u"padding only; choose PSS\")",
                     {writer.input(0)}));
}

void signCodegen(CryptoModel &model, CodeWriter &writer, const Technology &technology,
                 const SignatureStyle &style)
{
    const SignatureCode code = signatureCode(model, style);
    if (writer.language != Cpp) {
        QString arguments;
        if (!pythonSignature(writer, technology, code, true, arguments))
            return;
        writePssKeyRefusal(writer, style, code);
        // The element refuses such a digest on starting to sign, before it finds a public key.
        if (refusesDigest(technology, code.name)) {
            writeKeyCheck(writer, technology, 0);
            writeFailure(writer, QStringLiteral("Cannot initialise signature with this key and digest"));
            return;
        }
        writeKeyCheck(writer, technology, 0, {}, QStringLiteral("Signing failed (is this a private key?)"));
        writeBytesAssignment(
            writer,
            fillTemplate(u"load_private_key(%1).sign(%2%3)", {writer.input(0), writer.input(1), arguments}),
            0);
        return;
    }
    writeKeyCheck(writer, technology, 0);
    // A digest such as MD4 lives in the legacy provider.
    writeLegacyProviderLoad(writer, {code.name}, {});
    writer.helpers.insert(QStringLiteral("sign"));
    writeBytesAssignment(
        writer,
        fillTemplate(u"sign(%1, %2, %3%4)", {writer.input(0), writer.input(1), code.digest, code.padding}),
        0);
}

void verifyCodegen(CryptoModel &model, CodeWriter &writer, const Technology &technology,
                   const SignatureStyle &style)
{
    const SignatureCode code = signatureCode(model, style);
    if (writer.language != Cpp) {
        QString arguments;
        if (!pythonSignature(writer, technology, code, false, arguments))
            return;
        writePssKeyRefusal(writer, style, code);
        writeKeyCheck(writer, technology, 0);
        if (refusesDigest(technology, code.name)) {
            writeFailure(writer, QStringLiteral("Cannot initialise signature with this key and digest"));
            return;
        }
        writer.helpers.insert(QStringLiteral("verified"));
        writeBytesAssignment(writer,
                             fillTemplate(u"verified(lambda: load_public_key(%1).verify(%2, %3%4))",
                                          {writer.input(0), writer.input(2), writer.input(1), arguments}),
                             0);
    } else {
        writeKeyCheck(writer, technology, 0);
        writeLegacyProviderLoad(writer, {code.name}, {});
        writer.helpers.insert(QStringLiteral("sign"));
        writer.helpers.insert(QStringLiteral("logic"));
        writeBytesAssignment(
            writer,
            fillTemplate(u"boolean(verify(%1, %2, %3, %4%5))",
                         {writer.input(0), writer.input(1), writer.input(2), code.digest, code.padding}),
            0);
    }
    // A forged message must not pass for a clean run: the program says what the canvas shows.
    writeVerdict(writer, QStringLiteral("✔ Signature valid"), QStringLiteral("✘ Signature INVALID"));
}

} // namespace

void addSignVerify(graph::ModelRegistry &registry, const Technology &technology, const SignatureStyle &style)
{
    CryptoNodeSpec sign;
    sign.name = technology.scheme + QStringLiteral(" Sign");
    sign.inputs = {QStringLiteral("Private key"), QStringLiteral("Message")};
    sign.outputs = {QStringLiteral("Signature")};
    sign.setup = [style](CryptoModel &model) { addSignatureParameters(model, style); };
    sign.compute = [technology, style](CryptoModel &model, const CryptoInputs &inputs) {
        return signCompute(model, inputs, technology, style);
    };
    add(registry, technology.category, sign, [technology, style](CryptoModel &model, CodeWriter &writer) {
        signCodegen(model, writer, technology, style);
    });

    CryptoNodeSpec verify;
    verify.name = technology.scheme + QStringLiteral(" Verify");
    verify.inputs = {QStringLiteral("Public key"), QStringLiteral("Message"), QStringLiteral("Signature")};
    verify.outputs = {QStringLiteral("Valid (01/00)")};
    verify.setup = [style](CryptoModel &model) {
        addSignatureParameters(model, style);
        model.displayLabel();
    };
    verify.compute = [technology, style](CryptoModel &model, const CryptoInputs &inputs) {
        return verifyCompute(model, inputs, technology, style);
    };
    add(registry, technology.category, verify, [technology, style](CryptoModel &model, CodeWriter &writer) {
        verifyCodegen(model, writer, technology, style);
    });
}
