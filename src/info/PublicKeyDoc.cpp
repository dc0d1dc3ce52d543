#include "PublicKeyDoc.h"

#include "DigestFacts.h"
#include "DocSupport.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"

#include <QHash>
#include <QSet>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <exception>

namespace {

bool isSignatureOp(const QString &op)
{
    return op == QLatin1String("Sign") || op == QLatin1String("Verify");
}

bool isEncryptionOp(const QString &op)
{
    return op == QLatin1String("Encrypt") || op == QLatin1String("Decrypt");
}

bool isEncapsulationOp(const QString &op)
{
    return op == QLatin1String("Encapsulate") || op == QLatin1String("Decapsulate");
}

bool isOaep(const QString &top, const QString &op, const QJsonObject &options)
{
    const QString padding = optionString(options, QStringLiteral("padding"));
    return top == QLatin1String("RSA") && isEncryptionOp(op) && padding != QLatin1String("None")
        && !padding.startsWith(QLatin1String("PKCS"));
}

// Why OpenSSL refuses the element's digest, or "" when it takes it. The element then fails,
// and the documentation gives no rating.
QString refusedDigest(const QString &top, const QString &sub, const QString &op, const QJsonObject &options)
{
    const QString digest = optionString(options, QStringLiteral("digest"));
    if (digest.isEmpty())
        return {};
    if (isSignatureOp(op)) {
        // OpenSSL signs RSA only with digests it has a DigestInfo prefix for (RFC 8017 §9.2,
        // note 1, and its own MD4, MD5-SHA1, RIPEMD-160, SHA-3 and SM3 entries).
        static const QSet<QString> rsaDigests
            = {QStringLiteral("MD4"),          QStringLiteral("MD5"),      QStringLiteral("MD5-SHA1"),
               QStringLiteral("SHA1"),         QStringLiteral("SHA2-224"), QStringLiteral("SHA2-256"),
               QStringLiteral("SHA2-384"),     QStringLiteral("SHA2-512"), QStringLiteral("SHA2-512/224"),
               QStringLiteral("SHA2-512/256"), QStringLiteral("SHA3-224"), QStringLiteral("SHA3-256"),
               QStringLiteral("SHA3-384"),     QStringLiteral("SHA3-512"), QStringLiteral("RIPEMD-160"),
               QStringLiteral("SM3"),          QStringLiteral("MDC2")};
        if (top == QLatin1String("RSA") && !rsaDigests.contains(digest))
            return QStringLiteral("OpenSSL's RSA signatures do not take the digest %1 (it has no PKCS #1 "
                                  "DigestInfo), so the element fails and it has no rating.")
                .arg(digest);
        // GB/T 32918.2 specifies SM2 signatures with SM3, and OpenSSL takes no other.
        if (sub == QLatin1String("SM2") && digest != QLatin1String("SM3"))
            return QStringLiteral("SM2 signatures are defined with SM3 and OpenSSL takes no other digest, so "
                                  "the element fails with %1 and it has no rating.")
                .arg(digest);
        if (isXofDigest(digest))
            return QStringLiteral("A signature needs a hash with a fixed output length; %1 is an "
                                  "extendable-output function, so OpenSSL refuses it, the element fails and "
                                  "it has no rating.")
                .arg(digest);
    }
    // RFC 8017 §7.1: OAEP's hash has a fixed output length hLen. OpenSSL takes an XOF with a
    // default output length (KECCAK-KMAC) and refuses one without (SHAKE); so does the element.
    if (isOaep(top, op, options) && digestHasNoLength(digest))
        return QStringLiteral("OAEP needs a hash with a fixed output length; %1 is an extendable-output "
                              "function, so OpenSSL refuses it, the element fails and it has no rating.")
            .arg(digest);
    return {};
}

// A key pair knows its curve: each gets its own note. RFC 7748 §5 and RFC 8032 §5: about
// 128-bit security for the 25519 curves, 224-bit for the 448 ones; RFC 8446 §4.2.3 and §4.2.7
// define all four for TLS 1.3, RFC 8709 and RFC 8731 for SSH; Signal's X3DH uses X25519.
void curveNote(ElementDoc &doc, const QString &type)
{
    static const QHash<QString, QString> notes = {
        {QStringLiteral("X25519"),
         QStringLiteral("X25519 (about 128-bit security) is supported by nearly every TLS 1.3 and SSH "
                        "implementation and used by Signal; not quantum-safe.")},
        {QStringLiteral("X448"),
         QStringLiteral("X448 (about 224-bit security) is defined for TLS 1.3 (RFC 8446) and SSH (RFC 8731), "
                        "but seldom used; not quantum-safe.")},
        {QStringLiteral("Ed25519"),
         QStringLiteral(
             "Modern signature scheme (about 128-bit security), widely used in SSH and defined for "
             "TLS 1.3 (RFC 8446); not quantum-safe.")},
        {QStringLiteral("Ed448"),
         QStringLiteral(
             "Modern signature scheme (about 224-bit security), defined for TLS 1.3 (RFC 8446) and "
             "SSH (RFC 8709), but seldom used; not quantum-safe.")},
    };
    if (const auto note = notes.constFind(type);
        note != notes.cend() && doc.rating == SecurityRating::Recommended)
        raiseRating(doc, SecurityRating::Recommended, *note);
}

// The security strength of a key, by one function for every modulus and prime, so that equal
// sizes read alike: OpenSSL itself rates a 1536-bit RSA key 96 bits and a 1536-bit DH key 80.
int keySecurityBits(EVP_PKEY *key, const QString &type, int bits)
{
    if (type == QLatin1String("RSA") || type == QLatin1String("RSA-PSS"))
        return factoringStrength(bits);
    if (type == QLatin1String("DH") || type == QLatin1String("DHX") || type == QLatin1String("DSA")) {
        // A subgroup of N bits gives at most N / 2 (NIST SP 800-57 Part 1 Rev. 5, Table 2).
        int strength = factoringStrength(bits);
        BIGNUM *raw = nullptr;
        if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_FFC_Q, &raw) == 1) {
            const BignumPtr q(raw);
            strength = std::min(strength, BN_num_bits(q.get()) / 2);
        }
        return strength;
    }
    if (type == QLatin1String("EC") || type == QLatin1String("SM2"))
        return curveStrength(bits);
    return std::max(EVP_PKEY_get_security_bits(key), 0);
}

