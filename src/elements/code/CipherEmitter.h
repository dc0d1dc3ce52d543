#pragma once

#include <QString>

class CryptoModel;
struct CodeWriter;

// All statements of a symmetric cipher element, in either language, from its options
// "cipher", "padding" and "taglen" (the tag made, or the only one taken). Inputs: data, key, IV?, AAD? and,
// decrypting, Tag?; outputs: the data and, encrypting, the tag.
void writeCipherCode(const CryptoModel &model, CodeWriter &writer, bool encrypt);

// The Python form: the package's AEAD classes, Cipher with a mode, PKCS #7 padding or key
// wrap, or the unsupported statement. Decrypting, tagLength is the tag length expected.
void writePythonCipher(CodeWriter &writer, const QString &cipherName, bool encrypt, int tagLength,
                       bool padding);
