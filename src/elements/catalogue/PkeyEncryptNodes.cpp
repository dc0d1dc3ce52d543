#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "PublicKey.h"
#include "elements/code/PublicKeyEmitters.h"
#include "theme/Constants.h"

#include <QByteArray>

#include <openssl/core_names.h>
#include <openssl/rsa.h>

namespace {

void publicKeyEncryptionSetup(CryptoModel &model, bool rsaPadding)
{
    if (!rsaPadding)
        return;
    model.addComboBox(QStringLiteral("padding"), QStringLiteral("Padding"),
                      {QStringLiteral("OAEP"), QStringLiteral("PKCS#1 v1.5"), QStringLiteral("None")},
                      QString());
    model.addComboBox(QStringLiteral("digest"), QStringLiteral("OAEP digest"), digestNames(),
                      defaultDigestName);
}

void applyRsaEncryptionPadding(const CryptoModel &model, EVP_PKEY_CTX *context, bool decrypting)
{
    const QString padding = model.optionText(QStringLiteral("padding"));
    if (padding == QLatin1String("OAEP")) {
        const QByteArray digest = model.optionText(QStringLiteral("digest")).toUtf8();
        // OAEP's hash has a fixed output length (RFC 8017 §7.1). OpenSSL 3.0 gave SHAKE a default
        // one and encrypted; since 3.4 it fails with a misleading "invalid length".
        if (digestHasNoLength(QString::fromUtf8(digest)))
            throwError(oaepXofRefusal(QString::fromUtf8(digest)));
        if (EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) != 1
            || EVP_PKEY_CTX_set_rsa_oaep_md_name(context, digest.constData(), nullptr) != 1
            || EVP_PKEY_CTX_set_rsa_mgf1_md_name(context, digest.constData(), nullptr) != 1)
            throwOpenSslError(QStringLiteral("Cannot select OAEP padding"));
        return;
    }
    const int mode = padding == QLatin1String("None") ? RSA_NO_PADDING : RSA_PKCS1_PADDING;
    if (EVP_PKEY_CTX_set_rsa_padding(context, mode) != 1)
        throwOpenSslError(QStringLiteral("Cannot select padding"));
    if (mode != RSA_PKCS1_PADDING || !decrypting)
        return;
    // OpenSSL 3.2 and newer answer a ciphertext whose PKCS #1 v1.5 padding is wrong with made-up
    // plaintext (implicit rejection): a server that tells that failure apart lets an attacker decrypt
    // by asking (Bleichenbacher, CRYPTO '98). A workbench must show the failure instead.
    unsigned int implicitRejection = 0;
    const OSSL_PARAM parameters[]
        = {OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &implicitRejection),
           OSSL_PARAM_construct_end()};
    if (EVP_PKEY_CTX_set_params(context, parameters) != 1)
        throwOpenSslError(QStringLiteral("Cannot select padding"));
}

QList<QByteArray> publicKeyCryptCompute(const CryptoModel &model, const CryptoInputs &inputs,
                                        const Technology &technology, bool rsaPadding, bool encrypt)
{
    const PkeyPtr key = requireUnrestrictedKey(inputs.values.at(0), technology, QStringLiteral("encryption"));
    const PkeyCtxPtr context = newPkeyContext(key.get());
    const int initialised
        = encrypt ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get());
    if (initialised != 1)
        throwOpenSslError(encrypt ? QStringLiteral("Encryption not supported")
                                  : QStringLiteral("Decryption not supported"));
    if (rsaPadding)
        applyRsaEncryptionPadding(model, context.get(), !encrypt);
    const auto operation = encrypt ? EVP_PKEY_encrypt : EVP_PKEY_decrypt;
    const QByteArray &data = inputs.values.at(1);
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    const auto inLength = static_cast<size_t>(data.size());
    size_t length = 0;
    if (operation(context.get(), nullptr, &length, in, inLength) != 1)
        throwOpenSslError(encrypt ? QStringLiteral("Encryption failed")
                                  : QStringLiteral("Decryption failed"));
    QByteArray output(static_cast<qsizetype>(length), '\0');
    if (operation(context.get(), reinterpret_cast<unsigned char *>(output.data()), &length, in, inLength)
        != 1)
        throwOpenSslError(
            encrypt ? QStringLiteral("Encryption failed (plaintext too long for this key and padding?)")
                    : QStringLiteral("Decryption failed (wrong key or padding)"));
    output.truncate(static_cast<qsizetype>(length));
    return {output};
}

} // namespace

void addPublicKeyEncryption(graph::ModelRegistry &registry, const Technology &technology, bool rsaPadding)
{
    for (const bool encrypt : {true, false}) {
        CryptoNodeSpec spec;
        spec.name = technology.scheme + (encrypt ? QStringLiteral(" Encrypt") : QStringLiteral(" Decrypt"));
        spec.inputs = encrypt ? QStringList {QStringLiteral("Public key"), QStringLiteral("Plaintext")}
                              : QStringList {QStringLiteral("Private key"), QStringLiteral("Ciphertext")};
        spec.outputs = {encrypt ? QStringLiteral("Ciphertext") : QStringLiteral("Plaintext")};
        spec.setup = [rsaPadding](CryptoModel &model) { publicKeyEncryptionSetup(model, rsaPadding); };
        spec.compute = [technology, rsaPadding, encrypt](CryptoModel &model, const CryptoInputs &inputs) {
            return publicKeyCryptCompute(model, inputs, technology, rsaPadding, encrypt);
        };
        add(registry, technology.category, spec,
            [technology, rsaPadding, encrypt](CryptoModel &model, CodeWriter &writer) {
                writePkeyCryptCode(model, writer, technology, rsaPadding, encrypt);
            });
    }
}
