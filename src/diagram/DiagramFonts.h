#pragma once

#include <QFont>
#include <QString>

// The diagram's four fonts. Sizes are pixel sizes, rounded half away from zero.
QFont pixelFont(double pixelSize);
QFont mathFont(double pixelSize, bool italic);
// A one-character symbol in 18 px italic, anything longer in 15 px upright.
const QFont &symbolFont(const QString &symbol);
QFont noteFont();

// Horizontal advance of a text, with real-valued metrics; 0 for an empty text.
double textWidth(const QFont &font, const QString &text);
