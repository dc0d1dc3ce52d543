#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The faces to list for a font family in an SVG, most wanted first and a generic family
// last: for the notation's serif, the faces with the metrics of Times New Roman, so that a
// viewer without it still draws every label at its laid-out width; for any other family,
// the face this machine drew it with.
QStringList portableFamilies(const QString &family);

// The SVG that QSvgGenerator wrote, made to read alike in other viewers: every font-family
// becomes a plain list of portableFamilies (librsvg reads no quoted names), every text
// states its laid-out length (textLength, for viewers that honour it), and every run of
// subscript or superscript digits becomes ordinary digits in a smaller, lowered or raised
// span, which viewers without those glyphs still show.
QByteArray portableSvg(const QByteArray &svg);
