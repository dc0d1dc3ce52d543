/*
 * Writes the summary, detail paragraphs, standards and rating for hash and MAC elements into a
 * record the caller passes in. hashDoc and macDoc append a general paragraph, then pick one branch
 * by element name; larger hash families have a helper each. A branch first gives its judgement of
 * the algorithm through raiseRating, and only then are measured sizes weighed through
 * rateStrength, because a record that is still unrated ignores measurements. hashDoc ends by
 * weighing the digest's collision resistance. In macDoc, a configuration that OpenSSL refuses
 * leaves its branch before a rating is raised.
 */
#include "HashMacKdfDoc.h"

#include "CipherDoc.h"
#include "CipherPortDoc.h"
#include "DigestFacts.h"
#include "DocSupport.h"
#include "WiredStrength.h"
#include "elements/model/OptionBounds.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Shared by the hash and MAC branches that have nothing more specific to say at the Recommended
// level, so a change of wording here shows in all of them.
const QString noAttacks = QStringLiteral("No practical attacks known.");

// 112 bits of collision resistance, the least NIST accepts (NIST SP 800-57 Part 1 Rev. 5, Table 3;
// SP 800-131A Rev. 2 §1.2), as a 2048-bit RSA key gives.
QString leastAcceptedNote(const QString &digest)
{
    // The placeholder takes the full digest name, so callers that hold only the size text must put
    // the family prefix back first, as sha2Doc does.
    return QStringLiteral(
               "Secure: %1 gives about 112 bits of collision resistance, the least NIST accepts, as "
               "a 2048-bit RSA key does; prefer SHA2-256 or longer for data that must stay safe "
               "beyond 2030.")
        .arg(digest);
}

// The digest's collision resistance as a part of its configuration.
void rateCollisions(ElementDoc &doc, const QString &digest, const QString &note)
{
    // The figure comes from the digest's name alone; lengths chosen by the user are weighed
    // separately in rateXofLength.
    const int bits = collisionBits(digest);
    // Zero or less means there is no figure to weigh. No part is added then, and the rating and
    // note of the branch stand as they are.
    if (bits <= 0)
        return;
    // The sentence passed here is the reason shown if this part decides the rating. An empty note
    // selects the general wording, which is what MD5 gets; a caller with a better reason, as for
    // SHA1, hands in its own complete sentence.
    rateStrength(doc,
                 {QStringLiteral("collision resistance"), StrengthMeasure::Security, double(bits),
                  note.isEmpty()
                      ? QStringLiteral("%1 gives only about %2 bits of collision resistance, below "
                                       "the least NIST accepts; use SHA2-256 or longer.")
                            .arg(digest, QString::number(bits))
                      : note});
}

// Takes the text after the first hyphen of the name, such as "256", "512/224" or "256/192", and
// compares it as text. The form with a slash therefore never matches a plain size: "512/256" is
// not taken for "256".
void sha2Doc(ElementDoc &doc, const QString &bits)
{
    // Set before the branches below, which add paragraphs but leave the summary alone, so it has
    // to fit each size, including those with a slash.
    doc.summary = QStringLiteral("SHA-2 with a %1-bit output, the most widely deployed hash family (TLS, "
                                 "certificates, Bitcoin, code signing).")
                      .arg(bits);
    // Only a digest that is the whole chaining value can be extended; the others drop part
    // of it (FIPS 180-4 §6.3, §6.5, §6.7, §6.8).
    const QString construction = QStringLiteral(
        "Merkle\u2013Damg\u00e5rd construction over a Davies\u2013Meyer compression function");
    // Exact comparison matters here: "256/192" and "512/256" contain these numbers but drop part
    // of the state, so they must take the other wording. How hard extension is for each of those
    // is told by the paragraph added further down.
    if (bits == QLatin1String("256") || bits == QLatin1String("512"))
        doc.details << construction
                + QStringLiteral(". Because of this, H(secret \u2016 message) is vulnerable to length "
                                 "extension: use HMAC for keyed hashing.");
    else
        doc.details << construction + QStringLiteral("; use HMAC for keyed hashing.");
    // Added before the truncated variants are told apart, so it stands first in the list, ahead of
    // the second standard that SHA2-256/192 brings.
    doc.standards << QStringLiteral("FIPS 180-4");
    // Plain 256 and 512 match none of these cases and get no paragraph on truncation. The test for
    // "256/192" must come before the general test for a slash, which would also match it and
    // wrongly say that its initial values differ. The dropped bits are the state size less the
    // output: 256 - 224 = 32, 512 - 384 = 128 and 256 - 192 = 64.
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
    // This judges the algorithm only. The digest's length is weighed by the rateCollisions call at
    // the end of hashDoc, which can still lower the result for a short variant. Both 224-bit
    // outputs give 224 / 2 = 112 bits, hence their own note.
    if (bits == QLatin1String("224") || bits == QLatin1String("512/224"))
        raiseRating(doc, SecurityRating::Recommended, leastAcceptedNote(QStringLiteral("SHA2-") + bits));
    else
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
}

