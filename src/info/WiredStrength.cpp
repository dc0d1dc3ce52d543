/*
 * Adjusts an element's rating to the values that arrive on its input wires. rateWiredInputs picks
 * one helper by the top category; the helper looks its ports up by lower-case label and either
 * rates a value as one more part of the configuration or, where the length makes the element fail,
 * takes the rating away through withholdRating. constantNonceWarning stands apart: it changes no
 * record and returns a sentence about an IV that is the same on every run.
 */
#include "WiredStrength.h"

#include "CipherPortDoc.h"
#include "DocSupport.h"
#include "PublicKeyDoc.h"
#include "elements/model/OptionBounds.h"

#include <openssl/evp.h>

namespace {

// Serves both as the lower-case label to look up and as the name of the rated part.
const QString key = QStringLiteral("key");

QString bitsOf(qsizetype bytes)
{
    return QString::number(bytes * 8);
}

// A key typed as text is a password: its strength is what a person chose, which no length
// shows, so it counts as none.
void rateTypedKey(ElementDoc &doc, const QString &port, const QString &advice)
{
    // The value 0 is under the Security row's limit of 112, so even a long passphrase reads
    // Insecure.
    rateStrength(doc,
                 {port, StrengthMeasure::Security, 0,
                  QStringLiteral("The %1 is typed text: a password, not a key. %2").arg(port, advice)});
}

// Counts each byte as 8 bits of strength: 14 bytes reach the 112 of the Security row, 13 bytes
// give 104 and read Insecure. The note is a template that must hold %1 for the byte count and %2
// for the bits.
void rateSymmetricKey(ElementDoc &doc, const QString &port, const WiredInput &input, const QString &note)
{
    rateStrength(doc,
                 {port, StrengthMeasure::Security, double(input.bytes * 8),
                  note.arg(byteCount(input.bytes), bitsOf(input.bytes))});
}

// NIST SP 800-38D §8.2: GCM's IVs are built of 96 bits; a shorter one leaves fewer values, and a
// repeated IV under one key gives away the XOR of the plaintexts and the key of the tags.
void rateGcmIv(ElementDoc &doc, const WiredInput &input)
{
    // By the Nonce row, 12 bytes (96 bits) are Recommended, 8 bytes (64 bits) are Use with care
    // and 7 bytes (56 bits) are Insecure.
    rateStrength(doc,
                 {QStringLiteral("IV"), StrengthMeasure::Nonce, double(input.bytes * 8),
                  QStringLiteral("The IV has %1 (%2 bits), so it can take few values, and one repeated "
                                 "under the same key reveals the XOR of two plaintexts and lets an "
                                 "attacker forge tags; NIST SP 800-38D builds IVs of 12 bytes (96 bits).")
                      .arg(byteCount(input.bytes), bitsOf(input.bytes))});
}

// Goes through the IV, the tag and the key in turn; an input without a wire is passed over, so
// each check stands on its own.
void cipherInputs(ElementDoc &doc, const QString &name, const QJsonObject &options, const WiredInputs &wired)
{
    const QString cipher = optionString(options, QStringLiteral("cipher"));
    const CipherInfo info = cipherInfo(cipher);
    // A cipher that takes no IV ignores what is wired there, so its length must not count.
    if (const auto iv = wired.constFind(QStringLiteral("iv")); iv != wired.cend() && info.ivLength > 0) {
        const qsizetype bytes = iv->bytes;
        // RFC 3610 §2, NIST SP 800-38C §A.1 (CCM: 7 to 13 bytes); RFC 7253 §4.2 (OCB: at most 15).
        if (info.evpMode == EVP_CIPH_CCM_MODE && (bytes < 7 || bytes > 13))
            withholdRating(doc, QStringLiteral("CCM takes a nonce of 7 to 13 bytes, not %1").arg(bytes));
        else if (info.evpMode == EVP_CIPH_OCB_MODE && (bytes < 1 || bytes > 15))
            withholdRating(doc, QStringLiteral("OCB takes a nonce of 1 to 15 bytes, not %1").arg(bytes));
        else if (info.evpMode == EVP_CIPH_GCM_MODE && bytes > 0)
            rateGcmIv(doc, *iv);
    }
    const int tagLength = optionNumber(options, QStringLiteral("taglen"));
    // Encryption makes the tag, so only the other direction has one to compare. With taglen 16 and
    // 12 bytes on the wire, the lengths differ and the rating is withheld; a taglen of 0 or less
    // skips the comparison.
    if (const auto tag = wired.constFind(QStringLiteral("tag")); tag != wired.cend() && info.aead
        && !name.endsWith(QLatin1String("Encrypt")) && tagLength > 0 && tag->bytes != tagLength)
        withholdRating(doc,
                       QStringLiteral("This decryption takes a tag of %1 only, not %2")
                           .arg(byteCount(tagLength), QString::number(tag->bytes)));
    if (const auto wiredKey = wired.constFind(key); wiredKey != wired.cend()) {
        // Typed text comes first because it counts as no strength for every cipher, whatever its
        // length. Otherwise only a variable-length key is rated here by its bytes, and an empty
        // one is left out.
        if (wiredKey->typedText)
            rateTypedKey(doc, key,
                         QStringLiteral("Use Random Bytes, or derive the key from the password with PBKDF2, "
                                        "scrypt or Argon2."));
        else if (info.variableKeyLength && wiredKey->bytes > 0)
            rateSymmetricKey(doc, key, *wiredKey,
                             QStringLiteral("The connected key has %1 (%2 bits); a key needs at least 112 "
                                            "bits (14 random bytes)."));
    }
}

void macInputs(ElementDoc &doc, const QString &name, const QJsonObject &options, const WiredInputs &wired)
{
    // An empty key adds no part, even when it comes from typed text.
    if (const auto wiredKey = wired.constFind(key); wiredKey != wired.cend() && wiredKey->bytes > 0) {
        // NIST SP 800-131A Rev. 2 §10, Table 9: HMAC and KMAC keys under 112 bits are disallowed for
        // making tags. An empty key is the element's own error.
        if (wiredKey->typedText)
            rateTypedKey(doc, key,
                         QStringLiteral("Use Random Bytes, or derive the key from the password with PBKDF2, "
                                        "scrypt or Argon2."));
        else
            rateSymmetricKey(
                doc, key, *wiredKey,
                QStringLiteral("The connected key has %1 (%2 bits); a MAC key needs at least 112 "
                               "bits (14 bytes), and the digest's length for HMAC."));
    }
    const auto iv = wired.constFind(QStringLiteral("iv"));
    // GMAC's IV is held to the same limits as GCM's, but only when the chosen cipher really is in
    // GCM mode; the other MACs' IVs are not rated.
    if (name == QLatin1String("GMAC") && iv != wired.cend() && iv->bytes > 0
        && cipherInfo(optionString(options, QStringLiteral("cipher"))).evpMode == EVP_CIPH_GCM_MODE)
        rateGcmIv(doc, *iv);
}

void kdfInputs(ElementDoc &doc, const QString &name, const WiredInputs &wired)
{
    const auto salt = wired.constFind(QStringLiteral("salt"));
    // HKDF is judged by its input key alone and returns before the salt is looked at: its output
    // can be no stronger than what goes in.
    if (name == QLatin1String("HKDF")) {
        const auto input = wired.constFind(QStringLiteral("input key"));
        if (input == wired.cend() || input->bytes == 0)
            return;
        if (input->typedText)
            rateTypedKey(doc, QStringLiteral("input key"),
                         QStringLiteral("HKDF adds no work factor against guessing: derive keys from "
                                        "passwords with PBKDF2, scrypt or Argon2."));
        else
            rateSymmetricKey(
                doc, QStringLiteral("input key"), *input,
                QStringLiteral("The input key has %1 (%2 bits), and HKDF cannot give the derived keys more "
                               "strength than it gets: use at least 112 bits (14 random bytes)."));
        return;
    }
    // Without a wired salt there is nothing to add, so the record stays as it came.
    if (salt == wired.cend())
        return;
    // Must come before the salt is rated: a salt this short makes Argon2 fail, and it would
    // otherwise get a rating for a run that gives no result.
    if (name == QLatin1String("Argon2") && salt->bytes < argon2ShortestSalt) {
        withholdRating(doc,
                       QStringLiteral("Argon2 takes a salt of at least %1 (RFC 9106), not %2")
                           .arg(byteCount(argon2ShortestSalt), QString::number(salt->bytes)));
        return;
    }
    // 16 bytes (128 bits) meet the Recommended line, 8 bytes (64 bits) read Use with care and 7
    // bytes (56 bits) Insecure. Unlike an empty key, an empty salt is rated, with the value 0.
    rateStrength(doc,
                 {QStringLiteral("salt"), StrengthMeasure::Salt, double(salt->bytes * 8),
                  QStringLiteral("The salt has %1 (%2 bits); NIST SP 800-132 asks for at least 128 random "
                                 "bits (16 bytes), so that no table of guesses can be computed in advance.")
                      .arg(byteCount(salt->bytes), bitsOf(salt->bytes))});
}

void publicKeyInputs(ElementDoc &doc, const QString &name, const WiredInputs &wired)
{
    // Verification gets the milder legacy reading: a 1024-bit RSA key, about 80 bits of security,
    // is Use with care here but Insecure for an element that signs.
    const bool verifying = lastWord(name) == QLatin1String("Verify");
    // Each of these ports that is wired is rated, so an element with both a private and a peer key
    // has both counted.
    for (const char *port : {"private key", "public key", "peer public key"}) {
        const auto input = wired.constFind(QLatin1String(port));
        if (input != wired.cend())
            rateKeyStrength(doc, input->key, verifying);
    }
}

} // namespace

