#pragma once

#include <QString>

class CryptoModel;
struct CodeWriter;
struct KeyVariant;
struct Technology;

// All statements of a public-key Encrypt or Decrypt element, in either language, from its
// options "padding" and "digest" (read only when the family offers the padding choice).
// Why OAEP cannot use an extendable-output digest without a default length, in the element's and
// the programs' words.
QString oaepXofRefusal(const QString &digest);

void writePkeyCryptCode(const CryptoModel &model, CodeWriter &writer, const Technology &technology,
                        bool paddingChoice, bool encrypt);

// The Python expression that generates a private key of the variant, adding its import;
// empty, and no import, when the package cannot generate it.
QString pythonKeyGenExpression(CodeWriter &writer, const KeyVariant &variant);

// What follows the data in the package's sign or verify call of the family: empty or text
// that begins with ", ", adding its imports. False when the family has no Python form with
// this digest; the arguments are then unchanged.
bool pythonSignatureArguments(CodeWriter &writer, const Technology &technology, const QString &digest,
                              bool pss, bool signing, QString &arguments);

// The element's check of a key input before its operation, in its words: a key of the family,
// and where use is given, no RSA-PSS key (it may only sign). Python also needs the words for a
// public key where a private one is needed (privateNeeded); OpenSSL finds that out itself in C++.
void writeKeyCheck(CodeWriter &writer, const Technology &technology, int input, const QString &use = {},
                   const QString &privateNeeded = {});

// Python: "from cryptography.hazmat.primitives.asymmetric import <module>".
void addAsymmetricImport(CodeWriter &writer, const QString &module);
