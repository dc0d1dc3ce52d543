#include "HashMacKdfDoc.h"

#include "CipherDoc.h"
#include "CipherPortDoc.h"
#include "DigestFacts.h"
#include "DocSupport.h"
#include "elements/model/OptionBounds.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const QString noAttacks = QStringLiteral("No practical attacks known.");
// The collision resistance of the digest itself (shortDigestBits): 112 bits for the 224-bit
// outputs, 96 for SHA2-256/192 alone.
QString shortDigestNote(const QString &digest)
{
    return QStringLiteral("Secure, but the short output gives only about %1 bits of collision resistance; "
                          "prefer SHA2-256 or longer.")
        .arg(QString::number(shortDigestBits(digest)));
}
const QString weakHmacNote
    = QStringLiteral("HMAC with %1 is not broken, but avoid the weak hash in new designs.");

// A digest the element refuses: the record says why and keeps no rating.
void refusedXof(ElementDoc &doc, const QString &what, const QString &digest)
{
    doc.details << QStringLiteral(
                       "%1 needs a hash with a fixed output length; %2 is an extendable-output function, "
                       "so OpenSSL refuses it, the element fails and it has no rating.")
                       .arg(what, digest);
}

// HMAC's own weakness follows the hash's (RFC 2104 §6, RFC 6151 §2.3): MD4, MD5, MD5-SHA1,
// SHA-1 and RIPEMD-160 (the same 160-bit Merkle-Damgard design, ISO/IEC 10118-3) are not
// broken inside HMAC, but no longer chosen for new designs.
bool isWeakHmacDigest(const QString &digest)
{
    return isBrokenDigest(digest) || digest == QLatin1String("SHA1") || digest == QLatin1String("RIPEMD-160");
}

// The element refuses these options, so the record gives the reason and no rating.
void refused(ElementDoc &doc, const QString &reason)
{
    doc.details << reason + QStringLiteral(", so the element fails and it has no rating.");
}

// A derived key shorter than 112 bits: NIST SP 800-132 §5.3 (kLen >= 112 bits) and NIST
// SP 800-131A Rev. 2 §1.2 (112 bits the least security strength allowed).
void rateDerivedLength(ElementDoc &doc, int bytes)
{
    if (bytes > 0 && bytes < 14)
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("A %1-byte key holds only %2 bits; derive at least 14 bytes (112 bits), "
                                   "16 or more for new designs.")
                        .arg(QString::number(bytes), QString::number(bytes * 8)));
}

// A derivation above the app's work bound is refused before it starts.
bool refusedWork(ElementDoc &doc, const QString &what, qint64 work, qint64 limit)
{
    if (work <= limit)
        return false;
    refused(doc,
            QStringLiteral("%1 = %2 is above this program's limit of %3, which keeps one "
                           "derivation to seconds")
                .arg(what, QString::number(work), QString::number(limit)));
    return true;
}

