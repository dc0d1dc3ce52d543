#include "CipherDoc.h"

#include "CipherPortDoc.h"
#include "DocSupport.h"
#include "elements/model/OptionBounds.h"

#include <QHash>

#include <openssl/evp.h>

namespace {

const QHash<QString, QString> &legacyCipherTexts()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("BF"),
         QStringLiteral(
             "Blowfish is a 64-bit block cipher with a variable key length (32 to 448 bits), designed by "
             "Bruce Schneier in 1993.")},
        {QStringLiteral("CAST5"),
         QStringLiteral("CAST-128 is a 64-bit block cipher used in older PGP versions (RFC 2144).")},
        {QStringLiteral("IDEA"),
         QStringLiteral("IDEA is a 64-bit block cipher from 1991 used in early PGP.")},
        {QStringLiteral("SEED"),
         QStringLiteral("SEED is a South Korean 128-bit block cipher from 1998 (RFC 4269).")},
        {QStringLiteral("RC2"),
         QStringLiteral("RC2 is a 1987 64-bit block cipher with weak key schedule, used in old S/MIME.")},
    };
    return table;
}

void legacyFamilyDoc(ElementDoc &doc, const QString &upper)
{
    const QString key = upper.section(QLatin1Char('-'), 0, 0);
    doc.details << legacyCipherTexts().value(
        key, QStringLiteral("Legacy cipher kept for compatibility with old data and protocols."));
    if (key == QLatin1String("SEED"))
        raiseRating(doc, SecurityRating::UseWithCare, QStringLiteral("Not broken but obsolete; use AES."));
    else
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Legacy cipher with a 64-bit block or weak design; only for old data."));
}

// The tag an Encrypt element makes, or the only one a Decrypt element takes: a length its mode
// refuses leaves the element failing, so the reason replaces the rating (returned, empty when the
// length is taken); otherwise the tag is one part of the configuration, held to the table.
QString rateTagLength(ElementDoc &doc, const QString &cipher, int tagLength)
{
    const CipherInfo info = cipherInfo(cipher);
    if (!info.aead || tagLength <= 0)
        return {};
    const QList<int> choices = aeadTagChoices(cipher);
    if (!choices.isEmpty() && !choices.contains(tagLength)) {
        QStringList lengths;
        for (const int choice : choices)
            lengths << QString::number(choice);
        return QStringLiteral(
                   "%1 takes a tag of %2 bytes, not %3, so the element fails and it has no rating.")
            .arg(cipher, lengths.join(QStringLiteral(", ")), QString::number(tagLength));
    }
    const QString length = QString::number(tagLength);
    const QString forgery = QStringLiteral("a forged message passes with probability 1 in 2^%1 per try")
                                .arg(QString::number(tagLength * 8));
    QString note;
    if (info.mode == QLatin1String("POLY1305")) {
        // RFC 8439 §2.8: the Poly1305 tag is 16 bytes; a cut one is this program's own.
        note = QStringLiteral("RFC 8439 defines a 16-byte tag; with %1 bytes %2.").arg(length, forgery);
        if (tagLength < longestAeadTag)
            doc.details << QStringLiteral(
                "RFC 8439 defines the Poly1305 tag as 16 bytes: a shorter one is cut by this program, "
                "and other libraries do not check it.");
    } else if (info.evpMode == EVP_CIPH_GCM_MODE) {
        // NIST SP 800-38D §5.2.1.2 and Appendix C: 64- and 32-bit tags only with bounds on the
        // message length and on the number of decryptions under one key.
        note = QStringLiteral("NIST allows a %1-byte GCM tag only with strict limits on message length and "
                              "decryptions per key (SP 800-38D Appendix C); use 12 to 16 bytes.")
                   .arg(length);
    } else {
        // RFC 3610 and RFC 7253 allow shorter CCM and OCB tags, but each try is a forgery with
        // probability 2^-t, as for GCM.
        note = QStringLiteral("With a %1-byte tag %2; use 12 to 16 bytes.").arg(length, forgery);
    }
    rateStrength(doc, {QStringLiteral("tag"), StrengthMeasure::Tag, tagLength * 8.0, note});
    return {};
}

} // namespace

