#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "HashMacKdfNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/PythonNames.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/OptionKeys.h"

#include <openssl/err.h>

QString digestFamily(const QString &name)
{
    if (name.startsWith(QLatin1String("SHA1")) || name.startsWith(QLatin1String("SHA2")))
        return QStringLiteral("SHA-1 & SHA-2");
    if (name.startsWith(QLatin1String("SHA3")) || name.startsWith(QLatin1String("SHAKE"))
        || name.startsWith(QLatin1String("KECCAK")))
        return QStringLiteral("SHA-3 & Keccak");
    if (name.startsWith(QLatin1String("BLAKE2")))
        return QStringLiteral("BLAKE2");
    if (name == QLatin1String("SM3"))
        return QStringLiteral("SM3");
    return QStringLiteral("Legacy");
}

namespace {

void digestSetup(CryptoModel &model, const QString &name, bool xof)
{
    if (xof)
        model.addSpinBox(lengthKey, QStringLiteral("Output bytes"), 1, 4096,
                         name.contains(QLatin1String("256")) ? 64 : 32);
}

QList<QByteArray> digestCompute(CryptoModel &model, const CryptoInputs &inputs, const QString &name, bool xof)
{
    const MdPtr md = fetchDigest(name);
    const QString failed = QStringLiteral("Hashing failed");
    const MdCtxPtr context(EVP_MD_CTX_new());
    const QByteArray &data = inputs.values.at(0);
    if (!context || EVP_DigestInit_ex2(context.get(), md.get(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), data.constData(), static_cast<size_t>(data.size())) != 1)
        throwOpenSslError(failed);
    QByteArray digest;
    if (xof) {
        digest = QByteArray(model.optionInt(lengthKey), Qt::Uninitialized);
        if (EVP_DigestFinalXOF(context.get(), reinterpret_cast<unsigned char *>(digest.data()),
                               static_cast<size_t>(digest.size()))
            != 1)
            throwOpenSslError(failed);
    } else {
        digest = QByteArray(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
            throwOpenSslError(failed);
        digest.truncate(static_cast<qsizetype>(length));
    }
    return {digest};
}

void digestCodegen(CryptoModel &model, CodeWriter &writer, const QString &name, bool xof)
{
    const QString length = xof ? QString::number(model.optionInt(lengthKey)) : QString();
    writeLegacyProviderLoad(writer, {name}, {});
    if (writer.language == Cpp) {
        writer.helpers.insert(QStringLiteral("digest"));
        writeBytesAssignment(writer,
                             QStringLiteral("digest(\"%1\", %2%3)")
                                 .arg(name, writer.input(0), xof ? QStringLiteral(", ") + length : QString()),
                             0);
    } else if (const QString expression
               = hashlibDigestExpression(writer, name, writer.input(0), xof ? model.optionInt(lengthKey) : 0);
               !expression.isEmpty()) {
        writeBytesAssignment(writer, expression, 0);
    } else {
        writeUnsupported(writer, name);
    }
}

} // namespace

void registerDigests(graph::ModelRegistry &registry)
{
    for (const QString &name : digestNames()) {
        const MdPtr md(EVP_MD_fetch(nullptr, name.toUtf8().constData(), nullptr));
        if (!md)
            continue;
        const bool xof = (EVP_MD_get_flags(md.get()) & EVP_MD_FLAG_XOF) != 0;

        CryptoNodeSpec spec;
        spec.name = name;
        spec.inputs = {QStringLiteral("Data")};
        spec.outputs = {QStringLiteral("Digest")};
        spec.setup = [name, xof](CryptoModel &model) { digestSetup(model, name, xof); };
        spec.compute = [name, xof](CryptoModel &model, const CryptoInputs &inputs) {
            return digestCompute(model, inputs, name, xof);
        };
        add(registry, QStringLiteral("Hash/") + digestFamily(name), spec,
            [name, xof](CryptoModel &model, CodeWriter &writer) { digestCodegen(model, writer, name, xof); });
    }
    // A digest the walk listed but that cannot be fetched leaves no trace in later errors.
    ERR_clear_error();
}
