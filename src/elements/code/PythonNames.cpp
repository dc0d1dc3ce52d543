#include "PythonNames.h"

#include "CodeWriter.h"

#include <QMap>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

const QMap<QString, QString> &hashExpressions()
{
    static const QMap<QString, QString> table {
        {QStringLiteral("SHA1"), QStringLiteral("SHA1()")},
        {QStringLiteral("SHA2-224"), QStringLiteral("SHA224()")},
        {QStringLiteral("SHA2-256"), QStringLiteral("SHA256()")},
        {QStringLiteral("SHA2-384"), QStringLiteral("SHA384()")},
        {QStringLiteral("SHA2-512"), QStringLiteral("SHA512()")},
        {QStringLiteral("SHA2-512/224"), QStringLiteral("SHA512_224()")},
        {QStringLiteral("SHA2-512/256"), QStringLiteral("SHA512_256()")},
        {QStringLiteral("SHA3-224"), QStringLiteral("SHA3_224()")},
        {QStringLiteral("SHA3-256"), QStringLiteral("SHA3_256()")},
        {QStringLiteral("SHA3-384"), QStringLiteral("SHA3_384()")},
        {QStringLiteral("SHA3-512"), QStringLiteral("SHA3_512()")},
        {QStringLiteral("BLAKE2B-512"), QStringLiteral("BLAKE2b(64)")},
        {QStringLiteral("BLAKE2S-256"), QStringLiteral("BLAKE2s(32)")},
        {QStringLiteral("MD5"), QStringLiteral("MD5()")},
        {QStringLiteral("SM3"), QStringLiteral("SM3()")},
    };
    return table;
}

const QMap<QString, QString> &hashlibNames()
{
    static const QMap<QString, QString> table {
        {QStringLiteral("SHA1"), QStringLiteral("sha1")},
        {QStringLiteral("SHA2-224"), QStringLiteral("sha224")},
        {QStringLiteral("SHA2-256"), QStringLiteral("sha256")},
        {QStringLiteral("SHA2-384"), QStringLiteral("sha384")},
        {QStringLiteral("SHA2-512"), QStringLiteral("sha512")},
        {QStringLiteral("SHA2-512/224"), QStringLiteral("sha512_224")},
        {QStringLiteral("SHA2-512/256"), QStringLiteral("sha512_256")},
        {QStringLiteral("SHA3-224"), QStringLiteral("sha3_224")},
        {QStringLiteral("SHA3-256"), QStringLiteral("sha3_256")},
        {QStringLiteral("SHA3-384"), QStringLiteral("sha3_384")},
        {QStringLiteral("SHA3-512"), QStringLiteral("sha3_512")},
        {QStringLiteral("SHAKE-128"), QStringLiteral("shake_128")},
        {QStringLiteral("SHAKE-256"), QStringLiteral("shake_256")},
        {QStringLiteral("BLAKE2B-512"), QStringLiteral("blake2b")},
        {QStringLiteral("BLAKE2S-256"), QStringLiteral("blake2s")},
        {QStringLiteral("MD5"), QStringLiteral("md5")},
        // OpenSSL's own name, which hashlib hands to OpenSSL (3.0 and newer have it).
        {QStringLiteral("MD5-SHA1"), QStringLiteral("md5-sha1")},
        {QStringLiteral("MD4"), QStringLiteral("md4")},
        {QStringLiteral("RIPEMD-160"), QStringLiteral("ripemd160")},
        {QStringLiteral("SM3"), QStringLiteral("sm3")},
        {QStringLiteral("WHIRLPOOL"), QStringLiteral("whirlpool")},
    };
    return table;
}

const QMap<QString, QString> &curveClasses()
{
    static const QMap<QString, QString> table {
        {QStringLiteral("P-256"), QStringLiteral("SECP256R1")},
        {QStringLiteral("P-384"), QStringLiteral("SECP384R1")},
        {QStringLiteral("P-521"), QStringLiteral("SECP521R1")},
        {QStringLiteral("secp256k1"), QStringLiteral("SECP256K1")},
        {QStringLiteral("brainpoolP256r1"), QStringLiteral("BrainpoolP256R1")},
        {QStringLiteral("brainpoolP384r1"), QStringLiteral("BrainpoolP384R1")},
        {QStringLiteral("brainpoolP512r1"), QStringLiteral("BrainpoolP512R1")},
    };
    return table;
}

} // namespace

QString pythonCurveClass(const QString &group)
{
    return curveClasses().value(group);
}

QString pythonHash(CodeWriter &writer, const QString &digestName)
{
    const auto it = hashExpressions().constFind(digestName);
    if (it == hashExpressions().constEnd())
        return {};
    writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives import hashes"));
    return QStringLiteral("hashes.") + *it;
}

