#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// What the algorithms accept for the elements' numeric options: the elements bound their spin
// boxes by these, and the documentation gives no rating to a value the element refuses.

// The tag lengths in bytes that an Encrypt element offers for the cipher's mode, sorted;
// empty for every length from 4 to 16 (OCB, ChaCha20-Poly1305, and ciphers without a tag).
QList<int> aeadTagChoices(const QString &cipher);
inline constexpr int shortestAeadTag = 4;
inline constexpr int longestAeadTag = 16;

// The largest output size in bytes that a MAC element's "size" option offers (0 is the MAC's
// default size), and the only sizes it offers where a few exist (empty: every size up to it).
int macSizeLimit(const QString &mac);
QList<int> macSizeChoices(const QString &mac);

// The longest HKDF output for the digest: 255 hash lengths (RFC 5869 §2.3); 0 when the
// digest has no fixed length or is unknown.
int hkdfLengthLimit(const QString &digest);

// Argon2 needs at least 8 KiB of memory per lane and a salt of at least 8 bytes (RFC 9106 §3.1).
inline constexpr int argon2MemoryPerLane = 8;
inline constexpr int argon2ShortestSalt = 8;

// scrypt needs N < 2^(128·r/8) (RFC 7914 §2): the largest log2(N) that r allows.
inline int scryptLargestLog2N(int r)
{
    return r >= 4 ? 63 : 16 * r - 1;
}

// Bounds on the work of one derivation, so that opening a project with the largest values
// the options allow takes seconds rather than hours; each is a few seconds on a desktop
// machine with the slowest digest or the largest memory. A derivation above its bound is
// refused with a message naming it, and the spin boxes say it in their tool tips.
inline constexpr qint64 pbkdf2WorkLimit = 4000000; // iterations × output blocks of the digest's size
inline constexpr qint64 scryptWorkLimit = 4194304; // N × r × p (2^22)
inline constexpr qint64 argon2WorkLimit = 2097152; // memory in KiB × iterations (2 GiB in one pass)