void cipherFamilyDoc(ElementDoc &doc, const QString &cipher)
{
    const QString upper = cipher.toUpper();
    const auto startsWith = [&upper](const char *prefix) { return upper.startsWith(QLatin1String(prefix)); };
    if (startsWith("AES")) {
        // NIST announced Rijndael on 2 October 2000 and published FIPS 197 on 26 November 2001.
        doc.details << QStringLiteral(
            "AES (Rijndael) is a 128-bit block cipher with 128, 192 or 256-bit keys, "
            "chosen by NIST in 2000 and standardised in 2001 (FIPS 197). It is used almost "
            "everywhere and accelerated by CPU instructions (AES-NI, ARMv8).");
        doc.standards << QStringLiteral("FIPS 197");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("AES is secure; the mode decides how it may be used."));
    } else if (startsWith("CHACHA20")) {
        const bool plain = upper == QLatin1String("CHACHA20");
        doc.details
            << QStringLiteral("ChaCha20 is a stream cipher with a 256-bit key, designed by Daniel J. "
                              "Bernstein in 2008 and fast in software without special CPU instructions. "
                              "Together with Poly1305 it is the AEAD of TLS 1.3, WireGuard and SSH.")
            << (plain ? QStringLiteral("Plain ChaCha20 has a 16-byte IV (counter + nonce) and no integrity "
                                       "protection.")
                      : QStringLiteral("ChaCha20-Poly1305 uses a 12-byte nonce, which must never repeat "
                                       "under the same key."));
        doc.standards << QStringLiteral("RFC 8439");
        if (plain)
            raiseRating(doc, SecurityRating::UseWithCare,
                        QStringLiteral("No integrity protection; prefer ChaCha20-Poly1305."));
        else
            raiseRating(doc, SecurityRating::Recommended,
                        QStringLiteral("Modern AEAD with no known attacks."));
    } else if (startsWith("ARIA")) {
        doc.details << QStringLiteral(
            "ARIA is the South Korean national 128-bit block cipher, structurally similar "
            "to AES.");
        doc.standards << QStringLiteral("RFC 5794") << QStringLiteral("KS X 1213");
        raiseRating(doc, SecurityRating::Recommended, QStringLiteral("No practical attacks known."));
    } else if (startsWith("CAMELLIA")) {
        doc.details << QStringLiteral(
            "Camellia is a 128-bit block cipher by Mitsubishi and NTT, approved by ISO/IEC "
            "and the EU NESSIE project; comparable in security to AES.");
        doc.standards << QStringLiteral("RFC 3713") << QStringLiteral("ISO/IEC 18033-3");
        raiseRating(doc, SecurityRating::Recommended, QStringLiteral("No practical attacks known."));
    } else if (startsWith("SM4")) {
        doc.details << QStringLiteral(
            "SM4 is the Chinese national 128-bit block cipher with a 128-bit key (wireless "
            "LAN WAPI, Chinese TLS).");
        doc.standards << QStringLiteral("GB/T 32907-2016") << QStringLiteral("ISO/IEC 18033-3");
        raiseRating(doc, SecurityRating::Recommended, QStringLiteral("No practical attacks known."));
    } else if (startsWith("DES-EDE") || startsWith("DES3")) {
        // NIST SP 800-67 Rev. 2 §3.3: at most 2^20 64-bit blocks per key bundle; the
        // standard was withdrawn on 1 January 2024 (NIST SP 800-131A Rev. 2, §2).
        doc.details << QStringLiteral(
            "Triple DES applies DES three times (encrypt-decrypt-encrypt) with two or "
            "three keys. It has a 64-bit block, so after about 32 GB under one key "
            "blocks collide (Sweet32 attack); NIST therefore allowed at most 2^20 blocks "
            "(8 MiB) per key before it withdrew the standard on 1 January 2024.");
        doc.standards << QStringLiteral("NIST SP 800-67 Rev. 2 (withdrawn 2024)");
        // NIST SP 800-131A Rev. 2 §2: two-key TDEA encryption is disallowed (since 2016),
        // three-key TDEA encryption after 31 December 2023; decryption is allowed for legacy use.
        const bool twoKey = startsWith("DES-EDE-") || upper == QLatin1String("DES-EDE");
        raiseRating(doc, SecurityRating::Insecure,
                    (twoKey ? QStringLiteral("NIST disallows two-key Triple DES for encryption since 2016")
                            : QStringLiteral("NIST disallows Triple DES for encryption since 1 January 2024"))
                        + QStringLiteral(" and allows it only to decrypt old data: 64-bit block (Sweet32) "
                                         "and slow. Use AES."));
    } else if (startsWith("DESX")) {
        // Not plain DES: the whitening keys make brute force impractical, the block stays small.
        doc.details << QStringLiteral(
            "DESX (1984) XORs a 64-bit key into the data before DES and another one after "
            "it (key whitening), so its 184-bit key resists brute force. It keeps the "
            "64-bit block of DES, so after about 32 GB under one key blocks collide "
            "(Sweet32 attack).");
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("64-bit block (Sweet32) and an obsolete design; use AES."));
    } else if (startsWith("DES")) {
        doc.details << QStringLiteral(
            "DES (1977) has a 56-bit key, which was brute forced in 22 hours in 1999 and "
            "in under a day on cheap hardware today.");
        doc.standards << QStringLiteral("FIPS 46-3 (withdrawn)");
        raiseRating(doc, SecurityRating::Insecure, QStringLiteral("The 56-bit key can be brute forced."));
    } else if (startsWith("RC4")) {
        doc.details << QStringLiteral(
            "RC4 is a 1987 stream cipher once used in WEP, SSL and TLS. Its keystream is "
            "biased, which allowed practical attacks on WEP and TLS.");
        doc.standards << QStringLiteral("RFC 7465 (prohibits RC4 in TLS)");
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Biased keystream; prohibited in TLS since 2015."));
    } else {
        legacyFamilyDoc(doc, upper);
    }
}

