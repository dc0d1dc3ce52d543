#pragma once

#include "PortDoc.h"

#include <QJsonObject>
#include <QString>

// What OpenSSL reports of one cipher, and the mode word of its name.
struct CipherInfo
{
    int keyLength = 0; // bytes; 0 when the cipher is unknown
    int ivLength = 0; // bytes; 0 when it takes none
    int blockSize = 0; // bytes; 1 for stream-like modes
    bool aead = false;
    // The key length is only the usual one: OpenSSL takes other lengths too (BF, CAST5, RC2, RC4).
    bool variableKeyLength = false;
    QString mode; // "CBC", "GCM-SIV", "STREAM", "POLY1305", ...; empty when none applies
    int evpMode = 0; // EVP_CIPHER_get_mode: what OpenSSL itself checks (CMAC takes CBC only)
};

// Fetches the cipher by name from the default library context and leaves OpenSSL's error
// queue empty whatever happens; a zero record for an unknown name.
CipherInfo cipherInfo(const QString &cipher);

// One input of a symmetric cipher element, from options "cipher" and "padding".
PortDoc cipherInputDoc(const QString &portName, bool encrypt, const QJsonObject &options);

// The IV input for the cipher's parameters.
PortDoc ivPortDoc(bool encrypt, const CipherInfo &info, const QString &cipher);

// The size note and byte count of a cipher key: exact, or only the usual length for
// ciphers of variable key length (which then accept any length without a warning).
void setKeySize(PortDoc &doc, const CipherInfo &info);
