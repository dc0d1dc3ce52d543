#include "HashMacKdfDoc.h"

#include "DocSupport.h"

namespace {

const QString noAttacks = QStringLiteral("No practical attacks known.");

void sha2Doc(ElementDoc &doc, const QString &bits)
{
    doc.summary = QStringLiteral("SHA-2 with a %1-bit output, the most widely deployed hash family (TLS, "
                                 "certificates, Bitcoin, code signing).")
                      .arg(bits);
    doc.details << QStringLiteral(
        "Merkle\u2013Damg\u00e5rd construction over a Davies\u2013Meyer compression "
        "function. Because of this, H(secret \u2016 message) is vulnerable to length "
        "extension: use HMAC for keyed hashing.");
    if (bits.contains(QLatin1Char('/')))
        doc.details << QStringLiteral(
            "Truncated variant: computed with different initial values, so it is not just "
            "a prefix of the longer digest, and it is immune to length extension.");
    doc.standards << QStringLiteral("FIPS 180-4");
    if (bits == QLatin1String("224") || bits == QLatin1String("512/224") || bits == QLatin1String("256/192"))
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Secure, but the short output gives only about 112 / 96 bits of collision "
                                   "resistance; prefer SHA2-256 or longer."));
    else
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
}

void md4Md5Doc(ElementDoc &doc, const QString &name)
{
    if (name == QLatin1String("MD5-SHA1"))
        doc.summary
            = QStringLiteral("MD5 and SHA-1 digests concatenated (36 bytes), used by the TLS 1.0 / 1.1 "
                             "handshake.");
    else if (name == QLatin1String("MD5"))
        doc.summary = QStringLiteral("MD5 produces a 128-bit digest; designed by Ron Rivest in 1992.");
    else
        doc.summary = QStringLiteral("MD4 produces a 128-bit digest; designed by Ron Rivest in 1990.");
    if (name == QLatin1String("MD4")) {
        doc.standards << QStringLiteral("RFC 1320");
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Completely broken: collisions can be computed by hand in milliseconds."));
    } else {
        doc.standards << QStringLiteral("RFC 1321");
        raiseRating(
            doc, SecurityRating::Insecure,
            QStringLiteral("Collisions take seconds on a laptop; forged certificates have been created "
                           "(Flame malware). Only for non-security checksums."));
    }
}

void pbkdf2Doc(ElementDoc &doc, const QJsonObject &options)
{
    const int iterations = optionNumber(options, QStringLiteral("iter"));
    doc.summary = QStringLiteral("PBKDF2 derives a key from a password by iterating HMAC-%1 %2 times.")
                      .arg(optionString(options, QStringLiteral("digest")), QString::number(iterations));
    doc.details << QStringLiteral(
        "The iteration count slows down brute force guessing. Use a unique random salt "
        "(\u2265 16 bytes) per password. PBKDF2 is not memory-hard, so GPUs and ASICs "
        "crack it efficiently.");
    doc.standards << QStringLiteral("RFC 8018") << QStringLiteral("NIST SP 800-132");
    if (iterations < 600000)
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("OWASP recommends at least 600 000 iterations with SHA-256 for passwords; "
                                   "memory-hard Argon2id is preferred."));
    else
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Acceptable for passwords; Argon2id is preferred."));
}

} // namespace

