#pragma once

#include <QString>

struct CodeWriter;

// The hash object expression of the cryptography package ("hashes.SHA256()"), adding its
// import; empty, and no import, for a digest the package lacks.
QString pythonHash(CodeWriter &writer, const QString &digestName);

// The class of the package's ec module for an OpenSSL curve name ("P-256" gives "SECP256R1");
// empty for a curve the package lacks.
QString pythonCurveClass(const QString &group);

// The hashlib constructor name; an unknown name is returned unchanged.
QString hashlibName(const QString &digestName);

struct PythonCipher
{
    QString algorithm; // "algorithms.AES", "decrepit.TripleDES", ...
    int blockBits = 0; // 0 for the stream cipher ARC4
    QString mode; // "CBC", "GCM", "WRAP-PAD", "STREAM", or empty
};

// Fills the record and adds the imports when the package has the cipher; false leaves both unchanged.
bool pythonCipherAlgorithm(CodeWriter &writer, const QString &cipherName, PythonCipher &result);
