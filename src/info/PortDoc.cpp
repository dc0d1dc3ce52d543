/*
 * Builds the explanation shown for an element's input and output ports and tells whether an option
 * has an effect under the current settings. An input goes through inputPortDoc, which picks a
 * helper by top category. The MAC and KDF helpers may decline a port, which then falls through to
 * the later rules and at last to keyInputDoc. An output goes through outputPortDoc, which takes
 * the text from outputPortText and appends a sentence on the byte format that outputKeyFormat
 * names. Rules are tried from top to bottom and the first match wins, so their order matters. The
 * state kept between calls is a few constant tables built on first use.
 */
#include "PortDoc.h"

#include "CipherPortDoc.h"
#include "DigestFacts.h"
#include "DocSupport.h"
#include "elements/model/OptionKeys.h"

#include <QHash>

#include <optional>
#include <utility>

namespace {

// Lengths in bytes of the bare keys. The two are equal in every row of the table below, but
// rawKeyDoc reads the one that fits the selected part.
struct RawKeySizes
{
    int privateSize;
    int publicSize;
};

// Maps a curve to the byte length n of one coordinate, from which rawKeyDoc derives the private
// scalar's size and all three public sizes. Bits are rounded up to whole bytes: P-521 needs 66,
// since 65 bytes hold only 520 bits. The names must match the option's spelling exactly, including
// case.
const QHash<QString, int> &ecRawKeySizes()
{
    // Built once, on the first call, and handed out by reference. The callers' constFind and cend
    // therefore belong to the same container; returning a copy would leave them comparing
    // iterators of two temporaries.
    static const QHash<QString, int> table = {
        {QStringLiteral("P-256"), 32},           {QStringLiteral("P-384"), 48},
        {QStringLiteral("P-521"), 66},           {QStringLiteral("secp256k1"), 32},
        {QStringLiteral("brainpoolP256r1"), 32}, {QStringLiteral("brainpoolP384r1"), 48},
        {QStringLiteral("brainpoolP512r1"), 64}, {QStringLiteral("SM2"), 32},
    };
    return table;
}

// Kept apart from the curve table because these public keys have one fixed encoding instead of
// several point forms. Ed448 takes 57 bytes where X448 takes 56, as its encoding needs one more
// byte for the sign bit of x.
const QHash<QString, RawKeySizes> &edRawKeySizes()
{
    static const QHash<QString, RawKeySizes> table = {
        {QStringLiteral("Ed25519"), {32, 32}},
        {QStringLiteral("X25519"), {32, 32}},
        {QStringLiteral("Ed448"), {57, 57}},
        {QStringLiteral("X448"), {56, 56}},
    };
    return table;
}

// The last resort of outputPortText, looked up by element name and not by port. A port name that
// matches an earlier rule never gets here, and outputs of one element that do get here share the
// same text.
const QHash<QString, QString> &outputTextByElement()
{
    // Names are compared exactly, spaces included: HexSource is one word while Hex Encode is two.
    // Renaming an element without its row here leaves its output without text.
    static const QHash<QString, QString> table = {
        {QStringLiteral("HexSource"), QStringLiteral("The bytes written in hexadecimal.")},
        {QStringLiteral("Base64 Encode"),
         QStringLiteral(
             "Base64 text: 4 printable characters per 3 bytes, safe for JSON, URLs (with care) and "
             "e-mail.")},
        {QStringLiteral("Base64 Decode"), QStringLiteral("The original bytes.")},
        {QStringLiteral("Hex Encode"),
         QStringLiteral("Hexadecimal text (lowercase), two characters per byte.")},
        {QStringLiteral("Hex Decode"), QStringLiteral("The original bytes.")},
        {QStringLiteral("Concatenate"),
         QStringLiteral(
             "A followed by B. The receiver must know where A ends to split it again (fixed lengths or a "
             "length prefix).")},
        {QStringLiteral("XOR"), QStringLiteral("A \u2295 B. XORing the result with B again gives back A.")},
        {QStringLiteral("Slice"), QStringLiteral("The selected part of the input.")},
        {QStringLiteral("Key to PEM"),
         QStringLiteral("The key as PEM text, the format of .pem / .key files and most tools (openssl, "
                        "ssh-keygen).")},
        {QStringLiteral("Key Details"),
         QStringLiteral("Human readable key information; connect it to Text Result.")},
        {QStringLiteral("Key to Raw"),
         QStringLiteral(
             "The bare key bytes, without algorithm identifier or structure: to use them again the key "
             "type (and curve) must be known. Raw to Key turns them back into a standard key.")},
        {QStringLiteral("Encode Key"), QStringLiteral("The key in the selected structure and encoding.")},
        {QStringLiteral("PKCS #12 Export"),
         QStringLiteral(
             "The .p12 bundle. Its bytes change on every run, because a fresh random salt and IV are used, "
             "while its contents stay the same.")},
        // The bundle's other output is the private key, which an earlier rule explains.
        {QStringLiteral("PKCS #12 Import"),
         QStringLiteral(
             "The certificate stored in the bundle (X.509 DER); empty when the bundle holds none.")},
    };
    return table;
}

// The keys must be the very strings outputKeyFormat returns, because outputPortDoc uses that
// result both to look up the sentence and as the size text.
const QHash<QString, QString> &formatSentences()
{
    // Each sentence opens with a space, since it is appended straight to the port's explanation
    // without a separator.
    static const QHash<QString, QString> table = {
        {QStringLiteral("raw bytes"),
         QStringLiteral(
             " Format: raw bytes \u2014 just the key material, no structure or metadata (algorithm, "
             "length) around it; use it directly as a symmetric key or KDF input.")},
        {QStringLiteral("PKCS#8 DER"),
         QStringLiteral(
             " Format: PKCS #8 PrivateKeyInfo in DER (RFC 5958): an ASN.1 structure holding the algorithm "
             "identifier and parameters (curve, key size) together with the private key \u2014 the "
             "standard OpenSSL, Java and most libraries read and write. Key to Raw extracts the bare key "
             "bytes.")},
        {QStringLiteral("SPKI DER"),
         QStringLiteral(
             " Format: SubjectPublicKeyInfo in DER (RFC 5280): an ASN.1 structure with the algorithm "
             "identifier and the public key, the same encoding certificates use for the public key. Key "
             "to Raw extracts the bare key bytes (e.g. the EC point).")},
        {QStringLiteral("PEM"),
         QStringLiteral(" Format: PEM (RFC 7468) \u2014 the DER structure in Base64 between "
                        "\u201c-----BEGIN \u2026-----\u201d lines.")},
    };
    return table;
}

// Describes the input of Raw to Key from the chosen type and part. Curves with several public
// encodings are tried first, then the fixed-length Ed and X keys; a type in neither table gets the
// general text without a size.
PortDoc rawKeyDoc(const QJsonObject &options)
{
    const QString type = optionString(options, QStringLiteral("type"));
    // Only the exact value Public selects the public wording; any other value, or none, is
    // described as a private key.
    const bool isPublic = optionString(options, QStringLiteral("part")) == QLatin1String("Public");
    if (const auto ec = ecRawKeySizes().constFind(type); ec != ecRawKeySizes().cend()) {
        const int n = *ec;
        // No single length is right, so the exact size stays 0 and the note lists the choices. For
        // P-256, n is 32, which gives 65 bytes (2n + 1), 33 (n + 1) or 64 (2n); for P-521 it gives
        // 133, 67 or 132.
        if (isPublic)
            return PortDoc(
                QStringLiteral("The public point: 04\u2016X\u2016Y (uncompressed), 02/03\u2016X (compressed) "
                               "or X\u2016Y. X alone is not enough to rebuild the point."),
                0,
                QStringLiteral("%1, %2 or %3 bytes")
                    .arg(QString::number(2 * n + 1), QString::number(n + 1), QString::number(2 * n)));
        // The scalar has one fixed length, so n goes in as the exact size and the constructor
        // writes the size text from it.
        return PortDoc(
            QStringLiteral("The raw private scalar d (big-endian), a number between 1 and the curve order "
                           "\u2212 1."),
            n);
    }
    if (const auto ed = edRawKeySizes().constFind(type); ed != edRawKeySizes().cend()) {
        // One encoding and one length, so unlike the curve points this can be stated as an exact
        // size.
        if (isPublic)
            return PortDoc(QStringLiteral("The raw public key bytes."), ed->publicSize);
        return PortDoc(
            QStringLiteral("The raw private key (as in RFC 8032 / RFC 7748); the public key is derived from "
                           "it."),
            ed->privateSize);
    }
    // The type is put into the sentence as it comes, without a check against a list, so a new
    // parameter set needs no change here. No size is passed, because neither table holds one for
    // it.
    return PortDoc(
        isPublic ? QStringLiteral("The raw public (encapsulation / verification) key of %1.").arg(type)
                 : QStringLiteral("The raw private key encoding of %1 (FIPS 203 / 204 format).").arg(type));
}

// Upper limits in bytes, shared by the key and customization rules of macInputDoc so that both
// follow the same variant.
struct Blake2Limits
{
    int key;
    int personal;
};

// A name that does not begin with BLAKE2S gets the larger BLAKE2b limits, so callers first make
// sure that the name begins with BLAKE2.
Blake2Limits blake2Limits(const QString &name)
{
    // RFC 7693 §2.1: BLAKE2b takes keys up to 64 bytes and 16 bytes of personalization,
    // BLAKE2s half of each.
    return name.startsWith(QLatin1String("BLAKE2S")) ? Blake2Limits {32, 8} : Blake2Limits {64, 16};
}

// An empty result means that the port is not one of a MAC's own, and inputPortDoc then goes on to
// its later rules. The port must arrive in lower case, while element names are compared as they
// are.
std::optional<PortDoc> macInputDoc(const QString &name, const QJsonObject &options, const QString &port)
{
    // The key is the one port whose text depends heavily on the MAC. Each branch returns, so the
    // general sentence at the end serves only names without a rule of their own.
    if (port == QLatin1String("key")) {
        if (name == QLatin1String("HMAC")) {
            // RFC 2104 §3: a key shorter than the digest length L is strongly discouraged.
            const QString digest = optionString(options, digestKey);
            // The length drives the sentence, the size note and the lower bound together. Zero
            // means that no number can be given for the digest, so it must be caught before it is
            // printed as a recommendation of 0 bytes.
            const int length = digestLength(digest);
            // No digest chosen (or one HMAC refuses): the element's default, SHA2-256.
            if (length == 0)
                return PortDoc(
                    QStringLiteral("Secret key shared by sender and verifier. Any length works; use at least "
                                   "as many random bytes as the digest size (32 for SHA2-256)."),
                    0, QStringLiteral("\u2265 32 random bytes recommended"));
            // The exact size is 0 because HMAC takes any length; the digest's length appears only
            // as advice. For SHA2-256 the note reads "≥ 32 random bytes recommended".
            PortDoc doc(
                QStringLiteral("Secret key shared by sender and verifier. Any length works, but a key "
                               "shorter than the digest weakens HMAC: use at least as many random "
                               "bytes as the digest size (%1 for %2).")
                    .arg(QString::number(length), digest),
                0, QStringLiteral("\u2265 %1 random bytes recommended").arg(QString::number(length)));
            // The constructor takes only an exact size, so a lower bound has to be set afterwards.
            doc.minBytes = length;
            return doc;
        }
        // For these two the key length comes from the block cipher chosen in the options, not from
        // the MAC itself.
        if (name == QLatin1String("CMAC") || name == QLatin1String("GMAC")) {
            const QString cipher = optionString(options, QStringLiteral("cipher"));
            const CipherInfo info = cipherInfo(cipher);
            // With a variable key length, info.keyLength is merely the usual size, so the sentence
            // must not call it exact. For other ciphers the same number is a requirement.
            PortDoc doc(
                info.variableKeyLength
                    ? QStringLiteral(
                          "Secret block cipher key shared by sender and verifier; %1 usually takes %2 "
                          "bytes; other lengths are accepted.")
                          .arg(cipher, QString::number(info.keyLength))
                    : QStringLiteral(
                          "Secret block cipher key shared by sender and verifier; %1 needs exactly "
                          "%2 bytes.")
                          .arg(cipher, QString::number(info.keyLength)));
            // Takes the same info the sentence was built from, so the size and the text cannot
            // describe different ciphers.
            setKeySize(doc, info);
            return doc;
        }
        // The key length is fixed by the algorithm and no option changes it, so it is passed as an
        // exact size.
        if (name == QLatin1String("POLY1305"))
            return PortDoc(
                QStringLiteral("A one-time 32-byte key (r \u2016 s): it must never authenticate two "
                               "messages."),
                32);
        if (name == QLatin1String("SIPHASH"))
            return PortDoc(
                QStringLiteral("Secret 16-byte key shared by sender and verifier; use Random Bytes "
                               "(16)."),
                16);
        // The prefix takes in both variants; blake2Limits then tells them apart by the letter that
        // follows.
        if (name.startsWith(QLatin1String("BLAKE2"))) {
            // RFC 7693 §2.1 and §2.5: a key of 1 to 64 bytes for BLAKE2b, 1 to 32 for BLAKE2s.
            const int longest = blake2Limits(name).key;
            // The marker %1 stands twice in the text and both places take the same number: a
            // BLAKE2S name gives "1 to 32 bytes" and "use 32 random bytes". The exact size is 0
            // because a whole range is valid.
            PortDoc doc(QStringLiteral("Secret key shared by sender and verifier: 1 to %1 bytes for %2; use "
                                       "%1 random bytes.")
                            .arg(QString::number(longest), name),
                        0, QStringLiteral("1\u2013%1 bytes").arg(QString::number(longest)));
            doc.minBytes = 1;
            doc.maxBytes = longest;
            return doc;
        }
        // Serves a MAC without a rule above, KMAC for example. No size is passed, as the 32 bytes
        // are advice and not a limit.
        return PortDoc(
            QStringLiteral("Secret key shared by sender and verifier; use random bytes (32 or more)."));
    }
    if (port == QLatin1String("data"))
        return PortDoc(
            QStringLiteral("The message to authenticate. The receiver recomputes the MAC over what it "
                           "received and compares."));
    // Decided by the port alone: a further MAC element with an iv port would get the GMAC text
    // too, unless a test on the name is added.
    if (port == QLatin1String("iv")) {
        // Twelve bytes is a recommendation, so it stands in the note while the exact size stays 0.
        PortDoc doc(
            QStringLiteral("The GMAC nonce: unique for every message under one key, otherwise an attacker "
                           "can obtain the authentication key."),
            0, QStringLiteral("12 bytes recommended"));
        // Left to itself OpenSSL would draw a random IV, so the element refuses to run without one.
        doc.required = true;
        return doc;
    }
    if (port == QLatin1String("customization")) {
        if (name.startsWith(QLatin1String("BLAKE2"))) {
            // RFC 7693 §2.8: the parameter block's personalization field, 16 or 8 bytes.
            const int longest = blake2Limits(name).personal;
            PortDoc doc(QStringLiteral("Optional personalization string (BLAKE2's \u201cpersonal\u201d "
                                       "parameter), up to %1 bytes for %2: different strings give unrelated "
                                       "MACs under the same key.")
                            .arg(QString::number(longest), name),
                        0, QStringLiteral("\u2264 %1 bytes").arg(QString::number(longest)));
            // Only an upper bound is set, because the string is optional and may be empty. It is
            // 16 bytes for BLAKE2b and 8 for BLAKE2s.
            doc.maxBytes = longest;
            return doc;
        }
        // No length limit is given here, unlike BLAKE2, whose string has to fit a fixed field of
        // the parameter block.
        return PortDoc(
            QStringLiteral("Optional customization string for domain separation (KMAC): different strings "
                           "give unrelated MACs under the same key."));
    }
    // Not an error: it hands the port back to inputPortDoc.
    return std::nullopt;
}

// Follows the same contract as macInputDoc: lower-case port in, empty result for a port it does
// not know. HKDF's mode decides which of its inputs are read, so the same port can be described as
// used or unused.
std::optional<PortDoc> kdfInputDoc(const QString &name, const QJsonObject &options, const QString &port)
{
    const bool hkdf = name == QLatin1String("HKDF");
    // The mode is read for HKDF alone. For the other KDFs it stays null, so the mode tests below
    // cannot match them even if their options hold an entry of that name.
    const QString mode = hkdf ? optionString(options, QStringLiteral("mode")) : QString();
    // An input that the mode ignores still gets a text and a flag. Returning nothing instead would
    // send it on to the general rules, which would not say why it has no effect.
    const auto unused = [](const QString &text) {
        PortDoc doc(text);
        doc.unused = true;
        return doc;
    };
    if (port == QLatin1String("password"))
        return PortDoc(
            QStringLiteral("The low-entropy secret a person types; the KDF makes every guess expensive."));
    // Three cases in a fixed order: HKDF without the extract step, HKDF in its other modes, and
    // the password KDFs. HKDF has to be dealt with first, because its salt is optional while a
    // password salt must be unique.
    if (port == QLatin1String("salt")) {
        // RFC 5869 §2.2: only extract reads the salt.
        if (mode == QLatin1String("EXPAND_ONLY"))
            return unused(QStringLiteral("Not used: EXPAND_ONLY skips the extract step, the only one that "
                                         "reads the salt."));
        if (hkdf)
            return PortDoc(
                QStringLiteral("Optional, non-secret salt for the extract step; a string of zeros is used "
                               "when it is absent."));
        // The salt has no exact length, so only the note speaks of size. Argon2 has its own note
        // because its specification sets a minimum of 8 bytes; PBKDF2 and scrypt get the 16-byte
        // recommendation.
        return PortDoc(
            QStringLiteral("A random salt, unique per password and stored beside the result; it defeats "
                           "precomputed tables. Use Random Bytes (16)."),
            0,
            name == QLatin1String("Argon2") ? QStringLiteral("\u2265 8 bytes, 16 recommended")
                                            : QStringLiteral("\u2265 16 bytes recommended"));
    }
    // Only expand-only mode puts a lower bound on this input. When extract runs, it accepts keying
    // material of any length and condenses it into one hash length.
    if (port == QLatin1String("input key")) {
        if (mode == QLatin1String("EXPAND_ONLY")) {
            // RFC 5869 §2.3: PRK is a pseudorandom key of at least HashLen octets.
            const QString digest = optionString(options, QStringLiteral("digest"));
            // Zero stands for a digest without a known length. The text then leaves out the
            // number, the size note is null and minBytes stays 0. With SHA2-256 the note reads "≥
            // 32 bytes" and minBytes is 32.
            const int length = digestLength(digest);
            PortDoc doc(
                length > 0 ? QStringLiteral(
                                 "A pseudorandom key (PRK), such as the output of an earlier extract step, "
                                 "of at least the hash length: %1 bytes for %2. Not raw keying material: "
                                 "expand does not concentrate entropy.")
                                 .arg(QString::number(length), digest)
                           : QStringLiteral(
                                 "A pseudorandom key (PRK), such as the output of an earlier extract step, "
                                 "of at least the hash length. Not raw keying material: expand does not "
                                 "concentrate entropy."),
                0, length > 0 ? QStringLiteral("\u2265 %1 bytes").arg(QString::number(length)) : QString());
            doc.minBytes = length;
            return doc;
        }
        return PortDoc(
            QStringLiteral("High-entropy input keying material, such as a shared secret or a random master "
                           "key \u2014 not a password."));
    }
    // The mirror image of the salt: extract reads the salt and expand reads the info, so each
    // single-step mode leaves exactly one of the two unused.
    if (port == QLatin1String("info")) {
        // RFC 5869 §2.3: only expand reads the info.
        if (mode == QLatin1String("EXTRACT_ONLY"))
            return unused(QStringLiteral("Not used: EXTRACT_ONLY stops after the extract step; only expand "
                                         "reads the info."));
        return PortDoc(
            QStringLiteral("Optional context label that binds the derived key to its purpose, e.g. "
                           "\u201cencryption key v1\u201d."));
    }
    // Matched by port name alone, without a test on the element, so another KDF that gains a port
    // of this name would get the same text.
    if (port == QLatin1String("secret"))
        return PortDoc(
            QStringLiteral("Optional pepper: a server-side secret that is not stored with the hashes."));
    if (port == QLatin1String("associated data"))
        return PortDoc(
            QStringLiteral("Optional extra context mixed into the result, e.g. a user ID or application "
                           "name."));
    return std::nullopt;
}

// Gives a text for whatever port it is passed, so nothing in the Logic category reaches the later
// rules.
PortDoc logicInputDoc(const QString &port)
{
    // Any length is accepted: 00 00 counts as false and 00 01 as true. The 01 or 00 that a
    // comparison puts out can therefore be connected here directly.
    if (port == QLatin1String("condition"))
        return PortDoc(
            QStringLiteral("True if it contains any non-zero byte, false if it is empty or all zero."));
    if (port == QLatin1String("then"))
        return PortDoc(QStringLiteral("Value passed on when the condition is true."));
    if (port == QLatin1String("else"))
        return PortDoc(QStringLiteral("Value passed on when the condition is false."));
    // Any port other than a is described as the right-hand side, so a new kind of Logic input
    // needs its own rule above this line.
    return PortDoc(port == QLatin1String("a") ? QStringLiteral("Left-hand value of the comparison.")
                                              : QStringLiteral("Right-hand value of the comparison."));
}

// XOR and Concatenate are told apart by element name, because both call an input a and its meaning
// differs. The remaining converters are recognized by the encoding that their port name mentions.
PortDoc encodingInputDoc(const QString &name, const QString &port)
{
    if (name == QLatin1String("XOR"))
        return PortDoc(
            port == QLatin1String("a")
                ? QStringLiteral("First byte string.")
                : QStringLiteral("Second byte string (key stream or one-time pad); the same length as A "
                                 "unless \u201cRepeat shorter input\u201d is on."));
    if (name == QLatin1String("Concatenate"))
        return PortDoc(port == QLatin1String("a") ? QStringLiteral("Bytes that come first.")
                                                  : QStringLiteral("Bytes appended after A."));
    // A substring test, so the port label may hold further words around the encoding. It relies on
    // the caller having lowered the case.
    if (port.contains(QLatin1String("base64")))
        return PortDoc(QStringLiteral("Base64 text (A\u2013Z, a\u2013z, 0\u20139, +, /, = padding)."));
    if (port.contains(QLatin1String("hex")))
        return PortDoc(QStringLiteral("Hexadecimal text, two characters per byte."));
    return PortDoc(QStringLiteral("The bytes to convert."));
}

// What a signature element does to the message before it signs.
QString messageText(const QString &name, const QJsonObject &options)
{
    // Empty when the element offers no digest option, which is what separates the hash-then-sign
    // schemes from those that hash the message themselves.
    const QString digest = optionString(options, QStringLiteral("digest"));
    // Must come before the general digest test: SM2 has a digest too, and would otherwise get a
    // text that leaves out Z_A.
    if (name.startsWith(QLatin1String("SM2")))
        // GB/T 32918.2 §6.1: the hash covers Z_A, derived from the signer's identity, then the message.
        return QStringLiteral("The message to sign, any length; it is hashed with the selected digest (%1) "
                              "after the value Z_A that identifies the signer.")
            .arg(digest);
    // From here on a selected digest settles the matter, so the scheme names below are compared
    // only for elements without one.
    if (!digest.isEmpty())
        return QStringLiteral("The message to sign, any length; it is hashed with the selected digest (%1) "
                              "first.")
            .arg(digest);
    if (name.startsWith(QLatin1String("EdDSA")))
        // RFC 8032 §5.1.6 and §5.2.6.
        return QStringLiteral("The message to sign, any length. EdDSA has no digest to choose: the scheme "
                              "hashes the message itself, with SHA-512 for Ed25519 and SHAKE256 for Ed448.");
    if (name.startsWith(QLatin1String("ML-DSA")))
        // FIPS 204 §6.2: the message representative is SHAKE256 over the public key hash and the message.
        return QStringLiteral("The message to sign, any length. ML-DSA has no digest to choose: the scheme "
                              "hashes the message itself with SHAKE256, together with a hash of the public "
                              "key.");
    if (name.startsWith(QLatin1String("SLH-DSA")))
        // FIPS 205 §10.2: the message digest comes from the parameter set's own hash.
        return QStringLiteral("The message to sign, any length. SLH-DSA has no digest to choose: the scheme "
                              "hashes the message itself with the hash of its parameter set (SHAKE or "
                              "SHA-2).");
    // Covers a scheme that has no digest option and no rule above, so it names no hash function.
    return QStringLiteral("The message to sign, any length; the scheme hashes it itself.");
}

// The generic ports of the public-key elements.
PortDoc keyInputDoc(const QString &name, const QJsonObject &options, const QString &port)
{
    // The element's name tells the role: a signer's key, a partner's key in an agreement, or
    // otherwise the key that decrypts or decapsulates. An element with a new role would fall into
    // the last group.
    if (port == QLatin1String("private key")) {
        if (name.endsWith(QLatin1String("Sign")))
            return PortDoc(QStringLiteral("The signer's own private key; never share it."));
        if (name.contains(QLatin1String("Agreement")) || name == QLatin1String("ECDH"))
            return PortDoc(
                QStringLiteral("Your own private key: combined with the peer's public key it gives the same "
                               "shared secret as the peer computes."));
        return PortDoc(QStringLiteral("The recipient's private key, which alone opens what was encrypted or "
                                      "encapsulated to it."));
    }
    // Verify is the one case where the key belongs to the signer; with any other name it is taken
    // as the recipient's.
    if (port == QLatin1String("public key"))
        return PortDoc(name.endsWith(QLatin1String("Verify"))
                           ? QStringLiteral("The signer's public key; it must come from a trusted source.")
                           : QStringLiteral("The recipient's public key; make sure it really belongs to the "
                                            "recipient."));
    if (port == QLatin1String("peer public key"))
        return PortDoc(QStringLiteral("The other party's public key; authenticate it (with a signature or a "
                                      "certificate) against a man in the middle."));
    // The verifying side needs no account of the hashing, only the same bytes, so messageText is
    // asked just for the elements that sign.
    if (port == QLatin1String("message"))
        return PortDoc(name.endsWith(QLatin1String("Verify"))
                           ? QStringLiteral("The exact message that was signed.")
                           : messageText(name, options));
    if (port == QLatin1String("signature"))
        return PortDoc(QStringLiteral("The signature produced by the Sign element for this message."));
    // Has to precede the general plaintext rule, whose size limit holds for RSA and not for SM2.
    // The extra 100 bytes come from two 32-byte coordinates and a 32-byte hash, 96 in all, plus
    // the ASN.1 framing.
    if (port == QLatin1String("plaintext") && name.startsWith(QLatin1String("SM2")))
        // GB/T 32918.4 §6.1: C = C1 ‖ C3 ‖ C2, with C2 as long as the message; OpenSSL
        // writes the three parts as ASN.1.
        return PortDoc(
            QStringLiteral("The message to encrypt, any length: SM2 masks it with a key derived from a fresh "
                           "ephemeral key pair, so the ciphertext is the message plus about 100 bytes (the "
                           "ephemeral point, an SM3 hash and their framing)."));
    // The 190 bytes follow from OAEP: the 256-byte modulus less two 32-byte hashes and 2 further
    // bytes, 256 − 64 − 2 = 190.
    if (port == QLatin1String("plaintext"))
        return PortDoc(
            QStringLiteral("Short data only: at most roughly the key size minus the padding (about 190 "
                           "bytes for RSA-2048 with OAEP-SHA256). In practice a random symmetric key."));
    if (port == QLatin1String("ciphertext"))
        return PortDoc(
            name.endsWith(QLatin1String("Decapsulate"))
                ? QStringLiteral("The encapsulation (ciphertext) produced by Encapsulate with the matching "
                                 "public key.")
                : QStringLiteral("The ciphertext produced by the matching Encrypt element."));
    // No rule knows the port, so the result is a default document and not a guess.
    return PortDoc();
}

} // namespace