// Expects one of the three names hashDoc sends here: MD5, MD4 or MD5-SHA1. The last summary branch
// has no test of its own, so another name would be described as MD4.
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
    // MD4 is finished here, before the standards of MD5 are added; without the return it would
    // also list RFC 1321 and take the MD5 note, since the last note wins among equal levels.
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
        // Follows the RFC 1321 entry added just above, so the list reads in the order of the name:
        // the MD5 half, the SHA-1 half, then the protocol that joins them.
        doc.standards << QStringLiteral("FIPS 180-4") << QStringLiteral("RFC 2246 (TLS 1.0)");
        // A collision of both halves at once costs little more than SHA-1 collisions (Joux,
        // "Multicollisions in iterated hash functions", CRYPTO 2004), not the seconds of an MD5
        // one; the TLS versions that used it are retired (RFC 8996).
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Barely stronger than SHA-1 alone against collisions, and retired with "
                                   "TLS 1.0 / 1.1; only for old handshakes."));
        // Keeps the note on TLS handshakes: the MD5 call below has the same level and, coming
        // later, would replace it. The return leaves only this helper, and hashDoc still weighs
        // the collision resistance.
        return;
    }
    raiseRating(doc, SecurityRating::Insecure,
                QStringLiteral("Collisions take seconds on a laptop; forged certificates have been created "
                               "(Flame malware). Only for non-security checksums."));
}

void keccakDoc(ElementDoc &doc, const QString &name, const QString &bits)
{
    // Must come first, because these names share the KECCAK prefix. For KECCAK-KMAC-128 the size
    // text is "KMAC-128", so the general paragraph below would compare it with a "SHA3-KMAC-128"
    // that does not exist.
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
        // Back in hashDoc, the output length is still weighed if isXofDigest accepts the name, on
        // top of the level raised here.
        return;
    }
    doc.summary = QStringLiteral("Original Keccak before NIST standardisation, with different padding than "
                                 "SHA-3.");
    // Ethereum's hash is Keccak-256 alone (Ethereum yellow paper, Appendix E); FIPS 202 §B.2
    // differs from the submission only in the padding.
    const bool ethereum = bits == QLatin1String("256");
    // The arguments are filled in only for the general sentence, since the fixed text on Ethereum
    // has no placeholders. KECCAK-384, for example, is told apart from SHA3-384.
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
        raiseRating(doc, SecurityRating::Recommended, leastAcceptedNote(name));
    else
        raiseRating(doc, SecurityRating::Recommended,
                    ethereum ? QStringLiteral("Secure; use it when a protocol (e.g. Ethereum) requires it, "
                                              "otherwise use SHA-3.")
                             : QStringLiteral("Secure; use it when a protocol requires it, otherwise use "
                                              "SHA-3."));
}

} // namespace

