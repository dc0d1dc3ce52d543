#pragma once

#include "ElementDoc.h"

#include <QByteArray>

// A public-key element: its technology by category path and its operation by the last
// word of its name; reads "type" (key pairs) and "padding" (RSA). Adds nothing for others.
void publicKeyDoc(ElementDoc &doc, const QString &name, const QString &categoryPath,
                  const QJsonObject &options);

// The strength of a key given as DER or PEM (any form the public-key elements take); an
// empty record for bytes that are no key. Leaves OpenSSL's error queue empty.
KeyStrength keyStrength(const QByteArray &key);

// Rates a connected key as a key pair page rates a generated one, as one part of the element's
// configuration: under 112 bits of security it is Insecure, or Use with care where it only
// verifies old signatures (legacy use). A record without a rating (the element fails anyway)
// keeps none.
void rateKeyStrength(ElementDoc &doc, const KeyStrength &key, bool verifying = false);
