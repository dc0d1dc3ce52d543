#include "OptionBounds.h"

#include "OpenSslHelpers.h"

#include <algorithm>

#include <openssl/evp.h>

QList<int> aeadTagChoices(const QString &cipher)
{
    const ErrorQueueMark probe;
    const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
    switch (fetched ? EVP_CIPHER_get_mode(fetched.get()) : 0) {
    case EVP_CIPH_GCM_MODE:
        return {4, 8, 12, 13, 14, 15, 16}; // NIST SP 800-38D §5.2.1.2: 128-96 bits, or 64 and 32
    case EVP_CIPH_CCM_MODE:
        return {4, 6, 8, 10, 12, 14, 16}; // RFC 3610 §2 and NIST SP 800-38C §A.1: even, 4 to 16
    case EVP_CIPH_SIV_MODE: // RFC 5297 §2.6: the 128-bit synthetic IV is the tag
    case EVP_CIPH_GCM_SIV_MODE: // RFC 8452 §4: a 16-byte tag
        return {longestAeadTag};
    default:
        return {};
    }
}

int macSizeLimit(const QString &mac)
{
    // RFC 7693 §2.1: BLAKE2b gives 1 to 64 bytes, BLAKE2s 1 to 32.
    if (mac == QLatin1String("BLAKE2BMAC"))
        return 64;
    if (mac == QLatin1String("BLAKE2SMAC"))
        return 32;
    if (mac == QLatin1String("SIPHASH"))
        return 16;
    return 1024;
}

QList<int> macSizeChoices(const QString &mac)
{
    // SipHash-2-4 gives 64 bits, SipHash128 128 bits; OpenSSL takes no other size.
    if (mac == QLatin1String("SIPHASH"))
        return {0, 8, 16};
    return {};
}

int hkdfLengthLimit(const QString &digest)
{
    const ErrorQueueMark probe;
    const MdPtr md(EVP_MD_fetch(nullptr, digest.toUtf8().constData(), nullptr));
    if (!md || (EVP_MD_get_flags(md.get()) & EVP_MD_FLAG_XOF) != 0)
        return 0;
    return 255 * std::max(EVP_MD_get_size(md.get()), 0);
}
