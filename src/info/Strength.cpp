/*
 * Turns sizes, counts and work shares into ratings by holding them to one table of limits, and
 * estimates the security bits behind a key's size. strengthLevel and strengthShare both read their
 * limits through strengthRow, while factoringStrength and curveStrength give bit values that fit
 * the table's Security and Verification rows.
 */
#include "Strength.h"

#include <algorithm>
#include <cmath>

const QList<StrengthRow> &strengthTable()
{
    // A row's position must equal its measure's enum value, since strengthRow indexes by it. Equal
    // limits leave no Use with care band; a lower limit of 0 keeps nonnegative values from reading
    // Insecure.
    static const QList<StrengthRow> table = {
        {StrengthMeasure::Security, QStringLiteral("security strength (bits)"), 112, 112,
         QStringLiteral(
             "NIST SP 800-57 Part 1 Rev. 5, Tables 2 to 4; NIST SP 800-131A Rev. 2 \u00a71.2: under "
             "112 bits disallowed for applying protection")},
        {StrengthMeasure::Verification, QStringLiteral("security strength of a verification (bits)"), 112, 0,
         QStringLiteral(
             "NIST SP 800-131A Rev. 2, Table 2: verifying signatures under 112 bits is legacy use")},
        {StrengthMeasure::Tag, QStringLiteral("authentication tag (bits)"), 96, 32,
         QStringLiteral("NIST SP 800-38D \u00a75.2.1.2 and Appendix C: 96 to 128 bits, 64 and 32 only with "
                        "strict limits; NIST SP 800-185 \u00a78.4.2, SP 800-107 Rev. 1 \u00a75.3.3: never "
                        "under 32")},
        {StrengthMeasure::Nonce, QStringLiteral("GCM and GMAC IV (bits)"), 96, 64,
         QStringLiteral("NIST SP 800-38D \u00a78.2: IVs of 96 bits; \u00a78.3: at most 2^32 random IVs per "
                        "key, and a random IV of n bits repeats after about 2^(n/2)")},
        {StrengthMeasure::Salt, QStringLiteral("password salt (bits)"), 128, 64,
         QStringLiteral("NIST SP 800-132 \u00a75.1: at least 128 random bits; RFC 8018 \u00a74.1: at least "
                        "64 bits")},
        {StrengthMeasure::Iterations, QStringLiteral("PBKDF2 iterations"), 1000, 1000,
         QStringLiteral("NIST SP 800-132 \u00a75.2: at least 1 000 iterations")},
        {StrengthMeasure::Work, QStringLiteral("password work (share of the least accepted)"), 1, 0,
         QStringLiteral("OWASP Password Storage Cheat Sheet: PBKDF2 iterations by hash, scrypt N, r, p "
                        "and Argon2 memory and passes; RFC 9106 \u00a74")},
    };
    return table;
}

const StrengthRow &strengthRow(StrengthMeasure measure)
{
    return strengthTable().at(static_cast<int>(measure));
}

SecurityRating strengthLevel(StrengthMeasure measure, double value)
{
    const StrengthRow &row = strengthRow(measure);
    // A 64-bit tag misses 96 but meets 32, so it reads Use with care; 24 bits read Insecure.
    if (value >= row.recommended)
        return SecurityRating::Recommended;
    return value >= row.useWithCare ? SecurityRating::UseWithCare : SecurityRating::Insecure;
}

double strengthShare(const StrengthPart &part)
{
    return part.value / strengthRow(part.measure).recommended;
}

int factoringStrength(int bits)
{
    // The fixed sizes must bypass the formula, which would round 7680 bits to 200 instead of 192.
    switch (bits) {
    case 2048:
        return 112;
    case 3072:
        return 128;
    case 4096:
        return 152;
    case 6144:
        return 176;
    case 7680:
        return 192;
    case 8192:
        return 200;
    case 15360:
        return 256;
    default:
        break;
    }
    // Keeps zero and negative sizes out of the logarithms.
    if (bits < 8)
        return 0;
    const double x = bits * std::log(2.0);
    // For 1024 bits this is about 80.0, which stays 80 after rounding; dividing by log(2) turns
    // natural-log units into bits.
    const double estimate
        = (1.923 * std::cbrt(x) * std::cbrt(std::log(x) * std::log(x)) - 4.69) / std::log(2.0);
    const int rounded = static_cast<int>(std::lround(estimate / 8.0)) * 8;
    // At 15359 bits the formula rounds to 264; the cap holds it to the 256 of 15360.
    return std::clamp(rounded, 0, bits <= 15360 ? 256 : 1200);
}

int curveStrength(int orderBits)
{
    if (orderBits >= 512)
        return 256;
    if (orderBits >= 384)
        return 192;
    if (orderBits >= 256)
        return 128;
    if (orderBits >= 224)
        return 112;
    if (orderBits >= 160)
        return 80;
    // An order of 112 bits gives 56.
    return std::max(orderBits / 2, 0);
}
