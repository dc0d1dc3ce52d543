#pragma once

#include <QString>

// What the documentation needs to know of a digest, by its OpenSSL name.

// An extendable-output function: SHAKE (FIPS 202) and the Keccak inside KMAC (NIST SP 800-185).
// HMAC, HKDF, PBKDF2, OAEP and the signatures need a fixed output length and refuse them.
bool isXofDigest(const QString &digest);

// MD4, MD5 and MD5-SHA1: collisions are practical.
bool isBrokenDigest(const QString &digest);

// The collision resistance in bits of a fixed-length digest; 0 for a broken one (MD4, MD5,
// MD5-SHA1), an XOF or an unknown name.
int collisionBits(const QString &digest);

// The collision resistance of a digest below 128 bits other than SHA-1's, or 0.
int shortDigestBits(const QString &digest);

// The output length in bytes of a fixed-length digest; 0 for an XOF or an unknown name.
int digestLength(const QString &digest);

// The output length in bytes OpenSSL gives when none is asked for, XOFs included: KECCAK-KMAC
// has one (32 or 64 bytes), SHAKE none (0); 0 for an unknown name.
int defaultOutputLength(const QString &digest);