void sha2Doc(ElementDoc &doc, const QString &bits)
{
    doc.summary = QStringLiteral("SHA-2 with a %1-bit output, the most widely deployed hash family (TLS, "
                                 "certificates, Bitcoin, code signing).")
                      .arg(bits);
    // Only a digest that is the whole chaining value can be extended; the others drop part
    // of it (FIPS 180-4 §6.3, §6.5, §6.7, §6.8).
    const QString construction = QStringLiteral(
        "Merkle\u2013Damg\u00e5rd construction over a Davies\u2013Meyer compression function");
    if (bits == QLatin1String("256") || bits == QLatin1String("512"))
        doc.details << construction
                + QStringLiteral(". Because of this, H(secret \u2016 message) is vulnerable to length "
                                 "extension: use HMAC for keyed hashing.");
    else
        doc.details << construction + QStringLiteral("; use HMAC for keyed hashing.");
    doc.standards << QStringLiteral("FIPS 180-4");
    if (bits == QLatin1String("224")) {
        // FIPS 180-4 §5.3.2 and §6.3: SHA-256 with its own initial values, cut to 224 bits.
        doc.details << QStringLiteral(
            "Truncated variant: SHA2-224 is SHA-256 computed with different initial values and "
            "cut to 28 bytes. The 32 bits it drops make length extension cost only about "
            "2^32 guesses.");
    } else if (bits == QLatin1String("384")) {
        // FIPS 180-4 §5.3.4 and §6.5: SHA-512 with its own initial values, cut to 384 bits.
        doc.details << QStringLiteral(
            "Truncated variant: SHA2-384 is SHA-512 computed with different initial values and "
            "cut to 48 bytes. The 128 bits it drops make it immune to length extension.");
    } else if (bits == QLatin1String("256/192")) {
        // NIST SP 800-208 §5.1: the leftmost 192 bits of SHA-256, same initial values.
        doc.details << QStringLiteral(
            "Truncated variant: SHA2-256/192 is SHA-256 with its output cut to the first 24 "
            "bytes, computed with the same initial values, so its digest is a prefix of the "
            "SHA2-256 digest. The 64 bits it drops make length extension cost 2^64 guesses.");
        doc.standards << QStringLiteral("NIST SP 800-208");
    } else if (bits.contains(QLatin1Char('/'))) {
        // FIPS 180-4 §5.3.6: SHA-512/t has initial values of its own.
        doc.details << QStringLiteral(
            "Truncated variant: computed with different initial values, so it is not just "
            "a prefix of the longer digest, and it is immune to length extension.");
    }
    if (bits == QLatin1String("224") || bits == QLatin1String("512/224") || bits == QLatin1String("256/192"))
        raiseRating(doc, SecurityRating::UseWithCare, shortDigestNote(QStringLiteral("SHA2-") + bits));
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
        // Designed in 1991, published as RFC 1321 in April 1992.
        doc.summary = QStringLiteral("MD5 produces a 128-bit digest; designed by Ron Rivest in 1991.");
    else
        doc.summary = QStringLiteral("MD4 produces a 128-bit digest; designed by Ron Rivest in 1990.");
    if (name == QLatin1String("MD4")) {
        doc.standards << QStringLiteral("RFC 1320");
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Completely broken: collisions can be computed by hand in milliseconds."));
        return;
    }
    doc.standards << QStringLiteral("RFC 1321");
    // Its two halves (RFC 1321, FIPS 180-4) and where it is defined, the TLS 1.0 handshake
    // signatures of RFC 2246 §7.4.3.
    if (name == QLatin1String("MD5-SHA1")) {
        doc.standards << QStringLiteral("FIPS 180-4") << QStringLiteral("RFC 2246 (TLS 1.0)");
        // A collision of both halves at once costs little more than SHA-1 collisions (Joux,
        // "Multicollisions in iterated hash functions", CRYPTO 2004), not the seconds of an MD5
        // one; the TLS versions that used it are retired (RFC 8996).
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Barely stronger than SHA-1 alone against collisions, and retired with "
                                   "TLS 1.0 / 1.1; only for old handshakes."));
        return;
    }
    raiseRating(doc, SecurityRating::Insecure,
                QStringLiteral("Collisions take seconds on a laptop; forged certificates have been created "
                               "(Flame malware). Only for non-security checksums."));
}

void keccakDoc(ElementDoc &doc, const QString &name, const QString &bits)
{
    if (name.startsWith(QLatin1String("KECCAK-KMAC"))) {
        // NIST SP 800-185 §3.3 and §4.3: KMAC is cSHAKE (Keccak with the 00 padding bits)
        // over a prefix of the name "KMAC", the customization string and the key.
        doc.summary = QStringLiteral(
                          "%1 is the Keccak sponge with the cSHAKE padding: the internal building block of "
                          "KMAC, not a hash to use on its own.")
                          .arg(name);
        doc.details << QStringLiteral(
            "KMAC runs it over a prefix that encodes the name \u201cKMAC\u201d, the "
            "customization string and the key. On its own it gives other digests than "
            "SHA-3, SHAKE and the original Keccak of Ethereum, and no standard defines "
            "it as a hash.");
        doc.standards << QStringLiteral("NIST SP 800-185");
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("A building block of KMAC, not a standard hash: use KMAC for keyed "
                                   "hashing and SHA-3 or SHAKE otherwise."));
        return;
    }
    doc.summary = QStringLiteral("Original Keccak before NIST standardisation, with different padding than "
                                 "SHA-3.");
    // Ethereum's hash is Keccak-256 alone (Ethereum yellow paper, Appendix E); FIPS 202 §B.2
    // differs from the submission only in the padding.
    const bool ethereum = bits == QLatin1String("256");
    doc.details << (ethereum
                        ? QStringLiteral(
                              "KECCAK-256 is the hash used by Ethereum (often wrongly called "
                              "\u201cSHA3-256\u201d). It gives different digests than SHA3-256 for the same "
                              "input.")
                        : QStringLiteral("%1 gives different digests than SHA3-%2 for the same input: "
                                         "only the padding differs.")
                              .arg(name, bits));
    doc.standards << QStringLiteral("Keccak submission v3");
    // The same sponge as SHA3-224: the same 112-bit collision resistance.
    if (bits == QLatin1String("224"))
        raiseRating(doc, SecurityRating::UseWithCare, shortDigestNote(name));
    else
        raiseRating(doc, SecurityRating::Recommended,
                    ethereum ? QStringLiteral("Secure; use it when a protocol (e.g. Ethereum) requires it, "
                                              "otherwise use SHA-3.")
                             : QStringLiteral("Secure; use it when a protocol requires it, otherwise use "
                                              "SHA-3."));
}

