#include "ElementDoc.h"

#include "CipherDoc.h"
#include "DocSupport.h"
#include "HashMacKdfDoc.h"
#include "PublicKeyDoc.h"
#include "WiredStrength.h"
#include "theme/Constants.h"

#include <QHash>

namespace {

struct ToolDoc
{
    QString summary;
    QString standard;
};

const QHash<QString, QString> &logicSummaries()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("Equals"),
         QStringLiteral("Outputs 01 if A and B are exactly the same bytes, 00 otherwise.")},
        {QStringLiteral("Not Equals"),
         QStringLiteral("Outputs 01 if A and B differ in any byte or in length, 00 otherwise.")},
        {QStringLiteral("Greater Than"), QStringLiteral("Outputs 01 if A > B, 00 otherwise.")},
        {QStringLiteral("Less Than"), QStringLiteral("Outputs 01 if A < B, 00 otherwise.")},
        {QStringLiteral("Greater or Equal"), QStringLiteral("Outputs 01 if A \u2265 B, 00 otherwise.")},
        {QStringLiteral("Less or Equal"), QStringLiteral("Outputs 01 if A \u2264 B, 00 otherwise.")},
        {QStringLiteral("If Else"),
         QStringLiteral(
             "Passes on Then when Condition is true, Else otherwise. A condition is true when it "
             "contains any non-zero byte, so connect a comparison, Not or a Verify element's 01/00 "
             "output.")},
        {QStringLiteral("Not"),
         QStringLiteral(
             "Inverts a condition: 01 when it is false (empty or all zero bytes), 00 when it is true.")},
    };
    return table;
}

const QHash<QString, ToolDoc> &toolDocs()
{
    static const QHash<QString, ToolDoc> table = {
        {QStringLiteral("Base64 Encode"),
         {QStringLiteral(
              "Encodes bytes as Base64 text (4 characters per 3 bytes), e.g. for JSON, e-mail or PEM."),
          QStringLiteral("RFC 4648")}},
        {QStringLiteral("Base64 Decode"),
         {QStringLiteral("Decodes Base64 text back to bytes; whitespace is ignored."),
          QStringLiteral("RFC 4648")}},
        {QStringLiteral("Hex Encode"),
         {QStringLiteral("Encodes bytes as lowercase hexadecimal text."), QStringLiteral("RFC 4648")}},
        {QStringLiteral("Hex Decode"),
         {QStringLiteral("Decodes hexadecimal text back to bytes."), QStringLiteral("RFC 4648")}},
        {QStringLiteral("Concatenate"),
         {QStringLiteral(
              "Joins two byte strings: A \u2016 B. Common for combining ciphertext and tag, or salt and "
              "hash."),
          QString()}},
        {QStringLiteral("XOR"),
         {QStringLiteral(
              "Bitwise exclusive or of two byte strings: A \u2295 B. XOR with a truly random, never "
              "reused key of equal length is the one-time pad \u2014 perfectly secret."),
          QString()}},
        {QStringLiteral("Slice"),
         {QStringLiteral(
              "Cuts out part of the bytes, e.g. to split ciphertext and tag or truncate a digest."),
          QString()}},
        {QStringLiteral("Public Key"),
         {QStringLiteral("Extracts the public key (SubjectPublicKeyInfo DER) from a private or public key."),
          QStringLiteral("RFC 5280")}},
        {QStringLiteral("Key to PEM"),
         {QStringLiteral("Converts a key to PEM text: the Base64 of its DER between the \u201c-----BEGIN "
                         "\u2026-----\u201d "
                         "and \u201c-----END \u2026-----\u201d lines."),
          QStringLiteral("RFC 7468")}},
        {QStringLiteral("Key Details"),
         {QStringLiteral("Prints the key's type, size, security level and components (modulus, curve point, "
                         "\u2026)."),
          QString()}},
        {QStringLiteral("Key to Raw"),
         {QStringLiteral(
              "Extracts the bare key bytes from a DER or PEM key: the EC private scalar (32 bytes for "
              "P-256), the EC public point as 04\u2016X\u2016Y (65 B), compressed 02/03\u2016X (33 B), "
              "X\u2016Y (64 B) or X alone (32 B), raw Ed25519 / X25519 / Ed448 / X448 keys, ML-KEM / "
              "ML-DSA key encodings or the RSA modulus."),
          QStringLiteral("SEC 1 \u00a72.3.3")}},
        {QStringLiteral("Raw to Key"),
         {QStringLiteral(
              "Wraps raw key bytes into the standard structures that the other elements expect "
              "(PKCS #8 for the private key, SubjectPublicKeyInfo for the public key), computing the "
              "public point d\u00b7G for an EC private key."),
          QStringLiteral("RFC 5958")}},
        {QStringLiteral("Encode Key"),
         {QStringLiteral(
              "Re-encodes a key as PKCS #8 / SubjectPublicKeyInfo (every algorithm), as the traditional "
              "PKCS #1 (RSA) and SEC1 (EC) structures in DER or PEM, or as a JSON Web Key (RSA, EC "
              "P-256 / P-384 / P-521 / secp256k1, Ed25519, Ed448, X25519, X448); the element's context "
              "menu saves the result to a file."),
          QStringLiteral("RFC 8017 \u00b7 RFC 5915 \u00b7 RFC 7468 \u00b7 RFC 7517")}},
        {QStringLiteral("PKCS #12 Export"),
         {QStringLiteral(
              "Packs a private key, and optionally its X.509 certificate, into a password-protected "
              "PKCS #12 bundle (.p12 / .pfx) as browsers and operating-system key stores import it, "
              "encrypted with AES-256-CBC under a PBKDF2 key with HMAC-SHA-256 integrity; the element's "
              "context menu saves it as a .p12 file. The password is kept as entered, unencrypted, in "
              "the project file and in the generated code."),
          QStringLiteral("RFC 7292")}},
        {QStringLiteral("PKCS #12 Import"),
         {QStringLiteral(
              "Opens a PKCS #12 bundle (.p12 / .pfx) with its password and outputs the private key "
              "(PKCS #8 DER) and the certificate (DER)."),
          QStringLiteral("RFC 7292")}},
    };
    return table;
}

