#pragma once

#include "ElementDoc.h"

// A hash element, by the digest's OpenSSL name; reads "length" (the output of an XOF).
void hashDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
// A MAC element, by the MAC's OpenSSL name; reads "digest" (HMAC), "cipher" (CMAC, GMAC)
// and "size".
void macDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);
// PBKDF2, HKDF, scrypt and Argon2 with their parameters (KdfDoc.cpp).
void kdfDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);

// Shared by the three writers. A digest without a fixed length where HMAC needs one: the element
// fails, so the record gives the reason and no rating.
void refuseXofDigest(ElementDoc &doc, const QString &what, const QString &digest);
// HMAC over a broken hash (RFC 6151 §2.3): not broken inside HMAC, but no choice for new designs.
QString weakHmacNote(const QString &digest);