namespace {

// An XOF's collision resistance is min(d/2, c/2) for d output bits and a capacity c of 256 bits
// (SHAKE128) or 512 (SHAKE256) (FIPS 202 Appendix A.1), held to the table like any digest.
void rateXofLength(ElementDoc &doc, const QString &name, int bytes)
{
    // Without a positive length there is nothing to measure, so the record keeps the level its
    // branch has raised.
    if (bytes <= 0)
        return;
    // Half the output in bits is bytes * 8 / 2, written as bytes * 4. SHAKE128 with 20 bytes gives
    // 80 bits; with 64 bytes it would give 256 but is capped at 128, while SHAKE256 keeps the 256.
    // The cap goes by the end of the name, so it also serves KECCAK-KMAC-128, and a name without
    // that ending gets the higher cap.
    const int bits = std::min(bytes * 4, name.endsWith(QLatin1String("128")) ? 128 : 256);
    // The sentence quotes bytes * 4 without the cap. The two figures agree for outputs of up to 32
    // bytes, since the lower cap of 128 bits is first exceeded at 33, so they are the same for the
    // short outputs the sentence speaks of.
    rateStrength(doc,
                 {QStringLiteral("output length"), StrengthMeasure::Security, double(bits),
                  QStringLiteral("A %1-byte output gives only %2 bits of collision resistance (half its "
                                 "length), under the 112 bits NIST requires; ask for at least 28 bytes, 32 "
                                 "or more for new designs.")
                      .arg(QString::number(bytes), QString::number(bytes * 4))});
}

// A MAC tag of t bits is forged with probability 2^-t per try; it is held to the same row as an
// AEAD tag (NIST SP 800-38D §5.2.1.2; SP 800-185 §8.4.2 and SP 800-107 Rev. 1 §5.3.3: never under
// 32 bits, under 64 only after a careful risk analysis).
void rateMacSize(ElementDoc &doc, int bytes)
{
    // A size of zero or less is not measured, as with the output length above.
    if (bytes <= 0)
        return;
    // Measured in bits on the tag scale, not on the security scale used for collisions: a tag is
    // not halved. A MAC of 8 bytes counts as 64 and one of 16 bytes as 128.
    rateStrength(doc,
                 {QStringLiteral("MAC length"), StrengthMeasure::Tag, bytes * 8.0,
                  QStringLiteral("A %1-byte MAC is guessed with probability 1 in 2^%2 per try; use at least "
                                 "12 bytes (96 bits), 16 for new designs.")
                      .arg(QString::number(bytes), QString::number(bytes * 8))});
}

} // namespace

