#pragma once

#include "ElementDoc.h"

#include <QByteArray>

// A public-key element: its technology by category path and its operation by the last
// word of its name; reads "type" (key pairs) and "padding" (RSA). Adds nothing for others.
void publicKeyDoc(ElementDoc &doc, const QString &name, const QString &categoryPath,
                  const QJsonObject &options);

// The size of a key that reaches an element, as the element reads it.
struct KeyStrength
{
    QString type; // OpenSSL's name of the key type ("RSA", "DH", "EC", ...); empty when unreadable
    int bits = 0; // the modulus, prime or curve size
    int securityBits = 0; // NIST SP 800-57 Part 1 Rev. 5, Table 2
};

// The strength of a key given as DER or PEM (any form the public-key elements take); an
// empty record for bytes that are no key. Leaves OpenSSL's error queue empty.
KeyStrength keyStrength(const QByteArray &key);

// Rates the connected key as a key pair page rates a generated one: below 112 bits of security
// it is Insecure. A record without a rating (the element fails anyway) keeps none.
void rateKeyStrength(ElementDoc &doc, const KeyStrength &key);
