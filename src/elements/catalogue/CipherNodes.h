#pragma once

#include "graph/ModelRegistry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A family of ciphers that shares one Encrypt and one Decrypt element type.
struct CipherFamily
{
    QString name;
    QStringList prefixes;
    QString defaultCipher;
    QStringList ciphers;
};

// The families with at least one provided cipher, in palette order.
QList<CipherFamily> cipherFamilies();

void registerCiphers(graph::ModelRegistry &registry);

// One run of a cipher, as the elements do it, with the inputs spelled out.
struct CipherRequest
{
    QString cipher;
    bool encrypt = true;
    QByteArray data;
    QByteArray key;
    QByteArray iv;
    QByteArray aad;
    QByteArray tag; // the expected tag when decrypting
    bool padding = true;
    int tagLength = 16; // made when encrypting, the only one taken when decrypting
};

struct CipherOutcome
{
    QByteArray data;
    QByteArray tag;
};

// The most one OpenSSL update is handed: its lengths are int.
inline constexpr qsizetype cipherPieceSize = 0x7fffffc0;

// Feeds the data in pieces of at most pieceSize bytes (smaller pieces only in tests);
// ciphers that take their data in one update refuse more than one piece.
CipherOutcome runCipherRequest(const CipherRequest &request, qsizetype pieceSize = cipherPieceSize);