// 1300000 as "1 300 000".
QString groupedDigits(int number)
{
    QString digits = QString::number(number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

// OWASP Password Storage Cheat Sheet, PBKDF2: 1 300 000 iterations for HMAC-SHA-1, 600 000
// for HMAC-SHA-256 and 210 000 for HMAC-SHA-512. An attacker's cost per guess is set by the
// compression function, so each digest takes the figure of the one whose function it runs:
// SHA2-384 and SHA-512/t run SHA-512's (FIPS 180-4 §6.4-6.7), SHA2-224 SHA-256's (§6.3).
// OWASP names no figure for RIPEMD-160, the other 160-bit MD4-style hash: it is held to SHA-1's.
struct Pbkdf2Minimum
{
    int iterations;
    QString shown; // the hash OWASP names, and the digest when it only shares its function
};

Pbkdf2Minimum pbkdf2Minimum(const QString &digest)
{
    struct Row
    {
        const char *named;
        QStringList sameFunction;
        int iterations;
        const char *shown; // as OWASP writes the hash
    };
    static const Row rows[] = {
        {"SHA1", {QStringLiteral("RIPEMD-160")}, 1300000, "SHA-1"},
        {"SHA2-256", {QStringLiteral("SHA2-224"), QStringLiteral("SHA2-256/192")}, 600000, "SHA-256"},
        {"SHA2-512",
         {QStringLiteral("SHA2-384"), QStringLiteral("SHA2-512/224"), QStringLiteral("SHA2-512/256")},
         210000,
         "SHA-512"},
    };
    for (const Row &row : rows) {
        if (digest == QLatin1String(row.named))
            return {row.iterations, QLatin1String(row.shown)};
        if (row.sameFunction.contains(digest))
            return {row.iterations,
                    QStringLiteral("%1, and so with %2,").arg(QLatin1String(row.shown), digest)};
    }
    // A digest OWASP does not name is held to the general figure, SHA-256's.
    return {rows[1].iterations, QLatin1String(rows[1].shown)};
}

void pbkdf2Doc(ElementDoc &doc, const QJsonObject &options)
{
    const QString digest = optionString(options, QStringLiteral("digest"));
    const int iterations = optionNumber(options, QStringLiteral("iter"));
    doc.summary = QStringLiteral("PBKDF2 derives a key from a password by iterating HMAC-%1 %2.")
                      .arg(digest, countOf(iterations, QStringLiteral("time"), QStringLiteral("times")));
    doc.details << QStringLiteral(
        "The iteration count slows down brute force guessing. Use a unique random salt "
        "(\u2265 16 bytes) per password. PBKDF2 is not memory-hard, so GPUs and ASICs "
        "crack it efficiently.");
    doc.standards << QStringLiteral("RFC 8018") << QStringLiteral("NIST SP 800-132");
    if (isXofDigest(digest)) {
        refusedXof(doc, QStringLiteral("PBKDF2's HMAC"), digest);
        return;
    }
    const int length = optionNumber(options, QStringLiteral("length"));
    const int digestSize = std::max(digestLength(digest), 1);
    const qint64 blocks = (qint64(length) + digestSize - 1) / digestSize;
    if (refusedWork(doc,
                    QStringLiteral("The work of %1 iterations × %2 output blocks")
                        .arg(QString::number(iterations), QString::number(blocks)),
                    qint64(iterations) * blocks, pbkdf2WorkLimit))
        return;
    const Pbkdf2Minimum minimum = pbkdf2Minimum(digest);
    if (iterations < minimum.iterations)
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("OWASP recommends at least %1 iterations with %2 for passwords; "
                                   "memory-hard Argon2id is preferred.")
                        .arg(groupedDigits(minimum.iterations), minimum.shown));
    else
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Acceptable for passwords; Argon2id is preferred."));
    rateDerivedLength(doc, length);
    if (isBrokenDigest(digest)) {
        // NIST SP 800-132 §5.3 takes only approved hash functions for the PRF; inside HMAC
        // the collisions that break MD5 do not matter (RFC 6151 §2.3).
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("%1 is not an approved hash for PBKDF2 (NIST SP 800-132); HMAC-%1 is not "
                                   "broken, but use SHA2-256 or better, or Argon2id.")
                        .arg(digest));
    }
}