// A given note always wins. Without one, a positive exact size is turned into text, so 32 alone
// gives that byte count in words, while 0 alone leaves the size text empty. Zero means that no
// exact size is known, not that the port is empty. The initializers read the parameters and not
// the members, so the order of the members does not matter.
PortDoc::PortDoc(const QString &explanation, int exactBytes, const QString &sizeNote)
    : text(explanation)
    , bytes(exactBytes)
    , sizeText(exactBytes > 0 && sizeNote.isEmpty() ? byteCount(exactBytes) : sizeNote)
{ }

// Whole categories are decided first, then single elements by name, and last the public-key
// elements by port. A new rule has to stand above any wider one that would also match.
PortDoc inputPortDoc(const QString &name, const QString &categoryPath, const QJsonObject &options,
                     const QString &portName)
{
    const QString top = topCategory(categoryPath);
    // Lowered once for all helpers, which compare against lower-case words; a literal with a
    // capital letter would never match.
    const QString port = portName.toLower();
    if (top == QLatin1String("Display"))
        return PortDoc(QStringLiteral("The value to show; connect any output."));
    if (top == QLatin1String("Hash"))
        return PortDoc(
            QStringLiteral("The message to hash, any length. Changing one bit changes about half of the "
                           "digest bits, so the digest acts as a fingerprint of the data."));
    // Receives the port name as it was given, not the lowered copy that the other helpers get.
    // Whether the element encrypts is read from the end of its name.
    if (top == QLatin1String("Symmetric Ciphers"))
        return cipherInputDoc(portName, name.endsWith(QLatin1String("Encrypt")), options);
    // The MAC and KDF rules decide only for the ports they know.
    if (top == QLatin1String("MAC")) {
        // When the helper declines, no later category or element rule fits a MAC, so the port ends
        // up in keyInputDoc. The optional lives only inside this if, so its content can be moved
        // out.
        if (std::optional<PortDoc> doc = macInputDoc(name, options, port))
            return std::move(*doc);
    }
    if (top == QLatin1String("KDF")) {
        if (std::optional<PortDoc> doc = kdfInputDoc(name, options, port))
            return std::move(*doc);
    }
    if (top == QLatin1String("Logic"))
        return logicInputDoc(port);
    if (top == QLatin1String("Encoding"))
        return encodingInputDoc(name, port);
    // The PKCS #12 elements and Raw to Key are tested by name ahead of the Key Tools rule; placed
    // after it, such an element in that category would get the general key text.
    if (name == QLatin1String("PKCS #12 Export"))
        return PortDoc(
            port == QLatin1String("certificate")
                ? QStringLiteral("Optional X.509 certificate (DER) for the key, packed into the bundle "
                                 "with it.")
                : QStringLiteral("The private key to pack."));
    if (name == QLatin1String("PKCS #12 Import"))
        return PortDoc(QStringLiteral("The bytes of a .p12 / .pfx file."));
    if (name == QLatin1String("Raw to Key"))
        return rawKeyDoc(options);
    // The general text for what remains in this category, which is why the elements with inputs of
    // their own return above.
    if (top == QLatin1String("Key Tools"))
        return PortDoc(
            QStringLiteral("A private or public key in DER (as produced by the KeyGen elements) or PEM "
                           "form."));
    // The public-key families have no category test, so this must stay last: it would also answer
    // for a port named plaintext or message elsewhere.
    return keyInputDoc(name, options, port);
}

