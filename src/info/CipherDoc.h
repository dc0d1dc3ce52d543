#pragma once

#include "ElementDoc.h"

// A symmetric cipher element: summary, the cipher family and the mode of operation of
// option "cipher" (and the padding note of option "padding").
void cipherDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);

// The paragraph, standards and rating of the cipher's family (AES, triple DES, the legacy
// ciphers, ...), by an OpenSSL cipher name in any letter case.
void cipherFamilyDoc(ElementDoc &doc, const QString &cipher);

// The mode paragraphs and standards of an OpenSSL cipher name; may raise the rating.
void cipherModeDoc(ElementDoc &doc, const QString &cipher);