// The digest of a signature rates it as well: the signature is only as strong as the hash's
// collision resistance, one part of the configuration beside the key.
void rateSignatureDigest(ElementDoc &doc, const QString &op, const QJsonObject &options)
{
    const QString digest = optionString(options, QStringLiteral("digest"));
    if (!isSignatureOp(op) || digest.isEmpty())
        return;
    const bool verifying = op == QLatin1String("Verify");
    if (digest == QLatin1String("MD5-SHA1")) {
        // Colliding both halves at once costs little more than SHA-1 collisions (Joux, CRYPTO
        // 2004), and those are practical (SHAttered, 2017): no MD5-speed collisions, but unsafe.
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("MD5-SHA1 is barely stronger than SHA-1 against collisions, and SHA-1 "
                                   "collisions are practical (SHAttered, 2017); use SHA2-256 or better."));
    } else if (isBrokenDigest(digest)) {
        // RFC 6151 §2 (MD5), RFC 6150 §1 (MD4): collisions let a signature be moved to another message.
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("%1 collisions are practical, so a signature over it can be forged (the "
                                   "Flame malware forged one with MD5); use SHA2-256 or better.")
                        .arg(digest));
    } else if (const int bits = collisionBits(digest); bits > 0) {
        // NIST SP 800-131A Rev. 2, §9, Table 8: SHA-1 is disallowed for generating digital
        // signatures and allowed for verifying them for legacy use only; Table 2 says the same of
        // every signature under 112 bits.
        QString note;
        if (digest == QLatin1String("SHA1"))
            note = verifying ? QStringLiteral("NIST allows SHA-1 only to verify old signatures (legacy use); "
                                              "new signatures need SHA2-256 or better.")
                             : QStringLiteral("SHA-1 collisions are practical (SHAttered, 2017) and NIST "
                                              "disallows SHA-1 for new signatures; use SHA2-256 or better.");
        else if (verifying)
            note = QStringLiteral(
                       "%1 gives only about %2 bits of collision resistance: NIST allows a signature "
                       "under 112 bits only to be verified (legacy use); new signatures need "
                       "SHA2-256 or better.")
                       .arg(digest, QString::number(bits));
        else
            note
                = QStringLiteral("%1 gives only about %2 bits of collision resistance, so its signatures are "
                                 "no stronger than that, under the 112 bits NIST requires; use SHA2-256 or "
                                 "longer.")
                      .arg(digest, QString::number(bits));
        rateStrength(doc,
                     {QStringLiteral("digest"),
                      verifying ? StrengthMeasure::Verification : StrengthMeasure::Security, double(bits),
                      note});
    }
}

