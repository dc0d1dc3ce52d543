#include "PublicKeyDoc.h"

#include "DocSupport.h"

namespace {

void technologyDoc(ElementDoc &doc, const QString &top, const QString &sub)
{
    const auto subStarts = [&sub](const char *prefix) { return sub.startsWith(QLatin1String(prefix)); };
    if (top == QLatin1String("RSA")) {
        doc.details << QStringLiteral(
            "RSA (1977) is based on the difficulty of factoring n = p\u00b7q. The public key "
            "is (n, e), the private key d satisfies e\u00b7d \u2261 1 mod \u03c6(n).");
        doc.standards << QStringLiteral("RFC 8017 (PKCS #1)") << QStringLiteral("FIPS 186-5");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Secure with \u2265 2048-bit keys and proper padding; not quantum-safe."));
    } else if (subStarts("ECDSA")) {
        doc.details << QStringLiteral(
            "Elliptic curve cryptography over prime fields (NIST P-curves, secp256k1, "
            "Brainpool): the same security as RSA with much smaller keys (P-256 \u2248 "
            "RSA-3072).");
        doc.standards << QStringLiteral("FIPS 186-5") << QStringLiteral("SEC 1");
        raiseRating(doc, SecurityRating::Recommended, QStringLiteral("Secure; not quantum-safe."));
    } else if (subStarts("EdDSA")) {
        doc.details << QStringLiteral(
            "EdDSA (Ed25519 / Ed448) signs deterministically on twisted Edwards curves: no "
            "random nonce that could leak the key, fast, and hard to implement wrongly.");
        doc.standards << QStringLiteral("RFC 8032") << QStringLiteral("FIPS 186-5");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Modern signature scheme (SSH, Signal, TLS); not quantum-safe."));
    } else if (subStarts("X25519")) {
        doc.details << QStringLiteral(
            "X25519 / X448 are Diffie\u2013Hellman functions on Montgomery curves "
            "(Curve25519, Curve448): constant time, no invalid-curve pitfalls, every 32 / "
            "56-byte string is a valid key.");
        doc.standards << QStringLiteral("RFC 7748");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("The default key exchange of TLS 1.3, SSH and Signal; not quantum-safe."));
    } else if (sub == QLatin1String("SM2")) {
        doc.details << QStringLiteral(
            "SM2 is the Chinese national elliptic curve standard providing signatures, key "
            "exchange and public key encryption on a 256-bit curve.");
        doc.standards << QStringLiteral("GB/T 32918") << QStringLiteral("ISO/IEC 14888-3");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("No practical attacks known; not quantum-safe."));
    } else if (top == QLatin1String("Diffie-Hellman")) {
        doc.details << QStringLiteral(
            "Finite field Diffie\u2013Hellman: both parties compute g^(ab) mod p from their "
            "private exponents and the other's public value. The groups are the safe "
            "primes standardised for TLS / IKE.");
        doc.standards << QStringLiteral("RFC 7919 (ffdhe)") << QStringLiteral("RFC 3526 (modp)")
                      << QStringLiteral("NIST SP 800-56A");
        raiseRating(
            doc, SecurityRating::UseWithCare,
            QStringLiteral("Secure with \u2265 2048-bit groups but slow and large; prefer X25519 / ECDH."));
    } else if (subStarts("ML-KEM")) {
        doc.details << QStringLiteral(
            "ML-KEM (CRYSTALS-Kyber) is a post-quantum key encapsulation mechanism based on "
            "the Module Learning With Errors problem, standardised by NIST in 2024.");
        doc.standards << QStringLiteral("FIPS 203");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Quantum-resistant; often combined with X25519 in hybrid key exchange."));
    } else if (subStarts("ML-DSA")) {
        doc.details << QStringLiteral(
            "ML-DSA (CRYSTALS-Dilithium) is a post-quantum lattice-based signature scheme, "
            "standardised by NIST in 2024. Signatures are a few KB.");
        doc.standards << QStringLiteral("FIPS 204");
        raiseRating(doc, SecurityRating::Recommended, QStringLiteral("Quantum-resistant signatures."));
    } else if (subStarts("SLH-DSA")) {
        doc.details << QStringLiteral(
            "SLH-DSA (SPHINCS+) is a stateless hash-based signature: its security relies "
            "only on the hash function. Very conservative, but signatures are 8\u201350 KB "
            "and signing is slow.");
        doc.standards << QStringLiteral("FIPS 205");
        raiseRating(doc, SecurityRating::Recommended,
                    QStringLiteral("Quantum-resistant with minimal assumptions."));
    }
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
    if (type.startsWith(QLatin1String("RSA 1024")))
        raiseRating(
            doc, SecurityRating::Insecure,
            QStringLiteral("1024-bit RSA (\u2248 80-bit security) is within reach of large attackers; use "
                           "\u2265 2048 bits."));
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
    if (padding == QLatin1String("None"))
        raiseRating(doc, SecurityRating::Insecure,
                    QStringLiteral("Textbook RSA without padding is deterministic and malleable."));
    else if (padding.startsWith(QLatin1String("PKCS")))
        raiseRating(
            doc, SecurityRating::UseWithCare,
            QStringLiteral("PKCS #1 v1.5 encryption is open to Bleichenbacher's padding-oracle attack; use "
                           "OAEP."));
    else
        doc.details << QStringLiteral("OAEP adds randomness and a hash based padding with a security proof.");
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
    } else if (op == QLatin1String("Encrypt") || op == QLatin1String("Decrypt")) {
        encryptDoc(doc, op == QLatin1String("Encrypt"), top, options);
    } else if (op == QLatin1String("Encapsulate") || op == QLatin1String("Decapsulate")) {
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
        doc.standards << QStringLiteral("NIST SP 800-56A");
    }
}

} // namespace

void publicKeyDoc(ElementDoc &doc, const QString &name, const QString &categoryPath,
                  const QJsonObject &options)
{
    const QString top = topCategory(categoryPath);
    const QString sub = categoryPath.section(QLatin1Char('/'), -1);
    technologyDoc(doc, top, sub);
    operationDoc(doc, name, top, sub, options);
}
