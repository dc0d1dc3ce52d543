// The documentation of the key-derivation elements: PBKDF2, HKDF, scrypt and Argon2.
#include "HashMacKdfDoc.h"

#include "DigestFacts.h"
#include "DocSupport.h"
#include "WiredStrength.h"
#include "elements/model/OptionBounds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// A derivation above the app's work bound is refused before it starts.
bool refusedWork(ElementDoc &doc, const QString &what, qint64 work, qint64 limit)
{
    if (work <= limit)
        return false;
    withholdRating(doc,
                   QStringLiteral("%1 = %2 is above this program's limit of %3, which keeps one "
                                  "derivation to seconds")
                       .arg(what, QString::number(work), QString::number(limit)));
    return true;
}

// A derived key is as strong as its bits at most: NIST SP 800-132 §5.3 (kLen >= 112 bits) and
// NIST SP 800-131A Rev. 2 §1.2 (112 bits the least security strength allowed), as for a MAC key.
void rateDerivedLength(ElementDoc &doc, int bytes)
{
    if (bytes <= 0)
        return;
    rateStrength(doc,
                 {QStringLiteral("output length"), StrengthMeasure::Security, bytes * 8.0,
                  QStringLiteral("A %1-byte key holds only %2 bits; derive at least 14 bytes (112 bits), 16 "
                                 "or more for new designs.")
                      .arg(QString::number(bytes), QString::number(bytes * 8))});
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
        refuseXofDigest(doc, QStringLiteral("PBKDF2's HMAC"), digest);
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
    raiseRating(doc, SecurityRating::Recommended,
                QStringLiteral("Acceptable for passwords; Argon2id is preferred."));
    if (isBrokenDigest(digest)) {
        // NIST SP 800-132 §5.3 takes only approved hash functions for the PRF; inside HMAC
        // the collisions that break MD5 do not matter (RFC 6151 §2.3).
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("%1 is not an approved hash for PBKDF2 (NIST SP 800-132); HMAC-%1 is not "
                                   "broken, but use SHA2-256 or better, or Argon2id.")
                        .arg(digest));
    }
    rateStrength(doc,
                 {QStringLiteral("iterations"), StrengthMeasure::Iterations, double(iterations),
                  QStringLiteral("PBKDF2 with %1 falls below the 1 000 iterations NIST SP 800-132 sets as "
                                 "the least; OWASP asks for hundreds of thousands for passwords.")
                      .arg(countOf(iterations, QStringLiteral("iteration"), QStringLiteral("iterations")))});
    const Pbkdf2Minimum minimum = pbkdf2Minimum(digest);
    rateStrength(doc,
                 {QStringLiteral("work"), StrengthMeasure::Work, double(iterations) / minimum.iterations,
                  QStringLiteral("OWASP recommends at least %1 iterations with %2 for passwords; "
                                 "memory-hard Argon2id is preferred.")
                      .arg(groupedDigits(minimum.iterations), minimum.shown)});
    rateDerivedLength(doc, length);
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
        refuseXofDigest(doc, QStringLiteral("HKDF's HMAC"), digest);
        return;
    }
    // RFC 5869 §2.3: L <= 255 * HashLen.
    if (const int limit = hkdfLengthLimit(digest); limit > 0 && length > limit) {
        withholdRating(
            doc,
            QStringLiteral("HKDF-%1 gives at most 255 × %2 = %3 bytes, not %4")
                .arg(digest, QString::number(limit / 255), QString::number(limit), QString::number(length)));
        return;
    }
    // NIST SP 800-57 Part 1 Rev. 5, Table 3: HMAC with SHA-1 and longer hashes gives at least 128
    // bits; only the broken hashes stay out of new designs.
    if (isBrokenDigest(digest))
        raiseRating(doc, SecurityRating::UseWithCare, weakHmacNote(digest));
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
    // RFC 7914 §2: N < 2^(128·r/8).
    if (log2n > scryptLargestLog2N(r)) {
        withholdRating(
            doc,
            QStringLiteral("scrypt needs N < 2^(16\u00b7r) (RFC 7914): with r = %1, log2(N) may "
                           "be at most %2, not %3")
                .arg(QString::number(r), QString::number(scryptLargestLog2N(r)), QString::number(log2n)));
        return;
    }
    if (refusedWork(doc, QStringLiteral("The work N × r × p"),
                    qint64(std::ldexp(1.0, std::clamp(log2n, 0, 40)) * std::max(r, 0) * std::max(p, 0)),
                    scryptWorkLimit))
        return;
    raiseRating(doc, SecurityRating::Recommended,
                QStringLiteral("Good password hashing; Argon2id is the newer recommendation."));
    // OWASP Password Storage Cheat Sheet, scrypt: N = 2^17, r = 8, p = 1, or the same work
    // with less memory and more parallelism (2^16/2, 2^15/3, 2^14/5, 2^13/10, all r = 8).
    // Memory is N·r, so a larger r stands in for a larger N.
    struct Row
    {
        int log2n;
        int p;
    };
    static constexpr Row owasp[] = {{17, 1}, {16, 2}, {15, 3}, {14, 5}, {13, 10}};
    const double memory = std::ldexp(double(std::max(r, 0)), std::clamp(log2n, 0, 62));
    double share = 0;
    for (const Row &row : owasp)
        share = std::max(share, std::min(memory / std::ldexp(8.0, row.log2n), double(p) / row.p));
    rateStrength(doc,
                 {QStringLiteral("work"), StrengthMeasure::Work, share,
                  QStringLiteral("OWASP recommends at least N = 2^17 with r = 8 and p = 1 (or less memory "
                                 "with more parallelism, down to N = 2^13 with p = 10); Argon2id is the "
                                 "newer recommendation.")});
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
        withholdRating(doc,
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
    raiseRating(doc, SecurityRating::Recommended,
                QStringLiteral("The recommended password hashing function (OWASP, RFC 9106)."));
    if (variant != QLatin1String("ARGON2ID"))
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Prefer Argon2id unless you specifically need this variant."));
    // OWASP Password Storage Cheat Sheet, Argon2id: memory in KiB and passes, one lane; each row
    // costs about the same. Argon2i and Argon2d do the same work per pass (RFC 9106 §3), so their
    // work is held to the same rows.
    struct Row
    {
        int memory;
        int passes;
    };
    static constexpr Row owasp[] = {{47104, 1}, {19456, 2}, {12288, 3}, {9216, 4}, {7168, 5}};
    double share = 0;
    QStringList accepted;
    for (const Row &row : owasp) {
        share = std::max(share, std::min(double(memory) / row.memory, double(passes) / row.passes));
        accepted << QStringLiteral("%1 KiB with %2")
                        .arg(groupedDigits(row.memory),
                             countOf(row.passes, QStringLiteral("pass"), QStringLiteral("passes")));
    }
    rateStrength(
        doc,
        {QStringLiteral("work"), StrengthMeasure::Work, share,
         QStringLiteral("Too little work for passwords: OWASP accepts at least %1 or %2.")
             .arg(accepted.mid(0, accepted.size() - 1).join(QStringLiteral(", ")), accepted.constLast())});
    rateDerivedLength(doc, optionNumber(options, QStringLiteral("length")));
}

} // namespace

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