// The technology's paragraph and standards, and its rating unless the element fails anyway.
void technologyDoc(ElementDoc &doc, const QString &top, const QString &sub, const QString &op, bool rate)
{
    const auto rateAs = [&doc, rate](SecurityRating level, const QString &note) {
        if (rate)
            raiseRating(doc, level, note);
    };
    const auto subStarts = [&sub](const char *prefix) { return sub.startsWith(QLatin1String(prefix)); };
    if (top == QLatin1String("RSA")) {
        // RFC 8017 §3.2 and FIPS 186-5 Appendix A.1.1: d is the inverse of e modulo λ(n), as OpenSSL
        // makes keys of 2048 bits and more (checked); an inverse modulo φ(n) satisfies it as well.
        doc.details << QStringLiteral(
            "RSA (1977) is based on the difficulty of factoring n = p\u00b7q. The public key "
            "is (n, e), the private key d satisfies e\u00b7d \u2261 1 mod \u03bb(n), with \u03bb(n) "
            "= lcm(p\u22121, q\u22121).");
        doc.standards << QStringLiteral("RFC 8017 (PKCS #1)");
        // FIPS 186-5 covers RSA keys and signatures; encryption is key transport, NIST SP 800-56B.
        if (isEncryptionOp(op))
            doc.standards << QStringLiteral("NIST SP 800-56B Rev. 2");
        else if (!isEncapsulationOp(op))
            doc.standards << QStringLiteral("FIPS 186-5");
        rateAs(SecurityRating::Recommended,
               QStringLiteral("Secure with \u2265 2048-bit keys and proper padding; not quantum-safe."));
    } else if (subStarts("ECDSA")) {
        doc.details << QStringLiteral(
            "Elliptic curve cryptography over prime fields (NIST P-curves, secp256k1, "
            "Brainpool): the same security as RSA with much smaller keys (P-256 \u2248 "
            "RSA-3072).");
        doc.standards << QStringLiteral("FIPS 186-5") << QStringLiteral("SEC 1");
        rateAs(SecurityRating::Recommended, QStringLiteral("Secure; not quantum-safe."));
    } else if (subStarts("EdDSA")) {
        // RFC 8032 §5.1 (edwards25519, a twisted curve) and §5.2 (edwards448, a = 1: untwisted).
        doc.details << QStringLiteral(
            "EdDSA signs deterministically on Edwards curves, Ed25519 on the twisted "
            "edwards25519 and Ed448 on the untwisted edwards448: no random nonce that could "
            "leak the key, fast, and hard to implement wrongly.");
        doc.standards << QStringLiteral("RFC 8032") << QStringLiteral("FIPS 186-5");
        rateAs(SecurityRating::Recommended,
               QStringLiteral("Modern signature scheme: Ed25519 (about 128-bit security) is widely used in "
                              "SSH and defined for TLS 1.3; Ed448 (about 224-bit) is its rarer, stronger "
                              "sibling; not quantum-safe."));
    } else if (subStarts("X25519")) {
        doc.details << QStringLiteral(
            "X25519 / X448 are Diffie\u2013Hellman functions on Montgomery curves "
            "(Curve25519, Curve448): constant time, no invalid-curve pitfalls, every 32 / "
            "56-byte string is a valid key.");
        doc.standards << QStringLiteral("RFC 7748");
        rateAs(SecurityRating::Recommended,
               QStringLiteral("X25519 (about 128-bit security) is supported by nearly every TLS 1.3 and SSH "
                              "implementation and used by Signal; X448 (about 224-bit) is defined for both "
                              "but seldom used; not quantum-safe."));
    } else if (sub == QLatin1String("SM2")) {
        doc.details << QStringLiteral(
            "SM2 is the Chinese national elliptic curve standard providing signatures, key "
            "exchange and public key encryption on a 256-bit curve.");
        doc.standards << QStringLiteral("GB/T 32918");
        // ISO/IEC 14888-3 takes in the SM2 signature, not its encryption (GB/T 32918.4).
        if (!isEncryptionOp(op))
            doc.standards << QStringLiteral("ISO/IEC 14888-3");
        rateAs(SecurityRating::Recommended, QStringLiteral("No practical attacks known; not quantum-safe."));
    } else if (top == QLatin1String("Diffie-Hellman")) {
        doc.details << QStringLiteral(
            "Finite field Diffie\u2013Hellman: both parties compute g^(ab) mod p from their "
            "private exponents and the other's public value. The groups are the safe "
            "primes standardised for TLS / IKE.");
        doc.standards << QStringLiteral("RFC 7919 (ffdhe)") << QStringLiteral("RFC 3526 (modp)")
                      << QStringLiteral("NIST SP 800-56A");
        // NIST SP 800-57 Part 1 Rev. 5, Table 2: FFC with a 2048-bit p and RSA-2048 both give
        // 112 bits; NIST SP 800-56A Rev. 3 Appendix D approves the ffdhe and modp groups.
        rateAs(
            SecurityRating::Recommended,
            QStringLiteral("Secure with \u2265 2048-bit groups, like RSA with \u2265 2048-bit keys; larger "
                           "and slower than X25519 / ECDH; not quantum-safe."));
    } else if (subStarts("ML-KEM")) {
        doc.details << QStringLiteral(
            "ML-KEM (CRYSTALS-Kyber) is a post-quantum key encapsulation mechanism based on "
            "the Module Learning With Errors problem, standardised by NIST in 2024.");
        doc.standards << QStringLiteral("FIPS 203");
        rateAs(SecurityRating::Recommended,
               QStringLiteral("Quantum-resistant; often combined with X25519 in hybrid key exchange."));
    } else if (subStarts("ML-DSA")) {
        doc.details << QStringLiteral(
            "ML-DSA (CRYSTALS-Dilithium) is a post-quantum lattice-based signature scheme, "
            "standardised by NIST in 2024. Signatures are a few KB.");
        doc.standards << QStringLiteral("FIPS 204");
        rateAs(SecurityRating::Recommended, QStringLiteral("Quantum-resistant signatures."));
    } else if (subStarts("SLH-DSA")) {
        doc.details << QStringLiteral(
            "SLH-DSA (SPHINCS+) is a stateless hash-based signature: its security relies "
            "only on the hash function. Very conservative, but signatures are 8\u201350 KB "
            "and signing is slow.");
        doc.standards << QStringLiteral("FIPS 205");
        rateAs(SecurityRating::Recommended, QStringLiteral("Quantum-resistant with minimal assumptions."));
    }
}