void hashDoc(ElementDoc &doc, const QString &name)
{
    doc.details << QStringLiteral(
        "A hash function maps input of any length to a fixed size digest. It is one-way "
        "(preimage resistant) and it should be infeasible to find two inputs with the "
        "same digest (collision resistant).");
    const QString bits = name.section(QLatin1Char('-'), 1);
    const auto startsWith = [&name](const char *prefix) { return name.startsWith(QLatin1String(prefix)); };
    if (name == QLatin1String("SHA1")) {
        doc.summary = QStringLiteral("SHA-1 produces a 160-bit digest. Designed by the NSA in 1995.");
        doc.standards << QStringLiteral("FIPS 180-4") << QStringLiteral("RFC 3174");
        raiseRating(
            doc, SecurityRating::Insecure,
            QStringLiteral("Practical collisions exist (SHAttered, 2017). Do not use for signatures or "
                           "certificates; acceptable only for legacy non-security uses."));
    } else if (startsWith("SHA2")) {
        sha2Doc(doc, bits);
    } else if (startsWith("SHA3")) {
        doc.summary
            = QStringLiteral("SHA-3 with a %1-bit output, standardised from the Keccak sponge after the "
                             "2007\u20132012 NIST competition.")
                  .arg(bits);
        doc.details << QStringLiteral(
            "Sponge construction: the input is absorbed into a 1600-bit state and the "
            "digest is squeezed out. Unlike SHA-2 it is not vulnerable to length "
            "extension.");
        doc.standards << QStringLiteral("FIPS 202");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("No practical attacks known; a structurally different backup to SHA-2."));
    } else if (startsWith("SHAKE")) {
        doc.summary
            = QStringLiteral("%1 is an extendable-output function (XOF): a SHA-3 sponge that produces as "
                             "many output bytes as you ask for.")
                  .arg(name);
        doc.details << QStringLiteral(
                           "Security is min(output length / 2, %1) bits for collisions. Used inside "
                           "ML-KEM, ML-DSA, SLH-DSA and as a flexible hash / KDF.")
                           .arg(name.endsWith(QLatin1String("128")) ? QStringLiteral("128")
                                                                    : QStringLiteral("256"));
        doc.standards << QStringLiteral("FIPS 202");
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
    } else if (startsWith("KECCAK")) {
        doc.summary
            = QStringLiteral("Original Keccak before NIST standardisation, with different padding than "
                             "SHA-3.");
        doc.details << QStringLiteral(
            "KECCAK-256 is the hash used by Ethereum (often wrongly called \u201cSHA3-256\u201d). "
            "It gives different digests than SHA3-256 for the same input.");
        doc.standards << QStringLiteral("Keccak submission v3");
        raiseRating(
            doc, SecurityRating::Recommended,
            QStringLiteral("Secure; use it when a protocol (e.g. Ethereum) requires it, otherwise use "
                           "SHA-3."));
    } else if (startsWith("BLAKE2")) {
        doc.summary
            = QStringLiteral("%1 is a fast hash based on the ChaCha permutation, faster than MD5 in software "
                             "yet as secure as SHA-3.")
                  .arg(name);
        doc.details << QStringLiteral(
            "BLAKE2b is optimised for 64-bit platforms, BLAKE2s for 8\u201332-bit ones. "
            "Supports keyed hashing directly (see the BLAKE2 MAC elements).");
        doc.standards << QStringLiteral("RFC 7693");
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
    } else if (name == QLatin1String("MD5") || name == QLatin1String("MD4")
               || name == QLatin1String("MD5-SHA1")) {
        md4Md5Doc(doc, name);
    } else if (name == QLatin1String("RIPEMD-160")) {
        doc.summary = QStringLiteral("RIPEMD-160 is a 160-bit hash from the European RIPE project (1996).");
        doc.details << QStringLiteral(
            "Best known today from Bitcoin addresses: RIPEMD160(SHA256(public key)).");
        doc.standards << QStringLiteral("ISO/IEC 10118-3");
        raiseRating(
            doc, SecurityRating::UseWithCare,
            QStringLiteral("No practical attacks, but its 80-bit collision resistance is below today's "
                           "recommendations."));
    } else if (name == QLatin1String("SM3")) {
        doc.summary
            = QStringLiteral("SM3 is the Chinese national standard hash with a 256-bit output, structurally "
                             "similar to SHA-256.");
        doc.standards << QStringLiteral("GB/T 32905-2016") << QStringLiteral("ISO/IEC 10118-3");
        raiseRating(
            doc, SecurityRating::Recommended,
            QStringLiteral("No practical attacks known; required for Chinese commercial cryptography."));
    } else if (name == QLatin1String("WHIRLPOOL")) {
        doc.summary = QStringLiteral("Whirlpool is a 512-bit hash built on an AES-like block cipher (2000).");
        doc.standards << QStringLiteral("ISO/IEC 10118-3");
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("No practical attacks, but rarely used and slow; prefer SHA-2 or SHA-3."));
    } else if (name == QLatin1String("MDC2")) {
        doc.summary = QStringLiteral("MDC-2 builds a 128-bit hash from the DES block cipher.");
        doc.standards << QStringLiteral("ISO/IEC 10118-2");
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Based on DES and a 128-bit output; obsolete."));
    } else {
        doc.summary = QStringLiteral("%1 hash function.").arg(name);
    }
}