// Gives the explanation without the byte format, which outputPortDoc adds. Most rules look at the
// port name, since many elements share one output; the element table is asked only when none of
// them fits.
PortDoc outputPortText(const QString &name, const QString &categoryPath, const QJsonObject &options,
                       const QString &portName)
{
    const QString top = topCategory(categoryPath);
    const QString port = portName.toLower();
    // Holds a reference to the local port, which is fine as long as the lambda does not outlive
    // this call.
    const auto is = [&port](const char *key) { return port == QLatin1String(key); };
    // The category is tested too, because the public-key elements also have a ciphertext output,
    // which a later rule explains differently.
    if (is("ciphertext") && top == QLatin1String("Symmetric Ciphers"))
        return PortDoc(
            QStringLiteral("The encrypted data. Store or send it together with the IV/nonce (and tag for "
                           "AEAD)."));
    // The text follows the selected cipher: the same port reads as a tag to send along for an AEAD
    // mode and as empty for CBC.
    if (is("tag"))
        return PortDoc(
            cipherInfo(optionString(options, QStringLiteral("cipher"))).aead
                ? QStringLiteral("Authentication tag: send it with the ciphertext; the receiver needs it to "
                                 "check that nothing was modified.")
                : QStringLiteral("Empty: only AEAD modes produce a tag."));
    if (is("plaintext"))
        return PortDoc(QStringLiteral("The recovered original data."));
    // A hash element's own name is the digest, so the name is tested here and not an option. This
    // must precede the plain digest rule, which calls the output fixed in size. With SHAKE128,
    // asking for 16 bytes gives the first 16 of what asking for 32 would give.
    if (is("digest") && isXofDigest(name)) {
        // FIPS 202 §6.2, NIST SP 800-185: an XOF's output has the length asked for, and a
        // shorter output is a prefix of a longer one.
        return PortDoc(
            QStringLiteral("The output of the length set in Output bytes (%1), not a fixed-size digest: a "
                           "shorter output is a prefix of a longer one.")
                .arg(byteCount(optionNumber(options, lengthKey))));
    }
    if (is("digest"))
        return PortDoc(QStringLiteral("The fixed-size fingerprint of the input."));
    if (is("mac"))
        return PortDoc(
            QStringLiteral("The authentication code. Send it with the data; the receiver recomputes and "
                           "compares it in constant time."));
    if (is("key"))
        return PortDoc(top == QLatin1String("KDF")
                           ? QStringLiteral("The derived key, ready to use as a cipher or MAC key.")
                           : QStringLiteral("The key."));
    if (is("private key"))
        return PortDoc(QStringLiteral("The private key. Keep it secret."));
    if (is("public key"))
        return PortDoc(QStringLiteral("The public key. Share it with others."));
    if (is("signature"))
        return PortDoc(QStringLiteral("The signature. Send it together with the message."));
    // Only the start of the label is compared, so the words after it may differ between elements.
    if (port.startsWith(QLatin1String("result (01")))
        return PortDoc(
            QStringLiteral("01 if the condition holds, 00 otherwise. Connect it to If Else to choose between "
                           "two values."));
    if (name == QLatin1String("If Else"))
        return PortDoc(QStringLiteral("Then if the condition is true, otherwise Else."));
    if (port.startsWith(QLatin1String("valid")))
        return PortDoc(
            QStringLiteral("01 if the signature is valid for this message and key, 00 otherwise."));
    if (is("shared secret"))
        return PortDoc(
            QStringLiteral("The shared secret. Do not use it directly as a key \u2014 derive keys from it "
                           "with HKDF."));
    // Symmetric ciphers have already returned, which leaves public-key encryption and
    // encapsulation. They are told apart by the element's name, since the port is called the same
    // in both.
    if (is("ciphertext")) {
        // Public-key encryption is not encapsulation: its output is the message itself, encrypted.
        if (name.endsWith(QLatin1String("Encrypt")))
            return PortDoc(
                QStringLiteral("The encrypted data; only the holder of the matching private key can decrypt "
                               "it."));
        return PortDoc(
            QStringLiteral("The encapsulated key: send it to the private key holder, who recovers the same "
                           "shared secret."));
    }
    if (is("random"))
        return PortDoc(QStringLiteral("Fresh cryptographically secure random bytes."));
    if (is("utf-8 bytes"))
        return PortDoc(QStringLiteral("The text encoded as UTF-8 bytes."));
    // An element without a row gives an empty text, not an error. outputPortDoc may still append a
    // format sentence to it.
    return PortDoc(outputTextByElement().value(name));
}