// The security strength of a key pair's type: NIST SP 800-57 Part 1 Rev. 5 Table 2 for RSA and
// the curves, SP 800-56A Rev. 3 Appendix D for the finite-field groups, RFC 7748 §5 and RFC 8032
// §5 for the 25519 and 448 curves, and the security categories as bits of the corresponding AES
// or SHA-256 strength: FIPS 203 §8 (ML-KEM-512/768/1024: 1, 3, 5), FIPS 204 §4 (ML-DSA-44/65/87:
// 2, 3, 5) and FIPS 205 §11 (SLH-DSA by the number in its name). 0 when unknown.
int keyTypeSecurityBits(const QString &type)
{
    static const QHash<QString, int> named = {
        {QStringLiteral("P-256"), 128},           {QStringLiteral("P-384"), 192},
        {QStringLiteral("P-521"), 256},           {QStringLiteral("secp256k1"), 128},
        {QStringLiteral("brainpoolP256r1"), 128}, {QStringLiteral("brainpoolP384r1"), 192},
        {QStringLiteral("brainpoolP512r1"), 256}, {QStringLiteral("SM2"), 128},
        {QStringLiteral("Ed25519"), 128},         {QStringLiteral("X25519"), 128},
        {QStringLiteral("Ed448"), 224},           {QStringLiteral("X448"), 224},
        {QStringLiteral("ffdhe2048"), 112},       {QStringLiteral("ffdhe3072"), 128},
        {QStringLiteral("ffdhe4096"), 152},       {QStringLiteral("modp_2048"), 112},
        {QStringLiteral("modp_3072"), 128},       {QStringLiteral("ML-KEM-512"), 128},
        {QStringLiteral("ML-KEM-768"), 192},      {QStringLiteral("ML-KEM-1024"), 256},
        {QStringLiteral("ML-DSA-44"), 128},       {QStringLiteral("ML-DSA-65"), 192},
        {QStringLiteral("ML-DSA-87"), 256},
    };
    if (type.startsWith(QLatin1String("RSA")))
        return factoringStrength(type.section(QLatin1Char(' '), 1, 1).toInt());
    if (type.startsWith(QLatin1String("SLH-DSA-")))
        return type.section(QLatin1Char('-'), 3, 3).left(3).toInt();
    return named.value(type);
}