bool sourceDoc(ElementDoc &doc, const QString &name, const QJsonObject &options)
{
    if (name == QLatin1String("Text Source")) {
        doc.summary = QStringLiteral("Provides the typed text as UTF-8 bytes.");
        doc.details << QStringLiteral(
            "Use it for messages, passwords, labels (HKDF info) or associated data.");
    } else if (name == QLatin1String("HexSource")) {
        doc.summary = QStringLiteral("Provides bytes written in hexadecimal, e.g. a test vector key or IV.");
        doc.details << QStringLiteral(
            "White space between the digits is ignored; any other character, or an odd number of digits, is "
            "an error.");
    } else if (name == QLatin1String("Private Key")) {
        doc.summary
            = QStringLiteral("A private key you enter yourself, e.g. a key from a test vector, a .pem file "
                             "or another tool.");
        doc.details << QStringLiteral(
            "It accepts PEM (PKCS #8 and the traditional EC and RSA private-key blocks), "
            "DER written as hex or Base64, or raw key bytes as hex, for example the "
            "32-byte P-256 scalar or an Ed25519 seed. Raw bytes are read as the selected "
            "raw key type; PEM and DER carry their own type.")
                    << QStringLiteral("The public key is computed from the private key.")
                    << QStringLiteral(
                           "The key is stored as entered, unencrypted, in the project file and in the "
                           "generated code, so only test keys belong here.");
        doc.standards << QStringLiteral("RFC 5958 \u00b7 RFC 7468 \u00b7 SEC 1");
    } else if (name == QLatin1String("Random Bytes")) {
        const int length = optionNumber(options, QStringLiteral("length"));
        doc.summary = QStringLiteral("Draws %1 cryptographically secure random %2 from OpenSSL's DRBG.")
                          .arg(QString::number(length),
                               length == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
        doc.details << QStringLiteral(
            "Use it for keys, IVs, nonces and salts. The value is kept (and saved with "
            "the project) until you press Regenerate.");
        doc.standards << QStringLiteral("NIST SP 800-90A");
    } else if (name == QLatin1String("HEX Result")) {
        doc.summary = QStringLiteral("Shows the connected bytes in hexadecimal, 16 bytes per line.");
    } else if (name == QLatin1String("Text Result")) {
        doc.summary = QStringLiteral("Shows the connected bytes as UTF-8 text.");
    } else {
        return false;
    }
    return true;
}

void logicDoc(ElementDoc &doc, const QString &name, const QJsonObject &options)
{
    doc.summary = logicSummaries().value(name);
    if (name == QLatin1String("Equals") || name == QLatin1String("Not Equals")) {
        doc.details << QStringLiteral("The generated code compares in constant time (CRYPTO_memcmp / "
                                      "hmac.compare_digest). Always do that when checking MACs or tags: an "
                                      "early-exit comparison leaks how many bytes matched.");
    } else if (name != QLatin1String("If Else") && name != QLatin1String("Not")) {
        if (optionString(options, QStringLiteral("mode")) == compareBytesCaption) {
            doc.details << QStringLiteral(
                "A and B are compared byte by byte like dictionary words; at the first "
                "difference the larger byte wins, and a prefix is smaller than the "
                "longer string (AB < AB 00).");
        } else {
            doc.details << QStringLiteral(
                "A and B are read as unsigned big-endian numbers, so leading zero bytes "
                "do not matter (00 FF = FF). Use it to check ranges, e.g. that a private "
                "scalar is below the curve order.");
        }
    }
}

// Every element that is not a source or display, by its top category.
void familyDoc(ElementDoc &doc, const QString &name, const QString &categoryPath, const QJsonObject &options)
{
    const QString top = topCategory(categoryPath);
    if (top == QLatin1String("Logic")) {
        logicDoc(doc, name, options);
    } else if (top == QLatin1String("Encoding") || top == QLatin1String("Key Tools")) {
        const auto row = toolDocs().constFind(name);
        if (row != toolDocs().cend()) {
            doc.summary = row->summary;
            if (!row->standard.isEmpty())
                doc.standards << row->standard;
        }
        if (name == QLatin1String("PKCS #12 Export"))
            // PKCS12_create's defaults, as `openssl pkcs12 -info` reads them from the element's
            // output: PBES2 with PBKDF2 (hmacWithSHA256) and 2048 iterations for the key, an
            // HMAC-SHA-256 MAC keyed by the PKCS #12 KDF (RFC 7292 Appendix B.2), 2048 iterations.
            // OWASP asks 600 000 of PBKDF2-HMAC-SHA-256 for passwords.
            doc.details << QStringLiteral(
                "The key is encrypted with AES-256-CBC under a PBKDF2-HMAC-SHA-256 key of only 2048 "
                "iterations, and the integrity MAC (HMAC-SHA-256) is keyed by the PKCS #12 KDF, also "
                "with 2048 iterations: OpenSSL's defaults, which key stores import. That is about 300 "
                "times less work than the 600 000 iterations the PBKDF2 page asks for passwords, so a "
                "guessable password falls quickly to an offline search: use a long random password.");
    } else if (top == QLatin1String("Hash")) {
        hashDoc(doc, name, options);
    } else if (top == QLatin1String("Symmetric Ciphers")) {
        cipherDoc(doc, name, options);
    } else if (top == QLatin1String("MAC")) {
        macDoc(doc, name, options);
    } else if (top == QLatin1String("KDF")) {
        kdfDoc(doc, name, options);
    } else {
        publicKeyDoc(doc, name, categoryPath, options);
    }
}

} // namespace

