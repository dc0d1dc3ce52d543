#pragma once

#include "Diagram.h"

#include <QString>

// The textbook vocabulary of port captions: where an input enters a box and which
// symbol names the value on a port. Captions are matched whole after lower-casing.
PortSide inputSide(const QString &caption);
QString inputSymbol(const QString &caption);
// Never empty; a shared secret is named by the element type that produces it.
QString outputSymbol(const QString &caption, const QString &typeName);