void hkdfDoc(ElementDoc &doc, const QJsonObject &options)
{
    const QString digest = optionString(options, QStringLiteral("digest"));
    const QString mode = optionString(options, QStringLiteral("mode"));
    doc.summary = QStringLiteral("HKDF turns input keying material (e.g. a Diffie\u2013Hellman secret) into "
                                 "one or more strong keys.");
    // RFC 5869 §2.2 (extract) and §2.3 (expand): each block chains the one before it.
    doc.details << QStringLiteral(
        "Extract: PRK = HMAC(salt, IKM) concentrates the entropy. Expand: T(i) = HMAC(PRK, "
        "T(i\u22121) \u2016 info \u2016 i), with T(0) empty and i a single byte counting "
        "from 1, and OKM = T(1) \u2016 T(2) \u2016 \u2026 cut to the needed length (at most "
        "255 hash lengths); use different info strings for different keys.");
    if (mode == QLatin1String("EXTRACT_ONLY"))
        doc.details << QStringLiteral(
            "In EXTRACT_ONLY mode the element outputs PRK itself, one hash length; the info "
            "input is not used.");
    else if (mode == QLatin1String("EXPAND_ONLY"))
        doc.details << QStringLiteral(
            "In EXPAND_ONLY mode the element runs only the expand step: its input key must "
            "already be a pseudorandom key of at least one hash length, such as the PRK of an "
            "earlier extract; the salt input is not used.");
    doc.details << QStringLiteral("Not suitable for passwords (no work factor).");
    doc.standards << QStringLiteral("RFC 5869") << QStringLiteral("NIST SP 800-56C");
    const int length
        = mode == QLatin1String("EXTRACT_ONLY") ? 0 : optionNumber(options, QStringLiteral("length"));
    if (isXofDigest(digest)) {
        refusedXof(doc, QStringLiteral("HKDF's HMAC"), digest);
        return;
    }
    // RFC 5869 §2.3: L <= 255 * HashLen.
    if (const int limit = hkdfLengthLimit(digest); limit > 0 && length > limit) {
        refused(
            doc,
            QStringLiteral("HKDF-%1 gives at most 255 × %2 = %3 bytes, not %4")
                .arg(digest, QString::number(limit / 255), QString::number(limit), QString::number(length)));
        return;
    }
    if (isWeakHmacDigest(digest))
        raiseRating(doc, SecurityRating::UseWithCare, weakHmacNote.arg(digest));
    else
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("The standard KDF for high-entropy secrets (TLS 1.3, Signal, HPKE)."));
    rateDerivedLength(doc, length);
}