void raiseRating(ElementDoc &doc, SecurityRating level, const QString &note)
{
    if (level > doc.rating || (level == doc.rating && doc.decidingPart < 0)) {
        doc.rating = level;
        doc.ratingNote = note;
        doc.decidingPart = -1;
    }
}

void rateStrength(ElementDoc &doc, const StrengthPart &part)
{
    doc.parts << part;
    if (doc.rating == SecurityRating::None)
        return;
    const SecurityRating level = strengthLevel(part.measure, part.value);
    const double share = strengthShare(part);
    const double standing = doc.decidingPart >= 0 ? strengthShare(doc.parts.at(doc.decidingPart)) : 1.0;
    if (level > doc.rating || (level == doc.rating && share < 1.0 && share < standing)) {
        doc.rating = level;
        doc.ratingNote = part.note;
        doc.decidingPart = int(doc.parts.size() - 1);
    }
}

ElementDoc elementDoc(const QString &name, const QString &categoryPath, const QJsonObject &options,
                      const WiredInputs &wired)
{
    ElementDoc doc;
    if (!sourceDoc(doc, name, options)) {
        familyDoc(doc, name, categoryPath, options);
        rateWiredInputs(doc, name, categoryPath, options, wired);
    }
    if (doc.summary.isEmpty())
        doc.summary = name;
    doc.standards.removeDuplicates();
    return doc;
}
