#pragma once

#include "ElementDoc.h"

// A hash element, by the digest's OpenSSL name; reads "length" (the output of an XOF).
void hashDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
// A MAC element, by the MAC's OpenSSL name; reads "digest" (HMAC), "cipher" (CMAC, GMAC)
// and "size".
void macDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
// PBKDF2, HKDF, scrypt and Argon2 with their parameters.
void kdfDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
// Rates the key wired into a MAC by its length: under 112 bits it may no longer make tags.
void rateMacKeyLength(ElementDoc &doc, qsizetype keyBytes);