void scryptDoc(ElementDoc &doc, const QJsonObject &options)
{
    const int log2n = optionNumber(options, QStringLiteral("log2n"));
    const int r = optionNumber(options, QStringLiteral("r"));
    const int p = optionNumber(options, QStringLiteral("p"));
    doc.summary = QStringLiteral("scrypt is a memory-hard password KDF (N = 2^%1, r = %2, p = %3).")
                      .arg(QString::number(log2n), QString::number(r), QString::number(p));
    doc.details << QStringLiteral(
        "Needs about 128\u00b7N\u00b7r bytes of memory, which makes large scale GPU / "
        "ASIC cracking expensive. Used by many cryptocurrencies and password managers.");
    doc.standards << QStringLiteral("RFC 7914");
    // OWASP Password Storage Cheat Sheet, scrypt: N = 2^17, r = 8, p = 1, or the same work
    // with less memory and more parallelism (2^16/2, 2^15/3, 2^14/5, 2^13/10, all r = 8).
    // Memory is N·r, so a larger r stands in for a larger N.
    struct Row
    {
        int log2n;
        int p;
    };
    static constexpr Row owasp[] = {{17, 1}, {16, 2}, {15, 3}, {14, 5}, {13, 10}};
    if (refusedWork(doc, QStringLiteral("The work N × r × p"),
                    qint64(std::ldexp(1.0, std::clamp(log2n, 0, 40)) * std::max(r, 0) * std::max(p, 0)),
                    scryptWorkLimit))
        return;
    const double memory = std::ldexp(double(std::max(r, 0)), std::clamp(log2n, 0, 62));
    const bool enough = std::any_of(std::begin(owasp), std::end(owasp), [&](const Row &row) {
        return memory >= std::ldexp(8.0, row.log2n) && p >= row.p;
    });
    if (enough)
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Good password hashing; Argon2id is the newer recommendation."));
    else
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("OWASP recommends at least N = 2^17 with r = 8 and p = 1 (or less memory "
                                   "with more parallelism, down to N = 2^13 with p = 10); Argon2id is the "
                                   "newer recommendation."));
    rateDerivedLength(doc, optionNumber(options, QStringLiteral("length")));
}

void argon2Doc(ElementDoc &doc, const QJsonObject &options)
{
    const QString variant = optionString(options, QStringLiteral("variant"));
    const int memory = optionNumber(options, QStringLiteral("memory"));
    const int passes = optionNumber(options, QStringLiteral("iter"));
    doc.summary
        = QStringLiteral("%1, winner of the 2015 Password Hashing Competition, with %2 KiB memory and "
                         "%3.")
              .arg(variant, QString::number(memory),
                   countOf(passes, QStringLiteral("pass"), QStringLiteral("passes")));
    doc.details << QStringLiteral(
        "Argon2d resists GPU cracking best, Argon2i resists side channels, Argon2id "
        "combines both and is the recommended choice for password hashing.");
    doc.standards << QStringLiteral("RFC 9106");
    const int lanes = optionNumber(options, QStringLiteral("lanes"));
    if (memory < argon2MemoryPerLane * lanes) {
        refused(doc,
                QStringLiteral("Argon2 needs at least 8 KiB of memory per lane (RFC 9106), %1 KiB for "
                               "%2 lanes")
                    .arg(QString::number(argon2MemoryPerLane * lanes), QString::number(lanes)));
        return;
    }
    if (refusedWork(doc,
                    QStringLiteral("The work of %1 KiB × %2 passes")
                        .arg(QString::number(memory), QString::number(passes)),
                    qint64(memory) * passes, argon2WorkLimit))
        return;
    rateDerivedLength(doc, optionNumber(options, QStringLiteral("length")));
    if (variant != QLatin1String("ARGON2ID")) {
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Prefer Argon2id unless you specifically need this variant."));
        return;
    }
    // OWASP Password Storage Cheat Sheet, Argon2id: memory in KiB and passes, one lane;
    // each row costs about the same.
    struct Row
    {
        int memory;
        int passes;
    };
    static constexpr Row owasp[] = {{47104, 1}, {19456, 2}, {12288, 3}, {9216, 4}, {7168, 5}};
    const bool enough = std::any_of(std::begin(owasp), std::end(owasp), [&](const Row &row) {
        return memory >= row.memory && passes >= row.passes;
    });
    if (enough)
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("The recommended password hashing function (OWASP, RFC 9106)."));
    else
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Too little work for passwords: OWASP recommends at least 19 MiB (19456 "
                                   "KiB) with 2 passes, or more memory with fewer passes."));
}

} // namespace

