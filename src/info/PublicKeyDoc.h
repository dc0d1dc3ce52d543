#pragma once

#include "ElementDoc.h"

// A public-key element: its technology by category path and its operation by the last
// word of its name; reads "type" (key pairs) and "padding" (RSA). Adds nothing for others.
void publicKeyDoc(ElementDoc &doc, const QString &name, const QString &categoryPath,
                  const QJsonObject &options);
