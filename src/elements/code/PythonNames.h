#pragma once

#include <QString>

struct CodeWriter;

// The hash object expression of the cryptography package ("hashes.SHA256()"), adding its
// import; empty, and no import, for a digest the package lacks.
QString pythonHash(CodeWriter &writer, const QString &digestName);

// The class of the package's ec module for an OpenSSL curve name ("P-256" gives "SECP256R1");
// empty for a curve the package lacks.
QString pythonCurveClass(const QString &group);

// The hashlib constructor name; empty for a digest without one, which a program that passed
// the OpenSSL name on would have hashlib refuse where it runs on an older OpenSSL.
QString hashlibName(const QString &digestName);

// The expression of the digest of data with Python's standard library (adding its import),
// or an exact equivalent where hashlib lacks the digest; empty when there is neither.
// xofLength is the output length of an extendable-output function, 0 for the others.
QString hashlibDigestExpression(CodeWriter &writer, const QString &digestName, const QString &data,
                                int xofLength);
// The digest argument of hmac.new for the digest (a quoted hashlib name, or an exact
// equivalent from the helper library), or empty when there is none.
QString hmacDigestArgument(CodeWriter &writer, const QString &digestName);

struct PythonCipher
{
    QString algorithm; // "algorithms.AES", or the class alone where it is imported by name: "TripleDES"
    int blockBits = 0; // 0 for the stream cipher ARC4
    QString mode; // "CBC", "GCM", "WRAP-PAD", "STREAM", or empty
};

enum class DecrepitModule { Algorithms, Modes };

// The import line of a class from the package's decrepit ciphers. The program falls back to
// the class's older place where the package predates the move (see the program skeleton).
QString decrepitImport(DecrepitModule module, const QString &name);

// Fills the record and adds the imports when the package has the cipher; false leaves both unchanged.
bool pythonCipherAlgorithm(CodeWriter &writer, const QString &cipherName, PythonCipher &result);
