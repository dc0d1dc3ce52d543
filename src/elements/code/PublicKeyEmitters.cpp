#include "PublicKeyEmitters.h"

#include "CodeWriter.h"
#include "PythonNames.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/PublicKeyRecords.h"

#include <QMap>

namespace {

enum PkeyPort { KeyInput = 0, DataInput = 1 };

struct KeyClass
{
    QString module;
    QString className;
};

const QMap<QString, KeyClass> &keyClasses()
{
    static const QMap<QString, KeyClass> table {
        {QStringLiteral("ED25519"), {QStringLiteral("ed25519"), QStringLiteral("Ed25519PrivateKey")}},
        {QStringLiteral("ED448"), {QStringLiteral("ed448"), QStringLiteral("Ed448PrivateKey")}},
        {QStringLiteral("X25519"), {QStringLiteral("x25519"), QStringLiteral("X25519PrivateKey")}},
        {QStringLiteral("X448"), {QStringLiteral("x448"), QStringLiteral("X448PrivateKey")}},
        {QStringLiteral("ML-KEM-768"), {QStringLiteral("mlkem"), QStringLiteral("MLKEM768PrivateKey")}},
        {QStringLiteral("ML-KEM-1024"), {QStringLiteral("mlkem"), QStringLiteral("MLKEM1024PrivateKey")}},
        {QStringLiteral("ML-DSA-44"), {QStringLiteral("mldsa"), QStringLiteral("MLDSA44PrivateKey")}},
        {QStringLiteral("ML-DSA-65"), {QStringLiteral("mldsa"), QStringLiteral("MLDSA65PrivateKey")}},
        {QStringLiteral("ML-DSA-87"), {QStringLiteral("mldsa"), QStringLiteral("MLDSA87PrivateKey")}},
    };
    return table;
}

void writeCppPkeyCrypt(const CryptoModel &model, CodeWriter &writer, const Technology &technology,
                       bool paddingChoice, bool encrypt)
{
    writeKeyCheck(writer, technology, KeyInput, QStringLiteral("encryption"));
    QString arguments;
    if (paddingChoice) {
        const QString padding = model.optionText(QStringLiteral("padding"));
        if (padding == QLatin1String("OAEP")) {
            const QString digest = model.optionText(QStringLiteral("digest"));
            if (digestHasNoLength(digest)) {
                writeFailure(writer, oaepXofRefusal(digest));
                return;
            }
            // An OAEP digest such as MD4 or WHIRLPOOL lives in the legacy provider.
            writeLegacyProviderLoad(writer, {digest}, {});
            arguments = QStringLiteral(", RSA_PKCS1_OAEP_PADDING, ") + writer.literal(digest.toUtf8());
        } else if (padding == QLatin1String("None")) {
            arguments = QStringLiteral(", RSA_NO_PADDING");
        } else {
            arguments = QStringLiteral(", RSA_PKCS1_PADDING");
        }
    }
    writer.helpers.insert(QStringLiteral("pkey_crypt"));
    writeBytesAssignment(
        writer,
        fillTemplate(u"%1(%2, %3%4)",
                     {encrypt ? QStringLiteral("pkey_encrypt") : QStringLiteral("pkey_decrypt"),
                      writer.input(KeyInput), writer.input(DataInput), arguments}),
        0);
}

void writePythonPkeyCrypt(const CryptoModel &model, CodeWriter &writer, const Technology &technology,
                          bool paddingChoice, bool encrypt)
{
    const QString operation
        = technology.scheme + (encrypt ? QStringLiteral(" encryption") : QStringLiteral(" decryption"));
    if (!paddingChoice) {
        writeUnsupported(writer, operation);
        return;
    }
    const QString padding = model.optionText(QStringLiteral("padding"));
    if (padding == QLatin1String("None")) {
        writeUnsupported(writer, operation + QStringLiteral(" without padding"));
        return;
    }
    QString paddingExpression = QStringLiteral("padding.PKCS1v15()");
    if (padding == QLatin1String("OAEP")) {
        const QString digest = model.optionText(QStringLiteral("digest"));
        if (digestHasNoLength(digest)) {
            writeKeyCheck(writer, technology, KeyInput, QStringLiteral("encryption"),
                          encrypt ? QString() : QStringLiteral("Decryption failed"));
            writeFailure(writer, oaepXofRefusal(digest));
            return;
        }
        // The package's OAEP takes SHA-1 and the four long-standing SHA-2 hashes only.
        static const QStringList oaepDigests {QStringLiteral("SHA1"), QStringLiteral("SHA2-224"),
                                              QStringLiteral("SHA2-256"), QStringLiteral("SHA2-384"),
                                              QStringLiteral("SHA2-512")};
        const QString hash = oaepDigests.contains(digest) ? pythonHash(writer, digest) : QString();
        if (hash.isEmpty()) {
            writeUnsupported(writer, QStringLiteral("OAEP with ") + digest);
            return;
        }
        // One hash for the mask generation and the label-free OAEP, as OpenSSL is given it.
        paddingExpression
            = fillTemplate(u"padding.OAEP(mgf=padding.MGF1(%1), algorithm=%1, label=None)", {hash});
    }
    addAsymmetricImport(writer, QStringLiteral("padding"));
    writeKeyCheck(writer, technology, KeyInput, QStringLiteral("encryption"),
                  encrypt ? QString() : QStringLiteral("Decryption failed"));
    writer.helpers.insert(QStringLiteral("pkey_crypt"));
    writeBytesAssignment(writer,
                         fillTemplate(encrypt ? u"pkey_encrypt(load_public_key(%1), %2, %3)"
                                              : u"pkey_decrypt(load_private_key(%1), %2, %3)",
                                      {writer.input(KeyInput), writer.input(DataInput), paddingExpression}),
                         0);
}

} // namespace