void keyPairDoc(ElementDoc &doc, const QString &type, const QString &sub)
{
    doc.summary
        = QStringLiteral("Generates a fresh %1 key pair: the private key stays secret, the public key can "
                         "be shared.")
              .arg(type.isEmpty() ? sub : type);
    doc.details << QStringLiteral(
        "Keys are passed on as DER bytes (PKCS #8 private key, SubjectPublicKeyInfo public "
        "key). Press Regenerate for a new pair; the pair is saved with the project.");
    if (const int bits = keyTypeSecurityBits(type); bits > 0)
        rateStrength(doc,
                     {QStringLiteral("key"), StrengthMeasure::Security, double(bits),
                      QStringLiteral("%1-bit RSA (\u2248 %2-bit security) is within reach of large "
                                     "attackers; use \u2265 2048 bits.")
                          .arg(type.section(QLatin1Char(' '), 1, 1), QString::number(bits))});
    if (type == QLatin1String("secp256k1"))
        doc.details << QStringLiteral("secp256k1 is the Bitcoin / Ethereum curve.");
}

void signDoc(ElementDoc &doc, const QString &top, const QString &sub, const QJsonObject &options)
{
    doc.summary
        = QStringLiteral("Signs the message with the private key; anyone with the public key can verify it.");
    if (top == QLatin1String("RSA")) {
        if (optionString(options, QStringLiteral("padding")) == QLatin1String("PSS"))
            doc.details << QStringLiteral(
                "RSA-PSS adds a random salt and has a security proof; recommended for new "
                "designs.");
        else
            doc.details << QStringLiteral(
                "PKCS #1 v1.5 signatures are deterministic and still secure, but PSS is "
                "preferred.");
    }
    if (sub.startsWith(QLatin1String("ECDSA")))
        doc.details << QStringLiteral(
            "ECDSA needs a secret nonce for every signature. OpenSSL derives it safely, but "
            "a nonce that is ever reused or predictable reveals the private key, which is "
            "how the PlayStation 3 signing key was extracted.");
}