namespace {

// An XOF's collision resistance is min(d/2, c/2) for d output bits (FIPS 202 Appendix A.1):
// under 64 bits collisions are within reach (SHA-1's took about 2^63, SHAttered 2017), and
// under 128 bits it falls short of the least NIST asks for new designs (NIST SP 800-57
// Part 1 Rev. 5, Table 3; SP 800-131A Rev. 2 disallows under 112).
void rateXofLength(ElementDoc &doc, int bytes)
{
    if (bytes <= 0 || bytes >= 32)
        return;
    const QString note
        = QStringLiteral("A %1-byte output gives only %2 bits of collision resistance (half its "
                         "length); ask for at least 32 bytes.")
              .arg(QString::number(bytes), QString::number(bytes * 4));
    raiseRating(doc, bytes < 16 ? SecurityRating::Insecure : SecurityRating::UseWithCare, note);
}

// A MAC tag of t bits is forged with probability 2^-t per try: NIST SP 800-185 §8.4.2 and
// NIST SP 800-107 Rev. 1 §5.3.3 allow no tag under 32 bits, and under 64 bits only after a
// careful risk analysis.
void rateMacSize(ElementDoc &doc, int bytes)
{
    if (bytes <= 0 || bytes >= 8)
        return;
    const QString note = QStringLiteral("A %1-byte MAC is guessed with probability 1 in 2^%2 per try; use at "
                                        "least 8 bytes, 16 or more for new designs.")
                             .arg(QString::number(bytes), QString::number(bytes * 8));
    raiseRating(doc, bytes < 4 ? SecurityRating::Insecure : SecurityRating::UseWithCare, note);
}

} // namespace