void cipherDoc(ElementDoc &doc, const QString &name, const QJsonObject &options)
{
    const QString cipher = optionString(options, QStringLiteral("cipher"));
    const QString upper = cipher.toUpper();
    const QString family = name.section(QLatin1Char(' '), 0, -2);
    const QString shown = cipher.isEmpty() ? family : cipher;
    doc.summary = name.endsWith(QLatin1String("Encrypt"))
        ? QStringLiteral("Encrypts the plaintext with %1 under a secret key.").arg(shown)
        : QStringLiteral("Decrypts the ciphertext with %1; fails if the key, IV, tag or padding is "
                         "wrong.")
              .arg(shown);
    ElementDoc rated;
    cipherFamilyDoc(rated, cipher);
    cipherModeDoc(rated, cipher);
    const QString refusal = rateTagLength(rated, cipher, optionNumber(options, QStringLiteral("taglen")));
    doc.details << rated.details;
    doc.standards << rated.standards;
    if (refusal.isEmpty()) {
        doc.rating = rated.rating;
        doc.ratingNote = rated.ratingNote;
        doc.parts = rated.parts;
        doc.decidingPart = rated.decidingPart;
    } else {
        doc.details << refusal;
    }
    if (!optionBool(options, QStringLiteral("padding"), true)
        && (upper.contains(QLatin1String("-CBC")) || upper.contains(QLatin1String("-ECB"))))
        doc.details << QStringLiteral(
            "Padding is off: the data must be an exact multiple of the block size.");
}

