#pragma once

#include "graph/ModelRegistry.h"

#include <QByteArray>

void registerEncoding(graph::ModelRegistry &registry);

// The bytes of hex digits, as Hex Source and Hex Decode read them: ASCII white space
// anywhere is ignored; any other character that is not a hex digit fails with "Not a hex
// digit at position %1" (its 1-based byte position), an odd count with "Odd number of hex
// digits (%1)".
QByteArray decodeHex(const QByteArray &text);