void encryptDoc(ElementDoc &doc, bool encrypt, const QString &top, const QJsonObject &options)
{
    doc.summary = encrypt
        ? QStringLiteral("Public key encryption: anyone can encrypt with the public key, only the "
                         "private key decrypts.")
        : QStringLiteral("Decrypts data that was encrypted to the matching public key.");
    if (top != QLatin1String("RSA"))
        return;
    doc.details << QStringLiteral(
        "RSA can only encrypt short data (key size minus padding); in practice it encrypts "
        "a random symmetric key (or use RSA KEM).");
    const QString padding = optionString(options, QStringLiteral("padding"));
    if (padding == QLatin1String("None")) {
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Textbook RSA without padding is deterministic and malleable."));
    } else if (padding.startsWith(QLatin1String("PKCS"))) {
        raiseRating(
            doc, SecurityRating::UseWithCare,
            QStringLiteral("PKCS #1 v1.5 encryption is open to Bleichenbacher's padding-oracle attack; use "
                           "OAEP."));
        // OpenSSL 3.2 CHANGES and EVP_PKEY_CTX_set_rsa_padding(3): implicit rejection is the default
        // for PKCS #1 v1.5 decryption.
        if (!encrypt)
            doc.details << QStringLiteral(
                "A ciphertext whose padding does not check stops here with \u201cDecryption failed\u201d. "
                "OpenSSL 3.2 and newer hide that failure by default behind made-up plaintext (implicit "
                "rejection): a server that lets its clients tell the failure apart lets them decrypt any "
                "ciphertext by asking (Bleichenbacher), so a server must never reveal it.");
    } else {
        doc.details << QStringLiteral("OAEP adds randomness and a hash based padding with a security proof.");
        // NIST SP 800-56B Rev. 2 §7.2.2 requires an approved hash for OAEP; MD4 and MD5 are not
        // (RFC 6150, RFC 6151), and neither is MD5-SHA1.
        const QString digest = optionString(options, QStringLiteral("digest"));
        if (isBrokenDigest(digest))
            raiseRating(doc, SecurityRating::UseWithCare,
                        QStringLiteral("OAEP with %1 is not approved (NIST SP 800-56B Rev. 2 requires an "
                                       "approved hash); use SHA2-256.")
                            .arg(digest));
    }
}

void operationDoc(ElementDoc &doc, const QString &name, const QString &top, const QString &sub,
                  const QJsonObject &options)
{
    const QString op = lastWord(name);
    if (op == QLatin1String("Pair")) {
        keyPairDoc(doc, optionString(options, QStringLiteral("type")), sub);
    } else if (op == QLatin1String("Sign")) {
        signDoc(doc, top, sub, options);
    } else if (op == QLatin1String("Verify")) {
        doc.summary
            = QStringLiteral("Checks a signature against the message and public key; outputs 01 when valid, "
                             "00 otherwise.");
    } else if (isEncryptionOp(op)) {
        encryptDoc(doc, op == QLatin1String("Encrypt"), top, options);
    } else if (isEncapsulationOp(op)) {
        doc.summary = op == QLatin1String("Encapsulate")
            ? QStringLiteral("Key encapsulation: creates a random shared secret K and a ciphertext that "
                             "only the private key holder can open.")
            : QStringLiteral("Recovers the shared secret K\u2032 from the ciphertext with the private "
                             "key; K\u2032 = K.");
        doc.details << QStringLiteral(
            "A KEM is the modern replacement for \u201cencrypt a random key with public key "
            "encryption\u201d; feed K into HKDF to get symmetric keys.");
        if (name.contains(QLatin1String("DHKEM")))
            doc.standards << QStringLiteral("RFC 9180 (HPKE)");
        if (top == QLatin1String("RSA"))
            doc.standards << QStringLiteral("NIST SP 800-56B (RSASVE)");
    } else if (op == QLatin1String("Agreement") || name == QLatin1String("ECDH")) {
        doc.summary
            = QStringLiteral("Key agreement: combines your private key with the peer's public key into a "
                             "shared secret Z that both sides compute identically.");
        doc.details << QStringLiteral(
            "Z is not uniformly random: derive symmetric keys from it with HKDF. Without "
            "authentication (signatures, certificates) a man in the middle can sit between "
            "the parties.");
        // NIST SP 800-56A's schemes use finite fields and the NIST curves; X25519 and X448
        // are defined in RFC 7748, which the technology already names.
        if (!sub.startsWith(QLatin1String("X25519")))
            doc.standards << QStringLiteral("NIST SP 800-56A");
    }
}

} // namespace