// Returns the name of the key's byte format, or an empty string when the output has none to
// explain. Every name returned needs a row in formatSentences.
QString outputKeyFormat(const QString &name, const QString &categoryPath, const QString &portName)
{
    const QString port = portName.toLower();
    // These elements can put out either half of a key, so the port decides. Anything not called
    // private key counts as public.
    if (name.endsWith(QLatin1String("Key Pair")) || name == QLatin1String("Raw to Key"))
        return port == QLatin1String("private key") ? QStringLiteral("PKCS#8 DER")
                                                    : QStringLiteral("SPKI DER");
    if (name == QLatin1String("Public Key"))
        return QStringLiteral("SPKI DER");
    if (name == QLatin1String("Key to PEM"))
        return QStringLiteral("PEM");
    // Tests of three kinds: a whole category, a port name and single elements. The shared secret
    // goes by port because agreement and encapsulation elements have different names but the same
    // output.
    if (topCategory(categoryPath) == QLatin1String("KDF") || port == QLatin1String("shared secret")
        || name == QLatin1String("Random Bytes") || name == QLatin1String("Key to Raw"))
        return QStringLiteral("raw bytes");
    return QString();
}

// Joins the two independent lookups. For HKDF's key, outputPortText gives "The derived key, ready
// to use as a cipher or MAC key." and the sentence that starts with "Format: raw bytes" follows
// it.
PortDoc outputPortDoc(const QString &name, const QString &categoryPath, const QJsonObject &options,
                      const QString &portName)
{
    PortDoc doc = outputPortText(name, categoryPath, options, portName);
    const QString format = outputKeyFormat(name, categoryPath, portName);
    // An output without a key format keeps its document as outputPortText made it.
    if (!format.isEmpty()) {
        doc.text += formatSentences().value(format);
        // Replaces the size text with the format name. Nothing is lost by this, because no rule in
        // outputPortText passes a size.
        doc.sizeText = format;
    }
    return doc;
}