QString oaepXofRefusal(const QString &digest)
{
    return QStringLiteral("OAEP needs a hash with a fixed output length; %1 is an extendable-output function")
        .arg(digest);
}

void addAsymmetricImport(CodeWriter &writer, const QString &module)
{
    writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives.asymmetric import ") + module);
}

void writeKeyCheck(CodeWriter &writer, const Technology &technology, int input, const QString &use,
                   const QString &privateNeeded)
{
    QStringList types;
    for (const QString &type : technology.keyTypes)
        types << writer.literal(type.toUtf8());
    const QString name = writer.literal(technology.keyName.toUtf8());
    writer.helpers.insert(QStringLiteral("keys"));
    if (writer.language == Cpp) {
        const QString restriction
            = use.isEmpty() ? QString() : QStringLiteral(", ") + writer.literal(use.toUtf8());
        writer.line(fillTemplate(u"expect_key(%1, %2, {%3}%4);",
                                 {writer.input(input), name, types.join(QStringLiteral(", ")), restriction}));
        return;
    }
    QString options;
    if (!use.isEmpty())
        options += QStringLiteral(", use=") + writer.literal(use.toUtf8());
    if (!privateNeeded.isEmpty())
        options += QStringLiteral(", private=") + writer.literal(privateNeeded.toUtf8());
    const QString tuple
        = types.size() == 1 ? types.first() + QLatin1Char(',') : types.join(QStringLiteral(", "));
    writer.line(fillTemplate(u"expect_key(%1, %2, (%3)%4)", {writer.input(input), name, tuple, options}));
}

void writePkeyCryptCode(const CryptoModel &model, CodeWriter &writer, const Technology &technology,
                        bool paddingChoice, bool encrypt)
{
    if (writer.language == Python)
        writePythonPkeyCrypt(model, writer, technology, paddingChoice, encrypt);
    else
        writeCppPkeyCrypt(model, writer, technology, paddingChoice, encrypt);
}

QString pythonKeyGenExpression(CodeWriter &writer, const KeyVariant &variant)
{
    const QString type = QString::fromLatin1(variant.algorithm);
    const QString group = QString::fromLatin1(variant.group);
    if (type == QLatin1String("RSA")) {
        addAsymmetricImport(writer, QStringLiteral("rsa"));
        return fillTemplate(u"rsa.generate_private_key(public_exponent=65537, key_size=%1)",
                            {QString::number(variant.bits)});
    }
    if (const QString curve = pythonCurveClass(group); type == QLatin1String("EC") && !curve.isEmpty()) {
        addAsymmetricImport(writer, QStringLiteral("ec"));
        return fillTemplate(u"ec.generate_private_key(ec.%1())", {curve});
    }
    if (const auto found = keyClasses().constFind(type); found != keyClasses().constEnd()) {
        addAsymmetricImport(writer, found->module);
        return fillTemplate(u"%1.%2.generate()", {found->module, found->className});
    }
    return {};
}

bool pythonSignatureArguments(CodeWriter &writer, const Technology &technology, const QString &digest,
                              bool pss, bool signing, QString &arguments)
{
    const QString &family = technology.keyName;
    // Ed25519, Ed448 and ML-DSA sign the data itself.
    if (family == QLatin1String("EdDSA") || family == QLatin1String("ML-DSA")) {
        arguments.clear();
        return true;
    }
    const QString hash = pythonHash(writer, digest);
    if (hash.isEmpty())
        return false;
    if (family == QLatin1String("EC")) {
        addAsymmetricImport(writer, QStringLiteral("ec"));
        arguments = fillTemplate(u", ec.ECDSA(%1)", {hash});
        return true;
    }
    if (family == QLatin1String("RSA")) {
        addAsymmetricImport(writer, QStringLiteral("padding"));
        const QString padding = pss
            // OpenSSL, and so the app, signs with a salt as long as the digest.
            ? fillTemplate(u"padding.PSS(mgf=padding.MGF1(%1), salt_length=padding.PSS.%2)",
                           {hash, signing ? QStringLiteral("DIGEST_LENGTH") : QStringLiteral("AUTO")})
            : QStringLiteral("padding.PKCS1v15()");
        arguments = fillTemplate(u", %1, %2", {padding, hash});
        return true;
    }
    return false;
}
