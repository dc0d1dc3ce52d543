/*
 * Derives a shared secret from an own private key and a peer's public key, and writes the matching
 * C++ or Python code. addKeyAgreement puts both paths into one element: keyAgreementCompute runs
 * when the element is evaluated, keyAgreementCodegen when code is written for it. Both take the
 * own key as input 0 and the peer key as input 1, check them in that order and report failures in
 * the same words, so a change to one has to be mirrored in the other.
 */
#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/PublicKeyEmitters.h"

#include <openssl/dh.h>

namespace {

QList<QByteArray> keyAgreementCompute(const CryptoInputs &inputs, const Technology &technology)
{
    const PkeyPtr mine = requireKeyType(inputs.values.at(0), technology.keyTypes, technology.keyName);
    const PkeyPtr peer = requireKeyType(inputs.values.at(1), technology.keyTypes, technology.keyName);
    const PkeyCtxPtr context = newPkeyContext(mine.get());
    if (EVP_PKEY_derive_init(context.get()) != 1)
        throwOpenSslError(QStringLiteral("Key agreement not supported"));
    // Finite-field secrets keep the prime's length, as the standards write them; unpadded,
    // about one in 256 would come out a byte short.
    if (EVP_PKEY_is_a(mine.get(), "DH") && EVP_PKEY_CTX_set_dh_pad(context.get(), 1) != 1)
        throwOpenSslError(QStringLiteral("Key agreement not supported"));
    if (EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1)
        throwOpenSslError(QStringLiteral("Peer key does not match (same curve / group?)"));
    // The first derive call, with a null buffer, only asks for the size; the second writes the
    // secret and sets length to the bytes really produced, hence the truncate. X25519, for
    // example, gives 32 bytes.
    size_t length = 0;
    if (EVP_PKEY_derive(context.get(), nullptr, &length) != 1)
        throwOpenSslError(QStringLiteral("Key agreement failed (is the first key private?)"));
    QByteArray secret(static_cast<qsizetype>(length), '\0');
    if (EVP_PKEY_derive(context.get(), reinterpret_cast<unsigned char *>(secret.data()), &length) != 1)
        throwOpenSslError(QStringLiteral("Key agreement failed"));
    secret.truncate(static_cast<qsizetype>(length));
    return {secret};
}

void keyAgreementCodegen(CodeWriter &writer, const Technology &technology)
{
    const QString mine = writer.input(0);
    const QString peer = writer.input(1);
    // Both keys are checked before anything else, the own one first.
    writeKeyCheck(writer, technology, 0);
    writeKeyCheck(writer, technology, 1);
    if (writer.language == Cpp) {
        writer.helpers.insert(QStringLiteral("derive"));
        writeBytesAssignment(writer, QStringLiteral("derive(%1, %2)").arg(mine, peer), 0);
        return;
    }
    writer.helpers.insert(QStringLiteral("derive"));
    QString algorithm;
    if (technology.keyName == QLatin1String("EC")) {
        addAsymmetricImport(writer, QStringLiteral("ec"));
        algorithm = QStringLiteral(", ec.ECDH()");
    }
    // OpenSSL misses an X25519 or X448 private key as it sizes the secret, an EC or DH one only as it
    // computes it.
    const bool sized = technology.keyName != QLatin1String("EC") && technology.keyName != QLatin1String("DH");
    // Repeats the message of the derive call that fails in keyAgreementCompute: an X25519 public
    // key given as the own key fails at the sizing call, a DH one at the second.
    const QByteArray missing
        = sized ? "Key agreement failed (is the first key private?)" : "Key agreement failed";
    writeBytesAssignment(writer,
                         fillTemplate(u"key_exchange(load_private_key(%1, %2), load_public_key(%3)%4)",
                                      {mine, writer.literal(missing), peer, algorithm}),
                         0);
}

} // namespace

void addKeyAgreement(graph::ModelRegistry &registry, const Technology &technology, const QString &name)
{
    CryptoNodeSpec spec;
    spec.name = name;
    spec.inputs = {QStringLiteral("Private key"), QStringLiteral("Peer public key")};
    spec.outputs = {QStringLiteral("Shared secret")};
    // Both hooks hold their own copy of technology, since they run long after the caller's
    // reference may have ended.
    spec.compute = [technology](CryptoModel &, const CryptoInputs &inputs) {
        return keyAgreementCompute(inputs, technology);
    };
    add(registry, technology.category, spec,
        [technology](CryptoModel &, CodeWriter &writer) { keyAgreementCodegen(writer, technology); });
}
