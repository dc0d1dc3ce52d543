#include "DigestFacts.h"

#include "elements/model/OpenSslHelpers.h"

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

int collisionBits(const QString &digest)
{
    if (isBrokenDigest(digest) || isXofDigest(digest))
        return 0;
    // SHAttered (Stevens et al., 2017) found a SHA-1 collision with about 2^63 computations; NIST
    // SP 800-57 Part 1 Rev. 5, Table 3, puts SHA-1 below 80 bits for collision resistance.
    if (digest == QLatin1String("SHA1"))
        return 63;
    // Half the output length otherwise (the birthday bound): NIST SP 800-57 Part 1 Rev. 5,
    // Table 3, and SP 800-107 Rev. 1 §4.1; SHA2-256/192 gives 96 (NIST SP 800-208 §5.1).
    return digestLength(digest) * 4;
}

int shortDigestBits(const QString &digest)
{
    const int bits = collisionBits(digest);
    return bits < 128 && digest != QLatin1String("SHA1") ? bits : 0;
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