void publicKeyDoc(ElementDoc &doc, const QString &name, const QString &categoryPath,
                  const QJsonObject &options)
{
    const QString top = topCategory(categoryPath);
    const QString sub = categoryPath.section(QLatin1Char('/'), -1);
    const QString op = lastWord(name);
    const QString refusal = refusedDigest(top, sub, op, options);
    technologyDoc(doc, top, sub, op, refusal.isEmpty());
    if (sub.startsWith(QLatin1String("X25519")) || sub.startsWith(QLatin1String("EdDSA")))
        curveNote(doc, optionString(options, QStringLiteral("type")));
    operationDoc(doc, name, top, sub, options);
    if (!refusal.isEmpty()) {
        doc.details << refusal;
        return;
    }
    rateSignatureDigest(doc, op, options);
    const QString digest = optionString(options, QStringLiteral("digest"));
    if (isOaep(top, op, options) && isXofDigest(digest)) {
        // OpenSSL 3.5 encrypts and decrypts with it (checked); NIST SP 800-56B Rev. 2 §7.2.2
        // takes only approved hash functions, and no standard defines OAEP over this one.
        doc.details << QStringLiteral(
                           "OpenSSL takes %1 as the OAEP hash, with its default output of %2 bytes, for the "
                           "label hash and for MGF1 alike, so the element runs. It is the building block "
                           "of KMAC, not a standard hash: no standard defines OAEP with it, so other "
                           "libraries will not decrypt the result.")
                           .arg(digest, QString::number(defaultOutputLength(digest)));
        raiseRating(
            doc, SecurityRating::UseWithCare,
            QStringLiteral("%1 is not an approved hash for OAEP (NIST SP 800-56B Rev. 2); use SHA2-256 "
                           "or better.")
                .arg(digest));
    }
}

KeyStrength keyStrength(const QByteArray &key)
{
    KeyStrength strength;
    try {
        const PkeyPtr parsed = parseKey(key);
        strength.type = keyTypeName(parsed.get());
        strength.bits = std::max(EVP_PKEY_get_bits(parsed.get()), 0);
        strength.securityBits = keySecurityBits(parsed.get(), strength.type, strength.bits);
    } catch (const std::exception &) {
        strength = KeyStrength();
    }
    ERR_clear_error();
    return strength;
}

void rateKeyStrength(ElementDoc &doc, const KeyStrength &key, bool verifying)
{
    if (key.securityBits <= 0)
        return;
    const QString what = QStringLiteral("The connected key is %1-bit %2 (\u2248 %3-bit security)")
                             .arg(QString::number(key.bits), key.type, QString::number(key.securityBits));
    // NIST SP 800-131A Rev. 2 §1.2 and Table 2, SP 800-57 Part 1 Rev. 5 Table 2: keys under 112 bits
    // of security (RSA and DH under 2048 bits, curves under 224 bits) may no longer protect; a
    // signature made with one may still be verified (legacy use).
    if (verifying)
        rateStrength(doc,
                     {QStringLiteral("key"), StrengthMeasure::Verification, double(key.securityBits),
                      what
                          + QStringLiteral(": NIST allows a key under 112-bit security only to verify "
                                           "old signatures (legacy use); new signatures need \u2265 "
                                           "112-bit security (\u2265 2048 bits for RSA).")});
    else
        rateStrength(doc,
                     {QStringLiteral("key"), StrengthMeasure::Security, double(key.securityBits),
                      what
                          + QStringLiteral(", within reach of large attackers; use \u2265 112-bit "
                                           "security (\u2265 2048 bits for RSA and DH).")});
}