void macDoc(ElementDoc &doc, const QString &name, const QJsonObject &options)
{
    doc.details << QStringLiteral(
        "A MAC (message authentication code) proves that the data came from someone "
        "holding the key and was not modified. Compare tags in constant time.");
    if (name == QLatin1String("HMAC")) {
        const QString digest = optionString(options, QStringLiteral("digest"));
        doc.summary
            = QStringLiteral("HMAC-%1: keyed hash H((K \u2295 opad) \u2016 H((K \u2295 ipad) \u2016 m)).")
                  .arg(digest);
        doc.details << QStringLiteral(
            "The nested construction is secure even for hashes with length extension. "
            "Used in TLS, JWT (HS256), TOTP codes and HKDF.");
        doc.standards << QStringLiteral("RFC 2104") << QStringLiteral("FIPS 198-1");
        if (digest == QLatin1String("MD5") || digest == QLatin1String("SHA1")
            || digest == QLatin1String("MD4"))
            raiseRating(doc, SecurityRating::UseWithCare,
                        QStringLiteral("HMAC with %1 is not broken, but avoid the weak hash in new designs.")
                            .arg(digest));
        else
            raiseRating(doc, SecurityRating::Recommended, QStringLiteral("Secure with any modern hash."));
    } else if (name == QLatin1String("CMAC")) {
        doc.summary
            = QStringLiteral("CMAC: a MAC built from a block cipher (%1) in CBC-MAC fashion with subkeys for "
                             "the last block.")
                  .arg(optionString(options, QStringLiteral("cipher")));
        doc.standards << QStringLiteral("NIST SP 800-38B") << QStringLiteral("RFC 4493");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Secure with AES; select a CBC cipher of the key's size."));
    } else if (name == QLatin1String("GMAC")) {
        doc.summary
            = QStringLiteral("GMAC: GCM's authenticator alone (no encryption); needs a unique IV for every "
                             "message.");
        doc.standards << QStringLiteral("NIST SP 800-38D");
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Secure only if the IV never repeats under the same key."));
    } else if (name.startsWith(QLatin1String("KMAC"))) {
        doc.summary
            = QStringLiteral("%1: Keccak-based MAC with optional customisation string and variable output "
                             "length.")
                  .arg(name);
        doc.standards << QStringLiteral("NIST SP 800-185");
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
    } else if (name == QLatin1String("POLY1305")) {
        doc.summary = QStringLiteral("Poly1305: very fast one-time authenticator using a 32-byte key (r, s) "
                                     "evaluated as a polynomial modulo 2\u00b9\u00b3\u2070 \u2212 5.");
        doc.details << QStringLiteral(
            "The key must never be used for two messages; ChaCha20-Poly1305 derives a "
            "fresh one per nonce.");
        doc.standards << QStringLiteral("RFC 8439");
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Secure only as a one-time MAC; use a fresh key per message."));
    } else if (name == QLatin1String("SIPHASH")) {
        doc.summary
            = QStringLiteral("SipHash is a fast pseudorandom function for short inputs with a 16-byte key, "
                             "made to protect hash tables against hash flooding (Python, Rust and the "
                             "Linux kernel use it).");
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Designed for hash tables and short inputs; use HMAC or KMAC for message "
                                   "authentication."));
    } else if (name.startsWith(QLatin1String("BLAKE2"))) {
        doc.summary
            = QStringLiteral("%1: BLAKE2 in keyed mode, a fast MAC without the HMAC construction.").arg(name);
        doc.standards << QStringLiteral("RFC 7693");
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
    }
}

void kdfDoc(ElementDoc &doc, const QString &name, const QJsonObject &options)
{
    if (name == QLatin1String("PBKDF2")) {
        pbkdf2Doc(doc, options);
    } else if (name == QLatin1String("HKDF")) {
        doc.summary
            = QStringLiteral("HKDF turns input keying material (e.g. a Diffie\u2013Hellman secret) into one "
                             "or more strong keys.");
        doc.details << QStringLiteral(
            "Extract: PRK = HMAC(salt, IKM) concentrates the entropy. Expand: OKM = "
            "HMAC(PRK, info \u2016 counter) \u2026 stretches it to the needed length; use "
            "different info strings for different keys.")
                    << QStringLiteral("Not suitable for passwords (no work factor).");
        doc.standards << QStringLiteral("RFC 5869") << QStringLiteral("NIST SP 800-56C");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("The standard KDF for high-entropy secrets (TLS 1.3, Signal, HPKE)."));
    } else if (name == QLatin1String("scrypt")) {
        doc.summary = QStringLiteral("scrypt is a memory-hard password KDF (N = 2^%1, r = %2, p = %3).")
                          .arg(QString::number(optionNumber(options, QStringLiteral("log2n"))),
                               QString::number(optionNumber(options, QStringLiteral("r"))),
                               QString::number(optionNumber(options, QStringLiteral("p"))));
        doc.details << QStringLiteral(
            "Needs about 128\u00b7N\u00b7r bytes of memory, which makes large scale GPU / "
            "ASIC cracking expensive. Used by many cryptocurrencies and password "
            "managers.");
        doc.standards << QStringLiteral("RFC 7914");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Good password hashing; Argon2id is the newer recommendation."));
    } else if (name == QLatin1String("Argon2")) {
        const QString variant = optionString(options, QStringLiteral("variant"));
        doc.summary
            = QStringLiteral("%1, winner of the 2015 Password Hashing Competition, with %2 KiB memory and %3 "
                             "passes.")
                  .arg(variant, QString::number(optionNumber(options, QStringLiteral("memory"))),
                       QString::number(optionNumber(options, QStringLiteral("iter"))));
        doc.details << QStringLiteral(
            "Argon2d resists GPU cracking best, Argon2i resists side channels, Argon2id "
            "combines both and is the recommended choice for password hashing.");
        doc.standards << QStringLiteral("RFC 9106");
        if (variant == QLatin1String("ARGON2ID"))
            raiseRating(doc, SecurityRating::Recommended,
                        QStringLiteral("The recommended password hashing function (OWASP, RFC 9106)."));
        else
            raiseRating(doc, SecurityRating::UseWithCare,
                        QStringLiteral("Prefer Argon2id unless you specifically need this variant."));
    }
}