// Expects a fresh record, because paragraphs and standards are appended to what is there. The name
// alone selects the text; of the options, only "length" is read, and only for extendable-output
// functions.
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
    // Takes everything after the first hyphen: "SHA2-512/256" gives "512/256", "KECCAK-KMAC-128"
    // gives "KMAC-128", and "SHA1" gives an empty text. It is of use only to the families that put
    // their size there.
    const QString bits = name.section(QLatin1Char('-'), 1);
    // Prefixes select whole families and exact comparisons select single digests. No name can
    // match two of the branches below, so their order is free; a new name that shares a prefix
    // with a family would need its test ahead of that family.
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
            raiseRating(doc, SecurityRating::Recommended, leastAcceptedNote(name));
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
        // The level has to be raised before the length is weighed: a record without a rating is
        // taken as refused and would stay unrated whatever the length. A length of 32 bytes gives
        // SHAKE128 its full 128 bits, while 16 bytes gives only 64.
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
        rateXofLength(doc, name, optionNumber(options, QStringLiteral("length")));
    } else if (startsWith("KECCAK")) {
        keccakDoc(doc, name, bits);
        // Fixed-size digests have no length to choose and skip this. keccakDoc has already raised
        // a level on each of its paths, which the weighing needs.
        if (isXofDigest(name))
            rateXofLength(doc, name, optionNumber(options, QStringLiteral("length")));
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
        // The level for the algorithm itself. The digest's length is weighed again at the end of
        // the function, with a sentence of its own for this name.
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("No practical attacks, but its collision resistance is below today's "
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
        // A name that no branch knows gets only a summary. No level is raised, so a fresh record
        // stays unrated, and the weighing of collisions below does not change that.
        doc.summary = QStringLiteral("%1 hash function.").arg(name);
    }
    // The digest's collision resistance, one part like a key's size, with the digest's own words
    // where they say it already.
    QString note;
    // A measured part that falls short can take over from the branch's note at the same level, and
    // the reason given there would be lost. For these three names the part's sentence therefore
    // repeats that reason after the figure. Other digests leave the note empty and get the general
    // wording of rateCollisions.
    if (name == QLatin1String("SHA1") || name == QLatin1String("RIPEMD-160") || name == QLatin1String("MDC2"))
        note = QStringLiteral("%1 gives only about %2 bits of collision resistance, below the least NIST "
                              "accepts: %3")
                   .arg(name, QString::number(collisionBits(name)),
                        name == QLatin1String("SHA1")
                            ? QStringLiteral(
                                  "practical collisions exist (SHAttered, 2017); acceptable only for "
                                  "legacy non-security uses.")
                            : name == QLatin1String("MDC2")
                            ? QStringLiteral("based on DES and obsolete.")
                            : QStringLiteral("no signatures or certificates; inside HMAC it stays sound."));
    // Stands after the whole chain because it needs the level a branch has raised. The returns
    // inside the family helpers do not skip it.
    rateCollisions(doc, name, note);
}

