#pragma once

#include <QByteArray>

#include <openssl/pkcs12.h>

// What PKCS #12 Import takes out of a file: the first private key (PKCS #8 DER, empty when
// there is none) and the certificate that belongs to it (DER, empty when there is none).
struct Pkcs12Contents
{
    QByteArray privateKey;
    QByteArray certificate;
};

// Reads the file as PKCS12_parse does, but never spends unbounded work on it: a crafted
// file can ask for billions of iterations, and the element reads it again on every
// keystroke of the password. The MAC is checked before anything is decrypted, and every
// key derivation is weighed before it runs: at most pkcs12IterationLimit iterations (for
// scrypt N × r × p, within pkcs12ScryptMemoryLimit bytes) each and
// pkcs12TotalIterationLimit for the whole file. The key goes through parseKey, so its size
// and consistency are checked like any other key. Failures are element errors.
Pkcs12Contents readPkcs12(const PKCS12 *bundle, const QByteArray &password);

inline constexpr long pkcs12TotalIterationLimit = 4000000;
inline constexpr long pkcs12ScryptMemoryLimit = 32L << 20; // OpenSSL's own bound for scrypt in PBES2
