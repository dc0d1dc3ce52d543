#pragma once

#include "ElementDoc.h"

// A hash element, by the digest's OpenSSL name.
void hashDoc(ElementDoc &doc, const QString &name);
// A MAC element, by the MAC's OpenSSL name; reads "digest" (HMAC) and "cipher" (CMAC).
void macDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
// PBKDF2, HKDF, scrypt and Argon2 with their parameters.
void kdfDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