void cipherModeDoc(ElementDoc &doc, const QString &cipher)
{
    const QString upper = cipher.toUpper();
    const auto has = [&upper](const char *mode) { return upper.contains(QLatin1String(mode)); };
    const QString nistModes = QStringLiteral("NIST SP 800-38A");
    const QString cbcNote
        = QStringLiteral("No integrity protection: combine with a MAC or use an AEAD mode such as GCM.");
    if (has("-GCM-SIV")) {
        doc.details << QStringLiteral(
            "GCM-SIV: nonce misuse-resistant AEAD. Reusing a nonce only reveals whether two "
            "messages are identical instead of breaking confidentiality and authenticity "
            "like plain GCM.");
        doc.standards << QStringLiteral("RFC 8452");
    } else if (has("-GCM")) {
        doc.details << QStringLiteral(
            "GCM (Galois/Counter Mode) is authenticated encryption: CTR mode encryption "
            "plus a GHASH authenticator producing the tag. Use a 12-byte IV and "
            "authenticate headers via AAD.")
                    << QStringLiteral(
                           "Never reuse an IV with the same key: it reveals the XOR of plaintexts and "
                           "lets an attacker forge tags.");
        doc.standards << QStringLiteral("NIST SP 800-38D");
    } else if (has("-CCM")) {
        doc.details << QStringLiteral(
            "CCM combines CTR mode encryption with a CBC-MAC authenticator; it is used in "
            "Wi-Fi WPA2, Bluetooth LE and Zigbee and needs the message length in "
            "advance.");
        doc.standards << QStringLiteral("NIST SP 800-38C") << QStringLiteral("RFC 3610");
    } else if (has("-OCB")) {
        // Rogaway's statement of February 2021: the OCB patents were abandoned and OCB placed
        // in the public domain.
        doc.details << QStringLiteral(
            "OCB is a fast single-pass authenticated encryption mode. Its patents were "
            "abandoned and the mode placed in the public domain, so it is patent-free "
            "since 2021.");
        doc.standards << QStringLiteral("RFC 7253");
    } else if (has("-SIV")) {
        doc.details << QStringLiteral(
            "SIV (synthetic IV) derives the IV from the message itself: deterministic, "
            "nonce misuse-resistant authenticated encryption, also used for key "
            "wrapping. The tag doubles as the IV.");
        doc.standards << QStringLiteral("RFC 5297");
    } else if (has("-CBC-CTS")) {
        doc.details << QStringLiteral(
            "CBC with ciphertext stealing: no padding, the ciphertext has exactly the "
            "plaintext length (used by Kerberos).");
        doc.standards << QStringLiteral("NIST SP 800-38A addendum");
        // Ciphertext stealing changes only the last blocks: CBC's lack of integrity stays.
        raiseRating(doc, SecurityRating::UseWithCare, cbcNote);
    } else if (has("-CBC")) {
        doc.details << QStringLiteral(
            "CBC XORs every plaintext block with the previous ciphertext block before "
            "encrypting it; the first block is XORed with the IV, which must be "
            "unpredictable (random) for every message.")
                    << QStringLiteral(
                           "Without a MAC (encrypt-then-MAC), CBC lets a receiver that reveals padding "
                           "errors become a padding oracle that decrypts the data byte by byte "
                           "(POODLE, Lucky 13).");
        doc.standards << nistModes;
        raiseRating(doc, SecurityRating::UseWithCare, cbcNote);
    } else if (has("-ECB")) {
        doc.details << QStringLiteral(
            "ECB encrypts every block independently with the same key, so identical "
            "plaintext blocks give identical ciphertext blocks (the famous \u201cECB "
            "penguin\u201d).");
        doc.standards << nistModes;
        raiseRating(
            doc, SecurityRating::Insecure,
            QStringLiteral("ECB leaks patterns in the data. Only for single-block operations or teaching."));
    } else if (has("-CTR")) {
        doc.details << QStringLiteral(
            "CTR turns the block cipher into a stream cipher: it encrypts IV, IV+1, IV+2 "
            "\u2026 and XORs the result with the plaintext. No padding, parallelisable.")
                    // NIST SP 800-38A §6.5 and Appendix B.2: every counter block must be
                    // unique across all messages under the key, not only the first one.
                    << QStringLiteral(
                           "No counter block may ever repeat under the same key, across all messages: "
                           "a message of n blocks uses IV to IV+n\u22121, so the ranges of two messages "
                           "must not overlap; add a MAC for integrity.");
        doc.standards << nistModes;
        raiseRating(
            doc, SecurityRating::UseWithCare,
            QStringLiteral("No integrity protection: combine with a MAC or use GCM / ChaCha20-Poly1305."));
    } else if (has("-XTS")) {
        doc.details << QStringLiteral(
            "XTS is designed for disk encryption: the IV is the sector number (tweak) and "
            "the key is two keys concatenated. It provides no authentication.");
        doc.standards << QStringLiteral("NIST SP 800-38E") << QStringLiteral("IEEE 1619");
        // NIST SP 800-38E approves XTS for the confidentiality of data on storage devices only;
        // like CTR, CBC, CFB and OFB it leaves tampering undetected.
        raiseRating(doc, SecurityRating::UseWithCare,
                    QStringLiteral("No integrity protection, and approved for data on storage devices only; "
                                   "use GCM or ChaCha20-Poly1305 for messages."));
    } else if (has("-CFB") || has("-OFB")) {
        // NIST SP 800-38A §5.3: CBC and CFB need an unpredictable IV; OFB a nonce, unique for
        // every message under the key (§6.4).
        doc.details << (has("OFB")
                            ? QStringLiteral(
                                  "OFB is a legacy stream-like mode: the block cipher's output is fed back "
                                  "into it to make a keystream that is XORed with the plaintext. Its IV "
                                  "must be unique for every message under the key (it need not be "
                                  "unpredictable), and it provides no authentication.")
                            : QStringLiteral(
                                  "CFB is a legacy stream-like mode: each ciphertext segment is fed back "
                                  "into the block cipher, whose output is XORed with the next plaintext "
                                  "segment. Its IV must be unpredictable (fresh random bytes for every "
                                  "message), and it provides no authentication."));
        doc.standards << nistModes;
        raiseRating(
            doc, SecurityRating::UseWithCare,
            QStringLiteral("Legacy mode without integrity protection; prefer GCM or ChaCha20-Poly1305."));
    } else if (has("-WRAP") && upper.startsWith(QLatin1String("DES3"))) {
        // RFC 3217 §3: the CMS Triple-DES key wrap, with a checksum and a random IV.
        doc.details << QStringLiteral(
            "The CMS Triple-DES key wrap: a checksum is appended to the key, which is then "
            "encrypted twice in CBC mode, the first time under a fresh random IV. The same key "
            "therefore wraps differently every time.");
        doc.standards << QStringLiteral("RFC 3217");
    } else if (has("-WRAP")) {
        doc.details << QStringLiteral(
            "AES Key Wrap encrypts and authenticates cryptographic keys (e.g. in KMS / HSM "
            "key export). Input must be a multiple of 8 bytes unless the -PAD variant is "
            "used.");
        if (upper.endsWith(QLatin1String("-INV"))) {
            // NIST SP 800-38F §5.1 lets either the forward or the inverse cipher function wrap;
            // RFC 3394 and RFC 5649 use the forward one. AES-128-WRAP-INV gives 88176EC1… for
            // the RFC 3394 §4.1 key and data (checked with OpenSSL 3.5).
            doc.details << QStringLiteral(
                "This -INV variant wraps with the inverse cipher (AES decryption) and unwraps with "
                "the forward cipher, which NIST SP 800-38F \u00a75.1 allows but RFC 3394 and RFC 5649 do "
                "not: it keeps their default initial value, yet gives other output than their test "
                "vectors (for the RFC 3394 \u00a74.1 key and data, 88176EC1\u2026 instead of "
                "1FA68B0A\u2026), so only another -INV implementation unwraps it.");
            doc.standards << QStringLiteral("NIST SP 800-38F");
        } else {
            doc.standards << QStringLiteral("RFC 3394") << QStringLiteral("RFC 5649")
                          << QStringLiteral("NIST SP 800-38F");
        }
    }
}
