#include "CipherPortDoc.h"

#include "DocSupport.h"
#include "elements/model/OpenSslHelpers.h"

#include <openssl/err.h>

namespace {

QString modeOf(const QString &upper)
{
    // Longer words first: "GCM-SIV" must not be taken for "GCM", nor "WRAP-PAD" for "WRAP".
    static const char *const words[]
        = {"GCM-SIV", "CBC-CTS", "WRAP-PAD", "WRAP", "GCM",  "CCM",  "OCB", "SIV",
           "XTS",     "CBC",     "ECB",      "CTR",  "CFB8", "CFB1", "CFB", "OFB"};
    QString mode;
    for (const char *word : words) {
        if (upper.contains(QLatin1Char('-') + QLatin1String(word))) {
            mode = QLatin1String(word);
            break;
        }
    }
    if (upper == QLatin1String("CHACHA20-POLY1305"))
        mode = QStringLiteral("POLY1305");
    else if (upper == QLatin1String("CHACHA20") || upper.startsWith(QLatin1String("RC4")))
        mode = QStringLiteral("STREAM");
    return mode;
}

PortDoc plaintextDoc(const CipherInfo &info, bool padding, bool des3Wrap)
{
    const bool blockMode = info.mode == QLatin1String("CBC") || info.mode == QLatin1String("ECB");
    const QString block = QString::number(info.blockSize);
    QString text;
    if (blockMode && !padding)
        text = QStringLiteral(
                   "The data to protect. Padding is off, so its length must be a multiple of %1 bytes")
                   .arg(block);
    else if (blockMode)
        text = QStringLiteral(
                   "The data to protect. It can have any length; PKCS#7 padding fills it up to a multiple "
                   "of %1 bytes, so the ciphertext is slightly longer")
                   .arg(block);
    else if (info.mode == QLatin1String("WRAP") && des3Wrap)
        // RFC 3217 §3 wraps a Triple-DES key; OpenSSL takes whole 8-byte blocks.
        text = QStringLiteral("The key to wrap, normally a 24-byte Triple-DES key; its length must be a "
                              "multiple of 8 bytes");
    else if (info.mode == QLatin1String("WRAP"))
        text = QStringLiteral("The key to wrap; its length must be a multiple of 8 bytes (at least 16)");
    else
        text = QStringLiteral("The data to protect. It can have any length");
    return PortDoc(text + QLatin1Char('.'));
}

// The bits of a DES-family key that are key: every byte's last bit is a parity bit (FIPS 46-3;
// NIST SP 800-67 Rev. 2 §3.1), so 8 bytes hold 56 key bits, 16 hold 112 and 24 hold 168; DESX adds
// two 64-bit whitening keys to a DES key (184 bits). Empty for other ciphers.
QString desKeyBits(const QString &cipher, int keyLength)
{
    const QString upper = cipher.toUpper();
    if (!upper.startsWith(QLatin1String("DES")))
        return {};
    const int keyBits = upper.startsWith(QLatin1String("DESX")) ? 184 : keyLength * 7;
    const int parityBits = upper.startsWith(QLatin1String("DESX")) ? 8 : keyLength;
    return QStringLiteral("%1 bits: %2 key bits and %3 parity bits")
        .arg(QString::number(keyLength * 8), QString::number(keyBits), QString::number(parityBits));
}

PortDoc keyDoc(const CipherInfo &info, const QString &cipher, bool encrypt)
{
    const QString bytes = QString::number(info.keyLength);
    const QString desBits = desKeyBits(cipher, info.keyLength);
    const QString bits = desBits.isEmpty() ? QStringLiteral("%1 bits").arg(8 * info.keyLength) : desBits;
    QString text;
    if (!encrypt && !desBits.isEmpty())
        text = QStringLiteral("The same secret key that was used to encrypt. %1 needs exactly %2 bytes (%3).")
                   .arg(cipher, bytes, desBits);
    else if (!encrypt && info.variableKeyLength)
        text = QStringLiteral(
                   "The same secret key that was used to encrypt. %1 usually takes %2 bytes; other lengths "
                   "are accepted.")
                   .arg(cipher, bytes);
    else if (!encrypt)
        text = QStringLiteral("The same secret key that was used to encrypt. %1 needs exactly %2 bytes.")
                   .arg(cipher, bytes);
    else
        text = (info.variableKeyLength
                    ? QStringLiteral(
                          "The secret key: whoever knows it can decrypt. %1 usually takes %2 bytes (%3); "
                          "other "
                          "lengths are accepted. Create it with Random Bytes (%2) or derive it with a KDF "
                          "such "
                          "as HKDF or Argon2 \u2014 never use a password or text directly as the key.")
                    : QStringLiteral("The secret key: whoever knows it can decrypt. %1 needs exactly %2 "
                                     "bytes (%3). Create "
                                     "it with Random Bytes (%2) or derive it with a KDF such as HKDF or "
                                     "Argon2 \u2014 never "
                                     "use a password or text directly as the key."))
                   .arg(cipher, bytes, bits);
    // NIST SP 800-38E and IEEE 1619: the tweak key must differ from the data key; OpenSSL refuses
    // equal halves.
    if (info.mode == QLatin1String("XTS"))
        text += encrypt
            ? QStringLiteral(" XTS uses two keys concatenated, hence the double length; the two halves "
                             "must differ, or the element fails.")
            : QStringLiteral(" Its two halves must differ, or the element fails.");
    PortDoc doc(text);
    setKeySize(doc, info);
    return doc;
}

// OpenSSL 3 providers do not report EVP_CIPH_VARIABLE_LENGTH among the flags, so a context
// is asked whether it takes a shorter key; fixed-length ciphers refuse.
bool acceptsOtherKeyLengths(EVP_CIPHER *cipher, int keyLength)
{
    if (keyLength < 2)
        return false;
    const ErrorQueueMark probe;
    const CipherCtxPtr context(EVP_CIPHER_CTX_new());
    const bool accepted = context
        && EVP_CipherInit_ex2(context.get(), cipher, nullptr, nullptr, 1, nullptr) == 1
        && EVP_CIPHER_CTX_set_key_length(context.get(), keyLength - 1) == 1;
    return accepted;
}

} // namespace

