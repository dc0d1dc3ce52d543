#pragma once

#include "OpenSslHelpers.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Keys reach the elements from files and projects that anyone can write. These checks
// bound what one key may cost before OpenSSL computes anything with it, and refuse a key
// whose parts do not belong together, so that no element shows a key it does not hold.

// Thrown for input that decodes but is refused (too large, parts that do not belong
// together, domain parameters instead of a key). Readers that try one form after another
// pass it on instead of trying the next form, so the user learns why.
class KeyRejected : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws KeyRejected with the message, followed by OpenSSL's reasons when withReasons is set.
[[noreturn]] void rejectKey(const QString &message, bool withReasons = false);

// The limits OpenSSL itself applies to public operations.
inline constexpr int maxRsaModulusBits = 16384;
inline constexpr int maxFfcPrimeBits = 10000; // DSA and DH
// The longest encoded key handed to OpenSSL's decoders; the largest keys in use (RSA 16384
// as PEM, ML-DSA-87 with its seed) need a fraction of it.
inline constexpr qsizetype maxEncodedKeyBytes = 65536;

// Refuses encoded input longer than maxEncodedKeyBytes.
void checkEncodedKeyLength(qsizetype bytes);

// Refuses a DER PKCS #8 DSA or DH key whose prime p is above maxFfcPrimeBits or whose
// private value is longer than p, before it is decoded: decoding computes g^x mod p.
// Any other input passes unexamined.
void checkEncodedKeySize(const QByteArray &der);

// Refuses a decoded key whose RSA modulus or DSA/DH prime is above the limits.
void checkKeySize(EVP_PKEY *key);

// Refuses a key whose parts do not fit together: OpenSSL's key check for a private key
// (for RSA a check of its numbers that skips the primality proofs, which take minutes for
// large moduli), its public-key check for a public key.
void checkKeyConsistency(EVP_PKEY *key, bool privateKey);
