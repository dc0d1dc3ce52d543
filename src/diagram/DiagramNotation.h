#pragma once

#include "Diagram.h"

#include <QJsonObject>
#include <QString>

// Chooses how an element is drawn from its type name, its category path and its saved
// options: the kind of node, its symbol and detail line, its outline, and the fixed entry
// sides of the operators and of "If Else". The node's input sides are those of its captions
// beforehand.
void applyNotation(DiagramNode &node, const QString &typeName, const QString &categoryPath,
                   const QJsonObject &options);
