#include "DigestFacts.h"

#include "elements/model/OpenSslHelpers.h"

#include <QHash>

#include <algorithm>

#include <openssl/err.h>
#include <openssl/evp.h>

bool isXofDigest(const QString &digest)
{
    return digest.startsWith(QLatin1String("SHAKE")) || digest.startsWith(QLatin1String("KECCAK-KMAC"));
}

bool isBrokenDigest(const QString &digest)
{
    // RFC 6150 (MD4), RFC 6151 (MD5); MD5-SHA1 is no better against the signature
    // forgeries that MD5 collisions allow.
    return digest == QLatin1String("MD4") || digest == QLatin1String("MD5")
        || digest == QLatin1String("MD5-SHA1");
}

int shortDigestBits(const QString &digest)
{
    static const QHash<QString, int> bits = {
        // Half the output length: NIST SP 800-57 Part 1 Rev. 5, Table 3 (112 bits).
        {QStringLiteral("SHA2-224"), 112},
        {QStringLiteral("SHA2-512/224"), 112},
        {QStringLiteral("SHA3-224"), 112},
        {QStringLiteral("KECCAK-224"), 112},
        // SHA-256 cut to 192 bits: NIST SP 800-208 §5.1.
        {QStringLiteral("SHA2-256/192"), 96},
        // A 160-bit output: ISO/IEC 10118-3.
        {QStringLiteral("RIPEMD-160"), 80},
    };
    return bits.value(digest);
}

int digestLength(const QString &digest)
{
    return isXofDigest(digest) ? 0 : defaultOutputLength(digest);
}

int defaultOutputLength(const QString &digest)
{
    if (digest.isEmpty())
        return 0;
    const MdPtr md(EVP_MD_fetch(nullptr, digest.toUtf8().constData(), nullptr));
    ERR_clear_error();
    return md ? std::max(EVP_MD_get_size(md.get()), 0) : 0;
}
