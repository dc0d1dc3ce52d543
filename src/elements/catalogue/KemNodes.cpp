#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/PublicKeyEmitters.h"

#include <QByteArray>

namespace {

void selectKemOperation(EVP_PKEY_CTX *context, const QByteArray &operation)
{
    if (!operation.isEmpty() && EVP_PKEY_CTX_set_kem_op(context, operation.constData()) != 1)
        throwOpenSslError(QStringLiteral("Cannot select KEM operation"));
}

QList<QByteArray> encapsulateCompute(const CryptoInputs &inputs, const Technology &technology,
                                     const QByteArray &operation)
{
    const PkeyPtr key
        = requireUnrestrictedKey(inputs.values.at(0), technology, QStringLiteral("encapsulation"));
    const PkeyCtxPtr context = newPkeyContext(key.get());
    if (EVP_PKEY_encapsulate_init(context.get(), nullptr) != 1)
        throwOpenSslError(QStringLiteral("KEM not supported for this key"));
    selectKemOperation(context.get(), operation);
    size_t ciphertextLength = 0;
    size_t secretLength = 0;
    if (EVP_PKEY_encapsulate(context.get(), nullptr, &ciphertextLength, nullptr, &secretLength) != 1)
        throwOpenSslError(QStringLiteral("Encapsulation failed"));
    QByteArray ciphertext(static_cast<qsizetype>(ciphertextLength), '\0');
    QByteArray secret(static_cast<qsizetype>(secretLength), '\0');
    if (EVP_PKEY_encapsulate(context.get(), reinterpret_cast<unsigned char *>(ciphertext.data()),
                             &ciphertextLength, reinterpret_cast<unsigned char *>(secret.data()),
                             &secretLength)
        != 1)
        throwOpenSslError(QStringLiteral("Encapsulation failed (curve not supported by DHKEM?)"));
    ciphertext.truncate(static_cast<qsizetype>(ciphertextLength));
    secret.truncate(static_cast<qsizetype>(secretLength));
    return {ciphertext, secret};
}

QList<QByteArray> decapsulateCompute(const CryptoInputs &inputs, const Technology &technology,
                                     const QByteArray &operation)
{
    const PkeyPtr key
        = requireUnrestrictedKey(inputs.values.at(0), technology, QStringLiteral("encapsulation"));
    const PkeyCtxPtr context = newPkeyContext(key.get());
    if (EVP_PKEY_decapsulate_init(context.get(), nullptr) != 1)
        throwOpenSslError(QStringLiteral("KEM not supported for this key"));
    selectKemOperation(context.get(), operation);
    const QByteArray &ciphertext = inputs.values.at(1);
    const auto *in = reinterpret_cast<const unsigned char *>(ciphertext.constData());
    const auto inLength = static_cast<size_t>(ciphertext.size());
    size_t length = 0;
    if (EVP_PKEY_decapsulate(context.get(), nullptr, &length, in, inLength) != 1)
        throwOpenSslError(QStringLiteral("Decapsulation failed"));
    QByteArray secret(static_cast<qsizetype>(length), '\0');
    if (EVP_PKEY_decapsulate(context.get(), reinterpret_cast<unsigned char *>(secret.data()), &length, in,
                             inLength)
        != 1)
        throwOpenSslError(QStringLiteral("Decapsulation failed (wrong key or ciphertext?)"));
    secret.truncate(static_cast<qsizetype>(length));
    return {secret};
}

QString operationLiteral(const QByteArray &operation)
{
    return operation.isEmpty() ? QStringLiteral("nullptr")
                               : QStringLiteral("\"%1\"").arg(QString::fromLatin1(operation));
}

void encapsulateCodegen(CodeWriter &writer, const Technology &technology, const QString &name,
                        const QByteArray &operation)
{
    const QString use = QStringLiteral("encapsulation");
    if (writer.language == Cpp) {
        writeKeyCheck(writer, technology, 0, use);
        writer.helpers.insert(QStringLiteral("kem"));
        writer.line(QStringLiteral("bytes %1;").arg(writer.output(1)));
        writeBytesAssignment(writer,
                             QStringLiteral("encapsulate(%1, %2, %3)")
                                 .arg(writer.input(0), operationLiteral(operation), writer.output(1)),
                             0);
        return;
    }
    if (technology.keyName == QLatin1String("ML-KEM")) {
        writeKeyCheck(writer, technology, 0, use);
        writer.line(QStringLiteral("%1, %2 = load_public_key(%3).encapsulate()")
                        .arg(writer.output(1), writer.output(0), writer.input(0)));
    } else if (technology.keyName == QLatin1String("RSA")) {
        writeKeyCheck(writer, technology, 0, use);
        writer.helpers.insert(QStringLiteral("rsasve"));
        writer.line(QStringLiteral("%1, %2 = rsasve_encapsulate(load_public_key(%3))")
                        .arg(writer.output(1), writer.output(0), writer.input(0)));
    } else {
        writeUnsupported(writer, name + QStringLiteral(" encapsulation"));
    }
}

void decapsulateCodegen(CodeWriter &writer, const Technology &technology, const QString &name,
                        const QByteArray &operation)
{
    // The app names encapsulation for both directions.
    const QString use = QStringLiteral("encapsulation");
    if (writer.language == Cpp) {
        writeKeyCheck(writer, technology, 0, use);
        writer.helpers.insert(QStringLiteral("kem"));
        writeBytesAssignment(writer,
                             QStringLiteral("decapsulate(%1, %2, %3)")
                                 .arg(writer.input(0), writer.input(1), operationLiteral(operation)),
                             0);
        return;
    }
    if (technology.keyName == QLatin1String("ML-KEM")) {
        // OpenSSL refuses a public ML-KEM key as it starts, an RSA one only as it decrypts.
        writeKeyCheck(writer, technology, 0, use, QStringLiteral("KEM not supported for this key"));
        writer.helpers.insert(QStringLiteral("kem"));
        writeBytesAssignment(
            writer,
            QStringLiteral("decapsulate(load_private_key(%1), %2)").arg(writer.input(0), writer.input(1)), 0);
    } else if (technology.keyName == QLatin1String("RSA")) {
        writeKeyCheck(writer, technology, 0, use, QStringLiteral("Decapsulation failed"));
        writer.helpers.insert(QStringLiteral("rsasve"));
        writeBytesAssignment(writer,
                             QStringLiteral("rsasve_decapsulate(load_private_key(%1), %2)")
                                 .arg(writer.input(0), writer.input(1)),
                             0);
    } else {
        writeUnsupported(writer, name + QStringLiteral(" decapsulation"));
    }
}

// The button only asks for a new evaluation, which the builder runs after the callback.
void encapsulateAgainAction(CryptoModel &) { }

} // namespace