// Resets the rating, its note and the index of the deciding part together, so that nothing of an
// earlier rating is left to show. The reason must be a clause without a full stop, because the end
// of the sentence is appended to it.
void withholdRating(ElementDoc &doc, const QString &reason)
{
    doc.rating = SecurityRating::None;
    doc.ratingNote.clear();
    doc.decidingPart = -1;
    doc.details << reason + QStringLiteral(", so the element fails and it has no rating.");
}

void rateWiredInputs(ElementDoc &doc, const QString &name, const QString &categoryPath,
                     const QJsonObject &options, const WiredInputs &wired)
{
    if (wired.isEmpty())
        return;
    // Any category but the three named ones falls through to the public-key helper, which changes
    // nothing unless one of its three ports is wired.
    const QString top = topCategory(categoryPath);
    if (top == QLatin1String("Symmetric Ciphers"))
        cipherInputs(doc, name, options, wired);
    else if (top == QLatin1String("MAC"))
        macInputs(doc, name, options, wired);
    else if (top == QLatin1String("KDF"))
        kdfInputs(doc, name, wired);
    else
        publicKeyInputs(doc, name, wired);
}

// Returns an empty string when there is nothing to warn of: the value varies, the port is not the
// IV, or the mode is not one of those listed below.
QString constantNonceWarning(const QString &name, const QString &categoryPath, const QJsonObject &options,
                             const QString &portName, const WiredInput &input)
{
    if (!input.constant || portName.toLower() != QLatin1String("iv"))
        return {};
    const QString top = topCategory(categoryPath);
    const CipherInfo info = cipherInfo(optionString(options, QStringLiteral("cipher")));
    // The modes whose nonce or counter block must never repeat under one key: NIST SP 800-38D §8
    // (GCM, GMAC), SP 800-38C §A.2 (CCM), RFC 7253 §4.2 (OCB), RFC 8439 §2.8, SP 800-38A App. B (CTR).
    const bool gcmFamily = info.evpMode == EVP_CIPH_GCM_MODE;
    // POLY1305 is recognised by its mode name, the others by their EVP mode. A mode such as CBC
    // matches none of them and gets no warning.
    const bool cipherMode = top == QLatin1String("Symmetric Ciphers")
        && (gcmFamily || info.evpMode == EVP_CIPH_CCM_MODE || info.evpMode == EVP_CIPH_OCB_MODE
            || info.evpMode == EVP_CIPH_CTR_MODE || info.mode == QLatin1String("POLY1305"));
    const bool gmac = top == QLatin1String("MAC") && name == QLatin1String("GMAC") && gcmFamily;
    if (!cipherMode && !gmac)
        return {};
    // A constant value comes from one of two sources, so one that is not typed text must be from a
    // Hex Source.
    const QString source = input.typedText ? QStringLiteral("Text Source") : QStringLiteral("Hex Source");
    QString harm;
    // GMAC must be tested first: its cipher is in GCM mode, so it would otherwise get the last
    // text, about plaintexts it does not encrypt. CTR has no tag, so its text leaves forgery out.
    if (gmac)
        harm = QStringLiteral("a repeated IV gives away GMAC's hash key, and with it forged tags");
    else if (info.evpMode == EVP_CIPH_CTR_MODE)
        harm = QStringLiteral("a repeated counter block gives away the XOR of the plaintexts");
    else
        harm = QStringLiteral("a repeated nonce gives away the XOR of the plaintexts and can let an attacker "
                              "forge tags");
    return QStringLiteral(
               "This value is fixed: it comes from a %1, so it is the same on every run, and under "
               "one key %2. Use a counter or fresh Random Bytes for every message.")
        .arg(source, harm);
}