// Answers true unless a rule knows that the option has no effect, so an option added later counts
// as applicable until it is given a rule here.
bool optionApplies(const QString &name, const QString &categoryPath, const QJsonObject &options,
                   const QString &key)
{
    const QString top = topCategory(categoryPath);
    if (top == QLatin1String("Symmetric Ciphers")) {
        const CipherInfo info = cipherInfo(optionString(options, QStringLiteral("cipher")));
        // CBC and ECB work on whole blocks and so need the last one filled up. A counter-based
        // mode such as CTR or GCM encrypts any length and has nothing to pad.
        if (key == QLatin1String("padding"))
            return info.mode == QLatin1String("CBC") || info.mode == QLatin1String("ECB");
        if (key == QLatin1String("taglen"))
            return info.aead;
        // Ends the matter for symmetric ciphers; a rule for one of their options placed further
        // down would never be reached.
        return true;
    }
    // Limited to encryption and decryption, where the digest belongs to the padding. When signing,
    // the digest hashes the message, so it must not be ruled out here.
    if (top == QLatin1String("RSA") && key == digestKey
        && (name.endsWith(QLatin1String(" Encrypt")) || name.endsWith(QLatin1String(" Decrypt")))) {
        const QString padding = optionString(options, QStringLiteral("padding"));
        // OAEP is built on a hash, while raw RSA and PKCS #1 v1.5 encryption use none. A padding
        // value other than None or one starting with PKCS counts as using the digest.
        return padding != QLatin1String("None") && !padding.startsWith(QLatin1String("PKCS"));
    }
    // RFC 5869 §2.2: extract alone gives the PRK, one hash length.
    if (name == QLatin1String("HKDF") && key == lengthKey)
        return optionString(options, QStringLiteral("mode")) != QLatin1String("EXTRACT_ONLY");
    return true;
}