CipherInfo cipherInfo(const QString &cipher)
{
    CipherInfo info;
    const ErrorQueueMark probe;
    const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
    if (!fetched)
        return info;
    info.keyLength = EVP_CIPHER_get_key_length(fetched.get());
    info.ivLength = EVP_CIPHER_get_iv_length(fetched.get());
    info.blockSize = EVP_CIPHER_get_block_size(fetched.get());
    const unsigned long flags = EVP_CIPHER_get_flags(fetched.get());
    info.aead = (flags & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
    info.variableKeyLength
        = (flags & EVP_CIPH_VARIABLE_LENGTH) != 0 || acceptsOtherKeyLengths(fetched.get(), info.keyLength);
    info.mode = modeOf(cipher.toUpper());
    info.evpMode = EVP_CIPHER_get_mode(fetched.get());
    return info;
}

void setKeySize(PortDoc &doc, const CipherInfo &info)
{
    if (info.variableKeyLength && info.keyLength > 0) {
        doc.bytes = 0;
        doc.sizeText = QStringLiteral("usually %1 bytes; other lengths are accepted")
                           .arg(QString::number(info.keyLength));
    } else {
        doc.bytes = info.keyLength;
        doc.sizeText = info.keyLength > 0 ? QStringLiteral("%1 bytes").arg(QString::number(info.keyLength))
                                          : QString();
    }
}

PortDoc cipherInputDoc(const QString &portName, bool encrypt, const QJsonObject &options)
{
    const QString cipher = optionString(options, QStringLiteral("cipher"));
    const CipherInfo info = cipherInfo(cipher);
    const QString port = portName.toLower();
    if (port == QLatin1String("plaintext"))
        return plaintextDoc(info, optionBool(options, QStringLiteral("padding"), true),
                            cipher.toUpper().startsWith(QLatin1String("DES3")));
    if (port == QLatin1String("ciphertext"))
        return PortDoc(
            QStringLiteral("The encrypted data produced by the matching Encrypt element, with the same "
                           "cipher and mode."));
    if (port == QLatin1String("key"))
        return keyDoc(info, cipher, encrypt);
    if (port == QLatin1String("iv")) {
        PortDoc doc = ivPortDoc(encrypt, info, cipher);
        doc.required = !doc.unused && info.ivLength >= 1 && !info.mode.startsWith(QLatin1String("WRAP"));
        return doc;
    }
    if (port == QLatin1String("aad")) {
        if (info.aead)
            return PortDoc(
                QStringLiteral("Additional authenticated data (optional): stays readable but tamper-proof, "
                               "e.g. packet headers, user IDs, version numbers or a file name. It is not "
                               "encrypted but covered by the tag, so decryption fails if it changes and "
                               "needs exactly the same AAD."));
        PortDoc doc(
            QStringLiteral("Not used: only AEAD modes (GCM, CCM, OCB, SIV, ChaCha20-Poly1305) authenticate "
                           "additional data."));
        doc.unused = true;
        return doc;
    }
    if (port == QLatin1String("tag")) {
        PortDoc doc;
        if (info.aead) {
            doc.text = QStringLiteral(
                "The authentication tag from encryption. Decryption recomputes it over ciphertext "
                "and AAD and refuses to return any plaintext if they differ \u2014 this is what "
                "detects tampering.");
            doc.required = true;
            // A tag cut short by whoever alters the message would make a forgery easy: only the length
            // set is taken (NIST SP 800-38D §5.2.1.2, RFC 8439 §2.8).
            if (const int expected = optionNumber(options, QStringLiteral("taglen")); expected > 0) {
                doc.text
                    += QStringLiteral(" This element takes a tag of exactly %1 (AEAD tag bytes, the length "
                                      "the sender chose) and refuses any other, so a tag cut short cannot "
                                      "pass.")
                           .arg(byteCount(expected));
                doc.bytes = expected;
                doc.sizeText = byteCount(expected);
            }
        } else {
            doc.text = QStringLiteral("Not used: only AEAD modes produce and check an authentication tag.");
            doc.unused = true;
        }
        return doc;
    }
    return PortDoc();
}

PortDoc ivPortDoc(bool encrypt, const CipherInfo &info, const QString &cipher)
{
    const QString role = encrypt
        ? QStringLiteral(" Decryption needs the same value, so it is sent along with the "
                         "ciphertext; it does not have to be secret.")
        : QStringLiteral(" Use the exact value that was used for encryption.");
    const QString &mode = info.mode;
    const auto is = [&mode](const char *word) { return mode == QLatin1String(word); };
    PortDoc doc;
    if (info.ivLength == 0 || is("ECB")) {
        doc.text = info.ivLength == 0
            ? QStringLiteral("Not used: %1 does not take an IV.").arg(cipher)
            : QStringLiteral("Not used: ECB has no IV, which is exactly why identical blocks give identical "
                             "ciphertext.");
        doc.unused = true;
    } else if (is("CBC") || is("CBC-CTS")) {
        doc = PortDoc(
            QStringLiteral("Initialization vector: XORed into the first block so that encrypting the same "
                           "message twice gives different ciphertexts. For CBC it must be unpredictable "
                           "\u2014 use fresh Random Bytes for every message.")
                + role,
            info.ivLength);
    } else if (is("CTR")) {
        // NIST SP 800-38A §6.5: the keystream is the forward block cipher applied to the
        // counters; Appendix B.2: the counter blocks must be unique across all messages.
        const QString blockCipher = cipher.left(cipher.toUpper().lastIndexOf(QLatin1String("-CTR")));
        doc = PortDoc(
            QStringLiteral("Initial counter block: the keystream is E_K(IV), E_K(IV+1), \u2026, E_K being "
                           "the block cipher %1 under the key. If a counter value is ever reused with the "
                           "same key, XORing two ciphertexts reveals the XOR of the plaintexts.")
                    .arg(blockCipher)
                + role,
            info.ivLength);
    } else if (is("GCM-SIV")) {
        // RFC 8452 §4: the nonce is exactly 96 bits; OpenSSL takes no other length.
        doc = PortDoc(
            QStringLiteral("Nonce of exactly 12 bytes. Use a fresh one for every message: with GCM-SIV a "
                           "repeated nonce only reveals whether two messages are equal, but that is still "
                           "a leak.")
                + role,
            info.ivLength);
    } else if (is("POLY1305")) {
        // RFC 8439 §2.8: the nonce is exactly 96 bits, and OpenSSL takes no other length.
        doc = PortDoc(
            QStringLiteral("Nonce of exactly 12 bytes (\u201cnumber used once\u201d): it must never repeat "
                           "with the same key. A repeated nonce reveals the XOR of the two plaintexts and "
                           "reuses the one-time Poly1305 key, which lets an attacker forge tags. Use a "
                           "counter or random bytes.")
                + role,
            info.ivLength);
    } else if (is("GCM")) {
        doc = PortDoc(
            QStringLiteral(
                "Nonce (\u201cnumber used once\u201d): it must never repeat with the same key. With "
                "GCM a repeated nonce reveals the XOR of the plaintexts and lets an attacker forge "
                "tags. 12 bytes is the standard size; use a counter or random bytes.")
                + role,
            0, QStringLiteral("12 bytes recommended"));
    } else if (is("CCM")) {
        doc = PortDoc(
            QStringLiteral("Nonce, 7\u201313 bytes, unique per message under the same key. A shorter nonce "
                           "allows longer messages.")
                + role,
            0, QStringLiteral("7\u201313 bytes (12 default)"));
    } else if (is("OCB")) {
        doc = PortDoc(
            QStringLiteral("Nonce, 1\u201315 bytes (12 typical), unique per message under the same key.")
                + role,
            0, QStringLiteral("12 bytes typical"));
    } else if (is("XTS")) {
        doc = PortDoc(
            QStringLiteral("Tweak: normally the disk sector number, so the same data in different sectors "
                           "encrypts differently."),
            info.ivLength);
    } else if (is("STREAM")) {
        doc = PortDoc(
            QStringLiteral(
                "16 bytes: a 4-byte block counter followed by a 12-byte nonce. The nonce must never "
                "repeat with the same key.")
                + role,
            info.ivLength);
    } else if (is("WRAP-PAD")) {
        // RFC 5649 §3: the alternative initial value is A65959A6 followed by the data length.
        doc = PortDoc(
            QStringLiteral("Optional: the first half of the initial value that unwrapping checks (the "
                           "integrity check value); the second half is the data length. Left unconnected, "
                           "it is the standard A65959A6 of RFC 5649."),
            info.ivLength);
    } else if (mode.startsWith(QLatin1String("WRAP"))) {
        // RFC 3394 §2.2.3.1: the default initial value.
        doc = PortDoc(
            QStringLiteral("Optional: the initial value that unwrapping checks (the integrity check "
                           "value). Left unconnected, it is the standard A6A6A6A6A6A6A6A6 of RFC 3394."),
            info.ivLength);
    } else if (mode.startsWith(QLatin1String("CFB"))) {
        // NIST SP 800-38A §5.3: the CFB IV must be unpredictable, as for CBC.
        doc = PortDoc(
            QStringLiteral("Initialization vector: makes encryptions of the same message differ. For CFB it "
                           "must be unpredictable \u2014 use fresh Random Bytes for every message.")
                + role,
            info.ivLength);
    } else if (is("OFB")) {
        // NIST SP 800-38A §5.3: the OFB IV need not be unpredictable, but must be a nonce.
        doc = PortDoc(
            QStringLiteral("Initialization vector: for OFB it must be unique for every message under the "
                           "same key (a counter will do; it need not be unpredictable). A repeated IV "
                           "repeats the keystream, so XORing two ciphertexts reveals the XOR of the "
                           "plaintexts.")
                + role,
            info.ivLength);
    } else {
        doc = PortDoc(
            QStringLiteral("Initialization vector: makes encryptions of the same message differ; use a fresh "
                           "unique value for every message.")
                + role,
            info.ivLength);
    }
    return doc;
}