void hashDoc(ElementDoc &doc, const QString &name, const QJsonObject &options)
{
    // An XOF has no fixed digest size (FIPS 202 §6.2, NIST SP 800-185).
    doc.details << (isXofDigest(name)
                        ? QStringLiteral(
                              "An extendable-output function (XOF) maps input of any length to output of "
                              "any length you ask for. It is one-way (preimage resistant) and it should be "
                              "infeasible to find two inputs with the same output (collision resistant), up "
                              "to its security strength.")
                        : QStringLiteral(
                              "A hash function maps input of any length to a fixed size digest. It is "
                              "one-way (preimage resistant) and it should be infeasible to find two inputs "
                              "with the same digest (collision resistant)."));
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
        // 112 bits of collision resistance, like SHA2-224 (NIST SP 800-57 Part 1 Rev. 5, Table 3).
        if (bits == QLatin1String("224"))
            raiseRating(doc, SecurityRating::UseWithCare, shortDigestNote(name));
        else
            raiseRating(doc, SecurityRating::Recommended,
                        QStringLiteral("No practical attacks known; a structurally different backup to "
                                       "SHA-2."));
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
        rateXofLength(doc, optionNumber(options, QStringLiteral("length")));
    } else if (startsWith("KECCAK")) {
        keccakDoc(doc, name, bits);
        if (isXofDigest(name))
            rateXofLength(doc, optionNumber(options, QStringLiteral("length")));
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
        // RFC 2104 §2: HMAC is defined over an iterated hash with a fixed output length L.
        if (isXofDigest(digest))
            refusedXof(doc, QStringLiteral("HMAC"), digest);
        else if (isWeakHmacDigest(digest))
            raiseRating(doc, SecurityRating::UseWithCare, weakHmacNote.arg(digest));
        else
            raiseRating(doc, SecurityRating::Recommended, QStringLiteral("Secure with any modern hash."));
    } else if (name == QLatin1String("CMAC")) {
        const QString cipher = optionString(options, QStringLiteral("cipher"));
        doc.summary
            = QStringLiteral("CMAC: a MAC built from a block cipher (%1) in CBC-MAC fashion with subkeys for "
                             "the last block.")
                  .arg(cipher);
        doc.standards << QStringLiteral("NIST SP 800-38B") << QStringLiteral("RFC 4493");
        // NIST SP 800-38B §6 chains the blocks as CBC does; OpenSSL takes CBC ciphers only.
        if (cipherInfo(cipher).evpMode != EVP_CIPH_CBC_MODE) {
            doc.details << QStringLiteral(
                               "CMAC needs a block cipher in CBC mode, such as AES-128-CBC; OpenSSL refuses "
                               "%1, so the element fails and it has no rating.")
                               .arg(cipher);
            return;
        }
        // The cipher's own rating: DES, triple DES and the 64-bit block ciphers stay what they are.
        ElementDoc family;
        cipherFamilyDoc(family, cipher);
        raiseRating(doc, family.rating,
                    family.rating == SecurityRating::Recommended
                        ? QStringLiteral("Secure with a 128-bit block cipher such as AES; select the CBC "
                                         "cipher of the key's size.")
                        : family.ratingNote);
    } else if (name == QLatin1String("GMAC")) {
        const QString cipher = optionString(options, QStringLiteral("cipher"));
        doc.summary
            = QStringLiteral("GMAC: GCM's authenticator alone (no encryption); needs a unique IV for every "
                             "message.");
        doc.standards << QStringLiteral("NIST SP 800-38D");
        // NIST SP 800-38D §3: GMAC is GCM with no plaintext.
        if (cipherInfo(cipher).evpMode != EVP_CIPH_GCM_MODE) {
            doc.details << QStringLiteral(
                               "GMAC needs a cipher in GCM mode, such as AES-128-GCM; OpenSSL refuses %1, so "
                               "the element fails and it has no rating.")
                               .arg(cipher);
            return;
        }
        // GCM's own rule (NIST SP 800-38D §8): the rating of GCM, with its cipher's family.
        ElementDoc family;
        cipherFamilyDoc(family, cipher);
        raiseRating(
            doc, family.rating,
            family.rating == SecurityRating::Recommended
                ? QStringLiteral("Secure as long as the IV never repeats under the same key, as for GCM.")
                : family.ratingNote);
    } else if (name.startsWith(QLatin1String("KMAC"))) {
        doc.summary
            = QStringLiteral("%1: Keccak-based MAC with optional customisation string and variable output "
                             "length.")
                  .arg(name);
        doc.standards << QStringLiteral("NIST SP 800-185");
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
        rateMacSize(doc, optionNumber(options, QStringLiteral("size")));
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
        const int size = optionNumber(options, QStringLiteral("size"));
        doc.summary
            = QStringLiteral("SipHash is a fast pseudorandom function for short inputs with a 16-byte key, "
                             "made to protect hash tables against hash flooding (Python, Rust and the "
                             "Linux kernel use it).");
        if (!macSizeChoices(name).contains(size)) {
            refused(doc, QStringLiteral("SipHash gives 8 or 16 bytes, not %1").arg(QString::number(size)));
            return;
        }
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Designed for hash tables and short inputs; use HMAC or KMAC for message "
                                   "authentication."));
    } else if (name.startsWith(QLatin1String("BLAKE2"))) {
        doc.summary
            = QStringLiteral("%1: BLAKE2 in keyed mode, a fast MAC without the HMAC construction.").arg(name);
        doc.standards << QStringLiteral("RFC 7693");
        const int size = optionNumber(options, QStringLiteral("size"));
        if (size > macSizeLimit(name)) {
            refused(doc,
                    QStringLiteral("%1 gives at most %2 bytes (RFC 7693), not %3")
                        .arg(name, QString::number(macSizeLimit(name)), QString::number(size)));
            return;
        }
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
        rateMacSize(doc, size);
    }
}

void kdfDoc(ElementDoc &doc, const QString &name, const QJsonObject &options)
{
    if (name == QLatin1String("PBKDF2"))
        pbkdf2Doc(doc, options);
    else if (name == QLatin1String("HKDF"))
        hkdfDoc(doc, options);
    else if (name == QLatin1String("scrypt"))
        scryptDoc(doc, options);
    else if (name == QLatin1String("Argon2"))
        argon2Doc(doc, options);
}

void rateMacKeyLength(ElementDoc &doc, qsizetype keyBytes)
{
    // NIST SP 800-131A Rev. 2 §10 (Table 9): HMAC and KMAC generation with keys under 112 bits
    // is disallowed. An empty key is the element's own error, which keeps no rating.
    if (doc.rating == SecurityRating::None || keyBytes <= 0 || keyBytes * 8 >= 112)
        return;
    raiseRating(doc, SecurityRating::Insecure,
                QStringLiteral("The connected key has %1 (%2 bits); a MAC key needs at least 112 bits "
                               "(14 bytes), and the digest's length for HMAC.")
                    .arg(keyBytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(keyBytes),
                         QString::number(keyBytes * 8)));
}
