#pragma once

#include "ElementDoc.h"

// A symmetric cipher element: summary, the cipher family and the mode of operation of
// option "cipher" (and the padding note of option "padding").
void cipherDoc(ElementDoc &doc, const QString &name, const QJsonObject &options);

// The mode paragraphs and standards of an OpenSSL cipher name; may raise the rating.
void cipherModeDoc(ElementDoc &doc, const QString &cipher);
