#pragma once

#include <QColor>

// The diagram's paper and the inks on it.
inline const QColor diagramPaperColor {Qt::white};
inline const QColor diagramInkColor {28, 28, 28};
inline const QColor diagramMutedColor {107, 107, 107};
inline const QColor diagramDashedColor {138, 138, 138};