void addKem(graph::ModelRegistry &registry, const Technology &technology, const QString &name,
            const char *operation)
{
    const QByteArray kemOperation(operation ? operation : "");

    CryptoNodeSpec encapsulate;
    encapsulate.name = name + QStringLiteral(" Encapsulate");
    encapsulate.inputs = {QStringLiteral("Public key")};
    encapsulate.outputs = {QStringLiteral("Ciphertext"), QStringLiteral("Shared secret")};
    encapsulate.setup = [](CryptoModel &model) {
        model.addButton(QStringLiteral("Encapsulate again"), encapsulateAgainAction);
    };
    encapsulate.compute = [technology, kemOperation](CryptoModel &, const CryptoInputs &inputs) {
        return encapsulateCompute(inputs, technology, kemOperation);
    };
    add(registry, technology.category, encapsulate,
        [technology, name, kemOperation](CryptoModel &, CodeWriter &writer) {
            encapsulateCodegen(writer, technology, name, kemOperation);
        });

    CryptoNodeSpec decapsulate;
    decapsulate.name = name + QStringLiteral(" Decapsulate");
    decapsulate.inputs = {QStringLiteral("Private key"), QStringLiteral("Ciphertext")};
    decapsulate.outputs = {QStringLiteral("Shared secret")};
    decapsulate.compute = [technology, kemOperation](CryptoModel &, const CryptoInputs &inputs) {
        return decapsulateCompute(inputs, technology, kemOperation);
    };
    add(registry, technology.category, decapsulate,
        [technology, name, kemOperation](CryptoModel &, CodeWriter &writer) {
            decapsulateCodegen(writer, technology, name, kemOperation);
        });
}
