#pragma once

#include "ElementDoc.h"

// A hash element, by the digest's OpenSSL name; reads "length" (the output of an XOF).
void hashDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
// A MAC element, by the MAC's OpenSSL name; reads "digest" (HMAC), "cipher" (CMAC, GMAC)
// and "size".
void macDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
// PBKDF2, HKDF, scrypt and Argon2 with their parameters.
void kdfDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
