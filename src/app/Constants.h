#pragma once

#include <QString>

// MIME format of an element type dragged from the palette; the payload is the type name in UTF-8.
extern const QString nodeMimeType;
// Default of every "digest" option of the element catalogue.
extern const QString defaultDigestName;
// The two items of the comparison elements' "mode" option; any other value compares numbers.
extern const QString compareBytesCaption;
extern const QString compareNumberCaption;