// Sizes are weighed only for KMAC and keyed BLAKE2; the other MACs are rated by their algorithm,
// digest or cipher. A name that matches no branch gets just the general paragraph, with neither
// summary nor rating.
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
        // Standards are added before the digest is checked, so they are listed even when the
        // digest is refused.
        doc.standards << QStringLiteral("RFC 2104") << QStringLiteral("FIPS 198-1");
        // RFC 2104 §2: HMAC is defined over an iterated hash with a fixed output length L.
        if (isXofDigest(digest))
            refuseXofDigest(doc, QStringLiteral("HMAC"), digest);
        // NIST SP 800-57 Part 1 Rev. 5, Table 3: HMAC with SHA-1 (and RIPEMD-160, of the same
        // design) gives at least 128 bits; only the broken hashes stay out of new designs.
        else if (isBrokenDigest(digest))
            raiseRating(doc, SecurityRating::UseWithCare, weakHmacNote(digest));
        else
            raiseRating(doc, SecurityRating::Recommended, QStringLiteral("Secure with any modern hash."));
    } else if (name == QLatin1String("CMAC")) {
        // The cipher option decides both whether the element can run and how it is rated, since
        // CMAC is no stronger than the block cipher under it.
        const QString cipher = optionString(options, QStringLiteral("cipher"));
        doc.summary
            = QStringLiteral("CMAC: a MAC built from a block cipher (%1) in CBC-MAC fashion with subkeys for "
                             "the last block.")
                  .arg(cipher);
        doc.standards << QStringLiteral("NIST SP 800-38B") << QStringLiteral("RFC 4493");
        // NIST SP 800-38B §6 chains the blocks as CBC does; OpenSSL takes CBC ciphers only.
        if (cipherInfo(cipher).evpMode != EVP_CIPH_CBC_MODE) {
            // The explanation goes into the details and not into a rating note, which stays empty
            // while there is no rating.
            doc.details << QStringLiteral(
                               "CMAC needs a block cipher in CBC mode, such as AES-128-CBC; OpenSSL refuses "
                               "%1, so the element fails and it has no rating.")
                               .arg(cipher);
            // Leaving here keeps a fresh record unrated. Going on would give the cipher family's
            // level to a configuration that cannot run, such as CMAC with AES-128-GCM.
            return;
        }
        // The cipher's own rating: DES, triple DES and the 64-bit block ciphers stay what they are.
        ElementDoc family;
        // The cipher's text is written to a scratch record, so that it does not mix with the text
        // on the MAC. Only the level and its note are taken over; the rest is dropped. A
        // Recommended cipher gets a sentence about CMAC instead of its own note, and with any
        // other level the cipher's note explains the result.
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
            // As with CMAC, the return comes before a level is raised, so a cipher in another
            // mode, such as AES-128-CBC, leaves the element unrated.
            return;
        }
        // GCM's own rule (NIST SP 800-38D §8): the rating of GCM, with its cipher's family.
        ElementDoc family;
        // Uses a scratch record as in the CMAC branch. The sentence for a Recommended cipher adds
        // the condition on the IV, because a repeated IV under one key breaks GCM's
        // authentication.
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
        // Follows raiseRating so that the size can be weighed at all. The option is in bytes: 32
        // counts as 256 bits, and 4 as 32 bits.
        rateMacSize(doc, optionNumber(options, QStringLiteral("size")));
    } else if (name == QLatin1String("POLY1305")) {
        doc.summary = QStringLiteral("Poly1305: very fast one-time authenticator using a 32-byte key (r, s) "
                                     "evaluated as a polynomial modulo 2\u00b9\u00b3\u2070 \u2212 5.");
        doc.details << QStringLiteral(
            "The key must never be used for two messages; ChaCha20-Poly1305 derives a "
            "fresh one per nonce.");
        doc.standards << QStringLiteral("RFC 8439");
        // The level does not depend on the options: the limit to one message per key holds for
        // every configuration.
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("Secure only as a one-time MAC; use a fresh key per message."));
    } else if (name == QLatin1String("SIPHASH")) {
        const int size = optionNumber(options, QStringLiteral("size"));
        doc.summary
            = QStringLiteral("SipHash is a fast pseudorandom function for short inputs with a 16-byte key, "
                             "made to protect hash tables against hash flooding (Python, Rust and the "
                             "Linux kernel use it).");
        // The size must be one of the listed choices, not merely below a limit: 12 bytes lies
        // between 8 and 16 and is still refused.
        if (!macSizeChoices(name).contains(size)) {
            withholdRating(doc,
                           QStringLiteral("SipHash gives 8 or 16 bytes, not %1").arg(QString::number(size)));
            // Stops before raiseRating, which would otherwise rate a size the algorithm cannot
            // produce.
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
        // Unlike SipHash, BLAKE2 accepts a range of sizes, so only the upper limit is checked. The
        // limit depends on the variant, hence the lookup by name, and the message quotes the same
        // figure that was tested.
        if (size > macSizeLimit(name)) {
            withholdRating(doc,
                           QStringLiteral("%1 gives at most %2 bytes (RFC 7693), not %3")
                               .arg(name, QString::number(macSizeLimit(name)), QString::number(size)));
            return;
        }
        raiseRating(doc, SecurityRating::Recommended, noAttacks);
        // Reached only with a size within the limit. A short tag can still lower the Recommended
        // level raised just before.
        rateMacSize(doc, size);
    }
}

// Withholds the rating instead of lowering it, since the element cannot run with such a digest.
// The caller names the construction in what, as macDoc does with "HMAC", and must not raise a
// level afterwards.
void refuseXofDigest(ElementDoc &doc, const QString &what, const QString &digest)
{
    withholdRating(doc,
                   QStringLiteral("%1 needs a hash with a fixed output length; %2 is an extendable-output "
                                  "function, so OpenSSL refuses it")
                       .arg(what, digest));
}

// Gives only the sentence; the caller chooses the level that goes with it, which is UseWithCare in
// macDoc. It should be asked for only after isBrokenDigest has accepted the digest, because the
// text calls the hash weak without checking.
QString weakHmacNote(const QString &digest)
{
    return QStringLiteral("HMAC with %1 is not broken, but avoid the weak hash in new designs.").arg(digest);
}