QString hashlibName(const QString &digestName)
{
    return hashlibNames().value(digestName);
}

namespace {

// SHA-256/192 is SHA-256 cut to 24 bytes (NIST SP 800-208, §5.1); hashlib knows it only
// through OpenSSL 3.4 and newer.
const QString sha256Cut = QStringLiteral("SHA2-256/192");

// Python's hashlib sees only OpenSSL's default provider: MD4, WHIRLPOOL and MDC2 fail there.
bool hashlibLacks(const QString &digestName)
{
    return digestName.isEmpty() || needsLegacyProvider({digestName}, {});
}

} // namespace

QString hashlibDigestExpression(CodeWriter &writer, const QString &digestName, const QString &data,
                                int xofLength)
{
    if (hashlibLacks(digestName))
        return {};
    const QString name = hashlibName(digestName);
    if (digestName == sha256Cut) {
        writer.imports.insert(QStringLiteral("import hashlib"));
        return fillTemplate(u"hashlib.sha256(%1).digest()[:24]", {data});
    }
    if (name.isEmpty())
        return {};
    writer.imports.insert(QStringLiteral("import hashlib"));
    return fillTemplate(
        u"hashlib.new(%1, %2).digest(%3)",
        {writer.literal(name.toUtf8()), data, xofLength > 0 ? QString::number(xofLength) : QString()});
}

QString hmacDigestArgument(CodeWriter &writer, const QString &digestName)
{
    if (hashlibLacks(digestName))
        return {};
    if (digestName == sha256Cut) {
        writer.helpers.insert(QStringLiteral("sha256_192"));
        return QStringLiteral("sha256_192");
    }
    const QString name = hashlibName(digestName);
    return name.isEmpty() ? QString() : writer.literal(name.toUtf8());
}

namespace {

struct CipherRow
{
    const char *prefix; // tested on the upper-cased name
    const char *className;
    bool decrepit;
    int blockBits;
    int modeFrom; // the mode is the name's components from this one on, counted from 1
};

// Tested in order; the first row whose prefix matches decides. DES- covers DES-EDE3- and DES-EDE-.
constexpr CipherRow cipherRows[] = {
    {"AES-", "AES", false, 128, 3},   {"CAMELLIA-", "Camellia", true, 128, 3},
    {"SM4-", "SM4", false, 128, 2},   {"DES-", "TripleDES", true, 64, 2},
    {"BF-", "Blowfish", true, 64, 2}, {"CAST5-", "CAST5", true, 64, 2},
    {"IDEA-", "IDEA", true, 64, 2},   {"SEED-", "SEED", true, 128, 2},
};

} // namespace

QString decrepitImport(DecrepitModule module, const QString &name)
{
    return QStringLiteral("from cryptography.hazmat.decrepit.ciphers.%1 import %2")
        .arg(module == DecrepitModule::Algorithms ? QLatin1String("algorithms") : QLatin1String("modes"),
             name);
}

bool pythonCipherAlgorithm(CodeWriter &writer, const QString &cipherName, PythonCipher &result)
{
    const QString name = cipherName.toUpper();
    const QStringList parts = name.split(QLatin1Char('-'));

    QString className;
    bool decrepit = true;
    int blockBits = 64;
    QString mode;
    if (name.startsWith(QLatin1String("RC2-")) && parts.size() == 2) {
        className = QStringLiteral("RC2");
        mode = parts.at(1);
    } else if (name == QLatin1String("RC4") || name == QLatin1String("RC4-40")) {
        className = QStringLiteral("ARC4");
        blockBits = 0;
        mode = QStringLiteral("STREAM");
    } else {
        const auto row
            = std::find_if(std::begin(cipherRows), std::end(cipherRows),
                           [&name](const CipherRow &r) { return name.startsWith(QLatin1String(r.prefix)); });
        if (row == std::end(cipherRows))
            return false;
        className = QLatin1String(row->className);
        decrepit = row->decrepit;
        blockBits = row->blockBits;
        // Two- and three-key DES name their keying before the mode.
        const int modeFrom = name.startsWith(QLatin1String("DES-EDE")) ? 3 : row->modeFrom;
        mode = parts.mid(modeFrom - 1).join(QLatin1Char('-'));
    }

    if (decrepit) {
        writer.imports.insert(
            QStringLiteral("from cryptography.hazmat.primitives.ciphers import Cipher, modes"));
        writer.imports.insert(decrepitImport(DecrepitModule::Algorithms, className));
        result.algorithm = className;
    } else {
        writer.imports.insert(
            QStringLiteral("from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes"));
        result.algorithm = QStringLiteral("algorithms.") + className;
    }
    result.blockBits = blockBits;
    result.mode = mode;
    return true;
}
